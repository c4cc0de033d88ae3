// Terran specifics of the simulated host: SCV construction and its resumption, add-ons, lifting
// off and landing, and units killed in those states. Scenarios on a plain open 64 x 64 map,
// self Terran at the top-left start (Command Center at (4, 6), four SCVs, geyser at (11, 6)).

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "host/BWAPI.h"
#include "support/TestGame.h"

using namespace BWAPI;
using testing_support::stepUntil;
using testing_support::unitsOfType;

namespace {

// Build-tile sites on the open map, chosen apart from each other and from the top-left base.
constexpr TilePosition kDepotSite{20, 20};
constexpr TilePosition kBarracksSite{20, 14};
constexpr TilePosition kFactorySite{30, 20};
constexpr TilePosition kLandingSite{40, 30};

struct Terran : testing_support::LoggedGame {
  // The start SCVs, collected once at construction; tests address them by index.
  std::vector<Unit*> scvs;

  explicit Terran(Sim::MapData map = testing_support::openMapWithTwoStarts())
      : LoggedGame(std::move(map), options()) {
    // Start units exist from construction, so the SCVs can be collected here.
    scvs = unitsOfType(game.self(), UnitTypes::Terran_SCV);
  }
  static Sim::GameOptions options() {
    Sim::GameOptions o;
    o.selfRace = Races::Terran;
    o.selfStart = 0;
    return o;
  }
  // Returns the building of that type standing on the tile, or null.
  Unit* on(TilePosition tile, UnitType type) const {
    return testing_support::buildingOn(game, tile, type);
  }
  // Orders the build and waits until the building stands on its site.
  Unit* placed(Unit* scv, TilePosition tile, UnitType type) {
    // EXPECT rather than ASSERT because the helper returns a value; callers check the result for
    // null.
    EXPECT_TRUE(scv->build(tile, type)) << type.getName();
    Unit* building = nullptr;
    // The assignment inside the condition keeps the building found on the frame the wait ends.
    EXPECT_TRUE(until([&] { return (building = on(tile, type)) != nullptr; }, 600))
        << type.getName();
    return building;
  }
};

}  // namespace

TEST(SimTerran, AnScvStaysConstructingItsBuildingUntilItIsComplete) {
  Terran t;
  Unit* scv = t.scvs[0];
  ASSERT_TRUE(scv->build(kDepotSite, UnitTypes::Terran_Supply_Depot));
  t.game.step();
  EXPECT_EQ(scv->getOrder(), Orders::PlaceBuilding);
  // The SCV counts as constructing already while it walks with PlaceBuilding, before the building
  // exists.
  EXPECT_TRUE(scv->isConstructing()) << "from the order on";
  Unit* depot = nullptr;
  ASSERT_TRUE(t.until([&] { return (depot = t.on(kDepotSite, UnitTypes::Terran_Supply_Depot)); },
                      600));
  // The Supply Depot's 100 minerals are charged once it is placed, from the 5000 the game starts
  // with.
  EXPECT_EQ(t.self->minerals(), 4900);
  EXPECT_FALSE(depot->isCompleted());
  EXPECT_TRUE(depot->isBeingConstructed());
  // The SCV and the building point at each other through getBuildUnit for as long as the work goes
  // on.
  EXPECT_EQ(depot->getBuildUnit(), scv);
  EXPECT_EQ(scv->getBuildUnit(), depot);
  EXPECT_EQ(scv->getTarget(), depot);
  EXPECT_EQ(scv->getOrder(), Orders::ConstructingBuilding);
  EXPECT_TRUE(scv->isConstructing());
  EXPECT_FALSE(scv->isIdle());
  t.game.step();
  // The create event is counted one step after the building appeared.
  EXPECT_EQ(t.events->count("create", depot), 1);

  int supply = t.self->supplyTotal();
  int remaining = depot->getRemainingBuildTime();
  EXPECT_GE(remaining, 598);
  // Two frames of slack over the remaining build time.
  ASSERT_TRUE(t.until([&] { return depot->isCompleted(); }, remaining + 2));
  // A finished Supply Depot adds 16 to the supply total.
  EXPECT_EQ(t.self->supplyTotal(), supply + 16);
  EXPECT_FALSE(depot->isBeingConstructed());
  EXPECT_EQ(depot->getBuildUnit(), nullptr);
  EXPECT_EQ(scv->getBuildUnit(), nullptr);
  EXPECT_FALSE(scv->isConstructing());
  EXPECT_TRUE(scv->isIdle());
}

TEST(SimTerran, AnInterruptedConstructionResumesWhenAnotherScvRightClicksIt) {
  struct Case {
    const char* interruption;
    std::function<void(Terran&, Unit* scv)> interrupt;
  };
  const Case cases[] = {
      {"its SCV is told to stop", [](Terran&, Unit* scv) { EXPECT_TRUE(scv->stop()); }},
      {"its SCV is sent away",
       [](Terran&, Unit* scv) { EXPECT_TRUE(scv->rightClickPosition(Position(1500, 1500))); }},
      {"its SCV is destroyed", [](Terran& t, Unit* scv) { t.game.kill(scv); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.interruption);
    Terran t;
    Unit* first = t.scvs[0];
    Unit* second = t.scvs[1];
    Unit* barracks = t.placed(first, kBarracksSite, UnitTypes::Terran_Barracks);
    ASSERT_NE(barracks, nullptr);
    // 100 frames of progress before the interruption.
    t.game.step(100);
    c.interrupt(t, first);
    t.game.step();
    EXPECT_FALSE(barracks->isBeingConstructed());
    EXPECT_EQ(barracks->getBuildUnit(), nullptr);
    EXPECT_FALSE(first->isConstructing());
    // Remaining time recorded once construction has halted; the next 50 frames must leave it
    // unchanged.
    int halted = barracks->getRemainingBuildTime();
    t.game.step(50);
    EXPECT_EQ(barracks->getRemainingBuildTime(), halted) << "no progress without an SCV";
    EXPECT_TRUE(barracks->exists());
    EXPECT_FALSE(barracks->isCompleted());

    // Right-clicking an unfinished building of its own sends the second SCV to resume the work.
    ASSERT_TRUE(second->rightClickUnit(barracks));
    t.game.step();
    EXPECT_EQ(second->getOrder(), Orders::ConstructingBuilding);
    EXPECT_EQ(second->getTarget(), barracks);
    // The wait covers the second SCV's walk to the site.
    ASSERT_TRUE(t.until([&] { return barracks->isBeingConstructed(); }, 300));
    EXPECT_EQ(barracks->getBuildUnit(), second);
    EXPECT_TRUE(second->isConstructing());
    // The mutual right-clicks a manager repeats change nothing once the work goes on.
    EXPECT_TRUE(second->rightClickUnit(barracks));
    EXPECT_FALSE(barracks->rightClickUnit(second)) << "an unfinished building takes no orders";
    t.game.step();
    EXPECT_EQ(barracks->getBuildUnit(), second);
    // halted + 2 frames is enough only if the progress made before the interruption was kept.
    ASSERT_TRUE(t.until([&] { return barracks->isCompleted(); }, halted + 2));
    EXPECT_TRUE(second->isIdle());
    EXPECT_EQ(t.self->allUnitCount(UnitTypes::Terran_Barracks), 1);
    // 150 minerals, charged once, for the Barracks.
    EXPECT_EQ(t.self->minerals(), 5000 - 150) << "resuming costs nothing";
  }
}

TEST(SimTerran, ASecondScvDoesNotTakeOverABuildingThatIsBeingConstructed) {
  Terran t;
  Unit* depot = t.placed(t.scvs[0], kDepotSite, UnitTypes::Terran_Supply_Depot);
  ASSERT_NE(depot, nullptr);
  ASSERT_TRUE(t.scvs[1]->rightClickUnit(depot));
  // The second SCV gives up and goes idle; the first keeps the building.
  ASSERT_TRUE(t.until([&] { return t.scvs[1]->isIdle(); }, 300));
  EXPECT_EQ(depot->getBuildUnit(), t.scvs[0]);
  EXPECT_TRUE(t.scvs[0]->isConstructing());
}

TEST(SimTerran, AnScvBuildsARefineryOnTheGeyser) {
  Terran t;
  Unit* geyser = testing_support::geyserAt(t.game, {11, 6});
  ASSERT_NE(geyser, nullptr);
  ASSERT_TRUE(t.scvs[0]->build(geyser->getTilePosition(), UnitTypes::Terran_Refinery));
  // The geyser unit itself changes type into the refinery, so the same pointer is followed
  // throughout.
  ASSERT_TRUE(t.until([&] { return geyser->getType() == UnitTypes::Terran_Refinery; }, 300));
  EXPECT_EQ(geyser->getBuildUnit(), t.scvs[0]);
  EXPECT_TRUE(t.scvs[0]->isConstructing());
  ASSERT_TRUE(t.until([&] { return geyser->isCompleted(); }, 610));
  EXPECT_TRUE(t.scvs[0]->isIdle());
  // A completed refinery right-clicked by an SCV sends it to gather gas on the next step.
  EXPECT_TRUE(t.scvs[0]->rightClickUnit(geyser));
  t.game.step();
  EXPECT_TRUE(t.scvs[0]->isGatheringGas());
}

TEST(SimTerran, ABarracksLiftsOffFliesAndLandsAgain) {
  Terran t;
  Sim::SimUnit* barracks = t.spawn(UnitTypes::Terran_Barracks, kBarracksSite);
  ASSERT_TRUE(barracks->lift());
  t.game.step();
  EXPECT_EQ(barracks->getOrder(), Orders::BuildingLiftOff);
  EXPECT_FALSE(barracks->isLifted()) << "lifting off takes some frames";
  EXPECT_FALSE(barracks->isIdle());
  // Both training and landing are refused while the lift-off order runs.
  EXPECT_FALSE(barracks->train(UnitTypes::Terran_Marine)) << "no orders while it lifts off";
  EXPECT_FALSE(barracks->land(kLandingSite));
  ASSERT_TRUE(t.until([&] { return barracks->isLifted(); }, 100));
  EXPECT_TRUE(barracks->isIdle());
  // Lifted, it is idle but still cannot train.
  EXPECT_FALSE(barracks->train(UnitTypes::Terran_Marine));
  EXPECT_TRUE(t.game.canBuildHere(t.scvs[0], kBarracksSite, UnitTypes::Terran_Barracks))
      << "its old site is free";
  // x * 4 + 4 converts the build tile to a walk tile inside the old footprint, which must now be
  // passable on the ground.
  EXPECT_TRUE(t.game.paths().passable(kBarracksSite.x * 4 + 4, kBarracksSite.y * 4 + 4));

  ASSERT_TRUE(barracks->rightClickPosition(Position(800, 700)));
  t.game.step();
  EXPECT_TRUE(barracks->isMoving());
  ASSERT_TRUE(t.until([&] { return barracks->isIdle(); }, 1000));
  EXPECT_EQ(barracks->getPosition(), Position(800, 700)) << "it flies straight there";

  ASSERT_TRUE(barracks->land(kLandingSite));
  t.game.step();
  EXPECT_EQ(barracks->getOrder(), Orders::BuildingLand);
  EXPECT_EQ(barracks->getTargetPosition(),
            Position(kLandingSite.x * 32 + 64, kLandingSite.y * 32 + 48));
  EXPECT_TRUE(barracks->isLifted());
  ASSERT_TRUE(t.until([&] { return !barracks->isLifted(); }, 1000));
  EXPECT_EQ(barracks->getTilePosition(), kLandingSite);
  EXPECT_TRUE(barracks->isIdle());
  // The landed Barracks occupies its site again.
  EXPECT_FALSE(t.game.canBuildHere(t.scvs[0], kLandingSite, UnitTypes::Terran_Supply_Depot));
  EXPECT_EQ(t.on(kLandingSite, UnitTypes::Terran_Barracks), barracks);
  EXPECT_TRUE(barracks->train(UnitTypes::Terran_Marine)) << "it works again";
}

TEST(SimTerran, LiftingAndLandingAreRefusedWhereTheHostRefusesThem) {
  Terran t;
  Sim::SimUnit* training = t.spawn(UnitTypes::Terran_Barracks, kBarracksSite);
  ASSERT_TRUE(training->train(UnitTypes::Terran_Marine));
  t.game.step();
  // A Barracks that is training cannot lift off.
  EXPECT_FALSE(training->lift()) << "training";
  Sim::SimUnit* depot = t.spawn(UnitTypes::Terran_Supply_Depot, kDepotSite);
  EXPECT_FALSE(depot->lift()) << "a Supply Depot cannot lift off";
  EXPECT_FALSE(depot->land(kLandingSite));

  Sim::SimUnit* lifted = t.spawn(UnitTypes::Terran_Barracks, {30, 30});
  ASSERT_TRUE(lifted->lift());
  ASSERT_TRUE(t.until([&] { return lifted->isLifted(); }, 100));
  EXPECT_FALSE(lifted->lift()) << "already lifted";
  // The Barracks' footprint at that site would cover the Supply Depot.
  EXPECT_FALSE(lifted->land(kDepotSite)) << "onto the Supply Depot";
  // A 4-tile-wide footprint from x = 62 runs past the 64-tile edge.
  EXPECT_FALSE(lifted->land({62, 30})) << "partly off the map";
  // The site it left is free, so landing back on it is accepted.
  EXPECT_TRUE(lifted->land({30, 30})) << "back on its own site";

  // A site that is taken while it flies there leaves it lifted and idle.
  Sim::SimUnit* other = t.spawn(UnitTypes::Terran_Barracks, {50, 50});
  ASSERT_TRUE(other->lift());
  ASSERT_TRUE(t.until([&] { return other->isLifted(); }, 100));
  ASSERT_TRUE(other->land(kLandingSite));
  t.game.step();
  // The Supply Depot takes the landing site after the land order was accepted but before the
  // Barracks arrives.
  t.spawn(UnitTypes::Terran_Supply_Depot, kLandingSite);
  ASSERT_TRUE(t.until([&] { return other->isIdle(); }, 1000));
  EXPECT_TRUE(other->isLifted());
}

TEST(SimTerran, AFactoryBuildsAMachineShopBesideItself) {
  Terran t;
  Sim::SimUnit* factory = t.spawn(UnitTypes::Terran_Factory, kFactorySite);
  EXPECT_FALSE(factory->train(UnitTypes::Terran_Siege_Tank_Tank_Mode)) << "needs a Machine Shop";
  ASSERT_TRUE(factory->buildAddon(UnitTypes::Terran_Machine_Shop));
  t.game.step();
  Unit* shop = factory->getAddon();
  ASSERT_NE(shop, nullptr) << "already while it is built";
  EXPECT_EQ(shop->getType(), UnitTypes::Terran_Machine_Shop);
  // The add-on sits against the Factory's right edge, 4 tiles across and 1 tile down from its
  // top-left corner.
  EXPECT_EQ(shop->getTilePosition(), kFactorySite + TilePosition(4, 1));
  EXPECT_EQ(shop->getPlayer(), t.game.self());
  EXPECT_FALSE(shop->isCompleted());
  EXPECT_TRUE(shop->isBeingConstructed());
  EXPECT_EQ(factory->getBuildUnit(), shop);
  EXPECT_TRUE(factory->isConstructing());
  EXPECT_EQ(factory->getOrder(), Orders::BuildAddon);
  EXPECT_FALSE(factory->isIdle());
  // The Machine Shop's cost is charged at once: 50 minerals and 50 gas.
  EXPECT_EQ(t.self->minerals(), 4950);
  EXPECT_EQ(t.self->gas(), 4950);
  EXPECT_FALSE(factory->train(UnitTypes::Terran_Vulture)) << "busy with its add-on";
  EXPECT_FALSE(factory->lift());
  EXPECT_FALSE(factory->stop());
  // A second add-on is refused while the first is under construction.
  EXPECT_FALSE(factory->buildAddon(UnitTypes::Terran_Machine_Shop));
  t.game.step();
  EXPECT_EQ(t.events->count("create", shop), 1);

  ASSERT_TRUE(t.until([&] { return shop->isCompleted(); }, 600));
  // The Factory stays linked to the finished Machine Shop, which now unlocks the Siege Tank.
  EXPECT_EQ(factory->getAddon(), shop);
  EXPECT_FALSE(factory->isConstructing());
  EXPECT_EQ(factory->getBuildUnit(), nullptr);
  EXPECT_TRUE(factory->isIdle());
  EXPECT_TRUE(factory->train(UnitTypes::Terran_Siege_Tank_Tank_Mode));
  Sim::SimUnit* bare = t.spawn(UnitTypes::Terran_Factory, {30, 30});
  EXPECT_FALSE(bare->train(UnitTypes::Terran_Siege_Tank_Tank_Mode))
      << "the Machine Shop must be its own";
  EXPECT_TRUE(bare->train(UnitTypes::Terran_Vulture));
}

TEST(SimTerran, AnAddonNeedsFreeBuildableGroundBesideItsBuilding) {
  struct Case {
    const char* what;
    std::function<void(Terran&, Sim::SimUnit* factory)> prepare;
    bool accepted;
  };
  // The add-on's top-left tile for a Factory on kFactorySite.
  const TilePosition spot = kFactorySite + TilePosition(4, 1);
  const Case cases[] = {
      {"free ground", [](Terran&, Sim::SimUnit*) {}, true},
      {"a building on the spot",
       [&](Terran& t, Sim::SimUnit*) { t.spawn(UnitTypes::Terran_Supply_Depot, spot); }, false},
      {"a Marine on the spot",
       [&](Terran& t, Sim::SimUnit*) {
         // The Marine is placed at a tile inside the add-on's footprint, one tile down and one
         // across from its corner.
         t.spawn(UnitTypes::Terran_Marine, spot + TilePosition(1, 1));
       },
       false},
      {"a lifted Factory",
       [](Terran& t, Sim::SimUnit* factory) {
         factory->lift();
         // The result of the wait is not checked; the case only needs the Factory airborne before
         // buildAddon is tried.
         t.until([&] { return factory->isLifted(); }, 100);
       },
       false},
      {"a Factory training",
       [](Terran& t, Sim::SimUnit* factory) {
         factory->train(UnitTypes::Terran_Vulture);
         t.game.step();
       },
       false},
  };
  for (const Case& c : cases) {
    Terran t;
    Sim::SimUnit* factory = t.spawn(UnitTypes::Terran_Factory, kFactorySite);
    c.prepare(t, factory);
    EXPECT_EQ(factory->buildAddon(UnitTypes::Terran_Machine_Shop), c.accepted) << c.what;
  }
  Sim::MapData map = testing_support::openMapWithTwoStarts();
  // Index y * 64 + x into the 64-tile-wide build grid clears one tile inside the add-on's
  // footprint.
  map.buildable[std::size_t(spot.y + 1) * 64 + std::size_t(spot.x + 1)] = 0;
  Terran unbuildable(map);
  EXPECT_FALSE(unbuildable.spawn(UnitTypes::Terran_Factory, kFactorySite)
                   ->buildAddon(UnitTypes::Terran_Machine_Shop))
      << "unbuildable ground";

  Terran t;
  Sim::SimUnit* barracks = t.spawn(UnitTypes::Terran_Barracks, kBarracksSite);
  EXPECT_FALSE(barracks->buildAddon(UnitTypes::Terran_Machine_Shop)) << "not a Barracks' add-on";
  Unit* centre = testing_support::firstOfType(t.game.self(), UnitTypes::Terran_Command_Center);
  // A Comsat Station is refused because the required Academy is missing.
  EXPECT_FALSE(centre->buildAddon(UnitTypes::Terran_Comsat_Station)) << "needs an Academy";
}

TEST(SimTerran, AnAddonComesOffWhenItsBuildingLiftsAndRejoinsWhenItLandsBeside) {
  Terran t;
  Sim::SimUnit* factory = t.spawn(UnitTypes::Terran_Factory, kFactorySite);
  ASSERT_TRUE(factory->buildAddon(UnitTypes::Terran_Machine_Shop));
  t.game.step();
  Unit* shop = factory->getAddon();
  ASSERT_TRUE(t.until([&] { return shop->isCompleted(); }, 600));

  ASSERT_TRUE(factory->lift());
  t.game.step();
  // Lifting off detaches the add-on at once; it passes to the neutral player and stays in the
  // game.
  EXPECT_EQ(factory->getAddon(), nullptr);
  EXPECT_EQ(shop->getPlayer(), t.game.neutral());
  EXPECT_TRUE(shop->exists());
  ASSERT_TRUE(t.until([&] { return factory->isLifted(); }, 100));
  EXPECT_FALSE(factory->train(UnitTypes::Terran_Siege_Tank_Tank_Mode));

  ASSERT_TRUE(factory->land(kFactorySite));
  ASSERT_TRUE(t.until([&] { return !factory->isLifted(); }, 500));
  // Landing on the same site puts the add-on beside its building again, and both link and owner
  // return.
  EXPECT_EQ(factory->getAddon(), shop);
  EXPECT_EQ(shop->getPlayer(), t.game.self());
  EXPECT_EQ(t.events->kindsFor(shop),
            (std::vector<std::string>{"create", "renegade", "renegade"}));
  EXPECT_TRUE(factory->train(UnitTypes::Terran_Siege_Tank_Tank_Mode));
}

// Units killed in the Terran states: the game steps on (under the sanitizers too), nothing
// refers to the dead unit, and the callbacks come once.
TEST(SimTerran, UnitsKilledInTheTerranStatesLeaveNothingBehind) {
  struct Case {
    const char* state;
    std::function<Unit*(Terran&)> setUp;
    std::function<void(Terran&, Unit* killed)> check;
  };
  const std::vector<Case> cases = {
      {"an SCV constructing",
       [](Terran& t) {
         Unit* depot = t.placed(t.scvs[0], kDepotSite, UnitTypes::Terran_Supply_Depot);
         t.game.step(20);
         EXPECT_TRUE(depot->isBeingConstructed());
         // The victim is the constructing SCV; the check then looks at the building it leaves.
         return t.scvs[0];
       },
       [](Terran& t, Unit*) {
         Unit* depot = t.on(kDepotSite, UnitTypes::Terran_Supply_Depot);
         ASSERT_NE(depot, nullptr) << "the building stands on";
         EXPECT_FALSE(depot->isCompleted());
         // The building stays unfinished and paused, with no SCV.
         EXPECT_FALSE(depot->isBeingConstructed());
       }},
      {"a building under construction",
       [](Terran& t) { return t.placed(t.scvs[0], kDepotSite, UnitTypes::Terran_Supply_Depot); },
       [](Terran& t, Unit*) {
         EXPECT_TRUE(t.scvs[0]->isIdle());
         EXPECT_FALSE(t.scvs[0]->isConstructing());
       }},
      {"a building an SCV walks to resume",
       [](Terran& t) {
         Sim::SimUnit* depot = t.spawn(UnitTypes::Terran_Supply_Depot, kLandingSite);
         // The Supply Depot is spawned complete and then made unfinished by hand, so that scvs[1]
         // has something to walk to and resume.
         depot->completed = false;
         depot->remainingBuildFrames = 300;
         t.scvs[1]->rightClickUnit(depot);
         t.game.step(5);
         return depot;
       },
       [](Terran& t, Unit*) { EXPECT_TRUE(t.scvs[1]->isIdle()); }},
      {"a refinery under construction",
       [](Terran& t) {
         Unit* geyser = testing_support::geyserAt(t.game, {11, 6});
         t.scvs[0]->build({11, 6}, UnitTypes::Terran_Refinery);
         t.until([&] { return geyser->getType().isRefinery(); }, 300);
         return geyser;
       },
       [](Terran& t, Unit* geyser) {
         // Killing an unfinished refinery turns the unit back into a geyser with no builder.
         EXPECT_EQ(geyser->getType(), UnitTypes::Resource_Vespene_Geyser);
         EXPECT_EQ(geyser->getBuildUnit(), nullptr);
         EXPECT_TRUE(t.scvs[0]->isIdle());
       }},
      {"an add-on under construction",
       [](Terran& t) {
         Sim::SimUnit* factory = t.spawn(UnitTypes::Terran_Factory, kFactorySite);
         factory->buildAddon(UnitTypes::Terran_Machine_Shop);
         t.game.step(30);
         // The victim is the unfinished Machine Shop itself.
         return factory->getAddon();
       },
       [](Terran& t, Unit*) {
         Unit* factory = t.on(kFactorySite, UnitTypes::Terran_Factory);
         EXPECT_EQ(factory->getAddon(), nullptr);
         EXPECT_TRUE(factory->isIdle());
         // Once the unfinished add-on is dead, its site is free and buildAddon is accepted again.
         EXPECT_TRUE(factory->buildAddon(UnitTypes::Terran_Machine_Shop)) << "room for another";
       }},
      {"a Factory building its add-on",
       [](Terran& t) {
         Sim::SimUnit* factory = t.spawn(UnitTypes::Terran_Factory, kFactorySite);
         factory->buildAddon(UnitTypes::Terran_Machine_Shop);
         t.game.step(30);
         return factory;
       },
       [](Terran& t, Unit*) {
         EXPECT_EQ(t.self->allUnitCount(UnitTypes::Terran_Machine_Shop), 0)
             << "an unfinished add-on dies with its building";
       }},
      {"a Factory with its finished add-on",
       [](Terran& t) {
         Sim::SimUnit* factory = t.spawn(UnitTypes::Terran_Factory, kFactorySite);
         factory->buildAddon(UnitTypes::Terran_Machine_Shop);
         t.game.step();
         t.until([&] { return factory->getAddon()->isCompleted(); }, 600);
         return factory;
       },
       [](Terran& t, Unit*) {
         Unit* shop = t.on(kFactorySite + TilePosition(4, 1), UnitTypes::Terran_Machine_Shop);
         ASSERT_NE(shop, nullptr);
         // A finished add-on outlives its Factory as a neutral unit.
         EXPECT_EQ(shop->getPlayer(), t.game.neutral());
       }},
      {"a Barracks lifting off",
       [](Terran& t) {
         Sim::SimUnit* barracks = t.spawn(UnitTypes::Terran_Barracks, kBarracksSite);
         barracks->lift();
         t.game.step(5);
         return barracks;
       },
       [](Terran& t, Unit*) {
         // A Barracks killed during lift-off frees its site.
         EXPECT_TRUE(t.game.canBuildHere(nullptr, kBarracksSite, UnitTypes::Terran_Barracks));
       }},
      {"a lifted Barracks flying",
       [](Terran& t) {
         Sim::SimUnit* barracks = t.spawn(UnitTypes::Terran_Barracks, kBarracksSite);
         barracks->lift();
         t.until([&] { return barracks->isLifted(); }, 100);
         barracks->rightClickPosition(Position(1000, 1000));
         t.game.step(5);
         return barracks;
       },
       [](Terran&, Unit*) {}},
      {"a Barracks setting down",
       [](Terran& t) {
         Sim::SimUnit* barracks = t.spawn(UnitTypes::Terran_Barracks, kBarracksSite);
         barracks->lift();
         t.until([&] { return barracks->isLifted(); }, 100);
         barracks->land(kBarracksSite);
         // An order timer above zero marks the Barracks as setting down.
         t.until([&] { return barracks->getOrderTimer() > 0; }, 100);
         return barracks;
       },
       [](Terran& t, Unit*) {
         EXPECT_TRUE(t.game.canBuildHere(nullptr, kBarracksSite, UnitTypes::Terran_Barracks));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    Terran t;
    Unit* victim = c.setUp(t);
    ASSERT_NE(victim, nullptr);
    ASSERT_TRUE(victim->exists());
    t.game.kill(victim);
    // 300 frames give any dangling reference a chance to be touched before the checks.
    t.game.step(300);
    // A refinery that reverts to a geyser is not reported destroyed, so the destroy-once check is
    // skipped for it.
    if (victim->getType() != UnitTypes::Resource_Vespene_Geyser)
      testing_support::expectDestroyedOnce(t.game, *t.events, victim);
    // Only a victim that is gone is checked for dangling references, including add-on links.
    if (!victim->exists()) {
      testing_support::expectNoUnitRefersTo(t.game, victim);
      for (Unit* unit : t.game.getAllUnits())
        EXPECT_NE(unit->getAddon(), victim) << unit->getType().getName();
    }
    c.check(t, victim);
    // Stepping on after the checks exercises the game once the victim is gone.
    t.game.step(600);
  }
}
