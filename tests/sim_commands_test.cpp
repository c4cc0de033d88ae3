// Which commands the simulated host accepts from units in which state: buildings, unfinished
// units, workers inside a refinery, other players' units.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "host/BWAPI.h"
#include "support/TestGame.h"

using namespace BWAPI;
using testing_support::firstOfType;

namespace {

struct Scene {
  // Members initialize in declaration order, so game must stay declared before self, whose
  // initializer calls game.selfPlayer(); options() is static so it can run before the Scene
  // exists.
  Sim::SimGame game{testing_support::openMapWithTwoStarts(), options()};
  Sim::SimPlayer* self = game.selfPlayer();
  Sim::SimUnit* pylon;
  Sim::SimUnit* gateway;
  Sim::SimUnit* cannon;
  Sim::SimUnit* unfinishedGateway;
  Sim::SimUnit* zealotInTraining;
  Sim::SimUnit* zealot;
  Sim::SimUnit* probe;
  Sim::SimUnit* mineral;

  static Sim::GameOptions options() {
    Sim::GameOptions o;
    o.selfStart = 0;
    return o;
  }
  // Each Scene is a fresh game, so a command accepted in one case leaves no queued training, rally
  // point or spent minerals for the next.
  Scene() {
    game.start();
    // 2000 of each resource keeps affordability from deciding any case, so a refusal comes from
    // the unit's state alone.
    self->mineralCount = 2000;
    self->gasCount = 2000;
    pylon = game.spawn(self, UnitTypes::Protoss_Pylon, {20, 20});
    // The Forge is spawned but not kept, so no case issues commands to it.
    game.spawn(self, UnitTypes::Protoss_Forge, {17, 22});
    gateway = game.spawn(self, UnitTypes::Protoss_Gateway, {22, 20});
    cannon = game.spawn(self, UnitTypes::Protoss_Photon_Cannon, {20, 23});
    unfinishedGateway = game.spawn(self, UnitTypes::Protoss_Gateway, {22, 24});
    // Clearing completed with 500 frames left keeps this Gateway unfinished for the test's few
    // steps.
    unfinishedGateway->completed = false;
    unfinishedGateway->remainingBuildFrames = 500;
    // One step makes the queued Zealot exist, so getBuildUnit() returns the unit still in training
    // rather than nothing.
    Sim::SimUnit* busy = game.spawn(self, UnitTypes::Protoss_Gateway, {18, 17});
    busy->train(UnitTypes::Protoss_Zealot);
    game.step();
    zealotInTraining = game.simUnit(busy->getBuildUnit());
    zealot = game.spawn(self, UnitTypes::Protoss_Zealot, {30, 30});
    // The Probe is taken from the workers game.start() already placed, not spawned here.
    probe = game.simUnit(firstOfType(game.self(), UnitTypes::Protoss_Probe));
    mineral = game.simUnit(*game.getStaticMinerals().begin());
  }
};

// One row of the table: what labels a failed expectation, command runs against a fresh Scene, and
// accepted is the return value it must give.
struct Case {
  const char* what;
  std::function<bool(Scene&)> command;
  bool accepted;
};

}  // namespace

TEST(SimCommands, BuildingsAndUnfinishedUnitsTakeOnlyTheirOwnCommands) {
  // Position is in pixels at 32 per tile, so this is (1280, 1280), tile (40, 40).
  const Position somewhere(40 * 32, 40 * 32);
  const Case cases[] = {
      // Completed buildings.
      {"a Gateway trains", [](Scene& s) { return s.gateway->train(UnitTypes::Protoss_Zealot); },
       true},
      {"a Gateway takes a rally point",
       [&](Scene& s) { return s.gateway->rightClickPosition(somewhere); }, true},
      {"a Gateway takes a unit as rally point",
       [](Scene& s) { return s.gateway->rightClickUnit(s.zealot); }, true},
      {"a Gateway is told to stop", [](Scene& s) { return s.gateway->stop(); }, true},
      {"a Gateway attack-moves", [&](Scene& s) { return s.gateway->attackPosition(somewhere); },
       false},
      {"a Gateway patrols", [&](Scene& s) { return s.gateway->patrol(somewhere); }, false},
      {"a Gateway follows", [](Scene& s) { return s.gateway->follow(s.zealot); }, false},
      {"a Gateway holds position", [](Scene& s) { return s.gateway->holdPosition(); }, false},
      {"a Gateway lifts off", [](Scene& s) { return s.gateway->lift(); }, false},
      {"a Pylon is told to move", [&](Scene& s) { return s.pylon->rightClickPosition(somewhere); },
       false},
      {"a Pylon right-clicks a unit", [](Scene& s) { return s.pylon->rightClickUnit(s.zealot); },
       false},
      {"a Photon Cannon attacks a unit",
       [](Scene& s) {
         // The Marine is spawned inside the command so it exists only in this case's Scene and
         // belongs to the enemy.
         return s.cannon->attackUnit(
             s.game.spawn(s.game.enemyPlayer(), UnitTypes::Terran_Marine, {21, 26}));
       },
       true},
      {"a Photon Cannon attack-moves",
       [&](Scene& s) { return s.cannon->attackPosition(somewhere); }, false},
      // Unfinished units.
      {"an unfinished Gateway trains",
       [](Scene& s) { return s.unfinishedGateway->train(UnitTypes::Protoss_Zealot); }, false},
      {"an unfinished Gateway takes a rally point",
       [&](Scene& s) { return s.unfinishedGateway->rightClickPosition(somewhere); }, false},
      {"an unfinished Gateway is told to stop",
       [](Scene& s) { return s.unfinishedGateway->stop(); }, false},
      {"a Zealot in training moves",
       [&](Scene& s) { return s.zealotInTraining->rightClickPosition(somewhere); }, false},
      {"a Zealot in training stops", [](Scene& s) { return s.zealotInTraining->stop(); }, false},
      // Mobile units.
      {"a Zealot moves", [&](Scene& s) { return s.zealot->rightClickPosition(somewhere); }, true},
      {"a Zealot trains", [](Scene& s) { return s.zealot->train(UnitTypes::Protoss_Zealot); },
       false},
      {"a Zealot researches", [](Scene& s) { return s.zealot->research(TechTypes::Psionic_Storm); },
       false},
      {"a Zealot builds",
       [](Scene& s) {
         // build takes a tile position; the Zealot must refuse whatever the site.
         return s.zealot->build({40, 40}, UnitTypes::Protoss_Pylon);
       },
       false},
      {"a Zealot follows itself", [](Scene& s) { return s.zealot->follow(s.zealot); }, false},
      {"a Zealot attacks nothing", [](Scene& s) { return s.zealot->attackUnit(nullptr); }, false},
      {"a Zealot cancels training it does not do", [](Scene& s) { return s.zealot->cancelTrain(); },
       false},
      {"a Probe gathers", [](Scene& s) { return s.probe->rightClickUnit(s.mineral); }, true},
      {"a Probe moves off the map",
       [](Scene& s) { return s.probe->rightClickPosition(Position(-5, 10)); }, false},
      {"a Probe builds at no tile",
       [](Scene& s) { return s.probe->build(TilePositions::None, UnitTypes::Protoss_Pylon); },
       false},
      // Neutral units.
      {"a mineral field is told to move",
       [&](Scene& s) { return s.mineral->rightClickPosition(somewhere); }, false},
  };
  for (const Case& c : cases) {
    Scene scene;
    // Only the immediate return value is checked; no case steps the game, so later dropping of an
    // accepted command cannot change the result.
    EXPECT_EQ(c.command(scene), c.accepted) << c.what;
  }
}

TEST(SimCommands, AWorkerInsideARefineryTakesNoCommandsUntilItComesOut) {
  Scene s;
  // The geyser nearest the Probe is chosen so it reaches the refinery well within the frame limit
  // below.
  Unit* geyser = *s.game.getStaticGeysers().begin();
  for (Unit* g : s.game.getStaticGeysers())
    if (g->getDistanceToUnit(s.probe) < geyser->getDistanceToUnit(s.probe)) geyser = g;
  // The geyser is given to the player and retyped as an Assimilator instead of building one, which
  // would need a probe and many frames.
  s.game.setOwner(geyser, s.self);
  s.game.setType(geyser, UnitTypes::Protoss_Assimilator);
  ASSERT_TRUE(s.probe->rightClickUnit(geyser));
  // HarvestGas marks the Probe as inside the refinery, which is when commands must be refused.
  ASSERT_TRUE(testing_support::stepUntil(
      s.game, [&] { return s.probe->getOrder() == Orders::HarvestGas; }, 600));
  EXPECT_FALSE(s.probe->stop());
  EXPECT_FALSE(s.probe->rightClickUnit(s.mineral));
  EXPECT_FALSE(s.probe->build({40, 40}, UnitTypes::Protoss_Pylon));
  // ReturnGas means the Probe has come out carrying gas, so the same stop that was refused above
  // must now be accepted.
  ASSERT_TRUE(testing_support::stepUntil(
      s.game, [&] { return s.probe->getOrder() == Orders::ReturnGas; }, 60));
  EXPECT_TRUE(s.probe->stop());
}

TEST(SimCommands, ACommandMadeImpossibleByAnEarlierOneOfTheSameFrameIsDropped) {
  Scene s;
  // With 150 minerals and a Zealot at 100, one Zealot is affordable but two are not.
  s.self->mineralCount = 150;
  Sim::SimUnit* second = s.game.spawn(s.self, UnitTypes::Protoss_Gateway, {26, 20});
  EXPECT_TRUE(s.gateway->train(UnitTypes::Protoss_Zealot));
  // Each train is checked against the minerals at the moment it is issued, so both are accepted.
  EXPECT_TRUE(second->train(UnitTypes::Protoss_Zealot)) << "judged alone, it is affordable";
  // On step the commands run in the order given: the first Gateway pays 100, leaving 50, and the
  // second finds too little and is dropped.
  s.game.step();
  EXPECT_TRUE(s.gateway->isTraining());
  EXPECT_FALSE(second->isTraining());
  EXPECT_EQ(s.game.self()->minerals(), 50);
}

TEST(SimCommands, ReplaysAndTheEndedGameTakeNoCommands) {
  Sim::GameOptions replay;
  replay.replay = true;
  // A replay game has units but no player who may command them.
  Sim::SimGame game(testing_support::openMapWithTwoStarts(), replay);
  game.start();
  Unit* probe = firstOfType(game.selfPlayer(), UnitTypes::Protoss_Probe);
  EXPECT_FALSE(probe->rightClickPosition(Position(100, 100)));

  Scene s;
  // Ending the game must refuse commands that the same Zealot accepts in a running game.
  s.game.end();
  EXPECT_FALSE(s.zealot->rightClickPosition(Position(100, 100)));
}
