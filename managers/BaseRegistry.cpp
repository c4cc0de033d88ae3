/*
 * Keeps the registry of own bases current each frame and whenever a unit is lost. It works over
 * three views of the same records: the address-ordered set, the location map and the owning list.
 * addBase files a base, called either from expand or when findUnknownBases sees an own depot at a
 * base location. update then has tendDepot adopt a depot through findDepot and mark the base
 * ready. dropUnit and removeBase unlink a base from the set, the map and the frontier, while its
 * record stays in the list.
 */
#include "managers/BaseRegistry.h"

#include <cstdlib>
#include <limits>

#include "host/Game.h"
#include "host/Player.h"
#include "host/Unit.h"
#include "managers/BuildPlanner.h"
#include "managers/FrontierTracker.h"
#include "terrain/BaseLocation.h"
#include "terrain/Terrain.h"
#include "util/TheGame.h"
#include "util/UnitSet.h"

void BaseRegistry::update() {
  for (OwnBase* base : bases_)
    if (!base->ready) tendDepot(*base);
  findUnknownBases();
}

void BaseRegistry::tendDepot(OwnBase& base) {
  if (!base.depot) base.depot = findDepot(base);
  if (!base.depot) return;
  // A depot that no longer exists is dropped, so the next update adopts another. With
  // kReadyRemainingFrames at 250, a depot with 249 frames left makes the base ready and one with
  // 250 does not.
  if (!base.depot->exists())
    base.depot = nullptr;
  else if (base.depot->isCompleted() || base.depot->getRemainingBuildTime() < kReadyRemainingFrames)
    base.ready = true;
}

BWAPI::Unit* BaseRegistry::findDepot(const OwnBase& base) const {
  const UnitSet ownDepots = filterUnits(getOwnUnits(), UnitFilterCode::IsResourceDepot);
  const UnitSet near =
      filterUnitsInRadius(ownDepots, kDepotAdoptRadiusPx, base.location->getPosition());
  for (BWAPI::Unit* depot : near) {
    // One depot serves one base: two base locations close together must not share it.
    bool held = false;
    // The base being tended has a null depot, so it never blocks its own candidate. Any depot
    // already held by some base is skipped.
    for (const OwnBase* other : bases_) held = held || other->depot == depot;
    if (!held) return depot;
  }
  return nullptr;
}

void BaseRegistry::findUnknownBases() {
  const BWAPI::Player* self = theGame->self();
  if (!self) return;
  for (ZEMT::BaseLocation* location : ZEMT::allBaseLocations()) {
    // Locations that already have a base are skipped, so each location is filed at most once.
    if (!basesByLocation_.count(location) && ownDepotAt(location, self)) addBase(location);
  }
}

bool BaseRegistry::ownDepotAt(const ZEMT::BaseLocation* location, const BWAPI::Player* self) {
  const auto ownDepot = [self](const BWAPI::Unit* unit) {
    return unit->getPlayer() == self && unit->getType().isResourceDepot();
  };
  const BWAPI::TilePosition tile = location->getTilePosition();
  for (BWAPI::Unit* unit : theGame->getUnitsOnTile(tile.x, tile.y))
    if (ownDepot(unit)) return true;
  // The analysis may put the depot site a tile off the start location, where the start depot
  // stands: every depot one tile off the site covers the site's tile one in and one down.
  const BWAPI::TilePosition inside = tile + BWAPI::TilePosition(1, 1);
  // Example: the site tile is (10,20), and a depot whose top-left is (11,21) stands on (11,21). It
  // is 1 off in both x and y, so it counts. A depot whose top-left is 2 tiles off is refused even
  // if it covers (11,21).
  for (BWAPI::Unit* unit : theGame->getUnitsOnTile(inside.x, inside.y)) {
    const BWAPI::TilePosition at = unit->getTilePosition();
    if (ownDepot(unit) && std::abs(at.x - tile.x) <= kDepotOffTiles &&
        std::abs(at.y - tile.y) <= kDepotOffTiles)
      return true;
  }
  return false;
}

void BaseRegistry::expand(int priority) {
  BWAPI::Player* self = theGame->self();
  if (!planner || !self) return;
  ZEMT::BaseLocation* home = ZEMT::playerStartBase(self);
  if (!home) return;

  ZEMT::BaseLocation* nearest = nullptr;
  double nearestDistance = std::numeric_limits<double>::infinity();
  for (ZEMT::BaseLocation* location : ZEMT::allBaseLocations()) {
    // 0 is the start base itself, -1 an unreachable location.
    const double distance = home->getGroundDistance(location);
    // Example: distances 0, -1, 600 (already filed), 900 and 750 pick the 750 location. The strict
    // < keeps the earlier location on a tie.
    if (distance > 0 && distance < nearestDistance && !getOwnBase(location)) {
      nearest = location;
      nearestDistance = distance;
    }
  }
  if (!nearest) return;
  // The base is filed before the request, so the next expand skips this location even while its
  // depot is not yet placed.
  addBase(nearest);
  planner->requestExtra(1, self->getRace().getCenter(), priority, nearest->getTilePosition());
}

OwnBase* BaseRegistry::addBase(ZEMT::BaseLocation* location) {
  if (OwnBase* known = getOwnBase(location)) return known;
  // The list keeps the record's address stable, and both the set and the map key on that address.
  OwnBase* base = &records.emplace_back(location);
  bases_.insert(base);
  basesByLocation_[location] = base;
  if (frontier) {
    frontier->ownBases.insert(location);
    frontier->recompute();
  }
  return base;
}

void BaseRegistry::dropUnit(BWAPI::Unit* unit) {
  if (!unit) return;
  // At most one base is changed: the loop returns at the first base that holds the unit.
  for (OwnBase* base : bases_) {
    if (base->depot != unit) continue;
    // A ready base whose depot is gone would never adopt another one: it goes as well.
    if (unit->isCompleted() || base->ready)
      removeBase(base);
    else
      base->depot = nullptr;
    return;
  }
}

void BaseRegistry::removeBase(OwnBase* base) {
  if (frontier) {
    frontier->ownBases.erase(base->location);
    frontier->recompute();
  }
  // Only the links are erased; the OwnBase record itself stays in records.
  basesByLocation_.erase(base->location);
  bases_.erase(base);
}

std::set<OwnBase*> BaseRegistry::readyBases() const {
  std::set<OwnBase*> ready;
  for (OwnBase* base : bases_)
    if (base->ready) ready.insert(base);
  return ready;
}

OwnBase* BaseRegistry::getOwnBase(ZEMT::BaseLocation* location) const {
  auto it = basesByLocation_.find(location);
  return it == basesByLocation_.end() ? nullptr : it->second;
}
