// Units killed in the middle of their work: the game steps on, nothing refers to the dead
// unit's work any more, and the callbacks come once. Meant to run under AddressSanitizer and
// UndefinedBehaviorSanitizer too.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/BWAPI.h"
#include "support/TestGame.h"

using namespace BWAPI;
using testing_support::firstOfType;
using testing_support::mineralsNearest;
using testing_support::stepUntil;
using testing_support::unitsOfType;

namespace {

// The main's geyser, used both to find the geyser unit and as the Assimilator's build site.
constexpr TilePosition kMainGeyser{15, 5};
// A free site for a second Pylon, away from the one the World spawns.
constexpr TilePosition kPylonSite{18, 10};

// The bundled map, self at the top-left main with plenty in stock and a completed Pylon.
struct World {
  std::unique_ptr<Sim::SimGame> game;
  // The module the game reports to; the checks count its create and destroy entries per unit.
  testing_support::EventLog* events;
  Sim::SimPlayer* self;
  Unit* nexus;
  std::vector<Unit*> probes;
  std::vector<Unit*> fields;

  World() {
    game = testing_support::startedOnBundledMap();
    events = new testing_support::EventLog;
    game->setModule(events);
    self = game->selfPlayer();
    // Plenty of stock means no order below is refused for cost, so a refusal would come from the
    // state under test.
    self->mineralCount = 5000;
    self->gasCount = 5000;
    nexus = firstOfType(game->self(), UnitTypes::Protoss_Nexus);
    probes = unitsOfType(game->self(), UnitTypes::Protoss_Probe);
    // fields[0] is the field every mining case sends Probes to.
    fields = mineralsNearest(*game, nexus);
    // This completed Pylon powers the buildings spawned at {22, 14} and makes the Pylon count 1
    // from the start.
    game->spawn(self, UnitTypes::Protoss_Pylon, {20, 14});
  }
  Sim::SimUnit* spawn(UnitType type, TilePosition tile) { return game->spawn(self, type, tile); }
  // Returns whether done held within the frame limit, 600 by default.
  bool until(const std::function<bool()>& done, int frames = 600) {
    return stepUntil(*game, done, frames);
  }
  Unit* geyser() const { return testing_support::geyserAt(*game, kMainGeyser); }
  Unit* on(TilePosition tile, UnitType type) const {
    return testing_support::buildingOn(*game, tile, type);
  }
  // probes[3] builds, so probes 0 and 1 stay free for the gas cases; the geyser pointer itself
  // turns into the Assimilator, which is why g is returned.
  Unit* assimilator() {
    Unit* g = geyser();
    EXPECT_TRUE(probes[3]->build(kMainGeyser, UnitTypes::Protoss_Assimilator));
    EXPECT_TRUE(until([&] { return g->getType().isRefinery() && g->isCompleted(); }, 1200));
    return g;
  }
};

// One state to kill a unit in, with what must hold afterwards.
struct Case {
  const char* state;
  // Brings a unit into the state and returns it (the one to kill).
  std::function<Unit*(World&)> setUp;
  // What must hold some frames after the kill.
  std::function<void(World&, Unit* killed)> check;
};

// Built once and shared; the lambdas capture nothing and get the World they act on as an argument.
const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"a Probe mining",
       [](World& w) {
         w.probes[0]->rightClickUnit(w.fields[0]);
         w.until([&] { return w.probes[0]->getOrder() == Orders::MiningMinerals; });
         return w.probes[0];
       },
       [](World& w, Unit*) {
         // With its miner dead the field is free, and the second Probe must be able to mine it.
         EXPECT_FALSE(w.fields[0]->isBeingGathered());
         ASSERT_TRUE(w.probes[1]->rightClickUnit(w.fields[0]));
         EXPECT_TRUE(w.until([&] { return w.probes[1]->getOrder() == Orders::MiningMinerals; }))
             << "the field is free for the next";
       }},
      {"a Probe mining while another waits",
       [](World& w) {
         w.probes[0]->rightClickUnit(w.fields[0]);
         w.until([&] { return w.probes[0]->getOrder() == Orders::MiningMinerals; });
         w.probes[1]->rightClickUnit(w.fields[0]);
         // probes[1] is left waiting its turn at the busy field when probes[0] is killed.
         w.until([&] { return w.probes[1]->getOrder() == Orders::WaitForMinerals; });
         return w.probes[0];
       },
       [](World& w, Unit*) {
         // At least one load must be delivered by the Probe that was waiting.
         EXPECT_GE(w.game->self()->gatheredMinerals(), 8) << "the waiting one took over";
       }},
      {"a Probe carrying minerals home",
       [](World& w) {
         w.probes[0]->rightClickUnit(w.fields[0]);
         // Killed before delivery, so the player's gathered total stays 0.
         w.until([&] { return w.probes[0]->isCarryingMinerals(); });
         return w.probes[0];
       },
       [](World& w, Unit*) { EXPECT_EQ(w.game->self()->gatheredMinerals(), 0); }},
      {"a mineral field being mined",
       [](World& w) {
         w.probes[0]->rightClickUnit(w.fields[0]);
         w.until([&] { return w.probes[0]->getOrder() == Orders::MiningMinerals; });
         return w.fields[0];
       },
       [](World& w, Unit* field) {
         EXPECT_EQ(w.events->count("destroy", field), 1);
         // The miner moves on to another field rather than idling on a dead target.
         EXPECT_TRUE(w.probes[0]->isGatheringMinerals()) << "on to another field";
         EXPECT_NE(w.probes[0]->getTarget(), field);
       }},
      {"the only Nexus while a Probe brings cargo",
       [](World& w) {
         w.probes[0]->rightClickUnit(w.fields[0]);
         w.until([&] { return w.probes[0]->isCarryingMinerals(); });
         // Killing the Nexus leaves the loaded Probe with nowhere to return its cargo.
         return w.nexus;
       },
       [](World& w, Unit*) {
         EXPECT_TRUE(w.probes[0]->isIdle());
         EXPECT_TRUE(w.probes[0]->isCarryingMinerals()) << "it keeps its cargo";
       }},
      {"a Probe inside an Assimilator",
       [](World& w) {
         Unit* assimilator = w.assimilator();
         w.probes[0]->rightClickUnit(assimilator);
         w.probes[1]->rightClickUnit(assimilator);
         // probes[0] is inside while probes[1] waits; the kill must let probes[1] in.
         w.until([&] { return w.probes[0]->getOrder() == Orders::HarvestGas; });
         return w.probes[0];
       },
       [](World& w, Unit*) {
         EXPECT_TRUE(w.until([&] { return w.probes[1]->getOrder() == Orders::HarvestGas; }))
             << "the next goes in";
       }},
      {"an Assimilator with a Probe inside",
       [](World& w) {
         Unit* assimilator = w.assimilator();
         w.probes[0]->rightClickUnit(assimilator);
         w.probes[1]->rightClickUnit(assimilator);
         w.until([&] { return w.probes[0]->getOrder() == Orders::HarvestGas; });
         return assimilator;
       },
       [](World& w, Unit* geyser) {
         // A killed Assimilator reverts to the same neutral geyser object, with no destroy event
         // for it.
         EXPECT_TRUE(geyser->exists());
         EXPECT_EQ(geyser->getType(), UnitTypes::Resource_Vespene_Geyser);
         EXPECT_EQ(w.events->count("destroy", geyser), 0);
         EXPECT_FALSE(w.probes[0]->isGatheringGas());
         EXPECT_FALSE(w.probes[1]->isGatheringGas());
         EXPECT_TRUE(w.probes[0]->exists());
       }},
      {"an Assimilator under construction",
       [](World& w) {
         Unit* geyser = w.geyser();
         w.probes[3]->build(kMainGeyser, UnitTypes::Protoss_Assimilator);
         // Killed as soon as the geyser has become an unfinished refinery.
         w.until([&] { return geyser->getType().isRefinery(); });
         return geyser;
       },
       [](World& w, Unit* geyser) {
         // The geyser comes back completed and neutral.
         EXPECT_EQ(geyser->getType(), UnitTypes::Resource_Vespene_Geyser);
         EXPECT_TRUE(geyser->isCompleted());
         EXPECT_EQ(geyser->getPlayer(), w.game->neutral());
       }},
      {"a Probe on its way to build",
       [](World& w) {
         w.probes[0]->build({27, 20}, UnitTypes::Protoss_Pylon);
         // After 10 frames the Probe is still walking, so the Pylon is not placed and its cost is
         // not spent.
         w.game->step(10);
         return w.probes[0];
       },
       [](World& w, Unit*) {
         EXPECT_EQ(w.game->self()->allUnitCount(UnitTypes::Protoss_Pylon), 1);
         EXPECT_EQ(w.game->self()->minerals(), 5000);
       }},
      {"a Pylon under construction",
       [](World& w) {
         w.probes[0]->build(kPylonSite, UnitTypes::Protoss_Pylon);
         // allUnitCount includes unfinished units, so it reaches 2 once the warp-in starts.
         w.until([&] { return w.game->self()->allUnitCount(UnitTypes::Protoss_Pylon) == 2; });
         return w.on(kPylonSite, UnitTypes::Protoss_Pylon);
       },
       [](World& w, Unit* pylon) {
         EXPECT_EQ(w.events->count("create", pylon), 1);
         EXPECT_EQ(w.events->count("destroy", pylon), 1);
         EXPECT_TRUE(w.game->canBuildHere(nullptr, kPylonSite, UnitTypes::Protoss_Pylon))
             << "its footprint is free again";
         // Supply returns to the Nexus plus the first Pylon; the dead Pylon adds nothing.
         EXPECT_EQ(w.game->self()->supplyTotal(), 18 + 16);
       }},
      {"a Gateway training a Zealot",
       [](World& w) {
         Sim::SimUnit* gateway = w.spawn(UnitTypes::Protoss_Gateway, {22, 14});
         gateway->train(UnitTypes::Protoss_Zealot);
         gateway->train(UnitTypes::Protoss_Zealot);
         // Two Zealots queued; after 50 frames the first is in training when the Gateway dies.
         w.game->step(50);
         return gateway;
       },
       [](World& w, Unit*) {
         EXPECT_EQ(w.game->self()->allUnitCount(UnitTypes::Protoss_Zealot), 0);
         EXPECT_EQ(w.game->self()->supplyUsed(), 8) << "only the four Probes";
         // A Zealot in training may be created and destroyed, but no other event may reach the
         // module.
         for (const auto& e : w.events->entries) {
           if (e.type == UnitTypes::Protoss_Zealot) {
             EXPECT_TRUE(e.kind == "create" || e.kind == "destroy") << e.kind;
           }
         }
       }},
      {"a Zealot in training",
       [](World& w) {
         Sim::SimUnit* gateway = w.spawn(UnitTypes::Protoss_Gateway, {22, 14});
         gateway->train(UnitTypes::Protoss_Zealot);
         gateway->train(UnitTypes::Protoss_Zealot);
         w.game->step(50);
         // This case kills the Zealot in training, not the Gateway.
         return gateway->getBuildUnit();
       },
       [](World& w, Unit* zealot) {
         Unit* gateway = firstOfType(w.game->self(), UnitTypes::Protoss_Gateway);
         EXPECT_EQ(gateway->getTrainingQueue().size(), 1u);
         ASSERT_NE(gateway->getBuildUnit(), nullptr);
         // The queue drops to one, and the next Zealot starts as a new unit; supply is the four
         // Probes plus one Zealot's doubled 2.
         EXPECT_NE(gateway->getBuildUnit(), zealot);
         EXPECT_EQ(w.game->self()->supplyUsed(), 8 + 4);
       }},
      {"a Templar Archives researching",
       [](World& w) {
         Sim::SimUnit* archives = w.spawn(UnitTypes::Protoss_Templar_Archives, {22, 14});
         archives->research(TechTypes::Psionic_Storm);
         w.game->step(30);
         return archives;
       },
       [](World& w, Unit*) {
         EXPECT_FALSE(w.game->self()->isResearching(TechTypes::Psionic_Storm));
         EXPECT_FALSE(w.game->self()->hasResearched(TechTypes::Psionic_Storm));
         // Research must be free again, so a fresh Archives may begin it.
         Sim::SimUnit* again = w.spawn(UnitTypes::Protoss_Templar_Archives, {22, 17});
         EXPECT_TRUE(w.game->canResearch(again, TechTypes::Psionic_Storm));
       }},
      {"a Forge upgrading",
       [](World& w) {
         Sim::SimUnit* forge = w.spawn(UnitTypes::Protoss_Forge, {22, 14});
         forge->upgrade(UpgradeTypes::Protoss_Ground_Armor);
         w.game->step(30);
         return forge;
       },
       [](World& w, Unit*) {
         EXPECT_FALSE(w.game->self()->isUpgrading(UpgradeTypes::Protoss_Ground_Armor));
         EXPECT_EQ(w.game->self()->getUpgradeLevel(UpgradeTypes::Protoss_Ground_Armor), 0);
       }},
      {"a High Templar on its way to merge",
       [](World& w) {
         Sim::SimUnit* first = w.spawn(UnitTypes::Protoss_High_Templar, {20, 20});
         // Far apart, so after 5 frames they are still walking to merge when the second dies.
         Sim::SimUnit* second = w.spawn(UnitTypes::Protoss_High_Templar, {26, 22});
         first->useTechOnUnit(TechTypes::Archon_Warp, second);
         w.game->step(5);
         return second;
       },
       [](World& w, Unit*) {
         Unit* first = firstOfType(w.game->self(), UnitTypes::Protoss_High_Templar);
         ASSERT_NE(first, nullptr);
         EXPECT_TRUE(first->isIdle());
         EXPECT_EQ(w.game->self()->allUnitCount(UnitTypes::Protoss_Archon), 0);
       }},
      {"an Archon warping in",
       [](World& w) {
         Sim::SimUnit* first = w.spawn(UnitTypes::Protoss_High_Templar, {20, 20});
         // Adjacent, so the merge starts and first becomes the Archon under the same pointer.
         Sim::SimUnit* second = w.spawn(UnitTypes::Protoss_High_Templar, {22, 20});
         first->useTechOnUnit(TechTypes::Archon_Warp, second);
         w.until([&] { return first->getType() == UnitTypes::Protoss_Archon; });
         return first;
       },
       [](World& w, Unit* archon) {
         EXPECT_EQ(w.events->count("destroy", archon), 1);
         // Killing the Archon removes both Templars' supply.
         EXPECT_EQ(w.game->self()->supplyUsed(), 8);
       }},
      {"the Pylon powering a busy Gateway",
       [](World& w) {
         Sim::SimUnit* gateway = w.spawn(UnitTypes::Protoss_Gateway, {22, 14});
         gateway->train(UnitTypes::Protoss_Zealot);
         w.game->step(5);
         // The World's Pylon is the only one, so this is the one powering the Gateway.
         return firstOfType(w.game->self(), UnitTypes::Protoss_Pylon);
       },
       [](World& w, Unit*) {
         Unit* gateway = firstOfType(w.game->self(), UnitTypes::Protoss_Gateway);
         // Losing power marks the Gateway unpowered, yet its training goes on.
         EXPECT_TRUE(gateway->isUnpowered());
         EXPECT_TRUE(gateway->isTraining());
       }},
  };
  return all;
}

}  // namespace

TEST(SimLifetime, UnitsKilledInTheMiddleOfTheirWorkLeaveNothingBehind) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.state);
    World w;
    // A fresh World for each case, so no case sees another's units or stock.
    Unit* victim = c.setUp(w);
    ASSERT_NE(victim, nullptr);
    ASSERT_TRUE(victim->exists());
    w.game->kill(victim);
    // 300 frames give the game time to clear every reference to the victim before the checks.
    w.game->step(300);
    if (victim->getType() != UnitTypes::Resource_Vespene_Geyser) {  // a refinery stays a geyser
      testing_support::expectDestroyedOnce(*w.game, *w.events, victim);
      testing_support::expectNoUnitRefersTo(*w.game, victim);
    }
    c.check(w, victim);
    w.game->step(600);  // and on, for the sanitizers to watch
  }
}

TEST(SimLifetime, KillingTwiceOrKillingTheDeadChangesNothing) {
  World w;
  Unit* probe = w.probes[0];
  // The second kill of a dead unit must neither send a second destroy nor fail.
  w.game->kill(probe);
  w.game->kill(probe);
  w.game->step();
  EXPECT_EQ(w.events->count("destroy", probe), 1);
  // A dead unit neither takes an order nor serves as a target.
  EXPECT_FALSE(probe->rightClickUnit(w.fields[0]));
  EXPECT_FALSE(w.probes[1]->rightClickUnit(probe)) << "a dead target";
  // A null unit is accepted and ignored.
  w.game->kill(nullptr);
}
