// The morph manager: queues per source type, the choice of a target for an offered unit
// (a target waiting for money blocks the ones behind it), revocation and loss, and the end
// of a morph. Games on the open 64 x 64 map with self playing Zerg.

#include <gtest/gtest.h>

#include <list>
#include <set>
#include <string>
#include <vector>

#include "host/BWAPI.h"
#include "managers/BuildDispatcher.h"
#include "support/BuildManagers.h"

using namespace BWAPI;
using testing_support::ManagersGame;

namespace {

// Copies the list into a vector so EXPECT_EQ can compare it with a literal and print it on
// failure.
std::vector<UnitType> asVector(const std::list<UnitType>& types) {
  return {types.begin(), types.end()};
}

// Without starting units, only the units a test spawns exist, so queues and offers involve only
// those.
Sim::GameOptions zergWithoutStartingUnits() {
  Sim::GameOptions options;
  options.selfRace = Races::Zerg;
  options.startingUnits = false;
  return options;
}

// A Spawning Pool, a larva and the 50 minerals of a Zergling, which is queued; the larva.
Sim::SimUnit* larvaForAZergling(ManagersGame& g) {
  // The Spawning Pool is spawned first so the Zergling target has its requirement.
  g.game.spawn(g.self(), UnitTypes::Zerg_Spawning_Pool, {20, 20});
  Sim::SimUnit* larva = g.game.spawn(g.self(), UnitTypes::Zerg_Larva, {30, 30});
  // Exactly the 50 minerals of the Zergling, so it is affordable with nothing left over.
  g.self()->mineralCount = 50;
  g.morph().queueMorph(UnitTypes::Zerg_Zergling);
  return larva;
}

// Outbids everyone on the units it is told of, and takes them.
class Thief : public Arbitrator::UnitController {
public:
  explicit Thief(Arbitrator::BidEngine* engine) : engine_(engine) {}
  // 150 is above the 100 the morph manager bids in these tests, so the engine's next update hands
  // the unit to the thief and revokes it from the morph manager.
  void steal(BWAPI::Unit* unit) { engine_->setBid(this, unit, 150.0); }
  void onOffer(std::set<BWAPI::Unit*> units) override {
    // Accepts every unit it is offered, completing the transfer started by steal.
    for (BWAPI::Unit* unit : units) engine_->accept(this, unit);
  }
  void onRevoke(BWAPI::Unit*, double) override {}
  std::string getName() const override { return "Thief"; }
  void update() override {}

private:
  Arbitrator::BidEngine* engine_;
};

}  // namespace

TEST(MorphManager, QueuesTargetsUnderTheirSourceWhenBothAgreeOnBeingABuilding) {
  ManagersGame g(zergWithoutStartingUnits());
  struct Case {
    UnitType target;
    UnitType source;
    bool accepted;
  };
  const Case cases[] = {
      {UnitTypes::Zerg_Zergling, UnitTypes::Zerg_Larva, true},
      {UnitTypes::Zerg_Lair, UnitTypes::Zerg_Hatchery, true},
      {UnitTypes::Zerg_Sunken_Colony, UnitTypes::Zerg_Creep_Colony, true},
      {UnitTypes::Zerg_Lurker, UnitTypes::Zerg_Hydralisk, true},
      {UnitTypes::Zerg_Spawning_Pool, UnitTypes::Zerg_Drone, false},
      {UnitTypes::Zerg_Infested_Terran, UnitTypes::Zerg_Infested_Command_Center, false},
      {UnitTypes::Protoss_Zealot, UnitTypes::Protoss_Gateway, false},
  };
  // All cases share one game, so each accepted target must land only under its own source's queue,
  // and each rejected one must add nothing to pendingCount.
  for (const Case& c : cases) {
    EXPECT_EQ(g.morph().queueMorph(c.target), c.accepted) << c.target.getName();
    EXPECT_EQ(g.morph().pendingCount(c.target), c.accepted ? 1 : 0) << c.target.getName();
    // The queue is looked up by source type, so a larva queue holds Zerglings and a hatchery queue
    // holds Lairs.
    EXPECT_EQ(asVector(g.morph().queueOf(c.source)),
              c.accepted ? std::vector<UnitType>{c.target} : std::vector<UnitType>{})
        << c.target.getName();
  }
}

TEST(MorphManager, ATargetWaitingForMoneyKeepsTheOnesBehindItFromTheLarva) {
  struct Case {
    const char* what;
    int minerals;
    int gas;
    bool spire;
    UnitType taken;  // None: the larva is declined
  };
  const Case cases[] = {
      {"no Spire and no minerals for a Mutalisk", 50, 0, false, UnitTypes::None},
      {"no Spire and no gas for a Mutalisk", 100, 50, false, UnitTypes::None},
      {"no Spire but the Mutalisk's price in stock", 200, 200, false, UnitTypes::Zerg_Zergling},
      {"a Spire", 200, 200, true, UnitTypes::Zerg_Mutalisk},
      {"a Spire and no money: the morph waits on the unit", 0, 0, true, UnitTypes::Zerg_Mutalisk},
  };
  // The Mutalisk is queued ahead of the Zergling in every case, so the cases show when the front
  // target blocks the larva and when it is skipped.
  for (const Case& c : cases) {
    ManagersGame g(zergWithoutStartingUnits());
    g.game.spawn(g.self(), UnitTypes::Zerg_Spawning_Pool, {20, 20});
    if (c.spire) g.game.spawn(g.self(), UnitTypes::Zerg_Spire, {26, 20});
    Unit* larva = g.game.spawn(g.self(), UnitTypes::Zerg_Larva, {30, 30});
    g.self()->mineralCount = c.minerals;
    g.self()->gasCount = c.gas;
    // In the third case the Mutalisk lacks its Spire but its price is in stock, so it is passed
    // over and the Zergling behind it takes the larva. In the first two cases the stock is below
    // the Mutalisk's price (50 minerals; 50 gas), so the larva is declined.
    ASSERT_TRUE(g.morph().queueMorph(UnitTypes::Zerg_Mutalisk));
    ASSERT_TRUE(g.morph().queueMorph(UnitTypes::Zerg_Zergling));
    g.runManagers();
    EXPECT_EQ(g.morph().currentProductOf(larva), c.taken) << c.what;
    // A bid of -1 means the manager holds no bid on the larva; 100 means it claimed it.
    EXPECT_DOUBLE_EQ(g.bidOf(&g.morph(), larva), c.taken == UnitTypes::None ? -1.0 : 100.0)
        << c.what;
    // A declined larva leaves both targets queued; a taken one removes only the chosen target.
    EXPECT_EQ(g.morph().queueOf(UnitTypes::Zerg_Larva).size(), c.taken == UnitTypes::None ? 2u : 1u)
        << c.what;
  }
}

TEST(MorphManager, ARevokedUnitRequeuesItsTargetUnlessTheMorphIsOver) {
  struct Case {
    const char* what;
    UnitType typeNow;
    bool morphing;
    bool requeued;
  };
  const Case cases[] = {
      {"still a larva", UnitTypes::Zerg_Larva, false, true},
      {"in its egg", UnitTypes::Zerg_Egg, true, true},
      {"of the target type but still morphing", UnitTypes::Zerg_Zergling, true, true},
      {"done", UnitTypes::Zerg_Zergling, false, false},
  };
  for (const Case& c : cases) {
    ManagersGame g(zergWithoutStartingUnits());
    Thief thief(&g.engine);
    Sim::SimUnit* larva = larvaForAZergling(g);
    // A Hydralisk queued behind the Zergling shows where a requeued target goes: back in front of
    // it.
    g.morph().queueMorph(UnitTypes::Zerg_Hydralisk);
    g.runManagers();
    ASSERT_EQ(g.morph().currentProductOf(larva), UnitTypes::Zerg_Zergling) << c.what;

    // The test edits the simulated unit directly to set the state in which the morph manager loses
    // it.
    larva->type = c.typeNow;
    larva->morphing = c.morphing;
    thief.steal(larva);
    // The engine's update moves the larva to the thief, which makes the morph manager drop the
    // larva's product.
    g.engine.update();
    EXPECT_EQ(g.morph().currentProductOf(larva), UnitTypes::None) << c.what;
    EXPECT_EQ(asVector(g.morph().queueOf(UnitTypes::Zerg_Larva)),
              c.requeued
                  ? (std::vector<UnitType>{UnitTypes::Zerg_Zergling, UnitTypes::Zerg_Hydralisk})
                  : std::vector<UnitType>{UnitTypes::Zerg_Hydralisk})
        << c.what;
    // The Zergling's pending count stays 1 in every case, whether the target went back to the
    // queue or counts as done.
    EXPECT_EQ(g.morph().pendingCount(UnitTypes::Zerg_Zergling), 1) << c.what;
  }
}

TEST(MorphManager, ADestroyedUnitAlwaysRequeuesItsTargetAtTheFront) {
  ManagersGame g(zergWithoutStartingUnits());
  Sim::SimUnit* larva = larvaForAZergling(g);
  g.morph().queueMorph(UnitTypes::Zerg_Hydralisk);
  g.runManagers();
  ASSERT_EQ(g.morph().currentProductOf(larva), UnitTypes::Zerg_Zergling);
  larva->type = UnitTypes::Zerg_Zergling;  // even one whose morph looks over
  g.game.kill(larva);
  // The engine forgets the unit before the morph manager drops it, the order in which a destroy
  // reaches them in this test.
  g.engine.onRemoveObject(larva);
  g.morph().dropUnit(larva);
  EXPECT_EQ(g.morph().currentProductOf(larva), UnitTypes::None);
  // Unlike a revocation, destruction requeues the target at the front even though the unit's type
  // already matches it.
  EXPECT_EQ(asVector(g.morph().queueOf(UnitTypes::Zerg_Larva)),
            (std::vector<UnitType>{UnitTypes::Zerg_Zergling, UnitTypes::Zerg_Hydralisk}));
  g.morph().dropUnit(larva);  // a unit no longer held is ignored
  EXPECT_EQ(g.morph().queueOf(UnitTypes::Zerg_Larva).size(), 2u);
}

TEST(MorphManager, AUnitOfItsTargetTypeIsReleasedAndCountedInTheSameUpdate) {
  ManagersGame g(zergWithoutStartingUnits());
  Sim::SimUnit* larva = larvaForAZergling(g);
  g.runManagers();
  ASSERT_EQ(g.morph().currentProductOf(larva), UnitTypes::Zerg_Zergling);
  ASSERT_EQ(g.morph().pendingCount(UnitTypes::Zerg_Zergling), 1);

  // Not completed: left alone, whatever its type.
  larva->type = UnitTypes::Zerg_Zergling;
  larva->completed = false;
  // update alone, without the engine, is enough for the manager to look at its held units.
  g.morph().update();
  EXPECT_EQ(g.morph().pendingCount(UnitTypes::Zerg_Zergling), 1);
  EXPECT_EQ(g.morph().currentProductOf(larva), UnitTypes::Zerg_Zergling);
  EXPECT_DOUBLE_EQ(g.bidOf(&g.morph(), larva), 100.0);

  larva->completed = true;
  // Once completed with the target type, the unit is released, its bid withdrawn and its pending
  // count cleared in this one update.
  g.morph().update();
  EXPECT_EQ(g.morph().pendingCount(UnitTypes::Zerg_Zergling), 0);
  EXPECT_EQ(g.morph().currentProductOf(larva), UnitTypes::None);
  EXPECT_DOUBLE_EQ(g.bidOf(&g.morph(), larva), -1.0) << "its bid withdrawn";
}

namespace {

// Unlike zergWithoutStartingUnits, this keeps the starting units, so a Hatchery and larvae exist.
Sim::GameOptions zergGame() {
  Sim::GameOptions options;
  options.selfRace = Races::Zerg;
  return options;
}

}  // namespace

TEST(MorphManager, ALarvaBecomesTwoZerglingsThroughItsEggAndIsPaidForOnce) {
  testing_support::BotGame g(zergGame());
  g.self()->mineralCount = 1000;
  g.game.spawn(g.self(), UnitTypes::Zerg_Spawning_Pool, {20, 20});
  BuildDispatcher& dispatcher = g.dispatcher();
  // The dispatcher routes the Zergling to the morph manager and counts it as pending right away.
  ASSERT_TRUE(dispatcher.dispatch(UnitTypes::Zerg_Zergling, false, TilePositions::None));
  EXPECT_EQ(dispatcher.countWithPending(UnitTypes::Zerg_Zergling), 1);
  Unit* larva = nullptr;
  // Waits up to 10 frames for some larva to be assigned the Zergling.
  ASSERT_TRUE(g.stepUntil(
      [&] {
        for (Unit* u : testing_support::unitsOfType(g.self(), UnitTypes::Zerg_Larva))
          if (g.morph().currentProductOf(u) == UnitTypes::Zerg_Zergling) larva = u;
        return larva != nullptr;
      },
      10));
  ASSERT_TRUE(g.stepUntil([&] { return larva->getType() == UnitTypes::Zerg_Egg; }, 10));
  EXPECT_EQ(g.morph().currentProductOf(larva), UnitTypes::Zerg_Zergling) << "held through the egg";
  // 1000 - 50 = 950 once the egg exists: the price is taken when the morph starts.
  EXPECT_EQ(g.self()->minerals(), 950);
  ASSERT_TRUE(g.stepUntil([&] { return larva->getType() == UnitTypes::Zerg_Zergling; }, 500));
  // One more frame lets the manager see the finished type and release the unit.
  g.step();
  EXPECT_EQ(g.morph().currentProductOf(larva), UnitTypes::None) << "released";
  EXPECT_DOUBLE_EQ(g.bidOf(&g.morph(), larva), -1.0);
  EXPECT_EQ(g.morph().pendingCount(UnitTypes::Zerg_Zergling), 0);
  // One egg yields two completed Zerglings, while the minerals stay at 950, showing only one
  // payment.
  EXPECT_EQ(g.self()->completedUnitCount(UnitTypes::Zerg_Zergling), 2) << "two from one egg";
  EXPECT_EQ(g.self()->minerals(), 950) << "paid once";
}

TEST(MorphManager, AHatcheryBecomesALairAndIsCountedWhenItIsDone) {
  testing_support::BotGame g(zergGame());
  g.self()->mineralCount = 1000;
  g.self()->gasCount = 1000;
  g.game.spawn(g.self(), UnitTypes::Zerg_Spawning_Pool, {20, 20});
  Unit* hatchery = testing_support::firstOfType(g.self(), UnitTypes::Zerg_Hatchery);
  ASSERT_NE(hatchery, nullptr);
  BuildDispatcher& dispatcher = g.dispatcher();
  ASSERT_TRUE(dispatcher.dispatch(UnitTypes::Zerg_Lair, false, TilePositions::None));
  // The unit keeps its pointer while its type turns to Lair as soon as the morph begins.
  ASSERT_TRUE(g.stepUntil([&] { return hatchery->getType() == UnitTypes::Zerg_Lair; }, 10));
  EXPECT_TRUE(hatchery->isMorphing());
  EXPECT_EQ(dispatcher.currentProductOf(hatchery), UnitTypes::Zerg_Lair);
  EXPECT_EQ(dispatcher.countWithPending(UnitTypes::Zerg_Lair), 1);
  g.step(100);
  // 1000 - 150 = 850 minerals and 1000 - 100 = 900 gas after a hundred more frames, so the price
  // was taken once.
  EXPECT_EQ(g.self()->minerals(), 850) << "paid once";
  EXPECT_EQ(g.self()->gas(), 900);
  // Up to 1600 frames for the Lair to finish.
  ASSERT_TRUE(g.stepUntil([&] { return hatchery->isCompleted(); }, 1600));
  g.step();
  EXPECT_EQ(dispatcher.currentProductOf(hatchery), UnitTypes::None);
  EXPECT_EQ(g.morph().pendingCount(UnitTypes::Zerg_Lair), 0);
  // countWithPending stays 1 after the pending count drops to 0, so the finished Lair is counted
  // once, no longer as pending.
  EXPECT_EQ(dispatcher.countWithPending(UnitTypes::Zerg_Lair), 1);
}
