#include "terrain/TerrainState.h"

#include <cassert>
#include <new>
#include <utility>

#include "terrain/BaseLocationImpl.h"
#include "terrain/ChokepointImpl.h"
#include "terrain/ResultArena.h"
#include "terrain/Polygon.h"
#include "terrain/RegionImpl.h"

namespace ZEMT {

int mapWidth = 0;
int mapHeight = 0;
int mapHash = 0;
std::set<BWAPI::TilePosition> startTiles;
Grid2D<bool> buildability(0, 0);
Grid2D<bool> tileWalkability(0, 0);
Grid2D<bool> rawWalkability(0, 0);
Grid2D<bool> walkability(0, 0);
std::set<BWAPI::Unit*> staticMinerals;
std::set<BWAPI::Unit*> clusterMinerals;
std::set<BWAPI::Unit*> staticGeysers;

std::set<Region*> regions;
std::set<Chokepoint*> chokepoints;
std::set<BaseLocation*> baseLocations;
std::set<BaseLocation*> startBaseLocations;
std::set<Polygon*> polygons;

Grid2D<Region*> regionMap(0, 0);
Grid2D<Chokepoint*> chokepointMap(0, 0);
Grid2D<BaseLocation*> baseLocationMap(0, 0);
Grid2D<Polygon*> polygonMap(0, 0);

namespace {

// Destroys the results when the process ends or the library is unloaded, before the sets
// above that hold them, and retires their arena: its range goes back to the system once no
// result lives in it.
struct ResultsAtExit {
  ~ResultsAtExit() {
    resetTerrainResults();
    resultArena().retire();
  }
} resultsAtExit;

void destroyPolygon(Polygon* polygon) {
  polygon->~Polygon();
  resultArena().deallocate(polygon, sizeof(Polygon));
}

}  // namespace

void resetTerrainResults() {
  // The sets are emptied first, so that nothing reachable from them dangles meanwhile.
  const std::set<Region*> oldRegions = std::exchange(regions, {});
  const std::set<Chokepoint*> oldChokepoints = std::exchange(chokepoints, {});
  const std::set<BaseLocation*> oldBaseLocations = std::exchange(baseLocations, {});
  const std::set<Polygon*> oldPolygons = std::exchange(polygons, {});
  startBaseLocations.clear();
  regionMap.fill(nullptr);
  chokepointMap.fill(nullptr);
  baseLocationMap.fill(nullptr);
  polygonMap.fill(nullptr);

  for (Region* region : oldRegions) {
    assert(dynamic_cast<RegionImpl*>(region) != nullptr);
    delete static_cast<RegionImpl*>(region);
  }
  for (Chokepoint* chokepoint : oldChokepoints) {
    assert(dynamic_cast<ChokepointImpl*>(chokepoint) != nullptr);
    delete static_cast<ChokepointImpl*>(chokepoint);
  }
  for (BaseLocation* baseLocation : oldBaseLocations) {
    assert(dynamic_cast<BaseLocationImpl*>(baseLocation) != nullptr);
    delete static_cast<BaseLocationImpl*>(baseLocation);
  }
  for (Polygon* polygon : oldPolygons) destroyPolygon(polygon);

  // The next run's objects start at the bottom again (unless some object outside the sets
  // still lives there), so they get the same addresses as this run's.
  resultArena().rewind();
}

Polygon* addObstaclePolygon(const Polygon& polygon) {
  void* block = resultArena().allocate(sizeof(Polygon));
  Polygon* kept = nullptr;
  try {
    kept = new (block) Polygon(polygon);
  } catch (...) {
    resultArena().deallocate(block, sizeof(Polygon));
    throw;
  }
  try {
    polygons.insert(kept);
  } catch (...) {
    destroyPolygon(kept);
    throw;
  }
  return kept;
}

}  // namespace ZEMT
