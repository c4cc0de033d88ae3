#pragma once

#include <string>

namespace ZEMT {

// The per-map data file that caches an analysis: "bwapi-data/ZEMT/<hash>.data" relative to
// the host's working directory, plain text, one value per line, first the format version.

inline constexpr int kDataFileVersion = 5;

// The data file's path for a map hash as captureMapInfo stores it (see mapHash).
std::string terrainDataPath(int mapHash);
// True when the file system reports status for the path.
bool fileExists(const std::string& path);
// The file's first value read as an integer; -1 when it cannot be read as one.
int readDataVersion(const std::string& path);

// Writes the current results to the file (created or truncated). No folder is made: when
// the folder is missing nothing is written.
void saveTerrainData(const std::string& path);
// Rebuilds every result from the file, after destroying the earlier ones. True when the
// whole file was read; false when it is not a complete data file of the current version, and
// the caller then analyses the map.
bool loadTerrainData(const std::string& path);

}  // namespace ZEMT
