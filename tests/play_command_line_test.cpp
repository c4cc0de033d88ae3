// The command lines of orvandel-play and orvandel-terrain-survey, run as a user runs them.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/ProgramRun.h"
#include "support/TestGame.h"
#include "tools/GeneratedMaps.h"

using testing_support::Outcome;
using testing_support::readFile;
using testing_support::runProgram;
using testing_support::TempDirectory;
namespace fs = std::filesystem;

namespace {

// Runs the program named by ORVANDEL_PLAY with these arguments. The tests check the Outcome's
// exitCode, out and err.
Outcome play(const std::vector<std::string>& arguments, const TempDirectory& scratch) {
  return runProgram(ORVANDEL_PLAY, arguments, scratch);
}

}  // namespace

TEST(PlayCommandLine, RefusesWhatIsNoOptionOrNoValueBeforeTheGame) {
  TempDirectory scratch;
  const std::string folder = scratch.path().string();
  const struct {
    std::vector<std::string> arguments;
    std::string error;  // the first line of standard error
  } cases[] = {
      {{"--frames", "3", "--verbose"}, "orvandel-play: unknown option '--verbose'"},
      {{"--verbose", "3"}, "orvandel-play: unknown option '--verbose'"},
      {{"-x"}, "orvandel-play: unknown option '-x'"},
      {{"mymap.map"}, "orvandel-play: unexpected argument 'mymap.map' (every value follows its option, as in --map FILE)"},
      {{"--frames", "3", "extra"}, "orvandel-play: unexpected argument 'extra' (every value follows its option, as in --map FILE)"},
      {{"--frames"}, "orvandel-play: --frames needs a value"},
      {{"--map", ""}, "orvandel-play: --map needs a value, not an empty one"},
      {{"--workdir", ""}, "orvandel-play: --workdir needs a value, not an empty one"},
      {{"--bot", ""}, "orvandel-play: --bot needs a value, not an empty one"},
      {{"--opponent", "smart"}, "orvandel-play: --opponent takes scripted or idle, not 'smart'"},
      {{"--opponent-timing", "soon"}, "orvandel-play: --opponent-timing takes early, middle or late, not 'soon'"},
      {{"--opponent-timing"}, "orvandel-play: --opponent-timing needs a value"},
      {{"--svg", "0:" + folder}, "orvandel-play: cannot write the picture " + folder + ": Is a directory"},
      {{"--svg", "0:" + folder + "/no-folder/a.svg"},
       "orvandel-play: cannot write the picture " + folder + "/no-folder/a.svg: No such file or directory"},
  };
  // Every case is refused while the options are read: exit code 2, nothing on standard output, and
  // no game played. The two --svg cases show that the picture file is opened at this stage, so a
  // folder or a missing folder fails before any frame.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    const Outcome outcome = play(c.arguments, scratch);
    EXPECT_EQ(outcome.exitCode, 2);
    // Only the first line is compared, and whatever follows it is not checked. When err has no
    // line break, find gives npos and substr keeps the whole text.
    EXPECT_EQ(outcome.err.substr(0, outcome.err.find('\n')), c.error);
    EXPECT_EQ(outcome.out, "") << "no game was played";
  }
  // The refused picture path under no-folder must not have made that folder.
  EXPECT_FALSE(fs::exists(scratch.path() / "no-folder"));
}

TEST(PlayCommandLine, RefusesAMapPathThatIsNoRegularFileAtOnce) {
  TempDirectory scratch;
  const std::string fifo = (scratch.path() / "fifo.map").string();
  // A named pipe blocks a reader until a writer appears, and /dev/zero never ends. The map path is
  // therefore refused by its kind before any read. Exit code 1 marks a refusal after the options
  // were accepted, unlike the 2 of a bad command line.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& map : {fifo, std::string("/dev/zero")}) {
    const Outcome outcome = play({"--map", map, "--frames", "1"}, scratch);
    EXPECT_EQ(outcome.exitCode, 1) << map;
    EXPECT_EQ(outcome.err, "orvandel-play: " + map + ": not a regular file, cannot read it as a map\n");
  }
}

TEST(PlayCommandLine, AWritablePictureFileIsWrittenAtItsFrame) {
  TempDirectory scratch;
  const fs::path picture = scratch.path() / "picture.svg";
  // The --svg value is a frame number and a path joined by a colon. With --frames 2 the game
  // reaches frame 1, so the picture must hold an svg element afterwards.
  const Outcome outcome =
      play({"--frames", "2", "--workdir", (scratch.path() / "game").string(), "--svg", "1:" + picture.string()},
           scratch);
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_NE(readFile(picture).find("<svg"), std::string::npos);
}

// The bot tells its user of each failure through the host's screen, which orvandel-play
// shows on standard error, once.
TEST(PlayCommandLine, ShowsTheBotsFailuresOnStandardErrorOnce) {
  TempDirectory scratch;
  const fs::path game = scratch.path() / "game";
  // The folder makes the bot's open of its log fail with "Is a directory". That gives a known
  // failure whose message can be matched word for word.
  fs::create_directories(game / "bwapi-data/logs/ZEMT.log");  // the log cannot be opened
  const Outcome first = play({"--frames", "30", "--workdir", game.string()}, scratch);
  EXPECT_EQ(first.exitCode, 0);
  // The whole of standard error is one line over 30 frames, so the failure is shown once and not
  // on every frame.
  EXPECT_EQ(first.err,
            "orvandel-play: the bot printed at frame 0: Cannot write the terrain log bwapi-data/logs/ZEMT.log: "
            "Is a directory.\n");

  // Its data file is now there; one of another version is not used, and that is said.
  fs::path data;
  // The loop keeps the last entry in the data folder. When no data file was written, data stays
  // empty and the assertion stops the test.
  for (const auto& entry : fs::directory_iterator(game / "bwapi-data/ZEMT")) data = entry.path();
  ASSERT_FALSE(data.empty());
  // The new content makes the bot refuse the file as not of version 5. Removing the log folder
  // lets the log open again, so that refusal is the only message.
  testing_support::writeFile(data, "4\n");
  fs::remove(game / "bwapi-data/logs/ZEMT.log");
  const Outcome second = play({"--frames", "30", "--workdir", game.string()}, scratch);
  EXPECT_EQ(second.err, "orvandel-play: the bot printed at frame 0: Ignored map data bwapi-data/ZEMT/" +
                            data.filename().string() + ": not of version 5.\n");
  const Outcome third = play({"--frames", "30", "--workdir", game.string()}, scratch);
  // The second run refused the file and wrote it again, so the third run loads it and prints
  // nothing.
  EXPECT_EQ(third.err, "") << "the file was written again";
}

// Under the sanitizers, a game that loaded its data file used to end with a leak when the
// bot's library was unloaded.
TEST(PlayCommandLine, ASecondGameLoadsTheFirstOnesDataFileAndEndsCleanly) {
  TempDirectory scratch;
  const fs::path game = scratch.path() / "game";
  // The first game writes the data file and the second reads it. Both must exit 0 with nothing on
  // standard error, and the log line shows that the second game really loaded the file.
  const Outcome first = play({"--frames", "30", "--workdir", game.string()}, scratch);
  EXPECT_EQ(first.exitCode, 0);
  EXPECT_EQ(first.err, "");
  const Outcome second = play({"--frames", "30", "--workdir", game.string()}, scratch);
  EXPECT_EQ(second.exitCode, 0);
  EXPECT_EQ(second.err, "");
  EXPECT_NE(readFile(game / "bwapi-data/logs/ZEMT.log").find("Loaded map data.\n"), std::string::npos);
}

TEST(TerrainSurveyCommandLine, AnswersHelpAndRefusesUnknownOptions) {
  TempDirectory scratch;
  // --help exits 0 and prints the usage line on standard output. An unknown option exits 2 with
  // its message on standard error and prints nothing on standard output.
  const Outcome help = runProgram(ORVANDEL_TERRAIN_SURVEY, {"--help"}, scratch);
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(help.out.starts_with("usage: orvandel-terrain-survey")) << help.out;
  const Outcome unknown = runProgram(ORVANDEL_TERRAIN_SURVEY, {"--fast"}, scratch);
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_TRUE(unknown.err.starts_with("orvandel-terrain-survey: unknown option '--fast'")) << unknown.err;
  EXPECT_EQ(unknown.out, "");
}

// A map file named on the command line is surveyed with the data file's round trip among the
// checks; a map of walls across the whole map passes them.
TEST(TerrainSurveyCommandLine, SurveysTheMapFilesItIsGiven) {
  TempDirectory scratch;
  const std::filesystem::path map = scratch.path() / "walls.map";
  {
    std::ofstream out(map, std::ios::binary);
    // The inner block closes the stream, so the map file is complete before the survey program
    // reads it.
    Tools::generatedWallMap(Tools::TerrainKind::Diagonals, 64, {8, 1}).write(out);
  }
  const Outcome survey = runProgram(ORVANDEL_TERRAIN_SURVEY, {map.string()}, scratch);
  EXPECT_EQ(survey.exitCode, 0) << survey.out;
  // The row is found by the file's stem, walls, and its 64x64 size. The closing count of 1 map
  // with 0 failing shows the single map passed every check.
  EXPECT_NE(survey.out.find("\n| walls | 64x64 | 2 |"), std::string::npos) << survey.out;
  EXPECT_NE(survey.out.find("\n1 maps, 0 failing\n"), std::string::npos) << survey.out;
}

// The opponent is scripted unless asked otherwise; its timing comes from the seed or the option.
TEST(PlayCommandLine, NamesTheOpponentItPlaysAgainst) {
  TempDirectory scratch;
  const fs::path game = scratch.path() / "game";
  const struct {
    std::vector<std::string> arguments;
    std::string opponent;  // the summary's first line
  } cases[] = {
      {{}, "Opponent: scripted Terran, middle attacks"},
      {{"--seed", "3", "--enemy-race", "zerg"}, "Opponent: scripted Zerg, early attacks"},
      {{"--seed", "3", "--opponent-timing", "late"}, "Opponent: scripted Terran, late attacks"},
      {{"--opponent", "idle"}, "Opponent: idle"},
  };
  for (const auto& c : cases) {
    // Each case copies its own arguments and adds the same frames and workdir, so only the
    // opponent options differ between runs. All four runs share one game folder.
    std::vector<std::string> arguments = c.arguments;
    for (const char* word : {"--frames", "30", "--workdir"}) arguments.push_back(word);
    arguments.push_back(game.string());
    const Outcome outcome = play(arguments, scratch);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    // Only the first line of standard output is compared, the same way errors are compared above.
    EXPECT_EQ(outcome.out.substr(0, outcome.out.find('\n')), c.opponent);
  }
  const Outcome help = play({"--help"}, scratch);
  EXPECT_NE(help.out.find("[--opponent scripted|idle] [--opponent-timing early|middle|late]"),
            std::string::npos);
}
