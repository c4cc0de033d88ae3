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
#include "terrain/CellGrid.h"
#include "terrain/DistanceMaps.h"
#include "terrain/TileGeometry.h"

namespace ZEMT {

namespace {

// Clustering: a resource joins those it reaches within this many walk tiles, more with a
// geyser.
constexpr int kJoinWalkTiles = 24;
constexpr int kGeyserExtraJoinWalkTiles = 12;
constexpr int kMostJoinWalkTiles = kJoinWalkTiles + kGeyserExtraJoinWalkTiles;
// A cluster needs more resources than this.
constexpr std::size_t kMaxDroppedClusterSize = 3;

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

// Tenths of a walk tile: two resources join nearer than this.
int joinTenths(bool withGeyser) { return 10 * (kJoinWalkTiles + (withGeyser ? kGeyserExtraJoinWalkTiles : 0)); }

// What the clustering reads of a resource, asked of the host once.
struct ResourceSite {
  BWAPI::Position walk;
  bool geyser;
};

std::vector<ResourceSite> resourceSites(const std::vector<BWAPI::Unit*>& resources) {
  std::vector<ResourceSite> sites;
  sites.reserve(resources.size());
  for (const BWAPI::Unit* resource : resources) sites.push_back({resourceWalkPosition(resource), isGeyser(resource)});
  return sites;
}

// The resources by squares of kMostJoinWalkTiles walk tiles, each square's in list order.
class ResourcesNearby {
public:
  explicit ResourcesNearby(const std::vector<ResourceSite>& sites) : sites_(sites) {
    for (std::size_t i = 0; i < sites.size(); ++i) squares_.add(sites[i].walk.x, sites[i].walk.y, i);
  }

  // The resources listed after resource i whose walk positions lie less than
  // kMostJoinWalkTiles from its own in both coordinates, in list order.
  void later(std::size_t i, std::vector<std::size_t>& out) const {
    out.clear();
    const BWAPI::Position p = sites_[i].walk;
    squares_.forEachNear(p.x, p.y, kMostJoinWalkTiles, [&](std::size_t j) {
      const BWAPI::Position q = sites_[j].walk;
      if (j > i && std::abs((long long)q.x - p.x) < kMostJoinWalkTiles &&
          std::abs((long long)q.y - p.y) < kMostJoinWalkTiles) {
        out.push_back(j);
      }
    });
    std::sort(out.begin(), out.end());
  }

private:
  const std::vector<ResourceSite>& sites_;
  CellGrid<std::size_t> squares_{double(kMostJoinWalkTiles)};
};

// Sets `out` false over a box of tiles, clamped to the grid, ends included.
void clearBox(Grid2D<bool>& out, int left, int top, int right, int bottom) {
  for (int x = std::max(left, 0); x <= std::min(right, out.width() - 1); ++x) {
    for (int y = std::max(top, 0); y <= std::min(bottom, out.height() - 1); ++y) out.column(x)[y] = false;
  }
}

// A walk distance larger than any a bounded search gives: a tile whose cells it reached none of.
constexpr int kNoWalkDistance = std::numeric_limits<int>::max();

// For each build tile (x, y) with x0 <= x <= x1 and y0 <= y <= y1, the smallest distance that
// the last search gave one of its 4 x 4 walk tiles (cells off the grid count as unreached),
// or kNoWalkDistance; cells of `out` outside the map are left alone.
void nearestPerTile(const WalkSearchGrid& search, int x0, int y0, int x1, int y1, Grid2D<int>& out) {
  for (int x = x0; x <= std::min(x1, out.width() - 1); ++x) {
    for (int y = y0; y <= std::min(y1, out.height() - 1); ++y) {
      const int best = search.nearestInBox(4 * x, 4 * y, 4 * x + 4, 4 * y + 4);
      out.column(x)[y] = best >= 0 ? best : kNoWalkDistance;
    }
  }
}

// The walk distance from the last search to the nearest cell of the depot footprint whose
// top-left build tile is (x, y), from the tiles' nearest cells; kUnreachedFootprint when the
// search reached none of it.
double footprintDistance(const Grid2D<int>& tileNearest, int x, int y) {
  int best = kNoWalkDistance;
  for (int i = x; i < std::min(x + kDepotWidthTiles, tileNearest.width()); ++i) {
    for (int j = y; j < std::min(y + kDepotHeightTiles, tileNearest.height()); ++j) best = std::min(best, tileNearest.column(i)[j]);
  }
  return best == kNoWalkDistance ? kUnreachedFootprint : double(best);
}

// A box of build tiles, corners included; empty until a box is added.
struct TileBox {
  int x0 = std::numeric_limits<int>::max();
  int y0 = std::numeric_limits<int>::max();
  int x1 = std::numeric_limits<int>::min();
  int y1 = std::numeric_limits<int>::min();

  void add(const TileBox& other) {
    x0 = std::min(x0, other.x0);
    y0 = std::min(y0, other.y0);
    x1 = std::max(x1, other.x1);
    y1 = std::max(y1, other.y1);
  }
};

// How many true cells a box of a grid holds, each box answered at once (sums over the
// rectangles from the grid's corner).
class TileCount {
public:
  explicit TileCount(const Grid2D<bool>& grid)
      : width_(grid.width()), height_(grid.height()), sums_(std::size_t(width_ + 1) * std::size_t(height_ + 1), 0) {
    for (int x = 0; x < width_; ++x) {
      for (int y = 0; y < height_; ++y) {
        sum(x + 1, y + 1) = sum(x, y + 1) + sum(x + 1, y) - sum(x, y) + (grid.column(x)[y] ? 1 : 0);
      }
    }
  }

  // The true cells of the box (clamped to the grid).
  long long in(const TileBox& box) const {
    const int x0 = std::max(box.x0, 0), y0 = std::max(box.y0, 0);
    const int x1 = std::min(box.x1, width_ - 1), y1 = std::min(box.y1, height_ - 1);
    if (x0 > x1 || y0 > y1) return 0;
    return sum(x1 + 1, y1 + 1) - sum(x0, y1 + 1) - sum(x1 + 1, y0) + sum(x0, y0);
  }

private:
  long long& sum(int x, int y) { return sums_[std::size_t(x) * std::size_t(height_ + 1) + std::size_t(y)]; }
  long long sum(int x, int y) const { return sums_[std::size_t(x) * std::size_t(height_ + 1) + std::size_t(y)]; }

  int width_;
  int height_;
  std::vector<long long> sums_;
};

// The depot tiles that a resource scores: within kSiteReachTiles of its own tile, clamped to
// a map of w x h build tiles.
TileBox depotReach(const BWAPI::Unit* resource, int w, int h) {
  const BWAPI::Position p = resourceWalkPosition(resource);
  const int cx = p.x / 4;
  const int cy = p.y / 4;
  return {std::max(cx - kSiteReachTiles, 0), std::max(cy - kSiteReachTiles, 0), std::min(cx + kSiteReachTiles, w - 1),
          std::min(cy + kSiteReachTiles, h - 1)};
}

// Whether a depot at `tile` would overlap the depot site of a base location already made.
bool overlapsBaseLocation(const std::set<BaseLocation*>& locations, BWAPI::TilePosition tile) {
  return std::any_of(locations.begin(), locations.end(), [&](BaseLocation* location) {
    const BWAPI::TilePosition other = location->getTilePosition();
    return std::abs(other.x - tile.x) < kDepotWidthTiles && std::abs(other.y - tile.y) < kDepotHeightTiles;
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

  const std::vector<ResourceSite> sites = resourceSites(resources);
  const ResourcesNearby nearby(sites);
  WalkSearchGrid search(walkable);
  std::vector<std::size_t> candidates;
  for (std::size_t i = 0; i < n; ++i) {
    // Only the resources listed later and near enough to join: a walk distance is at least
    // ten times the larger coordinate difference. Taken in list order, as all of them would
    // be.
    nearby.later(i, candidates);
    if (candidates.empty()) continue;
    bool withGeyser = sites[i].geyser;
    for (const std::size_t j : candidates) withGeyser = withGeyser || sites[j].geyser;
    // A search bounded at the largest join distance gives the same joins as one bounded
    // farther: cells nearer than the bound hold their exact distance, the others at least it.
    search.fromPoint(sites[i].walk, joinTenths(withGeyser));
    for (const std::size_t j : candidates) {
      const int d = search.distanceAt(sites[j].walk);
      if (d >= 0 && d < joinTenths(sites[i].geyser || sites[j].geyser))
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
      bool clear = x + kDepotWidthTiles - 1 < w && y + kDepotHeightTiles - 1 < h;
      for (int i = x; clear && i < x + kDepotWidthTiles; ++i) {
        for (int j = y; clear && j < y + kDepotHeightTiles; ++j) clear = buildable.column(i)[j];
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
  score.fill(0.0);
  WalkSearchGrid search(walkable);
  Grid2D<int> tileNearest(w, h);
  const TileCount candidates(baseBuildMap);
  for (const MineralCluster& cluster : clusters) {
    // The tiles a resource of the cluster scores; every other tile keeps 0.0.
    TileBox scored;
    for (const BWAPI::Unit* resource : cluster) {
      const BWAPI::Position p = resourceWalkPosition(resource);
      const TileBox reach = depotReach(resource, w, h);
      // A resource with no depot tile in reach scores nothing: its search is not needed.
      if (candidates.in(reach) == 0) continue;
      scored.add(reach);
      search.fromPoint(p, kSiteSearchBound);
      nearestPerTile(search, reach.x0, reach.y0, reach.x1 + kDepotWidthTiles - 1, reach.y1 + kDepotHeightTiles - 1,
                     tileNearest);
      for (int x = reach.x0; x <= reach.x1; ++x) {
        for (int y = reach.y0; y <= reach.y1; ++y) {
          if (baseBuildMap.column(x)[y]) score.column(x)[y] += kSiteScoreBase - footprintDistance(tileNearest, x, y);
        }
      }
    }

    // The scan over the whole map (x outer, y inner, the first tile above the best so far,
    // which starts at 0.0) meets nothing above 0.0 outside the scored tiles.
    double bestScore = 0.0;
    BWAPI::TilePosition best;
    for (int x = scored.x0; x <= scored.x1; ++x) {
      for (int y = scored.y0; y <= scored.y1; ++y) {
        if (score.column(x)[y] > bestScore) {
          bestScore = score.column(x)[y];
          best = BWAPI::TilePosition(x, y);
        }
        score.column(x)[y] = 0.0;  // ready for the next cluster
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

std::size_t countClustersWithDepotTiles(const Grid2D<bool>& baseBuildMap, const std::vector<MineralCluster>& clusters) {
  const TileCount candidates(baseBuildMap);
  return std::size_t(std::count_if(clusters.begin(), clusters.end(), [&](const MineralCluster& cluster) {
    return std::any_of(cluster.begin(), cluster.end(), [&](const BWAPI::Unit* resource) {
      return candidates.in(depotReach(resource, baseBuildMap.width(), baseBuildMap.height())) > 0;
    });
  }));
}

}  // namespace ZEMT
