/*
 * Tests the army side of a Protoss strategy script against a simulated game: the inward sweep path
 * and the late-game Scout walk, the frontier rally point and base defence, the composition mode
 * and its Observer requests, the attack target taken from EnemyIntel memory, raids, periodic
 * attacks and supply-threshold attack waves. Each test builds a ScriptHarness, places own and
 * hostile units, sets the frame, calls one or more script steps, and then reads the accepted
 * commands recorded since a mark or shared variables such as sweepIndex, attackTarget or
 * attackWaveActive. Many steps act only on certain frame multiples, so the frames are chosen
 * deliberately. Tests also assign shared variables like timingStart directly before calling a
 * step, which stands in for the earlier steps that would normally set them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "support/StrategyHarness.h"

using namespace BWAPI;
using testing_support::ScriptHarness;
using testing_support::TwoRegionFrontier;

namespace {

// Accepted attack-move orders since the mark, by unit.
std::map<const Unit*, Position> attacksSince(const ScriptHarness& h, std::size_t mark) {
  // Keyed by unit, so a later accepted order replaces an earlier one for the same unit; refused
  // orders never appear, which lets tests tell refused units from ordered ones.
  std::map<const Unit*, Position> out;
  for (const Sim::CommandRecord& c : h.commandsSince(mark, Sim::CommandKind::AttackPosition))
    if (c.accepted) out[c.unit] = c.position;
  return out;
}

// An enemy Command Center that EnemyIntel has seen and the clock remembers.
Unit* rememberedEnemyDepotAt(ScriptHarness& h, TilePosition tile) {
  // Only noting the building in EnemyIntel is not enough: the strategy clock has to run once so
  // the script picks it up as its remembered building, as the refinery test checks through
  // rememberedEnemyBuilding.
  Unit* depot = h.hostileBuilding(UnitTypes::Terran_Command_Center, tile);
  h.intel->noteShown(depot);
  runStrategyClock(h.components());
  return depot;
}

}  // namespace

TEST(SweepPath, OnA64TileMapItHas24WayPointsSpiralingInward) {
  // A 64-tile side is 2048 pixels, so the outer ring sits 90 pixels in from each edge (2048 - 90 =
  // 1958) and the next ring 180 pixels further in (270 and 1778).
  buildSweepPath(64, 64);
  EXPECT_EQ(sweepIndex, 0);
  // sweepLastIndex is the index of the last way point, so 23 means 24 points; asserting it first
  // keeps the reads up to index 23 in range.
  ASSERT_EQ(sweepLastIndex, 23);
  const std::vector<Position> start = {{90, 90},   {1958, 90},  {1958, 1958}, {90, 1958},
                                       {90, 270},  {1778, 270}, {1778, 1778}, {270, 1778}};
  for (std::size_t i = 0; i < start.size(); ++i) EXPECT_EQ(sweepPath[i], start[i]) << i;
  // The last four points close in around the map centre at 1024: 990 is 34 pixels below it and
  // 1058 is 34 above.
  EXPECT_EQ(sweepPath[20], Position(810, 990));
  EXPECT_EQ(sweepPath[21], Position(1058, 990));
  EXPECT_EQ(sweepPath[22], Position(1058, 1058));
  EXPECT_EQ(sweepPath[23], Position(990, 1058));
}

TEST(SweepPath, EveryLegIsParallelToAnAxisOnMapsOfEverySize) {
  struct Case {
    int widthTiles, heightTiles, lastIndex;
  };
  // A lastIndex of -1 skips the count check, so the non-square maps are tested only for the shape
  // and bounds of the path.
  for (const Case& c : {Case{64, 64, 23}, Case{256, 256, 91}, Case{128, 96, -1},
                        Case{192, 64, -1}}) {
    buildSweepPath(c.widthTiles, c.heightTiles);
    if (c.lastIndex >= 0) {
      EXPECT_EQ(sweepLastIndex, c.lastIndex);
    }
    ASSERT_GT(sweepLastIndex, 0);
    // The path has to fit its fixed capacity on every map size, including the 256-tile map that
    // uses 92 points.
    ASSERT_LT(sweepLastIndex, kSweepPathCapacity);
    for (int i = 1; i <= sweepLastIndex; ++i) {
      const Position a = sweepPath[i - 1], b = sweepPath[i];
      // Consecutive points share x or y, so each leg runs along an axis; the message names the map
      // size and the leg that breaks this.
      EXPECT_TRUE(a.x == b.x || a.y == b.y) << c.widthTiles << "x" << c.heightTiles << " leg " << i;
      // Every point stays at least the 90-pixel inset away from each edge of a map that is
      // widthTiles * 32 pixels wide.
      EXPECT_GE(b.x, 90);
      EXPECT_LE(b.x, c.widthTiles * 32 - 90);
      EXPECT_GE(b.y, 90);
      EXPECT_LE(b.y, c.heightTiles * 32 - 90);
    }
  }
}

TEST(Sweep, AfterTheTimetableAScoutWalksThePathOneWayPointAtATime) {
  ScriptHarness h;
  const StrategyComponents c = h.components();
  // 28805 is the last frame that asks for no Scout and 28806 the first that asks for one; the
  // message ties the threshold to 28800 frames after the clock.
  h.setFrame(28805);
  sweepLateGame(c);
  EXPECT_EQ(h.wantedTotal(82, UnitTypes::Protoss_Scout), 0) << "not before 28800 after the clock";

  h.setFrame(28806);
  sweepLateGame(c);
  EXPECT_EQ(h.wantedTotal(82, UnitTypes::Protoss_Scout), 1);

  // The Scout is placed only after the request, as if it had just been built, so the later calls
  // have an idle Scout to send.
  Unit* scout = h.own(UnitTypes::Protoss_Scout, {1000, 1000});
  std::size_t mark = h.mark();
  // 28847 is not a multiple of 48 and gives no order; 28848 = 48 * 601 does.
  h.setFrame(28847);
  sweepLateGame(c);
  EXPECT_TRUE(attacksSince(h, mark).empty()) << "only on frames divisible by 48";
  h.setFrame(28848);
  sweepLateGame(c);
  // The first order goes to sweepPath[0] and sweepIndex moves on to the next way point.
  EXPECT_EQ(attacksSince(h, mark)[scout], sweepPath[0]);
  EXPECT_EQ(sweepIndex, 1);

  // On its way the Scout is not idle: no new way point.
  h.game.step();
  // After one simulated step the Scout is moving and no longer idle, which the next sweep frame
  // has to respect.
  ASSERT_FALSE(scout->isIdle());
  mark = h.mark();
  // 28896 = 48 * 602 is a sweep frame, yet a busy Scout gets no order and the index stays at 1.
  h.setFrame(28896);
  sweepLateGame(c);
  EXPECT_TRUE(attacksSince(h, mark).empty());
  EXPECT_EQ(sweepIndex, 1);

  // After the last way point the walk starts again.
  h.game.setPosition(scout, sweepPath[0]);
  h.game.simUnit(scout)->becomeIdle();
  sweepIndex = sweepLastIndex;
  mark = h.mark();
  h.setFrame(28944);
  sweepLateGame(c);
  // 28944 = 48 * 603: the Scout is sent to the last way point and the index wraps to 0, so the
  // next walk starts again from the first point.
  EXPECT_EQ(attacksSince(h, mark)[scout], sweepPath[sweepLastIndex]);
  EXPECT_EQ(sweepIndex, 0);
}

TEST(Frontier, TheRallyPointIsSetOnceTheNexusCountReachesTheMark) {
  struct Case {
    const char* mapName;
    int nexusCount;
    bool set;
  };
  // A count past the mark sets it as well: it may have passed the mark on a frame without a
  // border chokepoint, and the Protoss timetable waits for the rally point.
  for (const Case& c : {Case{"Open Field", 1, false}, Case{"Open Field", 2, true},
                        Case{"Open Field", 3, true},
                        Case{"| iCCup | Andromeda 1.0", 2, false},
                        Case{"| iCCup | Andromeda 1.0 OBS", 3, true},
                        Case{"| iCCup | Andromeda 1.0", 4, true}}) {
    TwoRegionFrontier map;
    Sim::MapData data = testing_support::openMapWithTwoStarts();
    data.name = c.mapName;
    ScriptHarness h(Races::Terran, data);
    // The frontier gets its border chokepoint from TwoRegionFrontier; the expected rally point is
    // that choke's centre.
    map.makeFrontier(*h.frontier);
    for (int i = 0; i < c.nexusCount; ++i)
      h.ownBuilding(UnitTypes::Protoss_Nexus, {4 + 10 * i, 40});
    h.setFrame(100);
    holdFrontier(h.components());
    EXPECT_EQ(h.attackTarget, c.set ? map.choke->getCenter() : Positions::None)
        << c.mapName << " with " << c.nexusCount;
  }
}

TEST(Frontier, WithoutARallyPointTheDefenceRunsAndWithOneTheIdleArmyGathers) {
  TwoRegionFrontier map;
  ScriptHarness h;
  map.makeFrontier(*h.frontier);
  h.ownBuilding(UnitTypes::Protoss_Nexus, {4, 40});
  Unit* zealot = h.own(UnitTypes::Protoss_Zealot, {300, 300});
  Unit* probe = h.own(UnitTypes::Protoss_Probe, {320, 300});
  // With a single Nexus the rally point is not set on frame 191, and the Zealot falls to the
  // defence manager instead.
  h.setFrame(191);
  holdFrontier(h.components());
  EXPECT_EQ(h.attackTarget, Positions::None);
  EXPECT_EQ(h.engine.getAllBidders(zealot).size(), 1u) << "the defence manager bids on it";

  // The defence bid is removed so that the next check shows only what frame 192 does.
  h.engine.removeBid(h.defense.get(), zealot);
  // The second Nexus reaches the mark on this map.
  h.ownBuilding(UnitTypes::Protoss_Nexus, {20, 40});
  std::size_t mark = h.mark();
  h.setFrame(192);
  holdFrontier(h.components());
  ASSERT_EQ(h.attackTarget, map.choke->getCenter());
  EXPECT_TRUE(h.engine.getAllBidders(zealot).empty()) << "no defence once the rally point is set";
  const auto attacks = attacksSince(h, mark);
  // Only the Zealot is sent: the Probe and the Nexuses get no accepted attack order.
  EXPECT_EQ(attacks.size(), 1u) << "neither the Probe nor the buildings";
  EXPECT_EQ(attacks.count(probe), 0u);
  EXPECT_EQ(attacks.at(zealot), map.choke->getCenter());

  // The rally point stays, whatever the Nexus count does later.
  h.ownBuilding(UnitTypes::Protoss_Nexus, {40, 40});
  holdFrontier(h.components());
  EXPECT_EQ(h.attackTarget, map.choke->getCenter());
}

// The main of the frontier's own base: a Nexus at the start and a Pylon below it. The enemy
// comes at the Pylon, about 630 pixels from the choke where the army stands.
struct ThreatenedMain {
  Unit* nexus;
  Unit* pylon;
  // The enemy position used to threaten the Pylon; the defence tests place Marines there.
  static constexpr Position kAtPylon{150, 416};

  // The Nexus at tile (4, 6) covers pixels 128 to 255 across, the right edge that the distance
  // cases below measure from.
  explicit ThreatenedMain(ScriptHarness& h)
      : nexus(h.ownBuilding(UnitTypes::Protoss_Nexus, {4, 6})),
        pylon(h.ownBuilding(UnitTypes::Protoss_Pylon, {2, 12})) {}
};

TEST(BaseDefence, OnlyAnArmedEnemyUnitNearAnOwnBuildingSendsTheIdleArmy) {
  struct Case {
    const char* what;
    UnitType enemy;
    Position at;
    int frame;
    bool defends;
  };
  // Cases vary one thing each: the frame (48 acts, 49 does not), whether the enemy unit is armed,
  // whether it is a building, and its distance from the nearest own building. The last two use the
  // +1 so that the box-to-box distance comes out at exactly 320 or 321, which puts the limit at
  // 320 inclusive.
  const Case cases[] = {
      {"a Marine at the Pylon", UnitTypes::Terran_Marine, ThreatenedMain::kAtPylon, 48, true},
      {"off period", UnitTypes::Terran_Marine, ThreatenedMain::kAtPylon, 49, false},
      {"an SCV", UnitTypes::Terran_SCV, ThreatenedMain::kAtPylon, 48, false},
      {"a Missile Turret", UnitTypes::Terran_Missile_Turret, {160, 496}, 48, false},
      {"a Marine far from the buildings", UnitTypes::Terran_Marine, {1400, 300}, 48, false},
      // The Nexus's box ends at x = 255; a Marine's reaches 8 pixels left of its centre.
      {"a Marine 320 pixels from the Nexus", UnitTypes::Terran_Marine, {255 + 1 + 320 + 8, 240},
       48, true},
      {"a Marine 321 pixels from the Nexus", UnitTypes::Terran_Marine, {255 + 1 + 321 + 8, 240},
       48, false},
  };
  for (const Case& c : cases) {
    TwoRegionFrontier map;
    ScriptHarness h;
    map.makeFrontier(*h.frontier);
    h.attackTarget = map.choke->getCenter();
    ThreatenedMain main(h);
    Unit* idle = h.own(UnitTypes::Protoss_Zealot, {650, 760});
    Unit* busy = h.own(UnitTypes::Protoss_Dragoon, {700, 760});
    Unit* observer = h.own(UnitTypes::Protoss_Observer, {650, 700});
    Unit* probe = h.own(UnitTypes::Protoss_Probe, {600, 760});
    // A building case gives its centre in pixels; dividing by 32 and stepping back one tile gives
    // the top-left tile of a 2x2 building such as the Missile Turret.
    Unit* enemy = c.enemy.isBuilding()
                      ? h.hostileBuilding(c.enemy, {c.at.x / 32 - 1, c.at.y / 32 - 1})
                      : h.hostile(c.enemy, c.at);
    // On its way to an attack: not idle.
    busy->attackPosition({1800, 1800});
    // Three steps put the Dragoon on its way, so it stands for a unit that is busy rather than
    // idle.
    h.game.step(3);
    ASSERT_FALSE(busy->isIdle());
    ASSERT_TRUE(idle->isIdle());

    const std::size_t mark = h.mark();
    h.setFrame(c.frame);
    holdFrontier(h.components());
    const auto attacks = attacksSince(h, mark);
    if (c.defends) {
      ASSERT_EQ(attacks.count(idle), 1u) << c.what;
      // The idle unit is sent at the enemy unit's own position, not at the building it threatens.
      EXPECT_EQ(attacks.at(idle), enemy->getPosition()) << c.what;
    } else {
      EXPECT_EQ(attacks.count(idle), 0u) << c.what;
    }
    // In every case the busy Dragoon, the Observer and the Probe get no command at all, not even a
    // refused one.
    for (const Unit* unit : {busy, observer, probe})
      EXPECT_TRUE(h.commandsSince(mark, unit).empty()) << c.what << ": " << unit->getType().getName();
  }
}

TEST(BaseDefence, TheArmyAtTheChokeSavesTheMainThenGoesBack) {
  // With the rally point set the defence manager no longer posts; without one it posts the
  // army at the choke itself. Either way the army stood about 630 pixels from the Pylon.
  for (const bool rallied : {true, false}) {
    TwoRegionFrontier map;
    ScriptHarness h;
    map.makeFrontier(*h.frontier);
    const Position choke = map.choke->getCenter();
    if (rallied) h.attackTarget = choke;
    ThreatenedMain main(h);
    // A player without a building has lost.
    h.hostileBuilding(UnitTypes::Terran_Command_Center, {52, 52});
    std::vector<Unit*> army;
    for (int i = 0; i < 3; ++i) army.push_back(h.own(UnitTypes::Protoss_Zealot, {620 + 30 * i, 760}));
    for (int i = 0; i < 2; ++i) army.push_back(h.own(UnitTypes::Protoss_Dragoon, {620 + 40 * i, 820}));
    std::vector<Sim::SimUnit*> marines;
    for (int i = 0; i < 4; ++i)
      marines.push_back(h.hostile(UnitTypes::Terran_Marine, {150 + 20 * (i % 2), 376 + 20 * i}));
    auto marinesLeft = [&] {
      return std::count_if(marines.begin(), marines.end(),
                           [](const Sim::SimUnit* m) { return m->alive; });
    };
    // As the module plays a frame: the offers of the last frame's bids, then the script.
    auto playFrame = [&] {
      h.setFrame(h.game.getFrameCount());
      h.engine.update();
      holdFrontier(h.components());
      h.game.step();
    };

    // The army has 900 frames to kill all four Marines; the message reports how many were left in
    // each variant.
    ASSERT_TRUE(testing_support::playUntil(playFrame, [&] { return marinesLeft() == 0; }, 900))
        << (rallied ? "rallied" : "posted") << ": " << marinesLeft() << " Marines left";
    EXPECT_TRUE(h.game.simUnit(main.pylon)->alive) << (rallied ? "rallied" : "posted");
    const std::size_t safe = h.mark();
    // After 400 more frames, every surviving army unit must have been ordered back to the choke at
    // least once since the Marines died.
    for (int i = 0; i < 400; ++i) playFrame();
    const auto back = attacksSince(h, safe);
    for (Unit* unit : army) {
      if (!h.game.simUnit(unit)->alive) continue;
      ASSERT_EQ(back.count(unit), 1u) << (rallied ? "rallied" : "posted");
      EXPECT_EQ(back.at(unit), choke) << (rallied ? "rallied" : "posted");
    }
  }
}

TEST(Composition, TheModeFollowsWhatTheEnemyBuiltWhileACyberneticsCoreExists) {
  struct Case {
    Race race;
    std::vector<UnitType> enemy;
    bool core;
    int mode;
  };
  // With no Cybernetics Core the mode stays 0. Against Zerg, Dark Templar or Lurkers give 3, a
  // Lair or Hive with a Hydralisk Den gives 2, and a Spire or a Lair alone gives 0. Against
  // Protoss a Templar Archives gives 2, and against Terran the mode is 2 whatever was built.
  const Case cases[] = {
      {Races::Zerg, {UnitTypes::Protoss_Dark_Templar}, false, 0},
      {Races::Zerg, {UnitTypes::Protoss_Dark_Templar}, true, 3},
      {Races::Zerg, {UnitTypes::Zerg_Lurker}, true, 3},
      {Races::Zerg, {UnitTypes::Zerg_Lair, UnitTypes::Zerg_Hydralisk_Den}, true, 2},
      {Races::Zerg, {UnitTypes::Zerg_Hive, UnitTypes::Zerg_Hydralisk_Den}, true, 2},
      {Races::Zerg,
       {UnitTypes::Zerg_Lair, UnitTypes::Zerg_Hydralisk_Den, UnitTypes::Zerg_Spire},
       true,
       0},
      {Races::Zerg, {UnitTypes::Zerg_Lair}, true, 0},
      {Races::Protoss, {UnitTypes::Protoss_Templar_Archives}, true, 2},
      {Races::Terran, {}, true, 2},
      {Races::Terran, {UnitTypes::Protoss_Dark_Templar}, true, 2},
  };
  for (const Case& c : cases) {
    ScriptHarness h(c.race);
    if (c.core) h.ownBuilding(UnitTypes::Protoss_Cybernetics_Core, {20, 20});
    int x = 30;
    for (UnitType type : c.enemy) {
      // Each enemy building type is placed 5 tiles to the right of the one before.
      h.hostileBuilding(type, {x, 50});
      x += 5;
    }
    h.setFrame(7201);
    updateArmy(h.components());
    EXPECT_EQ(armyCompositionMode, c.mode) << c.race.getName() << " " << c.enemy.size();
  }
}

TEST(Composition, EachModeKeepsItsObserversRequested) {
  ScriptHarness h(Races::Terran);
  h.ownBuilding(UnitTypes::Protoss_Cybernetics_Core, {20, 20});
  // Two calls around frame 7200 put the mode at 2 before the Observer request is checked.
  for (int frame : {7200, 7201}) {
    h.setFrame(frame);
    updateArmy(h.components());
  }
  EXPECT_EQ(armyCompositionMode, 2);
  EXPECT_EQ(h.wantedTotal(82, UnitTypes::Protoss_Observer), 0) << "mode 2 waits for 7200";
  // The Observers are requested from the call on frame 7224, 24 frames after 7200.
  h.setFrame(7224);
  updateArmy(h.components());
  EXPECT_EQ(h.wantedTotal(82, UnitTypes::Protoss_Observer), 1);
  EXPECT_EQ(h.wantedTotal(75, UnitTypes::Protoss_Observer), 4);

  ScriptHarness zerg(Races::Zerg);
  zerg.ownBuilding(UnitTypes::Protoss_Cybernetics_Core, {20, 20});
  // A Zerg harness that has seen a Lurker goes to mode 3 as early as frame 48 and asks for its
  // Observers at once.
  zerg.hostile(UnitTypes::Zerg_Lurker, {1500, 1500});
  zerg.setFrame(48);
  updateArmy(zerg.components());
  EXPECT_EQ(zerg.wantedTotal(83, UnitTypes::Protoss_Observer), 4) << "mode 3 at once";
}

TEST(AttackTarget, IsTheRememberedDepotThenTheBuildingWhileKnownPresent) {
  ScriptHarness h;
  // With nothing remembered there is no target.
  EXPECT_EQ(chooseAttackTarget(h.intel.get()), Positions::None);
  Unit* depot = rememberedEnemyDepotAt(h, {50, 50});
  Unit* barracks = h.hostileBuilding(UnitTypes::Terran_Barracks, {40, 50});
  h.intel->noteShown(barracks);
  runStrategyClock(h.components());
  // The depot wins over the Barracks, although the Barracks was noted later.
  EXPECT_EQ(chooseAttackTarget(h.intel.get()), depot->getPosition());

  h.game.kill(depot);
  // After each death the intel is told through noteDestroyed, and the target falls to the next
  // remembered building and then to None.
  h.intel->noteDestroyed(depot);
  EXPECT_EQ(chooseAttackTarget(h.intel.get()), barracks->getPosition());
  h.game.kill(barracks);
  h.intel->noteDestroyed(barracks);
  EXPECT_EQ(chooseAttackTarget(h.intel.get()), Positions::None);
}

TEST(AttackTarget, ARefineryThatDiedIsNoTargetThoughItsGeyserStands) {
  // A destroyed refinery turns back into its neutral geyser, the same unit, which exists: the
  // remembered building stayed "present" and the attacks went to a geyser for good.
  ScriptHarness h;
  // The first static geyser is turned into an enemy Refinery in place, so the same unit is used
  // before and after it dies.
  Unit* geyser = *h.game.getStaticGeysers().begin();
  h.game.setOwner(geyser, h.game.enemyPlayer());
  h.game.setType(geyser, UnitTypes::Terran_Refinery);
  h.intel->noteShown(geyser);
  runStrategyClock(h.components());
  ASSERT_EQ(rememberedEnemyBuilding, geyser);
  EXPECT_EQ(chooseAttackTarget(h.intel.get()), geyser->getPosition());

  // Killing it leaves an existing neutral geyser, as the two asserts confirm, so the check cannot
  // rely on existence alone.
  h.game.kill(geyser);
  ASSERT_TRUE(geyser->exists());
  ASSERT_EQ(geyser->getType(), UnitTypes::Resource_Vespene_Geyser);
  // The clock is run again so that the script can drop the remembered building before the target
  // is chosen.
  runStrategyClock(h.components());
  EXPECT_EQ(chooseAttackTarget(h.intel.get()), Positions::None);

  // A depot seen later is the target again.
  Unit* depot = rememberedEnemyDepotAt(h, {50, 50});
  EXPECT_EQ(chooseAttackTarget(h.intel.get()), depot->getPosition());
}

TEST(Raids, TwentyFourFramesAfterTheTriggerTheArmyRaidsWithoutDragoonsAgainstTerran) {
  for (Race race : {Races::Terran, Races::Zerg}) {
    ScriptHarness h(race);
    Unit* depot = rememberedEnemyDepotAt(h, {50, 50});
    Unit* zealot = h.own(UnitTypes::Protoss_Zealot, {300, 300});
    Unit* dragoon = h.own(UnitTypes::Protoss_Dragoon, {340, 300});
    // Leg Enhancements at level 1 is the trigger: the calls on frame 1000 start the timing there.
    h.self()->upgradeLevels[UpgradeTypes::Leg_Enhancements] = 1;
    h.setFrame(1000);
    updateArmy(h.components());
    runTimetable(h.components());
    ASSERT_EQ(timingStart, 1000);

    std::size_t mark = h.mark();
    h.setFrame(1023);
    updateArmy(h.components());
    runTimetable(h.components());
    // 1023 is one frame short of the 24-frame delay and gives no order.
    EXPECT_TRUE(attacksSince(h, mark).empty());
    // On 1024 = 1000 + 24 only runTimetable runs, and it alone sends the raid.
    h.setFrame(1024);
    runTimetable(h.components());
    const auto attacks = attacksSince(h, mark);
    EXPECT_EQ(attacks.at(zealot), depot->getPosition()) << race.getName();
    // The Dragoon is held back against Terran and raids against Zerg.
    EXPECT_EQ(attacks.count(dragoon), race == Races::Zerg ? 1u : 0u) << race.getName();
  }
}

TEST(Raids, AgainstProtossDarkTemplarRaidWhileExactlyTwoExist) {
  struct Case {
    int ownDarkTemplars, enemyDarkTemplars, frame;
    bool raids;
  };
  // The count covers Dark Templar on both sides: two own, or one own and one enemy, gives a raid,
  // while three in all does not. Frames 4801 and 16800 are outside the raid frame even with two.
  for (const Case& c : {Case{2, 0, 4800, true}, Case{1, 1, 4800, true}, Case{3, 0, 4800, false},
                        Case{2, 1, 4800, false}, Case{2, 0, 4801, false},
                        Case{2, 0, 16800, false}}) {
    ScriptHarness h(Races::Protoss);
    Unit* depot = rememberedEnemyDepotAt(h, {50, 50});
    std::vector<Unit*> raiders;
    for (int i = 0; i < c.ownDarkTemplars; ++i)
      raiders.push_back(h.own(UnitTypes::Protoss_Dark_Templar, {300 + 40 * i, 300}));
    for (int i = 0; i < c.enemyDarkTemplars; ++i)
      h.hostile(UnitTypes::Protoss_Dark_Templar, {1800, 1800});
    // The Zealot is listed among the raiders to show that a raid sends it along with the Dark
    // Templar.
    raiders.push_back(h.own(UnitTypes::Protoss_Zealot, {300, 400}));
    const std::size_t mark = h.mark();
    h.setFrame(c.frame);
    updateArmy(h.components());
    runTimetable(h.components());
    const auto attacks = attacksSince(h, mark);
    for (Unit* raider : raiders)
      EXPECT_EQ(attacks.count(raider), c.raids ? 1u : 0u)
          << c.ownDarkTemplars << "+" << c.enemyDarkTemplars << " at " << c.frame;
    if (c.raids) {
      // In every raiding case the first raider is a Dark Templar, sent at the remembered depot.
      EXPECT_EQ(attacks.at(raiders.front()), depot->getPosition());
    }
  }
}

TEST(Attacks, BuildingsAndUnfinishedUnitsInTheArmyDoNotStopTheOthersOrders) {
  ScriptHarness h(Races::Terran);
  Unit* depot = rememberedEnemyDepotAt(h, {50, 50});
  h.ownBuilding(UnitTypes::Protoss_Nexus, {4, 6});
  h.ownBuilding(UnitTypes::Protoss_Pylon, {10, 12});
  h.ownBuilding(UnitTypes::Protoss_Gateway, {14, 12});
  std::vector<Unit*> zealots;
  for (int i = 0; i < 6; ++i)
    zealots.push_back(h.own(UnitTypes::Protoss_Zealot, {300 + 30 * i, 500}));
  Sim::SimUnit* warping = h.own(UnitTypes::Protoss_Zealot, {300, 560});
  // An unfinished Zealot with 100 build frames left is still part of the army but refuses orders.
  warping->completed = false;
  warping->remainingBuildFrames = 100;
  timingStart = 100;
  // The periodic attack: every 720 frames from 16800 frames after the clock on.
  const std::size_t mark = h.mark();
  // 17280 = 720 * 24 is past 100 + 16800 = 16900, so it is an attack frame; the period is counted
  // on the plain frame number.
  h.setFrame(17280);
  updateArmy(h.components());
  attackPeriodically(h.components());
  const auto attacks = attacksSince(h, mark);
  for (Unit* zealot : zealots) EXPECT_EQ(attacks.at(zealot), depot->getPosition());
  EXPECT_EQ(attacks.count(warping), 0u) << "refused";
  EXPECT_EQ(attacks.size(), zealots.size()) << "the buildings refuse too";
  // The +4 is the three buildings and the unfinished Zealot: all are ordered, all refuse, and the
  // six Zealots are still ordered after them.
  EXPECT_EQ(h.commandsSince(mark, Sim::CommandKind::AttackPosition).size(), zealots.size() + 4)
      << "every unit of the army is ordered, the buildings and the unfinished Zealot too";
}

TEST(Attacks, UnitsThatCannotAttackFirstInTheArmyStopNoGroupOrder) {
  struct Case {
    const char* what;
    Race race;
    // Sets the step up and runs it; where the group is sent.
    std::function<Position(ScriptHarness&, Unit* depot)> run;
  };
  const Case cases[] = {
      {"the periodic attack", Races::Terran,
       [](ScriptHarness& h, Unit* depot) {
         timingStart = 100;
         h.setFrame(17280);
         updateArmy(h.components());
         attackPeriodically(h.components());
         return depot->getPosition();
       }},
      {"an attack wave", Races::Zerg,
       [](ScriptHarness& h, Unit* depot) {
         timingStart = 100;
         // The wave is already active and lasts until 5000, and 2160 = 720 * 3 is a wave attack
         // frame.
         attackWaveActive = 1;
         attackWaveEndFrame = 5000;
         h.setFrame(2160);
         updateArmy(h.components());
         runAttackWaves(h.components());
         return depot->getPosition();
       }},
      {"the raid after the trigger", Races::Zerg,
       [](ScriptHarness& h, Unit* depot) {
         h.self()->upgradeLevels[UpgradeTypes::Leg_Enhancements] = 1;
         h.setFrame(1000);
         updateArmy(h.components());
         runTimetable(h.components());
         h.setFrame(1024);
         runTimetable(h.components());
         return depot->getPosition();
       }},
      {"the rally", Races::Terran,
       [](ScriptHarness& h, Unit*) {
         // The rally step sends the army to attackTarget, not the depot, so this case returns its
         // own target.
         h.attackTarget = Position(700, 700);
         h.setFrame(192);
         holdFrontier(h.components());
         return Position(700, 700);
       }},
  };
  for (const Case& c : cases) {
    ScriptHarness h(c.race);
    Unit* depot = rememberedEnemyDepotAt(h, {50, 50});
    // Pointer order is creation order: the units that cannot attack come first.
    std::vector<Unit*> unarmed;
    // The High Templar, Observer, Shuttle and Dark Archon cannot attack and are created before the
    // armed units.
    for (UnitType type : {UnitTypes::Protoss_High_Templar, UnitTypes::Protoss_Observer,
                          UnitTypes::Protoss_Shuttle, UnitTypes::Protoss_Dark_Archon})
      unarmed.push_back(h.own(type, {300 + 40 * int(unarmed.size()), 400}));
    std::vector<Unit*> armed;
    for (UnitType type : {UnitTypes::Protoss_Zealot, UnitTypes::Protoss_Zealot,
                          UnitTypes::Protoss_Dragoon, UnitTypes::Protoss_Archon})
      armed.push_back(h.own(type, {300 + 40 * int(armed.size()), 500}));
    const std::size_t mark = h.mark();
    const Position target = c.run(h, depot);

    const auto attacks = attacksSince(h, mark);
    for (Unit* unit : armed) {
      ASSERT_TRUE(attacks.count(unit)) << c.what << ": " << unit->getType().getName();
      EXPECT_EQ(attacks.at(unit), target) << c.what;
    }
    // The unarmed units may be ordered, but none of their orders is accepted.
    for (Unit* unit : unarmed) EXPECT_EQ(attacks.count(unit), 0u) << c.what << ": refused";
  }
}

TEST(Attacks, NoTargetMeansNoAttack) {
  ScriptHarness h(Races::Terran);
  h.own(UnitTypes::Protoss_Zealot, {300, 500});
  timingStart = 100;
  const std::size_t mark = h.mark();
  h.setFrame(17280);
  updateArmy(h.components());
  attackPeriodically(h.components());
  // Without a remembered enemy building, no command of any kind is issued, not even a refused one.
  EXPECT_TRUE(h.commandsSince(mark).empty());
}

TEST(Waves, AWaveRunsItsLengthAttacksEachPeriodAndRaisesTheThreshold) {
  struct Case {
    Race race;
    int lengthFrames, periodFrames;
  };
  for (const Case& c : {Case{Races::Terran, 2880, 720}, Case{Races::Zerg, 2880, 720},
                        Case{Races::Protoss, 1680, 360}}) {
    ScriptHarness h(c.race);
    rememberedEnemyDepotAt(h, {50, 50});
    // Protoss waves depend on protossScriptStage instead of timingStart, so each race gets the
    // setting its waves need.
    if (c.race == Races::Protoss)
      protossScriptStage = 0;
    else
      timingStart = 100;
    // 56 Zealots: 224 supply (half units), above the first threshold of 220.
    std::vector<Unit*> zealots;
    for (int i = 0; i < 56; ++i)
      zealots.push_back(
          h.own(UnitTypes::Protoss_Zealot, {200 + 20 * (i % 14), 400 + 20 * (i / 14)}));
    ASSERT_EQ(h.supplyUsed(), 224);
    h.setFrame(1000);
    // One army update on frame 1000 has to come before the wave steps.
    updateArmy(h.components());

    const std::size_t mark = h.mark();
    const int start = 1001;
    // Running for twice the wave length shows both that the wave ends and that no second one
    // starts.
    for (int frame = start; frame <= start + 2 * c.lengthFrames; ++frame) {
      h.setFrame(frame);
      runAttackWaves(h.components());
      if (frame == start) {
        EXPECT_EQ(attackWaveActive, 1);
        // The wave ends exactly its length after the frame it started on.
        EXPECT_EQ(attackWaveEndFrame, start + c.lengthFrames) << c.race.getName();
      }
    }
    EXPECT_EQ(attackWaveActive, 0);
    // The threshold rose from 220 to 240, and 224 supply is below it.
    EXPECT_EQ(attackSupplyThreshold, 240) << "224 does not start a second wave";
    // Orders per Zealot: one on each multiple of the period within the wave.
    int periods = 0;
    // Terran and Zerg, 1001 to 3881: the multiples of 720 are 1440, 2160, 2880 and 3600, giving 4
    // * 56 = 224 orders. Protoss, 1001 to 2681: the multiples of 360 are 1080, 1440, 1800, 2160
    // and 2520, giving 280.
    for (int frame = start; frame <= start + c.lengthFrames; ++frame)
      if (frame % c.periodFrames == 0) ++periods;
    const auto orders = h.commandsSince(mark, Sim::CommandKind::AttackPosition);
    EXPECT_EQ(int(orders.size()), periods * 56) << c.race.getName();
  }
}

TEST(Waves, TheThresholdGrowsByTwentyUpToThreeHundred) {
  ScriptHarness h(Races::Terran);
  timingStart = 100;
  for (int i = 0; i < 80; ++i)
    h.own(UnitTypes::Protoss_Zealot, {200 + 20 * (i % 14), 400 + 20 * (i / 14)});
  // 80 Zealots use 320 half-supply, above every threshold, so a new wave starts as soon as the
  // last one ends.
  ASSERT_EQ(h.supplyUsed(), 320);
  std::vector<int> thresholds;
  for (int frame = 1001; frame <= 1001 + 6 * 2881; ++frame) {
    h.setFrame(frame);
    const int before = attackWaveActive;
    runAttackWaves(h.components());
    // The threshold is recorded when a wave ends: +20 each time, from 240 up to 300, where it
    // stays.
    if (before == 1 && attackWaveActive == 0) thresholds.push_back(attackSupplyThreshold);
  }
  EXPECT_EQ(thresholds, (std::vector<int>{240, 260, 280, 300, 300, 300}));
}

// A remembered unit that vanished without a hide or destroy callback is still believed
// present but has no known position: it gives no target rather than one at Unknown.
TEST(AttackTarget, ARememberedUnitWithoutAKnownPositionGivesNoTarget) {
  ScriptHarness h;
  Unit* depot = rememberedEnemyDepotAt(h, {50, 50});
  Unit* barracks = h.hostileBuilding(UnitTypes::Terran_Barracks, {40, 50});
  h.intel->noteShown(barracks);
  runStrategyClock(h.components());
  // Killed without noteDestroyed, the depot is still believed present but has no last known
  // position.
  h.game.kill(depot);
  ASSERT_TRUE(h.intel->isKnownPresent(depot));
  ASSERT_EQ(h.intel->lastKnownPosition(depot), Positions::Unknown);
  EXPECT_EQ(chooseAttackTarget(h.intel.get()), barracks->getPosition());
  // The Barracks is also killed without a callback, so neither remembered building has a position
  // and no target is chosen.
  h.game.kill(barracks);
  EXPECT_EQ(chooseAttackTarget(h.intel.get()), Positions::None);
}
