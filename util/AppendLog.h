#pragma once

#include <string>
#include <string_view>

// An append-only text log at a path relative to the host's working directory, opened and
// closed for every text as the bot's logs are. Only a regular file is written (one is made
// when the path is free): a FIFO, a device or a folder there is refused without opening it,
// and the opening never waits, so nothing at the log's path can hold up the game. A failure
// (the file cannot be opened or is no regular file, or a write fails or comes short, as on a
// full disk) drops the text and is shown once on the host's screen (BWAPI::Game::printf, when
// there is a game) with the system's reason, as "Cannot write the <name> <path>: <reason>.";
// later failures are quiet until sayAgain.
class AppendLog {
public:
  // `name` says what the log is ("terrain log"); both must outlive the object.
  AppendLog(const char* path, const char* name);

  // Appends the bytes as they are; false when not all of them were written.
  bool append(std::string_view text);

  // Empty when the log can be appended to (making the file when there is none); otherwise the
  // system's reason, which is then shown once as a failure to write is.
  std::string check();

  // The next failure is shown again (a new game).
  void sayAgain() { said_ = false; }

private:
  void sayOnce(const std::string& problem);

  const char* path_;
  const char* name_;
  bool said_ = false;
};
