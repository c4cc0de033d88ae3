// The production manager: queues per producer type, producers won by bidding, the train
// orders and their latency wait, lost producers, and the pending counts. Games on the open
// 64 x 64 map; self at the top-left start.

#include <gtest/gtest.h>

#include <list>
#include <vector>

#include "host/BWAPI.h"
#include "managers/CanProduceWith.h"
#include "support/BuildManagers.h"

using namespace BWAPI;
using testing_support::BotGame;
using testing_support::commandFrames;
using testing_support::kPoweredTile;
using testing_support::kPylonTile;
using testing_support::kSecondPoweredTile;
using testing_support::ManagersGame;

namespace {

// Reduces a queue to its unit types in queue order, so that a whole queue can be compared against
// a plain vector. An empty list gives an empty vector.
std::vector<UnitType> typesOf(const std::list<ProductionItem>& items) {
  std::vector<UnitType> types;
  for (const ProductionItem& item : items) types.push_back(item.type);
  return types;
}

}  // namespace

// Every case runs in the same game, one after another. The pending counts and queues can still be
// checked case by case because no type repeats. Each producer that gets an accepted item also
// appears only once, so its queue should hold exactly that item.
TEST(ProductionManager, QueuesUnitsUnderTheirProducerTypeAndRefusesTheRest) {
  ManagersGame g;
  struct Case {
    UnitType type;
    UnitType producer;
    bool accepted;
  };
  // The refused cases are two morphs, an Archon, a building and None. For each of these the queue
  // under the named producer must stay empty.
  const Case cases[] = {
      {UnitTypes::Protoss_Zealot, UnitTypes::Protoss_Gateway, true},
      {UnitTypes::Protoss_Probe, UnitTypes::Protoss_Nexus, true},
      {UnitTypes::Protoss_Interceptor, UnitTypes::Protoss_Carrier, true},
      {UnitTypes::Terran_Marine, UnitTypes::Terran_Barracks, true},
      {UnitTypes::Zerg_Infested_Terran, UnitTypes::Zerg_Infested_Command_Center, true},
      {UnitTypes::Zerg_Zergling, UnitTypes::Zerg_Larva, false},    // a morph
      {UnitTypes::Zerg_Lurker, UnitTypes::Zerg_Hydralisk, false},  // a morph
      {UnitTypes::Protoss_Archon, UnitTypes::Protoss_High_Templar, false},
      {UnitTypes::Protoss_Gateway, UnitTypes::Protoss_Probe, false},  // a building
      {UnitTypes::None, UnitTypes::None, false},
  };
  for (const Case& c : cases) {
    // The false argument is the without-addon flag, which the addon test below uses.
    EXPECT_EQ(g.production().queueUnit(c.type, false), c.accepted) << c.type.getName();
    EXPECT_EQ(g.production().pendingCount(c.type), c.accepted ? 1 : 0) << c.type.getName();
    EXPECT_EQ(typesOf(g.production().queueOf(c.producer)),
              c.accepted ? std::vector<UnitType>{c.type} : std::vector<UnitType>{})
        << c.type.getName();
  }
}

// The gaps grow as 2 * max(latency, 1) + 1: latency 2 gives 5 and latency 3 gives 7. Latency 0
// gets the same gap as latency 1, which is 3.
TEST(ProductionManager, TrainOrdersWaitTwoLatenciesUntilAProductAppears) {
  struct Case {
    int latency;
    int gapFrames;  // between two train orders
  };
  const Case cases[] = {{0, 3}, {1, 3}, {2, 5}, {3, 7}};
  for (const Case& c : cases) {
    Sim::GameOptions options;
    // The simulated game needs a latency of at least 1. The LatencyGame wrapper still reports the
    // case's own latency, possibly 0, to the managers through theGame.
    options.latency = std::max(c.latency, 1);
    ManagersGame g(options);
    testing_support::LatencyGame host(g.game, c.latency);
    theGame = &host;
    g.game.spawn(g.self(), UnitTypes::Protoss_Pylon, kPylonTile);
    Unit* gateway = g.game.spawn(g.self(), UnitTypes::Protoss_Gateway, kPoweredTile);
    ASSERT_TRUE(g.production().queueUnit(UnitTypes::Protoss_Zealot, false));
    // The money is there while the managers run and gone when the orders are carried out,
    // so no order ever takes effect.
    int takenFrame = -1;
    // takenFrame keeps the first frame on which the manager reports the Zealot as the gateway's
    // current product. The orders are then measured from that frame.
    for (int i = 0; i < 40; ++i) {
      g.game.step();
      g.self()->mineralCount = 100;
      g.runManagers();
      g.self()->mineralCount = 0;
      if (takenFrame < 0 && g.production().currentProductOf(gateway) == UnitTypes::Protoss_Zealot)
        takenFrame = g.game.getFrameCount();
    }
    ASSERT_GT(takenFrame, 0) << c.latency;
    std::vector<int> orders = commandFrames(g.game, gateway, Sim::CommandKind::Train);
    ASSERT_GE(orders.size(), 3u) << c.latency;
    // The first Train order is expected on the frame right after the item was taken, with no
    // latency wait before it.
    EXPECT_EQ(orders[0], takenFrame + 1) << "the first order is not held back";
    // Each later order follows the one before by exactly gapFrames. For latency 2, taken at frame
    // t, the orders fall at t+1, t+6 and t+11.
    for (std::size_t i = 1; i < orders.size(); ++i)
      EXPECT_EQ(orders[i] - orders[i - 1], c.gapFrames) << c.latency;
    // No order ever found the money, so the gateway never started training.
    EXPECT_FALSE(gateway->isTraining());
    // Restores the global game pointer, since the host wrapper goes out of scope with this case.
    theGame = &g.game;
  }
}

TEST(ProductionManager, AnItemForAProducerWithoutAddonIsNeverTakenByOneWithAnAddon) {
  struct Case {
    const char* what;
    bool factoryHasShop;
    std::vector<ProductionItem> queue;
    // The taken type is the one the Factory should hold after one pass, or None when the Factory
    // takes nothing.
    UnitType taken;  // None: the Factory is declined
  };
  // Each queue entry is {type, withoutAddon}. A true flag keeps the item for a Factory that has no
  // addon.
  const Case cases[] = {
      {"a bare Factory takes a Vulture for a bare Factory",
       false,
       {{UnitTypes::Terran_Vulture, true}},
       UnitTypes::Terran_Vulture},
      {"a Factory with a Machine Shop passes it by",
       true,
       {{UnitTypes::Terran_Vulture, true}},
       UnitTypes::None},
      {"and takes the Siege Tank behind it",
       true,
       {{UnitTypes::Terran_Vulture, true}, {UnitTypes::Terran_Siege_Tank_Tank_Mode, false}},
       UnitTypes::Terran_Siege_Tank_Tank_Mode},
      {"a bare Factory cannot make the Siege Tank at the head",
       false,
       {{UnitTypes::Terran_Siege_Tank_Tank_Mode, false}, {UnitTypes::Terran_Vulture, false}},
       UnitTypes::Terran_Vulture},
      {"a Factory with a Machine Shop takes any Vulture not kept for bare ones",
       true,
       {{UnitTypes::Terran_Vulture, false}},
       UnitTypes::Terran_Vulture},
  };
  for (const Case& c : cases) {
    Sim::GameOptions options;
    options.selfRace = Races::Terran;
    ManagersGame g(options);
    // A Machine Shop is spawned in every case, but it only counts once it is set as the Factory's
    // addon.
    Sim::SimUnit* factory = g.game.spawn(g.self(), UnitTypes::Terran_Factory, {20, 20});
    Sim::SimUnit* shop = g.game.spawn(g.self(), UnitTypes::Terran_Machine_Shop, {24, 21});
    if (c.factoryHasShop) factory->addon = shop;
    for (const ProductionItem& item : c.queue)
      ASSERT_TRUE(g.production().queueUnit(item.type, item.withoutAddon)) << c.what;
    g.runManagers();
    EXPECT_EQ(g.production().currentProductOf(factory), c.taken) << c.what;
    // The manager is expected to bid 100 on a Factory it gives an item to, and -1 (no bid) on one
    // it declines.
    EXPECT_DOUBLE_EQ(g.bidOf(&g.production(), factory), c.taken == UnitTypes::None ? -1.0 : 100.0)
        << c.what;
    // The queue shrinks by exactly one when an item is taken. In the Siege Tank case, two items go
    // in and the Vulture is left behind.
    EXPECT_EQ(g.production().queueOf(UnitTypes::Terran_Factory).size(),
              c.queue.size() - (c.taken == UnitTypes::None ? 0 : 1))
        << c.what;
  }
}

// The whole bot runs here through the dispatcher. countWithPending stays at 2 throughout, because
// each Zealot moves from pending to completed.
TEST(ProductionManager, TwoZealotsTrainAtAGatewayAndThePendingCountsFallBack) {
  BotGame g;
  g.self()->mineralCount = 1000;
  g.game.spawn(g.self(), UnitTypes::Protoss_Pylon, kPylonTile);
  Unit* gateway = g.game.spawn(g.self(), UnitTypes::Protoss_Gateway, kPoweredTile);
  BuildDispatcher& dispatcher = g.dispatcher();
  ASSERT_TRUE(dispatcher.dispatch(UnitTypes::Protoss_Zealot, true, TilePositions::None));
  ASSERT_TRUE(dispatcher.dispatch(UnitTypes::Protoss_Zealot, true, TilePositions::None));
  EXPECT_EQ(dispatcher.countWithPending(UnitTypes::Protoss_Zealot), 2);

  ASSERT_TRUE(g.stepUntil([&] { return gateway->isTraining(); }, 10));
  EXPECT_EQ(dispatcher.currentProductOf(gateway), UnitTypes::Protoss_Zealot);
  EXPECT_DOUBLE_EQ(g.bidOf(&g.production(), gateway), 100.0);
  // 1000 minerals less one Zealot's 100.
  EXPECT_EQ(g.self()->minerals(), 900) << "one order carried out";
  ASSERT_TRUE(g.stepUntil(
      [&] { return g.self()->completedUnitCount(UnitTypes::Protoss_Zealot) == 1; }, 610));
  // One Zealot is done and the second is still pending at the same gateway.
  EXPECT_EQ(g.production().pendingCount(UnitTypes::Protoss_Zealot), 1);
  EXPECT_EQ(dispatcher.countWithPending(UnitTypes::Protoss_Zealot), 2);
  ASSERT_TRUE(g.stepUntil(
      [&] { return g.self()->completedUnitCount(UnitTypes::Protoss_Zealot) == 2; }, 620));
  // One more frame passes before the counts and the release are checked.
  g.step();
  EXPECT_EQ(g.production().pendingCount(UnitTypes::Protoss_Zealot), 0);
  EXPECT_EQ(dispatcher.countWithPending(UnitTypes::Protoss_Zealot), 2);
  EXPECT_EQ(dispatcher.currentProductOf(gateway), UnitTypes::None) << "released";
  EXPECT_DOUBLE_EQ(g.bidOf(&g.production(), gateway), -1.0);
  // After 700 more frames a third Zealot would have shown up. The minerals still stand at 1000 - 2
  // * 100.
  g.step(700);
  EXPECT_EQ(g.self()->allUnitCount(UnitTypes::Protoss_Zealot), 2) << "no third one";
  EXPECT_EQ(g.self()->minerals(), 800);
}

// The gateway is offered the Dragoon and turns it down while canProduceWith fails. The item stays
// queued and is taken within 10 frames once a Cybernetics Core exists.
TEST(ProductionManager, ADragoonWaitsForACyberneticsCore) {
  BotGame g;
  g.self()->mineralCount = 1000;
  g.self()->gasCount = 1000;
  g.game.spawn(g.self(), UnitTypes::Protoss_Pylon, kPylonTile);
  Unit* gateway = g.game.spawn(g.self(), UnitTypes::Protoss_Gateway, kPoweredTile);
  ASSERT_TRUE(g.dispatcher().dispatch(UnitTypes::Protoss_Dragoon, true, TilePositions::None));
  g.step(50);
  EXPECT_FALSE(canProduceWith(gateway, UnitTypes::Protoss_Dragoon));
  EXPECT_EQ(g.dispatcher().currentProductOf(gateway), UnitTypes::None) << "offered and declined";
  EXPECT_FALSE(gateway->isTraining());
  EXPECT_EQ(g.production().queueOf(UnitTypes::Protoss_Gateway).size(), 1u);

  g.game.spawn(g.self(), UnitTypes::Protoss_Cybernetics_Core, {18, 23});
  ASSERT_TRUE(g.stepUntil([&] { return gateway->isTraining(); }, 10));
  EXPECT_EQ(gateway->getBuildUnit()->getType(), UnitTypes::Protoss_Dragoon);
}

// No Cybernetics Core exists in this game, so the Dragoon stays queued the whole time.
TEST(ProductionManager, AProducerKilledMidJobPutsItsItemBackAtTheFrontForAnother) {
  BotGame g;
  g.self()->mineralCount = 1000;
  g.game.spawn(g.self(), UnitTypes::Protoss_Pylon, kPylonTile);
  Unit* first = g.game.spawn(g.self(), UnitTypes::Protoss_Gateway, kPoweredTile);
  BuildDispatcher& dispatcher = g.dispatcher();
  ASSERT_TRUE(dispatcher.dispatch(UnitTypes::Protoss_Zealot, true, TilePositions::None));
  ASSERT_TRUE(dispatcher.dispatch(UnitTypes::Protoss_Dragoon, true, TilePositions::None));
  ASSERT_TRUE(g.stepUntil([&] { return first->isTraining(); }, 10));
  g.step(100);
  EXPECT_EQ(typesOf(g.production().queueOf(UnitTypes::Protoss_Gateway)),
            std::vector<UnitType>{UnitTypes::Protoss_Dragoon});

  // Killing the gateway in mid-training must free its job. The Zealot goes back in front of the
  // Dragoon that was queued before it, and it still counts as pending.
  g.game.kill(first);
  g.step();
  EXPECT_EQ(dispatcher.currentProductOf(first), UnitTypes::None);
  EXPECT_EQ(typesOf(g.production().queueOf(UnitTypes::Protoss_Gateway)),
            (std::vector<UnitType>{UnitTypes::Protoss_Zealot, UnitTypes::Protoss_Dragoon}))
      << "ahead of the item queued earlier";
  EXPECT_EQ(g.production().pendingCount(UnitTypes::Protoss_Zealot), 1);

  // A new gateway takes the returned Zealot first. The Dragoon is still left waiting after that
  // Zealot completes.
  Unit* second = g.game.spawn(g.self(), UnitTypes::Protoss_Gateway, kSecondPoweredTile);
  ASSERT_TRUE(g.stepUntil([&] { return second->isTraining(); }, 10));
  EXPECT_EQ(dispatcher.currentProductOf(second), UnitTypes::Protoss_Zealot);
  ASSERT_TRUE(g.stepUntil(
      [&] { return g.production().pendingCount(UnitTypes::Protoss_Zealot) == 0; }, 620));
  EXPECT_EQ(g.self()->completedUnitCount(UnitTypes::Protoss_Zealot), 1);
  EXPECT_EQ(g.production().pendingCount(UnitTypes::Protoss_Dragoon), 1) << "still waiting";
}

// The lifted flag is set directly on the simulated unit, after the Barracks has already taken its
// Marine.
TEST(ProductionManager, ALiftedProducerIsLandedOnTheSiteFoundBelowIt) {
  Sim::GameOptions options;
  options.selfRace = Races::Terran;
  ManagersGame g(options);
  g.self()->mineralCount = 1000;
  Sim::SimUnit* barracks = g.game.spawn(g.self(), UnitTypes::Terran_Barracks, {20, 20});
  ASSERT_TRUE(g.production().queueUnit(UnitTypes::Terran_Marine, false));
  g.runManagers();
  ASSERT_EQ(g.production().currentProductOf(barracks), UnitTypes::Terran_Marine);
  barracks->lifted = true;
  // The expected landing site is found by searching from the tile one row below the Barracks' tile
  // (20, 20).
  const TilePosition site =
      g.sites().findPlacementNear(TilePosition(20, 21), UnitTypes::Terran_Barracks);
  ASSERT_NE(site, TilePositions::None);

  g.game.step();
  // Counting the commands first shows that this one manager pass adds exactly one command, the
  // Land order.
  const std::size_t before = g.game.commands().size();
  g.runManagers();
  ASSERT_EQ(g.game.commands().size(), before + 1);
  const Sim::CommandRecord& order = g.game.commands().back();
  EXPECT_EQ(order.unit, barracks);
  EXPECT_EQ(order.kind, Sim::CommandKind::Land);
  EXPECT_EQ(order.tile, site);
  // This check covers every command recorded for the Barracks so far, including the pass that took
  // the Marine.
  EXPECT_TRUE(commandFrames(g.game, barracks, Sim::CommandKind::Train).empty())
      << "no training while lifted";
}

// Here the full bot runs, and the Barracks is lifted through the unit API before the Marine is
// dispatched. The Marine should only be trained after a Land order has brought the Barracks down.
TEST(ProductionManager, ALiftedBarracksLandsAndThenTrainsItsMarine) {
  Sim::GameOptions options;
  options.selfRace = Races::Terran;
  BotGame g(options);
  g.self()->mineralCount = 1000;
  Unit* barracks = g.game.spawn(g.self(), UnitTypes::Terran_Barracks, {20, 20});
  ASSERT_TRUE(barracks->lift());
  ASSERT_TRUE(g.stepUntil([&] { return barracks->isLifted() && barracks->isIdle(); }, 60));
  ASSERT_TRUE(g.dispatcher().dispatch(UnitTypes::Terran_Marine, false, TilePositions::None));
  ASSERT_TRUE(g.stepUntil([&] { return !barracks->isLifted(); }, 600)) << "landed";
  EXPECT_FALSE(commandFrames(g.game, barracks, Sim::CommandKind::Land).empty());
  ASSERT_TRUE(g.stepUntil(
      [&] { return g.self()->completedUnitCount(UnitTypes::Terran_Marine) == 1; }, 600));
  g.step();
  EXPECT_EQ(g.production().pendingCount(UnitTypes::Terran_Marine), 0);
  // Once the Marine is complete and one more frame has passed, the Barracks is released.
  EXPECT_EQ(g.dispatcher().currentProductOf(barracks), UnitTypes::None);
}
