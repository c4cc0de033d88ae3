/*
 * Writes the terrain's messages to its log file and to the host's screen. terrainLog formats a
 * line, with a longer one formatted again at full length, and appends it with a line end through
 * one AppendLog that every call shares. showTerrainProblem prints to the current game, if any, and
 * tellTerrainProblem does both.
 */
#include "terrain/TerrainLog.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "host/Game.h"
#include "util/AppendLog.h"
#include "util/TheGame.h"

namespace ZEMT {

namespace {

// Every line the terrain writes fits; a longer one is formatted again at its full length.
constexpr int kLineBufferSize = 1024;

AppendLog& terrainLogFile() {
  // A function-local static, built on the first call and shared by terrainLog and checkTerrainLog.
  static AppendLog log(kTerrainLogPath, "terrain log");
  return log;
}

}  // namespace

void terrainLog(const char* format, ...) {
  char buffer[kLineBufferSize];
  va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  std::string line;
  // vsnprintf gives the full length without the terminator; a negative result leaves the line
  // empty, so only a line end is written.
  if (length >= 0 && length < kLineBufferSize) {
    line.assign(buffer, std::size_t(length));
  } else if (length >= kLineBufferSize) {
    // For a length of 1500 the string takes 1501 chars for the text and the terminator, which
    // pop_back drops; the first va_list is used up, hence va_start again.
    line.assign(std::size_t(length) + 1, '\0');
    va_start(args, format);
    std::vsnprintf(line.data(), line.size(), format, args);
    va_end(args);
    line.pop_back();
  }
  line += '\n';
  terrainLogFile().append(line);
}

void showTerrainProblem(const char* format, ...) {
  if (theGame == nullptr) return;
  va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (length < 0) return;
  std::string line(std::size_t(length) + 1, '\0');
  va_start(args, format);
  std::vsnprintf(line.data(), line.size(), format, args);
  va_end(args);
  line.pop_back();
  // Passed as "%s" so that a '%' in the text is not read as a format.
  theGame->printf("%s", line.c_str());
}

void tellTerrainProblem(const char* line) {
  terrainLog("%s", line);
  showTerrainProblem("%s", line);
}

std::string checkTerrainLog() {
  AppendLog& log = terrainLogFile();
  // Called before check, so that this game may show a failure once again.
  log.sayAgain();
  return log.check();
}

}  // namespace ZEMT
