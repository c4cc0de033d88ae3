/*
 * Drives the strategy clock and the timetable through a ScriptHarness frame by frame and checks
 * what they ask for. Each test builds a harness for one opponent race, sets frames, runs
 * runStrategyClock alone or through runClockFrame, and reads scout, refinery, build-distance and
 * request counts back from the harness. The clock keeps its state in shared variables such as
 * timingStart, protossScriptStage, stageWaitUntil and the remembered enemy units. Every assertion
 * therefore depends on the order of the frames fed in: a trigger sets timingStart, and later timed
 * steps are checked at exact offsets from it.
 */
#include <gtest/gtest.h>

#include "module/Micro.h"
#include "support/StrategyHarness.h"

using namespace BWAPI;
using testing_support::ScriptHarness;
using testing_support::TwoRegionFrontier;

namespace {

// Runs the clock's steps and the timetable on one frame, as onFrame does after the army step.
void runClockFrame(ScriptHarness& h, int frame) {
  // The frame is set before the components are taken, so every step below sees the same frame.
  h.setFrame(frame);
  const StrategyComponents c = h.components();
  // The clock runs before the timetable, so a trigger on this frame sets timingStart before
  // runTimetable reads it. The Terran test expects the trigger's requests on the trigger frame
  // itself.
  runStrategyClock(c);
  updateArmy(c);
  runTimetable(c);
}

// Every research and upgrade request of the tier, as "tech" or "upgrade:level" names.
std::vector<std::string> researchNames(const ScriptHarness& h, int priority) {
  std::vector<std::string> names;
  // A request with no tech is an upgrade, shown with its level, as in "Protoss_Ground_Weapons:2";
  // the names keep the order of the tier's requests.
  for (const ResearchRequest& r : h.research(priority))
    names.push_back(r.tech != TechTypes::None
                        ? r.tech.getName()
                        : r.upgrade.getName() + ":" + std::to_string(r.level));
  return names;
}

}  // namespace

TEST(StrategyClock, ScoutingWindowAndGasFrameFollowTheRacePlayed) {
  struct Case {
    Race race;
    int windowAfterFrame;
    int gasFrame;
  };
  // Each race has its own frame after which scouting starts and its own single frame for the gas
  // setting.
  for (const Case& c : {Case{Races::Terran, 1680, 4200}, Case{Races::Zerg, 1440, 3240},
                        Case{Races::Protoss, 1200, 2400}}) {
    ScriptHarness h(c.race);
    for (int frame = 2; frame <= 5000; ++frame) {
      // Unwritten fields keep this mark.
      h.scouts->wantedScouts = -1;
      // Resetting both fields every frame means a value seen after the clock ran was written on
      // this very frame.
      h.workers->workersPerRefinery = -1;
      h.setFrame(frame);
      runStrategyClock(h.components());
      // For Terran: up to frame 1680 the mark stays at -1, from 1681 to 3600 two scouts are
      // wanted, and from 3601 on none.
      const int expectedScouts = frame > 3600 ? 0 : frame > c.windowAfterFrame ? 2 : -1;
      ASSERT_EQ(h.scouts->wantedScouts, expectedScouts) << c.race.getName() << " frame " << frame;
      // The gas setting is written on one frame only, 4200 for Terran, and the mark survives on
      // every other frame.
      ASSERT_EQ(h.workers->workersPerRefinery, frame == c.gasFrame ? 3 : -1)
          << c.race.getName() << " frame " << frame;
    }
  }
}

TEST(StrategyClock, AnotherRaceGetsNoTimingsButTheRefillAndTheBuildDistance) {
  ScriptHarness h(Races::Terran);
  // The race is changed after the harness is built, so the clock meets a race that has no scout or
  // gas timings.
  opponentRace = Races::Random;
  h.scouts->wantedScouts = -1;
  h.workers->workersPerRefinery = 0;
  for (int frame = 2; frame <= 7300; ++frame) {
    h.setFrame(frame);
    runStrategyClock(h.components());
    ASSERT_EQ(h.scouts->wantedScouts, -1) << frame;
    ASSERT_EQ(h.workers->workersPerRefinery, 0) << frame;
    // The build distance holds in every case: 2 before frame 1200 and 1 from then on.
    ASSERT_EQ(h.dispatcher->siteFinder()->buildDistance, frame < 1200 ? 2 : 1) << frame;
    // The refill of two Dark Templar: every 720 frames from 6480 on.
    ASSERT_EQ(h.wantedTotal(80, UnitTypes::Protoss_Dark_Templar), frame < 6480 ? 0 : 2) << frame;
  }
  // The timetable runs once after the loop; its only requests are the two refill Dark Templar, and
  // timingStart never leaves kClockNotStarted.
  runTimetable(h.components());
  EXPECT_EQ(h.requestedUnits(), 2) << "no timetable for this race";
  EXPECT_EQ(timingStart, kClockNotStarted);
}

TEST(StrategyClock, RemembersTheLastEnemyDepotAndOtherBuildingUntilNewOnesAreSeen) {
  ScriptHarness h(Races::Terran);
  h.setFrame(10);
  runStrategyClock(h.components());
  // Before any hostile building is seen, both remembered pointers are null.
  EXPECT_EQ(rememberedEnemyDepot, nullptr);
  EXPECT_EQ(rememberedEnemyBuilding, nullptr);

  Unit* depot = h.hostileBuilding(UnitTypes::Terran_Command_Center, {50, 50});
  Unit* barracks = h.hostileBuilding(UnitTypes::Terran_Barracks, {40, 50});
  Unit* refinery = h.hostileBuilding(UnitTypes::Terran_Refinery, {40, 40});
  // The far Marine is no building and is expected in neither slot.
  h.hostile(UnitTypes::Terran_Marine, {1500, 1500});
  runStrategyClock(h.components());
  EXPECT_EQ(rememberedEnemyDepot, depot);
  // The command centre fills the depot slot; the building slot takes whichever of the other two
  // has the larger pointer.
  EXPECT_EQ(rememberedEnemyBuilding, std::max(barracks, refinery)) << "the last in set order";

  // With all three dead, nothing is seen on the next run.
  h.game.kill(depot);
  h.game.kill(barracks);
  h.game.kill(refinery);
  runStrategyClock(h.components());
  EXPECT_EQ(rememberedEnemyDepot, depot) << "an empty set keeps the old value";
  EXPECT_EQ(rememberedEnemyBuilding, std::max(barracks, refinery));
}

TEST(StrategyClock, TheTerranTimetableStartsWhenLegEnhancementsReachesLevelOne) {
  ScriptHarness h(Races::Terran);
  // Frame 3000 without the upgrade level leaves the clock unstarted and the timetable silent.
  runClockFrame(h, 3000);
  EXPECT_EQ(timingStart, kClockNotStarted) << "no trigger yet";
  EXPECT_EQ(h.requestedUnits(), 0);

  // Leg Enhancements at level 1 is the trigger; the next frame starts the clock.
  h.self()->upgradeLevels[UpgradeTypes::Leg_Enhancements] = 1;
  runClockFrame(h, 3001);
  EXPECT_EQ(timingStart, 3001);
  // A sample of the trigger burst, at its priorities.
  EXPECT_EQ(h.extraCount(83, UnitTypes::Protoss_Assimilator), 1);
  EXPECT_EQ(h.extraCount(83, UnitTypes::Protoss_Dragoon), 4);
  EXPECT_EQ(h.extraCount(82, UnitTypes::Protoss_High_Templar), 4);
  EXPECT_EQ(h.extraCount(81, UnitTypes::Protoss_Zealot), 9);
  EXPECT_EQ(h.extraCount(63, UnitTypes::Protoss_Zealot), 10);
  EXPECT_EQ(h.extraCount(63, UnitTypes::Protoss_High_Templar), 4);
  EXPECT_EQ(researchNames(h, 82),
            (std::vector<std::string>{"Psionic_Storm", "Protoss_Ground_Weapons:2"}));
  EXPECT_EQ(researchNames(h, 81), (std::vector<std::string>{"Singularity_Charge:1"}));
  // The request count after the burst is the baseline for the next frame.
  const int afterTrigger = h.requestedUnits();

  // The trigger fires once: the level stays 1, the clock keeps its frame.
  runClockFrame(h, 3002);
  EXPECT_EQ(timingStart, 3001);
  EXPECT_EQ(h.requestedUnits(), afterTrigger);
}

TEST(StrategyClock, ATimedStepFiresOnItsExactFrameAndOnNoOther) {
  ScriptHarness h(Races::Terran);
  h.self()->upgradeLevels[UpgradeTypes::Leg_Enhancements] = 1;
  runClockFrame(h, 3001);
  const int afterTrigger = h.requestedUnits();
  // The step sits at timingStart + 2400 = 5401; frames 5400 and 5402 bracket it and must add
  // nothing.
  for (int frame : {3001 + 2399, 3001 + 2401}) runClockFrame(h, frame);
  EXPECT_EQ(h.requestedUnits(), afterTrigger);
  EXPECT_EQ(h.wantedTotal(74, UnitTypes::Protoss_Stargate), 0);

  // On frame 5401 the Stargates, Arbiters, Gateways and Khaydarin Amulet all appear at once.
  runClockFrame(h, 3001 + 2400);
  EXPECT_EQ(h.wantedTotal(74, UnitTypes::Protoss_Stargate), 2);
  EXPECT_EQ(h.wantedTotal(74, UnitTypes::Protoss_Arbiter), 4);
  EXPECT_EQ(h.extraCount(74, UnitTypes::Protoss_Gateway), 2);
  EXPECT_EQ(researchNames(h, 80), (std::vector<std::string>{"Khaydarin_Amulet:1"}));
}

TEST(StrategyClock, DepotSeededStepsGoToTheLastAndTheFirstOwnDepot) {
  ScriptHarness h(Races::Zerg);
  Unit* a = h.ownBuilding(UnitTypes::Protoss_Nexus, {4, 6});
  Unit* b = h.ownBuilding(UnitTypes::Protoss_Nexus, {30, 30});
  // First and last are taken by pointer order, which is how the depot-seeded steps choose a Nexus.
  Unit* first = std::min(a, b);
  Unit* last = std::max(a, b);
  h.self()->upgradeLevels[UpgradeTypes::Leg_Enhancements] = 1;
  runClockFrame(h, 100);
  ASSERT_EQ(timingStart, 100);

  // Frame 5140 is timingStart + 5040; the Pylon and the Assimilator both go to the last Nexus's
  // tile.
  runClockFrame(h, 100 + 5040);
  EXPECT_EQ(h.extraCountAt(81, UnitTypes::Protoss_Pylon, last->getTilePosition()), 1);
  EXPECT_EQ(h.extraCountAt(81, UnitTypes::Protoss_Assimilator, last->getTilePosition()), 1);

  // At timingStart + 6480 the build distance drops to 0 and one cannon goes to each of the two
  // Nexus tiles.
  runClockFrame(h, 100 + 6480);
  EXPECT_EQ(h.dispatcher->siteFinder()->buildDistance, 0);
  EXPECT_EQ(h.extraCountAt(90, UnitTypes::Protoss_Photon_Cannon, last->getTilePosition()), 1);
  EXPECT_EQ(h.extraCountAt(90, UnitTypes::Protoss_Photon_Cannon, first->getTilePosition()), 1);
  // At timingStart + 6960 the build distance is back to 1.
  runClockFrame(h, 100 + 6960);
  EXPECT_EQ(h.dispatcher->siteFinder()->buildDistance, 1);
}

TEST(StrategyClock, TheZergTimetableAsksForTheTemplarArchivesFirst) {
  ScriptHarness h(Races::Zerg);
  h.self()->upgradeLevels[UpgradeTypes::Leg_Enhancements] = 1;
  // Against Zerg the trigger burst wants Templar Archives at 84 and Zealots at 82, with no
  // Dragoons.
  runClockFrame(h, 2000);
  EXPECT_EQ(h.wantedTotal(84, UnitTypes::Protoss_Templar_Archives), 1);
  EXPECT_EQ(h.extraCount(82, UnitTypes::Protoss_Zealot), 5);
  EXPECT_EQ(h.extraCount(83, UnitTypes::Protoss_Dragoon), 0) << "no Dragoons against Zerg";
}

TEST(StrategyClock, TheNexusGuardAsksForAPylonThenACannonAtEachUnguardedNexus) {
  ScriptHarness h(Races::Terran);
  Unit* bare = h.ownBuilding(UnitTypes::Protoss_Nexus, {4, 6});
  Unit* powered = h.ownBuilding(UnitTypes::Protoss_Nexus, {30, 30});
  // bare has nothing near it, powered has a Pylon five tiles away, and guarded has both a Pylon
  // and a cannon.
  Unit* guarded = h.ownBuilding(UnitTypes::Protoss_Nexus, {50, 6});
  h.ownBuilding(UnitTypes::Protoss_Pylon, {35, 30});
  h.ownBuilding(UnitTypes::Protoss_Pylon, {55, 6});
  h.ownBuilding(UnitTypes::Protoss_Photon_Cannon, {55, 9});
  h.self()->upgradeLevels[UpgradeTypes::Leg_Enhancements] = 1;
  runClockFrame(h, 100);

  // Guard requests are placed at the tile under each Nexus centre, not at its top-left tile.
  const auto nexusTile = [](Unit* n) { return TilePosition(n->getPosition()); };
  // Guard frames are multiples of 720 after timingStart + 4800 against Terran.
  runClockFrame(h, 4320);
  EXPECT_EQ(h.extraCount(90, UnitTypes::Protoss_Pylon), 0) << "too early";
  // timingStart is 100, so guard frames must pass 4900; 4320 does not, and 5040 = 7 × 720 is the
  // first that does.
  runClockFrame(h, 5040);
  EXPECT_EQ(h.extraCountAt(90, UnitTypes::Protoss_Pylon, nexusTile(bare)), 1);
  EXPECT_EQ(h.extraCountAt(90, UnitTypes::Protoss_Photon_Cannon, nexusTile(bare)), 0);
  EXPECT_EQ(h.extraCountAt(90, UnitTypes::Protoss_Photon_Cannon, nexusTile(powered)), 1);
  EXPECT_EQ(h.extraCountAt(90, UnitTypes::Protoss_Pylon, nexusTile(guarded)), 0);
  EXPECT_EQ(h.extraCountAt(90, UnitTypes::Protoss_Photon_Cannon, nexusTile(guarded)), 0);
  // Frame 5041 is no multiple of 720, so the bare Nexus still has one Pylon request and no second.
  runClockFrame(h, 5041);
  EXPECT_EQ(h.extraCountAt(90, UnitTypes::Protoss_Pylon, nexusTile(bare)), 1) << "off period";
}

TEST(StrategyClock, AgainstProtossTheForgeStartsTheStagesThatWaitForTheRallyPoint) {
  TwoRegionFrontier map;
  ScriptHarness h(Races::Protoss);
  map.makeFrontier(*h.frontier);
  // The stages need exactly one own border chokepoint; its centre tile takes the first Pylon.
  ASSERT_EQ(h.frontier->ownBorderChokepoints().size(), 1u);
  const TilePosition borderTile(map.choke->getCenter());

  // Without a Forge no stage begins, whatever the frame.
  runClockFrame(h, 900);
  EXPECT_EQ(protossScriptStage, kClockNotStarted);
  // The Forge seen on frame 901 starts the clock on that frame.
  h.ownBuilding(UnitTypes::Protoss_Forge, {10, 10});
  runClockFrame(h, 901);
  EXPECT_EQ(timingStart, 901);
  EXPECT_EQ(protossScriptStage, 4) << "the stage passed the frame number on the same frame";
  // Stage 4 asks for one Pylon at the border chokepoint, at priority 200.
  EXPECT_EQ(h.extraCountAt(200, UnitTypes::Protoss_Pylon, borderTile), 1);

  // Frames 902 to 1499 have no attackTarget, so the stage cannot move on.
  for (int frame = 902; frame < 1500; ++frame) runClockFrame(h, frame);
  EXPECT_EQ(protossScriptStage, 4) << "waits while there is no rally point";
  EXPECT_EQ(h.extraCount(150, UnitTypes::Protoss_Photon_Cannon), 0);

  // The rally point becomes known on frame 1500 and the stage moves from 4 to 2 on the same frame.
  h.attackTarget = Position(640, 800);
  const TilePosition targetTile(h.attackTarget);
  runClockFrame(h, 1500);
  EXPECT_EQ(protossScriptStage, 2);
  // Stage 2 waits 840 frames: until 2340.
  EXPECT_EQ(stageWaitUntil, 1500 + 840);
  EXPECT_EQ(h.dispatcher->siteFinder()->buildDistance, 0);
  EXPECT_EQ(h.extraCountAt(150, UnitTypes::Protoss_Photon_Cannon, targetTile), 2);
  // Two of the four priority-150 cannons go to the rally tile, so the other two go elsewhere.
  EXPECT_EQ(h.extraCount(150, UnitTypes::Protoss_Photon_Cannon), 4);
  EXPECT_EQ(h.extraCountAt(135, UnitTypes::Protoss_Photon_Cannon, targetTile), 1);
  EXPECT_EQ(h.extraCountAt(84, UnitTypes::Protoss_Pylon, targetTile), 1);

  // Through frame 2340 the wait holds and stage 2 adds no research; frame 2341 is the first past
  // stageWaitUntil.
  for (int frame = 1501; frame <= 2340; ++frame) runClockFrame(h, frame);
  EXPECT_EQ(protossScriptStage, 2);
  EXPECT_TRUE(researchNames(h, 82).empty());
  runClockFrame(h, 2341);
  EXPECT_EQ(protossScriptStage, 0);
  EXPECT_EQ(h.dispatcher->siteFinder()->buildDistance, 1);
  EXPECT_EQ(researchNames(h, 82),
            (std::vector<std::string>{"Psionic_Storm", "Protoss_Ground_Weapons:1"}));
  EXPECT_EQ(h.extraCount(80, UnitTypes::Protoss_Zealot), 6);

  // Timed steps count from the Forge's first frame.
  runClockFrame(h, 901 + 5040);
  EXPECT_EQ(h.wantedTotal(82, UnitTypes::Protoss_Observer), 1);
  EXPECT_EQ(h.wantedTotal(75, UnitTypes::Protoss_Observer), 4);
}

TEST(StrategyClock, AProtossStepWhoseOffsetPassedBeforeStageZeroNeverFires) {
  TwoRegionFrontier map;
  ScriptHarness h(Races::Protoss);
  map.makeFrontier(*h.frontier);
  h.ownBuilding(UnitTypes::Protoss_Forge, {10, 10});
  // The Forge seen on frame 1000 sets timingStart to 1000.
  runClockFrame(h, 1000);
  // The rally point comes 4200 frames after the Forge: stage 0 is reached after 6040.
  h.attackTarget = Position(640, 800);
  runClockFrame(h, 5200);
  for (int frame = 5201; frame <= 6100; ++frame) runClockFrame(h, frame);
  EXPECT_EQ(protossScriptStage, 0);
  // The Observer step falls on 1000 + 5040 = 6040, one frame before stage 0, so by frame 6100 it
  // has still not fired.
  EXPECT_EQ(h.wantedTotal(75, UnitTypes::Protoss_Observer), 0);
}
