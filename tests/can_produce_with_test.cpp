// The feasibility check the production and morph managers make before they give an item to
// an offered producer. Each case sets up a world without starting units on the open map.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "host/BWAPI.h"
#include "managers/CanProduceWith.h"
#include "support/BuildManagers.h"

using namespace BWAPI;
using testing_support::ManagersGame;

namespace {

// A world in which a test places units and sets the player's research.
struct World {
  ManagersGame& g;
  // The column where the next unit goes; 4 keeps the first unit off the left edge.
  int nextTileX = 4;

  // A completed own unit of the type, each on its own stretch of ground.
  Sim::SimUnit* own(UnitType type) { return of(g.self(), type); }
  // Every unit goes on row 40 and the next column moves on by its width plus one. A 4-wide Gateway
  // at column 4 puts the next unit at 9, so footprints never overlap.
  Sim::SimUnit* of(Sim::SimPlayer* player, UnitType type) {
    Sim::SimUnit* unit = g.game.spawn(player, type, {nextTileX, 40});
    nextTileX += type.tileWidth() + 1;
    return unit;
  }
};

// One feasibility case: a label, the type asked for, the world it is asked in, and the expected
// answer.
struct Case {
  const char* what;
  UnitType type;
  // Sets up the world and returns the builder to test (null for none).
  std::function<Unit*(World&)> setUp;
  // The expected result of canProduceWith for the returned builder.
  bool expected;
};

}  // namespace

TEST(CanProduceWith, AnswersByOwnerTypeRequirementsTechAndAddon) {
  const Case cases[] = {
      {"a Zealot at an own Gateway", UnitTypes::Protoss_Zealot,
       [](World& w) { return w.own(UnitTypes::Protoss_Gateway); }, true},
      {"a Zealot with no builder and no Gateway", UnitTypes::Protoss_Zealot,
       [](World&) -> Unit* { return nullptr; }, false},
      {"a Zealot at an enemy's Gateway", UnitTypes::Protoss_Zealot,
       [](World& w) {
         // An own Gateway exists as well, so the refusal comes from the builder's owner and not
         // from a missing requirement.
         w.own(UnitTypes::Protoss_Gateway);
         return w.of(w.g.game.enemyPlayer(), UnitTypes::Protoss_Gateway);
       },
       false},
      {"a Zealot at a neutral Gateway", UnitTypes::Protoss_Zealot,
       [](World& w) {
         w.own(UnitTypes::Protoss_Gateway);
         return w.of(w.g.game.neutralPlayer(), UnitTypes::Protoss_Gateway);
       },
       false},
      {"a Zealot at a Nexus", UnitTypes::Protoss_Zealot,
       [](World& w) {
         // An own Gateway exists, so the Nexus is refused because of its type, not because the
         // Zealot's producer is missing.
         w.own(UnitTypes::Protoss_Gateway);
         return w.own(UnitTypes::Protoss_Nexus);
       },
       false},
      {"a Zealot at an unfinished Gateway, the only one", UnitTypes::Protoss_Zealot,
       [](World& w) {
         Sim::SimUnit* gateway = w.own(UnitTypes::Protoss_Gateway);
         // With its only Gateway unfinished, the player has no completed producer.
         gateway->completed = false;
         return gateway;
       },
       false},
      {"a Dragoon without a Cybernetics Core", UnitTypes::Protoss_Dragoon,
       [](World& w) { return w.own(UnitTypes::Protoss_Gateway); }, false},
      {"a Dragoon with a Cybernetics Core", UnitTypes::Protoss_Dragoon,
       [](World& w) {
         w.own(UnitTypes::Protoss_Cybernetics_Core);
         return w.own(UnitTypes::Protoss_Gateway);
       },
       true},
      {"a Spawning Pool with a Lair for the Hatchery", UnitTypes::Zerg_Spawning_Pool,
       [](World& w) {
         // A Lair or a Hive is expected to stand in for the Hatchery a Spawning Pool needs.
         w.own(UnitTypes::Zerg_Lair);
         return w.own(UnitTypes::Zerg_Drone);
       },
       true},
      {"a Spawning Pool with a Hive for the Hatchery", UnitTypes::Zerg_Spawning_Pool,
       [](World& w) {
         w.own(UnitTypes::Zerg_Hive);
         return w.own(UnitTypes::Zerg_Drone);
       },
       true},
      {"a Spawning Pool with no kind of Hatchery", UnitTypes::Zerg_Spawning_Pool,
       [](World& w) { return w.own(UnitTypes::Zerg_Drone); }, false},
      {"a Hive from a Hive standing in for the Lair", UnitTypes::Zerg_Hive,
       [](World& w) -> Unit* {
         // With no builder the check runs on requirements alone: a Hive counts as the Lair, and a
         // Hatchery alone does not.
         w.own(UnitTypes::Zerg_Hive);
         w.own(UnitTypes::Zerg_Queens_Nest);
         return nullptr;
       },
       true},
      {"a Hive with only a Hatchery for the Lair", UnitTypes::Zerg_Hive,
       [](World& w) -> Unit* {
         w.own(UnitTypes::Zerg_Hatchery);
         w.own(UnitTypes::Zerg_Queens_Nest);
         return nullptr;
       },
       false},
      {"a Lurker before its tech", UnitTypes::Zerg_Lurker,
       [](World& w) { return w.own(UnitTypes::Zerg_Hydralisk); }, false},
      {"a Lurker after its tech", UnitTypes::Zerg_Lurker,
       [](World& w) {
         // Researching Lurker Aspect is the only difference from the case before.
         w.g.self()->researched.insert(TechTypes::Lurker_Aspect);
         return w.own(UnitTypes::Zerg_Hydralisk);
       },
       true},
      {"a Carrier with 3 Interceptors and 1 in training", UnitTypes::Protoss_Interceptor,
       [](World& w) {
         // 3 stored plus 1 in training is refused without Carrier Capacity and allowed with it, so
         // the queued Interceptor counts. With the upgrade, 7 stored still passes and 8 does not.
         Sim::SimUnit* carrier = w.own(UnitTypes::Protoss_Carrier);
         carrier->interceptorCount = 3;
         carrier->trainingQueue = {UnitTypes::Protoss_Interceptor};
         return carrier;
       },
       false},
      {"the same Carrier with Carrier Capacity", UnitTypes::Protoss_Interceptor,
       [](World& w) {
         w.g.self()->upgradeLevels[UpgradeTypes::Carrier_Capacity] = 1;
         Sim::SimUnit* carrier = w.own(UnitTypes::Protoss_Carrier);
         carrier->interceptorCount = 3;
         carrier->trainingQueue = {UnitTypes::Protoss_Interceptor};
         return carrier;
       },
       true},
      {"a Carrier with 7 Interceptors and Carrier Capacity", UnitTypes::Protoss_Interceptor,
       [](World& w) {
         w.g.self()->upgradeLevels[UpgradeTypes::Carrier_Capacity] = 1;
         Sim::SimUnit* carrier = w.own(UnitTypes::Protoss_Carrier);
         carrier->interceptorCount = 7;
         return carrier;
       },
       true},
      {"a Carrier with 8 Interceptors and Carrier Capacity", UnitTypes::Protoss_Interceptor,
       [](World& w) {
         w.g.self()->upgradeLevels[UpgradeTypes::Carrier_Capacity] = 1;
         Sim::SimUnit* carrier = w.own(UnitTypes::Protoss_Carrier);
         carrier->interceptorCount = 8;
         return carrier;
       },
       false},
      {"a Reaver with 4 Scarabs and 1 in training", UnitTypes::Protoss_Scarab,
       [](World& w) {
         // 4 stored plus 1 in training is refused without Reaver Capacity and allowed with it.
         Sim::SimUnit* reaver = w.own(UnitTypes::Protoss_Reaver);
         reaver->scarabCount = 4;
         reaver->trainingQueue = {UnitTypes::Protoss_Scarab};
         return reaver;
       },
       false},
      {"the same Reaver with Reaver Capacity", UnitTypes::Protoss_Scarab,
       [](World& w) {
         w.g.self()->upgradeLevels[UpgradeTypes::Reaver_Capacity] = 1;
         Sim::SimUnit* reaver = w.own(UnitTypes::Protoss_Reaver);
         reaver->scarabCount = 4;
         reaver->trainingQueue = {UnitTypes::Protoss_Scarab};
         return reaver;
       },
       true},
      {"a Siege Tank at a Factory without an add-on", UnitTypes::Terran_Siege_Tank_Tank_Mode,
       [](World& w) {
         // A Machine Shop that stands on its own is not enough: only one set as the Factory's
         // addon counts, and a Control Tower set there does not.
         w.own(UnitTypes::Terran_Machine_Shop);
         return w.own(UnitTypes::Terran_Factory);
       },
       false},
      {"a Siege Tank at a Factory with a Machine Shop", UnitTypes::Terran_Siege_Tank_Tank_Mode,
       [](World& w) {
         Sim::SimUnit* shop = w.own(UnitTypes::Terran_Machine_Shop);
         Sim::SimUnit* factory = w.own(UnitTypes::Terran_Factory);
         factory->addon = shop;
         return factory;
       },
       true},
      {"a Siege Tank at a Factory with another add-on", UnitTypes::Terran_Siege_Tank_Tank_Mode,
       [](World& w) {
         w.own(UnitTypes::Terran_Machine_Shop);
         Sim::SimUnit* factory = w.own(UnitTypes::Terran_Factory);
         factory->addon = w.own(UnitTypes::Terran_Control_Tower);
         return factory;
       },
       false},
      {"a Siege Tank with no builder: the add-on is not asked for",
       UnitTypes::Terran_Siege_Tank_Tank_Mode,
       [](World& w) -> Unit* {
         // With no builder there is no add-on to check, so the Siege Tank is allowed.
         w.own(UnitTypes::Terran_Machine_Shop);
         w.own(UnitTypes::Terran_Factory);
         return nullptr;
       },
       true},
  };
  for (const Case& c : cases) {
    // A fresh game without starting units for each case, so units from one case never satisfy
    // another's requirements.
    Sim::GameOptions options;
    options.startingUnits = false;
    ManagersGame g(options);
    World world{g};
    Unit* builder = c.setUp(world);
    EXPECT_EQ(canProduceWith(builder, c.type), c.expected) << c.what;
  }
}
