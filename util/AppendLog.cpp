/*
 * Opens the log afresh for each call and turns any failure to open, write or close into one
 * reason, which sayOnce shows at most once until sayAgain.
 */
#include "util/AppendLog.h"

#include "host/Game.h"
#include "util/Platform.h"
#include "util/TheGame.h"

AppendLog::AppendLog(const char* path, const char* name) : path_(path), name_(name) {}

bool AppendLog::append(std::string_view text) {
  Platform::RegularFile file(path_, Platform::RegularFile::Access::Append);
  if (!file.isOpen()) {
    sayOnce(file.problem());
    return false;
  }
  std::string problem;
  std::string closing;
  const bool written = file.write(text, problem);
  // A failed close is reported only when the write itself succeeded, so when both fail the write's
  // reason is the one shown.
  if (!file.close(closing) && written) problem = closing;
  if (!problem.empty()) sayOnce(problem);
  return problem.empty();
}

std::string AppendLog::check() {
  Platform::RegularFile file(path_, Platform::RegularFile::Access::Append);
  if (file.isOpen()) return {};
  sayOnce(file.problem());
  return file.problem();
}

void AppendLog::sayOnce(const std::string& problem) {
  if (said_) return;
  said_ = true;
  if (theGame != nullptr) theGame->printf("Cannot write the %s %s: %s.", name_, path_, problem.c_str());
}
