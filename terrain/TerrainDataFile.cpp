#include "terrain/TerrainDataFile.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>

namespace ZEMT {

namespace {
constexpr const char* kDataPathFormat = "bwapi-data/ZEMT/%d.data";
}  // namespace

std::string terrainDataPath(int mapHash) {
  char path[64];
  std::snprintf(path, sizeof path, kDataPathFormat, mapHash);
  return path;
}

bool fileExists(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0;
}

int readDataVersion(const std::string& path) {
  std::ifstream in(path);
  int version = -1;
  if (!(in >> version)) return -1;
  return version;
}

// The data file's reader and writer are not built yet: nothing is written, and no file
// loads, so every game analyses its map.
void saveTerrainData(const std::string& /*path*/) {}

bool loadTerrainData(const std::string& /*path*/) { return false; }

}  // namespace ZEMT
