/*
 * Implements the same calls with the Win32 API. Paths become wide strings with native separators,
 * and the program folder comes from GetModuleFileNameW. Libraries load through LoadLibraryW with
 * the system's error boxes turned off for the calling thread. A picture's file is opened with
 * OPEN_ALWAYS, and the last error then tells whether it was created here. The handle is kept in
 * PictureFile as an integer.
 */
#include "play/PlaySystem.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include "util/Platform.h"

namespace PlaySystem {

namespace {

// Turns the thread's last error code into the system's words; it must be called before another API
// call replaces that code.
std::string lastReason() { return Platform::reasonForError(GetLastError()); }

// The program's paths in the system's wide characters, read as std::filesystem reads them, with
// the system's own separators (the loader takes no other).
std::wstring widePath(const std::string& path) { return std::filesystem::path(path).make_preferred().wstring(); }

// PictureFile stores a HANDLE as std::intptr_t, and -1 there has the same value as
// INVALID_HANDLE_VALUE.
HANDLE handleOf(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

const char* const kBotFileName = "Orvandel.dll";

std::string programFolder() {
  // The buffer starts at MAX_PATH characters. A length equal to the buffer size means the name was
  // cut, so the buffer doubles (260, then 520) until the length comes back smaller.
  std::wstring self(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, self.data(), DWORD(self.size()));
    if (length == 0) return ".";
    if (length < self.size()) {
      self.resize(length);
      return std::filesystem::path(self).parent_path().string();
    }
    self.resize(self.size() * 2);  // cut short: a longer path
  }
}

Library::~Library() {
  if (handle_ != nullptr) FreeLibrary(static_cast<HMODULE>(handle_));
}

bool Library::load(const std::string& path, std::string& reason) {
  // A library that cannot be loaded is reported here, never in a message box.
  DWORD previousMode = 0;
  // The error mode changes only for this thread and is restored right after the load. The load's
  // error is read before the restore.
  SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previousMode);
  handle_ = LoadLibraryW(widePath(path).c_str());
  const DWORD error = GetLastError();
  SetThreadErrorMode(previousMode, nullptr);
  if (handle_ == nullptr) {
    // Some of the system's words name the file as "%1".
    std::string words = Platform::reasonForError(error);
    // Every "%1" becomes "it": "cannot load %1 now" reads "cannot load it now". The search resumes
    // after each replacement.
    for (std::size_t at = words.find("%1"); at != std::string::npos; at = words.find("%1", at + 1)) {
      words.replace(at, 2, "it");
    }
    reason = path + ": " + words;
  }
  return handle_ != nullptr;
}

void* Library::function(const char* name) const {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

std::string openPictureFile(const std::string& path, PictureFile& file) {
  const std::wstring wide = widePath(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return std::strerror(EISDIR);
  }
  // FILE_SHARE_READ lets others read the file but not write it while it is held. OPEN_ALWAYS opens
  // an existing file or creates a new one.
  const HANDLE handle = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return lastReason();
  // After a successful OPEN_ALWAYS, ERROR_ALREADY_EXISTS means an existing file was opened; it
  // must be read before any other call.
  const bool made = GetLastError() != ERROR_ALREADY_EXISTS;
  // CreateFileW can also open pipes, consoles and devices; only a disk file is accepted.
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    CloseHandle(handle);
    return "not a regular file";
  }
  file.handle = reinterpret_cast<std::intptr_t>(handle);
  file.made = made;
  if (file.made) {
    std::error_code error;
    // canonical resolves a symbolic link to the file actually created; if that fails, the given
    // path is kept for deletion.
    file.madePath = std::filesystem::canonical(path, error).string();
    if (error) file.madePath = path;
  }
  return {};
}

void dropPictureFile(PictureFile& file) {
  if (file.handle != -1) CloseHandle(handleOf(file.handle));
  file.handle = -1;
  if (file.made) DeleteFileW(widePath(file.madePath).c_str());
  file.made = false;
}

std::string closePictureFile(PictureFile& file) {
  const std::intptr_t handle = std::exchange(file.handle, -1);
  // The handle is reset before CloseHandle, so repeated closes or a later drop leave it alone.
  if (handle != -1 && !CloseHandle(handleOf(handle))) return lastReason();
  return {};
}

bool errorsGoToTerminal() {
  DWORD mode = 0;
  // GetConsoleMode succeeds only on a console handle, so a standard error redirected to a file or
  // pipe yields false.
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

}  // namespace PlaySystem
