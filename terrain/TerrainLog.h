#pragma once

namespace ZEMT {

// The terrain log, relative to the host's working directory.
inline constexpr const char* kTerrainLogPath = "bwapi-data/logs/ZEMT.log";

// Appends one printf-style line and a line end to the terrain log. The file is opened and
// closed for every line; when it cannot be opened the line is dropped silently.
void terrainLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace ZEMT
