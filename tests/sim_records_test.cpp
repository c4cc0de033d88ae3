// The simulated host's records and measures of a game: frame times, the bounded command and
// text logs, the refused-command tally, the idle worker and army shares and the summary's
// figures.

#include <gtest/gtest.h>

#include <sstream>

#include "host/BWAPI.h"
#include "play/GameSummary.h"
#include "sim/FrameClock.h"
#include "sim/RecordLog.h"
#include "support/TestGame.h"
#include "tools/SweepGame.h"

using namespace BWAPI;

namespace {

// Gives, every frame, a Nexus an attack order (refused: it has no weapon) and each Probe a
// move (accepted).
class Orderer : public AIModule {
public:
  Sim::SimGame* game = nullptr;
  int ordersPerFrame = 1;
  void onFrame() override {
    for (int i = 0; i < ordersPerFrame; ++i) {
      for (Unit* unit : game->self()->getUnits()) {
        if (unit->getType() == UnitTypes::Protoss_Nexus) unit->attackPosition({300, 300});
        if (unit->getType() == UnitTypes::Protoss_Probe) unit->rightClickPosition({300, 300});
      }
    }
  }
};

}  // namespace

TEST(FrameClock, KeepsFrameZeroApartAndCountsTheRestAsTournamentsDo) {
  Sim::FrameClock clock;
  clock.record(0.400);  // frame 0: the terrain
  for (int frame = 1; frame <= 200; ++frame) clock.record(frame == 150 ? 0.060 : 0.001);
  EXPECT_EQ(clock.framesRecorded(), 201);
  EXPECT_DOUBLE_EQ(clock.frameZeroMs(), 400.0);

  const Sim::FrameTimes after = clock.afterFrameZero();
  EXPECT_EQ(after.frames, 200);
  EXPECT_NEAR(after.meanMs, (199 * 1.0 + 60.0) / 200, 1e-9);
  EXPECT_NEAR(after.p99Ms, 1.0, 0.002) << "2 of 200 frames may be slower than the 99th";
  EXPECT_DOUBLE_EQ(after.slowestMs, 60.0);
  EXPECT_EQ(after.slowestFrame, 150);
  EXPECT_EQ(after.over55ms, 1);

  const Sim::FrameTimes all = clock.allFrames();
  EXPECT_EQ(all.frames, 201);
  EXPECT_DOUBLE_EQ(all.slowestMs, 400.0);
  EXPECT_EQ(all.slowestFrame, 0);
  EXPECT_EQ(all.over55ms, 2);
}

TEST(FrameClock, TheNinetyNinthPercentileIsTheNearestRank) {
  struct Case {
    const char* what;
    std::vector<double> msAfterFrameZero;
    double p99Ms;
  };
  const Case cases[] = {
      {"one frame", {3.0}, 3.0},
      {"a hundred frames, one slow: the 99th is the fast one", std::vector<double>(99, 2.0), 2.0},
      {"slow frames above the fine bins, within 1%", {250.0, 250.0}, 250.0},
  };
  for (const Case& c : cases) {
    Sim::FrameClock clock;
    clock.record(0.0);
    for (double ms : c.msAfterFrameZero) clock.record(ms / 1000.0);
    if (c.msAfterFrameZero.size() == 99) clock.record(0.5);
    EXPECT_NEAR(clock.afterFrameZero().p99Ms, c.p99Ms, c.p99Ms * 0.011) << c.what;
  }
  Sim::FrameClock empty;
  EXPECT_EQ(empty.afterFrameZero().frames, 0);
  EXPECT_EQ(empty.afterFrameZero().slowestFrame, -1);
}

TEST(RecordLog, KeepsTheNewestRecordsWithinItsLimitAndCountsWhatItDropped) {
  Sim::RecordLog<int> log(8);
  for (int i = 0; i < 100; ++i) {
    log.add(i);
    log.makeRoom();
    ASSERT_LE(log.records().size(), 8u);
    EXPECT_EQ(log.dropped() + log.records().size(), std::uint64_t(i + 1));
    EXPECT_EQ(log.records().back(), i);
    EXPECT_EQ(log.records().front(), int(log.dropped())) << "record numbers follow on";
  }
  Sim::RecordLog<int> small(8);
  for (int i = 0; i < 8; ++i) small.add(i);
  small.makeRoom();
  EXPECT_EQ(small.records().size(), 8u) << "nothing is dropped up to the limit";
  EXPECT_EQ(small.dropped(), 0u);
}

TEST(SimRecords, ALongGameKeepsItsCommandLogBoundedAndTalliesEveryRefusal) {
  Sim::SimGame game(testing_support::openMapWithTwoStarts());
  auto* module = new Orderer;
  module->game = &game;
  module->ordersPerFrame = 50;  // 250 commands a frame: the log fills many times over
  game.setModule(module);
  game.start();
  const int frames = 400;
  game.step(frames - 1);

  const std::uint64_t given = std::uint64_t(frames) * 50 * 5;
  EXPECT_LE(game.commands().size(), Sim::SimGame::kCommandLogLimit);
  EXPECT_GE(game.commands().size(), Sim::SimGame::kCommandLogLimit / 2);
  EXPECT_EQ(game.commandsDropped() + game.commands().size(), given);
  EXPECT_EQ(game.commands().back().frame, frames - 1) << "the newest commands are kept";

  const Sim::CommandTally& tally = game.commandTally();
  EXPECT_EQ(tally.refused(Sim::CommandKind::AttackPosition, UnitTypes::Protoss_Nexus),
            frames * 50);
  EXPECT_EQ(tally.refused(Sim::CommandKind::RightClickPosition), 0);
  EXPECT_EQ(tally.refusedInAll(), frames * 50);
  ASSERT_EQ(tally.refusals().size(), 1u);
  EXPECT_EQ(tally.refusals()[0].unitType, UnitTypes::Protoss_Nexus);
  EXPECT_EQ(Sim::refusedCommandsText(game), "attackPosition 20000 (Protoss_Nexus 20000)");
}

TEST(SimRecords, TheCommandLogMakesItsRoomBetweenFramesNeverDuringTheModulesFrame) {
  // Each frame, the module notes whether the log's storage moved while it gave its orders.
  struct Watcher : Orderer {
    int moves = 0;
    void onFrame() override {
      const Sim::CommandRecord* before = game->commands().data();
      Orderer::onFrame();
      moves += game->commands().data() != before;
    }
  };
  Sim::SimGame game(testing_support::openMapWithTwoStarts());
  auto* module = new Watcher;
  module->game = &game;
  module->ordersPerFrame = 200;  // 1000 commands a frame: the log is trimmed every few frames
  game.setModule(module);
  game.start();
  game.step(200);
  EXPECT_GT(game.commandsDropped(), 0u);
  EXPECT_EQ(module->moves, 0);
}

TEST(SimRecords, TheIdleWorkerShareCountsIdleWorkerFrames) {
  Sim::SimGame game(testing_support::openMapWithTwoStarts());
  game.start();
  EXPECT_EQ(game.idleWorkerShare(), 0.0) << "no frame advanced yet";
  game.step(10);
  EXPECT_DOUBLE_EQ(game.idleWorkerShare(), 1.0) << "four Probes standing about";

  Unit* mineral = *game.getStaticMinerals().begin();
  for (Unit* unit : game.self()->getUnits())
    if (unit->getType().isWorker()) unit->rightClickUnit(mineral);
  game.step(30);
  // Orders given between frames take effect in the next one: 10 idle frames, then 30 at work.
  EXPECT_NEAR(game.idleWorkerShare(), 10.0 / 40.0, 1e-9);
}

TEST(SimRecords, TheIdleArmyShareCountsIdleFramesOfCompletedArmyUnitsOnly) {
  Sim::SimGame game(testing_support::openMapWithTwoStarts());
  Sim::SimPlayer* self = game.selfPlayer();
  // Beside the own start, on the side away from its minerals.
  const TilePosition start = game.self()->getStartLocation();
  const int dy = start.y < 32 ? 6 : -6;
  Sim::SimUnit* walker = game.spawn(self, UnitTypes::Protoss_Zealot, {start.x, start.y + dy});
  game.spawn(self, UnitTypes::Protoss_Dragoon, {start.x + 2, start.y + dy});
  // Neither an idle Gateway nor a Zealot still warping in is army that stands about.
  game.spawn(self, UnitTypes::Protoss_Gateway, {start.x, start.y + 2 * dy});
  Sim::SimUnit* warping = game.spawn(self, UnitTypes::Protoss_Zealot, {start.x + 4, start.y + dy});
  warping->completed = false;
  warping->remainingBuildFrames = 10000;
  // Nor is the enemy's army the bot's.
  const TilePosition enemyStart = game.enemy()->getStartLocation();
  game.spawn(game.enemyPlayer(), UnitTypes::Zerg_Zergling, {enemyStart.x, enemyStart.y - dy});
  game.start();
  EXPECT_EQ(game.idleArmyShare(), 0.0) << "no frame advanced yet";
  game.step(10);
  EXPECT_DOUBLE_EQ(game.idleArmyShare(), 1.0) << "two idle army units";
  EXPECT_DOUBLE_EQ(game.idleWorkerShare(), 1.0) << "the Probes are counted apart";

  // Across the map: far enough to walk for all of the next 30 frames.
  ASSERT_TRUE(walker->rightClickPosition(Position((64 - start.x) * 32, (start.y + dy) * 32)));
  game.step(30);
  ASSERT_TRUE(walker->isMoving());
  // Two units idle for 10 frames, then one of them for 30 more while the other walks.
  EXPECT_NEAR(game.idleArmyShare(), (20.0 + 30.0) / 80.0, 1e-9);
}

TEST(SimRecords, TheSummaryEndsWithAFiguresLineThatAProgramCanRead) {
  Sim::SimGame game(testing_support::openMapWithTwoStarts());
  auto* module = new Orderer;
  module->game = &game;
  game.setModule(module);
  game.start();
  game.step(99);
  game.end();
  std::ostringstream summary;
  Sim::writeSummary(game, summary);
  EXPECT_NE(summary.str().find("Refused commands: attackPosition 100 (Protoss_Nexus 100)\n"),
            std::string::npos)
      << summary.str();

  const std::optional<Sweep::Figures> figures =
      Sweep::parseFigures(summary.str(), Sim::kFiguresLinePrefix);
  ASSERT_TRUE(figures) << summary.str();
  // Ended at the frame limit: a draw at the last frame played.
  const std::pair<const char*, const char*> expected[] = {
      {"frames", "100"}, {"result", "draw"}, {"end-frame", "99"},
      {"lost", "0"},     {"killed", "0"},    {"enemy-lost", "0"},
      {"enemy-killed", "0"}, {"supply", "4"},     {"nexuses", "1"},
      {"workers", "4"},  {"army", "0"},       {"idle-army", "0"}, {"refused", "100"},
      {"refused-kinds", "attackPosition:100"}, {"over55", "0"},
  };
  for (const auto& [key, value] : expected) {
    ASSERT_TRUE(figures->count(key)) << key;
    EXPECT_EQ(figures->at(key), value) << key;
  }
  for (const char* key : {"minerals", "gas", "idle-workers", "frame-mean-ms", "frame-p99-ms",
                          "frame-max-ms", "frame-max-at", "frame0-ms"})
    EXPECT_TRUE(Sweep::figure(*figures, key)) << key << " is a number";
}

TEST(SimRecords, RefusedSiegeAndUnsiegeOrdersAreTalliedLikeEveryOther) {
  // Siege and Unsiege come last among the kinds; the tally's table used to end before them,
  // so their refusals were written past it and never reported.
  Sim::SimGame game(Sim::MapData::grid(32, 32));
  Sim::SimUnit* tank = game.spawnAt(game.selfPlayer(), UnitTypes::Terran_Siege_Tank_Tank_Mode, {200, 200});
  Sim::SimUnit* enemyTank = game.spawnAt(game.enemyPlayer(), UnitTypes::Terran_Siege_Tank_Tank_Mode, {600, 600});
  game.start();
  EXPECT_FALSE(enemyTank->siege()) << "the opponent's refusals are not the bot's";
  EXPECT_FALSE(tank->siege()) << "Siege Mode is not researched";
  EXPECT_FALSE(tank->unsiege()) << "the tank is not sieged";
  EXPECT_FALSE(tank->siege());
  const Sim::CommandTally& tally = game.commandTally();
  EXPECT_EQ(tally.refused(Sim::CommandKind::Siege), 2);
  EXPECT_EQ(tally.refused(Sim::CommandKind::Unsiege), 1);
  EXPECT_EQ(tally.refused(Sim::CommandKind::Unsiege, UnitTypes::Terran_Siege_Tank_Tank_Mode), 1);
  EXPECT_EQ(tally.refusedInAll(), 3);
  EXPECT_EQ(tally.refusals().size(), 2u);
  EXPECT_EQ(Sim::refusedCommandsText(game),
            "siege 2 (Terran_Siege_Tank_Tank_Mode 2); unsiege 1 (Terran_Siege_Tank_Tank_Mode 1)");
}
