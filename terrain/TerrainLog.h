#pragma once

#include <string>

#include "util/PrintfFormat.h"

namespace ZEMT {

// The terrain log, relative to the host's working directory.
inline constexpr const char* kTerrainLogPath = "bwapi-data/logs/ZEMT.log";

// Appends one printf-style line and a line end to the terrain log. The file is opened and
// closed for every line, and only a regular file is written (AppendLog): when it cannot be,
// the line is dropped, and the first such failure of a game is shown on the host's screen.
void terrainLog(const char* format, ...) ORVANDEL_PRINTF_FORMAT(1, 2);

// Shows one printf-style line on the host's screen (BWAPI::Game::printf), for a failure that
// the user must hear of: the terrain log alone may be lost or unread. Nothing without a game.
void showTerrainProblem(const char* format, ...) ORVANDEL_PRINTF_FORMAT(1, 2);

// Writes the line to the terrain log and shows it on the host's screen: how the terrain's
// creation-order arenas say that their blocks come from the heap.
void tellTerrainProblem(const char* line);

// At a game's start: empty when the terrain log can be appended to (the file is made if
// missing); otherwise the system's reason, shown on the host's screen as "Cannot write the
// terrain log bwapi-data/logs/ZEMT.log: <reason>.". A later failure to write one of the
// game's lines is shown only when this check found none.
std::string checkTerrainLog();

}  // namespace ZEMT
