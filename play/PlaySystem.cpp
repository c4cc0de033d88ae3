/*
 * Writes a picture's text to a temporary file named after the process, then renames it over the
 * target, so the target never holds a half-written picture.
 */
#include "play/PlaySystem.h"

#include <cstdio>
#include <filesystem>

#include "util/Platform.h"

namespace PlaySystem {

std::string writePictureFile(PictureFile& file, const std::string& path, const std::string& text) {
  std::error_code error;
  std::string target = std::filesystem::canonical(path, error).string();
  // canonical fails when the path does not exist, so the path is then used as given.
  if (error) target = path;
  const std::string temporary = target + "." + std::to_string(Platform::currentProcess()) + ".tmp";
  // A failure to close the held file stops the write and is returned.
  std::string reason = closePictureFile(file);
  bool created = false;
  if (reason.empty() && Platform::writeFileToDisk(temporary, text, created, reason) &&
      Platform::renameOver(temporary, target, reason)) {
    file.made = false;
    return {};
  }
  // The temporary file is removed only if this call created it.
  if (created) std::remove(temporary.c_str());
  dropPictureFile(file);
  return reason;
}

}  // namespace PlaySystem
