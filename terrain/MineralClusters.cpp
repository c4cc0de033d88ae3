#include "terrain/MineralClusters.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>

#include "host/Unit.h"
#include "host/UnitType.h"
#include "terrain/AnalysisHelpers.h"
#include "terrain/BaseLocationImpl.h"
#include "terrain/DistanceMaps.h"

namespace ZEMT {

namespace {

// Clustering: each resource searches this far (tenths of a walk tile) ...
constexpr int kClusterSearchBound = 400;
// ... and joins those it reaches within this many walk tiles, more with a geyser.
constexpr int kJoinWalkTiles = 24;
constexpr int kGeyserExtraJoinWalkTiles = 12;
// A cluster needs more resources than this.
constexpr std::size_t kMaxDroppedClusterSize = 3;

// A resource depot's footprint in build tiles.
constexpr int kDepotWidth = 4;
constexpr int kDepotHeight = 3;
// The boxes around a resource's top-left tile that a depot's top-left tile must keep out of
// (inclusive offsets): a mineral field's, and a geyser's.
constexpr int kMineralBoxLeft = 6, kMineralBoxRight = 4, kMineralBoxUp = 5, kMineralBoxDown = 3;
constexpr int kGeyserBoxLeft = 6, kGeyserBoxRight = 6, kGeyserBoxUp = 5, kGeyserBoxDown = 4;

// Depot sites: each resource searches 12 build tiles far (tenths of a walk tile) ...
constexpr int kSiteSearchBound = 480;
// ... and scores the depot tiles within this many build tiles of its own.
constexpr int kSiteReachTiles = 12;
// A resource adds this less its walk distance to the nearest cell of a depot's footprint,
// which is this when the search reached none of it.
constexpr double kSiteScoreBase = 800.0;
constexpr double kUnreachedFootprint = 100000.0;

bool isGeyser(const BWAPI::Unit* resource) {
  return resource->getInitialType() == BWAPI::UnitTypes::Resource_Vespene_Geyser;
}

int valueAt(const Grid2D<int>& grid, BWAPI::Position p) {
  if (p.x < 0 || p.y < 0 || p.x >= grid.width() || p.y >= grid.height()) return kUnreachedWalk;
  return grid.column(p.x)[p.y];
}

// Sets `out` false over a box of tiles, clamped to the grid, ends included.
void clearBox(Grid2D<bool>& out, int left, int top, int right, int bottom) {
  for (int x = std::max(left, 0); x <= std::min(right, out.width() - 1); ++x) {
    for (int y = std::max(top, 0); y <= std::min(bottom, out.height() - 1); ++y) out.column(x)[y] = false;
  }
}

// A walk distance larger than any a bounded search gives: a tile whose cells it reached none of.
constexpr int kNoWalkDistance = std::numeric_limits<int>::max();

// For each build tile (x, y) with x0 <= x <= x1 and y0 <= y <= y1, the smallest distance that
// the search gave one of its 4 x 4 walk tiles (cells off the grid count as unreached), or
// kNoWalkDistance; cells of `out` outside the map are left alone.
void nearestPerTile(const Grid2D<int>& distances, int x0, int y0, int x1, int y1, Grid2D<int>& out) {
  for (int x = x0; x <= std::min(x1, out.width() - 1); ++x) {
    for (int y = y0; y <= std::min(y1, out.height() - 1); ++y) {
      int best = kNoWalkDistance;
      for (int i = 4 * x; i < std::min(4 * x + 4, distances.width()); ++i) {
        const int* column = distances.column(i);
        for (int j = 4 * y; j < std::min(4 * y + 4, distances.height()); ++j) {
          if (column[j] >= 0) best = std::min(best, column[j]);
        }
      }
      out.column(x)[y] = best;
    }
  }
}

// The walk distance from the last search to the nearest cell of the depot footprint whose
// top-left build tile is (x, y), from the tiles' nearest cells; kUnreachedFootprint when the
// search reached none of it.
double footprintDistance(const Grid2D<int>& tileNearest, int x, int y) {
  int best = kNoWalkDistance;
  for (int i = x; i < std::min(x + kDepotWidth, tileNearest.width()); ++i) {
    for (int j = y; j < std::min(y + kDepotHeight, tileNearest.height()); ++j) best = std::min(best, tileNearest.column(i)[j]);
  }
  return best == kNoWalkDistance ? kUnreachedFootprint : double(best);
}

// Whether a depot at `tile` would overlap the depot site of a base location already made.
bool overlapsBaseLocation(const std::set<BaseLocation*>& locations, BWAPI::TilePosition tile) {
  return std::any_of(locations.begin(), locations.end(), [&](BaseLocation* location) {
    const BWAPI::TilePosition other = location->getTilePosition();
    return std::abs(other.x - tile.x) < kDepotWidth && std::abs(other.y - tile.y) < kDepotHeight;
  });
}

}  // namespace

BWAPI::Position resourceWalkPosition(const BWAPI::Unit* resource) {
  const BWAPI::TilePosition tile = resource->getInitialTilePosition();
  return isGeyser(resource) ? BWAPI::Position(4 * tile.x + 8, 4 * tile.y + 4)
                            : BWAPI::Position(4 * tile.x + 4, 4 * tile.y + 2);
}

void findMineralClusters(const Grid2D<bool>& walkable, const std::set<BWAPI::Unit*>& minerals,
                         const std::set<BWAPI::Unit*>& geysers, std::vector<MineralCluster>& clusters) {
  std::vector<BWAPI::Unit*> resources(minerals.begin(), minerals.end());
  resources.insert(resources.end(), geysers.begin(), geysers.end());
  const std::size_t n = resources.size();
  std::vector<int> parent(n);
  for (std::size_t i = 0; i < n; ++i) parent[i] = int(i);

  WalkSearchGrid search(walkable.width(), walkable.height());
  for (std::size_t i = 0; i < n; ++i) {
    search.fromPoint(walkable, resourceWalkPosition(resources[i]), kClusterSearchBound);
    for (std::size_t j = i + 1; j < n; ++j) {
      const int d = valueAt(search.distances(), resourceWalkPosition(resources[j]));
      const bool withGeyser = isGeyser(resources[i]) || isGeyser(resources[j]);
      const int joinTenths = 10 * (kJoinWalkTiles + (withGeyser ? kGeyserExtraJoinWalkTiles : 0));
      if (d >= 0 && d < joinTenths)
        parent[std::size_t(unionFindRoot(parent, unsigned(j)))] = unionFindRoot(parent, unsigned(i));
    }
  }

  // Clusters numbered by their roots in increasing order.
  std::map<int, std::size_t> clusterOfRoot;
  for (std::size_t i = 0; i < n; ++i) clusterOfRoot.emplace(unionFindRoot(parent, unsigned(i)), 0);
  const std::size_t firstNew = clusters.size();
  for (auto& [root, number] : clusterOfRoot) {
    number = clusters.size();
    clusters.emplace_back();
  }
  for (std::size_t i = 0; i < n; ++i)
    clusters[clusterOfRoot[unionFindRoot(parent, unsigned(i))]].push_back(resources[i]);
  clusters.erase(std::remove_if(clusters.begin() + std::ptrdiff_t(firstNew), clusters.end(),
                                [](const MineralCluster& c) { return c.size() <= kMaxDroppedClusterSize; }),
                 clusters.end());
}

void calculateBaseBuildMap(const Grid2D<bool>& buildable, const std::vector<MineralCluster>& clusters,
                           Grid2D<bool>& out) {
  const int w = buildable.width();
  const int h = buildable.height();
  out.resize(w, h);
  for (int x = 0; x < w; ++x) {
    for (int y = 0; y < h; ++y) {
      bool clear = x + kDepotWidth - 1 < w && y + kDepotHeight - 1 < h;
      for (int i = x; clear && i < x + kDepotWidth; ++i) {
        for (int j = y; clear && j < y + kDepotHeight; ++j) clear = buildable.column(i)[j];
      }
      out.column(x)[y] = clear;
    }
  }
  for (const MineralCluster& cluster : clusters) {
    for (const BWAPI::Unit* resource : cluster) {
      const BWAPI::TilePosition t = resource->getInitialTilePosition();
      if (resource->getInitialType() == BWAPI::UnitTypes::Resource_Mineral_Field) {
        clearBox(out, t.x - kMineralBoxLeft, t.y - kMineralBoxUp, t.x + kMineralBoxRight,
                 t.y + kMineralBoxDown);
      } else {
        clearBox(out, t.x - kGeyserBoxLeft, t.y - kGeyserBoxUp, t.x + kGeyserBoxRight, t.y + kGeyserBoxDown);
      }
    }
  }
}

void calculateBaseLocations(const Grid2D<bool>& walkable, const Grid2D<bool>& baseBuildMap,
                            const std::vector<MineralCluster>& clusters, std::set<BaseLocation*>& locations) {
  const int w = baseBuildMap.width();
  const int h = baseBuildMap.height();
  Grid2D<double> score(w, h);
  WalkSearchGrid search(walkable.width(), walkable.height());
  Grid2D<int> tileNearest(w, h);
  for (const MineralCluster& cluster : clusters) {
    score.fill(0.0);
    for (const BWAPI::Unit* resource : cluster) {
      const BWAPI::Position p = resourceWalkPosition(resource);
      search.fromPoint(walkable, p, kSiteSearchBound);
      const int cx = p.x / 4;
      const int cy = p.y / 4;
      const int x0 = std::max(cx - kSiteReachTiles, 0), x1 = std::min(cx + kSiteReachTiles, w - 1);
      const int y0 = std::max(cy - kSiteReachTiles, 0), y1 = std::min(cy + kSiteReachTiles, h - 1);
      nearestPerTile(search.distances(), x0, y0, x1 + kDepotWidth - 1, y1 + kDepotHeight - 1, tileNearest);
      for (int x = x0; x <= x1; ++x) {
        for (int y = y0; y <= y1; ++y) {
          if (baseBuildMap.column(x)[y]) score.column(x)[y] += kSiteScoreBase - footprintDistance(tileNearest, x, y);
        }
      }
    }

    double bestScore = 0.0;
    BWAPI::TilePosition best;
    for (int x = 0; x < w; ++x) {
      for (int y = 0; y < h; ++y) {
        if (score.column(x)[y] > bestScore) {
          bestScore = score.column(x)[y];
          best = BWAPI::TilePosition(x, y);
        }
      }
    }
    // No two depot sites overlap, as no player could build both depots: a cluster whose best
    // site overlaps one made before is served by that base location.
    if (bestScore <= 0.0 || overlapsBaseLocation(locations, best)) continue;
    auto location = std::make_unique<BaseLocationImpl>(best);
    locations.insert(location.get());
    location.release();
  }
}

}  // namespace ZEMT
