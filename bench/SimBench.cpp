// The simulated host's own speed: a scripted 24,000-frame game with 200 units on a 128 x 128
// map (Python), the cost of one ground distance field there, and of creep look-ups.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "host/BWAPI.h"
#include "sim/MapData.h"
#include "sim/PathFinder.h"
#include "sim/SimGame.h"

using namespace BWAPI;

namespace {

constexpr int kFrames = 24000;
constexpr int kExtraProbesPerPlayer = 20;  // with the 4 each starts with: 48 Probes
constexpr int kArmyPerPlayer = 76;         // 152 fighting units: 200 moving units in all
constexpr int kSquadSize = 8;
constexpr int kOrderPeriod = 240;  // frames between the script's rounds of orders

const std::string kMap = std::string(ORVANDEL_MAPS_DIR) + "/python.map";

const Sim::MapData& pythonMap() {
  static const Sim::MapData map = Sim::MapData::read(kMap);
  return map;
}

// Where squads are sent: every start location and the map's centre.
std::vector<Position> targets(const Sim::SimGame& game) {
  std::vector<Position> points;
  for (TilePosition start : game.getStartLocations())
    points.emplace_back(start.x * 32 + 64, start.y * 32 + 160);
  points.emplace_back(game.mapWidth() * 16, game.mapHeight() * 16);
  return points;
}

// Two Protoss players: each Probe mines the field nearest its Nexus in turn, and squads of
// Zealots, Dragoons and a few Scouts attack-move between the bases.
struct ScriptedGame {
  Sim::SimGame game;
  std::vector<std::vector<Unit*>> squads;
  std::vector<Position> points;
  std::mt19937 random{7};

  ScriptedGame() : game(pythonMap(), options()) {
    game.start();
    points = targets(game);
    for (Sim::SimPlayer* player : {game.selfPlayer(), game.enemyPlayer()}) {
      TilePosition start = player->getStartLocation();
      Unit* nexus = nullptr;
      for (Unit* unit : player->getUnits())
        if (unit->getType().isResourceDepot()) nexus = unit;
      Sim::SimUnit* depot = game.simUnit(nexus);
      for (int i = 0; i < kExtraProbesPerPlayer; ++i)  // in two rows along the Nexus's edges
        game.spawnAt(player, UnitTypes::Protoss_Probe,
                     Position(depot->left() + 12 + (i % 10) * 12,
                              i < 10 ? depot->top() - 13 : depot->bottom() + 13));
      std::vector<Unit*> fields;
      for (Unit* field : game.getStaticMinerals())
        if (field->getDistanceToUnit(nexus) < 320) fields.push_back(field);
      std::sort(fields.begin(), fields.end(), [nexus](Unit* a, Unit* b) {
        return a->getDistanceToUnit(nexus) < b->getDistanceToUnit(nexus);
      });
      int n = 0;
      for (Unit* unit : player->getUnits())
        if (unit->getType().isWorker() && !fields.empty())
          unit->rightClickUnit(fields[std::size_t(n++) % fields.size()]);

      std::vector<Unit*> army;
      for (int i = 0; i < kArmyPerPlayer; ++i) {
        UnitType type = i % 10 == 9  ? UnitTypes::Protoss_Scout
                        : i % 2 == 0 ? UnitTypes::Protoss_Zealot
                                     : UnitTypes::Protoss_Dragoon;
        Position near(start.x * 32 + 64 + (i % 8) * 24 - 96, start.y * 32 + 48 + 160 + (i / 8) * 8);
        army.push_back(game.spawnAt(player, type, near));
      }
      for (std::size_t i = 0; i < army.size(); i += kSquadSize)
        squads.emplace_back(army.begin() + std::ptrdiff_t(i),
                            army.begin() + std::ptrdiff_t(std::min(army.size(), i + kSquadSize)));
    }
  }
  static Sim::GameOptions options() {
    Sim::GameOptions o;
    o.selfRace = Races::Protoss;
    o.enemyRace = Races::Protoss;
    o.seed = 3;
    return o;
  }
  void orderSquads() {
    for (const auto& squad : squads) {
      Position goal = points[std::size_t(random() % points.size())];
      for (Unit* unit : squad)
        if (unit->isIdle()) unit->attackPosition(goal);
    }
  }
  void play() {
    while (game.getFrameCount() < kFrames) {
      if (game.getFrameCount() % kOrderPeriod == 0) orderSquads();
      game.step();
    }
  }
};

void BM_ScriptedGame(benchmark::State& state) {
  int gathered = 0;
  double fields = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto* scripted = new ScriptedGame;
    state.ResumeTiming();
    scripted->play();
    state.PauseTiming();
    gathered = scripted->game.self()->gatheredMinerals();
    fields = double(scripted->game.paths().fieldsComputed());
    delete scripted;
    state.ResumeTiming();
  }
  state.counters["frames_per_second"] =
      benchmark::Counter(kFrames, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["minerals_gathered"] = gathered;
  state.counters["distance_fields"] = fields;
}
BENCHMARK(BM_ScriptedGame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One distance field over the whole walk grid (a new goal after the obstacles changed).
void BM_DistanceField(benchmark::State& state) {
  Sim::PathFinder paths(pythonMap());
  std::mt19937 random(11);
  for (auto _ : state) {
    state.PauseTiming();
    paths.block({0, 0, 0, 0});  // a new obstacle version, so the field is made afresh
    paths.unblock({0, 0, 0, 0});
    state.ResumeTiming();
    auto waypoint =
        paths.nextWaypoint(83 * 32 + 64, 6 * 32 + 160, {28 * 4, 119 * 4, 28 * 4, 119 * 4});
    benchmark::DoNotOptimize(waypoint);
  }
  state.counters["fields"] = double(paths.fieldsComputed());
}
BENCHMARK(BM_DistanceField)->Unit(benchmark::kMillisecond);

// Creep look-ups over the whole map with two Zerg bases and a Creep Colony, as placement
// searches make them: one query per tile.
void BM_CreepQueries(benchmark::State& state) {
  Sim::GameOptions options;
  options.selfRace = Races::Zerg;
  options.enemyRace = Races::Zerg;
  Sim::SimGame game(pythonMap(), options);
  TilePosition start = game.selfPlayer()->getStartLocation();
  game.spawn(game.selfPlayer(), UnitTypes::Zerg_Creep_Colony, start + TilePosition(6, 4));
  int width = game.mapWidth(), height = game.mapHeight();
  long covered = 0;
  for (auto _ : state) {
    covered = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) covered += game.hasCreep(x, y);
    benchmark::DoNotOptimize(covered);
  }
  state.SetItemsProcessed(state.iterations() * width * height);
  state.counters["tiles_with_creep"] = double(covered);
}
BENCHMARK(BM_CreepQueries)->Unit(benchmark::kMicrosecond);

}  // namespace
