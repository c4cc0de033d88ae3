#include "sim/Construction.h"

#include <algorithm>
#include <cstdlib>

#include "sim/Locomotion.h"
#include "sim/SimGame.h"
#include "sim/SimPlayer.h"
#include "sim/SimUnit.h"

namespace Sim {

using namespace BWAPI;

void Construction::order(SimUnit& builder, TilePosition tile, UnitType type) {
  builder.order = Orders::PlaceBuilding;
  builder.target = nullptr;
  builder.targetPosition =
      Position(tile.x * 32 + type.tileWidth() * 16, tile.y * 32 + type.tileHeight() * 16);
  builder.buildType = type;
  builder.buildTile = tile;
}

void Construction::advanceBuilder(SimUnit& builder) {
  TilePosition tile = builder.buildTile;
  UnitType type = builder.buildType;
  int left = tile.x * 32, top = tile.y * 32;
  Travel travel = motion_.toBox(builder, left, top, left + type.tileWidth() * 32 - 1,
                                top + type.tileHeight() * 32 - 1, kBuildReachPx);
  if (travel == Travel::Moving) return;
  if (travel == Travel::Arrived) place(builder);
  builder.buildType = UnitTypes::None;
  builder.buildTile = TilePositions::None;
  builder.becomeIdle();
}

bool Construction::place(SimUnit& builder) {
  UnitType type = builder.buildType;
  TilePosition tile = builder.buildTile;
  if (!game_.canMake(&builder, type) || !game_.canBuildHere(&builder, tile, type)) return false;
  SimPlayer* owner = builder.owner;

  SimUnit* building = nullptr;
  if (type.isRefinery()) {
    building = geyserAt(tile);
    if (!building) return false;
    game_.setOwner(building, owner);
    game_.setType(building, type);
  } else {
    Position centre(tile.x * 32 + type.tileWidth() * 16, tile.y * 32 + type.tileHeight() * 16);
    building = game_.spawnAt(owner, type, centre);
    if (!building) return false;
  }
  owner->mineralCount -= type.mineralPrice();
  owner->gasCount -= type.gasPrice();
  building->completed = false;
  building->remainingBuildFrames = type.buildTime();
  building->hitPoints = type.maxHitPoints();
  building->shields = type.maxShields();
  building->order = Orders::IncompleteBuilding;
  building->target = nullptr;
  clearFootprint(*building);
  refreshPower();
  return true;
}

void Construction::advanceBuilding(SimUnit& building) {
  if (building.remainingBuildFrames > 0 && --building.remainingBuildFrames > 0) return;
  building.remainingBuildFrames = 0;
  building.completed = true;
  if (building.order == Orders::IncompleteBuilding) building.order = building.idleOrder();
  if (building.type == UnitTypes::Protoss_Pylon) refreshPower();
}

SimUnit* Construction::geyserAt(TilePosition tile) const {
  for (Unit* u : game_.getStaticGeysers()) {
    auto* geyser = static_cast<SimUnit*>(u);
    if (geyser->alive && geyser->type == UnitTypes::Resource_Vespene_Geyser &&
        geyser->getTilePosition() == tile)
      return geyser;
  }
  return nullptr;
}

void Construction::clearFootprint(const SimUnit& building) {
  int left = building.left(), top = building.top(), right = building.right(),
      bottom = building.bottom();
  for (Unit* u : game_.getAllUnits()) {
    auto* unit = static_cast<SimUnit*>(u);
    if (unit == &building || unit->type.isBuilding() || unit->type.isFlyer() || unit->container)
      continue;
    if (unit->right() < left || unit->left() > right || unit->bottom() < top ||
        unit->top() > bottom)
      continue;
    // Off over the nearest edge.
    double reachLeft = unit->x - unit->left(), reachRight = unit->right() - unit->x;
    double reachUp = unit->y - unit->top(), reachDown = unit->bottom() - unit->y;
    double toLeft = unit->x - (left - reachRight - 1), toRight = (right + reachLeft + 1) - unit->x;
    double toTop = unit->y - (top - reachDown - 1), toBottom = (bottom + reachUp + 1) - unit->y;
    double nearest = std::min({toLeft, toRight, toTop, toBottom});
    if (nearest == toBottom)
      unit->y += toBottom;
    else if (nearest == toTop)
      unit->y -= toTop;
    else if (nearest == toLeft)
      unit->x -= toLeft;
    else
      unit->x += toRight;
    unit->plan.version = 0;
  }
}

bool Construction::isPowered(const Player* owner, Position centre) const {
  return std::any_of(pylons_.begin(), pylons_.end(), [&](const SimUnit* pylon) {
    if (pylon->owner != owner) return false;
    double dx = (centre.x - pylon->x) / kPowerHalfWidthPx;
    double dy = (centre.y - pylon->y) / kPowerHalfHeightPx;
    return dx * dx + dy * dy <= 1.0;
  });
}

void Construction::refreshPower() {
  pylons_.clear();
  for (Unit* u : game_.getAllUnits()) {
    auto* unit = static_cast<SimUnit*>(u);
    if (unit->type == UnitTypes::Protoss_Pylon && unit->completed) pylons_.push_back(unit);
  }
  for (Unit* u : game_.getAllUnits()) {
    auto* unit = static_cast<SimUnit*>(u);
    unit->powered = !unit->type.requiresPower() || isPowered(unit->owner, unit->getPosition());
  }
}

void Construction::refineryLost(SimUnit& refinery) {
  refinery.completed = true;
  refinery.remainingBuildFrames = 0;
  refinery.order = Orders::Nothing;
  refinery.target = nullptr;
  refinery.hitPoints = UnitTypes::Resource_Vespene_Geyser.maxHitPoints();
  refinery.shields = 0;
  game_.setOwner(&refinery, game_.neutralPlayer());
  game_.setType(&refinery, UnitTypes::Resource_Vespene_Geyser);
}

}  // namespace Sim
