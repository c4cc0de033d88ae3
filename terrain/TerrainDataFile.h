#pragma once

#include <string>

namespace ZEMT {

// The per-map data file that caches an analysis: "bwapi-data/ZEMT/<hash>.data" relative to
// the host's working directory, plain text, one value per line, first the format version.
// Then the counts of polygons, base locations, chokepoints and regions and the size of the
// per-tile maps in build tiles; the records of each kind, objects referring to each other by
// their number in their set's order (-1 for none); last the four per-tile maps, x outer.
// Mineral fields and geysers are not stored: they are attached again after a load.

inline constexpr int kDataFileVersion = 5;

// The data file's path for a map hash as captureMapInfo stores it (see mapHash).
std::string terrainDataPath(int mapHash);
// True when the file system reports status for the path.
bool fileExists(const std::string& path);
// The file's first value read as an integer; -1 when it cannot be read as one. Only a regular
// file is read, and opening it never waits (a FIFO at the path cannot block the game); when
// the file cannot be read, `problem` (when given) gets its path and the reason.
int readDataVersion(const std::string& path, std::string* problem = nullptr);

// Writes the current results to the file. The text goes to a temporary file beside it,
// which then replaces the file in one step, so that no reader ever sees half a file. True
// when the file was written; false, with a line in the terrain log that is also shown on the
// host's screen and no file touched, when the folder is missing or not writable (with the
// system's reason), or when the results hold something the reader would refuse (a value that
// is not a finite number, a reference to an object outside the result sets, a chokepoint
// without its two regions). No folder is made.
bool saveTerrainData(const std::string& path);

// Rebuilds every result from the file, after destroying the earlier ones, then attaches the
// resources to the base locations again. True when the whole file was read and fits both
// itself and the current map. False when it is not a regular file, is larger than 64 MiB, or
// is not a complete data file of the current version for the current map (mapWidth x
// mapHeight): it ends early, a value is malformed, a count or an object number is out of
// range, a count is more than the map can hold (DataFileLimits), an obstacle's or a hole's
// outline has no point or a region's one or two (simplifying a thin obstacle can leave one
// or two points, a face's boundary cannot), a point or a depot site lies off the map, a
// value that follows from others does not (a base location's position, a chokepoint's centre
// and width, a region's centre), a list does not match the objects it names (a region's
// chokepoints and base locations), or lines follow the last section; or when the results do
// not fit the map (misfitWithMap). Every partial result is destroyed, `problem` (when given)
// gets the reason, with its line where it has one, and the caller analyses the map. Needs
// theGame.
bool loadTerrainData(const std::string& path, std::string* problem = nullptr);

// The first part of loadTerrainData: the file read and checked against itself and the map's
// limits, without its resources attached and without the checks against the map.
bool readTerrainData(const std::string& path, std::string* problem = nullptr);

}  // namespace ZEMT
