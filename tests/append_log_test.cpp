// The bot's logs: only a regular file is written, nothing at the path holds up the game, and a
// failure is said once on the host's screen.

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/TestGame.h"
#include "util/AppendLog.h"
#include "util/TheGame.h"

using testing_support::readFile;
using testing_support::TempDirectory;
using testing_support::writeFile;
namespace fs = std::filesystem;

namespace {

// A game whose screen the log shows its failures on.
struct Screen {
  Sim::SimGame game{Sim::MapData::grid(8, 8)};
  // AppendLog shows its failures on theGame; the destructor clears it so that later code finds no
  // game.
  Screen() { theGame = &game; }
  ~Screen() { theGame = nullptr; }
  std::vector<std::string> lines() const {
    std::vector<std::string> lines;
    for (const Sim::TextRecord& text : game.texts()) {
      // Only printf text counts as a screen line.
      if (text.kind == Sim::TextKind::Printf) lines.push_back(text.text);
    }
    return lines;
  }
};

}  // namespace

TEST(AppendLog, AppendsToARegularFileAndMakesOneWhenThereIsNone) {
  TempDirectory directory;
  const std::string path = (directory.path() / "test.log").string();
  Screen screen;
  AppendLog log(path.c_str(), "test log");
  // An empty reason means success; the check also makes the missing file.
  EXPECT_EQ(log.check(), "");
  EXPECT_TRUE(fs::exists(path));
  EXPECT_TRUE(log.append("one\n"));
  // append adds no line end: "two" and "\n" become one line.
  EXPECT_TRUE(log.append("two"));
  EXPECT_TRUE(log.append("\n"));
  EXPECT_EQ(readFile(path), "one\ntwo\n");
  EXPECT_TRUE(screen.lines().empty());
}

TEST(AppendLog, RefusesWhatIsNoRegularFileAtOnceAndSaysSoOnce) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    std::string reason;
  };
  // Each case puts something that is no regular file at the path, or takes its folder away; reason
  // is what check must return.
  const Case cases[] = {
      {"a folder", [](const fs::path& path) { fs::create_directory(path); }, "Is a directory"},
#if !defined(_WIN32)
      {"a FIFO nobody reads", [](const fs::path& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
       "not a regular file"},
      {"a device", [](const fs::path& path) { fs::create_symlink("/dev/null", path); }, "not a regular file"},
#endif
      {"a missing folder", [](const fs::path& path) { fs::remove(path.parent_path()); },
       testing_support::noSuchFolderReason()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDirectory directory;
    const fs::path path = directory.path() / "logs" / "test.log";
    // The folder is made first, so that the missing-folder case has one to remove.
    fs::create_directory(path.parent_path());
    c.make(path);
    Screen screen;
    const std::string pathText = path.string();  // the log keeps the pointer
    AppendLog log(pathText.c_str(), "test log");
    EXPECT_EQ(log.check(), c.reason);
    EXPECT_FALSE(log.append("a line\n"));
    EXPECT_FALSE(log.append("another\n"));
    const std::string said = "Cannot write the test log " + path.string() + ": " + c.reason + ".";
    // A failed check and two failed appends show a single line.
    EXPECT_EQ(screen.lines(), std::vector<std::string>{said});
    // sayAgain lets the next failure be shown once more.
    log.sayAgain();
    EXPECT_FALSE(log.append("in the next game\n"));
    EXPECT_EQ(screen.lines(), (std::vector<std::string>{said, said}));
  }
}

#if !defined(_WIN32)
TEST(AppendLog, AFifoWithAReaderGetsNothingAndDoesNotWait) {
  TempDirectory directory;
  const fs::path path = directory.path() / "test.log";
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  // Opened without blocking, so that the test is not held up waiting for a writer.
  const int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  Screen screen;
  AppendLog log(path.c_str(), "test log");
  EXPECT_FALSE(log.append("a line\n"));
  char byte = 0;
  // A read of 0 bytes: the log put nothing into the FIFO.
  EXPECT_EQ(read(reader, &byte, 1), 0) << "nothing was written into the FIFO";
  close(reader);
  EXPECT_EQ(screen.lines(), std::vector<std::string>{"Cannot write the test log " + path.string() +
                                                     ": not a regular file."});
}

// A file that opens but takes no more, as on a full disk: here a file-size limit of the
// process at the file's size.
TEST(AppendLog, AWriteThatFailsIsSaidOnce) {
  TempDirectory directory;
  const fs::path path = directory.path() / "test.log";
  const std::string before(4096, 'x');
  writeFile(path, before);
  Screen screen;
  AppendLog log(path.c_str(), "test log");
  // The check passes before the limit is set, so the later failure comes from the write itself.
  ASSERT_EQ(log.check(), "");

  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit limited = old;
  // The limit equals the file's size, so any further byte goes beyond it.
  limited.rlim_cur = before.size();
  // SIGXFSZ is ignored so that an oversized write fails with "File too large" instead of ending
  // the process.
  void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  const bool first = log.append("lost\n");
  const bool second = log.append("lost too\n");
  // The limit and handler are restored before the expectations, so later tests write normally.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_FALSE(first);
  EXPECT_FALSE(second);
  EXPECT_EQ(readFile(path), before);
  // Two failed appends, one line on the screen.
  EXPECT_EQ(screen.lines(), std::vector<std::string>{"Cannot write the test log " + path.string() + ": File too large."});
  // With the limit lifted the same log writes again.
  EXPECT_TRUE(log.append("written again\n"));
}
#endif
