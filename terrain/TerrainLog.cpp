#include "terrain/TerrainLog.h"

#include <cstdarg>
#include <cstdio>
#include <string>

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

}  // namespace ZEMT
