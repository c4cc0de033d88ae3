// Hostile input at the programs' edges, run as a user runs them: logs that are FIFOs, lines of
// files with control bytes, picture paths that cannot take a picture, and command lines the
// tools must answer with the right message and status.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sim/MapData.h"
#include "support/ProgramRun.h"
#include "support/TestGame.h"

using testing_support::Outcome;
using testing_support::readFile;
using testing_support::runProgram;
using testing_support::TempDirectory;
using testing_support::writeFile;
namespace fs = std::filesystem;

namespace {

// Nothing here may take long; a program that waits for ever fails its test instead.
constexpr int kTimeoutSeconds = 120;

// Runs the program as runProgram does, stopped after kTimeoutSeconds.
Outcome run(const std::string& program, const std::vector<std::string>& arguments, const TempDirectory& scratch,
            const std::string& prefix = "") {
  return runProgram(program, arguments, scratch, prefix, kTimeoutSeconds);
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The data file's path in a game's working directory (the only one there).
fs::path dataFileIn(const fs::path& game) {
  for (const auto& entry : fs::directory_iterator(game / "bwapi-data/ZEMT")) {
    if (entry.path().extension() == ".data") return entry.path();
  }
  return {};
}

}  // namespace

// A FIFO at a log's path used to block the game for ever in open() at frame 0.
TEST(BadInputLogs, FifosAtTheLogsPathsAreSaidOnceAndTheGameGoesOn) {
  TempDirectory scratch;
  const fs::path game = scratch.path() / "game";
  fs::create_directories(game / "bwapi-data/logs");
  ASSERT_EQ(mkfifo((game / "bwapi-data/logs/ZEMT.log").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((game / "bwapi-data/logs/TORQEL.log").c_str(), 0600), 0);
  const Outcome outcome = run(ORVANDEL_PLAY, {"--frames", "30", "--workdir", game.string()}, scratch);
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_NE(outcome.out.find("Frames played: 30"), std::string::npos);
  EXPECT_EQ(occurrences(outcome.err, "Cannot write the terrain log bwapi-data/logs/ZEMT.log: not a regular file.\n"), 1u)
      << outcome.err;
  EXPECT_EQ(occurrences(outcome.err, "Cannot write the module log bwapi-data/logs/TORQEL.log: not a regular file.\n"), 1u)
      << outcome.err;
  EXPECT_EQ(occurrences(outcome.err, "Cannot write"), 2u) << outcome.err;
}

// A map's name and a data file's line reach the terminal and the terrain log with their
// control bytes written out.
TEST(BadInputEcho, ControlBytesOfAFilesLineAreEscapedWhereverTheLineIsEchoed) {
  TempDirectory scratch;
  Sim::MapData map = testing_support::openMapWithTwoStarts();
  map.name = "Evil\x1b[2J\a Map";
  const fs::path mapFile = scratch.path() / "evil.map";
  {
    std::ofstream out(mapFile, std::ios::binary);
    map.write(out);
  }
  const fs::path game = scratch.path() / "game";
  const std::vector<std::string> twoFrames = {"--map", mapFile.string(), "--frames", "2", "--workdir", game.string()};
  const Outcome first = run(ORVANDEL_PLAY, twoFrames, scratch);
  ASSERT_EQ(first.exitCode, 0) << first.err;
  EXPECT_NE(first.out.find("Map: Evil\\x1b[2J\\x07 Map (64 x 64)\n"), std::string::npos) << first.out;

  // A data file whose first base location's position is no number but a terminal's escape
  // sequence.
  const fs::path data = dataFileIn(game);
  ASSERT_FALSE(data.empty());
  std::string text = "5\n0\n1\n0\n0\n64\n64\n0\n\x1b]0;owned\a\n";
  for (int line = 0; line < 4 * 64 * 64 + 16; ++line) text += "0\n";
  writeFile(data, text);
  fs::remove(game / "bwapi-data/logs/ZEMT.log");
  const Outcome second = run(ORVANDEL_PLAY, twoFrames, scratch);
  EXPECT_EQ(second.exitCode, 0) << second.err;
  const std::string reason = ":9: \"\\x1b]0;owned\\x07\" is not an int";
  EXPECT_NE(second.err.find(reason), std::string::npos) << second.err;
  const std::string log = readFile(game / "bwapi-data/logs/ZEMT.log");
  EXPECT_NE(log.find(reason), std::string::npos) << log;
  for (const std::string& echoed : {second.err, second.out, log}) {
    EXPECT_EQ(echoed.find('\x1b'), std::string::npos);
    EXPECT_EQ(echoed.find('\a'), std::string::npos);
  }
}

// A picture's file is opened before the game: what cannot take a picture is refused then, not
// after the whole game, and a picture that cannot be written leaves no empty file.
TEST(BadInputPictures, APicturesPathIsOpenedBeforeTheGameAndAFailedWriteLeavesNoFile) {
  TempDirectory scratch;
  const fs::path game = scratch.path() / "game";

  const Outcome device = run(ORVANDEL_PLAY, {"--frames", "3", "--svg", "1:/dev/full", "--workdir", game.string()}, scratch);
  EXPECT_EQ(device.exitCode, 2);
  EXPECT_EQ(device.err, "orvandel-play: cannot write the picture /dev/full: not a regular file\n");
  EXPECT_EQ(device.out, "") << "no game was played";

  // A symbolic link to a file still to be made: the picture is written there.
  const fs::path target = scratch.path() / "target.svg";
  const fs::path link = scratch.path() / "link.svg";
  fs::create_symlink(target, link);
  const Outcome linked =
      run(ORVANDEL_PLAY, {"--frames", "3", "--svg", "1:" + link.string(), "--workdir", game.string()}, scratch);
  EXPECT_EQ(linked.exitCode, 0) << linked.err;
  EXPECT_NE(readFile(target).find("<svg"), std::string::npos);

  // A file that takes no more than 1 KB, as on a full disk.
  const fs::path full = scratch.path() / "full.svg";
  const Outcome failed = run(ORVANDEL_PLAY, {"--frames", "3", "--svg", "1:" + full.string(), "--workdir", game.string()},
                             scratch, "trap '' XFSZ; ulimit -f 1; ");
  EXPECT_EQ(failed.exitCode, 1);
  EXPECT_NE(failed.err.find("orvandel-play: cannot write the picture " + full.string() + ": File too large\n"),
            std::string::npos)
      << failed.err;
  EXPECT_FALSE(fs::exists(full)) << "no empty picture left behind";

  // An earlier picture at the path stays whole when the new one cannot be written.
  const fs::path kept = scratch.path() / "kept.svg";
  writeFile(kept, "an earlier picture");
  const Outcome unwritten = run(
      ORVANDEL_PLAY, {"--frames", "3", "--svg", "1:" + kept.string(), "--workdir", game.string()}, scratch,
      "trap '' XFSZ; ulimit -f 1; ");
  EXPECT_EQ(unwritten.exitCode, 1);
  EXPECT_EQ(readFile(kept), "an earlier picture");
  for (const auto& entry : fs::directory_iterator(scratch.path())) {
    EXPECT_NE(entry.path().extension(), ".tmp") << "no temporary file left behind: " << entry.path();
  }

  // No game is played (its map cannot be read): the file made for the picture goes too.
  const fs::path late = scratch.path() / "late.svg";
  const Outcome ended =
      run(ORVANDEL_PLAY, {"--frames", "3", "--svg", "2:" + late.string(), "--map", "/nonexistent.map"}, scratch);
  EXPECT_EQ(ended.exitCode, 1);
  EXPECT_FALSE(fs::exists(late));
}

// Opening a FIFO waits for the other end: neither a bot nor a map file is looked for there.
TEST(BadInputCommandLines, AFifoForTheBotOrTheMapsOutputIsRefusedAtOnceAndAMissingMapIsNamed) {
  TempDirectory scratch;
  const fs::path fifo = scratch.path() / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const Outcome bot =
      run(ORVANDEL_PLAY, {"--frames", "2", "--bot", fifo.string(), "--workdir", (scratch.path() / "game").string()},
          scratch);
  EXPECT_EQ(bot.exitCode, 1);
  EXPECT_EQ(bot.err, "orvandel-play: cannot load the bot: " + fifo.string() + ": not a regular file\n");
  const Outcome map = run(ORVANDEL_MAPGEN, {fifo.string()}, scratch);
  EXPECT_EQ(map.exitCode, 1);
  EXPECT_EQ(map.err, "orvandel-mapgen: cannot write " + fifo.string() + ": not a regular file\n");
  const Outcome sweep = run(ORVANDEL_SWEEP, {"--map", "nosuchmap"}, scratch);
  EXPECT_EQ(sweep.exitCode, 2);
  EXPECT_TRUE(sweep.err.starts_with("orvandel-sweep: no map nosuchmap.map in ")) << sweep.err;
}

TEST(BadInputCommandLines, EveryToolNamesWhatItRefusesAndSaysHowToUseIt) {
  TempDirectory scratch;
  const struct {
    const char* program;
    std::vector<std::string> arguments;
    int exitCode;
    std::string err;  // the first line of standard error; empty: none at all
    std::string out;  // the start of standard output
  } cases[] = {
      {ORVANDEL_MAPGEN, {"--help"}, 0, "", "usage: orvandel-mapgen"},
      {ORVANDEL_MAPGEN, {"--bogus", "x.map"}, 2, "orvandel-mapgen: unknown option '--bogus'", ""},
      {ORVANDEL_MAPGEN, {}, 2, "orvandel-mapgen: no OUT.map given", ""},
      {ORVANDEL_MAPGEN, {"a.map", "b.map"}, 2, "orvandel-mapgen: unexpected argument 'b.map' (one OUT.map only)", ""},
      {ORVANDEL_MAPGEN, {"--kind", "mud", "a.map"}, 2,
       "orvandel-mapgen: --kind takes noise, islands, corridors, pillars, diagonals or spiral, not 'mud'", ""},
      {ORVANDEL_MAPGEN, {"--kind", "noise", "--size", "300", "a.map"}, 2,
       "orvandel-mapgen: --size takes a number from 48 to 256", ""},
      {ORVANDEL_MAPGEN, {"--size", "64", "a.map"}, 2,
       "orvandel-mapgen: --size, --density, --seed, --spacing, --width and --resources go with --kind", ""},
      {ORVANDEL_MAPGEN, {"--kind", "diagonals", "--seed", "2", "a.map"}, 2,
       "orvandel-mapgen: --kind diagonals takes --spacing and --width, not --density or --seed", ""},
      {ORVANDEL_MAPGEN, {"--kind", "noise", "--spacing", "8", "a.map"}, 2,
       "orvandel-mapgen: --spacing and --width go with --kind diagonals or spiral", ""},
      {ORVANDEL_MAPGEN, {"--kind", "spiral", "--spacing", "0", "a.map"}, 2,
       "orvandel-mapgen: --spacing takes a number of walk tiles from 1 to 1024", ""},
      {ORVANDEL_MAPGEN, {"--kind", "spiral", "--spacing", "4", "--width", "4", "a.map"}, 2,
       "orvandel-mapgen: --spacing takes 2 to 1024 walk tiles and --width 1 to the spacing less 1", ""},
      {ORVANDEL_MAPGEN, {"--resources", "5", "a.map"}, 2,
       "orvandel-mapgen: --size, --density, --seed, --spacing, --width and --resources go with --kind", ""},
      {ORVANDEL_MAPGEN, {"--kind", "noise", "--resources", "101", "a.map"}, 2,
       "orvandel-mapgen: --resources takes a percentage from 0 to 100", ""},
      {ORVANDEL_MAPGEN, {"/dev/full"}, 1, "orvandel-mapgen: cannot write /dev/full: not a regular file", ""},
      {ORVANDEL_PLAY, {"--opponent", "idle", "--opponent-timing", "early"}, 2,
       "orvandel-play: --opponent-timing is the scripted opponent's, not the idle one's", ""},
      {ORVANDEL_DATA_VARIANTS, {"--help"}, 0, "", "usage: orvandel-data-variants"},
      {ORVANDEL_DATA_VARIANTS, {"/dev/zero", "out"}, 1,
       "orvandel-data-variants: cannot read /dev/zero: not a regular file", ""},
      {ORVANDEL_DATA_VARIANTS, {"--bogus", "out"}, 2, "orvandel-data-variants: unknown option '--bogus'", ""},
      {ORVANDEL_SWEEP, {"--bogus"}, 2, "orvandel-sweep: unknown option '--bogus'", ""},
      {ORVANDEL_SWEEP, {"word"}, 2,
       "orvandel-sweep: unexpected argument 'word' (every value follows its option, as in --map NAME)", ""},
      {ORVANDEL_SWEEP, {"--frames"}, 2, "orvandel-sweep: --frames needs a value", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.program) + (c.arguments.empty() ? "" : " " + c.arguments.front()));
    const Outcome outcome = run(c.program, c.arguments, scratch);
    EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome.err;
    EXPECT_EQ(outcome.err.substr(0, outcome.err.find('\n')), c.err);
    EXPECT_TRUE(outcome.out.starts_with(c.out)) << outcome.out;
  }
  EXPECT_FALSE(fs::exists("--help")) << "no map named --help";
}
