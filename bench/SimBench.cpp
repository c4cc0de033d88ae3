// The simulated host's own speed: a scripted 24,000-frame game with 200 units fighting on a
// 128 x 128 map (Python); a 24,000-frame game of the bot against the enemy's scripted armies,
// with fights all along, the bot's time included; the cost of one ground distance field there,
// and of creep look-ups.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "host/BWAPI.h"
#include "module/Library.h"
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

// The build tile whose walk tiles lie farthest from any walkable walk tile: no ground unit
// comes near it.
TilePosition farthestFromGround(const Sim::MapData& map) {
  const int width = map.width * 4, height = map.height * 4;
  std::vector<int> distance(std::size_t(width) * height, -1);
  std::deque<int> open;
  for (int i = 0; i < width * height; ++i)
    if (map.walkable[std::size_t(i)]) distance[std::size_t(i)] = 0, open.push_back(i);
  while (!open.empty()) {
    int i = open.front();
    open.pop_front();
    int x = i % width, y = i / width;
    for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
      int nx = x + dx, ny = y + dy;
      if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
      int& d = distance[std::size_t(ny) * width + nx];
      if (d < 0) d = distance[std::size_t(i)] + 1, open.push_back(ny * width + nx);
    }
  }
  TilePosition best(0, 0);
  int bestDistance = -1;
  for (int ty = 0; ty < map.height; ++ty)
    for (int tx = 0; tx < map.width; ++tx) {
      int least = distance[std::size_t(ty * 4) * width + tx * 4];
      for (int k = 0; k < 16; ++k)
        least = std::min(least, distance[std::size_t(ty * 4 + k / 4) * width + tx * 4 + k % 4]);
      if (least > bestDistance) bestDistance = least, best = TilePosition(tx, ty);
    }
  return best;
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
// Zealots, Dragoons and a few Scouts attack-move between the bases, fighting what they meet.
// The script sees every unit. A Pylon of each player on the ground farthest from any walkable
// tile keeps both in the game for all 24,000 frames.
struct ScriptedGame {
  Sim::SimGame game;
  Sim::SimGame::ViewAs scriptView{game, nullptr};
  std::vector<std::vector<Unit*>> squads;
  std::vector<Position> points;
  std::mt19937 random{7};

  ScriptedGame() : game(pythonMap(), options()) {
    TilePosition refuge = farthestFromGround(pythonMap());
    game.spawn(game.selfPlayer(), UnitTypes::Protoss_Pylon, refuge);
    game.spawn(game.enemyPlayer(), UnitTypes::Protoss_Pylon, refuge);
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
    while (game.getFrameCount() < kFrames && !game.ended()) {
      if (game.getFrameCount() % kOrderPeriod == 0) orderSquads();
      game.step();
    }
  }
};

void BM_ScriptedGame(benchmark::State& state) {
  int gathered = 0, frames = 0, lost = 0;
  double fields = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto* scripted = new ScriptedGame;
    state.ResumeTiming();
    scripted->play();
    state.PauseTiming();
    gathered = scripted->game.self()->gatheredMinerals();
    fields = double(scripted->game.paths().fieldsComputed());
    frames = scripted->game.getFrameCount();
    lost = scripted->game.selfPlayer()->unitsLost + scripted->game.enemyPlayer()->unitsLost;
    delete scripted;
    state.ResumeTiming();
  }
  state.counters["frames"] = frames;
  state.counters["frames_per_second"] =
      benchmark::Counter(frames, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["minerals_gathered"] = gathered;
  state.counters["distance_fields"] = fields;
  state.counters["units_lost"] = lost;
}
BENCHMARK(BM_ScriptedGame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// --- The bot against scripted armies --------------------------------------------------------

constexpr int kSquadPeriod = 480;  // frames between new squads of each side
constexpr int kSquadUnits = 8;     // units in a squad
constexpr int kArmyLimit = 48;     // no new squad while a side has this many fighters

// The bot (self, Protoss) against a Zerg enemy whose armies the benchmark makes: every
// kSquadPeriod frames each side gets a squad near its start (self's of Zealots and Dragoons,
// which the bot then commands as its own, the enemy's of Zerglings and Hydralisks), and every
// idle enemy fighter attack-moves to the bot's start. A Creep Colony of the enemy's, on the
// ground farthest from any walkable tile, keeps the enemy in the game for all 24,000 frames
// whatever happens to its base.
struct BotAgainstArmies {
  Sim::SimGame game;
  Position selfStaging, enemyStaging;
  int squads = 0;

  explicit BotAgainstArmies(const std::string& workDir) : game(pythonMap(), options(workDir)) {
    game.setModule(newAIModule(&game));
    TilePosition refuge = farthestFromGround(pythonMap());
    game.spawn(game.enemyPlayer(), UnitTypes::Zerg_Creep_Colony, refuge);
    selfStaging = staging(game.selfPlayer());
    enemyStaging = staging(game.enemyPlayer());
  }
  static Sim::GameOptions options(const std::string& workDir) {
    Sim::GameOptions o;
    o.selfRace = Races::Protoss;
    o.enemyRace = Races::Zerg;
    o.seed = 5;
    o.workDir = workDir;
    return o;
  }
  // A third of the way from the player's start to the map's centre.
  Position staging(const Sim::SimPlayer* player) const {
    Position start(player->getStartLocation().x * 32 + 64, player->getStartLocation().y * 32 + 48);
    Position centre(game.mapWidth() * 16, game.mapHeight() * 16);
    return Position(start.x + (centre.x - start.x) / 3, start.y + (centre.y - start.y) / 3);
  }
  static bool fighter(const Unit* unit) {
    UnitType type = static_cast<const Sim::SimUnit*>(unit)->type;
    return !type.isWorker() && !type.isBuilding() && type.canAttack();
  }
  int fighters(const Sim::SimPlayer* player) const {
    return int(std::count_if(player->units.begin(), player->units.end(), fighter));
  }
  void reinforce() {
    ++squads;
    for (Sim::SimPlayer* player : {game.selfPlayer(), game.enemyPlayer()}) {
      if (fighters(player) >= kArmyLimit) continue;
      bool self = player == game.selfPlayer();
      Position at = self ? selfStaging : enemyStaging;
      for (int i = 0; i < kSquadUnits; ++i) {
        UnitType type = self ? (i % 2 ? UnitTypes::Protoss_Dragoon : UnitTypes::Protoss_Zealot)
                             : (i % 2 ? UnitTypes::Zerg_Hydralisk : UnitTypes::Zerg_Zergling);
        game.spawnAt(player, type, at + Position((i % 4) * 24 - 36, (i / 4) * 24));
      }
    }
  }
  // As the enemy sees the game: its own fighters that stand idle.
  void sendEnemy() {
    Sim::SimGame::ViewAs enemyView(game, game.enemyPlayer());
    for (Unit* unit : game.enemyPlayer()->units)
      if (fighter(unit) && unit->isIdle()) unit->attackPosition(selfStaging);
  }
  void play() {
    game.start();
    while (game.getFrameCount() + 1 < kFrames && !game.ended()) {
      if (game.getFrameCount() % kSquadPeriod == 0) reinforce();
      if (game.getFrameCount() % kOrderPeriod == 0) sendEnemy();
      game.step();
    }
  }
};

std::string fightingWorkDir() {
  return (std::filesystem::temp_directory_path() / "orvandel-bench-fights").string();
}

void BM_BotAgainstScriptedArmies(benchmark::State& state) {
  // A first game start analyses the map's terrain into the working directory; the games
  // measured load it, as a bot's later games on a map do.
  { BotAgainstArmies(fightingWorkDir()).game.start(); }
  int frames = 0, selfLost = 0, enemyLost = 0, winner = 0;
  double botSeconds = 0, fields = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto* play = new BotAgainstArmies(fightingWorkDir());
    state.ResumeTiming();
    play->play();
    state.PauseTiming();
    frames = play->game.getFrameCount() + 1;
    selfLost = play->game.selfPlayer()->unitsLost;
    enemyLost = play->game.enemyPlayer()->unitsLost;
    winner = play->game.winner() == play->game.selfPlayer() ? 1 : play->game.winner() ? -1 : 0;
    fields = double(play->game.paths().fieldsComputed());
    const Sim::FrameTimes times = play->game.frameClock().allFrames();
    botSeconds = times.meanMs * times.frames / 1000.0;
    delete play;
    state.ResumeTiming();
  }
  state.counters["frames"] = frames;
  state.counters["frames_per_second"] =
      benchmark::Counter(frames, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["bot_ms_per_frame"] = botSeconds * 1000.0 / frames;
  state.counters["self_units_lost"] = selfLost;
  state.counters["enemy_units_lost"] = enemyLost;
  state.counters["winner_self"] = winner;
  state.counters["distance_fields"] = fields;
}
BENCHMARK(BM_BotAgainstScriptedArmies)->Unit(benchmark::kMillisecond)->MinTime(5.0);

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
