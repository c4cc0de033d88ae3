/*
 * Keeps a count per tile of the creep sources covering it. Each unit's current Patch is stored by
 * unit id. update compares it with what wanted derives from the unit's type and state, and changes
 * the counts only when the two differ. apply walks the square around the footprint and disc,
 * adding or subtracting one on each tile covered.
 */
#include "sim/Creep.h"

#include <algorithm>

#include "sim/SimUnit.h"

namespace Sim {

using namespace BWAPI;

namespace {

bool isHatcheryKind(UnitType type) {
  return type == UnitTypes::Zerg_Hatchery || type == UnitTypes::Zerg_Lair ||
         type == UnitTypes::Zerg_Hive;
}

bool isColonyKind(UnitType type) {
  return type == UnitTypes::Zerg_Creep_Colony || type == UnitTypes::Zerg_Sunken_Colony ||
         type == UnitTypes::Zerg_Spore_Colony;
}

}  // namespace

Creep::Creep(const MapData& map) : map_(map), cover_(std::size_t(map.width) * map.height, 0) {}

bool Creep::has(int tileX, int tileY) const {
  // Off the map is never creep.
  if (tileX < 0 || tileY < 0 || tileX >= map_.width || tileY >= map_.height) return false;
  return cover_[std::size_t(tileY) * map_.width + tileX] > 0;
}

Creep::Patch Creep::wanted(const SimUnit& unit) const {
  Patch patch;
  UnitType type = unit.type;
  // Every unit left out here gets the default Patch, which is empty: right is below left and the
  // radius is 0.
  if (!unit.alive || !type.isBuilding() || type.getRace() != Races::Zerg || type.isRefinery() ||
      type == UnitTypes::Zerg_Infested_Command_Center || unit.lifted)
    return patch;
  // Footprint tiles come from the pixel edges divided by 32, inclusive.
  patch.left = unit.left() / 32;
  patch.top = unit.top() / 32;
  patch.right = unit.right() / 32;
  patch.bottom = unit.bottom() / 32;
  if (isHatcheryKind(type) && unit.operational())
    patch.radiusTiles = kHatcheryRadiusTiles;
  else if (isColonyKind(type) && (unit.operational() || type != UnitTypes::Zerg_Creep_Colony))
    patch.radiusTiles = kColonyRadiusTiles;
  if (patch.radiusTiles > 0) {
    patch.centreX = int(unit.x);
    patch.centreY = int(unit.y);
  }
  return patch;
}

void Creep::update(const SimUnit& unit) {
  if (std::size_t(unit.id) >= patches_.size()) patches_.resize(std::size_t(unit.id) + 1);
  Patch& kept = patches_[std::size_t(unit.id)];
  Patch now = wanted(unit);
  // An unchanged patch costs nothing.
  if (now == kept) return;
  // The stored patch is removed before the new one is added, so a source that moves or grows is
  // never counted twice.
  if (!kept.empty()) apply(kept, -1);
  if (!now.empty()) apply(now, +1);
  kept = now;
}

void Creep::apply(const Patch& patch, int delta) {
  int reach = patch.radiusTiles * 32;
  int left = patch.left, top = patch.top, right = patch.right, bottom = patch.bottom;
  if (patch.radiusTiles > 0) {
    // Squares one tile wider than the radius around the centre, so the whole disc lies inside the
    // loop.
    int r = patch.radiusTiles + 1;
    left = std::min(left, patch.centreX / 32 - r);
    top = std::min(top, patch.centreY / 32 - r);
    right = std::max(right, patch.centreX / 32 + r);
    bottom = std::max(bottom, patch.centreY / 32 + r);
  }
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, map_.width - 1);
  bottom = std::min(bottom, map_.height - 1);
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) {
      // Footprint tiles always count. Other tiles need a disc, buildable ground and a tile centre
      // within reach. With radius 6 the reach is 192: a tile centre 150 px across and 100 down
      // gives 22500 + 10000 = 32500 ≤ 36864, so it is covered.
      bool under = x >= patch.left && x <= patch.right && y >= patch.top && y <= patch.bottom;
      if (!under) {
        if (patch.radiusTiles == 0 || !map_.isBuildable(x, y)) continue;
        long dx = x * 32 + 16 - patch.centreX, dy = y * 32 + 16 - patch.centreY;
        if (dx * dx + dy * dy > long(reach) * reach) continue;
      }
      std::uint16_t& count = cover_[std::size_t(y) * map_.width + x];
      count = std::uint16_t(count + delta);
    }
  }
}

}  // namespace Sim
