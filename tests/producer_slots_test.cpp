// The planner's producer slots: one per own unit plus future larvae, the frames from which a
// slot is free, a type is available and a slot can start a unit, tech or upgrade, and the
// busy marks. Games on the open 64 x 64 map, self without starting units.

#include <gtest/gtest.h>

#include <vector>

#include "host/BWAPI.h"
#include "support/BuildPlannerGame.h"

using namespace BWAPI;
using testing_support::emptyStart;
using testing_support::PlannerGame;

namespace {

// Collects the ready frame of each slot that has no unit behind it, the future larvae, in the
// order allSlots returns them; the larva test compares this list against ascending expectations,
// so it also checks that order.
std::vector<int> futureLarvaFrames(const BuildPlanner& planner) {
  std::vector<int> frames;
  for (BuilderSlot* slot : planner.allSlots())
    if (!slot->unit) frames.push_back(slot->readyFrame);
  return frames;
}

}  // namespace

// Spawns a Nexus and a Zealot of our own and an enemy Barracks; exactly two slots after replan
// shows that only own units get slots and the enemy building adds none.
TEST(ProducerSlots, EveryOwnUnitIsASlotAndEnemyUnitsAreNot) {
  PlannerGame g;
  Unit* nexus = g.spawn(UnitTypes::Protoss_Nexus, {4, 6});
  Unit* zealot = g.spawn(UnitTypes::Protoss_Zealot, {20, 20});
  g.game().spawn(g.game().enemyPlayer(), UnitTypes::Terran_Barracks, {40, 40});
  g.planner->replan();
  ASSERT_EQ(g.planner->allSlots().size(), 2u);
  EXPECT_NE(g.slotOf(nexus), nullptr);
  EXPECT_NE(g.slotOf(zealot), nullptr);
  EXPECT_EQ(g.slotOf(nexus)->type(), UnitTypes::Protoss_Nexus);
}

// Each Zerg depot adds a slot per future larva, with no unit behind it, and each one's readyFrame
// is an offset from now.
TEST(ProducerSlots, AZergDepotAddsItsFutureLarvae) {
  struct Case {
    UnitType depot;
    int remainingTrainFrames;
    std::vector<int> offsets;
  };
  // With no train time left, a depot gives three larvae at 334, 668 and 1002, spaced 334 apart.
  // With 50 frames left, the first comes at 50 and three more follow at 384 = 50 + 334, 718 and
  // 1052, four in all. Lair and Hive follow the same rule as the Hatchery.
  const Case cases[] = {
      {UnitTypes::Zerg_Hatchery, 0, {334, 668, 1002}},
      {UnitTypes::Zerg_Hatchery, 50, {50, 384, 718, 1052}},
      {UnitTypes::Zerg_Lair, 0, {334, 668, 1002}},
      {UnitTypes::Zerg_Hive, 10, {10, 344, 678, 1012}},
  };
  for (const Case& c : cases) {
    PlannerGame g(emptyStart(Races::Zerg));
    Sim::SimUnit* depot = g.spawn(c.depot, {10, 10});
    // remainingTrainFrames on the depot is what shifts the first larva frame in these cases.
    depot->remainingTrainFrames = c.remainingTrainFrames;
    g.planner->replan();
    std::vector<int> expected;
    for (int offset : c.offsets) expected.push_back(g.now() + offset);
    EXPECT_EQ(futureLarvaFrames(*g.planner), expected) << c.depot.getName();
    for (BuilderSlot* slot : g.planner->allSlots()) {
      if (slot->unit) continue;
      EXPECT_EQ(slot->type(), UnitTypes::Zerg_Larva);
      // A larva slot is never free before now, so its free frame is the later of now and its ready
      // frame, and its remaining time is just readyFrame minus now.
      EXPECT_EQ(g.planner->slotFreeFrame(*slot), std::max(g.now(), slot->readyFrame));
      EXPECT_EQ(g.planner->slotRemainingTime(*slot), slot->readyFrame - g.now());
    }
  }
}

// A Protoss building under construction is free only 72 frames after its build time runs out, and
// asking for it leaves a busy mark on the unit.
TEST(ProducerSlots, AnUnfinishedProtossBuildingIsFree72FramesAfterItIsDone) {
  PlannerGame g;
  Sim::SimUnit* gateway = g.spawn(UnitTypes::Protoss_Gateway, {20, 20});
  gateway->completed = false;
  gateway->remainingBuildFrames = 100;
  ASSERT_TRUE(gateway->isBeingConstructed());
  g.planner->replan();
  // 100 build frames left plus the 72-frame delay gives now + 172.
  EXPECT_EQ(g.planner->slotFreeFrame(*g.slotOf(gateway)), g.now() + 172);
  // busyUntil reports now + 72 here; the message shows the call itself sets the mark.
  EXPECT_EQ(g.planner->busyUntil(gateway), g.now() + 72) << "marked busy when asked";

  // The mark outlives the construction: 72 frames past the last time it was asked.
  const int askedAt = g.now();
  // Ten frames on, the building is complete. Its free frame is askedAt + 72, which is 62 frames
  // ahead of the new now, not now + 72. So the mark set at askedAt still holds and is not renewed
  // by this replan.
  g.game().step(10);
  gateway->completed = true;
  gateway->remainingBuildFrames = 0;
  g.planner->replan();
  EXPECT_EQ(g.planner->slotFreeFrame(*g.slotOf(gateway)), askedAt + 72);
}

// A building that is not completed but has no build time left is not under construction. For such
// a slot every query answers -1 or an empty set, even with a horizon 100000 frames out.
TEST(ProducerSlots, AnUnfinishedUnitNotUnderConstructionCanStartNothing) {
  PlannerGame g;
  g.spawn(UnitTypes::Protoss_Nexus, {4, 6});
  g.spawn(UnitTypes::Protoss_Cybernetics_Core, {30, 30});
  Sim::SimUnit* gateway = g.spawn(UnitTypes::Protoss_Gateway, {20, 20});
  gateway->completed = false;  // not under construction: no build time left
  Sim::SimUnit* forge = g.spawn(UnitTypes::Protoss_Forge, {20, 26});
  forge->completed = false;
  g.planner->replan();
  const BuilderSlot& gatewaySlot = *g.slotOf(gateway);
  const BuilderSlot& forgeSlot = *g.slotOf(forge);
  // -1 is the planner's answer for never.
  EXPECT_EQ(g.planner->slotFreeFrame(gatewaySlot), -1);
  EXPECT_EQ(g.planner->productionReadyFrame(gatewaySlot, UnitTypes::Protoss_Zealot), -1);
  EXPECT_EQ(g.planner->upgradeReadyFrame(forgeSlot, UpgradeTypes::Protoss_Ground_Weapons), -1);
  EXPECT_TRUE(g.planner->unitsStartableBy(gatewaySlot, g.now() + 100000).empty());
  EXPECT_TRUE(g.planner->upgradesStartableBy(forgeSlot, g.now() + 100000).empty());
}

// A producer is free at the latest of its remaining train, research and upgrade frames. In the
// last case these are 120, 300 and 50, which gives 300.
TEST(ProducerSlots, AProducerIsFreeOnlyAfterItsProductResearchAndUpgrade) {
  struct Case {
    const char* what;
    int trainFrames, researchFrames, upgradeFrames, expectedOffset;
  };
  const Case cases[] = {
      {"idle", 0, 0, 0, 0},
      {"training", 120, 0, 0, 120},
      {"researching", 0, 300, 0, 300},
      {"upgrading", 0, 0, 450, 450},
      {"the latest of them", 120, 300, 50, 300},
  };
  for (const Case& c : cases) {
    PlannerGame g;
    Sim::SimUnit* building = g.spawn(UnitTypes::Protoss_Gateway, {20, 20});
    building->remainingTrainFrames = c.trainFrames;
    building->remainingResearchFrames = c.researchFrames;
    building->remainingUpgradeFrames = c.upgradeFrames;
    g.planner->replan();
    EXPECT_EQ(g.planner->slotFreeFrame(*g.slotOf(building)), g.now() + c.expectedOffset) << c.what;
  }
}

// A Zealot handed to the Gateway's manager but not yet begun still holds the slot, as if training
// had started now.
TEST(ProducerSlots, AnItemHandedToAManagerButNotBegunKeepsItsProducerBusy) {
  PlannerGame g;
  // With zero minerals the manager accepts the Zealot but cannot start it, so isTraining stays
  // false below.
  g.self()->mineralCount = 0;  // the Gateway takes the Zealot but cannot train it
  g.spawn(UnitTypes::Protoss_Pylon, {18, 20});
  Unit* gateway = g.spawn(UnitTypes::Protoss_Gateway, {20, 20});
  ASSERT_TRUE(g.dispatcher().dispatch(UnitTypes::Protoss_Zealot, true, TilePositions::None));
  g.managers.runManagers();
  ASSERT_EQ(g.dispatcher().currentProductOf(gateway), UnitTypes::Protoss_Zealot);
  ASSERT_FALSE(gateway->isTraining());
  g.planner->replan();
  // The free frame is now plus the Zealot's full build time, because none of it has run yet.
  EXPECT_EQ(g.planner->slotFreeFrame(*g.slotOf(gateway)),
            g.now() + UnitTypes::Protoss_Zealot.buildTime());
}

// Only Factories that carry an add-on can start a Siege Tank; a Vulture needs none.
TEST(ProducerSlots, ATypeThatNeedsAnAddOnStartsOnlyOnASlotWithOne) {
  Sim::GameOptions options = emptyStart(Races::Terran);
  PlannerGame g(options);
  g.spawn(UnitTypes::Terran_Command_Center, {4, 6});
  Sim::SimUnit* withShop = g.spawn(UnitTypes::Terran_Factory, {20, 20});
  Sim::SimUnit* shop = g.spawn(UnitTypes::Terran_Machine_Shop, {24, 21});
  // Setting addon by hand links the Machine Shop to this Factory; spawning it next to the Factory
  // is not enough.
  withShop->addon = shop;
  Sim::SimUnit* bare = g.spawn(UnitTypes::Terran_Factory, {20, 30});
  Sim::SimUnit* otherAddon = g.spawn(UnitTypes::Terran_Factory, {20, 40});
  // Any add-on will do: its type is not compared.
  otherAddon->addon = g.spawn(UnitTypes::Terran_Comsat_Station, {24, 41});
  g.planner->replan();
  const UnitType tank = UnitTypes::Terran_Siege_Tank_Tank_Mode;
  // With the add-on the tank can start now. The bare Factory gets -1, and the Comsat-carrying one
  // also starts it now, since only the presence of an add-on is checked.
  EXPECT_EQ(g.planner->productionReadyFrame(*g.slotOf(withShop), tank), g.now());
  EXPECT_EQ(g.planner->productionReadyFrame(*g.slotOf(bare), tank), -1);
  EXPECT_EQ(g.planner->productionReadyFrame(*g.slotOf(otherAddon), tank), g.now());
  EXPECT_EQ(g.planner->productionReadyFrame(*g.slotOf(bare), UnitTypes::Terran_Vulture), g.now())
      << "a Vulture needs no add-on";
  EXPECT_EQ(g.planner->unitsStartableBy(*g.slotOf(bare), g.now()).count(tank), 0u);
  EXPECT_EQ(g.planner->unitsStartableBy(*g.slotOf(withShop), g.now()).count(tank), 1u);
}

// typeReadyFrame is -1 when no unit of the type exists, the earliest free frame among unfinished
// ones, and now once one is complete.
TEST(ProducerSlots, ATypeIsReadyWhenOneIsCompleteOrAtTheEarliestFreeSlotOfOne) {
  PlannerGame g;
  g.spawn(UnitTypes::Protoss_Pylon, {30, 30});  // supply for a Zealot
  g.planner->replan();
  EXPECT_EQ(g.planner->typeReadyFrame(UnitTypes::Protoss_Gateway), -1) << "none at all";

  Sim::SimUnit* building = g.spawn(UnitTypes::Protoss_Gateway, {20, 20});
  building->completed = false;
  building->remainingBuildFrames = 300;
  Sim::SimUnit* later = g.spawn(UnitTypes::Protoss_Gateway, {20, 30});
  later->completed = false;
  later->remainingBuildFrames = 500;
  g.planner->replan();
  // The Gateways finish in 300 and 500 frames. The earlier one, plus the 72-frame delay, gives now
  // + 372.
  EXPECT_EQ(g.planner->typeReadyFrame(UnitTypes::Protoss_Gateway), g.now() + 300 + 72)
      << "the earliest slot of the type";
  // productionReadyFrame is tied to its own slot, so the later Gateway answers 500 + 72, not the
  // type's earliest frame.
  EXPECT_EQ(g.planner->productionReadyFrame(*g.slotOf(later), UnitTypes::Protoss_Zealot),
            g.now() + 500 + 72);

  g.spawn(UnitTypes::Protoss_Gateway, {20, 40});
  g.planner->replan();
  // A freshly spawned Gateway is complete, which makes the type ready now.
  EXPECT_EQ(g.planner->typeReadyFrame(UnitTypes::Protoss_Gateway), g.now()) << "one complete";
}

// A type short of supply is ready only when supply is expected to arrive, and that needs an
// Overlord both under construction and planned.
TEST(ProducerSlots, ATypeShortOfSupplyIsReadyWhenTheSupplyIsExpected) {
  // Zerg: the Hatchery gives 2 half supplies, a Drone uses 2, so one Zergling more (1) is
  // short; the Zergling on its way (an egg) is free in 100 frames.
  struct Case {
    const char* what;
    bool overlordUnderConstruction;
    bool overlordPlanned;
    bool zerglingComplete;
    int expectedOffset;  // -1: never
  };
  // Only the first case yields a frame, 200, which is when the Overlord finishes; that is later
  // than the egg's 100. Either condition alone gives -1, and a complete Zergling skips the supply
  // check.
  const Case cases[] = {
      {"the supply comes with the Overlord", true, true, false, 200},
      {"nothing brings the supply", false, false, false, -1},
      {"planned but not under construction", false, true, false, -1},
      {"under construction but not planned", true, false, false, -1},
      {"a complete unit is ready whatever the supply", false, false, true, 0},
  };
  for (const Case& c : cases) {
    PlannerGame g(emptyStart(Races::Zerg));
    g.spawn(UnitTypes::Zerg_Hatchery, {10, 10});
    g.spawn(UnitTypes::Zerg_Drone, {20, 20});
    Sim::SimUnit* zergling = g.spawn(UnitTypes::Zerg_Zergling, {22, 20});
    if (!c.zerglingComplete) {
      zergling->completed = false;
      zergling->morphing = true;
      zergling->remainingBuildFrames = 100;
    }
    if (c.overlordUnderConstruction) {
      Sim::SimUnit* overlord = g.spawn(UnitTypes::Zerg_Overlord, {24, 20});
      overlord->completed = false;
      overlord->remainingBuildFrames = 200;
    }
    if (c.overlordPlanned)
      g.planner->requestExtra(1, UnitTypes::Zerg_Overlord, 50, TilePositions::None);
    g.planner->replan();
    // Confirms each case really starts one supply short, so the outcome rests on the supply rule.
    ASSERT_GT(g.self()->supplyUsed() + 1, g.self()->supplyTotal()) << c.what;
    const int expected = c.expectedOffset < 0 ? -1 : g.now() + c.expectedOffset;
    EXPECT_EQ(g.planner->typeReadyFrame(UnitTypes::Zerg_Zergling), expected) << c.what;
  }
}

// A Zealot needs 4 free half supplies on top of those scheduled. Otherwise it waits for a Pylon
// that is both under construction and planned.
TEST(ProducerSlots, AProductIsStartableOnlyWithItsOwnSupply) {
  // A Gateway, free now, and a Zealot (4 half supplies) to start on it.
  struct Case {
    const char* what;
    int freeSupply;       // half units: supply total less supply used
    int pylonReadyIn;     // frames; 0: no Pylon under construction
    bool pylonPlanned;    // one more Pylon planned (the one under construction, if any)
    int scheduled;        // supply taken by tasks placed before, half units
    int expectedOffset;   // -1: never
  };
  // In the fifth case, 4 free minus 4 scheduled leaves nothing, so the answer is never. In the
  // sixth, the Pylon under way restores room at 300.
  const Case cases[] = {
      {"the supply is there", 4, 0, false, 0, 0},
      {"no provider covers it", 2, 0, false, 0, -1},
      {"a Pylon is planned but not begun", 2, 0, true, 0, -1},
      {"a Pylon under construction brings it", 2, 300, true, 0, 300},
      {"the tasks placed before took the room", 4, 0, false, 4, -1},
      {"after them the Pylon under way brings it", 4, 300, true, 4, 300},
  };
  for (const Case& c : cases) {
    PlannerGame g;
    g.spawn(UnitTypes::Protoss_Pylon, {30, 30});  // 16
    // Each Probe uses 2 half supplies, so (16 - freeSupply) / 2 Probes are spawned. For example,
    // freeSupply 4 gives 6 Probes and 12 used.
    for (int used = 0; used < 16 - c.freeSupply; used += 2)
      g.spawn(UnitTypes::Protoss_Probe, {10 + used / 2, 40});
    Unit* gateway = g.spawn(UnitTypes::Protoss_Gateway, {20, 20});
    if (c.pylonReadyIn > 0) {
      Sim::SimUnit* pylon = g.spawn(UnitTypes::Protoss_Pylon, {30, 40});
      pylon->completed = false;
      pylon->remainingBuildFrames = c.pylonReadyIn;
    }
    if (c.pylonPlanned)
      g.planner->requestExtra(1, UnitTypes::Protoss_Pylon, 50, TilePositions::None);
    // Building ProducerSlots directly from the dispatcher and supply planner, then calling
    // rebuild, lets setScheduledSupply be applied before the queries, outside a full replan.
    ProducerSlots slots(&g.dispatcher(), g.supply.get());
    slots.rebuild();
    slots.setScheduledSupply(c.scheduled);
    ASSERT_EQ(slots.slotsOfType(UnitTypes::Protoss_Gateway).size(), 1u);
    const BuilderSlot& slot = *slots.slotsOfType(UnitTypes::Protoss_Gateway).front();
    ASSERT_EQ(slot.unit, gateway);
    const int expected = c.expectedOffset < 0 ? -1 : g.now() + c.expectedOffset;
    EXPECT_EQ(slots.productionReadyFrame(slot, UnitTypes::Protoss_Zealot), expected) << c.what;
    // unitsStartableBy with a horizon 1000 frames out agrees with productionReadyFrame: the Zealot
    // is listed exactly when a frame exists.
    EXPECT_EQ(slots.unitsStartableBy(slot, g.now() + 1000).count(UnitTypes::Protoss_Zealot),
              expected < 0 ? 0u : 1u)
        << c.what;
    // unitsStartableIfSupplied ignores supply and lists the Zealot in every case.
    EXPECT_EQ(slots.unitsStartableIfSupplied(slot, g.now()).count(UnitTypes::Protoss_Zealot), 1u)
        << c.what << ": what the slot could use, for the supply planner";
  }
}

// Supply is capped at kMaxSupplyHalf even when planned supply goes past it.
TEST(ProducerSlots, NoProductIsStartableBeyondTheSupplyCap) {
  // 25 Pylons give the cap of 400 half supplies; a 26th under construction would bring 416,
  // which the host never grants. A Zealot takes 4.
  struct Case {
    const char* what;
    int usedBeyondCarriers;  // half units on top of 33 Carriers (396)
    int expectedOffset;      // -1: never
  };
  const Case cases[] = {
      {"up to the cap", 0, 0},
      {"beyond the cap, whatever the Pylon under way brings", 2, -1},
  };
  for (const Case& c : cases) {
    PlannerGame g;
    // Twenty-five complete Pylons, laid out ten per row, give the 400 cap.
    for (int i = 0; i < 25; ++i) g.spawn(UnitTypes::Protoss_Pylon, {20 + 2 * (i % 10), 20 + 2 * (i / 10)});
    Sim::SimUnit* pylon = g.spawn(UnitTypes::Protoss_Pylon, {20, 26});
    pylon->completed = false;
    pylon->remainingBuildFrames = 300;
    g.planner->requestExtra(1, UnitTypes::Protoss_Pylon, 50, TilePositions::None);
    for (int i = 0; i < 33; ++i) g.spawn(UnitTypes::Protoss_Carrier, {44, 44});
    for (int used = 0; used < c.usedBeyondCarriers; used += 2)
      g.spawn(UnitTypes::Protoss_Probe, {10 + used / 2, 40});
    g.spawn(UnitTypes::Protoss_Gateway, {20, 30});
    // With 0 extra, 396 + 4 = 400 fits the cap, so the Zealot starts now. With 2 extra, 402
    // exceeds it, which gives -1.
    ASSERT_EQ(g.self()->supplyTotal(), SupplyPlanner::kMaxSupplyHalf) << c.what;
    ASSERT_EQ(g.self()->supplyUsed(), 396 + c.usedBeyondCarriers) << c.what;
    // Planned supply already exceeds the cap, so any -1 comes from the cap itself, not from a
    // shortage in the plan.
    ASSERT_GT(g.supply->plannedSupply(), SupplyPlanner::kMaxSupplyHalf) << c.what;
    ProducerSlots slots(&g.dispatcher(), g.supply.get());
    slots.rebuild();
    ASSERT_EQ(slots.slotsOfType(UnitTypes::Protoss_Gateway).size(), 1u) << c.what;
    const BuilderSlot& slot = *slots.slotsOfType(UnitTypes::Protoss_Gateway).front();
    const int expected = c.expectedOffset < 0 ? -1 : g.now() + c.expectedOffset;
    EXPECT_EQ(slots.productionReadyFrame(slot, UnitTypes::Protoss_Zealot), expected) << c.what;
  }
}

// A tech in the player's researching set is left out of techsStartableBy at any horizon, while the
// building's other techs stay in.
TEST(ProducerSlots, ATechUnderResearchIsNeverStartable) {
  PlannerGame g;
  Unit* archives = g.spawn(UnitTypes::Protoss_Templar_Archives, {20, 20});
  // Inserting into researching directly marks Psionic Storm as under way without any building
  // researching it.
  g.self()->researching.insert(TechTypes::Psionic_Storm);
  g.planner->replan();
  const std::set<TechType> startable =
      g.planner->techsStartableBy(*g.slotOf(archives), g.now() + 100000);
  EXPECT_EQ(startable.count(TechTypes::Psionic_Storm), 0u);
  EXPECT_EQ(startable.count(TechTypes::Hallucination), 1u);
}

// An upgrade under way on one Forge can start on another Forge only once the busy Forge's 500
// frames run out, while other upgrades start on the idle Forge now.
TEST(ProducerSlots, AnUpgradeUnderWayStartsElsewhereOnlyWhenItsSlotIsFree) {
  PlannerGame g;
  Sim::SimUnit* busy = g.spawn(UnitTypes::Protoss_Forge, {20, 20});
  busy->currentUpgrade = UpgradeTypes::Protoss_Ground_Weapons;
  busy->remainingUpgradeFrames = 500;
  g.self()->upgrading.insert(UpgradeTypes::Protoss_Ground_Weapons);
  Unit* idle = g.spawn(UnitTypes::Protoss_Forge, {20, 26});
  g.planner->replan();
  const BuilderSlot& slot = *g.slotOf(idle);
  EXPECT_EQ(g.planner->upgradeReadyFrame(slot, UpgradeTypes::Protoss_Ground_Weapons),
            g.now() + 500);
  EXPECT_EQ(g.planner->upgradeReadyFrame(slot, UpgradeTypes::Protoss_Ground_Armor), g.now());
  std::set<UpgradeType> now = g.planner->upgradesStartableBy(slot, g.now());
  EXPECT_EQ(now.count(UpgradeTypes::Protoss_Ground_Weapons), 0u);
  EXPECT_EQ(now.count(UpgradeTypes::Protoss_Ground_Armor), 1u);
  // At now + 500 the busy slot frees, and Ground Weapons becomes startable on the idle Forge.
  EXPECT_EQ(g.planner->upgradesStartableBy(slot, g.now() + 500)
                .count(UpgradeTypes::Protoss_Ground_Weapons),
            1u);
}

// The builder tables map each producer to what it makes, researches or upgrades. These checks
// sample one entry for a Gateway, a Probe, a Larva, a Hatchery and the two research buildings.
TEST(ProducerSlots, TheProducerTablesTurnTheHostsWhatBuildsAround) {
  EXPECT_EQ(builderProducts().at(UnitTypes::Protoss_Gateway).count(UnitTypes::Protoss_Zealot), 1u);
  EXPECT_EQ(builderProducts().at(UnitTypes::Protoss_Probe).count(UnitTypes::Protoss_Gateway), 1u);
  EXPECT_EQ(builderProducts().at(UnitTypes::Zerg_Larva).count(UnitTypes::Zerg_Zergling), 1u);
  EXPECT_EQ(builderProducts().at(UnitTypes::Zerg_Hatchery).count(UnitTypes::Zerg_Lair), 1u);
  // UnitTypes::None has an entry that contains None itself.
  EXPECT_EQ(builderProducts().at(UnitTypes::None).count(UnitTypes::None), 1u);
  EXPECT_EQ(
      builderResearches().at(UnitTypes::Protoss_Templar_Archives).count(TechTypes::Psionic_Storm),
      1u);
  EXPECT_EQ(
      builderUpgrades().at(UnitTypes::Protoss_Forge).count(UpgradeTypes::Protoss_Ground_Weapons),
      1u);
}
