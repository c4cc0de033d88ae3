/*
 * Puts the platform layer on POSIX with plain system calls: error words come from strerror,
 * RegularFile holds one descriptor opened for reading or appending, writeFileToDisk replaces a
 * whole file and syncs it, and the rest probe processes and map anonymous memory. A RegularFile
 * holds a descriptor only when its constructor set handle_ and open_; on a refusal it keeps
 * failure_ and problem_ instead, and read and write expect a file that opened.
 */
#include "util/Platform.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace Platform {

std::string reasonForError(unsigned long code) { return std::strerror(int(code)); }

namespace {

using Failure = RegularFile::Failure;

// What a path holds that is no regular file; None for a regular file.
Failure notRegular(const struct stat& status) {
  if (S_ISREG(status.st_mode)) return Failure::None;
  return S_ISDIR(status.st_mode) ? Failure::Folder : Failure::NotRegular;
}

std::string wordsFor(Failure failure) {
  return failure == Failure::Folder ? std::strerror(EISDIR) : "not a regular file";
}

}  // namespace

RegularFile::RegularFile(const std::string& path, Access access) {
  // A FIFO or a device is not opened at all; the descriptor's own status covers one that took
  // the path meanwhile (a FIFO that a writer or reader holds opens at once).
  struct stat status;
  // A path that does not exist yet passes this check, so writing can create it; a failing stat is
  // left for open to report.
  if (stat(path.c_str(), &status) == 0 && notRegular(status) != Failure::None) {
    failure_ = notRegular(status);
    problem_ = wordsFor(failure_);
    return;
  }
  const int flags = access == Access::Read ? O_RDONLY : O_WRONLY | O_APPEND | O_CREAT;
  // O_NONBLOCK keeps open from waiting on a FIFO put in the path after the check; O_CLOEXEC keeps
  // the descriptor out of child processes.
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) {
    failure_ = Failure::Opening;
    problem_ = std::strerror(errno);
    return;
  }
  if (fstat(fd, &status) != 0) {
    failure_ = Failure::Status;
    problem_ = std::strerror(errno);
  } else if (notRegular(status) != Failure::None) {
    failure_ = notRegular(status);
    problem_ = wordsFor(failure_);
  } else {
    handle_ = fd;
    open_ = true;
    size_ = status.st_size;
    return;
  }
  ::close(fd);
}

RegularFile::~RegularFile() {
  if (open_) ::close(int(handle_));
}

bool RegularFile::read(std::size_t limit, std::string& text, std::string& reason) {
  // Reads until limit bytes or end of file: limit 10 on a 4-byte file reads 4, then 0, and leaves
  // text 4 bytes long. An interrupted read is retried.
  text.resize(limit);
  std::size_t got = 0;
  while (got < limit) {
    const ssize_t part = ::read(int(handle_), text.data() + got, limit - got);
    if (part < 0 && errno == EINTR) continue;
    if (part < 0) {
      reason = std::strerror(errno);
      text.resize(got);
      return false;
    }
    if (part == 0) break;
    got += std::size_t(part);
  }
  text.resize(got);
  return true;
}

bool RegularFile::write(std::string_view text, std::string& reason) {
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t part = ::write(int(handle_), text.data() + written, text.size() - written);
    if (part < 0 && errno == EINTR) continue;
    // A write of zero bytes counts as a failure, so the loop cannot spin forever.
    if (part <= 0) {
      reason = part < 0 ? std::strerror(errno) : "nothing written";
      return false;
    }
    written += std::size_t(part);
  }
  return true;
}

bool RegularFile::close(std::string& reason) {
  if (!open_) return true;
  // Cleared first, so the destructor never closes the descriptor again, even when this close
  // fails.
  open_ = false;
  if (::close(int(handle_)) == 0) return true;
  reason = std::strerror(errno);
  return false;
}

bool writeFileToDisk(const std::string& path, std::string_view text, bool& created, std::string& reason) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  created = file != nullptr;
  if (file == nullptr) {
    reason = std::strerror(errno);
    return false;
  }
  int error = 0;
  // Keeps only the first failing step's errno (EIO when errno is zero); every later step still
  // runs, so the stream is closed even after a failed write.
  const auto keep = [&error](bool done) {
    if (!done && error == 0) error = errno != 0 ? errno : EIO;
  };
  keep(std::fwrite(text.data(), 1, text.size(), file) == text.size());
  keep(std::fflush(file) == 0);
  keep(fsync(fileno(file)) == 0);
  keep(std::fclose(file) == 0);
  if (error != 0) reason = std::strerror(error);
  return error == 0;
}

bool renameOver(const std::string& from, const std::string& to, std::string& reason) {
  if (std::rename(from.c_str(), to.c_str()) == 0) return true;
  reason = std::strerror(errno);
  return false;
}

std::int64_t currentProcess() { return getpid(); }

bool processHasEnded(std::int64_t process) {
  // Zero and negative numbers would make kill address process groups, and a number that pid_t
  // cannot hold would name another process, so both answer not ended.
  if (process <= 0 || process != std::int64_t(pid_t(process))) return false;
  // Signal 0 only probes; EPERM means the process exists but belongs to someone else, so only
  // ESRCH counts as ended.
  return kill(pid_t(process), 0) != 0 && errno == ESRCH;
}

void* reserveAddressSpace(std::size_t bytes) {
  // MAP_NORESERVE sets no swap aside; pages get memory only when touched. A failed map answers
  // nullptr.
  void* range = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return range == MAP_FAILED ? nullptr : range;
}

void releaseAddressSpace(void* base, std::size_t bytes) noexcept {
  if (base != nullptr) munmap(base, bytes);
}

}  // namespace Platform
