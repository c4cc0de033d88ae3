// Zerg specifics of the simulated host: creep, larvae and eggs, Drones becoming buildings,
// morphs, units killed in those states, and the Hydralisk's upgrades. Scenarios on a plain
// open 64 x 64 map, self Zerg at the top-left start (Hatchery at (4, 6), centre (192, 240);
// four Drones, an Overlord, three larvae; geyser at (11, 6)); the upgrades' on an empty one.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/BWAPI.h"
#include "sim/Crowd.h"
#include "support/TestGame.h"

using namespace BWAPI;
using testing_support::firstOfType;
using testing_support::stepUntil;
using testing_support::unitsOfType;

namespace {

constexpr TilePosition kHatcheryTile{4, 6};
constexpr TilePosition kPoolSite{9, 10};     // on the Hatchery's creep
// Far from the Hatchery's creep, which reaches no further than tile 15 along x and y (see the
// first test's cases).
constexpr TilePosition kOffCreep{30, 30};
constexpr TilePosition kGeyserTile{11, 6};

// LoggedGame supplies the game, self's event log, spawn and until used below; self starts at start
// 0, the top-left one.
struct Zerg : testing_support::LoggedGame {
  Sim::SimUnit* hatchery;
  std::vector<Unit*> drones;

  explicit Zerg(Race enemy = Races::Terran)
      : LoggedGame(testing_support::openMapWithTwoStarts(), options(enemy)) {
    // The starting Hatchery and Drones are found by type once, before any step, so tests can index
    // drones[0] and drones[1].
    hatchery = game.simUnit(firstOfType(game.self(), UnitTypes::Zerg_Hatchery));
    drones = unitsOfType(game.self(), UnitTypes::Zerg_Drone);
  }
  static Sim::GameOptions options(Race enemy) {
    Sim::GameOptions o;
    o.selfRace = Races::Zerg;
    o.enemyRace = enemy;
    o.selfStart = 0;
    return o;
  }
  // Precondition: the Hatchery has at least one larva; "first" is the first in the set's order.
  Unit* larva() const { return *hatchery->getLarva().begin(); }
  Unit* geyser() const { return testing_support::geyserAt(game, kGeyserTile); }
};

// True only if every tile of the type's footprint from the top-left tile has creep; stops at the
// first tile without it.
bool creepUnder(const Game& game, TilePosition tile, UnitType type) {
  for (int x = tile.x; x < tile.x + type.tileWidth(); ++x)
    for (int y = tile.y; y < tile.y + type.tileHeight(); ++y)
      if (!game.hasCreep(x, y)) return false;
  return true;
}

}  // namespace

TEST(SimZerg, AZergPlayerStartsWithCreepAndALarvaClock) {
  Zerg z;
  EXPECT_EQ(z.hatchery->getTilePosition(), kHatcheryTile);
  EXPECT_EQ(z.hatchery->getLarva().size(), 3u);
  for (Unit* larva : z.hatchery->getLarva()) {
    EXPECT_EQ(larva->getType(), UnitTypes::Zerg_Larva);
    EXPECT_TRUE(larva->isIdle());
    EXPECT_FALSE(larva->rightClickPosition(Position(600, 600))) << "larvae do not move";
  }
  // The larva clock runs between 1 and 342 frames and counts down one per step; it is not shown as
  // training.
  int clock = z.hatchery->getRemainingTrainTime();
  EXPECT_GT(clock, 0);
  EXPECT_LE(clock, 342);
  EXPECT_FALSE(z.hatchery->isTraining());
  z.game.step();
  EXPECT_EQ(z.hatchery->getRemainingTrainTime(), clock - 1);

  struct Case {
    TilePosition tile;
    bool creep;
  };
  // The Hatchery covers tiles 4-7 x 6-8; its creep reaches tile 15 along x and 15 along y but not
  // 16 or 17, and tiles off the map never have creep.
  const Case cases[] = {
      {kHatcheryTile, true}, {{7, 8}, true},   {{15, 8}, true},  {{6, 15}, true},
      {{16, 7}, false},      {{6, 17}, false}, {kOffCreep, false}, {{-1, 6}, false},
      {{64, 6}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(z.game.hasCreep(c.tile.x, c.tile.y), c.creep) << c.tile.x << "," << c.tile.y;
  for (TilePosition start : z.game.getStartLocations()) {
    if (start != kHatcheryTile) {
      // Only Zerg starts get creep, so the Terran enemy's start has none.
      EXPECT_FALSE(z.game.hasCreep(start.x, start.y)) << "the enemy is Terran";
    }
  }
}

TEST(SimZerg, OnRealMapsEveryZergStartHasWalkableLarvaeAndCreepOnBuildableGround) {
  std::vector<std::string> maps = {testing_support::bundledMap()};
  for (const char* name : {"python.map", "fortress.map"}) maps.push_back(testing_support::realMap(name));
  for (const std::string& path : maps) {
    Sim::MapData map = Sim::MapData::read(path);
    // Every start of each map is tried, with Zerg on both sides.
    for (int start = 0; start < int(map.startLocations.size()); ++start) {
      SCOPED_TRACE(path + " start " + std::to_string(start));
      Sim::GameOptions options;
      options.selfRace = Races::Zerg;
      options.enemyRace = Races::Zerg;
      options.selfStart = start;
      Sim::SimGame game(map, options);
      Unit* hatchery = firstOfType(game.self(), UnitTypes::Zerg_Hatchery);
      ASSERT_NE(hatchery, nullptr);
      EXPECT_EQ(hatchery->getLarva().size(), 3u);
      for (Unit* larva : hatchery->getLarva())
        EXPECT_TRUE(game.paths().passable(larva->getPosition().x / 8, larva->getPosition().y / 8));
      TilePosition tile = hatchery->getTilePosition();
      EXPECT_TRUE(game.hasCreep(tile.x, tile.y));
      for (int y = 0; y < game.mapHeight(); ++y)
        for (int x = 0; x < game.mapWidth(); ++x)
          if (game.hasCreep(x, y)) {
            // Creep never covers unbuildable ground.
            EXPECT_TRUE(game.isBuildable(x, y)) << x << "," << y;
          }
    }
  }
}

TEST(SimZerg, AnEnemyZergStartsTheSameWay) {
  Zerg z(Races::Zerg);
  // As the enemy's scripted opponent sees the game.
  Sim::SimGame::ViewAs enemyView(z.game, z.game.enemyPlayer());
  Player* enemy = z.game.self();
  Unit* hatchery = firstOfType(enemy, UnitTypes::Zerg_Hatchery);
  ASSERT_NE(hatchery, nullptr);
  EXPECT_EQ(hatchery->getLarva().size(), 3u);
  EXPECT_TRUE(z.game.hasCreep(enemy->getStartLocation().x, enemy->getStartLocation().y));
  // 50 minerals buys one Drone.
  z.game.enemyPlayer()->mineralCount = 50;
  ASSERT_TRUE(hatchery->train(UnitTypes::Zerg_Drone)) << "scripted opponents order between frames";
  z.game.step();
  EXPECT_EQ(hatchery->getLarva().size(), 2u);
  // Supply is counted in BWAPI's doubled units: four Drones make 8, and the egg already counts the
  // fifth's 2.
  EXPECT_EQ(enemy->supplyUsed(), 10);
}

TEST(SimZerg, ANewLarvaComesEvery342FramesUpToThree) {
  Zerg z;
  Unit* used = z.larva();
  ASSERT_TRUE(used->morph(UnitTypes::Zerg_Drone));
  z.game.step();
  EXPECT_EQ(z.hatchery->getLarva().size(), 2u);
  EXPECT_EQ(z.hatchery->getLarva().count(used), 0u);
  int clock = z.hatchery->getRemainingTrainTime();
  // clock - 1 steps leave one frame on the clock, so the third larva comes on the next step and
  // the clock restarts at 342.
  z.game.step(clock - 1);
  EXPECT_EQ(z.hatchery->getLarva().size(), 2u);
  z.game.step();
  ASSERT_EQ(z.hatchery->getLarva().size(), 3u);
  EXPECT_EQ(z.hatchery->getRemainingTrainTime(), 342);
  std::vector<Unit*> fresh;
  for (Unit* larva : z.hatchery->getLarva())
    if (z.events->count("create", larva) == 1) fresh.push_back(larva);
  ASSERT_EQ(fresh.size(), 1u) << "the new one is announced";
  EXPECT_EQ(fresh[0]->getPlayer(), z.game.self());
  EXPECT_TRUE(z.game.isWalkable(fresh[0]->getPosition().x / 8, fresh[0]->getPosition().y / 8));
  // Three more full cycles give no fourth larva.
  z.game.step(342 * 3);
  EXPECT_EQ(z.hatchery->getLarva().size(), 3u) << "never more than three";
  // The larva morphed at the start is now a Drone or its egg, so it is not counted.
  EXPECT_EQ(z.self->allUnitCount(UnitTypes::Zerg_Larva), 3);
}

TEST(SimZerg, ALarvaBecomesAnEggAndThenAPairOfZerglings) {
  Zerg z;
  // A finished Spawning Pool, needed for Zerglings.
  z.spawn(UnitTypes::Zerg_Spawning_Pool, kPoolSite);
  Unit* larva = z.larva();
  int supply = z.self->supplyUsed();
  ASSERT_TRUE(larva->morph(UnitTypes::Zerg_Zergling));
  z.game.step();
  EXPECT_EQ(larva->getType(), UnitTypes::Zerg_Egg);
  EXPECT_TRUE(larva->isMorphing());
  EXPECT_FALSE(larva->isCompleted());
  EXPECT_FALSE(larva->isIdle());
  // A Zergling egg takes 420 frames, one of them already stepped.
  EXPECT_EQ(larva->getRemainingBuildTime(), 420 - 1);
  // Each game here starts with 5000 minerals and 5000 gas; 50 pays for both Zerglings.
  EXPECT_EQ(z.self->minerals(), 5000 - 50) << "the pair's price, at the order";
  // One Zergling takes 1 in the doubled units, so the pair takes 2.
  EXPECT_EQ(z.self->supplyUsed(), supply + 2) << "the egg counts both Zerglings";
  EXPECT_EQ(z.events->kindsFor(larva), std::vector<std::string>{"morph"});
  EXPECT_FALSE(larva->morph(UnitTypes::Zerg_Zergling)) << "an egg takes no orders";

  Position where = larva->getPosition();
  ASSERT_TRUE(z.until([&] { return larva->isCompleted(); }, 420));
  EXPECT_EQ(larva->getType(), UnitTypes::Zerg_Zergling);
  EXPECT_FALSE(larva->isMorphing());
  EXPECT_TRUE(larva->isIdle());
  EXPECT_EQ(larva->getPosition(), where);
  std::vector<Unit*> zerglings = unitsOfType(z.game.self(), UnitTypes::Zerg_Zergling);
  ASSERT_EQ(zerglings.size(), 2u);
  // The morphed larva becomes one Zergling; the other is a new unit.
  Unit* twin = zerglings[0] == larva ? zerglings[1] : zerglings[0];
  EXPECT_TRUE(twin->isCompleted());
  // Beside the first, where it has room.
  EXPECT_LE(twin->getPosition().getDistance(where), 32.0);
  // The two hatched Zerglings' boxes, at their positions, do not overlap by the crowd's test.
  EXPECT_FALSE(Sim::Crowd::overlap(*static_cast<Sim::SimUnit*>(larva), larva->getPosition().x,
                                   larva->getPosition().y, *static_cast<Sim::SimUnit*>(twin),
                                   twin->getPosition().x, twin->getPosition().y));
  EXPECT_EQ(z.self->supplyUsed(), supply + 2);
  z.game.step();
  // The larva morphed twice, into the egg and out of it; its twin was created.
  EXPECT_EQ(z.events->kindsFor(larva), (std::vector<std::string>{"morph", "morph"}));
  EXPECT_EQ(z.events->kindsFor(twin), std::vector<std::string>{"create"});
  EXPECT_TRUE(twin->rightClickPosition(Position(600, 600)));
}

TEST(SimZerg, EggsStandClearOfTheirHatcheryAndEachOtherAndHatchWhereTheyHaveRoom) {
  // Ultralisks (38 x 32) hatch from eggs (32 x 32) that stand side by side.
  Zerg z;
  z.spawn(UnitTypes::Zerg_Ultralisk_Cavern, kPoolSite);
  // Two more Overlords raise supply enough for three Ultralisks.
  for (int i = 0; i < 2; ++i) z.spawn(UnitTypes::Zerg_Overlord, {20, 20 + 2 * i});
  std::vector<Sim::SimUnit*> eggs;
  for (Unit* larva : z.hatchery->getLarva()) eggs.push_back(static_cast<Sim::SimUnit*>(larva));
  ASSERT_EQ(eggs.size(), 3u);
  for (Sim::SimUnit* egg : eggs) ASSERT_TRUE(egg->morph(UnitTypes::Zerg_Ultralisk));
  z.game.step();
  // Inclusive bounds, so boxes that share an edge pixel count as overlapping.
  auto overlap = [](const Sim::SimUnit& a, const Sim::SimUnit& b) {
    return a.left() <= b.right() && b.left() <= a.right() && a.top() <= b.bottom() &&
           b.top() <= a.bottom();
  };
  for (std::size_t i = 0; i < eggs.size(); ++i) {
    ASSERT_EQ(eggs[i]->getType(), UnitTypes::Zerg_Egg);
    EXPECT_FALSE(overlap(*eggs[i], *z.hatchery)) << "egg " << i;
    for (std::size_t j = i + 1; j < eggs.size(); ++j)
      EXPECT_FALSE(overlap(*eggs[i], *eggs[j])) << "eggs " << i << " and " << j;
  }
  // All three eggs were ordered in the same frame, so when the first hatches the others have too.
  ASSERT_TRUE(
      z.until([&] { return eggs[0]->isCompleted(); }, UnitTypes::Zerg_Ultralisk.buildTime()));
  for (std::size_t i = 0; i < eggs.size(); ++i) {
    ASSERT_EQ(eggs[i]->getType(), UnitTypes::Zerg_Ultralisk);
    for (std::size_t j = i + 1; j < eggs.size(); ++j)
      EXPECT_FALSE(overlap(*eggs[i], *eggs[j])) << "Ultralisks " << i << " and " << j;
  }
}

TEST(SimZerg, LarvaeMorphOnlyWhatTheHostAllows) {
  struct Case {
    const char* what;
    std::function<bool(Zerg&)> order;
    bool accepted;
  };
  const Case cases[] = {
      {"a Drone", [](Zerg& z) { return z.larva()->morph(UnitTypes::Zerg_Drone); }, true},
      {"an Overlord", [](Zerg& z) { return z.larva()->morph(UnitTypes::Zerg_Overlord); }, true},
      {"a Zergling without a Spawning Pool",
       [](Zerg& z) { return z.larva()->morph(UnitTypes::Zerg_Zergling); }, false},
      {"a Zergling with an unfinished Spawning Pool",
       [](Zerg& z) {
         z.spawn(UnitTypes::Zerg_Spawning_Pool, kPoolSite)->completed = false;
         return z.larva()->morph(UnitTypes::Zerg_Zergling);
       },
       false},
      {"a Drone without the money",
       [](Zerg& z) {
         // One short of the 50 a Drone costs.
         z.self->mineralCount = 49;
         return z.larva()->morph(UnitTypes::Zerg_Drone);
       },
       false},
      {"a Drone without supply",
       [](Zerg& z) {
         // 18 supply in all (Hatchery 2, Overlord 16); four Drones plus these five use 18.
         for (int i = 0; i < 5; ++i) z.spawn(UnitTypes::Zerg_Drone, {20, 20});
         return z.larva()->morph(UnitTypes::Zerg_Drone);
       },
       false},
      {"a Zergling pair with one Zergling's supply left",
       [](Zerg& z) {
         z.spawn(UnitTypes::Zerg_Spawning_Pool, kPoolSite);
         // Eight Drones (16) and a Zergling (1) leave 1 of 18, short of the pair's 2.
         for (int i = 0; i < 4; ++i) z.spawn(UnitTypes::Zerg_Drone, {20, 20});
         z.spawn(UnitTypes::Zerg_Zergling, {20, 20});
         return z.larva()->morph(UnitTypes::Zerg_Zergling);
       },
       false},
      {"a Hatchery told to train a Drone",
       [](Zerg& z) { return z.hatchery->train(UnitTypes::Zerg_Drone); }, true},
      {"a larva told to train a Drone",
       [](Zerg& z) { return z.larva()->train(UnitTypes::Zerg_Drone); }, true},
      {"a larva told to morph into a Lair",
       [](Zerg& z) { return z.larva()->morph(UnitTypes::Zerg_Lair); }, false},
      {"a larva told to build",
       [](Zerg& z) { return z.larva()->build(kPoolSite, UnitTypes::Zerg_Spawning_Pool); }, false},
  };
  for (const Case& c : cases) {
    Zerg z;
    EXPECT_EQ(c.order(z), c.accepted) << c.what;
  }
}

TEST(SimZerg, AHatcheryTrainsThroughItsFirstLarva) {
  Zerg z;
  Unit* first = z.larva();
  // A Hatchery's train order is carried out by its first larva, which becomes the egg while the
  // Hatchery stays idle.
  ASSERT_TRUE(z.hatchery->train(UnitTypes::Zerg_Overlord));
  z.game.step();
  EXPECT_EQ(first->getType(), UnitTypes::Zerg_Egg);
  EXPECT_FALSE(z.hatchery->isTraining());
  EXPECT_EQ(z.hatchery->getLarva().size(), 2u);
  int supply = z.self->supplyTotal();
  ASSERT_TRUE(z.until([&] { return first->isCompleted(); }, 600));
  EXPECT_EQ(first->getType(), UnitTypes::Zerg_Overlord);
  // An Overlord adds 16 to the total.
  EXPECT_EQ(z.self->supplyTotal(), supply + 16);
}

TEST(SimZerg, ADroneBecomesASpawningPoolOnCreep) {
  Zerg z;
  Unit* drone = z.drones[0];
  int supply = z.self->supplyUsed();
  ASSERT_TRUE(creepUnder(z.game, kPoolSite, UnitTypes::Zerg_Spawning_Pool));
  ASSERT_TRUE(z.game.canBuildHere(drone, kPoolSite, UnitTypes::Zerg_Spawning_Pool));
  ASSERT_TRUE(drone->build(kPoolSite, UnitTypes::Zerg_Spawning_Pool));
  z.game.step();
  // While walking to the site the Drone holds the PlaceBuilding order and counts as constructing.
  EXPECT_EQ(drone->getOrder(), Orders::PlaceBuilding);
  EXPECT_TRUE(drone->isConstructing());
  ASSERT_TRUE(z.until([&] { return drone->getType() == UnitTypes::Zerg_Spawning_Pool; }, 600));
  EXPECT_EQ(drone->getTilePosition(), kPoolSite);
  EXPECT_TRUE(drone->isMorphing());
  EXPECT_FALSE(drone->isCompleted());
  EXPECT_TRUE(drone->isBeingConstructed());
  EXPECT_FALSE(drone->isConstructing());
  EXPECT_EQ(drone->getInitialType(), UnitTypes::Zerg_Drone);
  // The 200-mineral price is taken only once the Drone becomes the building.
  EXPECT_EQ(z.self->minerals(), 5000 - 200);
  // The Drone's 2 is freed and the Drone count falls from four to three.
  EXPECT_EQ(z.self->supplyUsed(), supply - 2) << "the Drone's supply is freed";
  EXPECT_EQ(z.self->allUnitCount(UnitTypes::Zerg_Drone), 3);
  bool onItsTile = false;
  for (Unit* unit : z.game.getUnitsOnTile(kPoolSite.x, kPoolSite.y)) onItsTile |= unit == drone;
  EXPECT_TRUE(onItsTile);
  // The site is now taken by the morphing building.
  EXPECT_FALSE(z.game.canBuildHere(z.drones[1], kPoolSite, UnitTypes::Zerg_Evolution_Chamber));
  z.game.step();
  EXPECT_EQ(z.events->kindsFor(drone), std::vector<std::string>{"morph"});

  int remaining = drone->getRemainingBuildTime();
  EXPECT_GE(remaining, 1198);
  // Waits for the remaining build time, plus a frame for completion.
  ASSERT_TRUE(z.until([&] { return drone->isCompleted(); }, remaining + 1));
  EXPECT_FALSE(drone->isMorphing());
  EXPECT_TRUE(drone->isIdle());
  EXPECT_EQ(z.self->completedUnitCount(UnitTypes::Zerg_Spawning_Pool), 1);
  // Zerglings now become available from larvae.
  EXPECT_TRUE(z.larva()->morph(UnitTypes::Zerg_Zergling));
}

TEST(SimZerg, ZergBuildingsNeedCreepButTheHatcheryAndTheExtractor) {
  Zerg z;
  Unit* drone = z.drones[0];
  struct Case {
    const char* what;
    TilePosition tile;
    UnitType type;
    bool accepted;
  };
  const Case cases[] = {
      {"a Spawning Pool on creep", kPoolSite, UnitTypes::Zerg_Spawning_Pool, true},
      {"a Spawning Pool off creep", kOffCreep, UnitTypes::Zerg_Spawning_Pool, false},
      {"a Spawning Pool half on creep", {14, 10}, UnitTypes::Zerg_Spawning_Pool, false},
      {"a Creep Colony off creep", kOffCreep, UnitTypes::Zerg_Creep_Colony, false},
      {"a Hatchery off creep", kOffCreep, UnitTypes::Zerg_Hatchery, true},
      {"an Extractor on the geyser", kGeyserTile, UnitTypes::Zerg_Extractor, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(z.game.canBuildHere(drone, c.tile, c.type), c.accepted) << c.what;
    // Each case checks both the placement test and the order; an accepted order replaces the one
    // given in the case before it.
    EXPECT_EQ(drone->build(c.tile, c.type), c.accepted) << c.what;
  }
  // A Drone whose site lost its creep on the way gives up, and nothing is charged. A spare
  // building far off keeps the player in the game when its Hatchery dies.
  z.game.spawn(z.self, UnitTypes::Zerg_Evolution_Chamber, {2, 50});
  ASSERT_TRUE(drone->build(kPoolSite, UnitTypes::Zerg_Spawning_Pool));
  z.game.step();
  // Killing the Hatchery takes the creep from the Pool site while the Drone is on its way.
  z.game.kill(z.hatchery);
  ASSERT_TRUE(z.until([&] { return drone->isIdle(); }, 600));
  EXPECT_EQ(drone->getType(), UnitTypes::Zerg_Drone);
  // The give-up leaves minerals untouched, since the price is taken only when the Drone becomes
  // the building.
  EXPECT_EQ(z.self->minerals(), 5000);
}

TEST(SimZerg, OnlyZergBuildingsStandOnCreep) {
  Zerg z;
  Sim::SimUnit* scv = z.game.spawn(z.game.enemyPlayer(), UnitTypes::Terran_SCV, {12, 12});
  // Terran buildings are refused on creep and allowed off it; the null builder check for a Nexus
  // shows the rule does not need a builder.
  EXPECT_FALSE(z.game.canBuildHere(scv, kPoolSite, UnitTypes::Terran_Supply_Depot));
  EXPECT_TRUE(z.game.canBuildHere(scv, kOffCreep, UnitTypes::Terran_Supply_Depot));
  EXPECT_FALSE(z.game.canBuildHere(nullptr, kPoolSite, UnitTypes::Protoss_Nexus));
  // An add-on whose spot reaches onto creep.
  Sim::SimUnit* factory = z.game.spawn(z.game.enemyPlayer(), UnitTypes::Terran_Factory, {15, 10});
  // Enough for the Machine Shop's price.
  z.game.enemyPlayer()->mineralCount = 500;
  z.game.enemyPlayer()->gasCount = 500;
  ASSERT_FALSE(z.game.hasCreep(19, 11));
  ASSERT_TRUE(z.game.hasCreep(15, 10));
  Sim::SimUnit* near = z.game.spawn(z.game.enemyPlayer(), UnitTypes::Terran_Factory, {4, 12});
  ASSERT_TRUE(z.game.hasCreep(8, 13));
  EXPECT_FALSE(near->buildAddon(UnitTypes::Terran_Machine_Shop)) << "spot on creep";
  EXPECT_TRUE(factory->buildAddon(UnitTypes::Terran_Machine_Shop)) << "spot off creep";
}

TEST(SimZerg, ADroneOnAGeyserBecomesAnExtractorAndIsUsedUp) {
  Zerg z;
  Unit* geyser = z.geyser();
  Unit* drone = z.drones[0];
  int supply = z.self->supplyUsed();
  ASSERT_TRUE(drone->build(kGeyserTile, UnitTypes::Zerg_Extractor));
  ASSERT_TRUE(z.until([&] { return geyser->getType() == UnitTypes::Zerg_Extractor; }, 300));
  // The Drone is used up: it stops existing and the geyser unit itself becomes the Extractor,
  // changing owner to self.
  EXPECT_FALSE(drone->exists());
  EXPECT_EQ(geyser->getPlayer(), z.game.self());
  EXPECT_TRUE(geyser->isMorphing());
  EXPECT_TRUE(geyser->isBeingConstructed());
  EXPECT_EQ(z.self->minerals(), 5000 - 50);
  EXPECT_EQ(z.self->supplyUsed(), supply - 2);
  z.game.step();
  // The geyser changed owner and then type; the Drone was destroyed.
  EXPECT_EQ(z.events->kindsFor(geyser), (std::vector<std::string>{"renegade", "morph"}));
  EXPECT_EQ(z.events->kindsFor(drone), std::vector<std::string>{"destroy"});
  ASSERT_TRUE(z.until([&] { return geyser->isCompleted(); }, 600));
  EXPECT_FALSE(geyser->isMorphing());
  // Once finished, a Drone can gather gas from it.
  ASSERT_TRUE(z.drones[1]->rightClickUnit(geyser));
  z.game.step();
  EXPECT_TRUE(z.drones[1]->isGatheringGas());
}

TEST(SimZerg, ADroneBuiltHatcheryMakesCreepAndLarvaeOnceFinished) {
  Zerg z;
  Unit* drone = z.drones[0];
  const TilePosition site{40, 30};
  ASSERT_TRUE(drone->build(site, UnitTypes::Zerg_Hatchery));
  ASSERT_TRUE(z.until([&] { return drone->getType() == UnitTypes::Zerg_Hatchery; }, 600));
  // Creep appears under the new Hatchery while it morphs, but spreads beyond it only once it is
  // finished.
  EXPECT_TRUE(creepUnder(z.game, site, UnitTypes::Zerg_Hatchery)) << "creep under it at once";
  EXPECT_FALSE(z.game.hasCreep(site.x - 2, site.y)) << "but no further yet";
  EXPECT_TRUE(drone->getLarva().empty());
  int supply = z.self->supplyTotal();
  ASSERT_TRUE(z.until([&] { return drone->isCompleted(); }, 1800));
  EXPECT_TRUE(z.game.hasCreep(site.x - 2, site.y));
  // A finished Hatchery adds 2 to the supply total.
  EXPECT_EQ(z.self->supplyTotal(), supply + 2);
  // The first larva takes up to a full 342-frame clock, plus a frame.
  ASSERT_TRUE(z.until([&] { return drone->getLarva().size() == 1; }, 343));
}

TEST(SimZerg, AHatcheryMorphsIntoALairThatKeepsWorking) {
  Zerg z;
  EXPECT_FALSE(z.hatchery->morph(UnitTypes::Zerg_Lair)) << "needs a Spawning Pool";
  z.spawn(UnitTypes::Zerg_Spawning_Pool, kPoolSite);
  int supplyTotal = z.self->supplyTotal();
  ASSERT_TRUE(z.hatchery->morph(UnitTypes::Zerg_Lair));
  z.game.step();
  // The unit reports the target type at once, 1500 frames left, while still counting as morphing.
  EXPECT_EQ(z.hatchery->getType(), UnitTypes::Zerg_Lair) << "the target type at once";
  EXPECT_TRUE(z.hatchery->isMorphing());
  EXPECT_FALSE(z.hatchery->isCompleted());
  EXPECT_FALSE(z.hatchery->isIdle());
  EXPECT_TRUE(z.hatchery->isBeingConstructed());
  EXPECT_EQ(z.hatchery->getRemainingBuildTime(), 1500 - 1);
  EXPECT_EQ(z.self->minerals(), 5000 - 150);
  EXPECT_EQ(z.self->gas(), 5000 - 100);
  // The old Hatchery's supply stays counted during the morph.
  EXPECT_EQ(z.self->supplyTotal(), supplyTotal) << "it gives supply meanwhile";
  EXPECT_EQ(z.events->kindsFor(z.hatchery), std::vector<std::string>{"morph"});
  // While morphing it takes no second morph and no research.
  EXPECT_FALSE(z.hatchery->morph(UnitTypes::Zerg_Lair));
  EXPECT_FALSE(z.hatchery->research(TechTypes::Burrowing));
  EXPECT_TRUE(z.game.canBuildHere(z.drones[0], {9, 13}, UnitTypes::Zerg_Evolution_Chamber))
      << "its creep stays";
  EXPECT_TRUE(z.drones[0]->build({9, 13}, UnitTypes::Zerg_Evolution_Chamber))
      << "it counts as a Hatchery meanwhile";

  // Larvae keep coming, and cargo is taken in.
  z.larva()->morph(UnitTypes::Zerg_Drone);
  ASSERT_TRUE(z.until([&] { return z.hatchery->getLarva().size() == 3; }, 343));
  Unit* miner = z.drones[1];
  ASSERT_TRUE(miner->rightClickUnit(*z.game.getStaticMinerals().begin()));
  // A returned load shows the morphing Lair still takes cargo.
  ASSERT_TRUE(z.until([&] { return z.self->gatheredMinerals() > 0; }, 600));

  ASSERT_TRUE(z.until([&] { return z.hatchery->isCompleted(); }, 1500));
  EXPECT_FALSE(z.hatchery->isMorphing());
  EXPECT_TRUE(z.hatchery->isIdle());
  EXPECT_EQ(z.self->completedUnitCount(UnitTypes::Zerg_Lair), 1);
  // A Hive also needs a Queen's Nest, which the spawn below provides.
  EXPECT_FALSE(z.hatchery->morph(UnitTypes::Zerg_Hive)) << "needs a Queen's Nest";
  z.spawn(UnitTypes::Zerg_Queens_Nest, {20, 20});
  EXPECT_TRUE(z.hatchery->morph(UnitTypes::Zerg_Hive));
}

TEST(SimZerg, UnitsMorphThroughTheirEggsAndBuildingsInPlace) {
  struct Case {
    UnitType source;
    UnitType target;
    // What the unit turns into while morphing: an egg or cocoon for units, the target itself for
    // buildings.
    UnitType shell;
    std::vector<UnitType> needs;
  };
  const Case cases[] = {
      {UnitTypes::Zerg_Hydralisk, UnitTypes::Zerg_Lurker, UnitTypes::Zerg_Lurker_Egg,
       {UnitTypes::Zerg_Hydralisk_Den, UnitTypes::Zerg_Lair}},
      {UnitTypes::Zerg_Mutalisk, UnitTypes::Zerg_Guardian, UnitTypes::Zerg_Cocoon,
       {UnitTypes::Zerg_Greater_Spire}},
      {UnitTypes::Zerg_Mutalisk, UnitTypes::Zerg_Devourer, UnitTypes::Zerg_Cocoon,
       {UnitTypes::Zerg_Greater_Spire}},
      {UnitTypes::Zerg_Creep_Colony, UnitTypes::Zerg_Sunken_Colony,
       UnitTypes::Zerg_Sunken_Colony, {UnitTypes::Zerg_Spawning_Pool}},
      {UnitTypes::Zerg_Creep_Colony, UnitTypes::Zerg_Spore_Colony, UnitTypes::Zerg_Spore_Colony,
       {UnitTypes::Zerg_Evolution_Chamber}},
      {UnitTypes::Zerg_Spire, UnitTypes::Zerg_Greater_Spire, UnitTypes::Zerg_Greater_Spire,
       {UnitTypes::Zerg_Hive}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target.getName());
    Zerg z;
    Sim::SimUnit* unit = z.spawn(c.source, {12, 12});
    // Refused until the needed buildings exist; the Lurker also needs its research.
    EXPECT_FALSE(unit->morph(c.target)) << "without what it needs";
    int x = 20;
    // Needed buildings are placed five tiles apart along row 20, from x 25.
    for (UnitType need : c.needs) z.spawn(need, {x += 5, 20});
    if (c.target == UnitTypes::Zerg_Lurker) z.self->researched.insert(TechTypes::Lurker_Aspect);
    int supply = z.self->supplyUsed();
    ASSERT_TRUE(unit->morph(c.target));
    z.game.step();
    EXPECT_EQ(unit->getType(), c.shell);
    EXPECT_TRUE(unit->isMorphing());
    EXPECT_FALSE(unit->isCompleted());
    EXPECT_EQ(z.self->minerals(), 5000 - c.target.mineralPrice());
    EXPECT_EQ(z.self->gas(), 5000 - c.target.gasPrice());
    // Supply changes by the target's requirement less the source's, at once and after hatching.
    EXPECT_EQ(z.self->supplyUsed(),
              supply + c.target.supplyRequired() - c.source.supplyRequired());
    ASSERT_TRUE(z.until([&] { return unit->isCompleted(); }, c.target.buildTime()));
    EXPECT_EQ(unit->getType(), c.target);
    EXPECT_FALSE(unit->isMorphing());
    EXPECT_EQ(z.self->supplyUsed(), supply + c.target.supplyRequired() - c.source.supplyRequired());
    z.game.step();
    // Units morph twice, into the shell and out of it; buildings only once.
    int morphs = c.target.isBuilding() ? 1 : 2;
    EXPECT_EQ(z.events->count("morph", unit), morphs);
  }
}

TEST(SimZerg, CreepWithdrawsWithTheHatcheryButStaysUnderOtherZergBuildings) {
  Zerg z;
  Sim::SimUnit* pool = z.spawn(UnitTypes::Zerg_Spawning_Pool, kPoolSite);
  Sim::SimUnit* colony = z.spawn(UnitTypes::Zerg_Creep_Colony, {12, 14});
  // Tile (9, 14) has creep from both the Hatchery and the Creep Colony.
  ASSERT_TRUE(z.game.hasCreep(9, 14));
  z.game.kill(z.hatchery);
  // The Hatchery's creep goes with it, but each remaining Zerg building keeps creep under itself.
  EXPECT_FALSE(z.game.hasCreep(kHatcheryTile.x, kHatcheryTile.y));
  EXPECT_TRUE(creepUnder(z.game, kPoolSite, UnitTypes::Zerg_Spawning_Pool));
  EXPECT_TRUE(z.game.hasCreep(9, 14)) << "the Creep Colony's";
  z.game.kill(colony);
  EXPECT_FALSE(z.game.hasCreep(9, 14));
  EXPECT_TRUE(creepUnder(z.game, kPoolSite, UnitTypes::Zerg_Spawning_Pool));
  z.game.kill(pool);
  EXPECT_FALSE(z.game.hasCreep(kPoolSite.x, kPoolSite.y));
  z.game.step();
  // The larvae died with their Hatchery.
  EXPECT_EQ(z.self->allUnitCount(UnitTypes::Zerg_Larva), 0) << "larvae die with their Hatchery";
}

// Units killed in the Zerg states: the game steps on (under the sanitizers too), nothing
// refers to the dead unit, and the callbacks come once.
TEST(SimZerg, UnitsKilledInTheZergStatesLeaveNothingBehind) {
  struct Case {
    const char* state;
    std::function<Unit*(Zerg&)> setUp;
    std::function<void(Zerg&, Unit* killed)> check;
  };
  const std::vector<Case> cases = {
      {"a larva",
       [](Zerg& z) { return z.larva(); },
       [](Zerg& z, Unit* larva) {
         // The dead larva is gone from the set, and the 400 frames stepped later cover a full
         // clock.
         EXPECT_EQ(z.hatchery->getLarva().count(larva), 0u);
         EXPECT_EQ(z.hatchery->getLarva().size(), 3u) << "replaced in time";
       }},
      {"an egg",
       [](Zerg& z) {
         Unit* larva = z.larva();
         larva->morph(UnitTypes::Zerg_Drone);
         z.game.step(10);
         return larva;
       },
       [](Zerg& z, Unit*) {
         // Back to four Drones using 8, as if the egg had never been ordered.
         EXPECT_EQ(z.self->supplyUsed(), 8);
         EXPECT_EQ(z.self->allUnitCount(UnitTypes::Zerg_Drone), 4);
       }},
      {"a building a Drone is morphing into",
       [](Zerg& z) {
         Unit* drone = z.drones[0];
         drone->build(kPoolSite, UnitTypes::Zerg_Spawning_Pool);
         z.until([&] { return drone->getType().isBuilding(); }, 600);
         return drone;
       },
       [](Zerg& z, Unit*) {
         // The site is free again once the morphing building dies.
         EXPECT_TRUE(z.game.canBuildHere(z.drones[1], kPoolSite, UnitTypes::Zerg_Spawning_Pool));
       }},
      {"an Extractor being morphed",
       [](Zerg& z) {
         Unit* geyser = z.geyser();
         z.drones[0]->build(kGeyserTile, UnitTypes::Zerg_Extractor);
         z.until([&] { return geyser->getType().isRefinery(); }, 300);
         return geyser;
       },
       [](Zerg& z, Unit* geyser) {
         // Killing a morphing Extractor leaves the neutral geyser, so the destroy checks are
         // skipped for it.
         EXPECT_EQ(geyser->getType(), UnitTypes::Resource_Vespene_Geyser);
         EXPECT_EQ(geyser->getPlayer(), z.game.neutral());
         EXPECT_FALSE(geyser->isMorphing());
         EXPECT_TRUE(z.game.canBuildHere(z.drones[1], kGeyserTile, UnitTypes::Zerg_Extractor));
       }},
      {"a Hatchery morphing into a Lair",
       [](Zerg& z) {
         z.spawn(UnitTypes::Zerg_Spawning_Pool, kPoolSite);
         z.hatchery->morph(UnitTypes::Zerg_Lair);
         z.game.step(10);
         return z.hatchery;
       },
       [](Zerg& z, Unit*) {
         EXPECT_EQ(z.self->allUnitCount(UnitTypes::Zerg_Larva), 0);
         // With the Hatchery gone only the Overlord's 16 supply is left, and its creep and larvae
         // are gone too.
         EXPECT_EQ(z.self->supplyTotal(), 16) << "the Overlord's";
         EXPECT_FALSE(z.game.hasCreep(kHatcheryTile.x, kHatcheryTile.y));
       }},
      {"a Hydralisk in its Lurker egg",
       [](Zerg& z) {
         // The research and the Lair let the Hydralisk become a Lurker.
         z.self->researched.insert(TechTypes::Lurker_Aspect);
         z.spawn(UnitTypes::Zerg_Lair, {30, 30});
         Sim::SimUnit* hydralisk = z.spawn(UnitTypes::Zerg_Hydralisk, {12, 12});
         hydralisk->morph(UnitTypes::Zerg_Lurker);
         z.game.step(10);
         return hydralisk;
       },
       [](Zerg& z, Unit*) { EXPECT_EQ(z.self->supplyUsed(), 8); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    Zerg z;
    Unit* victim = c.setUp(z);
    ASSERT_NE(victim, nullptr);
    ASSERT_TRUE(victim->exists());
    z.game.kill(victim);
    // Steps on so later effects, such as a larva replaced after 342 frames, have time to happen.
    z.game.step(400);
    if (victim->getType() != UnitTypes::Resource_Vespene_Geyser) {
      testing_support::expectDestroyedOnce(z.game, *z.events, victim);
      testing_support::expectNoUnitRefersTo(z.game, victim);
      for (Unit* unit : z.game.getAllUnits())
        EXPECT_EQ(unit->getLarva().count(victim), 0u) << unit->getType().getName();
    }
    c.check(z, victim);
    // Keeps stepping after the checks to show the game runs on without the dead unit.
    z.game.step(600);
  }
}

// --- Zerg upgrades ------------------------------------------------------------------------------

namespace {

// An open 64 x 64 map with no starting units, started.
struct UpgradeField {
  Sim::SimGame game;

  // Started at construction; no starting units, so only the spawned ones act.
  UpgradeField() : game(Sim::MapData::grid(64, 64), options()) { game.start(); }
  static Sim::GameOptions options() {
    Sim::GameOptions o;
    o.startingUnits = false;
    return o;
  }
};

}  // namespace

TEST(SimZerg, MuscularAugmentsMakeAHydraliskHalfAsFastAgain) {
  UpgradeField f;
  Sim::SimUnit* hydralisk =
      f.game.spawnAt(f.game.selfPlayer(), UnitTypes::Zerg_Hydralisk, {100, 100});
  ASSERT_TRUE(hydralisk->rightClickPosition({1900, 100}));
  f.game.step(10);
  // A Hydralisk goes 3.66 pixels a frame.
  EXPECT_NEAR(hydralisk->x - 100, 10 * 3.66, 1e-6) << "without the upgrade";
  // Set directly, and the next steps use the faster speed: 1.5 times.
  f.game.selfPlayer()->upgradeLevels[UpgradeTypes::Muscular_Augments] = 1;
  double before = hydralisk->x;
  f.game.step(10);
  EXPECT_NEAR(hydralisk->x - before, 10 * 3.66 * 1.5, 1e-6);
}

TEST(SimZerg, GroovedSpinesLetAHydraliskFire32PixelsFarther) {
  UpgradeField f;
  Sim::SimUnit* hydralisk =
      f.game.spawnAt(f.game.selfPlayer(), UnitTypes::Zerg_Hydralisk, {300, 300});
  // Marines standing still, their boxes 150 pixels right of the Hydralisk's and 170 below it
  // (its range is 128 pixels, 160 with the upgrade).
  Sim::SimUnit* near = f.game.spawnAt(f.game.enemyPlayer(), UnitTypes::Terran_Marine, {600, 300});
  Sim::SimUnit* far = f.game.spawnAt(f.game.enemyPlayer(), UnitTypes::Terran_Marine, {300, 600});
  // Moves the Marines so the gap between the boxes is exactly 150 and 170, whatever a Marine's box
  // offsets are.
  f.game.setPosition(near, {hydralisk->right() + 1 + 150 + int(near->x) - near->left(), 300});
  f.game.setPosition(far, {300, hydralisk->bottom() + 1 + 170 + int(far->y) - far->top()});
  ASSERT_EQ(hydralisk->getDistanceToUnit(near), 150);
  ASSERT_EQ(hydralisk->getDistanceToUnit(far), 170);
  near->order = Orders::Stop;
  far->order = Orders::Stop;
  // Hold position keeps the Hydralisk from walking into range, so only range decides.
  ASSERT_TRUE(hydralisk->holdPosition());
  f.game.step(40);
  // 40 is a Marine's full hit points.
  EXPECT_EQ(near->hitPoints, 40) << "out of range without the upgrade";
  f.game.selfPlayer()->upgradeLevels[UpgradeTypes::Grooved_Spines] = 1;
  ASSERT_TRUE(stepUntil(f.game, [&] { return !near->alive; }, 400));
  f.game.step(40);
  EXPECT_EQ(far->hitPoints, 40) << "beyond 160 pixels";
  // It fired from where it stood throughout.
  EXPECT_EQ(hydralisk->getPosition(), Position(300, 300));
}
