#include <benchmark/benchmark.h>

#include <memory>
#include <set>
#include <string>

#include "host/BWAPI.h"
#include "managers/FieldReach.h"
#include "managers/OwnBase.h"
#include "sim/MapData.h"
#include "sim/SimGame.h"
#include "util/TheGame.h"
#include "util/UnitSet.h"

namespace {

// The mineral fields a worker can walk to from the start base of a real map, as a base's
// minerals are counted at every rebalance of the worker manager.
void BM_ReachableFieldsOfTheStartBase(benchmark::State& state, const char* mapName) {
  Sim::GameOptions options;
  options.selfStart = 0;
  options.enemyStart = 1;
  Sim::SimGame game(Sim::MapData::read(std::string(ORVANDEL_MAPS_DIR) + "/" + mapName), options);
  theGame = &game;
  const BWAPI::TilePosition start = game.self()->getStartLocation();
  const BWAPI::Position centre(start.x * 32 + 64, start.y * 32 + 48);
  const std::set<BWAPI::Unit*> near = filterUnitsInRadius(
      getUnitsOfType(BWAPI::UnitTypes::Resource_Mineral_Field), OwnBase::kMineralRadiusPx, centre);
  for (auto _ : state) {
    const std::set<BWAPI::Unit*> reached =
        reachableFields(start, near, OwnBase::kMineralWalkWindowPx);
    if (reached.empty()) state.SkipWithError("no field was reached");
    benchmark::DoNotOptimize(reached);
  }
  state.counters["fields"] = double(near.size());
  theGame = nullptr;
}
BENCHMARK_CAPTURE(BM_ReachableFieldsOfTheStartBase, fortress, "fortress.map")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ReachableFieldsOfTheStartBase, baekmagoji, "iccup-baekmagoji.map")
    ->Unit(benchmark::kMicrosecond);

}  // namespace
