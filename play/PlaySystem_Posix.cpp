#include "play/PlaySystem.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace PlaySystem {

const char* const kBotFileName = "liborvandel.so";

std::string programFolder() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string(".") : self.parent_path().string();
}

Library::~Library() {
  if (handle_ != nullptr) dlclose(handle_);
}

bool Library::load(const std::string& path, std::string& reason) {
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) reason = dlerror();
  return handle_ != nullptr;
}

void* Library::function(const char* name) const { return dlsym(handle_, name); }

std::string openPictureFile(const std::string& path, PictureFile& file) {
  struct stat status;
  const bool existed = stat(path.c_str(), &status) == 0;
  if (existed && !S_ISREG(status.st_mode)) {
    return S_ISDIR(status.st_mode) ? std::strerror(EISDIR) : "not a regular file";
  }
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

std::string writePictureFile(PictureFile& file, const std::string& text) {
  const int fd = int(file.handle);
  std::string problem;
  if (lseek(fd, 0, SEEK_SET) != 0 || ftruncate(fd, 0) != 0) problem = std::strerror(errno);
  for (std::size_t written = 0; problem.empty() && written < text.size();) {
    const ssize_t part = write(fd, text.data() + written, text.size() - written);
    if (part < 0 && errno == EINTR) continue;
    if (part <= 0) problem = part < 0 ? std::strerror(errno) : "nothing written";
    if (part > 0) written += std::size_t(part);
  }
  if (problem.empty() && fsync(fd) != 0) problem = std::strerror(errno);
  if (!problem.empty()) {
    dropPictureFile(file);
    return problem;
  }
  file.handle = -1;
  file.made = false;
  if (close(fd) != 0) return std::strerror(errno);
  return {};
}

bool errorsGoToTerminal() { return isatty(STDERR_FILENO) != 0; }

}  // namespace PlaySystem
