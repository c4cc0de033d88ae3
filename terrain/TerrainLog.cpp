#include "terrain/TerrainLog.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/Game.h"
#include "util/TheGame.h"

namespace ZEMT {

namespace {
// Every line the terrain writes fits; a longer one is formatted again at its full length.
constexpr int kLineBufferSize = 1024;
}  // namespace

void terrainLog(const char* format, ...) {
  std::FILE* file = std::fopen(kTerrainLogPath, "a");
  if (file == nullptr) return;

  char buffer[kLineBufferSize];
  va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (length >= 0 && length < kLineBufferSize) {
    std::fputs(buffer, file);
  } else if (length >= kLineBufferSize) {
    std::string line(std::size_t(length) + 1, '\0');
    va_start(args, format);
    std::vsnprintf(line.data(), line.size(), format, args);
    va_end(args);
    std::fwrite(line.data(), 1, std::size_t(length), file);
  }
  std::fputc('\n', file);
  std::fclose(file);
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
  theGame->printf("%s", line.c_str());
}

std::string terrainLogProblem() {
  std::FILE* file = std::fopen(kTerrainLogPath, "a");
  if (file == nullptr) return std::strerror(errno);
  std::fclose(file);
  return {};
}

}  // namespace ZEMT
