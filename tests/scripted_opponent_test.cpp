// The scripted opponents in the enemy's slot, played in the simulated game: against an idle
// bot slot they mine with all their workers, keep supply ahead, expand, scout and send their
// waves to the bot's start; the timing moves the first wave; a seed repeats its game.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/BWAPI.h"
#include "module/Library.h"
#include "opponents/AttackTiming.h"
#include "opponents/OpponentMap.h"
#include "opponents/ScriptedOpponent.h"
#include "sim/SimGame.h"
#include "support/TestGame.h"
#include "tools/GeneratedMaps.h"

using namespace BWAPI;
using Sim::AttackTiming;
using Sim::ScriptedOpponent;

namespace {

// A game on the bundled map whose bot slot is idle and whose enemy is a scripted opponent.
struct OpponentGame {
  Sim::SimGame game;
  ScriptedOpponent* opponent;

  OpponentGame(Race race, AttackTiming timing, unsigned seed = 1, std::string map = "")
      : game(Sim::MapData::read(map.empty() ? testing_support::bundledMap() : map),
             options(race, seed)) {
    opponent = ScriptedOpponent::forRace(race, &game, timing).release();
    game.setEnemyModule(opponent);
    game.start();
  }
  static Sim::GameOptions options(Race race, unsigned seed) {
    Sim::GameOptions o;
    o.enemyRace = race;
    o.seed = seed;
    return o;
  }
  Player* enemy() const { return game.enemyPlayer(); }
  Position botStart() const {
    return Position(game.selfPlayer()->getStartLocation()) + Position(64, 48);
  }
};

struct Watch {
  int workerSamples = 0;
  int idleWorkerSamples = 0;
  int longestSupplyBlock = 0;  // frames
  int depotsMost = 0;
  int firstAtBotStart = -1;  // frame an enemy army unit came within reach of the bot's start
};

bool isArmy(const Unit* unit) {
  return unit->exists() && unit->isCompleted() && unit->getType().canAttack() &&
         !unit->getType().isWorker() && !unit->getType().isBuilding();
}

// Plays to the frame or the game's end, looking at the enemy's side every 8 frames.
Watch watch(OpponentGame& g, int lastFrame) {
  Watch w;
  int blockedSince = -1;
  while (!g.game.ended() && g.game.getFrameCount() < lastFrame) {
    g.game.step(8);
    const int frame = g.game.getFrameCount();
    Sim::SimGame::ViewAs view(g.game, g.game.enemyPlayer());
    int depots = 0;
    for (Unit* unit : g.enemy()->getUnits()) {
      UnitType type = unit->getType();
      if (type.isResourceDepot() && unit->isCompleted()) ++depots;
      if (type.isWorker() && unit->isCompleted() && frame > 200) {
        ++w.workerSamples;
        if (unit->isIdle()) ++w.idleWorkerSamples;
      }
      if (isArmy(unit) && w.firstAtBotStart < 0 && unit->getDistanceToPosition(g.botStart()) < 8 * 32)
        w.firstAtBotStart = frame;
    }
    w.depotsMost = std::max(w.depotsMost, depots);
    bool blocked = g.enemy()->supplyTotal() < 400 &&
                   g.enemy()->supplyUsed() >= g.enemy()->supplyTotal();
    if (!blocked) blockedSince = -1;
    else if (blockedSince < 0) blockedSince = frame;
    else w.longestSupplyBlock = std::max(w.longestSupplyBlock, frame - blockedSince);
  }
  return w;
}

std::string nameOf(Race race) { return race.getName(); }

}  // namespace

TEST(ScriptedOpponent, EachRaceMinesExpandsScoutsAndItsWavesRazeTheIdleBot) {
  for (Race race : {Races::Terran, Races::Zerg, Races::Protoss}) {
    SCOPED_TRACE(nameOf(race));
    OpponentGame g(race, AttackTiming::of(AttackTiming::Kind::Middle));
    const Watch w = watch(g, 24000);

    EXPECT_LT(w.idleWorkerSamples, w.workerSamples / 50 + 1) << "all workers mine";
    EXPECT_LE(w.longestSupplyBlock, 480) << "supply is built ahead";
    EXPECT_GE(w.depotsMost, 2) << "it took a second base";
    {
      Sim::SimGame::ViewAs view(g.game, g.game.enemyPlayer());
      EXPECT_GE(g.enemy()->gatheredMinerals(), 3000);
      EXPECT_GE(g.enemy()->gatheredGas(), 100);
      TilePosition botStart = g.game.selfPlayer()->getStartLocation();
      EXPECT_TRUE(g.game.isExplored(botStart.x, botStart.y)) << "its scout saw the bot's start";
    }
    EXPECT_EQ(g.opponent->enemyStart(), g.game.selfPlayer()->getStartLocation());
    EXPECT_GE(g.opponent->scoutedFrame(), 0) << "a worker scouted the bot's start";
    EXPECT_LT(g.opponent->scoutedFrame(), 5000);
    EXPECT_GE(g.opponent->firstWaveFrame(), AttackTiming::of(AttackTiming::Kind::Middle).firstFrame);
    EXPECT_GE(w.firstAtBotStart, g.opponent->firstWaveFrame()) << "the wave reached the bot's start";
    EXPECT_TRUE(g.game.ended());
    EXPECT_EQ(g.game.winner(), g.game.enemyPlayer()) << "its waves razed the idle bot";
  }
}

TEST(ScriptedOpponent, TheTimingMovesTheFirstWave) {
  for (Race race : {Races::Zerg, Races::Terran}) {
    SCOPED_TRACE(nameOf(race));
    int before = -1;
    for (AttackTiming::Kind kind :
         {AttackTiming::Kind::Early, AttackTiming::Kind::Middle, AttackTiming::Kind::Late}) {
      const AttackTiming timing = AttackTiming::of(kind);
      SCOPED_TRACE(timing.name());
      OpponentGame g(race, timing);
      while (g.opponent->firstWaveFrame() < 0 && g.game.getFrameCount() < 20000) g.game.step(16);
      const int first = g.opponent->firstWaveFrame();
      EXPECT_GE(first, timing.firstFrame);
      EXPECT_GT(first, before);
      before = first;
    }
  }
}

TEST(ScriptedOpponent, TheTimingComesFromItsNameOrTheSeed) {
  EXPECT_EQ(AttackTiming::named("early")->kind, AttackTiming::Kind::Early);
  EXPECT_EQ(AttackTiming::named("middle")->kind, AttackTiming::Kind::Middle);
  EXPECT_EQ(AttackTiming::named("late")->kind, AttackTiming::Kind::Late);
  EXPECT_FALSE(AttackTiming::named("soon"));
  EXPECT_FALSE(AttackTiming::named(""));
  std::set<AttackTiming::Kind> kinds;
  for (unsigned seed = 0; seed < 3; ++seed) kinds.insert(AttackTiming::forSeed(seed).kind);
  EXPECT_EQ(kinds.size(), 3u) << "three seeds in a row give every timing";
  EXPECT_EQ(AttackTiming::forSeed(4).kind, AttackTiming::forSeed(1).kind);
}

TEST(ScriptedOpponent, TheSameSeedPlaysTheSameGame) {
  auto play = [](unsigned seed) {
    OpponentGame g(Races::Protoss, AttackTiming::of(AttackTiming::Kind::Early), seed);
    g.game.step(6000);
    std::vector<std::string> commands;
    for (const Sim::CommandRecord& c : g.game.commands())
      commands.push_back(std::to_string(c.frame) + " " + std::to_string(c.unit->getID()) + " " +
                         Sim::commandName(c.kind) + " " + std::to_string(c.position.x) + "," +
                         std::to_string(c.position.y) + " " + std::to_string(c.tile.x) + "," +
                         std::to_string(c.tile.y) + " " + c.unitType.getName());
    return commands;
  };
  const std::vector<std::string> first = play(5);
  EXPECT_GT(first.size(), 40u);
  EXPECT_EQ(first, play(5));
}

TEST(ScriptedOpponent, PlaysOnARealMapWithFourStartsAndFindsTheBot) {
  // Four start locations: the scout looks until it finds the bot's.
  OpponentGame g(Races::Zerg, AttackTiming::of(AttackTiming::Kind::Early), 3,
                 testing_support::realMap("fortress.map"));
  const Watch w = watch(g, 12000);
  EXPECT_EQ(g.opponent->enemyStart(), g.game.selfPlayer()->getStartLocation());
  EXPECT_GE(g.opponent->scoutedFrame(), 0);
  EXPECT_GE(w.depotsMost, 2);
  EXPECT_GE(w.firstAtBotStart, 0);
}

TEST(ScriptedOpponent, TheRealBotMeetsEachOpponentsWaves) {
  // The bot's own components against the scripted opponents on the bundled map: the waves
  // come to the bot's start, the two sides fight, and neither module fails.
  for (Race race : {Races::Terran, Races::Zerg, Races::Protoss}) {
    SCOPED_TRACE(nameOf(race));
    testing_support::TempDirectory directory;
    Sim::GameOptions options = OpponentGame::options(race, 1);
    options.workDir = directory.path().string();
    Sim::SimGame game(Sim::MapData::read(testing_support::bundledMap()), options);
    game.setModule(newAIModule(&game));
    auto* opponent =
        ScriptedOpponent::forRace(race, &game, AttackTiming::of(AttackTiming::Kind::Early)).release();
    game.setEnemyModule(opponent);
    game.start();
    game.step(12000);
    EXPECT_GE(opponent->firstWaveFrame(), AttackTiming::of(AttackTiming::Kind::Early).firstFrame);
    EXPECT_EQ(opponent->enemyStart(), game.selfPlayer()->getStartLocation());
    // The first wave is met and fought down, and it costs the bot units too.
    const int waveSize = AttackTiming::of(AttackTiming::Kind::Early).armySize;
    EXPECT_GE(game.selfPlayer()->unitsKilled, waveSize) << "the bot's units fought";
    EXPECT_GT(game.enemyPlayer()->unitsKilled, 0) << "the opponent's units fought";
  }
}

TEST(ScriptedOpponent, ItsArmyAtHomeDefendsItsBases) {
  for (Race race : {Races::Terran, Races::Zerg, Races::Protoss}) {
    SCOPED_TRACE(nameOf(race));
    OpponentGame g(race, AttackTiming::of(AttackTiming::Kind::Late));
    auto armyAtHome = [&] {
      Sim::SimGame::ViewAs view(g.game, g.game.enemyPlayer());
      int count = 0;
      for (Unit* unit : g.enemy()->getUnits()) count += isArmy(unit);
      return count;
    };
    ASSERT_TRUE(testing_support::stepUntil(g.game, [&] { return armyAtHome() >= 6; }, 12000));
    ASSERT_LT(g.opponent->firstWaveFrame(), 0) << "no wave has left yet";
    // Two Zealots of the bot's walk into the opponent's main, beside its depot.
    const Position depot = Position(g.enemy()->getStartLocation()) + Position(64, 48);
    std::vector<Unit*> raiders;
    for (int i = 0; i < 2; ++i)
      raiders.push_back(g.game.spawnAt(g.game.selfPlayer(), UnitTypes::Protoss_Zealot,
                                       depot + Position(-96 + 192 * i, 160)));
    g.game.step(720);
    for (Unit* raider : raiders) EXPECT_FALSE(raider->exists()) << "the raiders were killed";
    EXPECT_GT(g.game.enemyPlayer()->unitsKilled, 0);
  }
}

TEST(ScriptedOpponent, TheTerranSendsAnotherScvToABuildingLeftUnfinished) {
  OpponentGame g(Races::Terran, AttackTiming::of(AttackTiming::Kind::Middle));
  Unit* barracks = nullptr;
  ASSERT_TRUE(testing_support::stepUntil(
      g.game,
      [&] {
        Sim::SimGame::ViewAs view(g.game, g.game.enemyPlayer());
        barracks = testing_support::firstOfType(g.enemy(), UnitTypes::Terran_Barracks);
        return barracks && barracks->getBuildUnit();
      },
      6000));
  g.game.step(48);
  ASSERT_FALSE(barracks->isCompleted());
  g.game.kill(barracks->getBuildUnit());  // its builder dies at work
  EXPECT_TRUE(testing_support::stepUntil(g.game, [&] { return barracks->isCompleted(); },
                                         UnitTypes::Terran_Barracks.buildTime() + 600));
}

TEST(ScriptedOpponent, EachRaceBuildsDetectionAndItsDetectorKeepsUpWithItsWaves) {
  struct Case {
    Race race;
    UnitType detector;     // a building at its bases
    UnitType escort;       // goes with the waves (None: none)
  };
  const Case cases[] = {
      {Races::Terran, UnitTypes::Terran_Missile_Turret, UnitTypes::None},
      {Races::Zerg, UnitTypes::Zerg_Spore_Colony, UnitTypes::Zerg_Overlord},
      {Races::Protoss, UnitTypes::Protoss_Photon_Cannon, UnitTypes::Protoss_Observer},
  };
  constexpr double kCloseToWavePx = 6 * 32;  // the escort is this near a unit of its wave
  constexpr int kWatchFrames = 1600;         // after it joined the wave
  for (const Case& c : cases) {
    SCOPED_TRACE(nameOf(c.race));
    // Late waves, so that the bot's idle base stands until the first one leaves.
    OpponentGame g(c.race, AttackTiming::of(AttackTiming::Kind::Late));
    auto count = [&](UnitType type) {
      Sim::SimGame::ViewAs view(g.game, g.game.enemyPlayer());
      return g.enemy()->completedUnitCount(type);
    };
    g.game.step(ScriptedOpponent::kDetectionFrame - 100);
    EXPECT_EQ(count(c.detector), 0) << "none before it is wanted";
    ASSERT_TRUE(testing_support::stepUntil(g.game, [&] { return count(c.detector) >= 1; }, 4000));
    if (c.escort == UnitTypes::None) {
      EXPECT_EQ(g.opponent->escort(), nullptr);
      continue;
    }
    // A detector joins the next wave and stays with it: the wave waits for it.
    auto apart = [&] {
      Sim::SimGame::ViewAs view(g.game, g.game.enemyPlayer());
      const Unit* escort = g.opponent->escort();
      double nearest = -1.0;
      if (!escort || !escort->exists()) return nearest;
      for (const Unit* unit : g.opponent->wave())
        if (nearest < 0 || escort->getDistanceToUnit(unit) < nearest)
          nearest = escort->getDistanceToUnit(unit);
      return nearest;
    };
    ASSERT_TRUE(testing_support::stepUntil(
        g.game, [&] { return apart() >= 0 && apart() <= kCloseToWavePx; }, 8000));
    EXPECT_EQ(g.opponent->escort()->getType(), c.escort);
    int samples = 0, close = 0;
    for (int frame = 0; frame < kWatchFrames && apart() >= 0; frame += 8, g.game.step(8)) {
      ++samples;
      close += apart() <= kCloseToWavePx;
    }
    EXPECT_GE(samples, kWatchFrames / 16) << "the wave was out for a while";
    EXPECT_GE(close, samples * 9 / 10) << "the detector keeps up with its wave";
  }
}

namespace {

// The opponent's finished depots (a Hatchery becoming a Lair among them) and, for each, how
// far its nearest completed detector of the type stands (pixels, edge to edge; -1 with none).
std::vector<std::pair<Unit*, int>> detectorsByDepots(const OpponentGame& g, UnitType detector) {
  Sim::SimGame::ViewAs view(g.game, g.game.enemyPlayer());
  std::vector<std::pair<Unit*, int>> result;
  for (Unit* depot : g.enemy()->getUnits()) {
    if (!depot->getType().isResourceDepot() || !static_cast<Sim::SimUnit*>(depot)->operational())
      continue;
    int nearest = -1;
    for (Unit* unit : g.enemy()->getUnits())
      if (unit->getType() == detector && unit->isCompleted() &&
          (nearest < 0 || unit->getDistanceToUnit(depot) < nearest))
        nearest = unit->getDistanceToUnit(depot);
    result.push_back({depot, nearest});
  }
  return result;
}

}  // namespace

// The mains of a real map fill up with buildings before detection is wanted; the main and the
// expansion still get their detector by the depot.
TEST(ScriptedOpponent, ItsMainAndItsExpansionEachGetADetectorWithinEightTiles) {
  struct Case {
    Race race;
    UnitType detector;
  };
  const Case cases[] = {
      {Races::Terran, UnitTypes::Terran_Missile_Turret},
      {Races::Zerg, UnitTypes::Zerg_Spore_Colony},
      {Races::Protoss, UnitTypes::Protoss_Photon_Cannon},
  };
  constexpr int kNearPx = 8 * 32;
  for (const Case& c : cases) {
    SCOPED_TRACE(nameOf(c.race));
    OpponentGame g(c.race, AttackTiming::of(AttackTiming::Kind::Late), 1,
                   testing_support::realMap("python.map"));
    g.game.step(ScriptedOpponent::kDetectionFrame);
    ASSERT_NE(g.opponent->expansion(), nullptr);
    auto everyDepotGuarded = [&] {
      auto depots = detectorsByDepots(g, c.detector);
      return depots.size() >= 2 && std::all_of(depots.begin(), depots.end(), [&](const auto& d) {
               return d.second >= 0 && d.second <= kNearPx;
             });
    };
    EXPECT_TRUE(testing_support::stepUntil(g.game, everyDepotGuarded, 3000));
    const Position main = Position(g.enemy()->getStartLocation()) + Position(64, 48);
    bool mainSeen = false, expansionSeen = false;
    for (auto [depot, nearest] : detectorsByDepots(g, c.detector)) {
      const Position at = depot->getPosition();
      const bool isMain = at.getDistance(main) < 32;
      mainSeen |= isMain;
      expansionSeen |= at.getDistance(g.opponent->expansion()->centre) < 10 * 32;
      EXPECT_GE(nearest, 0) << (isMain ? "main" : "base") << " at " << at.x << "," << at.y;
      EXPECT_LE(nearest, kNearPx) << (isMain ? "main" : "base") << " at " << at.x << "," << at.y;
    }
    EXPECT_TRUE(mainSeen);
    EXPECT_TRUE(expansionSeen);
  }
}

TEST(ScriptedOpponent, AUnitKilledByAnUnseenAttackerMakesItBuildDetectionEarly) {
  OpponentGame g(Races::Terran, AttackTiming::of(AttackTiming::Kind::Late));
  ASSERT_TRUE(testing_support::stepUntil(
      g.game, [&] { return g.game.getFrameCount() >= 3000; }, 3000));
  // A Dark Templar of the bot's cuts down an SCV in the opponent's main.
  Unit* scv = nullptr;
  {
    Sim::SimGame::ViewAs view(g.game, g.game.enemyPlayer());
    scv = testing_support::firstOfType(g.enemy(), UnitTypes::Terran_SCV);
  }
  ASSERT_NE(scv, nullptr);
  Unit* templar = g.game.spawnAt(g.game.selfPlayer(), UnitTypes::Protoss_Dark_Templar,
                                 scv->getPosition() + Position(20, 0));
  ASSERT_TRUE(templar->attackUnit(scv));
  auto* victim = static_cast<Sim::SimUnit*>(scv);
  ASSERT_TRUE(testing_support::stepUntil(g.game, [&] { return !victim->alive; }, 200));
  g.game.kill(templar);
  EXPECT_TRUE(testing_support::stepUntil(
      g.game,
      [&] {
        Sim::SimGame::ViewAs view(g.game, g.game.enemyPlayer());
        return g.enemy()->allUnitCount(UnitTypes::Terran_Engineering_Bay) >= 1;
      },
      ScriptedOpponent::kDetectionFrame - 3000 - 600));
}

namespace {

// The bases as a walk over every pair of fields finds them: pairs (i, j), i < j, within 256
// pixels joined in that order, groups of at least four fields in the order of their roots.
std::vector<Position> basesByEveryPair(const Game& game) {
  std::vector<Position> fields;
  for (Unit* field : game.getStaticMinerals())
    if (field->getInitialResources() > 8) fields.push_back(field->getInitialPosition());
  std::vector<int> parent(fields.size());
  for (std::size_t i = 0; i < fields.size(); ++i) parent[i] = int(i);
  const auto root = [&](int i) {
    while (parent[std::size_t(i)] != i) i = parent[std::size_t(i)] = parent[std::size_t(parent[std::size_t(i)])];
    return i;
  };
  for (std::size_t i = 0; i < fields.size(); ++i)
    for (std::size_t j = i + 1; j < fields.size(); ++j)
      if (fields[i].getDistance(fields[j]) <= 256.0) parent[std::size_t(root(int(i)))] = root(int(j));
  std::vector<Position> centres;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (root(int(i)) != int(i)) continue;
    Position sum(0, 0);
    int count = 0;
    for (std::size_t j = 0; j < fields.size(); ++j)
      if (root(int(j)) == int(i)) sum = sum + fields[j], ++count;
    if (count >= 4) centres.push_back(Position(sum.x / count, sum.y / count));
  }
  return centres;
}

}  // namespace

// The opponent finds its bases among the fields by their cells, as a walk over every pair
// would: the same groups, in the same order, with the same centres (no geysers near them).
TEST(OpponentMap, FindsTheBasesThatEveryPairOfFieldsGives) {
  for (const std::uint32_t fieldsPerMillion : {150000u, 500000u, 1000000u}) {
    SCOPED_TRACE(fieldsPerMillion);
    Sim::MapData map = Tools::generatedMap(Tools::TerrainKind::Noise, 96, 0, 1, {}, fieldsPerMillion);
    std::erase_if(map.resources,
                  [](const Sim::MapResource& r) { return r.type == UnitTypes::Resource_Vespene_Geyser; });
    Sim::SimGame game(map);
    game.start();
    Sim::OpponentMap found;
    found.analyse(game, game.enemyPlayer()->getStartLocation());
    std::vector<Position> centres;
    for (const Sim::OpponentMap::Base& base : found.bases()) centres.push_back(base.centre);
    EXPECT_EQ(centres, basesByEveryPair(game));
    EXPECT_GT(centres.size(), 2u);
  }
}
