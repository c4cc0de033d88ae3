#include "terrain/DataFileChecks.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstddef>
#include <limits>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "host/TilePosition.h"
#include "terrain/BaseLocationImpl.h"
#include "terrain/CellGrid.h"
#include "terrain/Chokepoint.h"
#include "terrain/LatticeContainment.h"
#include "terrain/MineralClusters.h"
#include "terrain/ObstaclePolygons.h"
#include "terrain/Polygon.h"
#include "terrain/RegionImpl.h"
#include "terrain/ResultMaps.h"
#include "terrain/SegmentDelaunayGraph.h"
#include "terrain/TerrainState.h"
#include "terrain/TileGeometry.h"
#include "util/Grid2D.h"

namespace ZEMT {

namespace {

// A mineral cluster, and so a base location, has at least this many resources.
constexpr std::size_t kResourcesPerBase = 4;
// At most one region per this many build tiles, but never fewer than kMinRegionLimit regions.
constexpr std::int64_t kBuildTilesPerRegion = 64;
constexpr std::int64_t kMinRegionLimit = 64;
// Region outline points per Voronoi site, all regions together.
constexpr std::int64_t kRegionPointsPerSite = 16;
// At most this share of the build tiles that the regions mark has its centre inside an
// obstacle polygon (real maps: under 0.01; maps cut up on purpose: up to 0.1).
constexpr double kMaxRegionObstacleShare = 0.25;
// A chokepoint's side, and a point of a region's outline that is not a chokepoint's own point,
// lies within this many walk tiles of an obstacle's outline or the map's border (it lies on
// one, rounded to pixels).
constexpr double kSideReachWalk = 1.0;
// A chokepoint's own point is as far from its two sides as from the nearest obstacle, up to
// this many pixels: the point and the sides are each rounded to pixels.
constexpr double kChokepointPointTolerance = 6.0;
// Distinct points of the regions' outlines that are chokepoints' own points, per chokepoint.
constexpr std::size_t kOwnPointsPerChokepoint = 2;
// Cells of the index of the sites and the walls, in walk tiles.
constexpr double kIndexCellWalk = 8.0;
// A distance loaded from the file keeps 6 significant digits.
constexpr double kDistanceTolerance = 1e-5;

// Object numbers as the data file gives them: the position in the set's order.
template <class T>
int numberOf(const std::set<T*>& objects, const T* object) {
  if (object == nullptr) return -1;
  const auto found = objects.find(const_cast<T*>(object));
  return found == objects.end() ? -2 : int(std::distance(objects.begin(), found));
}

std::string tileText(int x, int y) { return "(" + std::to_string(x) + ", " + std::to_string(y) + ")"; }

// --- The depot sites ---

bool depotSiteBuildable(BWAPI::TilePosition tile) {
  for (int x = tile.x; x < tile.x + kDepotWidthTiles; ++x) {
    for (int y = tile.y; y < tile.y + kDepotHeightTiles; ++y) {
      if (x < 0 || y < 0 || x >= buildability.width() || y >= buildability.height() || !buildability.column(x)[y]) {
        return false;
      }
    }
  }
  return true;
}

// Two depot sites overlap when no player could build both depots; the analysis makes one base
// location of such sites.
bool depotSitesOverlap(BWAPI::TilePosition a, BWAPI::TilePosition b) {
  return std::abs(a.x - b.x) < kDepotWidthTiles && std::abs(a.y - b.y) < kDepotHeightTiles;
}

std::string depotSiteMisfit() {
  std::vector<BWAPI::TilePosition> sites;
  int number = 0;
  for (BaseLocation* base : baseLocations) {
    const BWAPI::TilePosition tile = base->getTilePosition();
    const std::string name = "base location " + std::to_string(number);
    if (!depotSiteBuildable(tile)) return name + "'s depot site at " + tileText(tile.x, tile.y) + " is not buildable";
    for (std::size_t other = 0; other < sites.size(); ++other) {
      if (depotSitesOverlap(sites[other], tile)) {
        return name + "'s depot site overlaps that of base location " + std::to_string(other);
      }
    }
    sites.push_back(tile);
    if (base->getAllMinerals().empty() && base->getGeysers().empty()) {
      return name + " has no mineral field or geyser within reach";
    }
    ++number;
  }
  return {};
}

// --- The ground under the obstacles and the regions ---

bool walkableCell(int x, int y) {
  return x >= 0 && y >= 0 && x < walkability.width() && y < walkability.height() && walkability.column(x)[y];
}

bool onMapEdge(BWAPI::Position p) {
  return p.x == 0 || p.y == 0 || p.x == walkability.width() - 1 || p.y == walkability.height() - 1;
}

// Whether a neighbour of p (the four beside it, or all eight) is walkable ground (`walkable`)
// or unwalkable ground.
bool besideGround(BWAPI::Position p, bool walkable, bool diagonals) {
  for (int dx = -1; dx <= 1; ++dx) {
    for (int dy = -1; dy <= 1; ++dy) {
      if ((dx == 0 && dy == 0) || (!diagonals && dx != 0 && dy != 0)) continue;
      if (walkableCell(p.x + dx, p.y + dy) == walkable) return true;
    }
  }
  return false;
}

// Tracing walks the edge cells of one component of the eroded walkability, and simplifying
// only drops points: so every point of an obstacle's outline is an unwalkable cell beside
// walkable ground (or on the map's edge), and every point of a hole's outline a walkable cell
// with unwalkable ground among its eight neighbours (a walkable component is traced through
// its four). The first point where that fails, in words.
std::string outlineGroundMisfit(const std::vector<BWAPI::Position>& outline, bool walkable) {
  for (const BWAPI::Position p : outline) {
    if (p.x < 0 || p.y < 0 || p.x >= walkability.width() || p.y >= walkability.height() ||
        walkability.column(p.x)[p.y] != walkable) {
      return "'s point " + tileText(p.x, p.y) + " lies on " + (walkable ? "unwalkable" : "walkable") + " ground";
    }
    if (!onMapEdge(p) && !besideGround(p, !walkable, walkable)) {
      return "'s point " + tileText(p.x, p.y) + " lies inside " + (walkable ? "walkable" : "unwalkable") +
             " ground, off its edge";
    }
  }
  return {};
}

std::string obstacleMisfit() {
  int number = 0;
  for (const Polygon* polygon : polygons) {
    const std::string name = "obstacle polygon " + std::to_string(number);
    std::string misfit = outlineGroundMisfit(polygon->outline(), false);
    if (!misfit.empty()) return name + misfit;
    for (const Polygon& hole : polygon->holes()) {
      misfit = outlineGroundMisfit(hole.outline(), true);
      if (!misfit.empty()) return name + "'s hole" + misfit;
    }
    ++number;
  }
  return {};
}

// Segments (walk tiles) filed by the cells along them, for the distance from a point to the
// nearest one.
class SegmentIndex {
public:
  explicit SegmentIndex(std::vector<SiteSegment> segments) : segments_(std::move(segments)), cells_(kIndexCellWalk) {
    for (std::size_t i = 0; i < segments_.size(); ++i) {
      const SiteSegment& segment = segments_[i];
      const double length = std::hypot(segment.b.x - segment.a.x, segment.b.y - segment.a.y);
      // Samples a cell apart: every point of the segment lies within half a cell of one.
      const int steps = int(std::ceil(length / kIndexCellWalk));
      for (int k = 0; k <= steps; ++k) {
        const double t = steps == 0 ? 0.0 : double(k) / steps;
        cells_.add(segment.a.x + t * (segment.b.x - segment.a.x), segment.a.y + t * (segment.b.y - segment.a.y), i);
      }
    }
  }

  // The distance from (x, y) to the nearest segment when it is at most `reach`; more than
  // `reach` otherwise.
  double nearestWithin(double x, double y, double reach) const {
    double nearest = std::numeric_limits<double>::infinity();
    cells_.forEachNear(x, y, reach + kIndexCellWalk / 2,
                       [&](std::size_t i) { nearest = std::min(nearest, segmentSiteDistance(segments_[i], x, y)); });
    return nearest;
  }

  // The distance from (x, y) to the nearest segment; infinity without segments. Boxes of cells
  // twice as wide each time, until one holds it; every segment once the box would have more
  // cells than there are segments.
  double nearest(double x, double y) const {
    for (double reach = kIndexCellWalk;; reach *= 2) {
      const double side = 2 * reach / kIndexCellWalk + 2;
      if (side * side > double(segments_.size())) break;
      const double found = nearestWithin(x, y, reach);
      if (found <= reach) return found;
    }
    double nearest = std::numeric_limits<double>::infinity();
    for (const SiteSegment& segment : segments_) nearest = std::min(nearest, segmentSiteDistance(segment, x, y));
    return nearest;
  }

private:
  std::vector<SiteSegment> segments_;
  CellGrid<std::size_t> cells_;
};

// The sites that the loaded obstacles give the Voronoi step.
SegmentIndex siteIndex() {
  const std::vector<const Polygon*> kept(polygons.begin(), polygons.end());
  return SegmentIndex(obstacleSites(kept, walkability.width(), walkability.height()));
}

// A chokepoint's sides are the points of the obstacles (or of the map's border) nearest to
// its narrowest point: each lies on a segment the Voronoi step was given, up to the rounding
// to pixels. The obstacles the analysis kept may lie some way off the ground's own edge when
// it coarsened them, so the sides are measured to them, not to the ground.
std::string chokepointSideMisfit(const SegmentIndex& sites) {
  int number = 0;
  for (const Chokepoint* chokepoint : chokepoints) {
    const auto& [first, second] = chokepoint->getSides();
    for (const BWAPI::Position side : {first, second}) {
      const double x = double(side.x) / kWalkPixels;
      const double y = double(side.y) / kWalkPixels;
      if (sites.nearestWithin(x, y, kSideReachWalk) > kSideReachWalk) {
        return "a side of chokepoint " + std::to_string(number) + " lies off the obstacles and the map's border";
      }
    }
    ++number;
  }
  return {};
}

// Whether p (pixels) may be the point where a chokepoint's walls meet, `clearance` (pixels) from
// the nearest obstacle: the narrowest point of its skeleton, whose nearest obstacle points are
// the chokepoint's sides.
bool isChokepointPoint(BWAPI::Position p, double clearance, const Chokepoint& chokepoint) {
  const auto& [first, second] = chokepoint.getSides();
  const double toFirst = p.getDistance(first);
  return std::abs(toFirst - p.getDistance(second)) <= kChokepointPointTolerance &&
         std::abs(toFirst - clearance) <= kChokepointPointTolerance;
}

SitePoint inWalkTiles(BWAPI::Position p) { return {double(p.x) / kWalkPixels, double(p.y) / kWalkPixels}; }

// A chokepoint's walls, as the analysis draws them: from its own point to each side and a walk
// tile on (walk tiles).
void addWalls(BWAPI::Position ownPoint, const Chokepoint& chokepoint, std::vector<SiteSegment>& walls) {
  const SitePoint from = inWalkTiles(ownPoint);
  for (const BWAPI::Position side : {chokepoint.getSides().first, chokepoint.getSides().second}) {
    const SitePoint to = inWalkTiles(side);
    const double length = std::hypot(to.x - from.x, to.y - from.y);
    const double on = length > 0.0 ? 1.0 / length : 0.0;
    walls.push_back({from, {to.x + (to.x - from.x) * on, to.y + (to.y - from.y) * on}});
  }
}

// A region's outline walks its face of the arrangement: obstacle edges, the map's border and
// the chokepoints' walls, which run from a chokepoint's own point to its sides and stop at the
// first obstacle. So each of its points lies on an obstacle or the border (up to rounding), or
// is a chokepoint's own point, of which the analysis makes one per chokepoint, shared by the
// two regions it joins; and each of its edges runs along an obstacle, the border or a wall
// from such a point (its middle is measured). The first point or edge where that fails, in
// words.
std::string regionOutlineMisfit(const SegmentIndex& sites) {
  const auto onObstacle = [&](SitePoint p) { return sites.nearestWithin(p.x, p.y, kSideReachWalk) <= kSideReachWalk; };
  // Points found to be chokepoints' own points, and the walls drawn from them.
  std::set<BWAPI::Position> ownPoints;
  std::vector<SiteSegment> walls;
  const std::size_t ownPointLimit = kOwnPointsPerChokepoint * chokepoints.size();
  int number = 0;
  for (const Region* region : regions) {
    for (const BWAPI::Position p : region->getPolygon().outline()) {
      if (ownPoints.count(p) != 0 || onObstacle(inWalkTiles(p))) continue;
      const std::string name = "region " + std::to_string(number) + "'s point " + tileText(p.x, p.y);
      if (ownPoints.size() >= ownPointLimit) return name + " is one more off the obstacles than the chokepoints allow";
      // The chokepoint's centre lies between its sides, each `clearance` from its own point.
      const double clearance = sites.nearest(inWalkTiles(p).x, inWalkTiles(p).y) * kWalkPixels;
      const double reach = clearance + kChokepointPointTolerance;
      bool found = false;
      for (const Chokepoint* chokepoint : chokepoints) {
        const BWAPI::Position centre = chokepoint->getCenter();
        if (std::abs(centre.x - p.x) > reach || std::abs(centre.y - p.y) > reach ||
            !isChokepointPoint(p, clearance, *chokepoint)) {
          continue;
        }
        found = true;
        addWalls(p, *chokepoint, walls);
      }
      if (!found) return name + " lies off the obstacles, the map's border and the chokepoints";
      ownPoints.insert(p);
    }
    ++number;
  }
  const SegmentIndex wallIndex(std::move(walls));
  const double wallReach = kChokepointPointTolerance / kWalkPixels;
  number = 0;
  for (const Region* region : regions) {
    const std::vector<BWAPI::Position>& outline = region->getPolygon().outline();
    for (std::size_t k = 0; k < outline.size(); ++k) {
      const SitePoint a = inWalkTiles(outline[k]);
      const SitePoint b = inWalkTiles(outline[(k + 1) % outline.size()]);
      const SitePoint middle{(a.x + b.x) / 2, (a.y + b.y) / 2};
      if (onObstacle(middle) || wallIndex.nearestWithin(middle.x, middle.y, wallReach) <= wallReach) continue;
      return "region " + std::to_string(number) + "'s edge from " + tileText(outline[k].x, outline[k].y) + " to " +
             tileText(outline[(k + 1) % outline.size()].x, outline[(k + 1) % outline.size()].y) +
             " runs off the obstacles, the map's border and the chokepoints' walls";
    }
    ++number;
  }
  return {};
}

// Whether every point of the obstacle's outline lies inside the region's outline or on it:
// then the region's face holds the obstacle whole (it is one of the face's holes, or hangs
// from its boundary), and the outline, which is the face's outer boundary only, covers it.
bool regionEnclosesObstacle(const Region& region, const Polygon& obstacle) {
  const Polygon& outline = region.getPolygon();
  for (const BWAPI::Position p : obstacle.outline()) {
    if (!outline.contains(BWAPI::Position(p.x * kWalkPixels, p.y * kWalkPixels))) return false;
  }
  return true;
}

// The regions lie between the obstacles the analysis kept. A region's outline is its face's
// outer boundary, so the tiles it marks take in the obstacles that the face encloses whole (a
// lake, or a spiral wall that a region winds round); those are the region's own. Of the other
// tiles the regions mark, few have their centre in an obstacle polygon (the edge of an
// outline). Obstacles the analysis left out (small ones, or finer than its scale on cut-up
// terrain) are open ground to it, and so may one region's face be mostly: only all regions
// together are held to a share.
std::string regionGroundMisfit() {
  // The number of the obstacle polygon that holds each tile's centre, or -1.
  Grid2D<int> obstacleAt(regionMap.width(), regionMap.height());
  obstacleAt.fill(-1);
  const Lattice tileCentres{kWalkPerTile / 2, kWalkPerTile / 2, kWalkPerTile, regionMap.width(), regionMap.height()};
  std::vector<const Polygon*> obstacles(polygons.begin(), polygons.end());
  for (std::size_t k = 0; k < obstacles.size(); ++k) {
    forEachContainedPoint(*obstacles[k], tileCentres, [&](int x, int y) { obstacleAt.column(x)[y] = int(k); });
  }
  std::int64_t tiles = 0;
  std::int64_t covered = 0;
  // The covered tiles by region and obstacle.
  std::map<std::pair<const Region*, int>, std::int64_t> coveredBy;
  for (int x = 0; x < regionMap.width(); ++x) {
    for (int y = 0; y < regionMap.height(); ++y) {
      const Region* region = regionMap.column(x)[y];
      if (region == nullptr) continue;
      ++tiles;
      const int obstacle = obstacleAt.column(x)[y];
      if (obstacle < 0) continue;
      ++covered;
      ++coveredBy[{region, obstacle}];
    }
  }
  const double allowed = kMaxRegionObstacleShare * double(tiles);
  if (double(covered) <= allowed) return {};
  std::int64_t stray = covered;
  for (const auto& [pair, count] : coveredBy) {
    if (regionEnclosesObstacle(*pair.first, *obstacles[std::size_t(pair.second)])) stray -= count;
  }
  if (double(stray) > allowed) {
    return "the regions mark " + std::to_string(stray) + " tiles inside obstacle polygons that they do not enclose, of " +
           std::to_string(tiles) + " tiles";
  }
  return {};
}

// --- The results that the analysis's last steps derive ---

// What a load read of the derived results, taken out of them so that they can be made again.
struct DerivedResults {
  struct Base {
    Region* region = nullptr;
    bool island = false;
    bool startLocation = false;
    std::map<BaseLocation*, double> groundDistances;
    std::map<BaseLocation*, double> airDistances;
  };
  Grid2D<Region*> regionMap{0, 0};
  Grid2D<Chokepoint*> chokepointMap{0, 0};
  Grid2D<BaseLocation*> baseLocationMap{0, 0};
  Grid2D<Polygon*> polygonMap{0, 0};
  std::vector<std::set<Region*>> reachable;
  std::vector<std::set<BaseLocation*>> regionBases;
  std::vector<Base> bases;
  std::set<BaseLocation*> startBases;
};

template <class T>
void takeMap(Grid2D<T*>& from, Grid2D<T*>& to) {
  const int width = from.width();
  const int height = from.height();
  to = std::move(from);
  from = Grid2D<T*>(width, height);
  from.fill(nullptr);
}

DerivedResults takeDerivedResults() {
  DerivedResults taken;
  takeMap(regionMap, taken.regionMap);
  takeMap(chokepointMap, taken.chokepointMap);
  takeMap(baseLocationMap, taken.baseLocationMap);
  takeMap(polygonMap, taken.polygonMap);
  for (Region* region : regions) {
    auto* impl = static_cast<RegionImpl*>(region);
    taken.reachable.push_back(std::exchange(impl->reachableRegions, {}));
    taken.regionBases.push_back(std::exchange(impl->baseLocations, {}));
  }
  for (BaseLocation* location : baseLocations) {
    auto* base = static_cast<BaseLocationImpl*>(location);
    taken.bases.push_back({std::exchange(base->region, nullptr), std::exchange(base->island, false),
                           std::exchange(base->startLocation, false), std::exchange(base->groundDistances, {}),
                           std::exchange(base->airDistances, {})});
  }
  taken.startBases = std::exchange(startBaseLocations, {});
  return taken;
}

template <class T>
std::string mapMisfit(const Grid2D<T*>& loaded, const Grid2D<T*>& made, const std::set<T*>& objects,
                      const char* what) {
  for (int x = 0; x < made.width(); ++x) {
    for (int y = 0; y < made.height(); ++y) {
      if (loaded.column(x)[y] != made.column(x)[y]) {
        return std::string("the ") + what + " holds " + std::to_string(numberOf(objects, loaded.column(x)[y])) +
               " at " + tileText(x, y) + ", where the objects give " +
               std::to_string(numberOf(objects, made.column(x)[y]));
      }
    }
  }
  return {};
}

bool sameDistance(double loaded, double made) {
  return std::abs(loaded - made) <= kDistanceTolerance * std::max(1.0, std::abs(made));
}

std::string distanceMisfit(const std::map<BaseLocation*, double>& loaded, const std::map<BaseLocation*, double>& made,
                           const std::string& name, const char* what) {
  for (const auto& [other, distance] : made) {
    const auto found = loaded.find(other);
    if (found == loaded.end() || !sameDistance(found->second, distance)) {
      return name + "'s " + what + " distance to base location " + std::to_string(numberOf(baseLocations, other)) +
             " is " + (found == loaded.end() ? std::string("missing") : std::to_string(found->second)) + ", not " +
             std::to_string(distance);
    }
  }
  return loaded.size() == made.size() ? std::string() : name + " has distances to unknown base locations";
}

std::string baseMisfit(const DerivedResults::Base& loaded, const BaseLocationImpl& made, const std::string& name) {
  if (loaded.region != made.region) {
    return name + "'s region is " + std::to_string(numberOf(regions, loaded.region)) + ", where its position gives " +
           std::to_string(numberOf(regions, made.region));
  }
  if (loaded.island != made.island) return name + "'s island flag is " + (loaded.island ? "set" : "clear") + " wrongly";
  if (loaded.startLocation != made.startLocation) {
    return name + "'s start-location flag is " + (loaded.startLocation ? "set" : "clear") + " wrongly";
  }
  std::string misfit = distanceMisfit(loaded.groundDistances, made.groundDistances, name, "ground");
  if (misfit.empty()) misfit = distanceMisfit(loaded.airDistances, made.airDistances, name, "air");
  return misfit;
}

std::string derivedMisfit(const DerivedResults& loaded) {
  std::size_t k = 0;
  for (Region* region : regions) {
    const auto* impl = static_cast<const RegionImpl*>(region);
    const std::string name = "region " + std::to_string(k);
    if (loaded.reachable[k] != impl->reachableRegions) {
      return name + "'s reachable regions are not those its chokepoints join it to";
    }
    if (loaded.regionBases[k] != impl->baseLocations) {
      return name + "'s base locations are not those whose positions it holds";
    }
    ++k;
  }
  k = 0;
  for (BaseLocation* location : baseLocations) {
    const std::string misfit =
        baseMisfit(loaded.bases[k], *static_cast<const BaseLocationImpl*>(location), "base location " + std::to_string(k));
    if (!misfit.empty()) return misfit;
    ++k;
  }
  std::string misfit = mapMisfit(loaded.regionMap, regionMap, regions, "region map");
  if (misfit.empty()) misfit = mapMisfit(loaded.chokepointMap, chokepointMap, chokepoints, "chokepoint map");
  if (misfit.empty()) misfit = mapMisfit(loaded.baseLocationMap, baseLocationMap, baseLocations, "base-location map");
  if (misfit.empty()) misfit = mapMisfit(loaded.polygonMap, polygonMap, polygons, "polygon map");
  return misfit;
}

// Makes the derived results again from the loaded objects and compares; the loaded distances
// are put back (the others are equal when nothing misfits).
std::string derivedResultsMisfit() {
  DerivedResults loaded = takeDerivedResults();
  calculateDerivedResults();
  const std::string misfit = derivedMisfit(loaded);
  std::size_t k = 0;
  for (BaseLocation* location : baseLocations) {
    auto* base = static_cast<BaseLocationImpl*>(location);
    base->groundDistances = std::move(loaded.bases[k].groundDistances);
    base->airDistances = std::move(loaded.bases[k].airDistances);
    ++k;
  }
  return misfit;
}

}  // namespace

int DataFileLimits::chokepointsFor(int regionCount, int polygonCount) const {
  // A chokepoint joins two regions where they touch; in the plane such joins number at most
  // the regions plus the areas they close in, each of which holds an obstacle.
  return int(std::min<std::int64_t>(chokepoints, 2 * std::int64_t(regionCount) + polygonCount));
}

DataFileLimits dataFileLimits() {
  DataFileLimits limits;
  limits.baseLocations = int((clusterMinerals.size() + staticGeysers.size()) / kResourcesPerBase);
  const std::int64_t tiles = std::int64_t(std::max(mapWidth, 0)) * std::max(mapHeight, 0);
  limits.regions = int(std::max(kMinRegionLimit, tiles / kBuildTilesPerRegion));
  std::int64_t unwalkable = 0;
  for (int x = 0; x < rawWalkability.width(); ++x) {
    const bool* column = rawWalkability.column(x);
    unwalkable += std::count(column, column + rawWalkability.height(), false);
  }
  limits.obstaclePoints = std::int64_t(kMaxSkeletonSites - kBorderSites);
  limits.polygons = int(std::min(unwalkable, limits.obstaclePoints));
  limits.chokepoints = int(2 * std::int64_t(limits.regions) + limits.polygons);
  limits.regionPoints = kRegionPointsPerSite * std::int64_t(kMaxSkeletonSites);
  return limits;
}

int possibleBaseLocations() {
  std::vector<MineralCluster> clusters;
  findMineralClusters(walkability, clusterMinerals, staticGeysers, clusters);
  Grid2D<bool> baseBuildMap(1, 1);
  calculateBaseBuildMap(buildability, clusters, baseBuildMap);
  return int(countClustersWithDepotTiles(baseBuildMap, clusters));
}

std::string misfitWithMap() {
  // The checks of single values first; those that make the derived results again last.
  std::string misfit = depotSiteMisfit();
  if (misfit.empty()) misfit = obstacleMisfit();
  if (misfit.empty()) {
    const SegmentIndex sites = siteIndex();
    misfit = chokepointSideMisfit(sites);
    if (misfit.empty()) misfit = regionOutlineMisfit(sites);
  }
  if (misfit.empty()) misfit = derivedResultsMisfit();
  if (misfit.empty()) misfit = regionGroundMisfit();
  return misfit;
}

}  // namespace ZEMT
