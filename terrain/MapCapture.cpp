/*
 * Loads the host map into the shared terrain grids and resource sets that later terrain steps
 * read. readMapGrids sizes every grid from mapWidth and mapHeight, copies buildability per build
 * tile and raw walkability per walk tile, then derives the eroded walkability and the per-tile
 * walkability from the raw grid. It also resets the region, chokepoint, base-location and polygon
 * maps to null. readMapResources records the static minerals and geysers, and picks out the rich
 * mineral fields as clusters.
 */
#include "terrain/MapCapture.h"

#include <algorithm>
#include <limits>

#include "host/Game.h"
#include "host/Unit.h"
#include "terrain/TerrainState.h"
#include "terrain/TileGeometry.h"
#include "util/TheGame.h"

namespace ZEMT {

namespace {

// Mineral fields with more than this many minerals at the start form clusters.
constexpr int kClusterMineralMinimum = 200;

template <class T>
void sizeAndClear(Grid2D<T*>& map, int width, int height) {
  map.resize(width, height);
  map.fill(nullptr);
}

// Every cell of the 3 x 3 block around (x, y), clipped at the edge, becomes unwalkable.
void erodeAround(Grid2D<bool>& grid, int x, int y) {
  // Clipping at the map edge: at (0, 0) the block shrinks to columns 0..1 and rows 0..1.
  const int right = std::min(x + 1, grid.width() - 1);
  const int bottom = std::min(y + 1, grid.height() - 1);
  for (int k = std::max(x - 1, 0); k <= right; ++k) {
    bool* column = grid.column(k);
    for (int l = std::max(y - 1, 0); l <= bottom; ++l) column[l] = false;
  }
}

}  // namespace

void readMapGrids() {
  const int width = mapWidth;
  const int height = mapHeight;
  const int walkWidth = kWalkPerTile * width;
  const int walkHeight = kWalkPerTile * height;
  buildability.resize(width, height);
  tileWalkability.resize(width, height);
  rawWalkability.resize(walkWidth, walkHeight);
  walkability.resize(walkWidth, walkHeight);

  for (int x = 0; x < width; ++x) {
    for (int y = 0; y < height; ++y) buildability.column(x)[y] = theGame->isBuildable(x, y);
  }
  // Both grids start true because the erosion pass below only ever clears cells.
  tileWalkability.fill(true);
  walkability.fill(true);
  for (int i = 0; i < walkWidth; ++i) {
    for (int j = 0; j < walkHeight; ++j) rawWalkability.column(i)[j] = theGame->isWalkable(i, j);
  }
  // An unwalkable walk tile takes its neighbours and its build tile with it.
  for (int i = 0; i < walkWidth; ++i) {
    for (int j = 0; j < walkHeight; ++j) {
      if (rawWalkability.column(i)[j]) continue;
      erodeAround(walkability, i, j);
      tileWalkability.column(i / kWalkPerTile)[j / kWalkPerTile] = false;
    }
  }

  // These pointer maps are left all null, to be filled by later terrain steps.
  sizeAndClear(regionMap, width, height);
  sizeAndClear(chokepointMap, width, height);
  sizeAndClear(baseLocationMap, width, height);
  sizeAndClear(polygonMap, width, height);
}

void readMapResources() {
  staticMinerals = theGame->getStaticMinerals();
  clusterMinerals.clear();
  for (BWAPI::Unit* mineral : staticMinerals) {
    // The comparison is strict, so a field holding exactly 200 minerals is not a cluster mineral.
    if (mineral->getInitialResources() > kClusterMineralMinimum) clusterMinerals.insert(mineral);
  }
  staticGeysers = theGame->getStaticGeysers();
}

int absoluteMapHash(int hash) {
  // The smallest int is returned unchanged because negating it would overflow; for example -7
  // gives 7.
  if (hash < 0 && hash != std::numeric_limits<int>::min()) return -hash;
  return hash;
}

}  // namespace ZEMT
