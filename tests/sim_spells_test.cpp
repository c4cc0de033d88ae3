// The spells the bot casts, in the simulated host: Psionic Storm, Stasis Field, and energy.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "host/BWAPI.h"
#include "sim/Spells.h"
#include "support/TestGame.h"

using namespace BWAPI;
using Sim::SimUnit;
using Sim::Spells;

namespace {

// An open 32 x 32 map with no starting units, started; self has researched both spells.
struct SpellGame {
  Sim::SimGame game;

  SpellGame() : game(Sim::MapData::grid(32, 32), options()) {
    game.start();
    game.selfPlayer()->researched = {TechTypes::Psionic_Storm, TechTypes::Stasis_Field};
  }
  static Sim::GameOptions options() {
    Sim::GameOptions o;
    o.startingUnits = false;
    return o;
  }
  SimUnit* own(UnitType type, Position centre) {
    return game.spawnAt(game.selfPlayer(), type, centre);
  }
  // An enemy unit that stands still without fighting.
  SimUnit* enemy(UnitType type, Position centre) {
    SimUnit* unit = game.spawnAt(game.enemyPlayer(), type, centre);
    unit->order = Orders::Stop;
    return unit;
  }
  SimUnit* caster(UnitType type, Position centre, int energy) {
    SimUnit* unit = own(type, centre);
    unit->energy = energy;
    return unit;
  }
  bool until(const std::function<bool()>& done, int frames) {
    return testing_support::stepUntil(game, done, frames);
  }
};

constexpr Position kPoint{500, 500};

}  // namespace

TEST(Spells, AStormHurtsEveryUnitInItButBuildingsAndStormsDoNotStack) {
  SpellGame g;
  SimUnit* tank = g.enemy(UnitTypes::Terran_Siege_Tank_Tank_Mode, kPoint);
  // Tile (16, 15) puts the Pylon at pixels 512 to 575 across and 480 to 543 down, 12 pixels right
  // of kPoint and well inside the storm, so its full health and shields show that buildings are
  // spared.
  SimUnit* pylon = g.game.spawn(g.game.enemyPlayer(), UnitTypes::Protoss_Pylon, {16, 15});
  // 30 pixels below the point, inside the storm; 40 hit points cannot outlast 8 hits of 14.
  SimUnit* ownMarine = g.own(UnitTypes::Terran_Marine, kPoint + Position(0, 30));
  ownMarine->order = Orders::Stop;
  // Its box 60 pixels from the point: outside the storm's 48.
  SimUnit* outside = g.enemy(UnitTypes::Zerg_Zergling, kPoint + Position(-60 - 7, 0));
  // Each High Templar gets exactly 75 energy: enough for one storm, which the checks of 0 energy
  // after each cast confirm.
  SimUnit* first = g.caster(UnitTypes::Protoss_High_Templar, {300, 500}, 75);
  SimUnit* second = g.caster(UnitTypes::Protoss_High_Templar, {300, 540}, 75);

  ASSERT_TRUE(first->useTechAtPosition(TechTypes::Psionic_Storm, kPoint));
  // The first Templar is 200 pixels from the point and casts on this single step without walking.
  g.game.step();
  EXPECT_EQ(first->getEnergy(), 0);
  EXPECT_TRUE(first->isIdle());
  EXPECT_TRUE(tank->isUnderStorm());
  EXPECT_EQ(tank->hitPoints, 150 - 14) << "the first of eight hits lands at once, armour ignored";
  // A second storm on the same point four frames later adds nothing.
  g.game.step(3);
  ASSERT_TRUE(second->useTechAtPosition(TechTypes::Psionic_Storm, kPoint));
  g.game.step();
  EXPECT_EQ(second->getEnergy(), 0);
  // Long enough for both storms to have ended, counting from the second.
  g.game.step(Spells::kStormFrames + 10);
  // 150 - 112 = 38: exactly eight hits, so the overlapping second storm dealt nothing.
  EXPECT_EQ(tank->hitPoints, 150 - 8 * 14);
  EXPECT_FALSE(tank->isUnderStorm());
  EXPECT_FALSE(ownMarine->alive) << "a storm spares no one's units";
  EXPECT_EQ(pylon->hitPoints, UnitTypes::Protoss_Pylon.maxHitPoints());
  EXPECT_EQ(pylon->shields, UnitTypes::Protoss_Pylon.maxShields());
  EXPECT_EQ(outside->hitPoints, 35);
  EXPECT_EQ(g.game.selfPlayer()->unitsLost, 1);
  EXPECT_EQ(g.game.selfPlayer()->unitsKilled, 0) << "its own Marine is no kill";
}

TEST(Spells, ACasterOutOfRangeWalksUntilThePointIsInRange) {
  SpellGame g;
  SimUnit* zergling = g.enemy(UnitTypes::Zerg_Zergling, kPoint);
  SimUnit* templar = g.caster(UnitTypes::Protoss_High_Templar, {kPoint.x + 500, kPoint.y}, 200);
  ASSERT_TRUE(templar->useTechAtPosition(TechTypes::Psionic_Storm, kPoint));
  g.game.step();
  EXPECT_EQ(templar->getOrder(), Orders::CastPsionicStorm);
  EXPECT_TRUE(templar->isMoving());
  // The drop in energy marks the frame of the cast; 300 frames bounds the walk from 500 pixels
  // away.
  ASSERT_TRUE(g.until([&] { return templar->getEnergy() < 200; }, 300));
  EXPECT_EQ(templar->getEnergy(), 200 - TechTypes::Psionic_Storm.energyCost());
  EXPECT_LE(templar->getDistanceToPosition(kPoint), Spells::kCastRangePx);
  // Together with the line above, this shows the caster stopped within 8 pixels of the range limit
  // rather than walking on to the point.
  EXPECT_GT(templar->getDistanceToPosition(kPoint), Spells::kCastRangePx - 8);
  ASSERT_TRUE(g.until([&] { return !zergling->alive; }, 100));
}

TEST(Spells, AStasisFieldFreezesTheUnitsAroundItsPoint) {
  SpellGame g;
  SimUnit* zealot = g.enemy(UnitTypes::Protoss_Zealot, kPoint);
  SimUnit* ownDragoon = g.own(UnitTypes::Protoss_Dragoon, kPoint + Position(0, 40));
  // 150 pixels to the side, outside the field.
  SimUnit* zergling = g.enemy(UnitTypes::Zerg_Zergling, kPoint + Position(150, 0));
  SimUnit* arbiter = g.caster(UnitTypes::Protoss_Arbiter, {300, 500}, 100);
  // About 156 pixels from kPoint (100 across, 120 down), outside the field, so this Dragoon can
  // still take orders.
  SimUnit* dragoon = g.own(UnitTypes::Protoss_Dragoon, {400, 620});
  dragoon->order = Orders::Stop;
  ASSERT_TRUE(arbiter->useTechAtPosition(TechTypes::Stasis_Field, kPoint));
  g.game.step();
  EXPECT_EQ(arbiter->getEnergy(), 0);
  EXPECT_TRUE(zealot->isStasised());
  EXPECT_TRUE(ownDragoon->isStasised());
  EXPECT_FALSE(zergling->isStasised());
  EXPECT_EQ(zealot->getStasisTimer(), Spells::kStasisFrames);

  // Frozen: no orders, no damage, no target.
  EXPECT_FALSE(zealot->rightClickPosition({100, 100}));
  EXPECT_FALSE(ownDragoon->attackUnit(zergling));
  // The attack order is accepted; it is the frozen target that makes the Dragoon drop it.
  ASSERT_TRUE(dragoon->attackUnit(zealot));
  g.game.step(100);
  EXPECT_EQ(zealot->shields, UnitTypes::Protoss_Zealot.maxShields());
  EXPECT_EQ(zealot->getPosition(), kPoint);
  EXPECT_TRUE(dragoon->isIdle()) << "it gave up a target it cannot touch";
  // The timer counts down by one each frame.
  EXPECT_EQ(zealot->getStasisTimer(), Spells::kStasisFrames - 100);

  // Added to the 100 already stepped, this spends the whole timer.
  g.game.step(Spells::kStasisFrames - 100);
  EXPECT_FALSE(zealot->isStasised());
  EXPECT_TRUE(zealot->rightClickPosition({100, 100}));
}

TEST(Spells, EnergyComesBackAPointEvery32FramesUpToTheMaximum) {
  SpellGame g;
  SimUnit* low = g.caster(UnitTypes::Protoss_High_Templar, {200, 200}, 50);
  SimUnit* nearlyFull = g.caster(UnitTypes::Protoss_High_Templar, {260, 200}, 198);
  SimUnit* zealot = g.own(UnitTypes::Protoss_Zealot, {320, 200});
  g.game.step(10 * Spells::kEnergyFrames);
  // Ten periods give ten points: 50 becomes 60.
  EXPECT_EQ(low->getEnergy(), 60);
  // 198 plus ten points is capped at the type's maximum, so regeneration never overshoots it.
  EXPECT_EQ(nearlyFull->getEnergy(), UnitTypes::Protoss_High_Templar.maxEnergy());
  EXPECT_EQ(zealot->getEnergy(), 0);
}

TEST(Spells, KhaydarinAmuletRaisesTheMaximumAndTheStartingEnergy) {
  SpellGame g;
  g.game.selfPlayer()->upgradeLevels[UpgradeTypes::Khaydarin_Amulet] = 1;
  // 240 plus 20 regenerated points would be 260; the upgraded cap holds it at 250.
  SimUnit* templar = g.caster(UnitTypes::Protoss_High_Templar, {200, 200}, 240);
  g.game.step(20 * Spells::kEnergyFrames);
  EXPECT_EQ(templar->getEnergy(), 250);
  // A High Templar warped in now starts with a quarter of 250.
  SimUnit* gateway = g.game.spawn(g.game.selfPlayer(), UnitTypes::Protoss_Gateway, {10, 10});
  g.game.spawn(g.game.selfPlayer(), UnitTypes::Protoss_Pylon, {10, 14});
  g.game.spawn(g.game.selfPlayer(), UnitTypes::Protoss_Templar_Archives, {16, 10});
  g.game.selfPlayer()->mineralCount = 100;
  g.game.selfPlayer()->gasCount = 200;
  ASSERT_TRUE(gateway->train(UnitTypes::Protoss_High_Templar));
  g.game.step(2);
  auto* product = static_cast<SimUnit*>(gateway->getBuildUnit());
  ASSERT_NE(product, nullptr);
  ASSERT_TRUE(g.until([&] { return product->isCompleted(); }, 1000));
  // A quarter of 250 is 62.5, truncated to 62.
  EXPECT_EQ(product->getEnergy(), 62);
}

TEST(Spells, TwoHighTemplarToldAgainToMergeStillMerge) {
  // Which of the two is given the order, one order every few frames, as a bot repeats it.
  const std::vector<std::vector<int>> orders = {{0}, {0, 0}, {0, 1}, {0, 1, 0}, {0, 0, 1, 1}};
  for (const std::vector<int>& givenTo : orders) {
    SCOPED_TRACE(::testing::PrintToString(givenTo));
    SpellGame g;
    SimUnit* templar[2] = {g.own(UnitTypes::Protoss_High_Templar, {200, 200}),
                           g.own(UnitTypes::Protoss_High_Templar, {400, 200})};
    SimUnit* first = templar[0];
    SimUnit* second = templar[1];
    for (int i : givenTo) {
      // 1 - i picks the other Templar as the target, so whichever one is ordered merges with its
      // partner.
      ASSERT_TRUE(templar[i]->useTechOnUnit(TechTypes::Archon_Warp, templar[1 - i]));
      g.game.step(4);
    }
    ASSERT_TRUE(g.until(
        [&] {
          // Either Templar may become the Archon, depending on which one received the last order.
          return first->getType() == UnitTypes::Protoss_Archon ||
                 second->getType() == UnitTypes::Protoss_Archon;
        },
        300));
  }
}
