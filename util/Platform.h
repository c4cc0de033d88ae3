#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// What the bot asks of the operating system, all in one place: files that are only ever
// regular files and never make the game wait, whether a process still runs, and address space
// for the creation-ordered records. Platform_Posix.cpp and Platform_Windows.cpp implement it,
// one chosen by the build; no other file of the bot includes an operating-system header.
// Reasons are the system's own words for a failure ("No such file or directory").
namespace Platform {

// The system's words for an error code (errno's on POSIX, GetLastError()'s on Windows), without
// a closing full stop or line break. The player's own calls to the system report with it too.
std::string reasonForError(unsigned long code);

// A regular file, opened without waiting (an ordinary open of a FIFO with no writer would
// block): a folder, a FIFO or a device at the path is refused without being read or written.
// Closed when destroyed.
class RegularFile {
public:
  enum class Access { Read, Append };
  // What kept the file from opening: a folder, something else that is no regular file, the
  // system refusing to open it, or the system failing to tell what the opened file is.
  enum class Failure { None, Folder, NotRegular, Opening, Status };

  // Opens the file at `path`; for Append, makes it when the path is free.
  RegularFile(const std::string& path, Access access);
  ~RegularFile();
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;

  bool isOpen() const { return open_; }
  // Why the file could not be opened: "Is a directory", "not a regular file" or the system's
  // reason. Empty when it is open.
  const std::string& problem() const { return problem_; }
  Failure failure() const { return failure_; }
  // The file's size in bytes when it was opened.
  std::int64_t size() const { return size_; }

  // Reads until `limit` bytes or the end of the file; `text` holds what came. False, with the
  // reason, when reading fails.
  bool read(std::size_t limit, std::string& text, std::string& reason);
  // Writes every byte of `text` (appended for Append); false, with the reason, when they could
  // not all be written ("nothing written" when the system took none and gave no error).
  bool write(std::string_view text, std::string& reason);
  // Closes the file; false, with the reason, when closing reports a failure (a write that the
  // system could not finish).
  bool close(std::string& reason);

private:
  std::intptr_t handle_ = -1;
  bool open_ = false;
  std::int64_t size_ = 0;
  std::string problem_;
  Failure failure_ = Failure::None;
};

// Makes or empties the file at `path`, writes `text` and flushes it to the disk. False on
// failure, with `created` telling whether the file could be made, and the reason.
bool writeFileToDisk(const std::string& path, std::string_view text, bool& created, std::string& reason);
// Renames `from` to `to`, in one step replacing a file at `to`. False, with the reason, on failure.
bool renameOver(const std::string& from, const std::string& to, std::string& reason);

// This process's identifier.
std::int64_t currentProcess();
// True only when the system says that no process with this identifier runs: one that runs for
// another user, or whose state cannot be read, counts as running.
bool processHasEnded(std::int64_t process);

// `bytes` of readable and writable memory, zero-filled, its pages taken from the system only
// when first touched; null when the system cannot give that much address space.
void* reserveAddressSpace(std::size_t bytes);
// Gives back a range that reserveAddressSpace handed out, with the size it was asked for.
void releaseAddressSpace(void* base, std::size_t bytes) noexcept;

}  // namespace Platform
