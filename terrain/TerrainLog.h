#pragma once

#include <string>

namespace ZEMT {

// The terrain log, relative to the host's working directory.
inline constexpr const char* kTerrainLogPath = "bwapi-data/logs/ZEMT.log";

// Appends one printf-style line and a line end to the terrain log. The file is opened and
// closed for every line; when it cannot be opened the line is dropped silently.
void terrainLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Shows one printf-style line on the host's screen (BWAPI::Game::printf), for a failure that
// the user must hear of: the terrain log alone may be lost or unread. Nothing without a game.
void showTerrainProblem(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Empty when the terrain log can be opened for appending (the file is made if missing);
// otherwise the system's reason.
std::string terrainLogProblem();

}  // namespace ZEMT
