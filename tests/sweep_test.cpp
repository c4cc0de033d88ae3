// orvandel-sweep's games and table: reading a player's figures, judging how a game ended
// (with stand-in players that crash, hang, fail, lose or print too little), what the player
// is handed, and the table's rows and total line.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/TestGame.h"
#include "tools/SweepGame.h"
#include "tools/SweepTable.h"

using testing_support::TempDirectory;

namespace {

// A stand-in for orvandel-play: a shell script with the given body.
std::string writePlayer(const TempDirectory& dir, const std::string& name, const std::string& body) {
  // The path sits in the test's temporary directory, so every script is removed along with it; the
  // name keeps each case's script apart.
  const std::string path = (dir.path() / name).string();
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // chmod runs; the shebang line lets the system run the file directly as a program.
  std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
  // Mode 0755 makes the script executable; without it, running the player fails instead of
  // producing the outcome the case expects.
  chmod(path.c_str(), 0755);
  return path;
}

// A game of the table; its status judged by the figures against a floor of 150, or a hang
// when it printed none.
Sweep::GameRow row(const std::string& map, const std::string& race, const std::string& opponent,
                   const std::string& timing, const std::string& figures) {
  // Only the fields the table prints are set; the seed is fixed at 7, which is why every row's
  // third column reads "7".
  Sweep::GameRow r;
  r.setup.mapName = map;
  r.setup.race = race;
  r.setup.seed = 7;
  r.setup.opponent = opponent;
  r.setup.opponentTiming = timing;
  // No figures means the game is marked as hung, and its table row then shows "hang" followed by
  // dashes in every figure column.
  if (figures.empty()) {
    r.outcome.status = Sweep::Status::Hung;
  } else {
    // The prefix is added here, so parsing always finds its line and the dereference has a value.
    r.outcome.figures = *Sweep::parseFigures("Figures: " + figures, "Figures:");
    // The status follows the same rules as a real game with a floor of 150: for example, a draw
    // with supply=63 is judged BelowFloor and printed "low".
    r.outcome.status = Sweep::judge(r.outcome.figures, 150.0);
  }
  return r;
}

// The result of one run of the sweep program: its exit code, plus what it wrote to standard output
// and to standard error.
struct SweepRun {
  // This stays -1 when the process did not exit normally, such as when a signal killed it.
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs orvandel-sweep with the arguments (none holds a quote), its output and errors kept apart.
SweepRun runSweep(const std::vector<std::string>& arguments, const TempDirectory& scratch) {
  // ORVANDEL_SWEEP is the path to the built tool; the whole command goes through the shell.
  std::string command = ORVANDEL_SWEEP;
  // Each argument is wrapped in single quotes, so a path containing spaces reaches the program as
  // one word.
  for (const std::string& argument : arguments) command += " '" + argument + "'";
  const std::filesystem::path out = scratch.path() / "out.txt";
  const std::filesystem::path err = scratch.path() / "err.txt";
  // Standard input comes from /dev/null so the tool cannot wait on the terminal. Standard output
  // and standard error go to separate files, and each run overwrites both.
  command += " </dev/null >'" + out.string() + "' 2>'" + err.string() + "'";
  // On POSIX, std::system returns a wait status rather than the exit code itself.
  const int status = std::system(command.c_str());
  SweepRun run;
  // The wait status is decoded into the exit code: a refused argument exits with 2, for example,
  // while death by a signal gives -1.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = testing_support::readFile(out);
  run.err = testing_support::readFile(err);
  return run;
}

}  // namespace

// parseFigures reads only the line that starts with the prefix and splits it into key=value words.
TEST(SweepFigures, AreReadFromTheLineWithThePrefixOnly) {
  const std::string output =
      "Map: x\nFigures: supply=187 nexuses=4 refused-kinds=attackPosition:3,train:1 junk "
      "=5 idle-workers=0.25\nFrames over 55 ms: 0\n";
  const std::optional<Sweep::Figures> figures = Sweep::parseFigures(output, "Figures:");
  ASSERT_TRUE(figures);
  // Of the words, "junk" has no '=' and "=5" has an empty key, which leaves supply, nexuses,
  // refused-kinds and idle-workers: four in all.
  EXPECT_EQ(figures->size(), 4u) << "words without a key are skipped";
  EXPECT_EQ(Sweep::figure(*figures, "supply"), 187.0);
  EXPECT_EQ(Sweep::figure(*figures, "idle-workers"), 0.25);
  EXPECT_EQ(figures->at("refused-kinds"), "attackPosition:3,train:1");
  // figure gives a number only when the value parses as one, so the raw text is still available
  // through at().
  EXPECT_FALSE(Sweep::figure(*figures, "refused-kinds")) << "not a number";
  EXPECT_FALSE(Sweep::figure(*figures, "army")) << "missing";
  // When no line carries the prefix, the result is empty rather than an empty set of figures.
  EXPECT_FALSE(Sweep::parseFigures("Map: x\nSupply: 3\n", "Figures:"));
}

// Each case is a shell body. "exec sleep 30" outlasts the one-second timeout and counts as a hang;
// "kill -SEGV $$" signals the script's own shell and shows up as a crash; a missing supply figure
// with no result is held to the floor and judged low.
TEST(SweepGames, EndAsThePlayerEnds) {
  TempDirectory dir;
  struct Case {
    const char* what;
    std::string body;
    Sweep::Status status;
    std::string text;
  };
  const Case cases[] = {
      {"a full game", "echo 'Figures: supply=187 nexuses=4'", Sweep::Status::Ok, "ok"},
      {"below the floor", "echo 'Figures: supply=63 nexuses=1'", Sweep::Status::BelowFloor,
       "low"},
      {"no supply figure", "echo 'Figures: nexuses=1'", Sweep::Status::BelowFloor, "low"},
      {"a quick win", "echo 'Figures: result=win end-frame=9000 supply=40'", Sweep::Status::Ok,
       "ok"},
      {"a loss", "echo 'Figures: result=loss end-frame=9000 supply=187'", Sweep::Status::Lost,
       "lost"},
      {"a crash", "kill -SEGV $$", Sweep::Status::Crashed, "crash SIGSEGV"},
      {"an error", "echo 'orvandel-play: bad map' >&2; exit 3", Sweep::Status::Failed, "exit 3"},
      {"a hang", "exec sleep 30", Sweep::Status::Hung, "hang"},
      {"no figures", "echo 'Map: x'", Sweep::Status::NoFigures, "no figures"},
  };
  // The counter gives each case its own script and work directory, and it is incremented after
  // use, so the seventh case, "an error", writes to game6.
  int i = 0;
  for (const Case& c : cases) {
    Sweep::GameSetup setup;
    setup.mapFile = "/nowhere.map";
    setup.mapName = "nowhere";
    setup.race = "zerg";
    Sweep::PlaySettings settings;
    settings.player = writePlayer(dir, "player" + std::to_string(i), c.body);
    // playGame writes the player's output files into this work directory.
    settings.workDir = (dir.path() / ("game" + std::to_string(i++))).string();
    // One second is enough for the echo cases and cuts off the sleeping one.
    settings.timeoutSeconds = 1.0;
    const Sweep::GameOutcome outcome = Sweep::playGame(setup, settings, 150.0);
    EXPECT_EQ(outcome.status, c.status) << c.what;
    EXPECT_EQ(Sweep::statusText(outcome), c.text) << c.what;
  }
  // errors.txt in game6 holds what that case's script wrote to standard error.
  std::ifstream errors(dir.path() / "game6" / "errors.txt");
  std::string line;
  std::getline(errors, line);
  EXPECT_EQ(line, "orvandel-play: bad map") << "the player's errors are kept";
}

TEST(SweepGames, TheFloorHoldsForGamesTheBotDidNotWin) {
  struct Case {
    const char* figures;
    double floor;
    Sweep::Status status;
  };
  using S = Sweep::Status;
  const Case cases[] = {
      // A win before the frame limit ends with a small army, or with no supply figure at all.
      {"result=win end-frame=6000 supply=30", 150.0, S::Ok},
      {"result=win end-frame=6000", 150.0, S::Ok},
      // A loss is its own status, whatever the supply and the floor.
      {"result=loss end-frame=9000 supply=200", 150.0, S::Lost},
      {"result=loss end-frame=9000 supply=30", 150.0, S::Lost},
      {"result=loss end-frame=9000 supply=30", 0.0, S::Lost},
      // A draw at the frame limit is held to the floor; reaching it is enough.
      {"result=draw end-frame=23999 supply=149.5", 150.0, S::BelowFloor},
      {"result=draw end-frame=23999 supply=150", 150.0, S::Ok},
      {"result=draw end-frame=23999", 150.0, S::BelowFloor},
      {"result=draw end-frame=23999 supply=0", 0.0, S::Ok},
      // A player that reports no result, or an unfinished game, is held to the floor.
      {"supply=120", 150.0, S::BelowFloor},
      {"supply=190", 150.0, S::Ok},
      {"result=none supply=120", 150.0, S::BelowFloor},
  };
  // Each case's text is parsed and then judged against its own floor.
  for (const Case& c : cases) {
    // Any prefix works here, because it is passed to parseFigures along with the text.
    const Sweep::Figures figures = *Sweep::parseFigures(std::string("F: ") + c.figures, "F:");
    EXPECT_EQ(Sweep::judge(figures, c.floor), c.status) << c.figures << ", floor " << c.floor;
  }
}

// The script prints its arguments as one figure, so the test can check the exact command line the
// player was handed.
TEST(SweepGames, HandThePlayerItsGame) {
  TempDirectory dir;
  struct Case {
    const char* what;
    std::string opponent;
    std::string timing;
    std::string extra;  // the player's arguments after the frames
  };
  // The opponent's options only when given: a player without them refuses them.
  const Case cases[] = {
      {"the player's own opponent", "", "", ""},
      {"the idle opponent", "idle", "", "|--opponent|idle"},
      {"a timed scripted opponent", "scripted", "late",
       "|--opponent|scripted|--opponent-timing|late"},
      {"a timing alone", "", "early", "|--opponent-timing|early"},
  };
  // tr turns every space into '|', including the one inside the map path, which is why the
  // expected text reads "/maps/a|b.map".
  const std::string player =
      writePlayer(dir, "player", "echo \"Figures: supply=200 args=$(echo \"$@\" | tr ' ' '|')\"");
  int i = 0;
  for (const Case& c : cases) {
    // The seed 12 and frame count 3000 come out as --seed 12 and --frames 3000; the map's name "a
    // b" is not passed, only its file.
    Sweep::GameSetup setup{"/maps/a b.map", "a b", "protoss", 12, 3000, c.opponent, c.timing};
    Sweep::PlaySettings settings;
    settings.player = player;
    settings.workDir = (dir.path() / ("game" + std::to_string(i++))).string();
    settings.timeoutSeconds = 5.0;
    // A floor of 0 makes supply=200 Ok, so any failure here points to the arguments rather than
    // the judging.
    const Sweep::GameOutcome outcome = Sweep::playGame(setup, settings, 0.0);
    ASSERT_EQ(outcome.status, Sweep::Status::Ok) << c.what;
    // The order is map, enemy race, seed, frames, then any opponent options, and always --workdir
    // last with the game's own directory.
    EXPECT_EQ(outcome.figures.at("args"), "--map|/maps/a|b.map|--enemy-race|protoss|--seed|12|"
                                          "--frames|3000" + c.extra + "|--workdir|" +
                                              settings.workDir)
        << c.what;
  }
}

// The rows cover a win, a draw below the floor, a loss, and a game that printed nothing.
TEST(SweepTable, HasARowPerGameAndATotalLine) {
  const std::vector<Sweep::GameRow> rows = {
      row("fortress", "terran", "scripted", "early",
          "result=win end-frame=15000 lost=10 killed=40 enemy-lost=41 enemy-killed=9 "
          "supply=120 nexuses=3 workers=50 army=30 minerals=20000 gas=6000 idle-workers=0.1 "
          "idle-army=0.5 refused=3 refused-kinds=attackPosition:3 frame-mean-ms=0.2 "
          "frame-p99-ms=0.5 frame-max-ms=2.5 frame0-ms=300 over55=0 digest=00000000000000a1"),
      row("iccup-plasma", "zerg", "idle", "",
          "result=draw end-frame=23999 lost=5 killed=3 enemy-lost=3 enemy-killed=5 supply=63 "
          "nexuses=1 workers=21 army=21 minerals=13500 gas=3704 idle-workers=0.3 idle-army=0.2 "
          "refused=2 refused-kinds=attackPosition:1,train:1 frame-mean-ms=0.1 "
          "frame-p99-ms=0.3 frame-max-ms=74 frame0-ms=200 over55=1 digest=00000000000000b2"),
      row("destination", "protoss", "", "late",
          "result=loss end-frame=12000 lost=30 killed=4 enemy-lost=4 enemy-killed=30 supply=4 "
          "nexuses=0 workers=4 army=0 minerals=5000 gas=0 idle-workers=0.5 idle-army=0 "
          "refused=0 refused-kinds=- frame-mean-ms=0.3 frame-p99-ms=0.9 frame-max-ms=5 "
          "frame0-ms=250 over55=0 digest=00000000000000c3"),
      row("python", "protoss", "", "", ""),
  };
  std::ostringstream out;
  Sweep::writeTable(rows, out);
  std::vector<std::string> lines;
  std::istringstream text(out.str());
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  // The table has a header, four rows, a rule and the total line: at least seven lines.
  ASSERT_GE(lines.size(), 7u);

  // Splitting on whitespace lets the checks ignore column widths.
  auto words = [](const std::string& line) {
    std::vector<std::string> result;
    std::istringstream in(line);
    for (std::string word; in >> word;) result.push_back(word);
    return result;
  };
  using Words = std::vector<std::string>;
  EXPECT_EQ(words(lines[0])[0], "map");
  // A quick win is ok below the floor; a draw below it is low; a loss is lost.
  EXPECT_EQ(words(lines[1]),
            (Words{"fortress", "terran", "7", "scripted-early", "ok", "win", "15000", "10", "40",
                   "41", "9", "120", "3", "50", "30", "20000", "6000", "10.0", "50.0", "0.200",
                   "0.500", "2.50", "300", "0", "3", "00000000000000a1", "attackPosition:3"}));
  EXPECT_EQ(words(lines[2]),
            (Words{"iccup-plasma", "zerg", "7", "idle", "low", "draw", "23999", "5", "3", "3",
                   "5", "63", "1", "21", "21", "13500", "3704", "30.0", "20.0", "0.100", "0.300",
                   "74.00", "200", "1", "2", "00000000000000b2", "attackPosition:1,train:1"}));
  // An empty opponent with a timing of "late" is shown as "scripted-late".
  EXPECT_EQ(words(lines[3]),
            (Words{"destination", "protoss", "7", "scripted-late", "lost", "loss", "12000", "30",
                   "4", "4", "30", "4", "0", "4", "0", "5000", "0", "50.0", "0.0", "0.300",
                   "0.900", "5.00", "250", "0", "0", "00000000000000c3", "-"}));
  // With neither an opponent nor a timing, the column reads "default".
  Words hung = {"python", "protoss", "7", "default", "hang"};
  // A row has 27 words, so the hung row is padded with dashes after its five known words.
  hung.resize(27, "-");
  EXPECT_EQ(words(lines[4]), hung) << "a game that printed nothing has no figure";
  // This line consists only of dashes.
  EXPECT_EQ(lines[5].find_first_not_of('-'), std::string::npos) << "a rule above the total";
  // Lost games and other failures apart; games won, lost and drawn; the earliest end; units
  // lost and killed summed; lowest supply and Nexuses, mean workers to gas, idle shares and
  // frame mean, highest p99, max and frame 0, summed frames over 55 ms and refusals; the games
  // that reported count; one digest of the games' digests.
  Words total = words(lines[6]);
  // Worked numbers, with means taken over the three games that reported. The earliest end is
  // 12000; units lost sum 10+5+30=45. Workers average (50+21+4)/3=25, and gas averages
  // (6000+3704+0)/3≈3234.7, shown as 3235. Idle workers average (10+30+50)/3=30.0; refusals sum
  // 3+2+0=5.
  ASSERT_EQ(total.size(), 31u);
  const std::string sweepDigest = total[29];
  // The sweep digest is taken out before the comparison, since its value is checked separately:
  // here by its length, and below by how it changes.
  total.erase(total.begin() + 29);
  EXPECT_EQ(total, (Words{"total", "(4", "games)", "1", "lost,", "2", "failed", "1W", "1L", "1D",
                          "12000", "45", "47", "48", "44", "4", "0", "25", "17", "12833", "3235",
                          "30.0", "23.3", "0.200", "0.900", "74.00", "300", "1", "5",
                          "attackPosition:4,train:1"}));
  EXPECT_EQ(sweepDigest.size(), 16u);
  // Another command in one game, another sweep digest.
  std::vector<Sweep::GameRow> other = rows;
  other[1].outcome.figures["digest"] = "00000000000000b3";
  std::ostringstream otherOut;
  Sweep::writeTable(other, otherOut);
  EXPECT_EQ(otherOut.str().find(sweepDigest), std::string::npos);
  // The table also prints a legend explaining the W, L and D counts.
  EXPECT_NE(out.str().find("Total line: the games won (W), lost (L) and drawn (D)"),
            std::string::npos);
}

TEST(SweepTable, MarkdownTotalsGiveEachEnemyRaceAndAllGamesWithTheirDigests) {
  const std::vector<Sweep::GameRow> rows = {
      row("fortress", "terran", "", "", "result=win end-frame=15000 digest=00000000000000a1"),
      row("fortress", "zerg", "", "", "result=draw end-frame=23999 digest=00000000000000b2"),
      row("python", "terran", "", "", "result=loss end-frame=12000 digest=00000000000000c3"),
      row("python", "zerg", "", "", ""),
  };
  // The digest of the total line of the main table of these games.
  auto tableDigest = [](const std::vector<Sweep::GameRow>& games) {
    // The main table is written again for just the given games, so each race's digest can be
    // compared with a table of its own.
    std::ostringstream out;
    Sweep::writeTable(games, out);
    std::istringstream lines(out.str());
    std::string line, total;
    while (std::getline(lines, line))
      if (line.starts_with("total")) total = line;
    std::istringstream words(total);
    std::vector<std::string> cells;
    for (std::string word; words >> word;) cells.push_back(word);
    // The digest is the second-to-last cell, just before refused-kinds; with fewer than two cells,
    // the result is empty.
    return cells.size() >= 2 ? cells[cells.size() - 2] : std::string();
  };
  // Rows 0 and 2 are the Terran games and rows 1 and 3 the Zerg games; the hung Zerg game counts
  // toward games but not toward won, lost or drawn.
  const std::vector<Sweep::GameRow> terran = {rows[0], rows[2]};
  const std::vector<Sweep::GameRow> zerg = {rows[1], rows[3]};
  std::ostringstream out;
  Sweep::writeMarkdownTotals(rows, out);
  EXPECT_EQ(out.str(), "| enemy race | games | won | lost | drawn | digest |\n"
                       "|---|---:|---:|---:|---:|---|\n"
                       "| Terran | 2 | 1 | 1 | 0 | " + tableDigest(terran) + " |\n"
                       "| Zerg | 2 | 0 | 0 | 1 | " + tableDigest(zerg) + " |\n"
                       "| total | 4 | 1 | 1 | 1 | " + tableDigest(rows) + " |\n");
  EXPECT_EQ(tableDigest(rows).size(), 16u);
  // The two races' games differ, so their digests must too.
  EXPECT_NE(tableDigest(terran), tableDigest(zerg));
}

// Each sweep here covers one map and one race, so it plays exactly one game.
TEST(SweepCommandLine, HandsTheOpponentOnAndSaysWhenTheBotLost) {
  TempDirectory dir;
  const std::string maps = (dir.path() / "maps").string();
  std::filesystem::create_directories(maps);
  // The temporary stream creates an empty map file for the sweep to find; the script never reads
  // it.
  std::ofstream(maps + "/fortress.map");
  // The stand-in wins against the early opponent and loses against any other.
  const std::string player = writePlayer(
      dir, "player",
      "case \"$*\" in *'--opponent-timing early'*) r=win ;; *) r=loss ;; esac\n"
      "echo \"Figures: result=$r end-frame=5000 supply=20 args=$(echo \"$@\" | tr ' ' '|')\"");
  const std::vector<std::string> common = {"--maps", maps, "--race", "zerg", "--player", player,
                                           "--min-supply", "150", "--workdir",
                                           (dir.path() / "games").string()};
  // The common arguments go first, followed by the case's own.
  auto with = [&common](std::vector<std::string> more) {
    more.insert(more.begin(), common.begin(), common.end());
    return more;
  };

  const SweepRun won =
      runSweep(with({"--opponent", "scripted", "--opponent-timing", "early"}), dir);
  EXPECT_EQ(won.exitCode, 0) << won.out << won.err;
  // The game's directory is named fortress-zerg-1, and summary.txt there holds the player's
  // output, including its args figure.
  const std::string summary =
      testing_support::readFile(dir.path() / "games" / "fortress-zerg-1" / "summary.txt");
  // Without --frames the player is handed 24000, and the opponent options follow the frames.
  EXPECT_NE(summary.find("|--frames|24000|--opponent|scripted|--opponent-timing|early|"),
            std::string::npos)
      << summary;
  // Columns are separated by at least two spaces.
  EXPECT_NE(won.out.find("scripted-early  ok"), std::string::npos) << won.out;
  EXPECT_NE(won.out.find("all ok  1W 0L 0D"), std::string::npos) << won.out;

  const SweepRun lost =
      runSweep(with({"--opponent", "scripted", "--opponent-timing", "late"}), dir);
  // With a floor given, a lost game makes the sweep exit with 1.
  EXPECT_EQ(lost.exitCode, 1) << lost.out << lost.err;
  EXPECT_NE(lost.out.find("scripted-late  lost    loss"), std::string::npos) << lost.out;
  EXPECT_NE(lost.out.find("1 lost  0W 1L 0D"), std::string::npos) << lost.out;

  // Without a floor a lost game is shown but fails nothing: only a crash, hang or failure does.
  std::vector<std::string> noFloor = with({"--opponent", "scripted"});
  // --min-supply is removed together with its value, 150: two elements.
  const auto floor = std::find(noFloor.begin(), noFloor.end(), "--min-supply");
  noFloor.erase(floor, floor + 2);
  const SweepRun lostWithoutFloor = runSweep(noFloor, dir);
  EXPECT_EQ(lostWithoutFloor.exitCode, 0) << lostWithoutFloor.out << lostWithoutFloor.err;
  EXPECT_NE(lostWithoutFloor.out.find("1 lost  0W 1L 0D"), std::string::npos) << lostWithoutFloor.out;

  // Each refused combination must exit with 2 and print exactly this message to standard error.
  const struct {
    std::vector<std::string> arguments;
    std::string error;
  } refused[] = {
      {{"--opponent", "aggressive"}, "orvandel-sweep: --opponent takes scripted or idle\n"},
      {{"--opponent-timing", "soon"},
       "orvandel-sweep: --opponent-timing takes early, middle or late\n"},
      {{"--opponent", "idle", "--opponent-timing", "late"},
       "orvandel-sweep: --opponent-timing is the scripted opponent's, not the idle one's\n"},
  };
  for (const auto& c : refused) {
    const SweepRun run = runSweep(with(c.arguments), dir);
    EXPECT_EQ(run.exitCode, 2) << c.error;
    EXPECT_EQ(run.err, c.error);
  }
}

// Two maps and two races make four games, run two at a time because of --jobs 2; the script wins
// against Zerg and loses against Terran.
TEST(SweepCommandLine, MarkdownPrintsTheTotalsAfterTheTableOnlyWhenAskedFor) {
  TempDirectory dir;
  const std::string maps = (dir.path() / "maps").string();
  std::filesystem::create_directories(maps);
  std::ofstream(maps + "/fortress.map");
  std::ofstream(maps + "/python.map");
  // The stand-in wins against Zerg and loses against Terran.
  const std::string player = writePlayer(
      dir, "player",
      "case \"$*\" in *'--enemy-race zerg'*) r=win ;; *) r=loss ;; esac\n"
      "echo \"Figures: result=$r end-frame=5000 supply=20 digest=00000000000000a1\"");
  const std::vector<std::string> common = {"--maps", maps, "--race", "zerg", "--race", "terran",
                                           "--player", player, "--jobs", "2"};
  const SweepRun plain = runSweep(common, dir);
  EXPECT_EQ(plain.exitCode, 0) << plain.out << plain.err;
  // Without --markdown, no Markdown table is printed.
  EXPECT_EQ(plain.out.find("| enemy race |"), std::string::npos) << plain.out;

  std::vector<std::string> withMarkdown = common;
  withMarkdown.push_back("--markdown");
  const SweepRun run = runSweep(withMarkdown, dir);
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  // The output starts with the plain run's output unchanged, so the table is the same across both
  // runs even with two games running at once.
  EXPECT_TRUE(run.out.starts_with(plain.out)) << "the table as without it:\n" << run.out;
  // The Markdown table follows the main table after a newline.
  const std::size_t table = run.out.find("\n| enemy race | games | won | lost | drawn | digest |\n");
  ASSERT_NE(table, std::string::npos) << run.out;
  EXPECT_NE(run.out.find("| Zerg | 2 | 2 | 0 | 0 | ", table), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("| Terran | 2 | 0 | 2 | 0 | ", table), std::string::npos) << run.out;
  // Zerg comes first, in the order the races were given on the command line.
  EXPECT_LT(run.out.find("| Zerg |", table), run.out.find("| Terran |", table)) << "as asked for";
  const std::size_t total = run.out.find("| total | 4 | 2 | 2 | 0 | ", table);
  ASSERT_NE(total, std::string::npos) << run.out;
  // The 16 characters after the total row's counts are its digest.
  const std::string digest = run.out.substr(total + std::string("| total | 4 | 2 | 2 | 0 | ").size(), 16);
  // The same digest must appear as a cell of the plain table's total line, with two spaces on each
  // side.
  EXPECT_NE(plain.out.find("  " + digest + "  "), std::string::npos)
      << "the total digest of the table: " << digest << "\n" << plain.out;

  // The help text must mention the --markdown option.
  const SweepRun help = runSweep({"--help"}, dir);
  EXPECT_NE(help.out.find("--markdown"), std::string::npos) << help.out;
}
