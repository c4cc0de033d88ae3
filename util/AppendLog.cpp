#include "util/AppendLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/Game.h"
#include "util/TheGame.h"

namespace {

// What a path holds that is no regular file, in words; null for a regular file.
const char* notRegular(const struct stat& status) {
  if (S_ISREG(status.st_mode)) return nullptr;
  return S_ISDIR(status.st_mode) ? std::strerror(EISDIR) : "not a regular file";
}

}  // namespace

AppendLog::AppendLog(const char* path, const char* name) : path_(path), name_(name) {}

int AppendLog::open(std::string& problem) const {
  // A FIFO or a device is not opened at all; the descriptor's own status covers one that
  // took the path meanwhile (a FIFO that a reader holds opens at once).
  struct stat status;
  if (stat(path_, &status) == 0 && notRegular(status) != nullptr) {
    problem = notRegular(status);
    return -1;
  }
  const int fd = ::open(path_, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) {
    problem = std::strerror(errno);
    return -1;
  }
  if (fstat(fd, &status) != 0) {
    problem = std::strerror(errno);
  } else if (notRegular(status) != nullptr) {
    problem = notRegular(status);
  } else {
    return fd;
  }
  close(fd);
  return -1;
}

bool AppendLog::append(std::string_view text) {
  std::string problem;
  const int fd = open(problem);
  if (fd < 0) {
    sayOnce(problem);
    return false;
  }
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t part = write(fd, text.data() + written, text.size() - written);
    if (part < 0 && errno == EINTR) continue;
    if (part <= 0) {
      problem = part < 0 ? std::strerror(errno) : "nothing written";
      break;
    }
    written += std::size_t(part);
  }
  if (close(fd) != 0 && problem.empty()) problem = std::strerror(errno);
  if (!problem.empty()) sayOnce(problem);
  return problem.empty();
}

std::string AppendLog::check() {
  std::string problem;
  const int fd = open(problem);
  if (fd >= 0) {
    close(fd);
    return {};
  }
  sayOnce(problem);
  return problem;
}

void AppendLog::sayOnce(const std::string& problem) {
  if (said_) return;
  said_ = true;
  if (theGame != nullptr) theGame->printf("Cannot write the %s %s: %s.", name_, path_, problem.c_str());
}
