// What the player asks of the operating system: picture files that replace what was there or
// leave nothing behind, the bot's library, and the program's own folder.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "play/PlaySystem.h"
#include "support/TestGame.h"

using testing_support::readFile;
using testing_support::TempDirectory;
using testing_support::writeFile;
namespace fs = std::filesystem;

TEST(PlaySystem, APictureReplacesAnOlderLongerFile) {
  TempDirectory directory;
  const std::string path = (directory.path() / "frame.svg").string();
  writeFile(path, std::string(10000, 'x'));
  PlaySystem::PictureFile file;
  // A file already at the path is opened but not made, so made stays false.
  ASSERT_EQ(PlaySystem::openPictureFile(path, file), "");
  EXPECT_FALSE(file.made);
  // The written picture must replace all 10000 bytes, not overwrite the start and leave the rest.
  EXPECT_EQ(PlaySystem::writePictureFile(file, path, "<svg/>\n"), "");
  EXPECT_EQ(readFile(path), "<svg/>\n");
  PlaySystem::dropPictureFile(file);
  EXPECT_EQ(readFile(path), "<svg/>\n") << "a written picture is no longer dropped";
}

TEST(PlaySystem, AFileMadeForAPictureIsRemovedWhenDroppedAndAnOlderOneIsKept) {
  TempDirectory directory;
  const std::string made = (directory.path() / "made.svg").string();
  const std::string older = (directory.path() / "older.svg").string();
  writeFile(older, "older");
  PlaySystem::PictureFile madeFile, olderFile;
  ASSERT_EQ(PlaySystem::openPictureFile(made, madeFile), "");
  ASSERT_EQ(PlaySystem::openPictureFile(older, olderFile), "");
  EXPECT_TRUE(madeFile.made);
  EXPECT_TRUE(fs::exists(made));
  // Dropping removes only the file that openPictureFile made itself. The older file it merely
  // opened keeps its content.
  PlaySystem::dropPictureFile(madeFile);
  PlaySystem::dropPictureFile(olderFile);
  EXPECT_FALSE(fs::exists(made));
  EXPECT_EQ(readFile(older), "older");
}

TEST(PlaySystem, APictureIsRefusedWhereAFolderOrNoFolderIs) {
  TempDirectory directory;
  PlaySystem::PictureFile file;
  // A folder is refused in the system's words for EISDIR. A missing parent folder gives the test
  // support's reason for it, and the folder is not created.
  EXPECT_EQ(PlaySystem::openPictureFile(directory.path().string(), file), std::strerror(EISDIR));
  const std::string nowhere = (directory.path() / "missing" / "frame.svg").string();
  EXPECT_EQ(PlaySystem::openPictureFile(nowhere, file), testing_support::noSuchFolderReason());
  EXPECT_FALSE(fs::exists(directory.path() / "missing"));
}

TEST(PlaySystem, ALibraryThatIsNotThereIsNotLoadedAndTheReasonNamesIt) {
  TempDirectory directory;
  const std::string path = (directory.path() / PlaySystem::kBotFileName).string();
  PlaySystem::Library library;
  std::string reason;
  // The folder is empty, so nothing exists at kBotFileName. The reason must contain the full path,
  // showing where the library was looked for.
  EXPECT_FALSE(library.load(path, reason));
  EXPECT_NE(reason.find(path), std::string::npos) << reason;
}

TEST(PlaySystem, TheProgramsFolderHoldsThisProgram) {
  // The folder must be absolute and must hold this running test program, under its name with or
  // without the Windows suffix.
  const fs::path folder = PlaySystem::programFolder();
  EXPECT_TRUE(folder.is_absolute()) << folder;
  EXPECT_TRUE(fs::exists(folder / "play_system_test") || fs::exists(folder / "play_system_test.exe")) << folder;
}
