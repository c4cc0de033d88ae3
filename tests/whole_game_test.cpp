// Whole games of the bot on real maps, for the faults that only whole games showed: each
// names its map, race, seed and frame limit, and keeps the module log when it fails.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "host/BWAPI.h"
#include "module/Library.h"
#include "play/GameSummary.h"
#include "support/TestGame.h"

using namespace BWAPI;
using testing_support::TempDirectory;

namespace {

// The bot in a game on a real map against an idle opponent.
struct WholeGame {
  // Where the test program runs (the game runs in its own directory).
  const std::filesystem::path testDirectory = std::filesystem::current_path();
  TempDirectory directory;
  Sim::SimGame game;

  WholeGame(const std::string& mapFile, Race enemyRace, unsigned seed)
      : game(Sim::MapData::read(testing_support::realMap(mapFile)),
             options(enemyRace, seed, directory)) {
    game.setModule(newAIModule(&game));
    game.start();
  }
  // A failed test keeps the module log and the summary beside the test program.
  ~WholeGame() {
    if (!::testing::Test::HasFailure()) return;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(test->test_suite_name()) + "." + test->name();
    game.end();  // the module writes its last line
    std::error_code ignored;
    std::filesystem::copy_file(directory.path() / "bwapi-data/logs/TORQEL.log",
                               testDirectory / (name + ".TORQEL.log"),
                               std::filesystem::copy_options::overwrite_existing, ignored);
    std::ofstream summary(testDirectory / (name + ".summary.txt"));
    Sim::writeSummary(game, summary);
  }
  static Sim::GameOptions options(Race enemyRace, unsigned seed, const TempDirectory& dir) {
    Sim::GameOptions o;
    o.enemyRace = enemyRace;
    o.seed = seed;
    o.workDir = dir.path().string();
    return o;
  }
  void playTo(int frame) {
    if (game.getFrameCount() < frame) game.step(frame - game.getFrameCount());
  }
  int completed(UnitType type) const { return game.self()->completedUnitCount(type); }
  // The first frame, up to the limit, at which the condition holds; -1 when it never does.
  template <class Condition>
  int firstFrame(Condition holds, int limit) {
    while (game.getFrameCount() < limit) {
      if (holds()) return game.getFrameCount();
      game.step();
    }
    return holds() ? game.getFrameCount() : -1;
  }
};

}  // namespace

TEST(WholeGames, InACrampedMainTheForgeAndTheCoreFindPoweredGround) {
  // iccup-plasma against Zerg, seed 7: the walled main has no powered room for them with the
  // margin the script asks for from frame 1200, and the whole plan waits on Leg Enhancements,
  // which needs the Citadel, which needs the Core. Without Pylons placed for them they never
  // stood, and the game stayed on one Nexus.
  WholeGame g("iccup-plasma.map", Races::Zerg, 7);
  const int forge = g.firstFrame([&] { return g.completed(UnitTypes::Protoss_Forge) > 0; }, 9000);
  const int core =
      g.firstFrame([&] { return g.completed(UnitTypes::Protoss_Cybernetics_Core) > 0; }, 9000);
  EXPECT_NE(forge, -1) << "Forge by frame 9000";
  EXPECT_NE(core, -1) << "Cybernetics Core by frame 9000";
  g.playTo(16000);
  EXPECT_EQ(g.game.self()->getUpgradeLevel(UpgradeTypes::Leg_Enhancements), 1);
  EXPECT_GE(g.game.self()->allUnitCount(UnitTypes::Protoss_Nexus), 2) << "the timetable runs";
}

TEST(WholeGames, WorkersMineOnlyTheFieldsTheyCanReach) {
  // iccup-baekmagoji against Zerg, seed 7: behind the main's mineral line stands a second
  // row of fields that no worker can get to. Workers sent there stood idle all game.
  WholeGame g("iccup-baekmagoji.map", Races::Zerg, 7);
  g.playTo(12000);
  EXPECT_LT(g.game.idleWorkerShare(), 0.05);
  EXPECT_GT(g.game.self()->gatheredMinerals(), 6000);
}
