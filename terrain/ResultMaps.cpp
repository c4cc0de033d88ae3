#include "terrain/ResultMaps.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cmath>
#include <cstddef>
#include <list>
#include <memory>
#include <vector>

#include "host/Game.h"
#include "host/Position.h"
#include "host/TilePosition.h"
#include "host/Unit.h"
#include "terrain/BaseLocationImpl.h"
#include "terrain/ConnectedComponents.h"
#include "terrain/Chokepoint.h"
#include "terrain/DistanceMaps.h"
#include "terrain/LatticeContainment.h"
#include "terrain/NearestObstacle.h"
#include "terrain/Polygon.h"
#include "terrain/RegionImpl.h"
#include "terrain/TerrainState.h"
#include "terrain/TileGeometry.h"
#include "util/Grid2D.h"
#include "util/TheGame.h"

namespace ZEMT {

namespace {

// The searches of one base location to every base location (in set order), which need no
// regions: the ground distance over build tiles (-1.0 where unreached) and, where that is
// unreached but a walk-tile search over the eroded walkability gets there, the walk distance
// (else -1). A base's own entries are not read.
struct BaseSearch {
  std::vector<double> ground;
  std::vector<int> walk;
};

// A resource is attached to a base location within this walk distance (tenths of a walk tile)
// of its depot site: 40 walk tiles.
constexpr int kResourceReachWalk = 400;
// A resource's centre in walk tiles, from its top-left walk tile: geysers are 4 x 2 build
// tiles, mineral fields 2 x 1.
constexpr BWAPI::Position kGeyserCentreWalk{8, 4};
constexpr BWAPI::Position kMineralCentreWalk{4, 2};
// A base location is a start location when a start location's depot centre lies closer than
// this to its position (pixels).
constexpr double kStartLocationRadiusPx = 320.0;
// The ground searches of a base location start inside its depot site; those of a chokepoint at
// the tile of its centre.
constexpr BWAPI::TilePosition kDepotSearchOffset{1, 1};
// A walk distance of 10 is one walk tile, 8 pixels.
constexpr double kPixelsPerWalkUnit = 0.8;

BaseLocationImpl* impl(BaseLocation* location) {
  assert(dynamic_cast<BaseLocationImpl*>(location) != nullptr);
  return static_cast<BaseLocationImpl*>(location);
}

RegionImpl* impl(Region* region) {
  assert(dynamic_cast<RegionImpl*>(region) != nullptr);
  return static_cast<RegionImpl*>(region);
}

BWAPI::TilePosition searchTile(BaseLocation* location) {
  const BWAPI::TilePosition tile = location->getTilePosition();
  return {tile.x + kDepotSearchOffset.x, tile.y + kDepotSearchOffset.y};
}

BWAPI::TilePosition searchTile(Chokepoint* chokepoint) {
  const BWAPI::Position centre = chokepoint->getCenter();
  return {centre.x / 32, centre.y / 32};
}

// The grids' common size, so that no cell of any of them is addressed outside it.
struct MapSize {
  int width = 0;
  int height = 0;
};

MapSize resultMapSize() {
  return {std::min({regionMap.width(), polygonMap.width(), chokepointMap.width(), baseLocationMap.width()}),
          std::min({regionMap.height(), polygonMap.height(), chokepointMap.height(), baseLocationMap.height()})};
}

// ---------------------------------------------------------------------------------------------
// Reachability

// Regions joined through a chokepoint share a root.
void joinRegions(std::map<Region*, Region*>& parents) {
  for (Region* region : regions) {
    for (Chokepoint* chokepoint : region->getChokepoints()) {
      const auto& [first, second] = chokepoint->getRegions();
      Region* other = first != region ? first : second;
      if (other == nullptr) continue;  // a chokepoint with a missing side joins nothing
      Region* otherRoot = unionFindGet(parents, other);
      parents[otherRoot] = unionFindGet(parents, region);
    }
  }
}

void fillReachableSets(std::map<Region*, Region*>& parents) {
  // Grouped by root; every region of a group reaches every other one, itself included.
  std::map<Region*, std::vector<Region*>> groups;
  for (Region* region : regions) groups[unionFindGet(parents, region)].push_back(region);
  for (const auto& [root, members] : groups) {
    for (Region* region : members) impl(region)->reachableRegions.insert(members.begin(), members.end());
  }
}

// ---------------------------------------------------------------------------------------------
// Region and obstacle-polygon maps

// The tile centres in pixels, and in walk tiles.
Lattice tileCentresInPixels(MapSize size) { return {16, 16, 32, size.width, size.height}; }
Lattice tileCentresInWalkTiles(MapSize size) { return {2, 2, 4, size.width, size.height}; }

// Every cell of `map` within `size` gets the first object in set order whose polygon contains
// the lattice point of the cell, or null.
template <class T, class PolygonOf>
void fillFirstContaining(const std::set<T*>& objects, PolygonOf polygonOf, const Lattice& lattice, Grid2D<T*>& map) {
  for (int x = 0; x < lattice.columns; ++x) {
    std::fill(map.column(x), map.column(x) + lattice.rows, nullptr);
  }
  for (T* object : objects) {
    forEachContainedPoint(polygonOf(object), lattice, [&](int x, int y) {
      T*& cell = map.column(x)[y];
      if (cell == nullptr) cell = object;
    });
  }
}

void fillRegionMap(MapSize size) {
  fillFirstContaining(
      regions, [](Region* region) -> const Polygon& { return region->getPolygon(); }, tileCentresInPixels(size),
      regionMap);
}

void fillPolygonMap(MapSize size) {
  fillFirstContaining(
      polygons, [](Polygon* polygon) -> const Polygon& { return *polygon; }, tileCentresInWalkTiles(size), polygonMap);
  // Tiles in no obstacle polygon: the one whose boundary is nearest.
  NearestObstacle nearestObstacle(polygons);
  for (int x = 0; x < size.width; ++x) {
    for (int y = 0; y < size.height; ++y) {
      Polygon*& cell = polygonMap.column(x)[y];
      if (cell == nullptr) cell = nearestObstacle.nearestByBoundary(BWAPI::Position(4 * x + 2, 4 * y + 2));
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Nearest objects by ground

// Each cell of `map` gets the object of `objects` nearest by ground from its search tile, the
// earlier one in set order on equal distances; cells that no search reaches keep null. This is
// what one computeGroundDistances per object, merged cell by cell, gives, found by a single
// search from all the objects at once: a cell's label is the smallest (distance, object
// number), and labels spread as distances do. As there, a cell is entered only when
// tileWalkability holds, but for the search tiles themselves.
template <class T>
void fillNearestByGround(const std::set<T*>& objects, Grid2D<T*>& map, MapSize size) {
  assert(theGame != nullptr);
  const int width = std::max(theGame->mapWidth(), 0);
  const int height = std::max(theGame->mapHeight(), 0);
  for (int x = 0; x < size.width; ++x) std::fill(map.column(x), map.column(x) + size.height, nullptr);
  const std::vector<T*> numbered(objects.begin(), objects.end());
  // Per tile: the distance (-1: unreached) and the object number of its label.
  Grid2D<int> distance(width, height);
  Grid2D<int> owner(width, height);
  distance.fill(-1);
  owner.fill(-1);
  // Labels filed by distance in a ring of buckets: a step costs at most kGroundDiagonalStep, so
  // pending distances lie within that of the smallest. A label at the smallest pending distance
  // is final, whatever the order among equal distances; one that was bettered is skipped.
  struct Entry {
    int owner, x, y;
  };
  constexpr std::size_t kRing = 64;
  static_assert(kRing > std::size_t(kGroundDiagonalStep));
  std::vector<std::vector<Entry>> ring(kRing);
  std::size_t pending = 0;
  const auto file = [&](int d, int o, int x, int y) {
    distance.column(x)[y] = d;
    owner.column(x)[y] = o;
    ring[std::size_t(d) % kRing].push_back({o, x, y});
    ++pending;
  };
  const auto walkableTile = [](int x, int y) {
    return x < tileWalkability.width() && y < tileWalkability.height() && tileWalkability.column(x)[y];
  };
  const auto better = [&](int d, int o, int x, int y) {
    const int old = distance.column(x)[y];
    return old == -1 || d < old || (d == old && o < owner.column(x)[y]);
  };
  for (int number = 0; number < int(numbered.size()); ++number) {
    const BWAPI::TilePosition start = searchTile(numbered[std::size_t(number)]);
    if (start.x < 0 || start.y < 0 || start.x >= width || start.y >= height) continue;
    if (better(0, number, start.x, start.y)) file(0, number, start.x, start.y);
  }
  for (int current = 0; pending > 0; ++current) {
    std::vector<Entry>& bucket = ring[std::size_t(current) % kRing];
    for (const Entry& top : bucket) {
      if (distance.column(top.x)[top.y] != current || owner.column(top.x)[top.y] != top.owner) continue;
      for (int x = std::max(top.x - 1, 0); x <= std::min(top.x + 1, width - 1); ++x) {
        for (int y = std::max(top.y - 1, 0); y <= std::min(top.y + 1, height - 1); ++y) {
          const bool diagonal = x != top.x && y != top.y;
          const int next = current + (diagonal ? kGroundDiagonalStep : kGroundStraightStep);
          const bool entered = distance.column(x)[y] != -1;
          if (!entered && !walkableTile(x, y)) continue;
          if (better(next, top.owner, x, y)) file(next, top.owner, x, y);
        }
      }
    }
    pending -= bucket.size();
    bucket.clear();
  }
  for (int x = 0; x < std::min(size.width, width); ++x) {
    for (int y = 0; y < std::min(size.height, height); ++y) {
      const int number = owner.column(x)[y];
      map.column(x)[y] = number < 0 ? nullptr : numbered[std::size_t(number)];
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Base-location properties

// The walk distance of a resource's centre from the depot site of the last search, when
// within kResourceReachWalk; above kResourceReachWalk otherwise.
int reachDistance(const WalkSearchGrid& search, BWAPI::Position centre) {
  constexpr int kOutOfReach = kResourceReachWalk + 1;
  const int distance = search.distanceAt(centre);
  return distance >= 0 && distance <= kResourceReachWalk ? distance : kOutOfReach;
}

BWAPI::Position resourceCentreWalk(BWAPI::Unit* resource, BWAPI::Position offset) {
  const BWAPI::TilePosition tile = resource->getInitialTilePosition();
  return {4 * tile.x + offset.x, 4 * tile.y + offset.y};
}

// The tile centre of a build tile, in walk tiles.
BWAPI::Position walkCentre(BWAPI::TilePosition tile) { return {4 * tile.x + 2, 4 * tile.y + 2}; }

template <class T>
T cellOr(const Grid2D<T>& grid, BWAPI::Position p, T outside) {
  if (p.x < 0 || p.y < 0 || p.x >= grid.width() || p.y >= grid.height()) return outside;
  return grid.column(p.x)[p.y];
}

// The walk tiles joined to one another by the walk-distance search: the walkable cells of
// `walkability`, eight neighbours each.
class WalkableGround {
public:
  WalkableGround() : labels_(walkability.width(), walkability.height()) {
    labels_.fill(nullptr);
    for (int x = 0; x < walkability.width(); ++x) {
      for (int y = 0; y < walkability.height(); ++y) {
        if (!walkability.column(x)[y] || labels_.column(x)[y] != nullptr) continue;
        ConnectedComponent& component = components_.emplace_back();
        component.value = 1;
        floodFillComponent(walkability, x, y, &component, kEightNeighbours, labels_);
      }
    }
  }

  // Whether a walk-distance search from `start` reaches `target`: the start itself, or a
  // walkable cell of the ground of a walkable cell round the start.
  bool searchReaches(BWAPI::Position start, BWAPI::Position target) const {
    if (start == target) return true;
    const ConnectedComponent* ground = labelAt(target);
    if (ground == nullptr) return false;
    for (int x = start.x - 1; x <= start.x + 1; ++x) {
      for (int y = start.y - 1; y <= start.y + 1; ++y) {
        if (labelAt({x, y}) == ground) return true;
      }
    }
    return false;
  }

private:
  const ConnectedComponent* labelAt(BWAPI::Position p) const {
    return cellOr<ConnectedComponent*>(labels_, p, nullptr);
  }

  Grid2D<ConnectedComponent*> labels_;
  std::list<ConnectedComponent> components_;
};

// Whether a search from `p` and one to it measure the same: `p` lies on the grid and is passable,
// as every cell of a path but its start must be. Both ends of a pair so are, and the steps cost
// the same both ways, so one search serves the pair.
bool searchesMirror(const Grid2D<bool>& passable, BWAPI::Position p, int width, int height) {
  return p.x >= 0 && p.y >= 0 && p.x < width && p.y < height && p.x < passable.width() && p.y < passable.height() &&
         passable.column(p.x)[p.y];
}

// For every base i, the bases that its own search measures, out of targets[i] (the bases whose
// distance from i is wanted). A pair that each end wants and whose ends mirror is measured from
// one end only, so that few bases search: first those that search anyway, then, in turn, the
// base with the most such pairs left (the earlier on a tie) takes them all.
std::vector<std::vector<std::size_t>> searchedTargets(const std::vector<std::vector<std::size_t>>& targets,
                                                      const std::vector<bool>& mirrors) {
  const std::size_t count = targets.size();
  const auto wants = [&](std::size_t i, std::size_t j) {
    return std::find(targets[i].begin(), targets[i].end(), j) != targets[i].end();
  };
  std::vector<std::vector<std::size_t>> searched(count);
  // The mirrored pairs of each base that no end measures yet.
  std::vector<std::vector<std::size_t>> open(count);
  for (std::size_t i = 0; i < count; ++i) {
    for (const std::size_t j : targets[i]) {
      const bool mirrored = j != i && mirrors[i] && mirrors[j] && wants(j, i);
      (mirrored ? open[i] : searched[i]).push_back(j);
    }
  }
  const auto measureOpenPairs = [&](std::size_t i) {
    for (const std::size_t j : open[i]) {
      searched[i].push_back(j);
      std::erase(open[j], i);
    }
    open[i].clear();
  };
  for (std::size_t i = 0; i < count; ++i) {
    if (!searched[i].empty()) measureOpenPairs(i);
  }
  for (;;) {
    const auto most = std::max_element(open.begin(), open.end(),
                                       [](const auto& a, const auto& b) { return a.size() < b.size(); });
    if (most == open.end() || most->empty()) break;
    measureOpenPairs(std::size_t(most - open.begin()));
  }
  return searched;
}

// Distances to every base location and the island flag: an island reaches no other base
// location, neither through the regions nor by the build-tile search (which shows a way even
// where a search tile lies in no region).
//
// The build-tile search needs every walk tile of a tile walkable, so a narrow diagonal ramp can
// cut it. Where it reaches no further but the regions join both ends, a walk-tile search over
// the eroded walkability that the regions were built on measures the way instead.
void setDistances(BaseLocationImpl* base, const std::vector<BaseLocation*>& bases, const BaseSearch& search) {
  const BWAPI::TilePosition from = searchTile(base);
  base->island = true;
  for (std::size_t i = 0; i < bases.size(); ++i) {
    BaseLocation* other = bases[i];
    if (other == base) {
      base->groundDistances[base] = 0.0;
      base->airDistances[base] = 0.0;
      continue;
    }
    const bool joinedByRegions = tilesMutuallyReachable(from, searchTile(other));
    double ground = search.ground[i];
    if (joinedByRegions || ground != kUnreachedGround) base->island = false;
    if (ground == kUnreachedGround && joinedByRegions && search.walk[i] != kUnreachedWalk) {
      ground = std::round(search.walk[i] * kPixelsPerWalkUnit);
    }
    base->groundDistances[other] = ground;
    base->airDistances[other] = base->getPosition().getDistance(other->getPosition());
  }
}

void setStartLocationFlag(BaseLocationImpl* base) {
  base->startLocation = false;
  for (const BWAPI::TilePosition& start : startTiles) {
    const BWAPI::Position depotCentre(kTilePixels * start.x + kDepotCentreOffsetPx.x,
                                      kTilePixels * start.y + kDepotCentreOffsetPx.y);
    if (depotCentre.getDistance(base->getPosition()) < kStartLocationRadiusPx) base->startLocation = true;
  }
  if (base->startLocation) startBaseLocations.insert(base);
}

void setRegion(BaseLocationImpl* base) {
  for (Region* region : regions) {
    if (region->getPolygon().contains(base->getPosition())) {
      base->region = region;
      impl(region)->baseLocations.insert(base);
      return;
    }
  }
}

}  // namespace

Region* unionFindGet(std::map<Region*, Region*>& parents, Region* region) {
  // Find the root, then point every region of the path at it.
  Region* root = region;
  for (;;) {
    auto [entry, inserted] = parents.try_emplace(root, root);
    if (inserted || entry->second == root) break;
    root = entry->second;
  }
  while (region != root) {
    Region*& parent = parents[region];
    region = parent;
    parent = root;
  }
  return root;
}

void joinReachableRegions() {
  std::map<Region*, Region*> parents;
  joinRegions(parents);
  fillReachableSets(parents);
}

void fillRegionMap() { fillRegionMap(resultMapSize()); }

void fillPolygonMap() { fillPolygonMap(resultMapSize()); }

void fillBaseLocationMap() { fillNearestByGround(baseLocations, baseLocationMap, resultMapSize()); }

void fillChokepointMap() { fillNearestByGround(chokepoints, chokepointMap, resultMapSize()); }

void calculateReachabilityAndResultMaps() {
  joinReachableRegions();
  fillRegionMap();
  fillPolygonMap();
  fillBaseLocationMap();
  fillChokepointMap();
}

void attachResourcesToBaseLocations(const std::set<BaseLocation*>& locations) {
  // Each resource's nearest depot site so far; a later base location takes it only when nearer.
  struct Claim {
    BWAPI::Unit* resource;
    BWAPI::Position centre;
    int distance = kResourceReachWalk + 1;
    BaseLocationImpl* base = nullptr;
  };
  std::vector<Claim> geysers, minerals;
  for (BWAPI::Unit* geyser : staticGeysers) geysers.push_back({geyser, resourceCentreWalk(geyser, kGeyserCentreWalk)});
  for (BWAPI::Unit* mineral : staticMinerals) {
    minerals.push_back({mineral, resourceCentreWalk(mineral, kMineralCentreWalk)});
  }
  WalkSearchGrid search(rawWalkability);
  for (BaseLocation* location : locations) {
    BaseLocationImpl* base = impl(location);
    const BWAPI::TilePosition tile = base->getTilePosition();
    search.fromRectangle(BWAPI::Position(kWalkPerTile * tile.x, kWalkPerTile * tile.y),
                         kWalkPerTile * kDepotWidthTiles, kWalkPerTile * kDepotHeightTiles, kResourceReachWalk);
    for (std::vector<Claim>* claims : {&geysers, &minerals}) {
      for (Claim& claim : *claims) {
        const int distance = reachDistance(search, claim.centre);
        if (distance < claim.distance) claim = {claim.resource, claim.centre, distance, base};
      }
    }
  }
  for (const Claim& claim : geysers) {
    if (claim.base != nullptr) claim.base->geysers.insert(claim.resource);
  }
  for (const Claim& claim : minerals) {
    if (claim.base != nullptr) claim.base->minerals.insert(claim.resource);
  }
}

namespace {

// The searches of every base to every other one.
std::vector<BaseSearch> searchBetweenBases(const std::vector<BaseLocation*>& bases) {
  const std::size_t count = bases.size();
  std::vector<BWAPI::TilePosition> tiles;
  for (BaseLocation* base : bases) tiles.push_back(searchTile(base));
  std::vector<BaseSearch> found(count, BaseSearch{std::vector<double>(count, kUnreachedGround),
                                                  std::vector<int>(count, kUnreachedWalk)});

  // Over build tiles, from every base to every base.
  std::vector<bool> groundMirrors;
  for (const BWAPI::TilePosition& tile : tiles) {
    groundMirrors.push_back(searchesMirror(tileWalkability, BWAPI::Position(tile.x, tile.y), mapWidth, mapHeight));
  }
  std::vector<std::vector<std::size_t>> groundTargets(count);
  for (std::size_t i = 0; i < count; ++i) {
    for (std::size_t j = 0; j < count; ++j) {
      if (j != i) groundTargets[i].push_back(j);
    }
  }
  const std::vector<std::vector<std::size_t>> groundSearched = searchedTargets(groundTargets, groundMirrors);
  for (std::size_t i = 0; i < count; ++i) {
    std::vector<BWAPI::TilePosition> targets;
    for (const std::size_t j : groundSearched[i]) targets.push_back(tiles[j]);
    const std::vector<double> ground = groundDistancesAt(tiles[i], mapWidth, mapHeight, targets);
    for (std::size_t k = 0; k < ground.size(); ++k) found[i].ground[groundSearched[i][k]] = ground[k];
  }

  // A pair measured from one end only has the distance of the other way.
  const auto mirrorUnsearched = [&](const std::vector<std::vector<std::size_t>>& targets,
                                    const std::vector<std::vector<std::size_t>>& searched, auto distances) {
    for (std::size_t i = 0; i < count; ++i) {
      for (const std::size_t j : targets[i]) {
        if (std::find(searched[i].begin(), searched[i].end(), j) == searched[i].end()) {
          (found[i].*distances)[j] = (found[j].*distances)[i];
        }
      }
    }
  };
  mirrorUnsearched(groundTargets, groundSearched, &BaseSearch::ground);

  // Over walk tiles, where the build tiles reach a base no further but the walk tiles may.
  std::unique_ptr<WalkableGround> walkableGround;  // labelled once, when first needed
  std::vector<std::vector<std::size_t>> walkTargets(count);
  for (std::size_t i = 0; i < count; ++i) {
    for (std::size_t j = 0; j < count; ++j) {
      if (j == i || found[i].ground[j] != kUnreachedGround) continue;
      if (!walkableGround) walkableGround = std::make_unique<WalkableGround>();
      if (walkableGround->searchReaches(walkCentre(tiles[i]), walkCentre(tiles[j]))) walkTargets[i].push_back(j);
    }
  }
  std::vector<bool> walkMirrors;
  for (const BWAPI::TilePosition& tile : tiles) {
    walkMirrors.push_back(searchesMirror(walkability, walkCentre(tile), walkability.width(), walkability.height()));
  }
  const std::vector<std::vector<std::size_t>> walkSearched = searchedTargets(walkTargets, walkMirrors);
  for (std::size_t i = 0; i < count; ++i) {
    if (walkSearched[i].empty()) continue;
    std::vector<BWAPI::Position> targets;
    for (const std::size_t j : walkSearched[i]) targets.push_back(walkCentre(tiles[j]));
    const std::vector<int> walk = walkDistancesAt(walkability, walkCentre(tiles[i]), targets);
    for (std::size_t k = 0; k < walk.size(); ++k) found[i].walk[walkSearched[i][k]] = walk[k];
  }
  mirrorUnsearched(walkTargets, walkSearched, &BaseSearch::walk);
  return found;
}

// calculateBaseLocationProperties but for the resources.
void setBaseLocationProperties(const std::set<BaseLocation*>& locations) {
  const std::vector<BaseLocation*> bases(locations.begin(), locations.end());
  const std::vector<BaseSearch> searches = searchBetweenBases(bases);
  for (std::size_t i = 0; i < bases.size(); ++i) setDistances(impl(bases[i]), bases, searches[i]);
  for (BaseLocation* location : locations) {
    BaseLocationImpl* base = impl(location);
    setStartLocationFlag(base);
    setRegion(base);
  }
}

}  // namespace

void calculateBaseLocationProperties(const std::set<BaseLocation*>& locations) {
  attachResourcesToBaseLocations(locations);
  setBaseLocationProperties(locations);
}

void calculateDerivedResults() {
  calculateReachabilityAndResultMaps();
  setBaseLocationProperties(baseLocations);
}

}  // namespace ZEMT
