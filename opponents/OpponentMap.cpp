/*
 * Analyses a map for a scripted opponent. A breadth-first walk over the 8-pixel walk grid,
 * starting under the start depot, gives walk distances, and the mineral fields are clustered into
 * bases whose centres are pulled towards nearby geysers. analyse must run before walkDistance,
 * nearestExpansion or depotSite read steps_ and bases_. nearestExpansion picks the reachable
 * non-start base with the shortest walk, and depotSite searches the tiles around a base centre for
 * the buildable depot site closest to it.
 */
#include "opponents/OpponentMap.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <numeric>
#include <utility>

#include "host/Game.h"
#include "host/Unit.h"

using namespace BWAPI;

namespace Sim {

namespace {

// Pixels per walk tile; each build tile holds 4 × 4 walk tiles.
constexpr int kWalkPx = 8;
// Fields this close (centre to centre) belong to one base; a base has at least kMinFields.
constexpr double kClusterPx = 8 * 32;
constexpr std::size_t kMinFields = 4;
constexpr double kGeyserPx = 10 * 32;
constexpr int kDepotSearchTiles = 12;
// walkDistance looks up to 6 walk tiles (48 px) away for a reached cell, so a target on ground
// that cannot be walked still gets a distance.
constexpr int kNearWalkTiles = 6;

// Centre of a building whose top-left tile is given: a Nexus (4 × 3 tiles) at tile (10, 20) has
// its centre at (384, 688).
Position footprintCentre(TilePosition tile, UnitType type) {
  return Position(tile) + Position(type.tileWidth() * 16, type.tileHeight() * 16);
}

}  // namespace

void OpponentMap::analyse(const Game& game, TilePosition start) {
  measureWalks(game, start);
  findBases(game);
}

void OpponentMap::measureWalks(const Game& game, TilePosition start) {
  walkWidth_ = game.mapWidth() * 4;
  walkHeight_ = game.mapHeight() * 4;
  // -1 marks every cell the search has not reached.
  steps_.assign(std::size_t(walkWidth_) * walkHeight_, -1);
  std::deque<int> open;
  // The depot stands on walkable ground: every walk tile under it is a source.
  for (int y = start.y * 4; y < (start.y + 3) * 4 && y < walkHeight_; ++y)
    for (int x = start.x * 4; x < (start.x + 4) * 4 && x < walkWidth_; ++x)
      if (game.isWalkable(x, y)) {
        steps_[y * walkWidth_ + x] = 0;
        open.push_back(y * walkWidth_ + x);
      }
  // Plain breadth-first search with unit steps, so each reached cell holds the fewest 4-neighbour
  // moves from the depot footprint.
  while (!open.empty()) {
    int cell = open.front();
    open.pop_front();
    int x = cell % walkWidth_, y = cell / walkWidth_;
    for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
      int nx = x + dx, ny = y + dy;
      if (nx < 0 || ny < 0 || nx >= walkWidth_ || ny >= walkHeight_) continue;
      int next = ny * walkWidth_ + nx;
      if (steps_[next] >= 0 || !game.isWalkable(nx, ny)) continue;
      steps_[next] = steps_[cell] + 1;
      open.push_back(next);
    }
  }
}

int OpponentMap::walkDistance(Position target) const {
  int cx = target.x / kWalkPx, cy = target.y / kWalkPx;
  int best = -1;
  // Rings grow outward from the target's cell, and the first ring with any reached cell gives the
  // smallest step count found on it. The count is returned in pixels, for example 30 steps as 240,
  // and -1 means nothing was reached within 6 rings.
  for (int r = 0; r <= kNearWalkTiles && best < 0; ++r) {
    for (int y = cy - r; y <= cy + r; ++y) {
      for (int x = cx - r; x <= cx + r; ++x) {
        if (x < 0 || y < 0 || x >= walkWidth_ || y >= walkHeight_) continue;
        int steps = steps_[y * walkWidth_ + x];
        if (steps >= 0 && (best < 0 || steps < best)) best = steps;
      }
    }
  }
  return best < 0 ? -1 : best * kWalkPx;
}

void OpponentMap::findBases(const Game& game) {
  std::vector<Position> fields;
  for (Unit* field : game.getStaticMinerals())
    if (field->getInitialResources() > 8) fields.push_back(field->getInitialPosition());
  // Single-linkage clusters of the fields: every pair (i, j), i < j, this close joined in that
  // order, the pairs found among the fields of neighbouring cells kClusterPx wide.
  std::vector<int> cluster(fields.size());
  std::iota(cluster.begin(), cluster.end(), 0);
  auto root = [&](int i) {
    while (cluster[i] != i) i = cluster[i] = cluster[cluster[i]];
    return i;
  };
  // The buckets are kClusterPx wide, so any pair within kClusterPx lies in the same or a
  // neighbouring bucket.
  const int columns = int(game.mapWidth() * 32 / kClusterPx) + 1;
  const int rows = int(game.mapHeight() * 32 / kClusterPx) + 1;
  auto cellOf = [&](Position p) {
    return std::pair{std::clamp(int(p.x / kClusterPx), 0, columns - 1), std::clamp(int(p.y / kClusterPx), 0, rows - 1)};
  };
  std::vector<std::vector<int>> cells(std::size_t(columns) * std::size_t(rows));  // field numbers, ascending
  for (std::size_t i = 0; i < fields.size(); ++i) {
    auto [cx, cy] = cellOf(fields[i]);
    cells[std::size_t(cy) * columns + cx].push_back(int(i));
  }
  std::vector<int> near;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    near.clear();
    auto [cx, cy] = cellOf(fields[i]);
    for (int y = std::max(cy - 1, 0); y <= std::min(cy + 1, rows - 1); ++y)
      for (int x = std::max(cx - 1, 0); x <= std::min(cx + 1, columns - 1); ++x)
        for (int j : cells[std::size_t(y) * columns + x])
          if (j > int(i) && fields[i].getDistance(fields[std::size_t(j)]) <= kClusterPx) near.push_back(j);
    std::sort(near.begin(), near.end());
    // Joins in ascending j, which keeps the union order, and so the chosen roots, fixed for a
    // given field list.
    for (int j : near) cluster[root(int(i))] = root(j);
  }

  std::vector<std::vector<Position>> members(fields.size());
  for (std::size_t j = 0; j < fields.size(); ++j) members[std::size_t(root(int(j)))].push_back(fields[j]);
  bases_.clear();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // Only roots pass, so each cluster is handled once, under its root's index.
    if (root(int(i)) != int(i)) continue;
    const std::vector<Position>& resources = members[i];
    // Clusters of one to three fields make no base.
    if (resources.size() < kMinFields) continue;
    Position sum(0, 0);
    for (Position p : resources) sum = sum + p;
    Base base;
    base.centre = Position(sum.x / int(resources.size()), sum.y / int(resources.size()));
    // A start location whose Nexus centre lies within 12 tiles (384 px) of the mean marks the
    // base; if several do, the last one in getStartLocations wins.
    for (TilePosition start : game.getStartLocations())
      if (footprintCentre(start, UnitTypes::Protoss_Nexus).getDistance(base.centre) < 12 * 32)
        base.start = start;
    bases_.push_back(base);
  }
  // Geysers pull the centre towards them, where the depot stands between the two.
  for (Base& base : bases_) {
    for (Unit* geyser : game.getStaticGeysers()) {
      if (geyser->getInitialPosition().getDistance(base.centre) > kGeyserPx) continue;
      // Each geyser within 10 tiles moves the centre a quarter of the way towards it: centre
      // (1000, 1000) and geyser (1200, 1000) give (1050, 1000).
      base.centre = Position((base.centre.x * 3 + geyser->getInitialPosition().x) / 4,
                             (base.centre.y * 3 + geyser->getInitialPosition().y) / 4);
    }
  }
}

const OpponentMap::Base* OpponentMap::nearestExpansion() const {
  const Base* best = nullptr;
  int bestDistance = 0;
  for (const Base& base : bases_) {
    // Start bases are skipped, whoever holds them.
    if (base.start != TilePositions::None) continue;
    int distance = walkDistance(base.centre);
    if (distance < 0) continue;
    // On equal distances the base found first is kept; null when no base qualifies.
    if (!best || distance < bestDistance) best = &base, bestDistance = distance;
  }
  return best;
}

TilePosition OpponentMap::depotSite(const Game& game, const Unit* builder, const Base& base,
                                    UnitType depot) {
  // Start bases need no search and return their start tile.
  if (base.start != TilePositions::None) return base.start;
  TilePosition middle(base.centre);
  TilePosition best = TilePositions::None;
  double bestScore = std::numeric_limits<double>::max();
  for (int y = middle.y - kDepotSearchTiles; y <= middle.y + kDepotSearchTiles; ++y) {
    for (int x = middle.x - kDepotSearchTiles; x <= middle.x + kDepotSearchTiles; ++x) {
      TilePosition tile(x, y);
      double score = footprintCentre(tile, depot).getDistance(base.centre);
      // Only a strictly closer buildable tile replaces the best, so ties keep the first in row
      // order. The result is TilePositions::None when no tile in the square can be built on.
      if (score >= bestScore || !game.canBuildHere(builder, tile, depot)) continue;
      best = tile;
      bestScore = score;
    }
  }
  return best;
}

}  // namespace Sim
