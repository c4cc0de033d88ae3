// The supply planner: its periodic check that asks for a supply provider when the producers
// could soon use more supply than is planned, and its two answers for the build planner (the
// supply total once everything planned stands, and the frame from which the supply reaches an
// amount). Supply in half units.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/BWAPI.h"
#include "module/Library.h"
#include "module/Orvandel.h"
#include "support/BuildPlannerGame.h"
#include "support/TestGame.h"

using namespace BWAPI;
using testing_support::emptyStart;
using testing_support::PlannerGame;

namespace {

Sim::SimUnit* underConstruction(PlannerGame& g, UnitType type, TilePosition tile, int frames) {
  Sim::SimUnit* unit = g.spawn(type, tile);
  unit->completed = false;
  unit->remainingBuildFrames = frames;
  return unit;
}

void spawnMany(PlannerGame& g, UnitType type, int count, TilePosition from) {
  for (int i = 0; i < count; ++i) g.spawn(type, {from.x + i % 8, from.y + i / 8});
}

// Supply providers of the type requested at the supply planner's priority.
int providersRequested(const BuildPlanner& planner, UnitType provider) {
  auto tier = planner.tiers().find(SupplyPlanner::kProviderPriority);
  if (tier == planner.tiers().end()) return 0;
  auto group = tier->second.units.find(provider.whatBuilds().first);
  if (group == tier->second.units.end()) return 0;
  auto request = group->second.find(provider);
  if (request == group->second.end()) return 0;
  int count = 0;
  for (const auto& [tile, extra] : request->second.extraCounts) count += extra;
  return count;
}

// Plays the game (no component runs) to the frame of the next supply check.
void playToNextCheck(PlannerGame& g) {
  const int due = g.supply->lastCheckFrame + SupplyPlanner::kCheckIntervalFrames;
  if (g.now() < due) g.game().step(due - g.now());
}

// Plays to the next check, replans so that the slots are the current units, and checks.
void checkSupply(PlannerGame& g) {
  playToNextCheck(g);
  g.planner->replan();
  g.supply->update();
}

}  // namespace

TEST(SupplyPlanner, ChecksOnTheFirstUpdateAfterFrame25AndThenEvery26Frames) {
  PlannerGame g;
  std::vector<int> checks;
  for (int frame = 1; frame <= 80; ++frame) {
    g.game().step();
    const int before = g.supply->lastCheckFrame;
    g.supply->update();
    if (g.supply->lastCheckFrame != before) checks.push_back(g.now());
  }
  EXPECT_EQ(checks, (std::vector<int>{26, 52, 78}));
}

TEST(SupplyPlanner, AsksForAPylonWhenTheProducersCouldUseMoreThanIsPlanned) {
  // A Nexus (18) and Gateways. Within twice a Pylon's build time the Nexus could train two
  // Probes (2 each, faster than a Pylon) and each Gateway one Zealot (4).
  struct Case {
    const char* what;
    int probes;
    int gateways;
    int plannedPylons;
    bool gatewayLost;  // one Gateway killed after the replan
    int expectedRequests;
  };
  const Case cases[] = {
      {"used 10 + need 8 reaches the planned 18", 5, 1, 0, false, 1},
      {"used 8 + need 8 stays below the planned 18", 4, 1, 0, false, 0},
      {"a planned Pylon covers the shortage", 5, 1, 1, false, 0},
      {"used 6 + need 12 reaches the planned 18", 3, 2, 0, false, 1},
      {"a Gateway lost since the replan counts until the next replan", 3, 2, 0, true, 1},
  };
  for (const Case& c : cases) {
    PlannerGame g;
    g.spawn(UnitTypes::Protoss_Nexus, {4, 6});
    std::vector<Unit*> gateways;
    for (int i = 0; i < c.gateways; ++i)
      gateways.push_back(g.spawn(UnitTypes::Protoss_Gateway, {20 + 5 * i, 20}));
    spawnMany(g, UnitTypes::Protoss_Probe, c.probes, {4, 14});
    if (c.plannedPylons)
      g.planner->requestExtra(c.plannedPylons, UnitTypes::Protoss_Pylon, 90, TilePositions::None);
    ASSERT_EQ(g.self()->supplyTotal(), 18) << c.what;
    playToNextCheck(g);
    g.planner->replan();
    if (c.gatewayLost) g.game().kill(gateways.front());
    g.supply->update();
    EXPECT_EQ(providersRequested(*g.planner, UnitTypes::Protoss_Pylon), c.expectedRequests)
        << c.what;
    if (c.expectedRequests) {
      const BuildRequest& request = g.planner->tiers()
                                        .at(SupplyPlanner::kProviderPriority)
                                        .units.at(UnitTypes::Protoss_Probe)
                                        .at(UnitTypes::Protoss_Pylon);
      EXPECT_EQ(request.extraCounts.begin()->first, g.self()->getStartLocation()) << c.what;
      EXPECT_EQ(g.planner->nextReplanFrame(), 0) << c.what;
    }
  }
}

TEST(SupplyPlanner, OneShortageBringsOneProviderAndANewShortageAnother) {
  PlannerGame g;
  g.spawn(UnitTypes::Protoss_Nexus, {4, 6});
  spawnMany(g, UnitTypes::Protoss_Probe, 9, {4, 14});  // used 18 of 18
  checkSupply(g);
  ASSERT_EQ(providersRequested(*g.planner, UnitTypes::Protoss_Pylon), 1);
  // The requested Pylon counts at once: the same shortage asks no more.
  for (int i = 0; i < 3; ++i) checkSupply(g);
  EXPECT_EQ(providersRequested(*g.planner, UnitTypes::Protoss_Pylon), 1);
  EXPECT_EQ(g.supply->plannedSupply(), 18 + 16);
  // Used 30 + need 4 passes the planned 34: one more.
  spawnMany(g, UnitTypes::Protoss_Probe, 6, {4, 18});
  checkSupply(g);
  checkSupply(g);
  EXPECT_EQ(providersRequested(*g.planner, UnitTypes::Protoss_Pylon), 2);
}

TEST(SupplyPlanner, AsksForTheSupplyProviderOfTheOwnRace) {
  struct Case {
    Race race;
    UnitType depot;
    UnitType worker;
    UnitType provider;
  };
  const Case cases[] = {
      {Races::Protoss, UnitTypes::Protoss_Nexus, UnitTypes::Protoss_Probe,
       UnitTypes::Protoss_Pylon},
      {Races::Terran, UnitTypes::Terran_Command_Center, UnitTypes::Terran_SCV,
       UnitTypes::Terran_Supply_Depot},
      {Races::Zerg, UnitTypes::Zerg_Hatchery, UnitTypes::Zerg_Drone, UnitTypes::Zerg_Overlord},
  };
  for (const Case& c : cases) {
    PlannerGame g(emptyStart(c.race));
    g.spawn(c.depot, {4, 6});
    spawnMany(g, c.worker, 10, {4, 14});  // 20 used: short of supply whatever the need
    checkSupply(g);
    EXPECT_EQ(providersRequested(*g.planner, c.provider), 1) << c.race.getName();
    EXPECT_EQ(g.planner->tiers().size(), 1u) << c.race.getName();
  }
}

TEST(SupplyPlanner, AZergLarvaSlotNeedsTwoWhateverTheBuildTime) {
  // A Hatchery (2) and an Overlord (16): each larva slot due within twice an Overlord's build
  // time could start a Drone, 2, not doubled though a Drone builds faster than an Overlord.
  for (int margin : {0, 2}) {
    PlannerGame g(emptyStart(Races::Zerg));
    g.spawn(UnitTypes::Zerg_Hatchery, {4, 6});
    g.spawn(UnitTypes::Zerg_Overlord, {20, 20});
    playToNextCheck(g);
    g.planner->replan();
    const int horizon = g.now() + 2 * UnitTypes::Zerg_Overlord.buildTime();
    int larvaSlots = 0;
    for (const BuilderSlot* slot : g.planner->allSlots()) {
      const int free = g.planner->slotFreeFrame(*slot);
      larvaSlots += slot->type() == UnitTypes::Zerg_Larva && free >= 0 && free <= horizon;
    }
    ASSERT_GE(larvaSlots, 2);
    const int drones = (18 - 2 * larvaSlots - margin) / 2;
    spawnMany(g, UnitTypes::Zerg_Drone, drones, {4, 14});
    g.planner->replan();
    g.supply->update();
    EXPECT_EQ(providersRequested(*g.planner, UnitTypes::Zerg_Overlord), margin == 0 ? 1 : 0)
        << larvaSlots << " larva slots, " << drones << " Drones";
  }
}

TEST(SupplyPlanner, AProducerCountsOnlyWhenFreeWithinTwiceTheProvidersBuildTime) {
  // A Gateway under construction is free 72 frames after it is done; a Pylon takes 450.
  struct Case {
    int remainingFrames;
    bool counts;
  };
  const Case cases[] = {{100, true}, {2 * 450 - 72, true}, {2 * 450 - 71, false}};
  for (const Case& c : cases) {
    PlannerGame g;
    g.spawn(UnitTypes::Protoss_Nexus, {4, 6});
    spawnMany(g, UnitTypes::Protoss_Probe, 5, {4, 14});  // used 10, Nexus need 4: 14 of 18
    playToNextCheck(g);
    underConstruction(g, UnitTypes::Protoss_Gateway, {20, 20}, c.remainingFrames);
    g.planner->replan();
    g.supply->update();
    EXPECT_EQ(providersRequested(*g.planner, UnitTypes::Protoss_Pylon), c.counts ? 1 : 0)
        << c.remainingFrames << " frames left";
  }
}

TEST(SupplyPlanner, AtTheCapProvidersAreStillAskedForUntilThePlannedSupplyCoversTheNeed) {
  // 50 Archons use the whole 400; the Nexus could train Probes (4) and each Gateway a Zealot
  // (4). The check compares the planned supply with the supply used plus that need, whatever
  // the cap, and each request raises the planned supply by 16.
  struct Case {
    int pylons;
    int gateways;
    int expectedRequests;
  };
  const Case cases[] = {
      {23, 0, 2},   // planned 386 and 402 do not exceed 404; 418 does
      {23, 10, 4},  // need 44: 386, 402, 418 and 434 do not exceed 444; 450 does
      {24, 0, 1},   // planned 402
      {25, 0, 0},   // planned 418
  };
  for (const Case& c : cases) {
    PlannerGame g;
    g.spawn(UnitTypes::Protoss_Nexus, {4, 6});
    for (int i = 0; i < c.pylons; ++i)
      g.spawn(UnitTypes::Protoss_Pylon, {20 + 2 * (i % 10), 20 + 2 * (i / 10)});
    for (int i = 0; i < c.gateways; ++i)
      g.spawn(UnitTypes::Protoss_Gateway, {44 + 5 * (i % 4), 20 + 4 * (i / 4)});
    spawnMany(g, UnitTypes::Protoss_Archon, 50, {4, 40});
    ASSERT_EQ(g.self()->supplyUsed(), 400);
    for (int check = 0; check < 6; ++check) checkSupply(g);
    EXPECT_EQ(providersRequested(*g.planner, UnitTypes::Protoss_Pylon), c.expectedRequests)
        << c.pylons << " Pylons, " << c.gateways << " Gateways";
  }
}

TEST(SupplyPlanner, WithoutAPlannerTheCheckDoesNothing) {
  PlannerGame g;
  g.spawn(UnitTypes::Protoss_Nexus, {4, 6});
  spawnMany(g, UnitTypes::Protoss_Probe, 9, {4, 14});
  SupplyPlanner alone;
  g.game().step(SupplyPlanner::kCheckIntervalFrames);
  alone.update();
  EXPECT_EQ(alone.lastCheckFrame, g.now());
  EXPECT_TRUE(g.planner->tiers().empty());
}

TEST(SupplyPlanner, TheNeedOfAStartIsItsSupplyDoubledForTwinsAndForFastNonZergProducers) {
  struct Case {
    UnitType type;
    UnitType slot;
    int providerFrames;
    int expectedHalf;
  };
  const Case cases[] = {
      {UnitTypes::Protoss_Probe, UnitTypes::Protoss_Nexus, 450, 4},         // 300 < 450
      {UnitTypes::Protoss_Zealot, UnitTypes::Protoss_Gateway, 450, 4},      // 600: as it is
      {UnitTypes::Protoss_Zealot, UnitTypes::Protoss_Gateway, 600, 4},      // equal: as it is
      {UnitTypes::Protoss_Zealot, UnitTypes::Protoss_Gateway, 601, 8},
      {UnitTypes::Terran_Marine, UnitTypes::Terran_Barracks, 600, 4},
      {UnitTypes::Terran_Ghost, UnitTypes::Terran_Barracks, 600, 2},
      {UnitTypes::Zerg_Zergling, UnitTypes::Zerg_Larva, 600, 2},            // 1 x 2 twins
      {UnitTypes::Zerg_Scourge, UnitTypes::Zerg_Larva, 600, 2},
      {UnitTypes::Zerg_Drone, UnitTypes::Zerg_Larva, 600, 2},               // Zerg: not doubled
      {UnitTypes::Protoss_Pylon, UnitTypes::Protoss_Probe, 450, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SupplyPlanner::supplyNeedOf(c.type, c.slot, c.providerFrames), c.expectedHalf)
        << c.type.getName() << " from " << c.slot.getName();
}

TEST(SupplyPlanner, PlannedSupplyCountsPlannedProvidersAndTheDepotsThatStand) {
  PlannerGame g;
  EXPECT_EQ(g.supply->plannedSupply(), 0);
  g.spawn(UnitTypes::Protoss_Nexus, {4, 6});
  underConstruction(g, UnitTypes::Protoss_Nexus, {30, 6}, 500);  // finished or not
  g.game().spawn(g.game().enemyPlayer(), UnitTypes::Protoss_Nexus, {50, 50});
  g.spawn(UnitTypes::Protoss_Pylon, {12, 12});
  g.planner->requestExtra(2, UnitTypes::Protoss_Pylon, 90, TilePositions::None);
  // A requested depot counts only once it stands.
  g.planner->requestExtra(1, UnitTypes::Protoss_Nexus, 90, TilePositions::None);
  EXPECT_EQ(g.supply->plannedSupply(), 2 * 18 + (1 + 2) * 16);
}

TEST(SupplyPlanner, PlannedSupplyWithoutAPlannerCountsOnlyTheDepots) {
  PlannerGame g(emptyStart(Races::Zerg));
  g.spawn(UnitTypes::Zerg_Hatchery, {10, 10});
  g.spawn(UnitTypes::Zerg_Lair, {20, 10});
  g.spawn(UnitTypes::Zerg_Overlord, {30, 30});
  SupplyPlanner alone;
  EXPECT_EQ(alone.plannedSupply(), 2 + 2);
  EXPECT_EQ(g.supply->plannedSupply(), 2 + 2 + 16);
}

TEST(SupplyPlanner, SupplyIsReadyWhenTheProvidersUnderConstructionBringItThere) {
  PlannerGame g;
  g.spawn(UnitTypes::Protoss_Nexus, {4, 6});  // 18
  underConstruction(g, UnitTypes::Protoss_Pylon, {12, 12}, 100);
  underConstruction(g, UnitTypes::Protoss_Pylon, {16, 12}, 100);
  underConstruction(g, UnitTypes::Protoss_Pylon, {20, 12}, 300);
  underConstruction(g, UnitTypes::Protoss_Gateway, {24, 12}, 50);  // provides nothing
  g.game().spawn(g.game().enemyPlayer(), UnitTypes::Protoss_Pylon, {50, 50})->completed = false;
  ASSERT_EQ(g.self()->supplyTotal(), 18);
  struct Case {
    int amount;
    int expectedOffset;  // -1: never
  };
  const Case cases[] = {{10, 0}, {18, 0}, {19, 100}, {18 + 32, 100}, {18 + 33, 300},
                        {18 + 48, 300}, {18 + 49, -1}};
  for (const Case& c : cases)
    EXPECT_EQ(g.supply->supplyReadyFrame(c.amount),
              c.expectedOffset < 0 ? -1 : g.now() + c.expectedOffset)
        << "amount " << c.amount;
}

TEST(SupplyPlanner, WithNothingUnderConstructionMissingSupplyNeverComes) {
  PlannerGame g;
  g.spawn(UnitTypes::Protoss_Nexus, {4, 6});
  g.planner->requestExtra(3, UnitTypes::Protoss_Pylon, 90, TilePositions::None);
  EXPECT_EQ(g.supply->supplyReadyFrame(18), g.now());
  EXPECT_EQ(g.supply->supplyReadyFrame(34), -1) << "planned Pylons not begun do not count";
}

// ---------------------------------------------------------------------------------------------
// The bot on the bundled map (self at the first start location, the starting Nexus and four
// Probes, an idle enemy): the worker manager mines, the opening trains, and the supply
// planner keeps the supply ahead of them.

TEST(SupplyPlannerInTheBot, SupplyNeverBlocksProductionForLong) {
  // Against Protoss, seed 2 keeps the Protoss opening; seed 1 throws the coin to Terran.
  struct Case {
    Race enemy;
    unsigned seed;
  };
  const Case cases[] = {{Races::Terran, 1}, {Races::Zerg, 1}, {Races::Protoss, 2}};
  constexpr int kFrames = 10000;
  // Shorter than any wait for a Pylon requested only once the supply ran out.
  const int kLongestBlockFrames = UnitTypes::Protoss_Pylon.buildTime() / 2;
  for (const Case& c : cases) {
    testing_support::TempDirectory directory;
    Sim::GameOptions options;
    options.enemyRace = c.enemy;
    options.seed = c.seed;
    options.selfStart = 0;
    options.enemyStart = 1;
    options.workDir = directory.path().string();
    Sim::SimGame game(Sim::MapData::read(testing_support::bundledMap()), options);
    game.setModule(newAIModule(&game));
    game.start();
    const Player* self = game.self();

    // Blocked: not even a Probe fits, or, once a Gateway stands, not a Zealot.
    int run = 0, longest = 0, longestEnd = 0, mostUsed = 0;
    for (int frame = 0; frame < kFrames; ++frame) {
      game.step();
      const int needed = self->completedUnitCount(UnitTypes::Protoss_Gateway) > 0 ? 4 : 2;
      const bool blocked = self->supplyTotal() < SupplyPlanner::kMaxSupplyHalf &&
                           self->supplyTotal() - self->supplyUsed() < needed;
      run = blocked ? run + 1 : 0;
      if (run > longest) longest = run, longestEnd = game.getFrameCount();
      mostUsed = std::max(mostUsed, self->supplyUsed());
    }
    const std::string what = c.enemy.getName() + " seed " + std::to_string(c.seed);
    EXPECT_LT(longest, kLongestBlockFrames) << what << ": blocked until frame " << longestEnd;
    // It did produce, and the supply came from Pylons, not many more than it used: one
    // request per shortage, and a few ahead of the strategy script's bursts of requests.
    EXPECT_GT(self->completedUnitCount(UnitTypes::Protoss_Zealot), 0) << what;
    const int pylons = self->allUnitCount(UnitTypes::Protoss_Pylon);
    EXPECT_GT(pylons, 0) << what;
    const int pylonHalf = UnitTypes::Protoss_Pylon.supplyProvided();
    EXPECT_LE(UnitTypes::Protoss_Nexus.supplyProvided() + pylons * pylonHalf,
              mostUsed + 4 * pylonHalf)
        << what << ": " << pylons << " Pylons for at most " << mostUsed << " used";
  }
}
