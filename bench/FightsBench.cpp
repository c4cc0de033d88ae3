// Whole fights in the simulated host, each played once per iteration: who is left and when the
// fight ended, as counters. Each army is made 40 pixels apart and first moved to one point (as
// an army sent somewhere is), then the attacker attack-moves onto the defender, which stands
// idle or attack-moves onto the attacker too. The fight ends when one side has no unit left (a
// spotter not counted), or after kFightFrames.
//
// Besides the fights, a crowd through a gap: Dragoons sent with a move order through a
// one-walk-tile wall's 32-pixel gap (a Dragoon's width), with how many crossed and when the
// last one did.

#include <benchmark/benchmark.h>

#include <vector>

#include "host/BWAPI.h"
#include "sim/MapData.h"
#include "sim/SimGame.h"

using namespace BWAPI;

namespace {

constexpr int kFightFrames = 6000;
constexpr int kGatherFrames = 400;
// The crowd through a gap: the map (build tiles), the wall's walk column and gap (walk tiles),
// the frames it has to cross.
constexpr int kGapMapWidth = 64, kGapMapHeight = 32;
constexpr int kGapWallWalkX = 128;
constexpr int kGapWalk = 4;
constexpr int kGapFrames = 2000;

// How the defender meets the attack.
enum class Defence { Stands, AttackMoves };

struct Army {
  UnitType type;
  int count;
  Position at;  // where it is made, and the point it is moved to
};

struct Outcome {
  int attackers = 0;
  int defenders = 0;
  int frames = 0;  // from the attack order to the end of the fight
};

int alive(const std::vector<Sim::SimUnit*>& units) {
  int count = 0;
  for (const Sim::SimUnit* unit : units) count += unit->alive;
  return count;
}

std::vector<Sim::SimUnit*> raise(Sim::SimGame& game, Sim::SimPlayer* owner, const Army& army) {
  std::vector<Sim::SimUnit*> units;
  int columns = 4;
  for (int i = 0; i < army.count; ++i) {
    Position offset((i % columns - columns / 2) * 40, (i / columns - army.count / columns / 2) * 40);
    units.push_back(game.spawnAt(owner, army.type, army.at + offset));
  }
  return units;
}

// `spotter`: a unit of the defender's (an Observer, say) placed 160 pixels in front of it.
Outcome fight(const Army& attacking, const Army& defending, UnitType spotter, Defence defence) {
  Sim::GameOptions options;
  options.startingUnits = false;
  Sim::SimGame game(Sim::MapData::grid(96, 64), options);
  game.start();
  std::vector<Sim::SimUnit*> attackers = raise(game, game.selfPlayer(), attacking);
  std::vector<Sim::SimUnit*> defenders = raise(game, game.enemyPlayer(), defending);
  if (spotter != UnitTypes::None) {
    int toward = attacking.at.x < defending.at.x ? -160 : 160;
    game.spawnAt(game.enemyPlayer(), spotter, defending.at + Position(toward, 0));
  }
  for (Sim::SimUnit* unit : attackers)
    if (unit->type.canMove()) unit->rightClickPosition(attacking.at);
  for (Sim::SimUnit* unit : defenders)
    if (unit->type.canMove()) unit->rightClickPosition(defending.at);
  game.step(kGatherFrames);
  for (Sim::SimUnit* unit : attackers) unit->attackPosition(defending.at);
  if (defence == Defence::AttackMoves)
    for (Sim::SimUnit* unit : defenders)
      if (unit->type.canMove()) unit->attackPosition(attacking.at);
  Outcome outcome;
  int start = game.getFrameCount();
  while (game.getFrameCount() - start < kFightFrames && alive(attackers) > 0 &&
         alive(defenders) > 0)
    game.step();
  outcome.attackers = alive(attackers);
  outcome.defenders = alive(defenders);
  outcome.frames = game.getFrameCount() - start;
  return outcome;
}

void play(benchmark::State& state, const Army& attacking, const Army& defending,
          UnitType spotter = UnitTypes::None, Defence defence = Defence::Stands) {
  Outcome outcome;
  for (auto _ : state) outcome = fight(attacking, defending, spotter, defence);
  state.counters["attackers_left"] = outcome.attackers;
  state.counters["defenders_left"] = outcome.defenders;
  state.counters["frames"] = outcome.frames;
}

const Position kWest(800, 1000), kEast(2000, 1000);

void BM_DragoonsAgainstSiegedTanks(benchmark::State& state) {
  play(state, {UnitTypes::Protoss_Dragoon, 12, kWest},
       {UnitTypes::Terran_Siege_Tank_Siege_Mode, 4, kEast});
}
void BM_HydralisksAgainstArchons(benchmark::State& state) {
  play(state, {UnitTypes::Zerg_Hydralisk, 12, kWest}, {UnitTypes::Protoss_Archon, 2, kEast});
}
void BM_GuardiansAgainstDragoons(benchmark::State& state) {
  play(state, {UnitTypes::Zerg_Guardian, 4, kWest}, {UnitTypes::Protoss_Dragoon, 8, kEast});
}
// The same, with an Observer that shows the Dragoons the Guardians beyond their own sight.
void BM_GuardiansAgainstDragoonsWithAnObserver(benchmark::State& state) {
  play(state, {UnitTypes::Zerg_Guardian, 4, kWest}, {UnitTypes::Protoss_Dragoon, 8, kEast},
       UnitTypes::Protoss_Observer);
}
void BM_ZealotsAgainstMarines(benchmark::State& state) {
  play(state, {UnitTypes::Protoss_Zealot, 12, kWest}, {UnitTypes::Terran_Marine, 24, kEast});
}
void BM_ZealotsAgainstZerglings(benchmark::State& state) {
  play(state, {UnitTypes::Protoss_Zealot, 8, kWest}, {UnitTypes::Zerg_Zergling, 16, kEast});
}
// Both sides attack-moving onto each other.
void BM_ZealotsAgainstMarinesMutual(benchmark::State& state) {
  play(state, {UnitTypes::Protoss_Zealot, 12, kWest}, {UnitTypes::Terran_Marine, 24, kEast},
       UnitTypes::None, Defence::AttackMoves);
}
// Equal cost: 600 minerals each.
void BM_ZealotsAgainstZerglingsAtEqualCost(benchmark::State& state) {
  play(state, {UnitTypes::Protoss_Zealot, 6, kWest}, {UnitTypes::Zerg_Zergling, 24, kEast});
}
void BM_ZealotsAgainstDragoons(benchmark::State& state) {
  play(state, {UnitTypes::Protoss_Zealot, 8, kWest}, {UnitTypes::Protoss_Dragoon, 8, kEast});
}

struct Crossing {
  int crossed = 0;
  int lastFrame = 0;  // from the move order to the last crossing; 0 when none crossed
};

// A wall one walk tile thick from the top of the map to the bottom, open for kGapWalk walk
// tiles in the middle.
Sim::MapData wallWithAGap() {
  Sim::MapData map = Sim::MapData::grid(kGapMapWidth, kGapMapHeight);
  const int walkWidth = 4 * kGapMapWidth, walkHeight = 4 * kGapMapHeight;
  const int gapTop = (walkHeight - kGapWalk) / 2;
  for (int y = 0; y < walkHeight; ++y)
    if (y < gapTop || y >= gapTop + kGapWalk)
      map.walkable[std::size_t(y) * walkWidth + kGapWallWalkX] = 0;
  return map;
}

Crossing crossGap(UnitType type, int count) {
  Sim::GameOptions options;
  options.startingUnits = false;
  Sim::SimGame game(wallWithAGap(), options);
  game.start();
  const int middleY = kGapMapHeight * 16;
  const int wallPx = kGapWallWalkX * 8;
  std::vector<Sim::SimUnit*> crowd =
      raise(game, game.selfPlayer(), {type, count, Position(wallPx - 400, middleY)});
  const Position goal(wallPx + 400, middleY);
  for (Sim::SimUnit* unit : crowd) unit->rightClickPosition(goal);
  // Across once its centre is beyond the wall's walk column.
  const int farSidePx = wallPx + 8;
  std::vector<bool> across(crowd.size(), false);
  Crossing crossing;
  for (int frame = 1; frame <= kGapFrames && crossing.crossed < count; ++frame) {
    game.step();
    for (std::size_t i = 0; i < crowd.size(); ++i) {
      if (across[i] || !crowd[i]->alive || crowd[i]->x < farSidePx) continue;
      across[i] = true;
      ++crossing.crossed;
      crossing.lastFrame = frame;
    }
  }
  return crossing;
}

void BM_DragoonsThroughAGap(benchmark::State& state) {
  Crossing crossing;
  for (auto _ : state) crossing = crossGap(UnitTypes::Protoss_Dragoon, 24);
  state.counters["crossed"] = crossing.crossed;
  state.counters["last_crossed_frame"] = crossing.lastFrame;
}

}  // namespace

BENCHMARK(BM_DragoonsAgainstSiegedTanks)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_HydralisksAgainstArchons)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GuardiansAgainstDragoons)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GuardiansAgainstDragoonsWithAnObserver)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ZealotsAgainstMarines)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ZealotsAgainstZerglings)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ZealotsAgainstMarinesMutual)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ZealotsAgainstZerglingsAtEqualCost)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ZealotsAgainstDragoons)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DragoonsThroughAGap)->Unit(benchmark::kMillisecond)->Iterations(1);
