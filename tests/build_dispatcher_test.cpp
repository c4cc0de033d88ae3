// The build dispatcher: which manager makes a type, the counts with pending units, what a
// producer is making, the reserved tiles in debug mode, and its place in the module.

#include <gtest/gtest.h>

#include <vector>

#include "host/BWAPI.h"
#include "support/BuildManagers.h"

using namespace BWAPI;
using testing_support::BotGame;
using testing_support::ManagersGame;

namespace {

// Which manager's pending count a dispatch should raise. Nobody stands for a type that dispatch
// refuses, so no manager's count moves.
enum class Maker { Construction, Production, Morph, Nobody };

// Gives a label for failure messages. The trailing return covers a value outside the four
// enumerators, because the switch has no default.
const char* nameOf(Maker maker) {
  switch (maker) {
    case Maker::Construction:
      return "construction";
    case Maker::Production:
      return "production";
    case Maker::Morph:
      return "morph";
    case Maker::Nobody:
      return "nobody";
  }
  return "?";
}

// Keeps the drawings in their order, so the debug test can index the boxes as they were drawn. Any
// other red box in the frame would also be picked up and would change its counts.
std::vector<Sim::DrawRecord> redBoxes(const Sim::SimGame& game) {
  std::vector<Sim::DrawRecord> boxes;
  for (const Sim::DrawRecord& d : game.drawings())
    if (d.shape == Sim::ShapeKind::Box && d.color == Colors::Red) boxes.push_back(d);
  return boxes;
}

}  // namespace

// Each case runs in its own ManagersGame, so one type's pending entry cannot show up in the next
// case's counts.
TEST(BuildDispatcher, RoutesEachTypeToTheManagerThatMakesIt) {
  struct Case {
    UnitType type;
    Maker maker;
  };
  const Case cases[] = {
      {UnitTypes::Zerg_Lair, Maker::Morph},                  // from a Hatchery
      {UnitTypes::Zerg_Zergling, Maker::Morph},              // from a Larva
      {UnitTypes::Zerg_Sunken_Colony, Maker::Morph},         // from a Creep Colony
      {UnitTypes::Zerg_Lurker, Maker::Morph},                // from a Hydralisk
      {UnitTypes::Zerg_Spawning_Pool, Maker::Construction},  // a Drone builds it
      {UnitTypes::Zerg_Extractor, Maker::Construction},
      {UnitTypes::Protoss_Pylon, Maker::Construction},
      {UnitTypes::Terran_Machine_Shop, Maker::Construction},  // an add-on
      {UnitTypes::Terran_Comsat_Station, Maker::Construction},
      {UnitTypes::Protoss_Zealot, Maker::Production},
      {UnitTypes::Terran_Marine, Maker::Production},
      {UnitTypes::Zerg_Infested_Terran, Maker::Production},
      {UnitTypes::Protoss_Archon, Maker::Nobody},  // production refuses it
      {UnitTypes::None, Maker::Nobody},
      {UnitTypes::Unknown, Maker::Nobody},
  };
  for (const Case& c : cases) {
    ManagersGame g;
    BuildDispatcher& d = *g.dispatcher;
    // dispatch returns true just when some manager takes the type. The Archon, None and Unknown
    // cases come back false.
    EXPECT_EQ(d.dispatch(c.type, false, {30, 30}), c.maker != Maker::Nobody) << c.type.getName();
    EXPECT_EQ(g.construction().pendingCount(c.type), c.maker == Maker::Construction ? 1 : 0)
        << c.type.getName() << " to " << nameOf(c.maker);
    EXPECT_EQ(g.production().pendingCount(c.type), c.maker == Maker::Production ? 1 : 0)
        << c.type.getName() << " to " << nameOf(c.maker);
    EXPECT_EQ(g.morph().pendingCount(c.type), c.maker == Maker::Morph ? 1 : 0)
        << c.type.getName() << " to " << nameOf(c.maker);
    // Each accepted type is expected at 1, which is its one pending entry. Each refused type is
    // expected at 0.
    EXPECT_EQ(d.countWithPending(c.type), c.maker == Maker::Nobody ? 0 : 1) << c.type.getName();
  }
}

TEST(BuildDispatcher, CountsCompletedUnitsWithThoseItsManagerHasPending) {
  struct Case {
    UnitType type;
    Sim::GameOptions options;
  };
  // Without starting units, only the units spawned below exist. The second options keep the
  // default self race.
  Sim::GameOptions zerg;
  zerg.selfRace = Races::Zerg;
  zerg.startingUnits = false;
  Sim::GameOptions protoss;
  protoss.startingUnits = false;
  const Case cases[] = {
      {UnitTypes::Protoss_Zealot, protoss},
      {UnitTypes::Protoss_Pylon, protoss},
      {UnitTypes::Zerg_Zergling, zerg},
  };
  for (const Case& c : cases) {
    ManagersGame g(c.options);
    g.game.spawn(g.self(), c.type, {20, 20});
    g.game.spawn(g.self(), c.type, {24, 24});
    Sim::SimUnit* unfinished = g.game.spawn(g.self(), c.type, {28, 28});
    unfinished->completed = false;  // neither completed nor pending
    ASSERT_TRUE(g.dispatcher->dispatch(c.type, false, {30, 30})) << c.type.getName();
    // The 3 is the two completed spawns plus the dispatched one pending; the unfinished spawn adds
    // nothing.
    EXPECT_EQ(g.dispatcher->countWithPending(c.type), 3) << c.type.getName();
  }
}

TEST(BuildDispatcher, TellsWhatAHeldProducerOrMorphingUnitIsMaking) {
  Sim::GameOptions options;
  options.startingUnits = false;
  ManagersGame g(options);
  // Enough to pay for both the Zealot and the Zergling dispatched below.
  g.self()->mineralCount = 1000;
  g.game.spawn(g.self(), UnitTypes::Protoss_Pylon, {20, 20});
  Unit* gateway = g.game.spawn(g.self(), UnitTypes::Protoss_Gateway, {22, 20});
  Unit* idle = g.game.spawn(g.self(), UnitTypes::Protoss_Gateway, {22, 24});
  Unit* larva = g.game.spawn(g.self(), UnitTypes::Zerg_Larva, {30, 30});
  // The Spawning Pool is the Zergling's required building, so the Larva can take the order.
  g.game.spawn(g.self(), UnitTypes::Zerg_Spawning_Pool, {34, 30});
  EXPECT_EQ(g.dispatcher->currentProductOf(gateway), UnitTypes::None) << "nothing queued yet";
  // Trained units need no site, hence TilePositions::None.
  ASSERT_TRUE(g.dispatcher->dispatch(UnitTypes::Protoss_Zealot, false, TilePositions::None));
  ASSERT_TRUE(g.dispatcher->dispatch(UnitTypes::Zerg_Zergling, false, TilePositions::None));
  // runManagers hands the queued orders to producers; until then currentProductOf reports None for
  // every unit.
  g.runManagers();
  // One Zealot: the first Gateway in pointer order takes it, the other is declined.
  EXPECT_EQ(g.dispatcher->currentProductOf(gateway), UnitTypes::Protoss_Zealot);
  EXPECT_EQ(g.dispatcher->currentProductOf(idle), UnitTypes::None);
  EXPECT_EQ(g.dispatcher->currentProductOf(larva), UnitTypes::Zerg_Zergling);
  EXPECT_EQ(g.dispatcher->currentProductOf(nullptr), UnitTypes::None);
}

TEST(BuildDispatcher, DrawsTheReservedTilesOnlyInDebugMode) {
  BotGame g;
  g.step();
  EXPECT_TRUE(redBoxes(g.game).empty()) << "debug off";
  // Typing "debug" flips the flag, and the second typing below turns it back off.
  g.game.typeText("debug");
  ASSERT_TRUE(g.dispatcher().debug);
  g.step();
  EXPECT_TRUE(redBoxes(g.game).empty()) << "nothing reserved";

  // A Pylon goes to the construction manager, whose job reserves tiles once it has picked a site.
  ASSERT_TRUE(g.dispatcher().dispatch(UnitTypes::Protoss_Pylon, false, {30, 30}));
  const ConstructionJob& job = g.construction().jobs().front();
  // Waits at most 30 steps for the job to choose its tile.
  ASSERT_TRUE(g.stepUntil([&] { return job.tile != TilePositions::None; }, 30));
  std::vector<Sim::DrawRecord> boxes = redBoxes(g.game);
  ASSERT_EQ(boxes.size(), 4u) << "a Pylon's 2 x 2 tiles";
  // The boxes are expected column by column: x is the outer loop, y the inner, and i counts every
  // box. For a tile at (10, 10) the first box is (320, 320)-(352, 352) and the second is (320,
  // 352)-(352, 384).
  std::size_t i = 0;
  for (int x = job.tile.x; x < job.tile.x + 2; ++x)
    for (int y = job.tile.y; y < job.tile.y + 2; ++y, ++i) {
      // At 32 pixels per tile, each box covers exactly one tile in map pixels.
      EXPECT_EQ(boxes[i].x1, 32 * x);
      EXPECT_EQ(boxes[i].y1, 32 * y);
      EXPECT_EQ(boxes[i].x2, 32 * x + 32);
      EXPECT_EQ(boxes[i].y2, 32 * y + 32);
      EXPECT_FALSE(boxes[i].solid);
      EXPECT_EQ(boxes[i].coordinates, CoordinateType::Map);
    }

  g.game.typeText("debug");
  EXPECT_FALSE(g.dispatcher().debug);
  g.step();
  EXPECT_TRUE(redBoxes(g.game).empty()) << "debug off again";
}

// The module builds a site finder with build distance 2 and three managers, each reporting a long
// and a short name.
TEST(BuildDispatcher, TheModuleStartsItWithABuildDistanceOfTwo) {
  BotGame g;
  ASSERT_NE(g.bot().getBuildDispatcher(), nullptr);
  EXPECT_EQ(g.dispatcher().siteFinder()->buildDistance, 2);
  EXPECT_EQ(g.dispatcher().construction()->getName(), "Construction Manager");
  EXPECT_EQ(g.dispatcher().construction()->getShortName(), "Con");
  EXPECT_EQ(g.dispatcher().production()->getName(), "Production Manager");
  EXPECT_EQ(g.dispatcher().production()->getShortName(), "Prod");
  EXPECT_EQ(g.dispatcher().morph()->getName(), "Morph Manager");
  EXPECT_EQ(g.dispatcher().morph()->getShortName(), "Morph");
}

// In a replay no dispatcher exists, yet typing "debug" and stepping three frames must still run.
TEST(BuildDispatcher, AReplayCreatesNoDispatcher) {
  Sim::GameOptions options;
  options.replay = true;
  BotGame g(options);
  EXPECT_EQ(g.bot().getBuildDispatcher(), nullptr);
  g.game.typeText("debug");
  g.game.step(3);
}

TEST(BuildDispatcher, TheModuleTellsTheMorphManagerOfADestroyedUnit) {
  Sim::GameOptions options;
  options.selfRace = Races::Zerg;
  options.startingUnits = false;
  BotGame g(options);
  // Minerals for the Zergling; the Pool below lets the Larva morph it.
  g.self()->mineralCount = 1000;
  g.game.spawn(g.self(), UnitTypes::Zerg_Spawning_Pool, {20, 20});
  Sim::SimUnit* larva = g.game.spawn(g.self(), UnitTypes::Zerg_Larva, {40, 40});
  g.step();
  ASSERT_TRUE(g.dispatcher().dispatch(UnitTypes::Zerg_Zergling, false, TilePositions::None));
  // Waits at most 5 steps for the morph manager to put the Zergling on the Larva.
  ASSERT_TRUE(g.stepUntil([&] { return g.morph().currentProductOf(larva) != UnitTypes::None; }, 5));
  // The Larva dies while it is assigned, and the next step lets the module pass the destruction on
  // to the morph manager.
  g.game.kill(larva);
  g.step();
  EXPECT_EQ(g.morph().currentProductOf(larva), UnitTypes::None);
  // The order goes back to the Larva queue, so the Zergling stays pending exactly once and can go
  // to another Larva.
  EXPECT_EQ(g.morph().queueOf(UnitTypes::Zerg_Larva).size(), 1u) << "requeued";
  EXPECT_EQ(g.morph().pendingCount(UnitTypes::Zerg_Zergling), 1);
}
