/*
 * Runs the bot's strategy script in a simulated game and checks, at chosen frames, the script's
 * global state (timingStart, the attack wave fields, protossScriptStage, sweepIndex,
 * rememberedEnemyDepot, spellTargetMemory) and the requests it files with the build planner.
 * ScriptGame builds and starts the game, playTo advances it, and wantedTotal and hasResearch read
 * the planner's tiers. The script state lives in globals shared by every game in the process, so
 * one test seeds them with leftover values and checks that a new game resets them. Commands are
 * judged by marking the command log and reading what was issued after the mark.
 */
#include <gtest/gtest.h>

#include "managers/BuildDispatcher.h"
#include "managers/BuildPlanner.h"
#include "managers/BuildSiteFinder.h"
#include "managers/FrontierTracker.h"
#include "managers/ScoutManager.h"
#include "managers/WorkerManager.h"
#include "module/Army.h"
#include "module/Library.h"
#include "module/Orvandel.h"
#include "module/ScriptState.h"
#include "module/SpellTargetMemory.h"
#include "support/TestGame.h"
#include "terrain/Chokepoint.h"

// The strategy script run by the bot itself in the simulated game, on the open map with two
// start locations, seed 1, the bot at the first start and the enemy (no AI) at the second.

using namespace BWAPI;
using testing_support::TempDirectory;

namespace {

// The directory must be declared before the game: the initializer of game reads directory's path,
// and members are built in declaration order.
struct ScriptGame {
  TempDirectory directory;
  Sim::SimGame game;

  // The game is started before the constructor returns, so a test can read the bot's state at
  // frame 0 with no step.
  explicit ScriptGame(Race enemyRace, bool vision = true)
      : game(testing_support::openMapWithTwoStarts(), options(enemyRace, directory, vision)) {
    game.setModule(newAIModule(&game));
    game.start();
  }

  // Static so that tests building their own SimGame can take these options and then override the
  // starts, the seed or the replay flag.
  static Sim::GameOptions options(Race enemyRace, const TempDirectory& dir, bool vision = true) {
    Sim::GameOptions o;
    o.enemyRace = enemyRace;
    o.selfStart = 0;
    o.enemyStart = 1;
    o.workDir = dir.path().string();
    o.vision = vision;
    return o;
  }

  // The cast holds because the module is the one newAIModule installed in the constructor.
  Orvandel& bot() const { return *static_cast<Orvandel*>(game.module()); }
  BuildPlanner& planner() const { return *bot().getBuildPlanner(); }
  // Plays until the frame count reaches the frame (onFrame of that frame included).
  void playTo(int frame) {
    // Does nothing when the game is already at or past the frame; from frame 600, playTo(601)
    // plays one step.
    if (game.getFrameCount() < frame) game.step(frame - game.getFrameCount());
  }
  // The planner's wanted total of the type at the priority (0 without one).
  int wantedTotal(int priority, UnitType type) const {
    const auto tier = planner().tiers().find(priority);
    if (tier == planner().tiers().end()) return 0;
    // Requests are grouped by the type that builds them, so a Stargate is found under the Probe
    // group; any missing level reads as 0.
    const auto group = tier->second.units.find(type.whatBuilds().first);
    if (group == tier->second.units.end()) return 0;
    const auto found = group->second.find(type);
    return found == group->second.end() ? 0 : found->second.wantedTotal;
  }
  bool hasResearch(int priority, TechType tech) const {
    const auto tier = planner().tiers().find(priority);
    if (tier == planner().tiers().end()) return false;
    // A linear scan of the tier's research list; only the tech is compared.
    for (const ResearchRequest& r : tier->second.research)
      if (r.tech == tech) return true;
    return false;
  }
};

}  // namespace

TEST(StrategyScript, AgainstTerranTheBotScoutsInItsWindowAndMinesGasFromFrame4200) {
  ScriptGame g(Races::Terran);
  ASSERT_TRUE(g.bot().isStarted());
  EXPECT_EQ(g.bot().getWorkerManager()->workersPerRefinery, 0);
  g.playTo(1680);
  // The scouting window opens on frame 1681 and is over again by frame 3601.
  EXPECT_EQ(g.bot().getScoutManager()->wantedScouts, 0);
  g.playTo(1681);
  EXPECT_EQ(g.bot().getScoutManager()->wantedScouts, 2);
  g.playTo(3601);
  EXPECT_EQ(g.bot().getScoutManager()->wantedScouts, 0);
  g.playTo(4199);
  EXPECT_EQ(g.bot().getWorkerManager()->workersPerRefinery, 0);
  g.playTo(4200);
  EXPECT_EQ(g.bot().getWorkerManager()->workersPerRefinery, 3);
}

TEST(StrategyScript, TheTimetableFilesItsRequestsAtTheirGameTimes) {
  ScriptGame g(Races::Terran);
  g.playTo(600);
  // Without the trigger the clock stays at its sentinel value.
  EXPECT_EQ(timingStart, kClockNotStarted);
  // Leg Enhancements done: the next frame is the trigger.
  g.game.selfPlayer()->upgradeLevels[UpgradeTypes::Leg_Enhancements] = 1;
  g.playTo(601);
  ASSERT_EQ(timingStart, 601);
  EXPECT_TRUE(g.hasResearch(82, TechTypes::Psionic_Storm));

  g.playTo(601 + 2399);
  // The Stargates come exactly 2400 frames after the clock started, not one frame earlier.
  EXPECT_EQ(g.wantedTotal(74, UnitTypes::Protoss_Stargate), 0);
  g.playTo(601 + 2400);
  EXPECT_EQ(g.wantedTotal(74, UnitTypes::Protoss_Stargate), 2);
  EXPECT_EQ(g.wantedTotal(74, UnitTypes::Protoss_Arbiter), 4);
}

TEST(StrategyScript, AnAttackWaveSendsTheArmyToTheRememberedEnemyDepot) {
  // The bot sees the depot placed far off. Its army is Corsairs: they only hit flyers, so the
  // depot stands through the wave.
  ScriptGame g(Races::Terran, false);
  g.playTo(10);
  // The depot is spawned far from the bot's base, and rememberedEnemyDepot must still point at it
  // after the bot has seen it.
  Unit* depot = g.game.spawn(g.game.enemyPlayer(), UnitTypes::Terran_Command_Center, {40, 40});
  std::vector<Unit*> army;
  // Sixty Corsairs in six rows of ten, 24 pixels apart; their supply carries the total above the
  // threshold of 220, so the wave begins as soon as the clock starts.
  for (int i = 0; i < 60; ++i)
    army.push_back(g.game.spawnAt(g.game.selfPlayer(), UnitTypes::Protoss_Corsair,
                                  {400 + 24 * (i % 10), 600 + 24 * (i / 10)}));
  g.game.selfPlayer()->upgradeLevels[UpgradeTypes::Leg_Enhancements] = 1;
  g.playTo(20);
  ASSERT_GT(timingStart, kClockNotStarted);
  ASSERT_EQ(rememberedEnemyDepot, depot);
  ASSERT_EQ(attackWaveActive, 1) << "the supply is above 220";
  const int waveEnd = attackWaveEndFrame;
  // 2880 frames after timingStart means the wave began on the trigger frame itself.
  EXPECT_EQ(waveEnd, timingStart + 2880) << "the wave started with the trigger";

  // Only commands logged after this mark are counted below.
  const std::size_t mark = testing_support::commandMark(g.game);
  g.playTo(720);
  int toDepot = 0;
  for (const Sim::CommandRecord& c : testing_support::commandsSince(g.game, mark)) {
    // Only accepted attack orders on frame 720 aimed at the depot's position count, so the total
    // equals the army size only if each Corsair got exactly one.
    if (c.kind == Sim::CommandKind::AttackPosition && c.frame == 720 &&
        c.position == depot->getPosition() && c.accepted)
      ++toDepot;
  }
  EXPECT_EQ(toDepot, int(army.size())) << "every unit attacks on the wave's period (the "
                                          "buildings of the army refuse)";
  g.playTo(waveEnd);
  EXPECT_EQ(attackWaveActive, 0);
  // Once the wave is over the threshold has risen from 220 to 240.
  EXPECT_EQ(attackSupplyThreshold, 240);
}

TEST(StrategyScript, AgainstProtossTheForgeAndTheRallyPointLeadToTheStageBurst) {
  // Seed 2 plays the Protoss plan on the bundled map.
  TempDirectory dir;
  Sim::GameOptions o = ScriptGame::options(Races::Protoss, dir);
  o.selfStart = -1;
  o.enemyStart = -1;
  o.seed = 2;
  Sim::SimGame game(Sim::MapData::read(testing_support::bundledMap()), o);
  game.setModule(newAIModule(&game));
  game.start();
  ASSERT_EQ(opponentRace, Races::Protoss);
  auto* bot = static_cast<Orvandel*>(game.module());

  // Bounded: on this map the rally point comes long before frame 12000.
  while (bot->getAttackTarget() == Positions::None && game.getFrameCount() < 12000) game.step();
  const int rallyFrame = game.getFrameCount();
  ASSERT_LT(rallyFrame, 12000) << "no rally point";
  ASSERT_GT(timingStart, kClockNotStarted) << "the Forge came first";
  const FrontierTracker& frontier = *bot->getFrontierTracker();
  ASSERT_FALSE(frontier.ownBorderChokepoints().empty());
  // The rally point is the centre of the first of the own border chokepoints.
  EXPECT_EQ(bot->getAttackTarget(), (*frontier.ownBorderChokepoints().begin())->getCenter());
  EXPECT_EQ(protossScriptStage, 2);
  // Stage 2 holds for 840 frames after the frame the rally point appeared.
  EXPECT_EQ(stageWaitUntil, rallyFrame + 840);
  EXPECT_EQ(bot->getBuildDispatcher()->siteFinder()->buildDistance, 0);

  // After 840 more steps the game sits on stageWaitUntil itself and the stage still holds; it ends
  // only on the next frame, when buildDistance turns to 1.
  game.step(840);
  EXPECT_EQ(protossScriptStage, 2);
  game.step();
  EXPECT_EQ(protossScriptStage, 0);
  EXPECT_EQ(bot->getBuildDispatcher()->siteFinder()->buildDistance, 1);
  const auto tier = bot->getBuildPlanner()->tiers().find(82);
  ASSERT_NE(tier, bot->getBuildPlanner()->tiers().end());
  bool storm = false;
  for (const ResearchRequest& r : tier->second.research)
    storm |= r.tech == TechTypes::Psionic_Storm;
  EXPECT_TRUE(storm) << "the stage-1 burst asks for Psionic Storm";
}

TEST(StrategyScript, LateInTheGameAScoutSweepsTheMapFromItsCorner) {
  ScriptGame g(Races::Zerg);
  // An enemy building in a corner the bot never looks at keeps the idle enemy in the game
  // after the bot's waves raze its base.
  g.game.spawn(g.game.enemyPlayer(), UnitTypes::Zerg_Evolution_Chamber, {60, 0});
  // The clock starts at once; the sweep follows it by 28800 frames.
  g.playTo(10);
  g.game.selfPlayer()->upgradeLevels[UpgradeTypes::Leg_Enhancements] = 1;
  g.playTo(11);
  ASSERT_EQ(timingStart, 11);
  const int sweepAfterFrame = timingStart + 28800;
  g.playTo(sweepAfterFrame);
  // The Scout is still unrequested on timingStart + 28800 and is requested from the next frame on.
  EXPECT_EQ(g.wantedTotal(82, UnitTypes::Protoss_Scout), 0);
  g.playTo(sweepAfterFrame + 1);
  EXPECT_EQ(g.wantedTotal(82, UnitTypes::Protoss_Scout), 1) << "a Scout is kept requested";

  // A Scout is spawned directly instead of waiting for the planner to build one.
  Unit* scout = g.game.spawnAt(g.game.selfPlayer(), UnitTypes::Protoss_Scout, {1000, 1000});
  const std::size_t mark = testing_support::commandMark(g.game);
  // Rounds up to the next multiple of 48: with timingStart 11, 28811 / 48 is 600, so the game
  // plays to 601 * 48 = 28848.
  g.playTo((sweepAfterFrame / 48 + 1) * 48);
  std::vector<Position> wayPoints;
  for (const Sim::CommandRecord& c : testing_support::commandsSince(g.game, mark)) {
    if (c.unit == scout && c.kind == Sim::CommandKind::AttackPosition)
      wayPoints.push_back(c.position);
  }
  ASSERT_EQ(wayPoints.size(), 1u);
  // Exactly one waypoint is sent, (90, 90), and the index moves past it to 1.
  EXPECT_EQ(wayPoints[0], Position(90, 90));
  EXPECT_EQ(sweepIndex, 1);
}

TEST(StrategyScript, ANewGameStartsTheScriptAfresh) {
  // What an earlier game may have left behind.
  attackSupplyThreshold = 300;
  attackWaveActive = 1;
  attackWaveEndFrame = 5000;
  armyCompositionMode = 3;
  stageWaitUntil = 4000;
  sweepIndex = 7;
  timingStart = 900;
  protossScriptStage = 0;
  rememberedEnemyDepot = reinterpret_cast<Unit*>(0x10);
  spellTargetMemory.record({100, 100});

  ScriptGame g(Races::Terran);
  EXPECT_EQ(attackSupplyThreshold, 220);
  EXPECT_EQ(attackWaveActive, 0);
  EXPECT_EQ(attackWaveEndFrame, 0);
  EXPECT_EQ(armyCompositionMode, 0);
  EXPECT_EQ(stageWaitUntil, 0);
  EXPECT_EQ(sweepIndex, 0);
  // The last index of the sweep path follows from the map size, not from the leftover sweepIndex.
  EXPECT_EQ(sweepLastIndex, 23) << "the path of the 64-tile map";
  // Frame 0 has already seen the enemy's starting Command Center.
  EXPECT_EQ(rememberedEnemyDepot,
            testing_support::firstOfType(g.game.enemyPlayer(), UnitTypes::Terran_Command_Center));
  EXPECT_EQ(spellTargetMemory.recentCastCount(), 0);
  EXPECT_EQ(g.bot().getAttackTarget(), Positions::None);
  g.playTo(1);
  EXPECT_EQ(timingStart, kClockNotStarted);
  // Before the trigger, protossScriptStage holds the same sentinel as the clock, even though it
  // was seeded with 0.
  EXPECT_EQ(protossScriptStage, kClockNotStarted);
}

TEST(StrategyScript, InAReplayOnlyTheSpellMemoryAndTheFrameOneClockRun) {
  TempDirectory dir;
  Sim::GameOptions o = ScriptGame::options(Races::Terran, dir);
  o.replay = true;
  Sim::SimGame game(testing_support::openMapWithTwoStarts(), o);
  game.setModule(newAIModule(&game));
  timingStart = 900;
  game.start();
  // Read after start, so only the ten steps below move the ring, one slot per frame, wrapping at
  // kCastRingSlots.
  const int ringIndex = spellTargetMemory.castRingIndex;
  game.step(10);
  EXPECT_EQ(spellTargetMemory.castRingIndex, (ringIndex + 10) % SpellTargetMemory::kCastRingSlots);
  EXPECT_EQ(timingStart, kClockNotStarted);
  EXPECT_FALSE(static_cast<Orvandel*>(game.module())->isStarted());
}

TEST(StrategyScript, TheBotStormsAnEnemyNearItsHighTemplarAndItsWorkersStrikeBack) {
  ScriptGame g(Races::Zerg);
  g.playTo(100);
  Sim::SimUnit* templar =
      g.game.spawnAt(g.game.selfPlayer(), UnitTypes::Protoss_High_Templar, {1200, 1200});
  // 75 energy is enough for one Psionic Storm.
  templar->energy = 75;
  Sim::SimUnit* hydralisk =
      g.game.spawnAt(g.game.enemyPlayer(), UnitTypes::Zerg_Hydralisk, {1300, 1200});
  Unit* probe = testing_support::firstOfType(g.game.selfPlayer(), UnitTypes::Protoss_Probe);
  // The Zergling is spawned on the Probe and aimed at it, so the workers have an attacker to
  // answer.
  Sim::SimUnit* zergling = g.game.spawnAt(g.game.enemyPlayer(), UnitTypes::Zerg_Zergling,
                                          probe->getPosition());
  zergling->target = probe;
  const std::size_t mark = testing_support::commandMark(g.game);
  g.playTo(120);
  std::vector<Sim::CommandRecord> storms, strikes;
  for (const Sim::CommandRecord& c : testing_support::commandsSince(g.game, mark)) {
    if (c.unit == templar && c.kind == Sim::CommandKind::UseTechAtPosition) storms.push_back(c);
    if (c.unit == probe && c.kind == Sim::CommandKind::AttackPosition) strikes.push_back(c);
  }
  ASSERT_FALSE(storms.empty());
  EXPECT_EQ(storms[0].tech, TechTypes::Psionic_Storm);
  // Storms are only cast on frames that are multiples of 3.
  EXPECT_EQ(storms[0].frame % 3, 0);
  // The storm lands 32 pixels beyond the Hydralisk on the x axis, at the same y.
  EXPECT_EQ(storms[0].position, Position(hydralisk->getPosition().x + 32, 1200));
  // The same place is not stormed again while the memory holds it.
  for (const Sim::CommandRecord& s : storms) EXPECT_EQ(s.frame, storms[0].frame);
  // Frames 101 to 120 are played; 120 is the only multiple of 24 among them, so the workers strike
  // back exactly once.
  ASSERT_EQ(strikes.size(), 1u) << "on frame 120, the only multiple of 24 played";
  EXPECT_EQ(strikes[0].frame, 120);
}
