// The build planner's requests, counts, pruning and replan: what the schedule holds after a
// replan, tier by tier. Games on the open 64 x 64 map, self (Protoss unless named) at the
// top-left start (4, 6) without starting units; the walk that starts tasks has nothing to
// spend unless a test gives resources.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "host/BWAPI.h"
#include "support/BuildPlannerGame.h"

using namespace BWAPI;
using testing_support::emptyStart;
using testing_support::PlannerGame;
using testing_support::requestIn;

namespace {

// This is self's start location on this map; requests without a seed are expected to be counted
// here.
constexpr TilePosition kStart{4, 6};
// These are two seed tiles for extra counts. The extraCounts map walks them in key order, and the
// seed-taking tests rely on that order.
constexpr TilePosition kTileA{10, 30};
constexpr TilePosition kTileB{12, 5};  // after A: x first

// The types, techs and upgrades of the schedule, named, in order, with their priorities.
std::vector<std::string> scheduleNames(const BuildPlanner& planner) {
  // Each task is named by the first of unit type, tech and upgrade that isn't None, plus its
  // priority. For example, a Zealot task at 90 gives "Protoss_Zealot@90".
  std::vector<std::string> names;
  for (const ScheduledTask& task : planner.schedule()) {
    const std::string& name = task.type != UnitTypes::None   ? task.type.getName()
                              : task.tech != TechTypes::None ? task.tech.getName()
                                                             : task.upgrade.getName();
    names.push_back(name + "@" + std::to_string(task.priority));
  }
  return names;
}

// A Protoss base: a Nexus with Probes.
void protossBase(PlannerGame& g, int probes) {
  // The Nexus sits on the start location and the Probes stand in a row at y 12 from x 4, so two
  // Probes take (4, 12) and (5, 12).
  g.spawn(UnitTypes::Protoss_Nexus, kStart);
  for (int i = 0; i < probes; ++i) g.spawn(UnitTypes::Protoss_Probe, {4 + i, 12});
}

}  // namespace

// --- Requests and counts --------------------------------------------------------------------

TEST(BuildPlanner, ASecondTotalAtOnePriorityReplacesTheFirstAndAnotherPriorityAddsOne) {
  // A total at a priority that already has one replaces its wanted total and seed, so 5 at kTileB
  // wins over 3 at kTileA. The total at 70 becomes a request of its own.
  PlannerGame g;
  g.planner->requestTotal(3, UnitTypes::Protoss_Zealot, 80, kTileA);
  g.planner->requestTotal(5, UnitTypes::Protoss_Zealot, 80, kTileB);
  g.planner->requestTotal(2, UnitTypes::Protoss_Zealot, 70, TilePositions::None);
  const BuildRequest* first = requestIn(*g.planner, 80, UnitTypes::Protoss_Zealot);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->wantedTotal, 5);
  EXPECT_EQ(first->seed, kTileB);
  EXPECT_TRUE(first->extraCounts.empty());
  const BuildRequest* second = requestIn(*g.planner, 70, UnitTypes::Protoss_Zealot);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->wantedTotal, 2);
  EXPECT_EQ(second->seed, kStart) << "no seed: the own start location";
  // There is one tier per priority, here 80 and 70.
  EXPECT_EQ(g.planner->tiers().size(), 2u);
  // Within a tier, requests are grouped by the type that makes them, so the Zealot request sits
  // under Gateway.
  EXPECT_EQ(g.planner->tiers().at(80).units.count(UnitTypes::Protoss_Gateway), 1u)
      << "filed under the producer type";
}

TEST(BuildPlanner, ExtraCountsAddUpBySeedAndAreTakenInTileOrder) {
  PlannerGame g;
  g.spawn(UnitTypes::Protoss_Pylon, {30, 30});  // existing Pylons satisfy no extra count
  g.planner->requestExtra(2, UnitTypes::Protoss_Pylon, 90, kTileA);
  g.planner->requestExtra(1, UnitTypes::Protoss_Pylon, 90, kTileB);
  BuildRequest request = *requestIn(*g.planner, 90, UnitTypes::Protoss_Pylon);
  const std::map<TilePosition, int> expected{{kTileA, 2}, {kTileB, 1}};
  EXPECT_EQ(request.extraCounts, expected);
  EXPECT_EQ(request.seed, TilePositions::None) << "only extras: no seed of its own";
  // Both counts give 3. With a wanted total of 0 the count has nothing to lower, and the extras 2
  // + 1 are added whatever the count is.
  EXPECT_EQ(g.planner->remainingCount(request, -1), 3);
  EXPECT_EQ(g.planner->remainingCount(request, 50), 3);

  // With no tile given, the smallest tile is taken and its count lowered by one, and its entry is
  // removed at zero. So kTileA comes twice (2 to 0), then kTileB (1 to 0).
  EXPECT_EQ(g.planner->takeSeedTile(request, TilePositions::None), kTileA);
  EXPECT_EQ(g.planner->takeSeedTile(request, TilePositions::None), kTileA);
  EXPECT_EQ(g.planner->takeSeedTile(request, TilePositions::None), kTileB);
  EXPECT_TRUE(request.extraCounts.empty());
  EXPECT_EQ(g.planner->takeSeedTile(request, TilePositions::None), TilePositions::None)
      << "no extras left: the request's seed";
}

TEST(BuildPlanner, TakingAGivenSeedTileUsesUpOnlyThatTilesCount) {
  PlannerGame g;
  BuildRequest request(UnitTypes::Protoss_Pylon);
  request.extraCounts = {{kTileA, 1}, {kTileB, 2}};
  // A tile with no entry comes back as given and leaves the map unchanged.
  EXPECT_EQ(g.planner->takeSeedTile(request, {1, 1}), (TilePosition{1, 1})) << "no such entry";
  EXPECT_EQ(request.extraCounts.size(), 2u);
  EXPECT_EQ(g.planner->takeSeedTile(request, kTileB), kTileB);
  // kTileB goes from 2 to 1 and keeps its entry, while kTileA goes from 1 to 0 and loses it.
  EXPECT_EQ(request.extraCounts.at(kTileB), 1);
  EXPECT_EQ(g.planner->takeSeedTile(request, kTileA), kTileA);
  EXPECT_EQ(request.extraCounts.count(kTileA), 0u);
}

TEST(BuildPlanner, AnExtraRequestWithoutSeedIsCountedAtTheStartLocation) {
  PlannerGame g;
  // TilePositions::Unknown is treated as no seed: the extra is counted at the start location, and
  // the request's own seed stays None.
  g.planner->requestExtra(1, UnitTypes::Protoss_Zealot, 300, TilePositions::Unknown);
  const BuildRequest* request = requestIn(*g.planner, 300, UnitTypes::Protoss_Zealot);
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(request->extraCounts, (std::map<TilePosition, int>{{kStart, 1}}));
  EXPECT_EQ(request->seed, TilePositions::None);
}

TEST(BuildPlanner, RemainingCountIsTheTotalAboveTheCountPlusEveryExtra) {
  PlannerGame g;
  struct Case {
    int total;
    std::map<TilePosition, int> extras;
    int count;
    int remaining;
  };
  // Every case fits the rule: wanted total minus count, not below 0, plus the sum of the extras.
  // For example, total 3, count 1 and extras 2 and 1 give 2 + 3 = 5; total 3, count 1 and extra -2
  // give 2 - 2 = 0.
  const Case cases[] = {
      {0, {}, 0, 0},
      {5, {}, 2, 3},
      {5, {}, 7, 0},  // not below 0
      {0, {{kTileA, 2}}, 9, 2},
      {3, {{kTileA, 2}, {kTileB, 1}}, 1, 5},
      {3, {{kTileA, -2}}, 1, 0},  // a negative extra lowers the sum
  };
  for (const Case& c : cases) {
    BuildRequest request(UnitTypes::Protoss_Zealot);
    request.wantedTotal = c.total;
    request.extraCounts = c.extras;
    EXPECT_EQ(g.planner->remainingCount(request, c.count), c.remaining)
        << "total " << c.total << ", count " << c.count;
  }
}

TEST(BuildPlanner, PlannedCountAddsWhatEachTierWantsAboveTheRunningCount) {
  PlannerGame g;
  // One standing Gateway starts the running count at 1.
  g.spawn(UnitTypes::Protoss_Gateway, {20, 20});
  g.planner->requestTotal(5, UnitTypes::Protoss_Gateway, 80, TilePositions::None);
  g.planner->requestTotal(3, UnitTypes::Protoss_Gateway, 90, TilePositions::None);
  // The standing Gateway counts 1, four more reach the total of 5 at 80, and none more are needed
  // for the total of 3 at 90. Totals overlap; they do not add.
  EXPECT_EQ(g.planner->plannedCount(UnitTypes::Protoss_Gateway), 1 + 4 + 0);
  g.planner->requestExtra(2, UnitTypes::Protoss_Gateway, 95, TilePositions::None);
  // Extras add on top of the totals: 5 + 2.
  EXPECT_EQ(g.planner->plannedCount(UnitTypes::Protoss_Gateway), 1 + 4 + 0 + 2);
  ASSERT_TRUE(g.dispatcher().dispatch(UnitTypes::Protoss_Gateway, false, {30, 30}));
  // The dispatched Gateway joins the running count, so the sum stays at 7 instead of growing to 8.
  EXPECT_EQ(g.planner->plannedCount(UnitTypes::Protoss_Gateway), 2 + 3 + 0 + 2)
      << "a pending one counts once";
}

TEST(BuildPlanner, AHatcherysPlannedCountIncludesLairsAndHives) {
  PlannerGame g(emptyStart(Races::Zerg));
  g.spawn(UnitTypes::Zerg_Hatchery, {10, 10});
  g.spawn(UnitTypes::Zerg_Lair, {20, 10});
  g.spawn(UnitTypes::Zerg_Hive, {30, 10});
  g.planner->requestExtra(1, UnitTypes::Zerg_Hive, 50, TilePositions::None);
  // Hive counts the standing Hive plus the one extra. Lair counts the standing Lair plus both
  // Hives, giving 3. Hatchery counts the standing Hatchery plus the Lair and both Hives, giving 4.
  EXPECT_EQ(g.planner->plannedCount(UnitTypes::Zerg_Hive), 2);
  EXPECT_EQ(g.planner->plannedCount(UnitTypes::Zerg_Lair), 1 + 2);
  EXPECT_EQ(g.planner->plannedCount(UnitTypes::Zerg_Hatchery), 1 + 1 + 2);
}

TEST(BuildPlanner, NoneAndUnknownAreIgnoredAndEveryOtherRequestAsksForAReplan) {
  PlannerGame g;
  g.planner->update();  // replans: the next replan is 72 frames away
  const int next = g.planner->nextReplanFrame();
  ASSERT_EQ(next, g.now() + BuildPlanner::kReplanIntervalFrames);
  // None and Unknown of every kind add no tier and leave the replan frame as it was.
  g.planner->requestTotal(1, UnitTypes::None, 50, TilePositions::None);
  g.planner->requestExtra(1, UnitTypes::Unknown, 50, TilePositions::None);
  g.planner->requestResearch(TechTypes::None, 50);
  g.planner->requestResearch(TechTypes::Unknown, 50);
  g.planner->requestUpgrade(1, UpgradeTypes::None, 50);
  g.planner->requestUpgrade(1, UpgradeTypes::Unknown, 50);
  EXPECT_TRUE(g.planner->tiers().empty());
  EXPECT_EQ(g.planner->nextReplanFrame(), next);

  g.planner->requestResearch(TechTypes::Psionic_Storm, 50);
  // A valid request sets the next replan frame to 0, so the next update replans at once.
  EXPECT_EQ(g.planner->nextReplanFrame(), 0);
  g.planner->requestResearch(TechTypes::Psionic_Storm, 50);
  EXPECT_EQ(g.planner->tiers().at(50).research.size(), 2u) << "no search for an equal entry";
}

TEST(BuildPlanner, PruningDropsResearchPaidForAndLevelsPlannedAlready) {
  PlannerGame g;
  // Level 2 planned: entries for levels 1 and 2 are paid for, level 3 is still wanted.
  ASSERT_TRUE(g.upgrades->queueUpgrade(UpgradeTypes::Protoss_Ground_Weapons));
  ASSERT_TRUE(g.upgrades->queueUpgrade(UpgradeTypes::Protoss_Ground_Weapons));
  ASSERT_TRUE(g.tech->queueResearch(TechTypes::Psionic_Storm));
  // Stasis Field, already researched, and Recall, in progress, go straight into the player's sets;
  // both entries are expected to be dropped.
  g.self()->researched.insert(TechTypes::Stasis_Field);
  g.self()->researching.insert(TechTypes::Recall);
  PriorityTier tier;
  tier.research = {{TechTypes::Psionic_Storm, UpgradeTypes::None, 1},
                   {TechTypes::Stasis_Field, UpgradeTypes::None, 1},
                   {TechTypes::Recall, UpgradeTypes::None, 1},
                   {TechTypes::Hallucination, UpgradeTypes::None, 1},
                   {TechTypes::None, UpgradeTypes::Protoss_Ground_Weapons, 1},
                   {TechTypes::None, UpgradeTypes::Protoss_Ground_Weapons, 2},
                   {TechTypes::None, UpgradeTypes::Protoss_Ground_Weapons, 3},
                   {TechTypes::None, UpgradeTypes::Protoss_Ground_Armor, 1}};
  // pruneTier edits the tier in place, and the list below holds what survives, in the given order.
  g.planner->pruneTier(tier);
  std::vector<std::string> left;
  for (const ResearchRequest& entry : tier.research)
    left.push_back(entry.tech != TechTypes::None
                       ? entry.tech.getName()
                       : entry.upgrade.getName() + " " + std::to_string(entry.level));
  EXPECT_EQ(left, (std::vector<std::string>{"Hallucination", "Protoss_Ground_Weapons 3",
                                            "Protoss_Ground_Armor 1"}));
}

TEST(BuildPlanner, PruningDropsSatisfiedUnitRequestsAndEmptyGroups) {
  PlannerGame g;
  g.spawn(UnitTypes::Protoss_Gateway, {20, 20});
  g.spawn(UnitTypes::Protoss_Gateway, {20, 26});
  PriorityTier tier;
  // Gateways want a total of 2 with two standing, so they are satisfied and dropped. The Forge
  // wants 1 with none standing, so it is kept. Zealots want a total of 0 with an extra of 0, so
  // they are dropped, which empties the Gateway group and removes it.
  BuildRequest gateways(UnitTypes::Protoss_Gateway);
  gateways.wantedTotal = 2;  // two stand
  BuildRequest forge(UnitTypes::Protoss_Forge);
  forge.wantedTotal = 1;
  BuildRequest zealots(UnitTypes::Protoss_Zealot);
  zealots.wantedTotal = 0;
  zealots.extraCounts = {{kTileA, 0}};
  tier.units[UnitTypes::Protoss_Probe] = {{UnitTypes::Protoss_Gateway, gateways},
                                          {UnitTypes::Protoss_Forge, forge}};
  tier.units[UnitTypes::Protoss_Gateway] = {{UnitTypes::Protoss_Zealot, zealots}};
  g.planner->pruneTier(tier);
  ASSERT_EQ(tier.units.size(), 1u);
  ASSERT_EQ(tier.units.at(UnitTypes::Protoss_Probe).size(), 1u);
  EXPECT_EQ(tier.units.at(UnitTypes::Protoss_Probe).count(UnitTypes::Protoss_Forge), 1u);
}

// --- Replan ---------------------------------------------------------------------------------

TEST(BuildPlanner, TwoTiersAskingForTwoZealotsOnThreeGatewaysPlanTwoInTheHigherTier) {
  // Totals at two tiers overlap. The tier at 90 plans both Zealots, so the tier at 80, wanting the
  // same total of 2, adds none and the third Gateway stays free.
  PlannerGame g;
  g.spawn(UnitTypes::Protoss_Nexus, kStart);
  for (int i = 0; i < 3; ++i) g.spawn(UnitTypes::Protoss_Gateway, {20, 20 + 4 * i});
  g.planner->requestTotal(2, UnitTypes::Protoss_Zealot, 80, TilePositions::None);
  g.planner->requestTotal(2, UnitTypes::Protoss_Zealot, 90, TilePositions::None);
  g.planner->replan();
  EXPECT_EQ(scheduleNames(*g.planner),
            (std::vector<std::string>{"Protoss_Zealot@90", "Protoss_Zealot@90"}));
  for (const ScheduledTask& task : g.planner->schedule()) {
    EXPECT_EQ(task.frame, g.now());
    EXPECT_EQ(task.builder->type(), UnitTypes::Protoss_Gateway);
  }
  // Each task takes a different Gateway.
  EXPECT_NE(g.planner->schedule().front().builder, g.planner->schedule().back().builder);
}

TEST(BuildPlanner, ExtraCountsAtTwoTiersArePlannedInBoth) {
  PlannerGame g;
  g.spawn(UnitTypes::Protoss_Nexus, kStart);
  for (int i = 0; i < 3; ++i) g.spawn(UnitTypes::Protoss_Gateway, {20, 20 + 4 * i});
  // Extras add up across tiers to 2 + 2, but the three Gateways give only three slots: the higher
  // tier takes two and the tier at 80 gets the third.
  g.planner->requestExtra(2, UnitTypes::Protoss_Zealot, 90, TilePositions::None);
  g.planner->requestExtra(2, UnitTypes::Protoss_Zealot, 80, TilePositions::None);
  g.planner->replan();
  EXPECT_EQ(
      scheduleNames(*g.planner),
      (std::vector<std::string>{"Protoss_Zealot@90", "Protoss_Zealot@90", "Protoss_Zealot@80"}));
}

TEST(BuildPlanner, TheScheduleGoesByTierThenResearchBuildingsAndOtherUnits) {
  PlannerGame g;
  protossBase(g, 2);
  g.spawn(UnitTypes::Protoss_Gateway, {20, 20});
  g.spawn(UnitTypes::Protoss_Forge, {20, 26});
  g.planner->requestExtra(1, UnitTypes::Protoss_Zealot, 90, TilePositions::None);
  g.planner->requestExtra(1, UnitTypes::Protoss_Pylon, 90, TilePositions::None);
  g.planner->requestUpgrade(1, UpgradeTypes::Protoss_Ground_Weapons, 90);
  g.planner->requestExtra(1, UnitTypes::Protoss_Probe, 95, TilePositions::None);
  g.planner->requestExtra(1, UnitTypes::Protoss_Gateway, 80, TilePositions::None);
  // The tier at 95 comes first (the Probe from the Nexus). At 90 the order is research, then the
  // building (Pylon), then the other unit (Zealot), and the tier at 80 follows. Two Probes let
  // both the Pylon and the Gateway have a builder.
  g.planner->replan();
  EXPECT_EQ(
      scheduleNames(*g.planner),
      (std::vector<std::string>{"Protoss_Probe@95", "Protoss_Ground_Weapons@90", "Protoss_Pylon@90",
                                "Protoss_Zealot@90", "Protoss_Gateway@80"}));
}

TEST(BuildPlanner, ABusyProducerIsPlannedAtTheFrameItIsFree) {
  PlannerGame g;
  g.spawn(UnitTypes::Protoss_Nexus, kStart);
  Sim::SimUnit* gateway = g.spawn(UnitTypes::Protoss_Gateway, {20, 20});
  // The Gateway is busy for 250 more frames, so its slot opens at now + 250 and the second Zealot
  // gets no slot in this replan.
  gateway->remainingTrainFrames = 250;
  g.planner->requestExtra(2, UnitTypes::Protoss_Zealot, 90, TilePositions::None);
  g.planner->replan();
  ASSERT_EQ(g.planner->schedule().size(), 1u) << "one task per slot and replan";
  EXPECT_EQ(g.planner->schedule().front().frame, g.now() + 250);
}

TEST(BuildPlanner, LarvaSlotsTakeZerglingsAtTheFramesTheLarvaeCome) {
  PlannerGame g(emptyStart(Races::Zerg));
  g.spawn(UnitTypes::Zerg_Hatchery, {10, 10});
  g.spawn(UnitTypes::Zerg_Spawning_Pool, {20, 10});
  g.spawn(UnitTypes::Zerg_Overlord, {20, 20});  // supply for the Zerglings
  // Five Zerglings are asked for but no Larva stands yet. The tasks carry no unit, fall at
  // multiples of 334 frames, and only three are expected from this replan.
  g.planner->requestExtra(5, UnitTypes::Zerg_Zergling, 90, TilePositions::None);
  g.planner->replan();
  std::vector<int> frames;
  for (const ScheduledTask& task : g.tasksOf(UnitTypes::Zerg_Zergling)) {
    EXPECT_EQ(task.builder->unit, nullptr);
    frames.push_back(task.frame - g.now());
  }
  EXPECT_EQ(frames, (std::vector<int>{334, 668, 1002}));
}

TEST(BuildPlanner, AUnitIsPlannedWhenItsOwnSupplyIsThereAfterTheTasksPlacedBeforeIt) {
  // A Nexus (9 supply) and 3 Zealots in use (6): room for one Zealot more. Three Gateways.
  struct Case {
    const char* what;
    int pylonRemainingFrames;  // 0: no Pylon under construction
    bool pylonPlanned;
    std::vector<int> zealotOffsets;  // frames after now of the Zealot tasks
  };
  // A Pylon that is planned but not begun brings no frame at which its supply arrives, so it adds
  // no Zealot. The Pylon under construction brings supply after 300 frames, and then the two other
  // Gateways take the remaining Zealots.
  const Case cases[] = {
      {"one fits; no provider covers the rest", 0, false, {0}},
      {"one fits; a Pylon planned but not begun", 0, true, {0}},
      {"one fits, and the Pylon under construction brings room for more", 300, true,
       {0, 300, 300}},
  };
  for (const Case& c : cases) {
    PlannerGame g;
    g.spawn(UnitTypes::Protoss_Nexus, kStart);
    for (int i = 0; i < 3; ++i) g.spawn(UnitTypes::Protoss_Zealot, {12 + i, 20});
    for (int i = 0; i < 3; ++i) g.spawn(UnitTypes::Protoss_Gateway, {20, 20 + 4 * i});
    if (c.pylonRemainingFrames > 0) {
      Sim::SimUnit* pylon = g.spawn(UnitTypes::Protoss_Pylon, {30, 20});
      // This Pylon is unfinished with 300 frames left, and its supply counts only from then on.
      pylon->completed = false;
      pylon->remainingBuildFrames = c.pylonRemainingFrames;
    }
    // The planner counts the Pylon under construction as planned (its construction job).
    if (c.pylonPlanned)
      g.planner->requestExtra(1, UnitTypes::Protoss_Pylon, 50, TilePositions::None);
    // Three whole supply are free, which is 6 in the host's doubled units. A Zealot needs 4 of
    // those units, so one fits.
    ASSERT_EQ(g.self()->supplyTotal() - g.self()->supplyUsed(), 6) << c.what;
    g.planner->requestExtra(3, UnitTypes::Protoss_Zealot, 90, TilePositions::None);
    g.planner->replan();
    std::vector<int> offsets;
    for (const ScheduledTask& task : g.tasksOf(UnitTypes::Protoss_Zealot))
      offsets.push_back(task.frame - g.now());
    EXPECT_EQ(offsets, c.zealotOffsets) << c.what;
    if (c.pylonRemainingFrames == 0) {
      // The Gateways left without a task are free for other work.
      EXPECT_EQ(g.tasksOf(UnitTypes::Protoss_Zealot).size(), 1u) << c.what;
    }
  }
}

TEST(BuildPlanner, ResearchOfTwoTechsOfOneBuildingYieldsOneTaskPerReplan) {
  PlannerGame g;
  g.spawn(UnitTypes::Protoss_Templar_Archives, {20, 20});
  // Both techs are researched at the Templar Archives and only one Archives stands, so each replan
  // gives a single task, Psionic Storm.
  g.planner->requestResearch(TechTypes::Psionic_Storm, 90);
  g.planner->requestResearch(TechTypes::Hallucination, 90);
  g.planner->replan();
  EXPECT_EQ(scheduleNames(*g.planner), (std::vector<std::string>{"Psionic_Storm@90"}));
}

TEST(BuildPlanner, ATypeWithNoProducerStaysUnplannedReplanAfterReplan) {
  PlannerGame g;
  protossBase(g, 2);
  // No Stargate stands to make the Carrier and automatic prerequisites are off here. Each replan
  // therefore plans nothing, and the unmet request is never pruned.
  g.planner->requestExtra(1, UnitTypes::Protoss_Carrier, 90, TilePositions::None);
  for (int i = 0; i < 3; ++i) {
    g.planner->replan();
    EXPECT_TRUE(g.planner->schedule().empty());
    ASSERT_NE(requestIn(*g.planner, 90, UnitTypes::Protoss_Carrier), nullptr);
  }
}

TEST(BuildPlanner, PrerequisitesAreRequestedAtTheNeedingPriority) {
  using Request = std::function<void(BuildPlanner&)>;
  auto extraOne = [](UnitType type) -> Request {
    return [type](BuildPlanner& p) { p.requestExtra(1, type, 90, TilePositions::None); };
  };
  auto research = [](TechType tech) -> Request {
    return [tech](BuildPlanner& p) { p.requestResearch(tech, 90); };
  };
  auto upgrade = [](UpgradeType upgrade, int level) -> Request {
    return [upgrade, level](BuildPlanner& p) { p.requestUpgrade(level, upgrade, 90); };
  };
  struct Case {
    const char* what;
    Request request;
    int gasInHand;
    std::vector<UnitType> requested;  // totals of 1 the replan adds at priority 90
  };
  const Case cases[] = {
      {"a unit's missing required building",
       extraOne(UnitTypes::Protoss_Zealot),
       0,
       {UnitTypes::Protoss_Gateway}},
      {"gas short for a unit: a refinery of the own race",
       extraOne(UnitTypes::Protoss_Dragoon),
       0,
       {UnitTypes::Protoss_Assimilator, UnitTypes::Protoss_Gateway,
        UnitTypes::Protoss_Cybernetics_Core}},
      {"enough gas for a unit",
       extraOne(UnitTypes::Protoss_Dragoon),
       50,
       {UnitTypes::Protoss_Gateway, UnitTypes::Protoss_Cybernetics_Core}},
      {"a tech's researcher and gas",
       research(TechTypes::Psionic_Storm),
       199,
       // The Archives, filed before the tier is divided, ask for their Citadel in turn.
       {UnitTypes::Protoss_Assimilator, UnitTypes::Protoss_Templar_Archives,
        UnitTypes::Protoss_Citadel_of_Adun}},
      // Gas is compared with the price of the level owned (0): 100 + (0 - 1) * 50 = 50.
      {"an upgrade's upgrader and gas",
       upgrade(UpgradeTypes::Protoss_Ground_Weapons, 1),
       49,
       {UnitTypes::Protoss_Assimilator, UnitTypes::Protoss_Forge}},
      {"an upgrade's upgrader with gas enough",
       upgrade(UpgradeTypes::Protoss_Ground_Weapons, 1),
       50,
       {UnitTypes::Protoss_Forge}},
      {"a Protoss upgrade above level 1 needs Templar Archives",
       upgrade(UpgradeTypes::Protoss_Ground_Weapons, 2),
       500,
       {UnitTypes::Protoss_Forge, UnitTypes::Protoss_Templar_Archives,
        UnitTypes::Protoss_Citadel_of_Adun}},
  };
  // Each case starts from a fresh Nexus with two Probes and only the given gas. One update then
  // replans and files the missing prerequisites.
  for (const Case& c : cases) {
    PlannerGame g;
    protossBase(g, 2);
    g.giveResources(0, c.gasInHand);
    g.planner->autoPrerequisites = true;
    c.request(*g.planner);
    g.planner->update();
    std::vector<std::string> requested;
    // Only totals of 1 with no extras are kept, since these are the replan's own additions; the
    // cases' own requests are extras, research or upgrades.
    for (const auto& [producer, group] : g.planner->tiers().at(90).units)
      for (const auto& [type, request] : group)
        if (request.wantedTotal == 1 && request.extraCounts.empty())
          requested.push_back(type.getName());
    // Both lists are sorted, because the group order is not what is checked.
    std::sort(requested.begin(), requested.end());
    std::vector<std::string> expected;
    for (UnitType type : c.requested) expected.push_back(type.getName());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(requested, expected) << c.what;
    EXPECT_EQ(g.planner->nextReplanFrame(), g.now() + BuildPlanner::kReplanIntervalFrames)
        << c.what << ": the replan's own requests wait for the next regular replan";
    // Every prerequisite goes into the needing tier at 90, and no new priority appears.
    EXPECT_EQ(g.planner->tiers().size(), 1u) << c.what;
  }
}

TEST(BuildPlanner, APrerequisitePlannedAlreadyIsNotRequestedAgain) {
  PlannerGame g;
  protossBase(g, 2);
  g.planner->autoPrerequisites = true;
  // The Assimilator requested at 50, plus the Gateway and Cybernetics Core spawned below, leave
  // nothing for the replan to add at 90.
  g.planner->requestTotal(1, UnitTypes::Protoss_Assimilator, 50, TilePositions::None);
  g.planner->requestExtra(1, UnitTypes::Protoss_Dragoon, 90, TilePositions::None);
  g.spawn(UnitTypes::Protoss_Gateway, {20, 20});
  g.spawn(UnitTypes::Protoss_Cybernetics_Core, {20, 26});
  g.planner->update();
  EXPECT_EQ(g.planner->tiers().at(90).units.count(UnitTypes::Protoss_Probe), 0u)
      << "the Assimilator at 50 covers the Dragoon at 90";
}

TEST(BuildPlanner, WithoutAutomaticPrerequisitesNothingIsAdded) {
  PlannerGame g;
  protossBase(g, 2);
  g.planner->requestExtra(1, UnitTypes::Protoss_Dragoon, 90, TilePositions::None);
  g.planner->update();
  // Only the Dragoon's own group, under Gateway, is expected.
  EXPECT_EQ(g.planner->tiers().at(90).units.size(), 1u);
}

TEST(BuildPlanner, APrerequisiteFiledAfterItsRequestIsPlannedInTheSameReplan) {
  // Requests are divided in producer type, then type order: a Forge comes after a Photon
  // Cannon in the Probes' group, a Gateway (Probes' group) before a Zealot (Gateways' group).
  struct Case {
    UnitType wanted;
    UnitType prerequisite;
    int replansUntilPlanned;
  };
  const Case cases[] = {
      {UnitTypes::Protoss_Photon_Cannon, UnitTypes::Protoss_Forge, 1},
      {UnitTypes::Protoss_Zealot, UnitTypes::Protoss_Gateway, 2},
  };
  for (const Case& c : cases) {
    PlannerGame g;
    protossBase(g, 2);
    g.planner->autoPrerequisites = true;
    g.planner->requestExtra(1, c.wanted, 90, TilePositions::None);
    for (int replan = 1; replan <= c.replansUntilPlanned; ++replan) {
      // Both prerequisites are filed on the first replan. A Forge lands later in the Probes' group
      // still being walked, so it is planned at once. A Gateway lands in a group already walked,
      // so it waits for the second replan.
      g.planner->replan();
      ASSERT_NE(requestIn(*g.planner, 90, c.prerequisite), nullptr) << c.wanted.getName();
      // Before the replan that plans the prerequisite, the schedule is expected to be empty.
      const std::vector<std::string> expected =
          replan < c.replansUntilPlanned
              ? std::vector<std::string>{}
              : std::vector<std::string>{c.prerequisite.getName() + "@90"};
      EXPECT_EQ(scheduleNames(*g.planner), expected) << c.wanted.getName() << ", replan " << replan;
    }
  }
}

TEST(BuildPlanner, AReplanComesOnTheFirstUpdateAfterARequestElseEvery72Frames) {
  PlannerGame g;
  protossBase(g, 1);
  g.spawn(UnitTypes::Protoss_Gateway, {20, 20});
  g.planner->update();
  EXPECT_TRUE(g.planner->schedule().empty());
  g.game().step(10);
  g.planner->requestTotal(1, UnitTypes::Protoss_Zealot, 90, TilePositions::None);
  // The request reset the next replan frame to 0, so this update replans although only 10 frames
  // have passed since the last one.
  g.planner->update();
  ASSERT_EQ(g.planner->schedule().size(), 1u) << "planned in the first update after it";
  EXPECT_EQ(g.planner->nextReplanFrame(), g.now() + 72);

  // A Zealot appears: the plan keeps its task until the next regular replan drops it.
  g.spawn(UnitTypes::Protoss_Zealot, {30, 30});
  // These 71 updates all come before the regular replan frame, so the stale task survives; the
  // next update is the 72nd and replans.
  for (int i = 0; i < 71; ++i) {
    g.game().step();
    g.planner->update();
  }
  EXPECT_EQ(g.planner->schedule().size(), 1u) << "not replanned yet";
  EXPECT_EQ(g.planner->tiers().size(), 1u);
  g.game().step();
  g.planner->update();
  EXPECT_TRUE(g.planner->schedule().empty());
  EXPECT_TRUE(g.planner->tiers().at(90).units.empty()) << "the satisfied request is pruned";
}

TEST(BuildPlanner, DebugLinesShowTheTimeEachTaskAndUnitLimitedOnAReplan) {
  PlannerGame g;
  protossBase(g, 1);
  Sim::SimUnit* gateway = g.spawn(UnitTypes::Protoss_Gateway, {20, 20});
  // This Gateway is busy for 100 frames and the second one is free, so two Zealots are planned, at
  // now and at now + 100.
  gateway->remainingTrainFrames = 100;
  g.spawn(UnitTypes::Protoss_Gateway, {20, 26});
  g.planner->requestExtra(2, UnitTypes::Protoss_Zealot, 90, TilePositions::None);
  g.game().step();
  g.planner->update();
  EXPECT_TRUE(g.game().drawings().empty()) << "debug off: nothing drawn";

  // Collects the text lines as (y, text) pairs; every line is expected at x 5 in screen
  // coordinates.
  auto lines = [&g] {
    std::vector<std::pair<int, std::string>> out;
    for (const Sim::DrawRecord& d : g.game().drawings())
      if (d.shape == Sim::ShapeKind::Text) {
        EXPECT_EQ(d.x1, 5);
        EXPECT_EQ(d.coordinates, CoordinateType::Screen);
        out.push_back({d.y1, d.text});
      }
    return out;
  };
  g.planner->debug = true;
  g.game().step();
  const int now = g.now();
  // A third Zealot at 80 makes this update replan, but only two Gateways exist.
  g.planner->requestExtra(1, UnitTypes::Protoss_Zealot, 80, TilePositions::None);
  g.planner->update();
  // Lines are expected in drawing order. "unit-limited" at y 5 comes before the time line at y 0,
  // and the tasks follow 15 pixels apart.
  const std::vector<std::pair<int, std::string>> expected{
      {5, "unit-limited"},
      {0, "time=" + std::to_string(now)},
      {15, "Protoss_Zealot at " + std::to_string(now)},
      {30, "Protoss_Zealot at " + std::to_string(now + 100)}};
  EXPECT_EQ(lines(), expected);

  g.game().step(71);
  g.planner->update();  // not a replan frame: the first task is late now
  // Without a replan no "unit-limited" line is drawn, and the time line shows the current frame.
  // The task whose frame has passed reads "as soon as possible", while the other keeps its frame.
  const std::vector<std::pair<int, std::string>> late{
      {0, "time=" + std::to_string(g.now())},
      {15, "Protoss_Zealot as soon as possible"},
      {30, "Protoss_Zealot at " + std::to_string(now + 100)}};
  EXPECT_EQ(lines(), late);
}
