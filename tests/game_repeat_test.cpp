// A game repeats from its seed: the same map, seed and options give the same commands, whether
// the terrain is analysed or its data file loaded, and whatever an earlier game in the same
// process left on the heap.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "host/BWAPI.h"
#include "module/Library.h"
#include "opponents/AttackTiming.h"
#include "opponents/ScriptedOpponent.h"
#include "sim/SimGame.h"
#include "support/TestGame.h"

using namespace BWAPI;
using testing_support::TempDirectory;

namespace {

struct Digests {
  std::string bot, enemy;
  int botKills = 0, enemyKills = 0;
};

// The bot against the scripted opponent with early waves, in its own working directory.
Digests play(const std::string& mapFile, Race enemyRace, unsigned seed, int frames,
             const std::filesystem::path& workDir) {
  Sim::GameOptions options;
  options.enemyRace = enemyRace;
  options.seed = seed;
  options.workDir = workDir.string();
  Sim::SimGame game(Sim::MapData::read(testing_support::realMap(mapFile)), options);
  game.setModule(newAIModule(&game));
  game.setEnemyModule(
      Sim::ScriptedOpponent::forRace(enemyRace, &game, Sim::AttackTiming::of(Sim::AttackTiming::Kind::Early))
          .release());
  game.start();
  game.step(frames);
  return {game.selfCommandDigest().text(), game.enemyCommandDigest().text(), game.selfPlayer()->unitsKilled,
          game.enemyPlayer()->unitsKilled};
}

std::string terrainLog(const std::filesystem::path& workDir) {
  std::ifstream log(workDir / "bwapi-data/logs/ZEMT.log");
  return {std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>()};
}

struct RepeatCase {
  const char* map;
  Race enemyRace;
  unsigned seed;
};

// Games that went another way once loaded, while the bot's records lay where the heap put them.
const RepeatCase kCases[] = {
    {"aztec.map", Races::Zerg, 1},
    {"benzene.map", Races::Zerg, 1},
};

}  // namespace

TEST(GamesRepeat, AGameWithFightsGivesTheSameCommandsAnalysedThenLoaded) {
  constexpr int kFrames = 22000;
  for (const RepeatCase& c : kCases) {
    SCOPED_TRACE(std::string(c.map) + " against " + c.enemyRace.getName());
    TempDirectory analysed, loaded;
    const Digests first = play(c.map, c.enemyRace, c.seed, kFrames, analysed.path());
    EXPECT_GT(first.botKills + first.enemyKills, 0) << "the two sides fought";
    // The second game loads the data file that the first one wrote.
    std::filesystem::copy(analysed.path() / "bwapi-data", loaded.path() / "bwapi-data",
                          std::filesystem::copy_options::recursive);
    std::filesystem::remove_all(loaded.path() / "bwapi-data/logs");
    const Digests second = play(c.map, c.enemyRace, c.seed, kFrames, loaded.path());
    EXPECT_NE(terrainLog(analysed.path()).find("Analyzed map."), std::string::npos);
    EXPECT_NE(terrainLog(loaded.path()).find("Loaded map data."), std::string::npos);
    EXPECT_EQ(second.bot, first.bot);
    EXPECT_EQ(second.enemy, first.enemy);
  }
}
