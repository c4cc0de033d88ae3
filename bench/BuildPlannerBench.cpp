#include <benchmark/benchmark.h>

#include <memory>

#include "arbitrator/BidEngine.h"
#include "host/BWAPI.h"
#include "managers/BuildDispatcher.h"
#include "managers/BuildPlanner.h"
#include "managers/SupplyPlanner.h"
#include "managers/TechManager.h"
#include "managers/UpgradeManager.h"
#include "sim/MapData.h"
#include "sim/SimGame.h"
#include "util/TheGame.h"

namespace {

using namespace BWAPI;

constexpr int kMapSize = 128;
constexpr TilePosition kStart{4, 6};

// A late-game Protoss player on an open map: its units, the managers and a planner with
// autoPrerequisites on, updated by frames the benchmark plays itself. Nothing is gathered,
// so no task ever starts and the plan stays as large as the requests make it.
struct LateGame {
  std::unique_ptr<Sim::SimGame> game;
  Arbitrator::BidEngine engine;
  std::unique_ptr<BuildDispatcher> dispatcher;
  std::unique_ptr<TechManager> tech;
  std::unique_ptr<UpgradeManager> upgrades;
  std::unique_ptr<SupplyPlanner> supply;
  std::unique_ptr<BuildPlanner> planner;

  LateGame() {
    Sim::MapData map = Sim::MapData::grid(kMapSize, kMapSize);
    map.name = "Open Field";
    map.startLocations = {kStart, {kMapSize - 8, kMapSize - 9}};
    Sim::GameOptions options;
    options.selfStart = 0;
    options.enemyStart = 1;
    options.startingUnits = false;
    game = std::make_unique<Sim::SimGame>(std::move(map), options);
    game->start();
    theGame = game.get();
    dispatcher = std::make_unique<BuildDispatcher>(&engine);
    tech = std::make_unique<TechManager>(&engine);
    upgrades = std::make_unique<UpgradeManager>(&engine);
    supply = std::make_unique<SupplyPlanner>();
    planner = std::make_unique<BuildPlanner>(dispatcher.get(), tech.get(), upgrades.get(), nullptr,
                                             supply.get());
    supply->dispatcher = dispatcher.get();
    supply->planner = planner.get();
    planner->autoPrerequisites = true;
  }
  ~LateGame() {
    planner.reset();
    dispatcher.reset();
    theGame = nullptr;
  }

  void spawn(UnitType type, int count, int firstX, int firstY, int stepX, int stepY, int perRow) {
    for (int i = 0; i < count; ++i)
      game->spawn(game->selfPlayer(), type,
                  {firstX + stepX * (i % perRow), firstY + stepY * (i / perRow)});
  }

  // The next frame; frames on which the planner replans are played (untimed) too.
  void stepPastReplans() {
    game->step();
    while (planner->nextReplanFrame() <= game->getFrameCount()) {
      planner->update();
      game->step();
    }
  }
};

// 80 Probes among 200 own units, 40 tiers of unit, research and upgrade requests.
void fillReplanGame(LateGame& g) {
  g.spawn(UnitTypes::Protoss_Nexus, 2, 4, 6, 0, 20, 1);
  g.spawn(UnitTypes::Protoss_Probe, 80, 2, 40, 1, 1, 20);
  g.spawn(UnitTypes::Protoss_Gateway, 40, 30, 10, 5, 4, 10);
  g.spawn(UnitTypes::Protoss_Pylon, 40, 84, 10, 3, 3, 10);
  g.spawn(UnitTypes::Protoss_Cybernetics_Core, 1, 30, 60, 0, 0, 1);
  g.spawn(UnitTypes::Protoss_Forge, 2, 36, 60, 4, 0, 2);
  g.spawn(UnitTypes::Protoss_Citadel_of_Adun, 1, 46, 60, 0, 0, 1);
  g.spawn(UnitTypes::Protoss_Templar_Archives, 1, 50, 60, 0, 0, 1);
  g.spawn(UnitTypes::Protoss_Zealot, 33, 20, 80, 1, 1, 11);
  for (int priority = 60; priority < 100; ++priority) {
    g.planner->requestExtra(2, UnitTypes::Protoss_Zealot, priority, TilePositions::None);
    g.planner->requestExtra(1, UnitTypes::Protoss_Dragoon, priority, TilePositions::None);
    g.planner->requestExtra(1, UnitTypes::Protoss_Pylon, priority, TilePositions::None);
    g.planner->requestExtra(1, UnitTypes::Protoss_Gateway, priority, TilePositions::None);
    g.planner->requestTotal(120, UnitTypes::Protoss_Probe, priority, TilePositions::None);
    if (priority % 10 == 0) {
      g.planner->requestUpgrade(3, UpgradeTypes::Protoss_Ground_Weapons, priority);
      g.planner->requestResearch(TechTypes::Psionic_Storm, priority);
    }
  }
}

void BM_ReplanLateGame(benchmark::State& state) {
  LateGame g;
  fillReplanGame(g);
  g.planner->update();  // the first replan adds the prerequisites
  for (auto _ : state) {
    g.planner->replan();
    benchmark::DoNotOptimize(g.planner->schedule().size());
  }
  state.counters["tasks"] = double(g.planner->schedule().size());
  state.counters["slots"] = double(g.planner->allSlots().size());
  state.counters["tiers"] = double(g.planner->tiers().size());
}
BENCHMARK(BM_ReplanLateGame)->Unit(benchmark::kMicrosecond);

// One frame's walk over a schedule of 200 tasks, none affordable: every task is reserved.
void BM_ScheduleWalk200Tasks(benchmark::State& state) {
  LateGame g;
  g.spawn(UnitTypes::Protoss_Nexus, 10, 4, 6, 5, 0, 10);
  g.spawn(UnitTypes::Protoss_Probe, 80, 2, 40, 1, 1, 20);
  g.spawn(UnitTypes::Protoss_Gateway, 110, 10, 50, 5, 4, 20);
  for (int priority = 60; priority < 100; ++priority) {
    g.planner->requestExtra(3, UnitTypes::Protoss_Zealot, priority, TilePositions::None);
    g.planner->requestExtra(2, UnitTypes::Protoss_Pylon, priority, TilePositions::None);
    g.planner->requestExtra(1, UnitTypes::Protoss_Probe, priority, TilePositions::None);
  }
  g.planner->update();
  for (auto _ : state) {
    state.PauseTiming();
    g.stepPastReplans();  // a new frame: nothing remembered from the last one
    state.ResumeTiming();
    g.planner->update();
  }
  state.counters["tasks"] = double(g.planner->schedule().size());
}
BENCHMARK(BM_ScheduleWalk200Tasks)->Unit(benchmark::kMicrosecond);

}  // namespace
