// Training, research, upgrades and templar merges in the simulated host, on a plain open map.

#include <gtest/gtest.h>

#include <vector>

#include "host/BWAPI.h"
#include "support/TestGame.h"

using namespace BWAPI;
using testing_support::stepUntil;

namespace {

// A started game on an open 64 x 64 map, self at the top-left start (Nexus at (4, 6), four
// Probes), with a completed Pylon at (20, 20) and an event log.
struct Base {
  // This game is built with the open two-start map and the options from options().
  Sim::SimGame game;
  // This log is handed to the game with setModule, and the tests read event counts from it.
  testing_support::EventLog* events;
  Sim::SimPlayer* self;

  // The module is set before start, so the log sees events from the start onward.
  Base() : game(testing_support::openMapWithTwoStarts(), options()) {
    events = new testing_support::EventLog;
    game.setModule(events);
    game.start();
    self = game.selfPlayer();
    // Gateways and other buildings placed near tile (20, 20) take their power from this Pylon.
    game.spawn(self, UnitTypes::Protoss_Pylon, {20, 20});
  }
  static Sim::GameOptions options() {
    Sim::GameOptions o;
    // Start index 0 puts self at the top-left start.
    o.selfStart = 0;
    return o;
  }
  // A completed building of the type, powered, on free ground near the Pylon.
  Sim::SimUnit* building(UnitType type, TilePosition tile = {22, 20}) {
    // The default tile (22, 20) lies beside the Base's Pylon.
    return game.spawn(self, type, tile);
  }
};

}  // namespace

TEST(SimProduction, AZealotTrainsIn600FramesFor100MineralsAnd4HalfSupply) {
  Base b;
  Sim::SimUnit* gateway = b.building(UnitTypes::Protoss_Gateway);
  // Exactly one Zealot's price, so the balance drops to 0 when the order is applied.
  b.self->mineralCount = 100;
  int supply = b.self->supplyUsed();
  ASSERT_TRUE(gateway->train(UnitTypes::Protoss_Zealot));
  // The frame is recorded before the step, so the 600 frames are counted from the order.
  int ordered = b.game.getFrameCount();
  // Cost, supply and the unfinished unit all appear only once this step applies the order.
  b.game.step();

  EXPECT_EQ(b.self->minerals(), 0);
  // Supply is counted in halves here, as the test's name says, and a Zealot takes 4.
  EXPECT_EQ(b.self->supplyUsed(), supply + 4);
  EXPECT_TRUE(gateway->isTraining());
  EXPECT_FALSE(gateway->isIdle());
  EXPECT_EQ(gateway->getTrainingQueue(), std::vector<UnitType>{UnitTypes::Protoss_Zealot});
  Unit* zealot = gateway->getBuildUnit();
  ASSERT_NE(zealot, nullptr);
  EXPECT_EQ(zealot->getType(), UnitTypes::Protoss_Zealot);
  EXPECT_EQ(zealot->getPlayer(), b.game.self());
  EXPECT_TRUE(zealot->exists());
  EXPECT_FALSE(zealot->isCompleted());
  // One of the 600 frames has passed.
  EXPECT_EQ(gateway->getRemainingTrainTime(), 599);
  EXPECT_EQ(zealot->getRemainingBuildTime(), 599);
  EXPECT_EQ(b.self->incompleteUnitCount(UnitTypes::Protoss_Zealot), 1);
  EXPECT_EQ(b.events->count("create", zealot), 1);
  // An unfinished unit refuses orders.
  EXPECT_FALSE(zealot->rightClickPosition(Position(100, 100))) << "unfinished";
  // While it trains, the Zealot is on no tile of the map.
  for (int x = 0; x < 64; ++x)
    for (int y = 0; y < 64; ++y) EXPECT_EQ(b.game.getUnitsOnTile(x, y).count(zealot), 0u);

  b.game.step(598);
  EXPECT_FALSE(zealot->isCompleted());
  EXPECT_EQ(gateway->getRemainingTrainTime(), 1);
  // After 1 + 598 + 1 steps, the unit completes exactly 600 frames after the order.
  b.game.step();
  EXPECT_EQ(b.game.getFrameCount(), ordered + 600);
  EXPECT_TRUE(zealot->isCompleted());
  EXPECT_TRUE(zealot->isIdle());
  EXPECT_FALSE(gateway->isTraining());
  EXPECT_EQ(gateway->getBuildUnit(), nullptr);
  // Supply does not change on completion because it was already taken when the Zealot was queued.
  EXPECT_EQ(b.self->supplyUsed(), supply + 4);
  EXPECT_LE(zealot->getDistanceToUnit(gateway), 8.0) << "next to its Gateway";
  EXPECT_TRUE(b.game.isWalkable(zealot->getPosition().x / 8, zealot->getPosition().y / 8));
  // On completion the Zealot is placed on walkable ground beside the Gateway and shows up on its
  // tile.
  EXPECT_FALSE(
      b.game.getUnitsOnTile(zealot->getTilePosition().x, zealot->getTilePosition().y).empty());
}

TEST(SimProduction, QueuesHoldFiveAndCancellingRefunds) {
  Base b;
  Sim::SimUnit* gateway = b.building(UnitTypes::Protoss_Gateway);
  b.self->mineralCount = 1000;
  int supply = b.self->supplyUsed();
  // All six calls are accepted at call time, but only five fit once the step applies them.
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(gateway->train(UnitTypes::Protoss_Zealot)) << i;
  b.game.step();
  EXPECT_EQ(gateway->getTrainingQueue().size(), 5u) << "the sixth is dropped when applied";
  // 1000 − 5 x 100 = 500, and the sixth Zealot is not charged.
  EXPECT_EQ(b.self->minerals(), 500);
  EXPECT_EQ(b.self->supplyUsed(), supply + 20) << "every queued Zealot counts";
  // Once the queue is full, train refuses immediately.
  EXPECT_FALSE(gateway->train(UnitTypes::Protoss_Zealot));

  // The cancelled entry's 100 minerals and 4 half-supply come back on the next step.
  ASSERT_TRUE(gateway->cancelTrain());
  b.game.step();
  EXPECT_EQ(gateway->getTrainingQueue().size(), 4u);
  EXPECT_EQ(b.self->minerals(), 600);
  EXPECT_EQ(b.self->supplyUsed(), supply + 16);

  Unit* first = gateway->getBuildUnit();
  b.game.step(100);
  // Slot 0 is the Zealot in progress. Cancelling it destroys its unfinished unit and refunds 100,
  // which brings the balance to 700.
  ASSERT_TRUE(gateway->cancelTrain(0));
  b.game.step();
  EXPECT_FALSE(first->exists());
  EXPECT_EQ(b.events->count("destroy", first), 1);
  EXPECT_EQ(b.self->minerals(), 700);
  ASSERT_NE(gateway->getBuildUnit(), nullptr);
  EXPECT_NE(gateway->getBuildUnit(), first);
  EXPECT_EQ(gateway->getRemainingTrainTime(), 599) << "the next one starts afresh";
  EXPECT_EQ(b.self->supplyUsed(), supply + 12);
  // Only indices 0 to 2 remain, so index 3 is refused.
  EXPECT_FALSE(gateway->cancelTrain(3)) << "no fourth entry";
}

TEST(SimProduction, TrainingIsRefusedWithoutPriceSupplyOrProducer) {
  Base b;
  Sim::SimUnit* gateway = b.building(UnitTypes::Protoss_Gateway);
  // Tile (50, 50) is far from the Pylon at (20, 20), so this Gateway is unpowered.
  Sim::SimUnit* unpowered = b.building(UnitTypes::Protoss_Gateway, {50, 50});
  Sim::SimUnit* unfinished = b.building(UnitTypes::Protoss_Gateway, {22, 24});
  // The building is made unfinished by editing its fields directly.
  unfinished->completed = false;
  unfinished->remainingBuildFrames = 100;
  Unit* nexus = testing_support::firstOfType(b.game.self(), UnitTypes::Protoss_Nexus);
  b.self->mineralCount = 1000;
  b.self->gasCount = 1000;
  // This accepted order shows the Gateway and price are in order, so each refusal below comes from
  // its own case. It is not stepped, so no minerals are taken.
  ASSERT_TRUE(gateway->train(UnitTypes::Protoss_Zealot)) << "the fair case";

  struct Case {
    const char* what;
    Unit* producer;
    UnitType type;
  };
  const Case cases[] = {
      {"a Zealot from a Nexus", nexus, UnitTypes::Protoss_Zealot},
      {"a Probe from a Gateway", gateway, UnitTypes::Protoss_Probe},
      {"a building from a Gateway", gateway, UnitTypes::Protoss_Pylon},
      {"a Dragoon without a Cybernetics Core", gateway, UnitTypes::Protoss_Dragoon},
      {"from an unpowered Gateway", unpowered, UnitTypes::Protoss_Zealot},
      {"from an unfinished Gateway", unfinished, UnitTypes::Protoss_Zealot},
      {"nothing", gateway, UnitTypes::None},
  };
  for (const Case& c : cases) EXPECT_FALSE(c.producer->train(c.type)) << c.what;

  // This is one mineral short of a Zealot's 100.
  b.self->mineralCount = 99;
  EXPECT_FALSE(gateway->train(UnitTypes::Protoss_Zealot)) << "without the price";
  b.self->mineralCount = 1000;
  // Zealots are spawned until fewer than 4 half-supply are free.
  while (b.self->supplyTotal() - b.self->supplyUsed() >= 4)
    b.game.spawn(b.self, UnitTypes::Protoss_Zealot, {40, 40});
  EXPECT_FALSE(gateway->train(UnitTypes::Protoss_Zealot)) << "without the supply";
}

TEST(SimProduction, ARallyPointSendsTheNewUnitOn) {
  Base b;
  Sim::SimUnit* gateway = b.building(UnitTypes::Protoss_Gateway);
  b.self->mineralCount = 100;
  // A right-click on the Gateway before training sets where the new unit will go.
  ASSERT_TRUE(gateway->rightClickPosition(Position(40 * 32, 40 * 32)));
  ASSERT_TRUE(gateway->train(UnitTypes::Protoss_Zealot));
  b.game.step();
  EXPECT_EQ(gateway->getRallyPosition(), Position(40 * 32, 40 * 32));
  Unit* zealot = gateway->getBuildUnit();
  // The limit of 601 covers the 600 build frames plus one.
  ASSERT_TRUE(stepUntil(
      b.game, [&] { return zealot->isCompleted(); }, 601));
  // On completion, the new unit is given a Move order to the rally point.
  EXPECT_EQ(zealot->getOrder(), Orders::Move);
  ASSERT_TRUE(stepUntil(
      b.game, [&] { return zealot->isIdle(); }, 300));
  EXPECT_EQ(zealot->getPosition(), Position(40 * 32, 40 * 32));
}

TEST(SimProduction, AnUnpoweredProducerStopsItsClock) {
  Base b;
  Sim::SimUnit* pylon = b.game.spawn(b.self, UnitTypes::Protoss_Pylon, {30, 40});
  Sim::SimUnit* gateway = b.building(UnitTypes::Protoss_Gateway, {32, 40});
  // One Pylon is removed so that the Gateway keeps its power, as the next line checks, until the
  // Pylon at (30, 40) is killed below.
  b.game.kill(testing_support::unitsOfType(b.game.self(), UnitTypes::Protoss_Pylon).front());
  ASSERT_FALSE(gateway->isUnpowered());
  b.self->mineralCount = 100;
  ASSERT_TRUE(gateway->train(UnitTypes::Protoss_Zealot));
  b.game.step(10);
  int remaining = gateway->getRemainingTrainTime();
  b.game.kill(pylon);
  EXPECT_TRUE(gateway->isUnpowered());
  b.game.step(50);
  // The remaining time has not moved during the 50 unpowered frames.
  EXPECT_EQ(gateway->getRemainingTrainTime(), remaining);
  // A new Pylon on the same tile restores power, and the clock then counts down 50 frames in 50
  // steps.
  b.game.spawn(b.self, UnitTypes::Protoss_Pylon, {30, 40});
  b.game.step(50);
  EXPECT_EQ(gateway->getRemainingTrainTime(), remaining - 50);
}

TEST(SimProduction, CarriersTrainInterceptorsAndReaversScarabs) {
  struct Case {
    UnitType producer;
    UnitType ammunition;
    int capacity;
  };
  // The capacities here are 4 Interceptors and 5 Scarabs, without upgrades.
  const Case cases[] = {{UnitTypes::Protoss_Carrier, UnitTypes::Protoss_Interceptor, 4},
                        {UnitTypes::Protoss_Reaver, UnitTypes::Protoss_Scarab, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.producer.getName());
    Base b;
    Sim::SimUnit* producer = b.game.spawn(b.self, c.producer, {40, 40});
    b.self->mineralCount = 1000;
    int supply = b.self->supplyUsed();
    for (int i = 0; i < c.capacity; ++i) {
      // One order is placed per step, and each is applied before the next is given.
      ASSERT_TRUE(producer->train(c.ammunition)) << i;
      b.game.step();
    }
    EXPECT_FALSE(producer->train(c.ammunition)) << "full";
    // Ammunition in production has no build unit, even though isTraining is true.
    EXPECT_EQ(producer->getBuildUnit(), nullptr);
    EXPECT_TRUE(producer->isTraining());
    EXPECT_EQ(b.self->minerals(), 1000 - c.capacity * c.ammunition.mineralPrice());
    // Ammunition costs minerals but no supply.
    EXPECT_EQ(b.self->supplyUsed(), supply);
    // The items are built one after another, so their build times add up.
    b.game.step(c.capacity * c.ammunition.buildTime());
    // The sum works because each producer makes only one of the two kinds.
    EXPECT_EQ(producer->getInterceptorCount() + producer->getScarabCount(), c.capacity);
    EXPECT_FALSE(producer->isTraining());
    EXPECT_FALSE(producer->train(c.ammunition)) << "still full";
  }
}

TEST(SimProduction, TheCarrierCapacityUpgradeMakesRoomForEight) {
  Base b;
  Sim::SimUnit* carrier = b.game.spawn(b.self, UnitTypes::Protoss_Carrier, {40, 40});
  // The count is set directly to the four a Carrier holds without the upgrade.
  carrier->interceptorCount = 4;
  b.self->mineralCount = 1000;
  EXPECT_FALSE(carrier->train(UnitTypes::Protoss_Interceptor));
  // With level 1 of the upgrade, capacity rises above four, so another Interceptor fits.
  b.self->upgradeLevels[UpgradeTypes::Carrier_Capacity] = 1;
  EXPECT_TRUE(carrier->train(UnitTypes::Protoss_Interceptor));
}

TEST(SimProduction, SupplyCountsCompletedProvidersUpTo400) {
  Base b;
  int total = b.self->supplyTotal();
  Sim::SimUnit* pylon = b.game.spawn(b.self, UnitTypes::Protoss_Pylon, {40, 40});
  // An unfinished Pylon adds nothing to supply. Completing it adds 16 half-supply.
  pylon->completed = false;
  EXPECT_EQ(b.self->supplyTotal(), total);
  pylon->completed = true;
  EXPECT_EQ(b.self->supplyTotal(), total + 16);
  // Thirty Pylons go on a 10 x 3 grid of tiles two apart, which would add 480 half-supply. The
  // total is capped at 400.
  for (int i = 0; i < 30; ++i)
    b.game.spawn(b.self, UnitTypes::Protoss_Pylon, {2 * (i % 10) + 30, 2 * (i / 10) + 50});
  EXPECT_EQ(b.self->supplyTotal(), 400);
}

TEST(SimProduction, ResearchCompletesAndIsRefusedWhereTheHostRefusesIt) {
  Base b;
  Sim::SimUnit* archives = b.building(UnitTypes::Protoss_Templar_Archives);
  b.self->mineralCount = 1000;
  b.self->gasCount = 1000;
  ASSERT_TRUE(b.game.canResearch(archives, TechTypes::Psionic_Storm));
  ASSERT_TRUE(archives->research(TechTypes::Psionic_Storm));
  b.game.step();
  // Psionic Storm costs 200 minerals and 200 gas, taken on the step that applies the order.
  EXPECT_EQ(b.self->minerals(), 800);
  EXPECT_EQ(b.self->gas(), 800);
  EXPECT_TRUE(archives->isResearching());
  EXPECT_EQ(archives->getTech(), TechTypes::Psionic_Storm);
  EXPECT_EQ(archives->getOrder(), Orders::ResearchTech);
  EXPECT_TRUE(b.self->isResearching(TechTypes::Psionic_Storm));
  // The research takes 1800 frames, and one has passed.
  EXPECT_EQ(archives->getRemainingResearchTime(), 1799);
  EXPECT_FALSE(archives->isIdle());

  Sim::SimUnit* second = b.building(UnitTypes::Protoss_Templar_Archives, {22, 24});
  // A building already researching cannot start a second research.
  EXPECT_FALSE(b.game.canResearch(archives, TechTypes::Hallucination)) << "busy";
  // A tech already under research elsewhere is refused.
  EXPECT_FALSE(b.game.canResearch(second, TechTypes::Psionic_Storm)) << "under research";
  EXPECT_FALSE(b.game.canResearch(nullptr, TechTypes::Psionic_Storm));
  EXPECT_FALSE(b.game.canResearch(second, TechTypes::Recall)) << "not researched here";
  EXPECT_FALSE(b.game.canResearch(second, TechTypes::Archon_Warp)) << "needs no research";
  EXPECT_FALSE(archives->train(UnitTypes::Protoss_Zealot));

  b.game.step(1798);
  EXPECT_FALSE(b.self->hasResearched(TechTypes::Psionic_Storm));
  // 1 + 1798 + 1 = 1800 steps after the order, the tech is researched.
  b.game.step();
  EXPECT_TRUE(b.self->hasResearched(TechTypes::Psionic_Storm));
  EXPECT_FALSE(b.self->isResearching(TechTypes::Psionic_Storm));
  EXPECT_FALSE(archives->isResearching());
  EXPECT_EQ(archives->getTech(), TechTypes::None);
  EXPECT_EQ(archives->getRemainingResearchTime(), 0);
  EXPECT_TRUE(archives->isIdle());
  EXPECT_FALSE(b.game.canResearch(second, TechTypes::Psionic_Storm)) << "researched";

  ASSERT_TRUE(second->research(TechTypes::Hallucination));
  b.game.step(10);
  ASSERT_TRUE(second->cancelResearch());
  b.game.step();
  // Cancelling Hallucination returns its whole price, bringing the balances back to 800.
  EXPECT_EQ(b.self->minerals(), 800) << "refunded";
  EXPECT_EQ(b.self->gas(), 800);
  EXPECT_FALSE(b.self->isResearching(TechTypes::Hallucination));
  EXPECT_FALSE(b.self->hasResearched(TechTypes::Hallucination));
  EXPECT_TRUE(second->isIdle());
}

TEST(SimProduction, UpgradeLevelsRiseAndTheNextCostsMore) {
  Base b;
  Sim::SimUnit* forge = b.building(UnitTypes::Protoss_Forge);
  b.self->mineralCount = 1000;
  b.self->gasCount = 1000;
  const UpgradeType weapons = UpgradeTypes::Protoss_Ground_Weapons;
  ASSERT_TRUE(forge->upgrade(weapons));
  b.game.step();
  // Level 1 costs 100 minerals and 100 gas and takes 4000 frames.
  EXPECT_EQ(b.self->minerals(), 900);
  EXPECT_EQ(b.self->gas(), 900);
  EXPECT_TRUE(forge->isUpgrading());
  EXPECT_EQ(forge->getUpgrade(), weapons);
  EXPECT_TRUE(b.self->isUpgrading(weapons));
  EXPECT_EQ(forge->getRemainingUpgradeTime(), 3999);
  // With a null unit, canUpgrade still refuses because the upgrade is already under way.
  EXPECT_FALSE(b.game.canUpgrade(nullptr, weapons)) << "under way";
  EXPECT_FALSE(b.game.canUpgrade(forge, UpgradeTypes::Protoss_Ground_Armor)) << "busy";
  b.game.step(3999);
  EXPECT_EQ(b.self->getUpgradeLevel(weapons), 1);
  EXPECT_FALSE(forge->isUpgrading());
  EXPECT_FALSE(b.self->isUpgrading(weapons));

  // Level 2 is refused until a Templar Archives exists, and adding one at (22, 24) allows it.
  EXPECT_FALSE(b.game.canUpgrade(forge, weapons)) << "level 2 needs a Templar Archives";
  b.building(UnitTypes::Protoss_Templar_Archives, {22, 24});
  ASSERT_TRUE(forge->upgrade(weapons));
  b.game.step();
  EXPECT_EQ(b.self->minerals(), 900 - 150);
  EXPECT_EQ(b.self->gas(), 900 - 150);
  // Level 2 costs 150 of each and takes 480 frames longer than level 1.
  EXPECT_EQ(forge->getRemainingUpgradeTime(), 4000 + 480 - 1);
  ASSERT_TRUE(forge->cancelUpgrade());
  b.game.step();
  EXPECT_EQ(b.self->minerals(), 900) << "refunded";
  // Cancelling refunds the price and keeps the level at 1.
  EXPECT_EQ(b.self->getUpgradeLevel(weapons), 1);
  EXPECT_FALSE(b.self->isUpgrading(weapons));
}

TEST(SimProduction, AnUpgradeStopsAtItsMaximumLevel) {
  Base b;
  Sim::SimUnit* core = b.building(UnitTypes::Protoss_Cybernetics_Core);
  b.self->mineralCount = 1000;
  b.self->gasCount = 1000;
  ASSERT_TRUE(core->upgrade(UpgradeTypes::Singularity_Charge));
  // 2500 frames are enough to finish the upgrade's only level.
  b.game.step(2500);
  EXPECT_EQ(b.self->getUpgradeLevel(UpgradeTypes::Singularity_Charge), 1);
  // At its maximum level, the upgrade is refused by both canUpgrade and upgrade.
  EXPECT_FALSE(b.game.canUpgrade(core, UpgradeTypes::Singularity_Charge));
  EXPECT_FALSE(core->upgrade(UpgradeTypes::Singularity_Charge));
  EXPECT_FALSE(b.game.canUpgrade(core, UpgradeTypes::Leg_Enhancements)) << "not upgraded here";
}

TEST(SimProduction, TwoTemplarMergeAndTheCommandedOneBecomesTheArchon) {
  struct Case {
    UnitType templar;
    TechType tech;
    UnitType archon;
    Order warping;
  };
  const Case cases[] = {
      {UnitTypes::Protoss_High_Templar, TechTypes::Archon_Warp, UnitTypes::Protoss_Archon,
       Orders::WarpingArchon},
      {UnitTypes::Protoss_Dark_Templar, TechTypes::Dark_Archon_Meld, UnitTypes::Protoss_Dark_Archon,
       Orders::WarpingDarkArchon},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.archon.getName());
    Base b;
    Sim::SimUnit* first = b.game.spawn(b.self, c.templar, {30, 30});
    // The Templar start several tiles apart, so they have to walk together before merging.
    Sim::SimUnit* second = b.game.spawn(b.self, c.templar, {36, 33});
    int supply = b.self->supplyUsed();
    // Only the first Templar is commanded, yet after one step each has the other as its target.
    ASSERT_TRUE(first->useTechOnUnit(c.tech, second));
    b.game.step();
    EXPECT_EQ(second->getTarget(), first);
    EXPECT_EQ(first->getTarget(), second);
    // The commanded unit keeps its identity and changes type, while its partner is removed.
    ASSERT_TRUE(stepUntil(
        b.game, [&] { return first->getType() == c.archon; }, 200));
    EXPECT_FALSE(second->exists());
    EXPECT_EQ(first->getOrder(), c.warping);
    EXPECT_FALSE(first->isCompleted());
    // The Archon starts with its whole build time to go and full shields.
    EXPECT_EQ(first->getRemainingBuildTime(), c.archon.buildTime());
    EXPECT_EQ(first->getShields(), c.archon.maxShields());
    // The merge leaves supply used unchanged.
    EXPECT_EQ(b.self->supplyUsed(), supply);
    EXPECT_EQ(b.self->allUnitCount(c.templar), 0);
    EXPECT_EQ(b.self->allUnitCount(c.archon), 1);
    // The morph and destroy events reach the log on the following step.
    b.game.step();
    EXPECT_EQ(b.events->count("morph", first), 1);
    EXPECT_EQ(b.events->count("destroy", second), 1);
    // The commanded unit is morphed rather than destroyed.
    EXPECT_EQ(b.events->count("destroy", first), 0);
    ASSERT_TRUE(stepUntil(
        b.game, [&] { return first->isCompleted(); }, c.archon.buildTime()));
    EXPECT_TRUE(first->isIdle());
    EXPECT_TRUE(first->rightClickPosition(Position(100, 100)));
  }
}

TEST(SimProduction, MergesAreRefusedBetweenTheWrongTemplar) {
  Base b;
  Sim::SimUnit* high = b.game.spawn(b.self, UnitTypes::Protoss_High_Templar, {30, 30});
  Sim::SimUnit* highToo = b.game.spawn(b.self, UnitTypes::Protoss_High_Templar, {31, 30});
  Sim::SimUnit* dark = b.game.spawn(b.self, UnitTypes::Protoss_Dark_Templar, {32, 30});
  Sim::SimUnit* enemy =
      b.game.spawn(b.game.enemyPlayer(), UnitTypes::Protoss_High_Templar, {33, 30});
  Sim::SimUnit* zealot = b.game.spawn(b.self, UnitTypes::Protoss_Zealot, {34, 30});
  // The refused cases are a Templar with itself, a Templar of the other kind, an enemy, the wrong
  // tech, and a caster that is not a Templar.
  EXPECT_FALSE(high->useTechOnUnit(TechTypes::Archon_Warp, high));
  EXPECT_FALSE(high->useTechOnUnit(TechTypes::Archon_Warp, dark));
  EXPECT_FALSE(high->useTechOnUnit(TechTypes::Archon_Warp, enemy));
  EXPECT_FALSE(high->useTechOnUnit(TechTypes::Dark_Archon_Meld, highToo));
  EXPECT_FALSE(dark->useTechOnUnit(TechTypes::Archon_Warp, high));
  EXPECT_FALSE(zealot->useTechOnUnit(TechTypes::Archon_Warp, high));
  // Two own High Templar with Archon Warp are accepted, so each refusal above comes from its own
  // mismatch.
  EXPECT_TRUE(high->useTechOnUnit(TechTypes::Archon_Warp, highToo));
}

TEST(SimProduction, AMergeFallsThroughWhenThePartnerTakesAnotherOrder) {
  Base b;
  Sim::SimUnit* first = b.game.spawn(b.self, UnitTypes::Protoss_High_Templar, {20, 40});
  Sim::SimUnit* second = b.game.spawn(b.self, UnitTypes::Protoss_High_Templar, {40, 40});
  ASSERT_TRUE(first->useTechOnUnit(TechTypes::Archon_Warp, second));
  // The Templar start 20 tiles apart, so after 5 frames they are still walking to meet.
  b.game.step(5);
  ASSERT_TRUE(second->rightClickPosition(Position(60 * 32, 60 * 32)));
  // Within two steps of its partner taking a new order, the first Templar drops the merge and goes
  // idle.
  b.game.step(2);
  EXPECT_TRUE(first->isIdle());
  // After 300 more frames, neither Templar has merged, and both still exist.
  b.game.step(300);
  EXPECT_EQ(first->getType(), UnitTypes::Protoss_High_Templar);
  EXPECT_EQ(second->getType(), UnitTypes::Protoss_High_Templar);
  EXPECT_TRUE(second->exists());
}
