// The supply planner's two answers for the build planner: the supply total once everything
// planned stands, and the frame from which the supply reaches an amount. Supply in half units.

#include <gtest/gtest.h>

#include "host/BWAPI.h"
#include "support/BuildPlannerGame.h"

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

}  // namespace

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
