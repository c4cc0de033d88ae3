/*
 * Carries a building order from the worker's walk to its site, through the check and charge at
 * placement, to the building's completion, and keeps Protoss power up to date. advanceBuilder
 * drives the walk and calls place on arrival. Terran work pairs an SCV and its building through
 * buildUnit pointers on both sides: startWork sets them, halt and unitLost clear them from either
 * side, and complete drops them when advanceBuilding's clock reaches zero. refreshPower rebuilds
 * the Pylon list that isPowered reads, so it runs after every placement and whenever a Pylon
 * completes.
 */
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
  // The footprint's centre in pixels: for tile (10,4) and a type 4 by 3 tiles, x = 320 + 64 = 384
  // and y = 128 + 48 = 176.
  builder.targetPosition =
      Position(tile.x * 32 + type.tileWidth() * 16, tile.y * 32 + type.tileHeight() * 16);
  builder.buildType = type;
  builder.buildTile = tile;
  builder.constructing = true;
}

void Construction::advanceBuilder(SimUnit& builder) {
  TilePosition tile = builder.buildTile;
  UnitType type = builder.buildType;
  int left = tile.x * 32, top = tile.y * 32;
  // The footprint's pixel box, edges inclusive: for tile x 10 and width 4, left is 320 and right
  // is 320 + 128 - 1 = 447.
  Travel travel = motion_.toBox(builder, left, top, left + type.tileWidth() * 32 - 1,
                                top + type.tileHeight() * 32 - 1, kBuildReachPx);
  // Still walking: the order and site stay as they are for the next frame.
  if (travel == Travel::Moving) return;
  // Read before place, which turns a Drone's own type into the building's.
  Race race = builder.type.getRace();
  // Only an arrival tries placement; Stuck yields no building, so the worker goes idle and nothing
  // is charged.
  SimUnit* building = travel == Travel::Arrived ? place(builder) : nullptr;
  // The site is cleared on every outcome, including a Drone whose fields now describe the morphing
  // building.
  builder.buildType = UnitTypes::None;
  builder.buildTile = TilePositions::None;
  builder.constructing = false;
  if (!building) {
    builder.becomeIdle();
  } else if (race == Races::Terran) {
    // The SCV is paired with its new building at once, with no walk, since it already stands
    // within reach.
    startWork(builder, *building);
  } else if (race != Races::Zerg) {
    builder.becomeIdle();
  }
  // A Drone is the building now, or was used up by its Extractor.
}

SimUnit* Construction::place(SimUnit& builder) {
  UnitType type = builder.buildType;
  TilePosition tile = builder.buildTile;
  // Both checks run here, on arrival, so a price or site that changed during the walk fails
  // without a charge.
  if (!game_.canMake(&builder, type) || !game_.canBuildHere(&builder, tile, type)) return nullptr;
  SimPlayer* owner = builder.owner;
  bool zerg = builder.type.getRace() == Races::Zerg;
  Position centre(tile.x * 32 + type.tileWidth() * 16, tile.y * 32 + type.tileHeight() * 16);

  SimUnit* building = nullptr;
  // A refinery takes over the geyser unit itself, changing its owner and type; no new unit is
  // spawned.
  if (type.isRefinery()) {
    building = geyserAt(tile);
    if (!building) return nullptr;
    game_.setOwner(building, owner);
    game_.setType(building, type);
  } else if (zerg) {
    // The Drone itself becomes the building: it drops its cargo, stops, stands on the footprint's
    // centre and has its plan version reset.
    building = &builder;
    builder.cargo = 0;
    builder.carryingMinerals = builder.carryingGas = false;
    builder.moving = false;
    builder.x = centre.x;
    builder.y = centre.y;
    builder.plan.version = 0;
    builder.completed = false;  // before the new type spreads creep
    builder.morphing = true;
    game_.setType(&builder, type);
  } else {
    building = game_.spawnAt(owner, type, centre);
    if (!building) return nullptr;
  }
  // The charge comes only after a unit to be the building exists; every failure above returns
  // first.
  owner->mineralCount -= type.mineralPrice();
  owner->gasCount -= type.gasPrice();
  building->completed = false;
  // The build clock starts at the full build time, with full hit points and shields.
  building->remainingBuildFrames = type.buildTime();
  building->hitPoints = type.maxHitPoints();
  building->shields = type.maxShields();
  building->energy = 0;
  building->target = nullptr;
  building->order = zerg ? Orders::ZergBuildingMorph : Orders::IncompleteBuilding;
  building->morphing = zerg;
  building->morphTarget = zerg ? type : UnitTypes::None;
  // Ground units standing on the new footprint are pushed off it.
  clearFootprint(*building);
  // Rerun so that a new building that needs power gets its flag.
  refreshPower();
  if (zerg && building != &builder) game_.kill(&builder);  // into the Extractor
  return building;
}

bool Construction::canResume(const SimUnit& worker, const SimUnit& building) {
  return worker.type == UnitTypes::Terran_SCV && building.alive && !building.completed &&
         building.owner == worker.owner && building.type.isBuilding() &&
         building.type.getRace() == Races::Terran && !building.type.isAddon();
}

void Construction::resume(SimUnit& scv, SimUnit& building) {
  // The same building again is a no-op, so repeating the command does not interrupt work in
  // progress.
  if (scv.order == Orders::ConstructingBuilding && scv.target == &building) return;
  // The old order is ended before the new one is written.
  game_.interrupt(scv);
  scv.order = Orders::ConstructingBuilding;
  scv.target = &building;
  scv.targetPosition = building.getPosition();
  // No pairing yet: buildUnit is set only when advanceConstructor reaches the building and calls
  // startWork.
  scv.constructing = true;
}

void Construction::advanceConstructor(SimUnit& scv) {
  auto* building = static_cast<SimUnit*>(scv.target);
  // The building died, finished, changed owner or was never given: the SCV stops and stands idle.
  if (!building || !canResume(scv, *building)) {
    halt(scv);
    scv.becomeIdle();
    return;
  }
  if (scv.buildUnit == building) {  // at work: the building counts the time
    scv.moving = false;
    return;
  }
  Travel travel = motion_.toUnit(scv, *building, kBuildReachPx);
  if (travel == Travel::Moving) return;
  // Stuck, or another SCV is already paired with the building: this one gives up rather than
  // displacing it.
  if (travel == Travel::Stuck || atWork(*building)) {
    scv.becomeIdle();
    return;
  }
  startWork(scv, *building);
}

void Construction::startWork(SimUnit& scv, SimUnit& building) {
  // A different SCV still linked to the building is unlinked, so each building has at most one
  // builder.
  if (auto* previous = static_cast<SimUnit*>(building.buildUnit); previous && previous != &scv)
    halt(*previous);
  scv.order = Orders::ConstructingBuilding;
  scv.target = &building;
  scv.targetPosition = building.getPosition();
  scv.constructing = true;
  scv.moving = false;
  // Both directions are set, because atWork requires the builder to point back at the building.
  scv.buildUnit = &building;
  building.buildUnit = &scv;
}

bool Construction::atWork(const SimUnit& building) {
  auto* builder = static_cast<const SimUnit*>(building.buildUnit);
  // A stale link from an SCV that died or stopped constructing does not count as work.
  return builder && builder->alive && builder->constructing && builder->buildUnit == &building;
}

void Construction::halt(SimUnit& worker) {
  if (!worker.type.isWorker()) return;  // a building's add-on goes on
  if (auto* building = static_cast<SimUnit*>(worker.buildUnit)) {
    // The building's side is cleared only while it still points at this worker, so a newer
    // builder's link survives.
    if (building->buildUnit == &worker) building->buildUnit = nullptr;
    worker.buildUnit = nullptr;
  }
  // Also cleared for a builder still walking to its site, which has no buildUnit.
  worker.constructing = false;
}

void Construction::unitLost(SimUnit& unit) {
  auto* other = static_cast<SimUnit*>(unit.buildUnit);
  // Only a mutual link is broken; a one-sided or missing link leaves both units as they are.
  if (!other || other->buildUnit != &unit) return;
  other->buildUnit = nullptr;
  unit.buildUnit = nullptr;
  // The constructing flag tells which side is dying: set, it is the SCV; unset, it is the building
  // and other is its worker.
  if (unit.constructing) {
    unit.constructing = false;  // the building stands on, unfinished
  } else if (other->constructing) {
    other->becomeIdle();  // its building is gone
  }
}

void Construction::advanceBuilding(SimUnit& building) {
  // A Terran building grows only while its SCV (or an add-on's parent) works on it.
  if (building.type.getRace() == Races::Terran && !atWork(building)) return;
  // A clock at 1 reaches 0 and completes this frame; a clock already at 0 completes at once
  // without going below zero.
  if (building.remainingBuildFrames > 0 && --building.remainingBuildFrames > 0) return;
  complete(building);
}

void Construction::complete(SimUnit& building) {
  building.remainingBuildFrames = 0;
  building.completed = true;
  // The builder is unlinked and made idle only if it still points back at this building.
  if (auto* builder = static_cast<SimUnit*>(building.buildUnit)) {
    building.buildUnit = nullptr;
    if (builder->buildUnit == &building) {
      builder->buildUnit = nullptr;
      builder->becomeIdle();
    }
  }
  // Only IncompleteBuilding is replaced; other orders, such as ZergBuildingMorph, are left as they
  // are.
  if (building.order == Orders::IncompleteBuilding) building.order = building.idleOrder();
  // A finished Pylon adds a power field, so every building's power is recomputed.
  if (building.type == UnitTypes::Protoss_Pylon) refreshPower();
}

SimUnit* Construction::geyserAt(TilePosition tile) const {
  for (Unit* u : game_.getStaticGeysers()) {
    auto* geyser = static_cast<SimUnit*>(u);
    // An existing refinery has another type, so a geyser already built on is not returned.
    if (geyser->alive && geyser->type == UnitTypes::Resource_Vespene_Geyser &&
        geyser->getTilePosition() == tile)
      return geyser;
  }
  return nullptr;
}

void Construction::clearFootprint(const SimUnit& building) {
  int left = building.left(), top = building.top(), right = building.right(),
      bottom = building.bottom();
  for (Unit* u : game_.livingUnits()) {
    auto* unit = static_cast<SimUnit*>(u);
    // Buildings, flyers, units inside another and the building itself are never pushed.
    if (unit == &building || unit->type.isBuilding() || unit->type.isFlyer() || unit->container)
      continue;
    // No overlap between the two inclusive boxes: the unit stays.
    if (unit->right() < left || unit->left() > right || unit->bottom() < top ||
        unit->top() > bottom)
      continue;
    // Off over the nearest edge.
    double reachLeft = unit->x - unit->left(), reachRight = unit->right() - unit->x;
    double reachUp = unit->y - unit->top(), reachDown = unit->bottom() - unit->y;
    // Each distance moves the centre so the unit's box ends one pixel past that edge. For building
    // left 320, unit x 330 and reachRight 8, the target centre is 311, so toLeft is 19.
    double toLeft = unit->x - (left - reachRight - 1), toRight = (right + reachLeft + 1) - unit->x;
    double toTop = unit->y - (top - reachDown - 1), toBottom = (bottom + reachUp + 1) - unit->y;
    double nearest = std::min({toLeft, toRight, toTop, toBottom});
    // Ties are settled in the order bottom, top, left, right.
    if (nearest == toBottom)
      unit->y += toBottom;
    else if (nearest == toTop)
      unit->y -= toTop;
    else if (nearest == toLeft)
      unit->x -= toLeft;
    else
      unit->x += toRight;
    // The plan version is reset and the game is told that positions changed.
    unit->plan.version = 0;
    game_.positionsChanged();
  }
}

bool Construction::isPowered(const Player* owner, Position centre) const {
  return std::any_of(pylons_.begin(), pylons_.end(), [&](const SimUnit* pylon) {
    if (pylon->owner != owner) return false;
    // Each offset is scaled to the ellipse's half axes. For a Pylon at (1000,1000) and a centre at
    // (1200,1080): dx = 0.78 and dy = 0.5, giving 0.61 + 0.25 = 0.86 ≤ 1, so it is powered.
    double dx = (centre.x - pylon->x) / kPowerHalfWidthPx;
    double dy = (centre.y - pylon->y) / kPowerHalfHeightPx;
    return dx * dx + dy * dy <= 1.0;
  });
}

void Construction::refreshPower() {
  // The Pylon list is rebuilt first, because the second loop's isPowered reads it.
  pylons_.clear();
  for (Unit* u : game_.livingUnits()) {
    auto* unit = static_cast<SimUnit*>(u);
    if (unit->type == UnitTypes::Protoss_Pylon && unit->completed) pylons_.push_back(unit);
  }
  for (Unit* u : game_.livingUnits()) {
    auto* unit = static_cast<SimUnit*>(u);
    // A unit that needs no power is always marked powered.
    unit->powered = !unit->type.requiresPower() || isPowered(unit->owner, unit->getPosition());
  }
}

void Construction::refineryLost(SimUnit& refinery) {
  refinery.completed = true;
  refinery.morphing = false;
  refinery.morphTarget = UnitTypes::None;
  refinery.remainingBuildFrames = 0;
  refinery.order = Orders::Nothing;
  refinery.target = nullptr;
  refinery.hitPoints = UnitTypes::Resource_Vespene_Geyser.maxHitPoints();
  refinery.shields = 0;
  // The owner changes before the type. The hit points become the geyser's and the build state is
  // finished, so nothing treats the geyser as unfinished.
  game_.setOwner(&refinery, game_.neutralPlayer());
  game_.setType(&refinery, UnitTypes::Resource_Vespene_Geyser);
}

}  // namespace Sim
