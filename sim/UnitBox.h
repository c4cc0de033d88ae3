#pragma once

#include <cstddef>

#include "host/UnitType.h"

namespace Sim {

// A unit type's bounding box in the simulated host: pixels from the unit's centre to each edge
// of the box, edges inclusive (a Zergling's, 8 left and 7 right, is 16 pixels wide). Units
// have the game's own box; buildings, resources and the Disruption Web and Dark Swarm fill
// their footprint, as placement and the walk grid count them. From UnitSizeTable.def
// (data/unit-sizes.csv).
struct UnitBox {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  int widthPx() const { return left + 1 + right; }
  int heightPx() const { return top + 1 + bottom; }
};

inline constexpr UnitBox kUnitBoxes[] = {
#define UNIT_SIZE(name, size, left, top, right, bottom) {left, top, right, bottom},
#include "sim/UnitSizeTable.def"
#undef UNIT_SIZE
};
static_assert(sizeof(kUnitBoxes) / sizeof(kUnitBoxes[0]) == std::size_t(BWAPI::UnitTypeIds::None),
              "one box per unit type");

// The type's box; a box of one pixel (every reach 0) for a type outside the table. Inline:
// every distance and every step among other units asks for it.
inline UnitBox unitBox(BWAPI::UnitType type) {
  int id = type.getID();
  return id >= 0 && id < BWAPI::UnitTypeIds::None ? kUnitBoxes[id] : UnitBox{};
}

}  // namespace Sim
