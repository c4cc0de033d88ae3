#include "util/ModuleLog.h"

#include <cstdarg>
#include <cstdio>

namespace {
constexpr int kLogBufferSize = 1024;
}

void writeLog(const char* format, ...) {
  char buffer[kLogBufferSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (std::FILE* file = std::fopen(kModuleLogPath, "a+")) {
    std::fputs(buffer, file);
    std::fclose(file);
  }
}
