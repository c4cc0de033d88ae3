// The build planner in the bot: created and wired by the module, updated right after the
// dispatcher, fed by typed unit names and switched by "debug"; and the road of one request
// from the planner to a standing building, also when an enemy destroys it unfinished. The
// bot plays on the open 64 x 64 map from the top-left start (its depot at (4, 6), four
// workers; Protoss unless a test says otherwise), with a stand-in for the miners.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "host/BWAPI.h"
#include "managers/BuildPlanner.h"
#include "managers/ConstructionManager.h"
#include "managers/SupplyPlanner.h"
#include "managers/WorkerManager.h"
#include "support/BuildPlannerGame.h"

using namespace BWAPI;
using testing_support::BotGame;
using testing_support::requestIn;

namespace {

constexpr TilePosition kPylonTile{12, 12};  // powers sites near the start

void gatherMinerals(Sim::SimPlayer* player, int minerals) {
  player->gatheredMineralCount += minerals;
  player->mineralCount += minerals;
}

}  // namespace

TEST(BuildPlannerInTheBot, TheModuleCreatesAndWiresThePlannerAndItsSupplyPlanner) {
  BotGame g;
  BuildPlanner* planner = g.bot().getBuildPlanner();
  SupplyPlanner* supply = g.bot().getSupplyPlanner();
  ASSERT_NE(planner, nullptr);
  ASSERT_NE(supply, nullptr);
  EXPECT_TRUE(planner->autoPrerequisites);
  EXPECT_FALSE(planner->debug);
  EXPECT_EQ(supply->planner, planner);
  EXPECT_EQ(supply->dispatcher, &g.dispatcher());
  EXPECT_EQ(supply->lastCheckFrame, 0);
  // One Nexus stands and no Pylon is planned yet.
  EXPECT_EQ(supply->plannedSupply(), UnitTypes::Protoss_Nexus.supplyProvided());
}

TEST(BuildPlannerInTheBot, AReplayCreatesNoPlanner) {
  Sim::GameOptions options;
  options.replay = true;
  BotGame g(options);
  EXPECT_EQ(g.bot().getBuildPlanner(), nullptr);
  EXPECT_EQ(g.bot().getSupplyPlanner(), nullptr);
  g.game.typeText("protoss zealot");
  g.game.typeText("debug");
  g.game.step(3);
}

TEST(BuildPlannerInTheBot, ATypedUnitNameAsksForOneMoreAtPriority300) {
  BotGame g;
  BuildPlanner& planner = *g.bot().getBuildPlanner();
  g.game.typeText("protoss zealot");
  g.game.typeText("Protoss_Zealot");
  const BuildRequest* request = requestIn(planner, 300, UnitTypes::Protoss_Zealot);
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(request->extraCounts,
            (std::map<TilePosition, int>{{g.self()->getStartLocation(), 2}}));
  EXPECT_EQ(request->wantedTotal, 0);
  EXPECT_EQ(planner.nextReplanFrame(), 0);
  for (const Sim::TextRecord& t : g.game.texts())
    EXPECT_NE(t.kind, Sim::TextKind::Printf) << "no reply: " << t.text;
}

TEST(BuildPlannerInTheBot, DebugSwitchesThePlannersLinesOnAndOff) {
  BotGame g;
  BuildPlanner& planner = *g.bot().getBuildPlanner();
  auto plannerLines = [&g] {
    int n = 0;
    for (const Sim::DrawRecord& d : g.game.drawings())
      n += d.shape == Sim::ShapeKind::Text && d.text.rfind("time=", 0) == 0 ? 1 : 0;
    return n;
  };
  g.step();
  EXPECT_EQ(plannerLines(), 0);
  g.game.typeText("debug");
  EXPECT_TRUE(planner.debug);
  g.step();
  EXPECT_EQ(plannerLines(), 1);
  g.game.typeText("debug");
  EXPECT_FALSE(planner.debug);
  g.step();
  EXPECT_EQ(plannerLines(), 0);
}

TEST(BuildPlannerInTheBot, ATypedUnitWhoseStartIsRefusedCostsNothingAndStaysRequested) {
  // Meanwhile the bot buys its opening (against an enemy of no known race, one Gateway) and
  // its supply: the typed unit must add nothing to what the same game spends without it. The
  // dispatcher refuses both starts, their producers making nothing: an Archon, which is free,
  // and a Siege Tank in siege mode, which has a price, on a Siege Tank taken over (mind
  // control). A Pylon beside the tank holds the supply the supply planner would otherwise
  // buy for the tank's request.
  using Units = std::vector<std::pair<UnitType, TilePosition>>;
  struct Case {
    UnitType typed;
    Units producers;
    Units others;
  };
  const Case cases[] = {
      {UnitTypes::Protoss_Archon,
       {{UnitTypes::Protoss_High_Templar, {20, 20}}, {UnitTypes::Protoss_High_Templar, {21, 20}}},
       {}},
      {UnitTypes::Terran_Siege_Tank_Siege_Mode,
       {{UnitTypes::Terran_Siege_Tank_Tank_Mode, {20, 20}}},
       {{UnitTypes::Protoss_Pylon, {24, 20}}}},
  };
  struct Spent {
    int mineralsBeforePylon;
    int gasBeforePylon;
    int afterPylon;
  };
  auto play = [](const Case& c, bool typeIt) {
    Sim::GameOptions options;
    options.enemyRace = Races::Random;
    BotGame g(options);
    // No Probes for the miners.
    g.bot().getWorkerManager()->autoBuildWorkers = false;
    std::vector<Unit*> producers;
    for (const auto& [type, tile] : c.producers) producers.push_back(g.game.spawn(g.self(), type, tile));
    for (const auto& [type, tile] : c.others) g.game.spawn(g.self(), type, tile);
    gatherMinerals(g.self(), 500);
    g.self()->gatheredGasCount += 500;
    g.self()->gasCount += 500;
    if (typeIt) g.game.typeText(c.typed.getName());
    g.step(BuildPlanner::kReplanIntervalFrames + 1);
    BuildPlanner& planner = *g.bot().getBuildPlanner();
    for (Unit* producer : producers) EXPECT_EQ(planner.busyUntil(producer), 0);
    const BuildRequest* request = requestIn(planner, 300, c.typed);
    EXPECT_EQ(request != nullptr, typeIt);
    if (request) {
      EXPECT_EQ(planner.remainingCount(*request, -1), 1) << "to be planned again";
    }

    Spent spent{planner.mineralsSpent(), planner.gasSpent(), 0};
    g.game.typeText("protoss pylon");
    g.step();
    spent.afterPylon = planner.mineralsSpent();
    return spent;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.getName());
    const Spent with = play(c, true);
    const Spent without = play(c, false);
    EXPECT_EQ(with.mineralsBeforePylon, without.mineralsBeforePylon) << "the refused start cost nothing";
    EXPECT_EQ(with.gasBeforePylon, without.gasBeforePylon);
    // The money is still there for what can be made.
    EXPECT_EQ(with.afterPylon - with.mineralsBeforePylon, UnitTypes::Protoss_Pylon.mineralPrice());
  }
}

TEST(BuildPlannerInTheBot, ARequestedGatewayIsPlannedStartedAndBuilt) {
  // Against an enemy of no known race the bot's opening is this very request.
  Sim::GameOptions options;
  options.enemyRace = Races::Random;
  BotGame g(options);
  // Only this request is bought: no Probes for the miners.
  g.bot().getWorkerManager()->autoBuildWorkers = false;
  g.game.spawn(g.self(), UnitTypes::Protoss_Pylon, kPylonTile);
  BuildPlanner& planner = *g.bot().getBuildPlanner();
  planner.requestTotal(1, UnitTypes::Protoss_Gateway, 99, TilePositions::None);

  // The next update plans it on a free Probe; nothing gathered yet, so it waits.
  g.step();
  ASSERT_EQ(planner.schedule().size(), 1u);
  const ScheduledTask task = planner.schedule().front();
  ASSERT_NE(task.builder, nullptr);
  Unit* probe = task.builder->unit;
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->getType(), UnitTypes::Protoss_Probe);
  EXPECT_EQ(task.frame, g.game.getFrameCount());
  EXPECT_EQ(planner.priceTestFrame(task), task.frame + BuildPlanner::kWorkerTravelFrames);
  EXPECT_TRUE(g.construction().jobs().empty());

  // Gathered minerals: dispatched on the next update, the Probe busy for 144 frames.
  gatherMinerals(g.self(), UnitTypes::Protoss_Gateway.mineralPrice());
  g.step();
  const int startFrame = g.game.getFrameCount();
  ASSERT_EQ(g.construction().jobs().size(), 1u);
  EXPECT_EQ(g.construction().jobs().front().type, UnitTypes::Protoss_Gateway);
  EXPECT_EQ(planner.busyUntil(probe), startFrame + BuildPlanner::kBusyAfterStartFrames);
  EXPECT_EQ(planner.mineralsSpent(), UnitTypes::Protoss_Gateway.mineralPrice());
  EXPECT_TRUE(planner.schedule().empty());

  ASSERT_TRUE(g.stepUntil(
      [&] { return g.self()->completedUnitCount(UnitTypes::Protoss_Gateway) == 1; }, 2500));
  EXPECT_EQ(planner.mineralsSpent(), UnitTypes::Protoss_Gateway.mineralPrice()) << "paid once";
  EXPECT_EQ(g.dispatcher().countWithPending(UnitTypes::Protoss_Gateway), 1);
}

TEST(BuildPlannerInTheBot, ABuildingLostUnfinishedIsBuiltAgainAndThePlannerPaysForItAgain) {
  // An enemy kills the building under construction; its job builds it again on its site,
  // and the host takes the price twice: so must the planner's money.
  struct Case {
    const char* what;
    Race race;
    UnitType type;
    UnitType standing;  // what the type needs beside the start (None: nothing)
    TilePosition standingTile;
  };
  const Case cases[] = {
      {"a Protoss building, its Probe gone", Races::Protoss, UnitTypes::Protoss_Gateway,
       UnitTypes::Protoss_Pylon, kPylonTile},
      {"a Terran building, its SCV at work", Races::Terran, UnitTypes::Terran_Barracks,
       UnitTypes::None, {}},
      {"a Zerg building, its Drone turned into it", Races::Zerg, UnitTypes::Zerg_Spawning_Pool,
       UnitTypes::None, {}},
      {"a refinery, back to its geyser", Races::Terran, UnitTypes::Terran_Refinery,
       UnitTypes::None, {}},
      {"an add-on, its parent still standing", Races::Terran, UnitTypes::Terran_Machine_Shop,
       UnitTypes::Terran_Factory, {16, 14}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sim::GameOptions options;
    options.selfRace = c.race;
    options.enemyRace = Races::Random;
    BotGame g(options);
    // Only this request is bought: no workers for the miners.
    g.bot().getWorkerManager()->autoBuildWorkers = false;
    if (c.standing != UnitTypes::None) g.game.spawn(g.self(), c.standing, c.standingTile);
    BuildPlanner& planner = *g.bot().getBuildPlanner();
    Sim::SimPlayer* self = g.self();
    // What the host holds beyond what the planner counts in hand: the same whenever
    // everything the planner started has been paid to the host.
    auto beyondPlanner = [&] {
      return std::pair{self->minerals() - (self->gatheredMinerals() - planner.mineralsSpent()),
                       self->gas() - (self->gatheredGas() - planner.gasSpent())};
    };
    const auto before = beyondPlanner();
    // Enough for two, and for supply meanwhile.
    gatherMinerals(self, 2 * c.type.mineralPrice() + 200);
    self->gatheredGasCount += 2 * c.type.gasPrice();
    self->gasCount += 2 * c.type.gasPrice();
    planner.requestTotal(1, c.type, 99, TilePositions::None);

    const ConstructionJob* job = nullptr;
    ASSERT_TRUE(g.stepUntil(
        [&] {
          for (const ConstructionJob& j : g.construction().jobs())
            if (j.type == c.type) job = &j;
          return job && job->building;
        },
        1500));
    Unit* first = job->building;
    const TilePosition site = job->tile;
    g.step(10);
    ASSERT_FALSE(first->isCompleted());
    EXPECT_EQ(beyondPlanner(), before) << "paid once";

    // Enemy Zealots come and destroy it.
    std::vector<Unit*> zealots;
    const Position below = first->getPosition() + Position(0, c.type.tileHeight() * 16 + 24);
    for (int i = 0; i < 8; ++i)
      zealots.push_back(g.game.spawnAt(g.game.enemyPlayer(), UnitTypes::Protoss_Zealot, below));
    g.step();
    for (Unit* zealot : zealots) EXPECT_TRUE(zealot->attackUnit(first));
    ASSERT_TRUE(g.stepUntil(
        [&] { return !first->exists() || first->getType() != c.type; }, 2000));
    for (Unit* zealot : zealots)
      if (zealot->exists()) g.game.kill(zealot);

    // Built again on its site, and paid twice as the planner counts.
    ASSERT_TRUE(g.stepUntil([&] { return job->building && job->building->exists(); }, 2000));
    if (!c.type.isAddon()) {
      EXPECT_EQ(job->tile, site);
    }
    g.step(10);
    EXPECT_EQ(beyondPlanner(), before) << "paid twice";
    ASSERT_TRUE(g.stepUntil([&] { return g.construction().pendingCount(c.type) == 0; }, 3000));
    EXPECT_EQ(self->completedUnitCount(c.type), 1);
    EXPECT_EQ(beyondPlanner(), before);
  }
}
