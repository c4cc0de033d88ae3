/*
 * Formats each text into a fixed stack buffer and hands it to one AppendLog, made on first use and
 * shared by writeLog and resetModuleLogWarning.
 */
#include "util/ModuleLog.h"

#include <cstdarg>
#include <cstdio>

#include "util/AppendLog.h"

namespace {

constexpr int kLogBufferSize = 1024;

AppendLog& moduleLog() {
  static AppendLog log(kModuleLogPath, "module log");
  return log;
}

}  // namespace

void writeLog(const char* format, ...) {
  char buffer[kLogBufferSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  moduleLog().append(buffer);
}

void resetModuleLogWarning() { moduleLog().sayAgain(); }
