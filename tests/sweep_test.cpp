// orvandel-sweep's games and table: reading a player's figures, judging how a game ended
// (with stand-in players that crash, hang, fail or print too little), and the table's rows
// and total line.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "support/TestGame.h"
#include "tools/SweepGame.h"
#include "tools/SweepTable.h"

using testing_support::TempDirectory;

namespace {

// A stand-in for orvandel-play: a shell script with the given body.
std::string writePlayer(const TempDirectory& dir, const std::string& name, const std::string& body) {
  const std::string path = (dir.path() / name).string();
  std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
  chmod(path.c_str(), 0755);
  return path;
}

Sweep::GameRow row(const std::string& map, const std::string& race, const std::string& figures) {
  Sweep::GameRow r;
  r.setup.mapName = map;
  r.setup.race = race;
  r.setup.seed = 7;
  if (figures.empty()) {
    r.outcome.status = Sweep::Status::Hung;
  } else {
    r.outcome.figures = *Sweep::parseFigures("Figures: " + figures, "Figures:");
  }
  return r;
}

}  // namespace

TEST(SweepFigures, AreReadFromTheLineWithThePrefixOnly) {
  const std::string output =
      "Map: x\nFigures: supply=187 nexuses=4 refused-kinds=attackPosition:3,train:1 junk "
      "=5 idle-workers=0.25\nFrames over 55 ms: 0\n";
  const std::optional<Sweep::Figures> figures = Sweep::parseFigures(output, "Figures:");
  ASSERT_TRUE(figures);
  EXPECT_EQ(figures->size(), 4u) << "words without a key are skipped";
  EXPECT_EQ(Sweep::figure(*figures, "supply"), 187.0);
  EXPECT_EQ(Sweep::figure(*figures, "idle-workers"), 0.25);
  EXPECT_EQ(figures->at("refused-kinds"), "attackPosition:3,train:1");
  EXPECT_FALSE(Sweep::figure(*figures, "refused-kinds")) << "not a number";
  EXPECT_FALSE(Sweep::figure(*figures, "army")) << "missing";
  EXPECT_FALSE(Sweep::parseFigures("Map: x\nSupply: 3\n", "Figures:"));
}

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
      {"a crash", "kill -SEGV $$", Sweep::Status::Crashed, "crash SIGSEGV"},
      {"an error", "echo 'orvandel-play: bad map' >&2; exit 3", Sweep::Status::Failed, "exit 3"},
      {"a hang", "exec sleep 30", Sweep::Status::Hung, "hang"},
      {"no figures", "echo 'Map: x'", Sweep::Status::NoFigures, "no figures"},
  };
  int i = 0;
  for (const Case& c : cases) {
    Sweep::GameSetup setup;
    setup.mapFile = "/nowhere.map";
    setup.mapName = "nowhere";
    setup.race = "zerg";
    Sweep::PlaySettings settings;
    settings.player = writePlayer(dir, "player" + std::to_string(i), c.body);
    settings.workDir = (dir.path() / ("game" + std::to_string(i++))).string();
    settings.timeoutSeconds = 1.0;
    const Sweep::GameOutcome outcome = Sweep::playGame(setup, settings, 150.0);
    EXPECT_EQ(outcome.status, c.status) << c.what;
    EXPECT_EQ(Sweep::statusText(outcome), c.text) << c.what;
  }
  std::ifstream errors(dir.path() / "game4" / "errors.txt");
  std::string line;
  std::getline(errors, line);
  EXPECT_EQ(line, "orvandel-play: bad map") << "the player's errors are kept";
}

TEST(SweepGames, HandThePlayerItsGame) {
  TempDirectory dir;
  Sweep::GameSetup setup{"/maps/a b.map", "a b", "protoss", 12, 3000};
  Sweep::PlaySettings settings;
  settings.player = writePlayer(dir, "player", "echo \"Figures: supply=200 args=$(echo \"$@\" | tr ' ' '|')\"");
  settings.workDir = (dir.path() / "game").string();
  settings.timeoutSeconds = 5.0;
  const Sweep::GameOutcome outcome = Sweep::playGame(setup, settings, 0.0);
  ASSERT_EQ(outcome.status, Sweep::Status::Ok);
  EXPECT_EQ(outcome.figures.at("args"), "--map|/maps/a|b.map|--enemy-race|protoss|--seed|12|"
                                        "--frames|3000|--workdir|" + settings.workDir);
}

TEST(SweepTable, HasARowPerGameAndATotalLine) {
  const std::vector<Sweep::GameRow> rows = {
      row("fortress", "terran",
          "supply=200 nexuses=5 workers=70 army=60 minerals=26000 gas=9000 idle-workers=0.1 "
          "refused=3 refused-kinds=attackPosition:3 frame-mean-ms=0.2 frame-p99-ms=0.5 "
          "frame-max-ms=2.5 frame0-ms=300 over55=0"),
      row("iccup-plasma", "zerg",
          "supply=63 nexuses=1 workers=21 army=21 minerals=13500 gas=3704 idle-workers=0.3 "
          "refused=2 refused-kinds=attackPosition:1,train:1 frame-mean-ms=0.1 "
          "frame-p99-ms=0.3 frame-max-ms=74 frame0-ms=200 over55=1"),
      row("python", "protoss", ""),
  };
  std::ostringstream out;
  Sweep::writeTable(rows, out);
  std::vector<std::string> lines;
  std::istringstream text(out.str());
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  ASSERT_GE(lines.size(), 6u);

  auto words = [](const std::string& line) {
    std::vector<std::string> result;
    std::istringstream in(line);
    for (std::string word; in >> word;) result.push_back(word);
    return result;
  };
  EXPECT_EQ(words(lines[0])[0], "map");
  EXPECT_EQ(words(lines[1]),
            (std::vector<std::string>{"fortress", "terran", "7", "ok", "200", "5", "70", "60",
                                      "26000", "9000", "10.0", "0.200", "0.500", "2.50", "300",
                                      "0", "3", "attackPosition:3"}));
  EXPECT_EQ(words(lines[3]),
            (std::vector<std::string>{"python", "protoss", "7", "hang", "-", "-", "-", "-", "-",
                                      "-", "-", "-", "-", "-", "-", "-", "-", "-"}));
  EXPECT_EQ(lines[4].find_first_not_of('-'), std::string::npos) << "a rule above the total";
  // Lowest supply and Nexuses, mean workers to gas, idle and frame mean, highest p99, max and
  // frame 0, summed frames over 55 ms and refusals; the games that reported count.
  EXPECT_EQ(words(lines[5]),
            (std::vector<std::string>{"total", "(3", "games)", "1", "failed", "63", "1", "46",
                                      "40", "19750", "6352", "20.0", "0.150", "0.500", "74.00",
                                      "300", "1", "5", "attackPosition:4,train:1"}));
}
