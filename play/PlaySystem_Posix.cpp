/*
 * Implements the player's system calls for POSIX systems with dlopen, stat and open. A picture's
 * file is opened early and the code remembers whether it created it. dropPictureFile uses that
 * record to unlink a file made here.
 */
#include "play/PlaySystem.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

namespace PlaySystem {

const char* const kBotFileName = "liborvandel.so";

std::string programFolder() {
  std::error_code error;
  // Where /proc is absent or unreadable, read_symlink sets the error and the folder falls back to
  // ".".
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string(".") : self.parent_path().string();
}

Library::~Library() {
  if (handle_ != nullptr) dlclose(handle_);
}

bool Library::load(const std::string& path, std::string& reason) {
  // RTLD_NOW resolves every symbol at load, so an unresolved one fails here with dlerror's reason
  // and not at a later call.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) reason = dlerror();
  return handle_ != nullptr;
}

void* Library::function(const char* name) const { return dlsym(handle_, name); }

std::string openPictureFile(const std::string& path, PictureFile& file) {
  struct stat status;
  // A symbolic link pointing to nothing yet fails stat, so it counts as not existing and the file
  // it creates is marked made.
  const bool existed = stat(path.c_str(), &status) == 0;
  if (existed && !S_ISREG(status.st_mode)) {
    return S_ISDIR(status.st_mode) ? std::strerror(EISDIR) : "not a regular file";
  }
  // O_NONBLOCK keeps open from waiting, as a FIFO would. The fstat below checks what was actually
  // opened, since the path may change between stat and open.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) return std::strerror(errno);
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(fd);
    return "not a regular file";
  }
  file.handle = fd;
  file.made = !existed;
  if (file.made) {
    std::error_code error;
    // canonical follows a symbolic link to the file actually created, so removal hits the target
    // and not the link. If that fails, the given path is kept.
    file.madePath = std::filesystem::canonical(path, error).string();
    if (error) file.madePath = path;
  }
  return {};
}

void dropPictureFile(PictureFile& file) {
  if (file.handle >= 0) close(int(file.handle));
  file.handle = -1;
  if (file.made) unlink(file.madePath.c_str());
  file.made = false;
}

std::string closePictureFile(PictureFile& file) {
  // The handle is reset to -1 before close runs, so a second close or a later drop does nothing to
  // it.
  const int fd = int(std::exchange(file.handle, -1));
  if (fd >= 0 && close(fd) != 0) return std::strerror(errno);
  return {};
}

bool errorsGoToTerminal() { return isatty(STDERR_FILENO) != 0; }

}  // namespace PlaySystem
