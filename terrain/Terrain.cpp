#include "terrain/Terrain.h"

#include <algorithm>
#include <cassert>
#include <string>

#include "host/Game.h"
#include "host/Player.h"
#include "terrain/MapCapture.h"
#include "terrain/TerrainAnalysis.h"
#include "terrain/TerrainDataFile.h"
#include "terrain/TerrainLog.h"
#include "terrain/TerrainState.h"
#include "util/TheGame.h"

namespace ZEMT {

namespace {

// Cell (x, y) of a per-tile map; null outside it.
template <class T>
T* cellOrNull(const Grid2D<T*>& map, int x, int y) {
  if (x < 0 || y < 0 || x >= map.width() || y >= map.height()) return nullptr;
  return map.column(x)[y];
}

// False for a degenerate analysis, one that found no region although the map has walkable
// ground: its results are not cached, so that the next game analyses the map again.
bool worthSaving() {
  if (!regions.empty()) return true;
  for (int x = 0; x < walkability.width(); ++x) {
    const bool* column = walkability.column(x);
    if (std::find(column, column + walkability.height(), true) != column + walkability.height()) return false;
  }
  return true;
}

// Loads the map's data file when there is one of the current version that fits the map.
// False when the map must be analysed; every reason but a missing file is logged and shown.
bool loadDataFile(const std::string& path) {
  if (!fileExists(path)) return false;
  std::string problem;
  const int version = readDataVersion(path, &problem);
  if (!problem.empty()) {
    terrainLog("Could not read map data: %s.", problem.c_str());
    showTerrainProblem("Could not read map data: %s.", problem.c_str());
    return false;
  }
  if (version != kDataFileVersion) {
    terrainLog("Ignored map data %s: not of version %d.", path.c_str(), kDataFileVersion);
    showTerrainProblem("Ignored map data %s: not of version %d.", path.c_str(), kDataFileVersion);
    return false;
  }
  terrainLog("Recognized map, loading map data...");
  if (loadTerrainData(path, &problem)) {
    terrainLog("Loaded map data.");
    return true;
  }
  terrainLog("Could not load map data.");
  terrainLog("%s", problem.c_str());
  showTerrainProblem("Could not load map data: %s", problem.c_str());
  return false;
}

}  // namespace

void captureMapInfo() {
  assert(theGame != nullptr);
  mapWidth = std::max(theGame->mapWidth(), 0);
  mapHeight = std::max(theGame->mapHeight(), 0);
  readMapGrids();
  readMapResources();
  mapHash = absoluteMapHash(theGame->getMapHash());
  startTiles = theGame->getStartLocations();
}

void loadOrAnalyzeTerrain() {
  checkTerrainLog();
  const std::string path = terrainDataPath(mapHash);
  if (loadDataFile(path)) return;
  terrainLog("Analyzing new map...");
  runTerrainAnalysis();
  terrainLog("Analyzed map.");
  if (!worthSaving()) {
    terrainLog("Found no region on walkable ground; map data not saved.");
    return;
  }
  if (saveTerrainData(path)) terrainLog("Saved map data.");
}

const std::set<Region*>& allRegions() { return regions; }

const std::set<BaseLocation*>& allBaseLocations() { return baseLocations; }

const std::set<BaseLocation*>& allStartLocations() { return startBaseLocations; }

BaseLocation* playerStartBase(BWAPI::Player* player) {
  if (player == nullptr) return nullptr;
  return baseLocationAtTile(player->getStartLocation());
}

BaseLocation* baseLocationAtTile(BWAPI::TilePosition tile) {
  return cellOrNull(baseLocationMap, tile.x, tile.y);
}

Region* regionAt(int tileX, int tileY) { return cellOrNull(regionMap, tileX, tileY); }

Region* regionAtTile(BWAPI::TilePosition tile) { return cellOrNull(regionMap, tile.x, tile.y); }

}  // namespace ZEMT
