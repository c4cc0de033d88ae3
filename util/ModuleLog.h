#pragma once

// The module log, relative to the host's working directory.
inline constexpr const char* kModuleLogPath = "bwapi-data/logs/TORQEL.log";

// Appends one formatted text to the module log (no newline is added; longer texts than
// 1023 characters are cut). The file is opened and closed for every call; when it cannot be
// opened the text is dropped.
void writeLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
