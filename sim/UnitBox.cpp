/*
 * Builds the per-type box table from the unit size definitions, indexed by type id and checked to
 * hold one entry per id. It answers a one-pixel box for ids outside the table.
 */
#include "sim/UnitBox.h"

#include <iterator>

namespace Sim {

namespace {

constexpr UnitBox kBoxes[] = {
#define UNIT_SIZE(name, size, left, top, right, bottom) {left, top, right, bottom},
#include "sim/UnitSizeTable.def"
#undef UNIT_SIZE
};
static_assert(std::size(kBoxes) == std::size_t(BWAPI::UnitTypeIds::None), "one box per unit type");

}  // namespace

UnitBox unitBox(BWAPI::UnitType type) {
  int id = type.getID();
  return id >= 0 && id < BWAPI::UnitTypeIds::None ? kBoxes[id] : UnitBox{};
}

}  // namespace Sim
