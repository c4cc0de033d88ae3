// The end of a game in the simulated host: a player whose last building dies loses, both
// modules hear onEnd, and the summary says who won at which frame (its figures line as the bot
// sees it).

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "host/BWAPI.h"
#include "play/GameSummary.h"
#include "support/TestGame.h"
#include "tools/SweepGame.h"

using namespace BWAPI;
using Sim::SimUnit;

namespace {

// Notes its callbacks with their frames.
struct EndRecorder : AIModule {
  // Set by the owner before start(), because note() reads the frame from it.
  Game* game = nullptr;
  std::vector<std::string> calls;

  // Each entry reads "frame what", for example "5 end loss", and the tests compare whole strings.
  void note(const std::string& what) {
    calls.push_back(std::to_string(game->getFrameCount()) + " " + what);
  }
  void onEnd(bool isWinner) override { note(isWinner ? "end win" : "end loss"); }
  void onFrame() override { note("frame"); }
  void onUnitDestroy(Unit* u) override { note("destroy " + u->getType().getName()); }
};

// Self's Nexus and the enemy's Pylon on an open map with no starting units, a recorder in
// each player's slot.
struct TwoBases {
  // Declared first, so it is built before the spawns in the constructor body.
  Sim::SimGame game;
  // Handed to the game by setModule; the tests read calls through these pointers afterwards.
  EndRecorder* bot = new EndRecorder;
  EndRecorder* opponent = new EndRecorder;
  SimUnit* nexus;
  SimUnit* pylon;

  // Both buildings are spawned before start(), so each side begins with exactly one building.
  TwoBases() : game(Sim::MapData::grid(32, 32), options()) {
    bot->game = opponent->game = &game;
    game.setModule(bot);
    game.setEnemyModule(opponent);
    nexus = game.spawn(game.selfPlayer(), UnitTypes::Protoss_Nexus, {2, 2});
    pylon = game.spawn(game.enemyPlayer(), UnitTypes::Protoss_Pylon, {20, 10});
    game.start();
  }
  // Static so the initializer list here and a test below can build the same options.
  static Sim::GameOptions options() {
    Sim::GameOptions o;
    o.startingUnits = false;
    return o;
  }
  std::string summary() const {
    std::ostringstream out;
    Sim::writeSummary(game, out);
    return out.str();
  }
  // The figures line's figures of how the game ended, as the bot sees it.
  Sweep::Figures endFigures() const {
    // A missing figures line yields an empty map, so the comparisons fail instead of throwing.
    const Sweep::Figures all =
        Sweep::parseFigures(summary(), Sim::kFiguresLinePrefix).value_or(Sweep::Figures{});
    Sweep::Figures end;
    // Keeps only the end-of-game keys, so equality checks ignore any other figures.
    for (const char* key : {"result", "end-frame", "lost", "killed", "enemy-lost", "enemy-killed"})
      if (all.count(key)) end[key] = all.at(key);
    return end;
  }
};

}  // namespace

// Four of our Dragoons destroy the enemy's only building; the game ends that frame, both modules
// hear the destruction, onFrame and onEnd in that order, and the summary reports our win.
TEST(GameEnd, AGameEndsWhenTheLastBuildingDiesWithOnEndOnBothSides) {
  TwoBases g;
  std::vector<SimUnit*> dragoons;
  for (int i = 0; i < 4; ++i)
    dragoons.push_back(
        g.game.spawnAt(g.game.selfPlayer(), UnitTypes::Protoss_Dragoon, {560 + 24 * i, 460}));
  for (SimUnit* dragoon : dragoons) ASSERT_TRUE(dragoon->attackUnit(g.pylon));
  ASSERT_TRUE(testing_support::stepUntil(
      g.game, [&] { return g.game.ended(); }, 2000));
  EXPECT_FALSE(g.pylon->alive);
  const int end = g.game.getFrameCount();
  EXPECT_EQ(g.game.endFrame(), end);
  EXPECT_EQ(g.game.winner(), g.game.selfPlayer());
  const std::string at = std::to_string(end) + " ";
  // The frame's callbacks first: the last building's destruction, then onFrame, then onEnd.
  ASSERT_GE(g.bot->calls.size(), 3u);
  // The bot's last three entries all carry the end frame.
  EXPECT_EQ(std::vector<std::string>(g.bot->calls.end() - 3, g.bot->calls.end()),
            (std::vector<std::string>{at + "destroy Protoss_Pylon", at + "frame", at + "end win"}));
  ASSERT_GE(g.opponent->calls.size(), 3u);
  EXPECT_EQ(
      std::vector<std::string>(g.opponent->calls.end() - 3, g.opponent->calls.end()),
      (std::vector<std::string>{at + "destroy Protoss_Pylon", at + "frame", at + "end loss"}));

  // Over: no more frames, no second onEnd.
  g.game.step(10);
  // The ten steps and this second end() both come after the ending frame, so the frame count must
  // stay at end and the win must appear once.
  g.game.end();
  EXPECT_EQ(g.game.getFrameCount(), end);
  EXPECT_EQ(g.bot->calls.back(), at + "end win");
  EXPECT_EQ(std::count(g.bot->calls.begin(), g.bot->calls.end(), at + "end win"), 1);
  // Commands are refused once the game is over.
  EXPECT_FALSE(g.nexus->rightClickPosition({100, 100}));
  const std::string summary = g.summary();
  EXPECT_NE(summary.find("Result: Orvandel won at frame " + std::to_string(end) + "\n"),
            std::string::npos)
      << summary;
  // One line per player: ours lost 0 and killed 1, the enemy's the reverse.
  EXPECT_NE(summary.find("units lost 0, killed 1\n"), std::string::npos) << summary;
  EXPECT_NE(summary.find("units lost 1, killed 0\n"), std::string::npos) << summary;
  EXPECT_EQ(g.endFigures(), (Sweep::Figures{{"result", "win"},
                                             {"end-frame", std::to_string(end)},
                                             {"lost", "0"},
                                             {"killed", "1"},
                                             {"enemy-lost", "1"},
                                             {"enemy-killed", "0"}}));
}

// Enemy Dragoons destroy our Nexus; the same figures, seen from our side, read a loss.
TEST(GameEnd, TheFiguresLineTellsALossAsTheBotSeesIt) {
  TwoBases g;
  for (int i = 0; i < 4; ++i) {
    SimUnit* dragoon =
        g.game.spawnAt(g.game.enemyPlayer(), UnitTypes::Protoss_Dragoon, {160 + 24 * i, 200});
    ASSERT_TRUE(dragoon->attackUnit(g.nexus));
  }
  ASSERT_TRUE(testing_support::stepUntil(
      g.game, [&] { return g.game.ended(); }, 4000));
  EXPECT_EQ(g.game.winner(), g.game.enemyPlayer());
  EXPECT_EQ(g.endFigures(), (Sweep::Figures{{"result", "loss"},
                                             {"end-frame", std::to_string(g.game.endFrame())},
                                             {"lost", "1"},
                                             {"killed", "0"},
                                             {"enemy-lost", "0"},
                                             {"enemy-killed", "1"}}));
}

// Ending at frame 5 with both buildings standing leaves no winner, both modules hear a loss, and
// summary and figures report a draw.
TEST(GameEnd, AtTheFrameLimitTheGameIsADrawForBothModules) {
  TwoBases g;
  g.game.step(5);
  g.game.end();
  EXPECT_TRUE(g.game.ended());
  EXPECT_EQ(g.game.winner(), nullptr);
  EXPECT_EQ(g.bot->calls.back(), "5 end loss");
  EXPECT_EQ(g.opponent->calls.back(), "5 end loss");
  EXPECT_NE(g.summary().find("Result: a draw at frame 5\n"), std::string::npos) << g.summary();
  EXPECT_EQ(g.endFigures().at("result"), "draw");
  EXPECT_EQ(g.endFigures().at("end-frame"), "5");
}

// Both kills happen before the step, so both players lose their last building on frame 1 and no
// one wins.
TEST(GameEnd, BothLastBuildingsDyingInOneFrameIsADraw) {
  TwoBases g;
  g.game.kill(g.nexus);
  g.game.kill(g.pylon);
  g.game.step();
  EXPECT_TRUE(g.game.ended());
  EXPECT_EQ(g.game.winner(), nullptr);
  EXPECT_EQ(g.bot->calls.back(), "1 end loss");
  EXPECT_EQ(g.endFigures().at("result"), "draw");
  EXPECT_EQ(g.endFigures().at("end-frame"), "1");
}

// The enemy only ever had a Zergling, so its death ends nothing and the game runs on to frame 2.
TEST(GameEnd, APlayerThatNeverHadABuildingDoesNotLose) {
  Sim::SimGame game(Sim::MapData::grid(32, 32), TwoBases::options());
  game.start();
  game.spawn(game.selfPlayer(), UnitTypes::Protoss_Nexus, {2, 2});
  SimUnit* zergling = game.spawn(game.enemyPlayer(), UnitTypes::Zerg_Zergling, {20, 20});
  game.kill(zergling);
  game.step(2);
  EXPECT_FALSE(game.ended());
  EXPECT_EQ(game.getFrameCount(), 2);
}
