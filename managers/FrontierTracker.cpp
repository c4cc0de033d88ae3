#include "managers/FrontierTracker.h"

#include "host/Color.h"
#include "host/Game.h"
#include "managers/EnemyIntel.h"
#include "terrain/Terrain.h"
#include "util/TheGame.h"

namespace {

constexpr BWAPI::Color kOwnBorderColor = BWAPI::Colors::Red;
constexpr BWAPI::Color kEnemyBorderColor = BWAPI::Colors::Orange;

using RegionSet = std::set<ZEMT::Region*>;
using ChokepointSet = std::set<ZEMT::Chokepoint*>;

// The regions of the base locations (a location without a region adds nothing).
RegionSet regionsOf(const std::set<ZEMT::BaseLocation*>& locations) {
  RegionSet regions;
  for (ZEMT::BaseLocation* location : locations)
    if (ZEMT::Region* region = location->getRegion()) regions.insert(region);
  return regions;
}

// The region across the chokepoint from `from`.
ZEMT::Region* across(const ZEMT::Chokepoint* chokepoint, const ZEMT::Region* from) {
  const auto& [first, second] = chokepoint->getRegions();
  return first == from ? second : first;
}

// One flooding pass over every region: each side spreads across the chokepoints of the
// regions it holds, never into a region that holds a base of the other side. Whether it
// added a region.
bool floodPass(RegionSet& own, const RegionSet& ownSeeds, RegionSet& enemy,
               const RegionSet& enemySeeds) {
  bool added = false;
  for (ZEMT::Region* region : ZEMT::allRegions()) {
    const bool inOwn = own.count(region) != 0;
    const bool inEnemy = enemy.count(region) != 0;
    if (!inOwn && !inEnemy) continue;
    for (ZEMT::Chokepoint* chokepoint : region->getChokepoints()) {
      ZEMT::Region* other = across(chokepoint, region);
      if (!other) continue;
      if (inOwn && !enemySeeds.count(other) && own.insert(other).second) added = true;
      if (inEnemy && !ownSeeds.count(other) && enemy.insert(other).second) added = true;
    }
  }
  return added;
}

// The chokepoints met an odd number of times over the regions' chokepoints: those between a
// region of the set and one outside it.
ChokepointSet borderOf(const RegionSet& regions) {
  ChokepointSet border;
  for (ZEMT::Region* region : regions)
    for (ZEMT::Chokepoint* chokepoint : region->getChokepoints())
      if (!border.insert(chokepoint).second) border.erase(chokepoint);
  return border;
}

void drawBorder(const ChokepointSet& border, BWAPI::Color color) {
  for (ZEMT::Chokepoint* chokepoint : border) {
    const auto& [from, to] = chokepoint->getSides();
    theGame->drawLineMap(from.x, from.y, to.x, to.y, color);
  }
}

}  // namespace

void FrontierTracker::update() {
  if (enemyIntel && enemyIntel->enemyBases() != enemyBases_) {
    enemyBases_ = enemyIntel->enemyBases();
    recompute();
  }
  drawBorder(ownBorderChokepoints_, kOwnBorderColor);
  drawBorder(enemyBorderChokepoints_, kEnemyBorderColor);
}

void FrontierTracker::recompute() {
  const RegionSet ownSeeds = regionsOf(ownBases);
  const RegionSet enemySeeds = regionsOf(enemyBases_);
  RegionSet own = ownSeeds;
  RegionSet enemy = enemySeeds;
  if (!enemyBases_.empty()) {
    // Every pass but the last adds a region, so there are at most as many passes as regions
    // on both sides, plus one.
    while (floodPass(own, ownSeeds, enemy, enemySeeds)) {
    }
  }

  ownRegions_ = ownSeeds;
  enemyRegions_ = enemySeeds;
  for (ZEMT::Region* region : ZEMT::allRegions()) {
    const bool inOwn = own.count(region) != 0;
    const bool inEnemy = enemy.count(region) != 0;
    if (inOwn && !inEnemy) ownRegions_.insert(region);
    if (inEnemy && !inOwn) enemyRegions_.insert(region);
  }
  ownBorderChokepoints_ = borderOf(ownRegions_);
  enemyBorderChokepoints_ = borderOf(enemyRegions_);
}
