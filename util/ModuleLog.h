#pragma once

#include "util/PrintfFormat.h"

// The module log, relative to the host's working directory.
inline constexpr const char* kModuleLogPath = "bwapi-data/logs/TORQEL.log";

// Appends one formatted text to the module log (no newline is added; longer texts than
// 1023 characters are cut). The file is opened and closed for every call, and only a regular
// file is written (AppendLog): when it cannot be, the text is dropped, and the first such
// failure of a game is shown on the host's screen.
void writeLog(const char* format, ...) ORVANDEL_PRINTF_FORMAT(1, 2);

// A game starts: the module log's next failure is shown again.
void resetModuleLogWarning();
