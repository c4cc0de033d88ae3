// What the bot asks of the operating system: regular files only, never waiting, whole writes
// that reach the disk, whether a process still runs, and address space.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "util/Platform.h"

namespace fs = std::filesystem;
using Platform::RegularFile;

namespace {

// A fresh folder under the system's temporary folder, removed with the object.
struct Folder {
  // The folder name joins this process's number with the current test's name, so tests run by
  // separate processes or one after another get separate folders. It must be built inside a
  // running test, because the name comes from the current test's info.
  fs::path path = fs::temp_directory_path() /
                  ("orvandel-platform-" + std::to_string(Platform::currentProcess()) + "-" +
                   testing::UnitTest::GetInstance()->current_test_info()->name());
  Folder() {
    // Clears whatever an earlier run left at this path, so each test starts from an empty folder.
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~Folder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor, which
    // may run while a test is already failing.
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  // Lets a test write folder / "name" to get the full path of a file inside the folder, as the
  // string that RegularFile and the helpers below take.
  std::string operator/(const char* name) const { return (path / name).string(); }
};

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty string.
std::string contentOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void putFile(const std::string& path, const std::string& text) {
  // The stream is a temporary, so it is flushed and closed at the end of this statement and the
  // file is complete before the next line opens it.
  std::ofstream(path, std::ios::binary) << text;
}

// A device that every system has, which is no regular file.
#if defined(_WIN32)
constexpr const char* kDevice = "NUL";
#else
constexpr const char* kDevice = "/dev/null";
#endif

}  // namespace

// The file holds 10 bytes. Its size is known right after opening, before any read.
TEST(Platform, ARegularFileIsReadUpToTheLimitAndItsSizeIsKnown) {
  const Folder folder;
  const std::string path = folder / "data";
  putFile(path, "0123456789");
  RegularFile file(path, RegularFile::Access::Read);
  ASSERT_TRUE(file.isOpen()) << file.problem();
  EXPECT_EQ(file.problem(), "");
  EXPECT_EQ(file.failure(), RegularFile::Failure::None);
  EXPECT_EQ(file.size(), 10);
  std::string text, reason;
  // Each read takes at most the count asked for and goes on from where the last one stopped.
  // Asking for 4 gives "0123", and asking for 100 then gives only the 6 bytes left. The second
  // result holds only "456789", so read replaces the text rather than adding to it.
  ASSERT_TRUE(file.read(4, text, reason)) << reason;
  EXPECT_EQ(text, "0123");
  ASSERT_TRUE(file.read(100, text, reason)) << reason;
  EXPECT_EQ(text, "456789") << "the rest, up to the end";
  EXPECT_TRUE(file.close(reason)) << reason;
}

TEST(Platform, AppendingMakesTheFileThenAddsToItsEnd) {
  const Folder folder;
  const std::string path = folder / "log";
  // Each pass opens, writes and closes its own RegularFile. The first pass shows Append making the
  // missing file, and the second shows it writing after the existing line, not over it.
  for (const char* line : {"first\n", "second\n"}) {
    RegularFile file(path, RegularFile::Access::Append);
    ASSERT_TRUE(file.isOpen()) << file.problem();
    std::string reason;
    EXPECT_TRUE(file.write(line, reason)) << reason;
    EXPECT_TRUE(file.close(reason)) << reason;
  }
  EXPECT_EQ(contentOf(path), "first\nsecond\n");
}

TEST(Platform, WhatIsNoRegularFileOrCannotBeOpenedIsRefusedWithItsReason) {
  const Folder folder;
  using Failure = RegularFile::Failure;
  struct Case {
    std::string path;
    RegularFile::Access access;
    Failure failure;
    std::string problem;  // empty: any reason of the system's
  };
  // A folder is refused in the system's own words for EISDIR. A device opens but is no regular
  // file. A missing file or missing folder cannot be opened, and its words differ between systems,
  // so only a non-empty reason is required.
  const Case cases[] = {
      {folder.path.string(), RegularFile::Access::Read, Failure::Folder, std::strerror(EISDIR)},
      {folder.path.string(), RegularFile::Access::Append, Failure::Folder, std::strerror(EISDIR)},
      {kDevice, RegularFile::Access::Read, Failure::NotRegular, "not a regular file"},
      {kDevice, RegularFile::Access::Append, Failure::NotRegular, "not a regular file"},
      {folder / "missing", RegularFile::Access::Read, Failure::Opening, ""},
      {(folder.path / "no-folder" / "log").string(), RegularFile::Access::Append, Failure::Opening, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    RegularFile file(c.path, c.access);
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(file.failure(), c.failure);
    if (c.problem.empty()) {
      EXPECT_NE(file.problem(), "");
    } else {
      EXPECT_EQ(file.problem(), c.problem);
    }
  }
  // Unlike Append, opening for reading must not create the file it failed to find.
  EXPECT_FALSE(fs::exists(folder / "missing")) << "reading makes no file";
}

// Code 2 is "no such file" to both systems (ENOENT, ERROR_FILE_NOT_FOUND): a missing file is
// refused in the same words, with no full stop or line break after them.
TEST(Platform, AnErrorCodeReadsAsTheSystemsOwnReason) {
  const Folder folder;
  const std::string reason = Platform::reasonForError(2);
  ASSERT_FALSE(reason.empty());
  // The reason is joined into longer messages, so any trailing full stop or line break that a
  // system's message text may carry must be gone.
  EXPECT_NE(reason.back(), '.');
  EXPECT_NE(reason.back(), '\n');
  EXPECT_NE(reason.back(), '\r');
  RegularFile missing(folder / "missing", RegularFile::Access::Read);
  // A failed open of a missing file reports exactly the string that reasonForError gives for that
  // code.
  EXPECT_EQ(missing.problem(), reason);
}

TEST(Platform, AFileWrittenToDiskThenRenamedReplacesTheOldOne) {
  const Folder folder;
  const std::string target = folder / "map.data";
  const std::string temporary = folder / "map.data.tmp";
  putFile(target, "old");
  bool created = false;
  std::string reason;
  // writeFileToDisk reports through created whether it made the file. The temporary did not exist
  // before, so it must be true here.
  ASSERT_TRUE(Platform::writeFileToDisk(temporary, "new content", created, reason)) << reason;
  EXPECT_TRUE(created);
  // Writing under a temporary name and then renaming over the target replaces "old" with the new
  // content, and the temporary name is gone afterwards.
  ASSERT_TRUE(Platform::renameOver(temporary, target, reason)) << reason;
  EXPECT_EQ(contentOf(target), "new content");
  EXPECT_FALSE(fs::exists(temporary));

  // A folder that is not there: nothing is made, and the reason is given.
  const std::string nowhere = (folder.path / "no-folder" / "file").string();
  EXPECT_FALSE(Platform::writeFileToDisk(nowhere, "text", created, reason));
  // No file could be made, so created must come back false even though it was true from the
  // previous call.
  EXPECT_FALSE(created);
  EXPECT_NE(reason, "");
  // The reason is cleared so that the next check sees only what renameOver writes, not the message
  // left by writeFileToDisk.
  reason.clear();
  EXPECT_FALSE(Platform::renameOver(folder / "missing", target, reason));
  EXPECT_NE(reason, "");
  EXPECT_EQ(contentOf(target), "new content") << "a failed rename leaves the target as it was";
}

TEST(Platform, OnlyAProcessThatNoLongerRunsHasEnded) {
  EXPECT_GT(Platform::currentProcess(), 0);
  EXPECT_FALSE(Platform::processHasEnded(Platform::currentProcess()));
  // No identifier that either system hands out.
  EXPECT_TRUE(Platform::processHasEnded(0x7FFFFFFC));
  // Zero, a negative number and a value past 32 bits name no process, so the answer is false. Such
  // values are never taken for a process that has ended.
  for (const std::int64_t none : {std::int64_t(0), std::int64_t(-1), std::int64_t(1) << 40}) {
    EXPECT_FALSE(Platform::processHasEnded(none)) << none << " names no process to judge";
  }
}

TEST(Platform, ReservedAddressSpaceIsZeroedAndWritableAndAnImpossibleReservationIsNull) {
  // 4 shifted left by 20 is 4 × 1,048,576 = 4,194,304 bytes.
  constexpr std::size_t kBytes = std::size_t(4) << 20;
  auto* range = static_cast<unsigned char*>(Platform::reserveAddressSpace(kBytes));
  ASSERT_NE(range, nullptr);
  // Only the first and last bytes are checked. Both ends of the range must read as zero and must
  // take writes.
  EXPECT_EQ(range[0], 0);
  EXPECT_EQ(range[kBytes - 1], 0);
  range[0] = 1;
  range[kBytes - 1] = 2;
  EXPECT_EQ(range[0] + range[kBytes - 1], 3);
  Platform::releaseAddressSpace(range, kBytes);
  // Half of the whole size_t range is more than can be reserved, so the call must return null
  // rather than a range.
  EXPECT_EQ(Platform::reserveAddressSpace(~std::size_t(0) / 2), nullptr);
}
