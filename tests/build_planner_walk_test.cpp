// The build planner's walk over its schedule in the simulated game: the timeline's verdict,
// starts through the dispatcher and the tech and upgrade managers, busy producers, refused
// starts, research and levels paid for once, and planners of two games in one process. Games
// on the open 64 x 64 map with self (Protoss unless named) at the top-left start (4, 6).

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "host/BWAPI.h"
#include "support/BuildPlannerGame.h"

using namespace BWAPI;
using testing_support::emptyStart;
using testing_support::PlannerGame;
using testing_support::requestIn;

namespace {

// Drives a BuildPlanner inside a PlannerGame and checks how its requests turn into started work,
// using its schedule, its resource timeline, its spent counters and its busy marks. Each test
// builds its own game and spawns the units it needs. It then gives resources and files requests
// through requestTotal, requestExtra, requestResearch or requestUpgrade. Next it calls replan,
// calls update or steps frames. Finally it inspects the planner and the construction, production,
// tech and upgrade managers. Table-driven tests build a fresh game for every case, so no
// reservation, busy mark or queued work carries over from one case to the next.
constexpr TilePosition kStart{4, 6};
constexpr TilePosition kPylonTile{12, 12};  // powers sites near the start

// Counts the schedule entries whose tech equals the one asked for. A result of 1 after several
// identical research requests shows that they merged into a single task.
int tasksFor(const BuildPlanner& planner, TechType tech) {
  int n = 0;
  for (const ScheduledTask& task : planner.schedule()) n += task.tech == tech ? 1 : 0;
  return n;
}

// Does the same for upgrades, so repeated upgrade requests can be shown to share one task.
int tasksFor(const BuildPlanner& planner, UpgradeType upgrade) {
  int n = 0;
  for (const ScheduledTask& task : planner.schedule()) n += task.upgrade == upgrade ? 1 : 0;
  return n;
}

// Keeps everything else from emptyStart and only turns on the starting units; the first test
// relies on these being a Nexus and four Probes.
Sim::GameOptions withStartingUnits() {
  Sim::GameOptions options = emptyStart();
  options.startingUnits = true;
  return options;
}

}  // namespace

// --- The road of one request ------------------------------------------------------------------

TEST(BuildPlannerWalk, AGatewayIsPlannedOnAProbeStartedWhenAffordableAndBuilt) {
  PlannerGame g(withStartingUnits());  // a Nexus and four Probes
  g.spawn(UnitTypes::Protoss_Pylon, kPylonTile);
  // Asks for one Gateway in all at priority 99 and gives no tile, so the construction job later
  // takes kStart as its goal tile.
  g.planner->requestTotal(1, UnitTypes::Protoss_Gateway, 99, TilePositions::None);

  // Planned on a free Probe at once; nothing gathered, so it waits with its price reserved.
  g.frames();
  ASSERT_EQ(g.planner->schedule().size(), 1u);
  // Held by value because later updates rewrite the schedule; by the next check it is already
  // empty.
  const ScheduledTask task = g.planner->schedule().front();
  EXPECT_EQ(task.type, UnitTypes::Protoss_Gateway);
  ASSERT_NE(task.builder, nullptr);
  Unit* probe = task.builder->unit;
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->getType(), UnitTypes::Protoss_Probe);
  // The task is due at once because a Probe is free, so there is no wait for a producer.
  EXPECT_EQ(task.frame, g.now());
  EXPECT_EQ(task.priority, 99);
  // Only the affordability check is pushed 264 frames out; the reservation checked next stays at
  // task.frame.
  EXPECT_EQ(g.planner->priceTestFrame(task), task.frame + 264) << "a worker walks to the site";
  // Exactly one reservation exists: 150 minerals and no gas, booked at the task frame.
  EXPECT_EQ(g.planner->timeline().entries(), (ResourceTimeline::Entries{{task.frame, {150, 0}}}));
  // Nothing reaches construction while the price is still unpaid.
  EXPECT_TRUE(g.managers.construction().jobs().empty());

  // Gathered minerals pay for it on the next update.
  g.giveResources(150);
  g.frames();
  const int startFrame = g.now();
  EXPECT_TRUE(g.planner->schedule().empty());
  ASSERT_EQ(g.managers.construction().jobs().size(), 1u);
  EXPECT_EQ(g.managers.construction().jobs().front().type, UnitTypes::Protoss_Gateway);
  EXPECT_EQ(g.managers.construction().jobs().front().goalTile, kStart) << "the request's seed";
  // Starting the task marks its Probe busy for 144 frames from the start frame.
  EXPECT_EQ(g.planner->busyUntil(probe), startFrame + 144);
  EXPECT_EQ(g.planner->mineralsSpent(), 150);
  EXPECT_EQ(g.planner->gasSpent(), 0);
  // The started job now counts as planned, which is why the request wants nothing more.
  EXPECT_EQ(g.planner->plannedCount(UnitTypes::Protoss_Gateway), 1);

  // The Gateway stands; its request is pruned and nothing more is planned or paid.
  ASSERT_TRUE(g.frameUntil(
      [&] { return g.self()->completedUnitCount(UnitTypes::Protoss_Gateway) == 1; }, 2500));
  // One more replan interval, so the request is revisited after the Gateway is complete.
  g.frames(BuildPlanner::kReplanIntervalFrames);
  EXPECT_TRUE(g.planner->schedule().empty());
  // The tier at 99 may be dropped once it is empty, so count() guards the call to at().
  EXPECT_EQ(g.planner->tiers().count(99) ? g.planner->tiers().at(99).units.size() : 0u, 0u);
  // Still 150: the finished Gateway is not bought a second time.
  EXPECT_EQ(g.planner->mineralsSpent(), 150);
}

TEST(BuildPlannerWalk, AProducerGivenATaskIsNotPlannedOnFor144Frames) {
  PlannerGame g;
  g.spawn(UnitTypes::Protoss_Nexus, kStart);
  g.spawn(UnitTypes::Protoss_Pylon, kPylonTile);
  Unit* gateway = g.spawn(UnitTypes::Protoss_Gateway, {16, 12});
  // 100 minerals pay for one Zealot, so one of the two extras starts and the other is left to
  // plan.
  g.giveResources(100);
  g.planner->requestExtra(2, UnitTypes::Protoss_Zealot, 90, TilePositions::None);
  g.planner->update();
  const int startFrame = g.now();
  ASSERT_EQ(g.planner->mineralsSpent(), 100);
  EXPECT_EQ(g.planner->busyUntil(gateway), startFrame + 144);
  // Replanning right after the start leaves the second Zealot only the same Gateway, so its task
  // moves to that Gateway's busy mark.
  g.planner->replan();
  ASSERT_EQ(g.planner->schedule().size(), 1u);
  EXPECT_EQ(g.planner->schedule().front().frame, startFrame + 144)
      << "busy although the Gateway is idle";
}

// --- The timeline ---------------------------------------------------------------------------

TEST(BuildPlannerWalk, ADueTaskStartsOnlyIfTheTasksBeforeItStillFit) {
  // A Probe asked for first waits 200 frames for its busy Nexus, its 50 minerals reserved
  // then; a Zealot asked for after it is due now on a free Gateway.
  struct Case {
    const char* what;
    bool probeFirst;
    int gathered;
    bool zealotStarted;
  };
  // A Zealot costs 100. In the second case, 100 covers the Zealot alone but not the Zealot plus
  // the Probe's 50 booked ahead of it, so the Zealot is held back. In the third case, 150 covers
  // both.
  const Case cases[] = {
      {"alone, with its price in hand", false, 100, true},
      {"behind a reservation that the money does not cover as well", true, 100, false},
      {"behind a reservation, with money for both", true, 150, true},
  };
  for (const Case& c : cases) {
    PlannerGame g;
    Sim::SimUnit* nexus = g.spawn(UnitTypes::Protoss_Nexus, kStart);
    // The Nexus stays busy training for 200 frames, so a Probe task lands at now + 200.
    nexus->remainingTrainFrames = 200;
    g.spawn(UnitTypes::Protoss_Gateway, {16, 12});
    g.giveResources(c.gathered);
    // The Probe's priority of 95 is above the Zealot's 90, so its reservation counts ahead of the
    // Zealot.
    if (c.probeFirst) g.planner->requestExtra(1, UnitTypes::Protoss_Probe, 95, TilePositions::None);
    g.planner->requestExtra(1, UnitTypes::Protoss_Zealot, 90, TilePositions::None);
    g.planner->update();
    EXPECT_EQ(g.planner->mineralsSpent(), c.zealotStarted ? 100 : 0) << c.what;
    EXPECT_EQ(g.tasksOf(UnitTypes::Protoss_Zealot).size(), c.zealotStarted ? 0u : 1u) << c.what;
    if (c.probeFirst) {
      // The Probe's reservation sits at now + 200 whether or not the Zealot started.
      EXPECT_EQ(g.planner->timeline().entries().at(g.now() + 200), (std::pair<int, int>{50, 0}))
          << c.what;
    }
  }
}

TEST(BuildPlannerWalk, OnlyAWorkerBuiltTaskIsPricedAfterTheWalkToItsSite) {
  PlannerGame g;
  Unit* nexus = g.spawn(UnitTypes::Protoss_Nexus, kStart);
  // This Probe is the only worker, so the Pylon is planned on it.
  g.spawn(UnitTypes::Protoss_Probe, {4, 12});
  Sim::SimUnit* gateway = g.spawn(UnitTypes::Protoss_Gateway, {16, 12});
  // The Gateway is busy for 40 frames, so the Zealot task is due at now + 40.
  gateway->remainingTrainFrames = 40;
  g.planner->requestExtra(1, UnitTypes::Protoss_Pylon, 90, TilePositions::None);
  g.planner->requestExtra(1, UnitTypes::Protoss_Zealot, 90, TilePositions::None);
  g.planner->requestExtra(1, UnitTypes::Protoss_Probe, 90, TilePositions::None);
  g.planner->replan();
  ASSERT_EQ(g.planner->schedule().size(), 3u);
  for (const ScheduledTask& task : g.planner->schedule()) {
    // A task dated before now is tested from now.
    const int start = std::max(task.frame, g.now());
    // Of the three tasks, only the Pylon is built by a worker; the Zealot and the Probe come from
    // producers.
    const bool byWorker = task.type == UnitTypes::Protoss_Pylon;
    EXPECT_EQ(g.planner->priceTestFrame(task), byWorker ? start + 264 : start)
        << task.type.getName();
  }
  EXPECT_EQ(g.tasksOf(UnitTypes::Protoss_Zealot).front().frame, g.now() + 40);
  // The Probe task is planned on the Nexus.
  EXPECT_EQ(g.tasksOf(UnitTypes::Protoss_Probe).front().builder->unit, nexus);
}

TEST(BuildPlannerWalk, ATaskThatNeedsAnAddOnIsDispatchedForAProducerWithOne) {
  PlannerGame g(emptyStart(Races::Terran));
  g.spawn(UnitTypes::Terran_Command_Center, kStart);
  g.spawn(UnitTypes::Terran_Supply_Depot, {20, 4});
  Sim::SimUnit* factory = g.spawn(UnitTypes::Terran_Factory, {20, 20});
  // Only the first Factory gets a Machine Shop; the one at (20, 30) has none.
  factory->addon = g.spawn(UnitTypes::Terran_Machine_Shop, {24, 21});
  g.spawn(UnitTypes::Terran_Factory, {20, 30});
  g.giveResources(1000, 1000);
  g.planner->requestExtra(1, UnitTypes::Terran_Siege_Tank_Tank_Mode, 90, TilePositions::None);
  g.planner->requestExtra(1, UnitTypes::Terran_Vulture, 90, TilePositions::None);
  g.planner->update();
  // Both requests end up in the Factory production queue.
  const std::list<ProductionItem> queued =
      g.managers.production().queueOf(UnitTypes::Terran_Factory);
  ASSERT_EQ(queued.size(), 2u);
  EXPECT_EQ(queued.front().type, UnitTypes::Terran_Siege_Tank_Tank_Mode) << "its own category";
  // The tank needs the add-on, so it is queued without withoutAddon; the Vulture is flagged
  // withoutAddon.
  EXPECT_FALSE(queued.front().withoutAddon);
  EXPECT_EQ(queued.back().type, UnitTypes::Terran_Vulture);
  EXPECT_TRUE(queued.back().withoutAddon);
}

// --- Refused starts ---------------------------------------------------------------------------

TEST(BuildPlannerWalk, ARefusedStartCostsNothingMarksNothingAndKeepsItsRequest) {
  // A tank in tank mode is the producer of the siege mode type but produces nothing: the
  // dispatcher refuses it every time.
  const UnitType siegeMode = UnitTypes::Terran_Siege_Tank_Siege_Mode;
  PlannerGame g(emptyStart(Races::Terran));
  g.spawn(UnitTypes::Terran_Command_Center, kStart);
  g.spawn(UnitTypes::Terran_Supply_Depot, {20, 4});
  g.spawn(UnitTypes::Terran_Barracks, {20, 20});
  Unit* tank = g.spawn(UnitTypes::Terran_Siege_Tank_Tank_Mode, {30, 30});
  // Enough for the Marine and the refused tank, or, were the refusal paid, for both at once.
  g.giveResources(siegeMode.mineralPrice() + 100, siegeMode.gasPrice());
  // Priority 300 is above the Marine's 90, so the tank's task is dealt with first and its refusal
  // must not use up the Marine's money.
  g.planner->requestExtra(1, siegeMode, 300, TilePositions::None);
  g.planner->requestExtra(1, UnitTypes::Terran_Marine, 90, TilePositions::None);
  g.planner->replan();
  ASSERT_EQ(g.tasksOf(siegeMode).size(), 1u);
  // The tank in tank mode is chosen as the producer.
  ASSERT_EQ(g.tasksOf(siegeMode).front().builder->unit, tank);

  g.frames();
  // 0 means that no busy mark was set on the tank.
  EXPECT_EQ(g.planner->busyUntil(tank), 0);
  EXPECT_EQ(g.planner->gasSpent(), 0);
  EXPECT_EQ(g.planner->mineralsSpent(), 50) << "the Marine, with the money left whole";
  EXPECT_EQ(g.managers.production().queueOf(UnitTypes::Terran_Barracks).size(), 1u);
  const BuildRequest* request = requestIn(*g.planner, 300, siegeMode);
  ASSERT_NE(request, nullptr);
  // The request still wants one siege mode tank.
  EXPECT_EQ(g.planner->remainingCount(*request, -1), 1);

  // Planned and refused again at every replan, never paid for.
  g.frames(3 * BuildPlanner::kReplanIntervalFrames);
  EXPECT_EQ(g.planner->gasSpent(), 0);
  EXPECT_EQ(g.planner->mineralsSpent(), 50);
  ASSERT_NE(requestIn(*g.planner, 300, siegeMode), nullptr);
  // No siege mode is ever pending in the production manager.
  EXPECT_EQ(g.managers.production().pendingCount(siegeMode), 0);
}

TEST(BuildPlannerWalk, ABuildingGivenUpIsPlannedAgainAndItsPriceGivenBack) {
  // Every tile is promised to others, so the Gateway never finds a site and is given up.
  struct Case {
    const char* what;
    int total;  // 0: one extra at the seed instead
    int remaining;
    bool extraAtSeed;
  };
  const Case cases[] = {
      {"an extra comes back at its seed", 0, 1, true},
      {"a total met by the job comes back as an extra", 1, 1, true},
      {"a total still short wants it again by itself, and no more", 2, 2, false},
  };
  const TilePosition seed{20, 30};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlannerGame g(withStartingUnits());
    g.spawn(UnitTypes::Protoss_Pylon, kPylonTile);
    g.managers.sites().reserveArea({0, 0}, 64, 64);
    g.giveResources(150);  // one Gateway
    if (c.total > 0)
      g.planner->requestTotal(c.total, UnitTypes::Protoss_Gateway, 70, seed);
    else
      g.planner->requestExtra(1, UnitTypes::Protoss_Gateway, 70, seed);
    // Within 10 frames the job is handed to construction and paid for.
    ASSERT_TRUE(g.frameUntil([&] { return !g.managers.construction().jobs().empty(); }, 10));
    EXPECT_EQ(g.planner->mineralsSpent(), 150);
    // The money goes elsewhere meanwhile, so that nothing is started again at once.
    g.self()->gatheredMineralCount -= 150;
    g.self()->mineralCount -= 150;

    // Waits past kGiveUpIdleFrames so that the construction manager gives the job up.
    ASSERT_TRUE(g.frameUntil([&] { return g.managers.construction().jobs().empty(); },
                             ConstructionManager::kGiveUpIdleFrames + 10));
    EXPECT_EQ(g.planner->mineralsSpent(), 0) << "never placed, never paid";
    const BuildRequest* request = requestIn(*g.planner, 70, UnitTypes::Protoss_Gateway);
    ASSERT_NE(request, nullptr);
    // With total 1, the job alone met the total, so the unit comes back as one extra at the seed.
    // With total 2, the total itself still wants two, so no extra is added.
    EXPECT_EQ(g.planner->remainingCount(*request, -1), c.remaining);
    if (c.extraAtSeed) {
      EXPECT_EQ(request->extraCounts, (std::map<TilePosition, int>{{seed, 1}}));
    } else {
      EXPECT_TRUE(request->extraCounts.empty());
    }
  }
}

TEST(BuildPlannerWalk, APylonAskedForPowerIsPlannedAtTheNeedingPriorityAndTile) {
  PlannerGame g(withStartingUnits());
  g.spawn(UnitTypes::Protoss_Pylon, kPylonTile);
  // Every site the Pylon powers is promised to others.
  g.managers.sites().reserveArea({0, 0}, 26, 22);
  g.giveResources(150);
  // The Forge is asked for at priority 77 with no tile; the Pylon that is asked for later must
  // carry the same priority.
  g.planner->requestExtra(1, UnitTypes::Protoss_Forge, 77, TilePositions::None);
  ASSERT_TRUE(g.frameUntil([&] { return !g.managers.construction().jobs().empty(); }, 10));
  const ConstructionJob& forge = g.managers.construction().jobs().front();
  // Waits until the Forge job records a power site, allowing kPowerPatienceFrames plus 30 frames.
  ASSERT_TRUE(g.frameUntil([&] { return forge.powerSite != TilePositions::None; },
                           ConstructionManager::kPowerPatienceFrames + 30));
  // Filed in the same frame's planner update.
  const BuildRequest* pylon = requestIn(*g.planner, 77, UnitTypes::Protoss_Pylon);
  ASSERT_NE(pylon, nullptr);
  ASSERT_EQ(pylon->extraCounts.size(), 1u);
  // One Pylon is asked for at a single tile.
  EXPECT_EQ(pylon->extraCounts.begin()->second, 1);
  const TilePosition at = pylon->extraCounts.begin()->first;
  EXPECT_TRUE(g.managers.sites().canPlaceWithSpace(at, UnitTypes::Protoss_Pylon));

  // Bought, placed and built where asked; then the Forge has its site.
  g.giveResources(100);
  ASSERT_TRUE(g.frameUntil(
      [&] { return g.self()->completedUnitCount(UnitTypes::Protoss_Pylon) == 2; }, 2000));
  EXPECT_NE(testing_support::buildingOn(g.game(), at, UnitTypes::Protoss_Pylon), nullptr);
  // Within one siting period, the Forge is given its tile.
  ASSERT_TRUE(g.frameUntil([&] { return forge.tile != TilePositions::None; },
                           ConstructionManager::kSitingPeriodFrames + 1));
}

TEST(BuildPlannerWalk, AnUpgradeLevelBeyondTheMaximumIsRefusedWithoutCost) {
  PlannerGame g;
  g.spawn(UnitTypes::Protoss_Nexus, kStart);
  Unit* citadel = g.spawn(UnitTypes::Protoss_Citadel_of_Adun, {16, 12});
  ASSERT_TRUE(g.upgrades->queueUpgrade(UpgradeTypes::Leg_Enhancements));  // its only level
  g.giveResources(1000, 1000);
  // Asks for level 2 of an upgrade that has only one level, with plenty of money on hand.
  g.planner->requestUpgrade(2, UpgradeTypes::Leg_Enhancements, 90);
  g.planner->update();
  EXPECT_EQ(g.planner->mineralsSpent(), 0);
  EXPECT_EQ(g.planner->gasSpent(), 0);
  // The Citadel is never marked busy for the refused level.
  EXPECT_EQ(g.planner->busyUntil(citadel), 0);
}

// --- Research and levels paid for once ----------------------------------------------------------

TEST(BuildPlannerWalk, ATechAskedForTwiceIsStartedAndPaidOnce) {
  PlannerGame g;
  g.spawn(UnitTypes::Protoss_Nexus, kStart);
  g.spawn(UnitTypes::Protoss_Templar_Archives, {16, 12});
  g.spawn(UnitTypes::Protoss_Templar_Archives, {16, 20});
  g.giveResources(1000, 1000);
  g.planner->requestResearch(TechTypes::Psionic_Storm, 90);
  g.planner->requestResearch(TechTypes::Psionic_Storm, 90);
  // Three requests in two tiers, all for the same tech.
  g.planner->requestResearch(TechTypes::Psionic_Storm, 80);
  g.planner->replan();
  EXPECT_EQ(tasksFor(*g.planner, TechTypes::Psionic_Storm), 1) << "one task for one tech";
  // Three replan intervals leave room for any second start to happen.
  g.frames(3 * BuildPlanner::kReplanIntervalFrames);
  EXPECT_EQ(g.planner->mineralsSpent(), TechTypes::Psionic_Storm.mineralPrice());
  EXPECT_EQ(g.planner->gasSpent(), TechTypes::Psionic_Storm.gasPrice());
  // The research is either still queued at an Archives or already under way, and there is one of
  // it in all.
  EXPECT_EQ(g.tech->queueOf(UnitTypes::Protoss_Templar_Archives).size() +
                (g.self()->isResearching(TechTypes::Psionic_Storm) ? 1u : 0u),
            1u);
}

TEST(BuildPlannerWalk, ResearchAlreadyDoneUnderWayOrQueuedIsNotPlanned) {
  struct Case {
    const char* what;
    std::function<void(PlannerGame&)> before;
  };
  const Case cases[] = {
      {"researched", [](PlannerGame& g) { g.self()->researched.insert(TechTypes::Psionic_Storm); }},
      {"under research",
       [](PlannerGame& g) { g.self()->researching.insert(TechTypes::Psionic_Storm); }},
      {"queued by typed text",
       [](PlannerGame& g) { g.tech->queueResearch(TechTypes::Psionic_Storm); }},
  };
  for (const Case& c : cases) {
    PlannerGame g;
    g.spawn(UnitTypes::Protoss_Nexus, kStart);
    g.spawn(UnitTypes::Protoss_Templar_Archives, {16, 12});
    g.giveResources(1000, 1000);
    // Sets the tech's state before the request is filed and planned.
    c.before(g);
    g.planner->requestResearch(TechTypes::Psionic_Storm, 90);
    g.planner->update();
    EXPECT_EQ(tasksFor(*g.planner, TechTypes::Psionic_Storm), 0) << c.what;
    EXPECT_EQ(g.planner->mineralsSpent(), 0) << c.what;
    // The tier at 90 must still exist here, with its research list emptied.
    EXPECT_TRUE(g.planner->tiers().at(90).research.empty()) << c.what << ": pruned";
  }
}

TEST(BuildPlannerWalk, AWaitingResearchTaskPaidForMeanwhileLeavesUnpaid) {
  PlannerGame g;
  g.spawn(UnitTypes::Protoss_Nexus, kStart);
  g.spawn(UnitTypes::Protoss_Templar_Archives, {16, 12});
  g.planner->requestResearch(TechTypes::Psionic_Storm, 90);
  g.planner->update();  // nothing gathered: the task waits
  ASSERT_EQ(tasksFor(*g.planner, TechTypes::Psionic_Storm), 1);
  g.tech->queueResearch(TechTypes::Psionic_Storm);  // typed as text meanwhile
  g.giveResources(1000, 1000);
  // Resources arrive only after the research was queued, so the update that follows must drop the
  // waiting task instead of paying for it.
  g.game().step();
  g.planner->update();
  EXPECT_EQ(tasksFor(*g.planner, TechTypes::Psionic_Storm), 0);
  EXPECT_EQ(g.planner->mineralsSpent(), 0);
}

TEST(BuildPlannerWalk, OneUpgradeLevelAskedForInTwoTiersIsQueuedAndPaidOnce) {
  PlannerGame g;
  g.spawn(UnitTypes::Protoss_Nexus, kStart);
  g.spawn(UnitTypes::Protoss_Forge, {16, 12});
  g.spawn(UnitTypes::Protoss_Forge, {16, 20});
  g.giveResources(1000, 1000);
  const UpgradeType weapons = UpgradeTypes::Protoss_Ground_Weapons;
  g.planner->requestUpgrade(1, weapons, 90);
  // Level 1 is asked for in both tier 90 and tier 80.
  g.planner->requestUpgrade(1, weapons, 80);
  g.planner->replan();
  EXPECT_EQ(tasksFor(*g.planner, weapons), 1);
  g.frames(3 * BuildPlanner::kReplanIntervalFrames);
  EXPECT_EQ(g.upgrades->plannedLevel(weapons), 1);
  // mineralPriceBase is the price of level 1, paid only once.
  EXPECT_EQ(g.planner->mineralsSpent(), weapons.mineralPriceBase());
  EXPECT_EQ(g.planner->tiers().count(90), 0u) << "pruned, then dropped when empty";
  EXPECT_EQ(g.planner->tiers().count(80), 0u);
}

TEST(BuildPlannerWalk, AnUpgradeToLevelTwoQueuesBothLevelsOneReplanAfterTheOther) {
  PlannerGame g;
  g.spawn(UnitTypes::Protoss_Nexus, kStart);
  g.spawn(UnitTypes::Protoss_Forge, {16, 12});
  g.spawn(UnitTypes::Protoss_Forge, {16, 20});
  g.spawn(UnitTypes::Protoss_Templar_Archives, {16, 28});
  g.giveResources(1000, 1000);
  const UpgradeType weapons = UpgradeTypes::Protoss_Ground_Weapons;
  g.planner->requestUpgrade(2, weapons, 90);
  g.planner->update();
  EXPECT_EQ(g.upgrades->plannedLevel(weapons), 1);
  // 100 minerals is the price of level 1; level 2 is not queued in the same update.
  EXPECT_EQ(g.planner->mineralsSpent(), 100);
  g.frames(2 * BuildPlanner::kReplanIntervalFrames);
  EXPECT_EQ(g.upgrades->plannedLevel(weapons), 2);
  // Level 2 follows after a later replan at 150, bringing the total to 250.
  EXPECT_EQ(g.planner->mineralsSpent(), 100 + 150) << "level 2 costs base + factor";
  // Two more intervals show that no further level is queued or paid for.
  g.frames(2 * BuildPlanner::kReplanIntervalFrames);
  EXPECT_EQ(g.upgrades->plannedLevel(weapons), 2) << "no third level";
  EXPECT_EQ(g.planner->mineralsSpent(), 250);
}

// --- Two games in one process ----------------------------------------------------------------

TEST(BuildPlannerWalk, TwoGamesInOneProcessPlanAlike) {
  struct Outcome {
    Unit* probe = nullptr;
    // Starts at -1, so a value that was never recorded differs from a real 0.
    int busyAtStart = -1;
    std::vector<int> frames;
  };
  // Each call builds and tears down its own PlannerGame, so the second call sees whatever the
  // first one left in the process.
  auto play = [] {
    Outcome out;
    PlannerGame g(withStartingUnits());
    g.spawn(UnitTypes::Protoss_Pylon, kPylonTile);
    out.probe = testing_support::firstOfType(g.self(), UnitTypes::Protoss_Probe);
    // Read before any request is filed: a fresh planner's busy mark for this Probe.
    out.busyAtStart = g.planner->busyUntil(out.probe);
    g.giveResources(150);
    g.planner->requestTotal(1, UnitTypes::Protoss_Gateway, 99, TilePositions::None);
    g.planner->requestExtra(1, UnitTypes::Protoss_Pylon, 90, TilePositions::None);
    g.frames();  // the Gateway starts on a Probe, marking it busy
    // Records the frames of tasks still scheduled after the first update, and then again after one
    // replan interval.
    for (const ScheduledTask& task : g.planner->schedule()) out.frames.push_back(task.frame);
    g.frames(BuildPlanner::kReplanIntervalFrames);
    for (const ScheduledTask& task : g.planner->schedule()) out.frames.push_back(task.frame);
    return out;
  };
  const Outcome first = play();
  const Outcome second = play();
  EXPECT_EQ(second.busyAtStart, 0) << "a new planner starts without busy marks";
  // Both runs must schedule the same tasks at the same frames.
  EXPECT_EQ(second.frames, first.frames);
}
