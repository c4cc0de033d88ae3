// Gathering in the simulated host: minerals, gas, and the refinery on its geyser.
// Scenarios on the bundled map (Orvandel Crossing), self at the top-left start.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "host/BWAPI.h"
#include "support/TestGame.h"

using namespace BWAPI;
using testing_support::firstOfType;
using testing_support::geyserAt;
using testing_support::mineralsNearest;
using testing_support::stepUntil;
using testing_support::unitsOfType;

namespace {

constexpr TilePosition kMainGeyser{15, 5};  // the geyser of the top-left main

// The game and our main's units, gathered by startAtMain so each test begins from the same fresh
// start.
struct Start {
  std::unique_ptr<Sim::SimGame> game;
  Unit* nexus;
  std::vector<Unit*> probes;
  // Installed as the game's module, so tests can count and order the callbacks for each unit.
  testing_support::EventLog* events;
};

// Starts a new game on the bundled map and attaches the log before any step, so no callback is
// missed.
Start startAtMain() {
  Start s;
  s.game = testing_support::startedOnBundledMap();
  s.events = new testing_support::EventLog;
  s.game->setModule(s.events);
  s.nexus = firstOfType(s.game->self(), UnitTypes::Protoss_Nexus);
  // In the order unitsOfType returns them; tests index up to s.probes[3], so at least four are
  // expected.
  s.probes = unitsOfType(s.game->self(), UnitTypes::Protoss_Probe);
  return s;
}

// Builds an Assimilator on the main's geyser with the first Probe and waits until it is done.
Unit* finishedAssimilator(Start& s) {
  // 1000 so money never stalls the build.
  s.game->selfPlayer()->mineralCount = 1000;
  Unit* geyser = geyserAt(*s.game, kMainGeyser);
  EXPECT_TRUE(s.probes[0]->build(kMainGeyser, UnitTypes::Protoss_Assimilator));
  // Both conditions: the geyser takes the refinery type as soon as building starts but completes
  // only after its build time, as the morph test shows; 1200 frames bound walk plus build.
  EXPECT_TRUE(stepUntil(
      *s.game, [&] { return geyser->isCompleted() && geyser->getType().isRefinery(); }, 1200));
  // Returns the geyser unit itself, since it becomes the Assimilator rather than being replaced.
  return geyser;
}

}  // namespace

// Four Probes on the four nearest fields, measured over 4800 frames after a 500-frame warm-up,
// must gather between 0.040 and 0.050 minerals per Probe per frame, and mining must conserve
// minerals.
TEST(SimEconomy, FourProbesAtAStartLocationMineAtTheRealRate) {
  Start s = startAtMain();
  // Nearest first, so each of the four Probes gets its own close field.
  std::vector<Unit*> fields = mineralsNearest(*s.game, s.nexus);
  int fieldMinerals = 0;
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(s.probes[std::size_t(i)]->rightClickUnit(fields[std::size_t(i)]));
    fieldMinerals += fields[std::size_t(i)]->getResources();
  }
  s.game->step(500);  // every Probe well into its rounds
  int before = s.game->self()->gatheredMinerals();
  constexpr int kFrames = 4800;
  s.game->step(kFrames);
  int gathered = s.game->self()->gatheredMinerals() - before;
  // For example 864 minerals over 4800 frames by 4 Probes gives 864 / 4800 / 4 = 0.045.
  double perProbePerFrame = gathered / double(kFrames) / 4.0;
  EXPECT_GE(perProbePerFrame, 0.040);
  EXPECT_LE(perProbePerFrame, 0.050);

  int left = 0;
  for (int i = 0; i < 4; ++i) left += fields[std::size_t(i)]->getResources();
  int carried = 0;
  // 8 a load, the amount each trip adds in the test below.
  for (Unit* probe : s.probes) carried += probe->isCarryingMinerals() ? 8 : 0;
  int total = s.game->self()->gatheredMinerals();
  // The player starts with 50 minerals and spends none here.
  EXPECT_EQ(s.game->self()->minerals(), 50 + total);
  // Fields lose minerals when a Probe picks them up, so loads still in hand count on the mined
  // side.
  EXPECT_EQ(fieldMinerals - left, total + carried) << "fields lose exactly what is mined";
}

// Told once, a Probe must cycle move, mine, return by itself for 800 frames, always counted as
// gathering, with its target right for each phase and each deposit exactly 8.
TEST(SimEconomy, AProbeGoesRoundItsFieldAndTheNexusByItself) {
  Start s = startAtMain();
  Unit* probe = s.probes[0];
  Unit* field = mineralsNearest(*s.game, s.nexus)[0];
  ASSERT_TRUE(probe->rightClickUnit(field));
  // One step so the first recorded order is the one the right-click set.
  s.game->step();

  // One entry per change of order, not per frame, so the vector is the sequence of phases.
  std::vector<Order> rounds;
  int minerals = s.game->self()->minerals();
  for (int frame = 0; frame < 800; ++frame) {
    Order order = probe->getOrder();
    if (rounds.empty() || rounds.back() != order) rounds.push_back(order);
    EXPECT_TRUE(probe->isGatheringMinerals()) << order.getName();
    if (order == Orders::MiningMinerals) {
      EXPECT_EQ(probe->getTarget(), field);
      EXPECT_TRUE(field->isBeingGathered());
    } else if (order == Orders::ReturnMinerals) {
      EXPECT_EQ(probe->getTarget(), s.nexus);
      EXPECT_TRUE(probe->isCarryingMinerals());
    } else {
      EXPECT_EQ(order, Orders::MoveToMinerals);
      EXPECT_EQ(probe->getTarget(), field);
    }
    s.game->step();
    int now = s.game->self()->minerals();
    EXPECT_TRUE(now == minerals || now == minerals + 8) << "8 minerals a trip";
    minerals = now;
  }
  // 7 phases are two full rounds and the start of a third.
  ASSERT_GE(rounds.size(), 7u);
  const std::vector<Order> round = {Orders::MoveToMinerals, Orders::MiningMinerals,
                                    Orders::ReturnMinerals};
  // i % 3 makes the phases repeat in this exact order; index 4, for example, must be
  // MiningMinerals.
  for (std::size_t i = 0; i < rounds.size(); ++i) EXPECT_EQ(rounds[i], round[i % 3]) << i;
}

// Once mining starts, the MiningMinerals order lasts 75 to 85 frames and ends with the Probe
// carrying.
TEST(SimEconomy, AMiningTakesAboutEightyFrames) {
  Start s = startAtMain();
  Unit* probe = s.probes[0];
  ASSERT_TRUE(probe->rightClickUnit(mineralsNearest(*s.game, s.nexus)[0]));
  ASSERT_TRUE(stepUntil(
      *s.game, [&] { return probe->getOrder() == Orders::MiningMinerals; }, 300));
  int frames = 0;
  while (probe->getOrder() == Orders::MiningMinerals && frames < 1000) s.game->step(), ++frames;
  EXPECT_GE(frames, 75);
  EXPECT_LE(frames, 85);
  EXPECT_TRUE(probe->isCarryingMinerals());
}

// Two Probes on one field: at most one mines on any frame, the other waits under WaitForMinerals
// still counted as gathering, and between them they deliver more than two loads.
TEST(SimEconomy, ASecondProbeWaitsWhileTheFieldIsMined) {
  Start s = startAtMain();
  Unit* field = mineralsNearest(*s.game, s.nexus)[0];
  ASSERT_TRUE(s.probes[0]->rightClickUnit(field));
  ASSERT_TRUE(s.probes[1]->rightClickUnit(field));
  bool waited = false;
  for (int frame = 0; frame < 600; ++frame) {
    s.game->step();
    int mining = 0;
    for (Unit* probe : {s.probes[0], s.probes[1]}) {
      mining += probe->getOrder() == Orders::MiningMinerals;
      if (probe->getOrder() == Orders::WaitForMinerals) {
        waited = true;
        EXPECT_EQ(probe->getTarget(), field);
        EXPECT_TRUE(probe->isGatheringMinerals());
      }
    }
    EXPECT_LE(mining, 1) << "one worker mines a field at a time";
  }
  EXPECT_TRUE(waited);
  // More than 16 means more than two loads of 8.
  EXPECT_GT(s.game->self()->gatheredMinerals(), 16);
}

// A field with 5 minerals left is destroyed once mined; its Probe carries those 5 home and then
// heads for another live field by itself.
TEST(SimEconomy, AFieldMinedOutIsDestroyedAndItsProbeMovesOn) {
  Start s = startAtMain();
  std::vector<Unit*> fields = mineralsNearest(*s.game, s.nexus);
  Unit* probe = s.probes[0];
  // simUnit exposes the simulator's side of the field, so its amount can be set directly.
  s.game->simUnit(fields[0])->resources = 5;
  ASSERT_TRUE(probe->rightClickUnit(fields[0]));
  // The field disappears when its last load is taken, before the Probe returns.
  ASSERT_TRUE(stepUntil(
      *s.game, [&] { return !fields[0]->exists(); }, 400));
  // Still readable after it is gone, and reads 0.
  EXPECT_EQ(fields[0]->getResources(), 0);
  EXPECT_TRUE(probe->isCarryingMinerals());
  // The destroy callback reaches the module on the next step.
  s.game->step();
  EXPECT_EQ(s.events->count("destroy", fields[0]), 1);
  EXPECT_EQ(s.game->getStaticMinerals().count(fields[0]), 0u);

  int before = s.game->self()->gatheredMinerals();
  ASSERT_TRUE(stepUntil(
      *s.game, [&] { return !probe->isCarryingMinerals(); }, 300));
  // A partial load counts as what was left, 5, not a full 8.
  EXPECT_EQ(s.game->self()->gatheredMinerals(), before + 5) << "what was left";
  s.game->step();
  // One step after delivering, the Probe walks to a different field that still exists.
  EXPECT_EQ(probe->getOrder(), Orders::MoveToMinerals);
  ASSERT_NE(probe->getTarget(), nullptr);
  EXPECT_NE(probe->getTarget(), fields[0]);
  EXPECT_TRUE(probe->getTarget()->exists());
}

// Cargo survives a move order; a later order to gather at another field first takes it to the
// Nexus, then sends the Probe to that field.
TEST(SimEconomy, AProbeWithCargoTakesItHomeBeforeGatheringElsewhere) {
  Start s = startAtMain();
  Unit* probe = s.probes[0];
  std::vector<Unit*> fields = mineralsNearest(*s.game, s.nexus);
  ASSERT_TRUE(probe->rightClickUnit(fields[0]));
  ASSERT_TRUE(stepUntil(
      *s.game, [&] { return probe->isCarryingMinerals(); }, 400));
  ASSERT_TRUE(probe->rightClickPosition(Position(900, 900)));
  s.game->step(40);
  EXPECT_TRUE(probe->isCarryingMinerals()) << "cargo stays through other orders";
  // The move order takes it out of gathering even though the cargo stays.
  EXPECT_FALSE(probe->isGatheringMinerals());

  ASSERT_TRUE(probe->rightClickUnit(fields[1]));
  s.game->step();
  EXPECT_EQ(probe->getOrder(), Orders::ReturnMinerals);
  EXPECT_EQ(probe->getTarget(), s.nexus);
  ASSERT_TRUE(stepUntil(
      *s.game, [&] { return !probe->isCarryingMinerals(); }, 600));
  // The one load of 8 is all that is delivered in this test.
  EXPECT_EQ(s.game->self()->gatheredMinerals(), 8);
  s.game->step();
  // After delivering, the Probe turns to the field it was last sent to.
  EXPECT_EQ(probe->getTarget(), fields[1]);
}

// A stopped Probe keeps its cargo, and right-clicking our Nexus takes it there under
// ReturnMinerals.
TEST(SimEconomy, RightClickingTheNexusWithCargoReturnsIt) {
  Start s = startAtMain();
  Unit* probe = s.probes[0];
  ASSERT_TRUE(probe->rightClickUnit(mineralsNearest(*s.game, s.nexus)[0]));
  ASSERT_TRUE(stepUntil(
      *s.game, [&] { return probe->isCarryingMinerals(); }, 400));
  ASSERT_TRUE(probe->stop());
  s.game->step();
  EXPECT_TRUE(probe->isIdle());
  EXPECT_TRUE(probe->isCarryingMinerals());
  ASSERT_TRUE(probe->rightClickUnit(s.nexus));
  s.game->step();
  EXPECT_EQ(probe->getOrder(), Orders::ReturnMinerals);
  ASSERT_TRUE(stepUntil(
      *s.game, [&] { return !probe->isCarryingMinerals(); }, 300));
  EXPECT_EQ(s.game->self()->gatheredMinerals(), 8);
}

// Building an Assimilator turns the neutral geyser unit into ours in place: same pointer, new type
// and owner, same gas, still in the static geysers, 100 minerals charged.
TEST(SimEconomy, TheGeyserBecomesTheAssimilatorAsTheSameUnit) {
  Start s = startAtMain();
  Unit* geyser = geyserAt(*s.game, kMainGeyser);
  ASSERT_NE(geyser, nullptr);
  int gas = geyser->getResources();
  s.game->selfPlayer()->mineralCount = 1000;
  ASSERT_TRUE(s.probes[0]->build(kMainGeyser, UnitTypes::Protoss_Assimilator));
  ASSERT_TRUE(stepUntil(
      *s.game, [&] { return geyser->getType().isRefinery(); }, 400));
  EXPECT_EQ(geyser->getType(), UnitTypes::Protoss_Assimilator);
  EXPECT_EQ(geyser->getInitialType(), UnitTypes::Resource_Vespene_Geyser);
  EXPECT_EQ(geyser->getPlayer(), s.game->self());
  EXPECT_TRUE(geyser->isBeingConstructed());
  EXPECT_EQ(geyser->getResources(), gas);
  // 1000 - 900 = 100 taken for the Assimilator.
  EXPECT_EQ(s.game->self()->minerals(), 900);
  EXPECT_EQ(s.game->self()->getUnits().count(geyser), 1u);
  EXPECT_EQ(s.game->getStaticGeysers().count(geyser), 1u);
  s.game->step();
  // The owner change is reported before the type change.
  EXPECT_EQ(s.events->kindsFor(geyser), (std::vector<std::string>{"renegade", "morph"}));
  EXPECT_FALSE(s.game->canBuildHere(nullptr, kMainGeyser, UnitTypes::Protoss_Assimilator))
      << "the geyser is taken";
}

// Three Probes share a finished Assimilator for 1500 frames: one inside at most, isBeingGathered
// true exactly then, the others waiting, gas in loads of 8 and the geyser losing exactly what was
// taken.
TEST(SimEconomy, AssimilatorGasReachesThePlayerOneProbeInsideAtATime) {
  Start s = startAtMain();
  Unit* assimilator = finishedAssimilator(s);
  // Probe 0 built the Assimilator, so the gas Probes are 1 to 3.
  std::vector<Unit*> gasProbes = {s.probes[1], s.probes[2], s.probes[3]};
  for (Unit* probe : gasProbes) ASSERT_TRUE(probe->rightClickUnit(assimilator));
  s.game->step();
  bool waited = false;
  int startGas = assimilator->getResources();
  for (int frame = 0; frame < 1500; ++frame) {
    int inside = 0;
    for (Unit* probe : gasProbes) {
      EXPECT_TRUE(probe->isGatheringGas()) << probe->getOrder().getName();
      inside += probe->getOrder() == Orders::HarvestGas;
      waited |= probe->getOrder() == Orders::WaitForGas;
      if (probe->getOrder() == Orders::ReturnGas) {
        EXPECT_TRUE(probe->isCarryingGas());
      }
    }
    EXPECT_LE(inside, 1);
    EXPECT_EQ(assimilator->isBeingGathered(), inside == 1);
    s.game->step();
  }
  EXPECT_TRUE(waited);
  int gathered = s.game->self()->gatheredGas();
  EXPECT_GT(gathered, 100);
  // Gas arrives only in whole loads of 8 while the geyser has gas.
  EXPECT_EQ(gathered % 8, 0);
  // The player starts with no gas and spends none.
  EXPECT_EQ(s.game->self()->gas(), gathered);
  int carried = 0;
  for (Unit* probe : gasProbes) carried += probe->isCarryingGas() ? 8 : 0;
  // Loads still carried count on the taken side, as with minerals.
  EXPECT_EQ(startGas - assimilator->getResources(), gathered + carried);
}

// The HarvestGas phase lasts 35 to 39 frames, the Probe takes no commands while inside, and it
// comes out carrying under ReturnGas.
TEST(SimEconomy, AHarvestTakesAboutThirtySevenFramesInside) {
  Start s = startAtMain();
  Unit* assimilator = finishedAssimilator(s);
  Unit* probe = s.probes[1];
  ASSERT_TRUE(probe->rightClickUnit(assimilator));
  ASSERT_TRUE(stepUntil(
      *s.game, [&] { return probe->getOrder() == Orders::HarvestGas; }, 400));
  EXPECT_FALSE(probe->rightClickPosition(Position(100, 100))) << "no commands inside";
  int frames = 0;
  while (probe->getOrder() == Orders::HarvestGas && frames < 1000) s.game->step(), ++frames;
  EXPECT_GE(frames, 35);
  EXPECT_LE(frames, 39);
  EXPECT_TRUE(probe->isCarryingGas());
  EXPECT_EQ(probe->getOrder(), Orders::ReturnGas);
}

// With its gas set to 0, a finished Assimilator still yields loads, of 2 instead of 8, and its
// count stays at 0.
TEST(SimEconomy, AnEmptyGeyserYieldsTwoGasATrip) {
  Start s = startAtMain();
  Unit* assimilator = finishedAssimilator(s);
  s.game->simUnit(assimilator)->resources = 0;
  Unit* probe = s.probes[1];
  ASSERT_TRUE(probe->rightClickUnit(assimilator));
  ASSERT_TRUE(stepUntil(
      *s.game, [&] { return s.game->self()->gatheredGas() > 0; }, 600));
  EXPECT_EQ(s.game->self()->gatheredGas(), 2);
  EXPECT_EQ(assimilator->getResources(), 0);
}

// Killing a finished Assimilator with a Probe inside turns the same unit back into a neutral
// geyser with its gas; the Probe is released empty and goes idle, and the geyser can be built on
// again.
TEST(SimEconomy, ARefineryThatDiesTurnsBackIntoItsGeyser) {
  Start s = startAtMain();
  Unit* assimilator = finishedAssimilator(s);
  Unit* probe = s.probes[1];
  ASSERT_TRUE(probe->rightClickUnit(assimilator));
  ASSERT_TRUE(stepUntil(
      *s.game, [&] { return probe->getOrder() == Orders::HarvestGas; }, 400));
  int gas = assimilator->getResources();
  // Cleared so the check below sees only the callbacks caused by the kill.
  s.events->entries.clear();

  // Takes effect at once, before any step.
  s.game->kill(assimilator);
  EXPECT_TRUE(assimilator->exists());
  EXPECT_EQ(assimilator->getType(), UnitTypes::Resource_Vespene_Geyser);
  EXPECT_EQ(assimilator->getPlayer(), s.game->neutral());
  EXPECT_EQ(assimilator->getResources(), gas);
  EXPECT_FALSE(assimilator->isBeingGathered());
  // PlayerGuard just after the kill, idle after the steps that follow.
  EXPECT_EQ(probe->getOrder(), Orders::PlayerGuard);
  EXPECT_FALSE(probe->isCarryingGas());
  EXPECT_FALSE(probe->isGatheringGas());
  s.game->step(100);
  // Again the owner change comes first, then the type change.
  EXPECT_EQ(s.events->kindsFor(assimilator), (std::vector<std::string>{"renegade", "morph"}));
  EXPECT_EQ(s.game->self()->gatheredGas(), 0);
  EXPECT_TRUE(probe->isIdle());
  EXPECT_TRUE(s.game->canBuildHere(nullptr, kMainGeyser, UnitTypes::Protoss_Assimilator));
}

// An Assimilator still under construction gives no gas: after 200 frames the second Probe is not
// gathering.
TEST(SimEconomy, AnUnfinishedRefineryIsNoPlaceToGather) {
  Start s = startAtMain();
  s.game->selfPlayer()->mineralCount = 1000;
  Unit* geyser = geyserAt(*s.game, kMainGeyser);
  ASSERT_TRUE(s.probes[0]->build(kMainGeyser, UnitTypes::Protoss_Assimilator));
  ASSERT_TRUE(stepUntil(
      *s.game, [&] { return geyser->getType().isRefinery(); }, 400));
  ASSERT_TRUE(s.probes[1]->rightClickUnit(geyser));
  s.game->step(200);
  EXPECT_FALSE(s.probes[1]->isGatheringGas());
  EXPECT_EQ(s.game->self()->gatheredGas(), 0);
}

// A Probe done harvesting must come out of the refinery where it can walk to its Nexus, not into
// the sealed strip on the Nexus side.
TEST(SimEconomy, AWorkerLeavesARefineryWhereItCanWalkToItsDepot) {
  // An Assimilator on tiles 20-23 x 20-21 with its Nexus above it; the strip of ground between
  // its top edge and a cliff is sealed off by cliffs at both ends.
  Sim::MapData map = Sim::MapData::grid(64, 64);
  // Walkability has 4 x 4 cells per tile, so tiles x0-x1 map to cells 4 * x0 to 4 * (x1 + 1) - 1;
  // tiles 18-25, for example, cover cells 72-103.
  auto cliff = [&map](int x0, int y0, int x1, int y1) {
    for (int y = 4 * y0; y < 4 * (y1 + 1); ++y)
      for (int x = 4 * x0; x < 4 * (x1 + 1); ++x)
        map.walkable[std::size_t(y) * std::size_t(4 * map.width) + std::size_t(x)] = 0;
  };
  // Row 18 lies above the Assimilator's rows 20-21, and the walls at columns 19 and 24 close row
  // 19 at both ends.
  cliff(18, 18, 25, 18);
  cliff(19, 19, 19, 21);
  cliff(24, 19, 24, 21);
  Sim::GameOptions options;
  // No starting units, so only the buildings and Probe spawned here exist.
  options.startingUnits = false;
  Sim::SimGame game(map, options);
  game.start();
  game.spawn(game.selfPlayer(), UnitTypes::Protoss_Nexus, {20, 10});
  Sim::SimUnit* assimilator = game.spawn(game.selfPlayer(), UnitTypes::Protoss_Assimilator, {20, 20});
  // Pixel (704, 752) lies in tile (22, 23), below the Assimilator.
  Sim::SimUnit* probe = game.spawnAt(game.selfPlayer(), UnitTypes::Protoss_Probe, {704, 752});
  ASSERT_TRUE(probe->rightClickUnit(assimilator));
  ASSERT_TRUE(stepUntil(game, [&] { return probe->getOrder() == Orders::ReturnGas; }, 400));
  // A larger y than the Assimilator's bottom edge means the Probe came out below it.
  EXPECT_GT(probe->getPosition().y, assimilator->bottom()) << "not in the sealed strip above";
  // From there the return trip reaches the Nexus.
  EXPECT_TRUE(stepUntil(game, [&] { return game.self()->gatheredGas() > 0; }, 600));
}
