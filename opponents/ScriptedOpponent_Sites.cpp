/*
 * Finds tiles for the opponent's buildings. siteFor() sends refineries to a geyser by a depot,
 * buildings that need power to spots around a completed Pylon, and the rest to spots around
 * start_. Each of these is searched ring by ring in siteAround() and checked by roomyAndClear(),
 * which keeps a tile of room and stays off the ground between depots and their resources.
 * guardSite() instead ranks tiles by their gap to one depot and tests them in guardFits() under
 * ever looser Room rules, keeping off the straight mining lines from miningWays(). Sites barred in
 * refusedSites_ and the footprints of pending_ orders are avoided throughout.
 */
#include "opponents/ScriptedOpponent.h"

#include <algorithm>
#include <cmath>

#include "host/Game.h"
#include "host/Player.h"
#include "host/Unit.h"

using namespace BWAPI;

namespace Sim {

namespace {

constexpr int kSiteRadiusTiles = 20;
// Sites for buildings that need power are sought within this many tiles of a Pylon.
constexpr int kPoweredRadiusTiles = 7;
constexpr int kMiningWayStepPx = 8;      // spacing of the points along a worker's way
constexpr int kMiningWayClearPx = 12;    // a guard keeps this far off those points

}  // namespace

// --- Building sites -----------------------------------------------------------------------------

TilePosition ScriptedOpponent::siteFor(UnitType type, const Unit* builder) const {
  // Returns the first buildable geyser within kDepotReachPx of any depot.
  if (type.isRefinery()) {
    for (Unit* base : depots())
      for (Unit* geyser : game_->getStaticGeysers())
        if (geyser->exists() && geyser->getType() == UnitTypes::Resource_Vespene_Geyser &&
            base->getDistanceToUnit(geyser) <= kDepotReachPx &&
            game_->canBuildHere(builder, geyser->getTilePosition(), type))
          return geyser->getTilePosition();
    return TilePositions::None;
  }
  if (type.requiresPower()) {
    // Pylons are tried in the order mine() lists them; the first with a site wins.
    for (Unit* pylon : mine(UnitTypes::Protoss_Pylon)) {
      if (!pylon->isCompleted()) continue;
      TilePosition site = siteAround(type, builder, pylon->getTilePosition(), kPoweredRadiusTiles);
      if (site != TilePositions::None) return site;
    }
    return TilePositions::None;
  }
  return siteAround(type, builder, start_, kSiteRadiusTiles);
}

TilePosition ScriptedOpponent::siteAround(UnitType type, const Unit* builder, TilePosition around,
                                          int radius) const {
  // Shifting by half the footprint centres it on around: a 4x3 type around (50, 40) starts from
  // corner (48, 39).
  TilePosition corner = around - TilePosition(type.tileWidth() / 2, type.tileHeight() / 2);
  // Ring r holds the 8r tiles at Chebyshev distance r, scanned from the top row down and left to
  // right; the nearest ring with a fitting tile wins.
  for (int r = 1; r <= radius; ++r) {
    for (int dy = -r; dy <= r; ++dy) {
      for (int dx = -r; dx <= r; ++dx) {
        if (std::max(std::abs(dx), std::abs(dy)) != r) continue;  // the ring only
        TilePosition tile = corner + TilePosition(dx, dy);
        if (refusedSites_.count(tile) || !roomyAndClear(tile, type)) continue;
        if (!game_->canBuildHere(builder, tile, type)) continue;
        // A Factory also needs room for a Machine Shop on its right, at offset (4, 1).
        if (type == UnitTypes::Terran_Factory &&
            !game_->canBuildHere(nullptr, tile + TilePosition(4, 1), UnitTypes::Terran_Machine_Shop))
          continue;
        return tile;
      }
    }
  }
  return TilePositions::None;
}

// The footprint with a tile of room around it holds no building, resource or other site, and
// keeps out of the ground between a depot and its resources.
bool ScriptedOpponent::roomyAndClear(TilePosition tile, UnitType type) const {
  // A Factory's width takes in the two shop columns.
  int width = type.tileWidth() + (type == UnitTypes::Terran_Factory ? 2 : 0);
  // The box is the footprint plus one tile on each side; right and bottom are inclusive, so the
  // margin must fit inside the map.
  int left = tile.x - 1, top = tile.y - 1, right = tile.x + width, bottom = tile.y + type.tileHeight();
  if (left < 0 || top < 0 || right >= game_->mapWidth() || bottom >= game_->mapHeight()) return false;
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x)
      for (Unit* unit : game_->getUnitsOnTile(x, y))
        if (unit->getType().isBuilding() || unit->getType().isResourceContainer()) return false;
  for (const PendingBuild& p : pending_) {
    // pr and pb lie one past the pending footprint, so a pending build that only touches the box
    // also blocks.
    int pr = p.tile.x + p.type.tileWidth(), pb = p.tile.y + p.type.tileHeight();
    if (p.tile.x <= right && pr >= left && p.tile.y <= bottom && pb >= top) return false;
  }
  for (Unit* depot : depots()) {
    // The box around the depot and its resources.
    int l = depot->getTilePosition().x, t = depot->getTilePosition().y;
    // Starts from the depot's 4x3 footprint and grows to take in every resource within
    // kDepotReachPx.
    int r = l + 3, b = t + 2;
    for (Unit* unit : game_->getAllUnits()) {
      if (!unit->getType().isResourceContainer() || depot->getDistanceToUnit(unit) > kDepotReachPx)
        continue;
      TilePosition at = unit->getTilePosition();
      l = std::min(l, at.x), t = std::min(t, at.y);
      r = std::max(r, at.x + unit->getType().tileWidth() - 1);
      b = std::max(b, at.y + unit->getType().tileHeight() - 1);
    }
    // Only the footprint, not the margin, is tested against this box.
    if (tile.x <= r && tile.x + width - 1 >= l && tile.y <= b && tile.y + type.tileHeight() - 1 >= t)
      return false;
  }
  return true;
}

// --- Guards by the depots ----------------------------------------------------------------------

double ScriptedOpponent::gapTiles(TilePosition a, UnitType aType, TilePosition b, UnitType bType) {
  // Counts the empty tiles between the footprints on each axis, 0 when they touch or overlap: a
  // 2-wide footprint at x 0 and one at x 5 give dx = 5 - 2 = 3. The result is the straight-line
  // gap.
  int dx = std::max({0, b.x - (a.x + aType.tileWidth()), a.x - (b.x + bType.tileWidth())});
  int dy = std::max({0, b.y - (a.y + aType.tileHeight()), a.y - (b.y + bType.tileHeight())});
  return std::sqrt(double(dx * dx + dy * dy));
}

std::vector<Position> ScriptedOpponent::miningWays(const Unit* depot) const {
  std::vector<Position> points;
  const Position from = depot->getPosition();
  for (Unit* resource : game_->getAllUnits()) {
    if (!resource->getType().isResourceContainer() ||
        depot->getDistanceToUnit(resource) > kDepotReachPx)
      continue;
    const Position to = resource->getPosition();
    // Points are about kMiningWayStepPx apart with both ends included: 100 px gives 12 steps and
    // 13 points.
    const int steps = std::max(1, int(from.getDistance(to)) / kMiningWayStepPx);
    for (int i = 0; i <= steps; ++i)
      points.push_back(Position(from.x + (to.x - from.x) * i / steps,
                                from.y + (to.y - from.y) * i / steps));
  }
  return points;
}

bool ScriptedOpponent::guardFits(TilePosition tile, UnitType type, const Unit* builder, Room room,
                                 const std::vector<Position>& ways) const {
  const int width = type.tileWidth(), height = type.tileHeight();
  if (tile.x < 0 || tile.y < 0 || tile.x + width > game_->mapWidth() ||
      tile.y + height > game_->mapHeight())
    return false;
  if (refusedSites_.count(tile) || !game_->canBuildHere(builder, tile, type)) return false;
  // Spacious asks for one free tile around the footprint; Tight and Anywhere ask for none.
  const int margin = room == Room::Spacious ? 1 : 0;
  const int left = tile.x - margin, top = tile.y - margin;
  const int right = tile.x + width - 1 + margin, bottom = tile.y + height - 1 + margin;
  for (const PendingBuild& p : pending_) {
    // With inclusive right and bottom, a margin of 0 lets a guard touch a pending build, while
    // Spacious keeps a tile between them.
    int pr = p.tile.x + p.type.tileWidth() - 1, pb = p.tile.y + p.type.tileHeight() - 1;
    if (p.tile.x <= right && pr >= left && p.tile.y <= bottom && pb >= top) return false;
  }
  // Anywhere skips the mining-line test as well.
  if (room == Room::Anywhere) return true;
  if (room == Room::Spacious) {
    // A building that needs power may stand against its Pylon.
    for (int y = top; y <= bottom; ++y)
      for (int x = left; x <= right; ++x)
        for (Unit* unit : game_->getUnitsOnTile(x, y)) {
          UnitType other = unit->getType();
          if (type.requiresPower() && other == UnitTypes::Protoss_Pylon &&
              unit->getPlayer() == game_->self())
            continue;
          if (other.isBuilding() || other.isResourceContainer()) return false;
        }
  }
  // Position(tile) is the tile's top-left pixel; any mining point within 12 px of the footprint's
  // pixel box blocks the site.
  const Position corner(tile);
  return std::none_of(ways.begin(), ways.end(), [&](Position point) {
    return point.x >= corner.x - kMiningWayClearPx && point.y >= corner.y - kMiningWayClearPx &&
           point.x < corner.x + width * 32 + kMiningWayClearPx &&
           point.y < corner.y + height * 32 + kMiningWayClearPx;
  });
}

TilePosition ScriptedOpponent::guardSite(UnitType type, const Unit* builder, const Unit* depot,
                                         UnitType beside) const {
  const TilePosition at = depot->getTilePosition();
  const UnitType depotType = depot->getType();
  auto nearDepot = [&](TilePosition tile) {
    return gapTiles(tile, type, at, depotType) <= kGuardReachTiles;
  };
  // Every site within reach, nearest the depot first (rows, then columns, among equals).
  std::vector<std::pair<double, TilePosition>> sites;
  // The scan covers every tile whose footprint could lie within kGuardReachTiles of the depot.
  for (int y = at.y - kGuardReachTiles - type.tileHeight();
       y <= at.y + depotType.tileHeight() + kGuardReachTiles; ++y)
    for (int x = at.x - kGuardReachTiles - type.tileWidth();
         x <= at.x + depotType.tileWidth() + kGuardReachTiles; ++x)
      if (nearDepot(TilePosition(x, y)))
        sites.push_back({gapTiles(TilePosition(x, y), type, at, depotType), TilePosition(x, y)});
  // stable_sort keeps the scan's row-major order among equal gaps.
  std::stable_sort(sites.begin(), sites.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  const std::vector<Position> ways = miningWays(depot);
  const TilePosition besides[] = {TilePosition(type.tileWidth(), 0), TilePosition(-type.tileWidth(), 0),
                                  TilePosition(0, type.tileHeight()), TilePosition(0, -type.tileHeight())};
  // Every site is tried under the strictest room first, so a Spacious site farther off wins over a
  // Tight one next to the depot.
  for (Room room : {Room::Spacious, Room::Tight, Room::Anywhere}) {
    for (const auto& [gap, tile] : sites) {
      if (!guardFits(tile, type, builder, room, ways)) continue;
      if (beside == UnitTypes::None) return tile;
      // The partner's site is tested as one of this type: it may need what is not there yet.
      for (TilePosition offset : besides) {
        TilePosition other = tile + offset;
        // The partner spot must sit flush against one side of this one and be within reach too.
        if (nearDepot(other) && guardFits(other, type, builder, room, ways)) return tile;
      }
    }
  }
  return TilePositions::None;
}

}  // namespace Sim
