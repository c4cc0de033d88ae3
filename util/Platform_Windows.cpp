/*
 * Puts the same platform layer on Windows through the Win32 API: paths arrive as UTF-8 and are
 * widened before each call, error codes become words through FormatMessageA, and transfers go in
 * chunks of at most 1 GiB because ReadFile and WriteFile count in DWORDs. RegularFile keeps its
 * HANDLE in handle_ as an integer that handleOf turns back, and open_ says whether it must still
 * be closed. A path that cannot be widened is refused with ERROR_INVALID_NAME before any file
 * call.
 */
#include "util/Platform.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace Platform {

std::string reasonForError(unsigned long code) {
  const DWORD error = DWORD(code);
  char* text = nullptr;
  const DWORD length =
      FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  // FormatMessageA allocates the text itself, freed just below with LocalFree; a code it does not
  // know becomes "error N".
  std::string reason = length != 0 && text != nullptr ? std::string(text, length) : "error " + std::to_string(error);
  if (text != nullptr) LocalFree(text);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.')) reason.pop_back();
  return reason;
}

namespace {

std::string lastReason() { return reasonForError(GetLastError()); }

// The path in the system's wide characters (the bot's paths are UTF-8); empty when it is none.
std::wstring widePath(const std::string& path) {
  if (path.empty()) return {};
  // The first call only measures; MB_ERR_INVALID_CHARS makes bytes that are not valid UTF-8 fail,
  // which gives the empty result.
  const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), int(path.size()), nullptr, 0);
  if (length <= 0) return {};
  std::wstring wide(std::size_t(length), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), int(path.size()), wide.data(), length);
  return wide;
}

HANDLE handleOf(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// Chunks no larger than a DWORD counts.
constexpr std::size_t kLargestTransfer = std::size_t(1) << 30;

}  // namespace

RegularFile::RegularFile(const std::string& path, Access access) {
  const std::wstring wide = widePath(path);
  if (wide.empty()) {
    failure_ = Failure::Opening;
    problem_ = reasonForError(ERROR_INVALID_NAME);
    return;
  }
  // A folder is refused before it is opened; a device or a pipe by the handle's own type.
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  // A missing path (INVALID_FILE_ATTRIBUTES) goes on to CreateFileW, which decides whether it may
  // be created.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    failure_ = Failure::Folder;
    problem_ = std::strerror(EISDIR);
    return;
  }
  const bool reading = access == Access::Read;
  // The share modes let others read, write, rename or delete the file while it is open. Reading
  // needs an existing file; writing opens or creates it, and FILE_APPEND_DATA alone puts every
  // write at its end.
  const HANDLE file = CreateFileW(wide.c_str(), reading ? GENERIC_READ : FILE_APPEND_DATA,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  reading ? OPEN_EXISTING : OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    failure_ = Failure::Opening;
    problem_ = lastReason();
    return;
  }
  LARGE_INTEGER size;
  // Consoles, pipes and other non-disk handles are refused here and closed below.
  if (GetFileType(file) != FILE_TYPE_DISK) {
    failure_ = Failure::NotRegular;
    problem_ = "not a regular file";
  } else if (!GetFileSizeEx(file, &size)) {
    failure_ = Failure::Status;
    problem_ = lastReason();
  } else {
    handle_ = reinterpret_cast<std::intptr_t>(file);
    open_ = true;
    size_ = size.QuadPart;
    return;
  }
  CloseHandle(file);
}

RegularFile::~RegularFile() {
  if (open_) CloseHandle(handleOf(handle_));
}

bool RegularFile::read(std::size_t limit, std::string& text, std::string& reason) {
  text.resize(limit);
  std::size_t got = 0;
  while (got < limit) {
    DWORD part = 0;
    const DWORD asked = DWORD(std::min(limit - got, kLargestTransfer));
    if (!ReadFile(handleOf(handle_), text.data() + got, asked, &part, nullptr)) {
      reason = lastReason();
      text.resize(got);
      return false;
    }
    // ReadFile succeeding with zero bytes means end of file.
    if (part == 0) break;
    got += part;
  }
  text.resize(got);
  return true;
}

bool RegularFile::write(std::string_view text, std::string& reason) {
  std::size_t written = 0;
  while (written < text.size()) {
    DWORD part = 0;
    const DWORD asked = DWORD(std::min(text.size() - written, kLargestTransfer));
    if (!WriteFile(handleOf(handle_), text.data() + written, asked, &part, nullptr)) {
      reason = lastReason();
      return false;
    }
    if (part == 0) {
      reason = "nothing written";
      return false;
    }
    written += part;
  }
  return true;
}

bool RegularFile::close(std::string& reason) {
  if (!open_) return true;
  open_ = false;
  if (CloseHandle(handleOf(handle_))) return true;
  reason = lastReason();
  return false;
}

bool writeFileToDisk(const std::string& path, std::string_view text, bool& created, std::string& reason) {
  const std::wstring wide = widePath(path);
  // No sharing while the file is written, and CREATE_ALWAYS empties a file that already exists.
  const HANDLE file = wide.empty() ? INVALID_HANDLE_VALUE
                                   : CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                                 FILE_ATTRIBUTE_NORMAL, nullptr);
  created = file != INVALID_HANDLE_VALUE;
  if (!created) {
    reason = wide.empty() ? reasonForError(ERROR_INVALID_NAME) : lastReason();
    return false;
  }
  DWORD error = 0;
  // Stops at the first failed or empty write; flushing and closing below still run, and the first
  // error found is the one reported.
  for (std::size_t written = 0; written < text.size() && error == 0;) {
    DWORD part = 0;
    const DWORD asked = DWORD(std::min(text.size() - written, kLargestTransfer));
    if (!WriteFile(file, text.data() + written, asked, &part, nullptr)) error = GetLastError();
    else if (part == 0) error = ERROR_WRITE_FAULT;
    written += part;
  }
  if (!FlushFileBuffers(file) && error == 0) error = GetLastError();
  if (!CloseHandle(file) && error == 0) error = GetLastError();
  if (error != 0) reason = reasonForError(error);
  return error == 0;
}

bool renameOver(const std::string& from, const std::string& to, std::string& reason) {
  const std::wstring source = widePath(from);
  const std::wstring target = widePath(to);
  if (!source.empty() && !target.empty() &&
      MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  reason = source.empty() || target.empty() ? reasonForError(ERROR_INVALID_NAME) : lastReason();
  return false;
}

std::int64_t currentProcess() { return std::int64_t(GetCurrentProcessId()); }

bool processHasEnded(std::int64_t process) {
  // Numbers a DWORD cannot hold name no process and answer not ended.
  if (process <= 0 || process > std::int64_t(MAXDWORD)) return false;
  const HANDLE handle = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(process));
  // Any other failure, such as being denied access to a running process, answers not ended.
  if (handle == nullptr) return GetLastError() == ERROR_INVALID_PARAMETER;  // no such process
  DWORD exitCode = 0;
  // A failed exit-code query also counts as not ended.
  const bool ended = GetExitCodeProcess(handle, &exitCode) && exitCode != STILL_ACTIVE;
  CloseHandle(handle);
  return ended;
}

void* reserveAddressSpace(std::size_t bytes) {
  // Committed pages are charged to the system's commit limit but get memory only when touched.
  return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void releaseAddressSpace(void* base, std::size_t) noexcept {
  // MEM_RELEASE needs size 0 and frees the whole reservation, so the byte count goes unused.
  if (base != nullptr) VirtualFree(base, 0, MEM_RELEASE);
}

}  // namespace Platform
