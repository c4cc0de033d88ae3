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
  const std::string path = terrainDataPath(mapHash);
  if (fileExists(path) && readDataVersion(path) == kDataFileVersion) {
    terrainLog("Recognized map, loading map data...");
    if (loadTerrainData(path)) {
      terrainLog("Loaded map data.");
      return;
    }
    terrainLog("Could not load map data.");
  }
  terrainLog("Analyzing new map...");
  runTerrainAnalysis();
  terrainLog("Analyzed map.");
  saveTerrainData(path);
  terrainLog("Saved map data.");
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
