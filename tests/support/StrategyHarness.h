#pragma once

// The strategy script's steps on their own: a simulated game seen through a host whose frame
// count the test sets, and the components that the script reads and writes, wired as the
// module wires them. A test puts units on the map, sets the frame and calls one step.

#include <memory>
#include <string>
#include <vector>

#include "ForwardingGame.h"
#include "HandMadeTerrain.h"
#include "TestGame.h"
#include "arbitrator/BidEngine.h"
#include "managers/BaseRegistry.h"
#include "managers/BuildDispatcher.h"
#include "managers/BuildPlanner.h"
#include "managers/BuildSiteFinder.h"
#include "managers/DefenseManager.h"
#include "managers/EnemyIntel.h"
#include "managers/FrontierTracker.h"
#include "managers/ScoutManager.h"
#include "managers/SupplyPlanner.h"
#include "managers/TechManager.h"
#include "managers/UpgradeManager.h"
#include "managers/WorkerManager.h"
#include "module/Army.h"
#include "module/Orvandel.h"
#include "module/ScriptState.h"
#include "module/SpellTargetMemory.h"
#include "module/StrategyClock.h"
#include "module/StrategyComponents.h"
#include "util/TheGame.h"

namespace testing_support {

// Answers every query as the simulated game does, except the frame count, which the test
// sets. Commands still go to the simulated units (and are recorded with the game's own frame).
class FrameClockGame final : public ForwardingGame {
public:
  using ForwardingGame::ForwardingGame;

  int frame = 0;

  int getFrameCount() const override { return frame; }
};

// Game options for the script's tests: self Protoss at the top-left start, the enemy at the
// other, no starting units, and the bot sees every enemy unit a test places.
inline Sim::GameOptions scriptOptions(BWAPI::Race enemyRace = BWAPI::Races::Terran) {
  Sim::GameOptions options;
  options.enemyRace = enemyRace;
  options.selfStart = 0;
  options.enemyStart = 1;
  options.startingUnits = false;
  options.vision = false;
  return options;
}

// Own region with the start base, joined to a second region by one chokepoint centred at
// (650, 800). makeFrontier gives the tracker the start base as the own base.
struct TwoRegionFrontier {
  HandMadeTerrain terrain{64, 64};
  ZEMT::RegionImpl* home = terrain.region();
  ZEMT::RegionImpl* outside = terrain.region();
  ZEMT::ChokepointImpl* choke = terrain.chokepoint(home, outside, {600, 800}, {700, 800});
  ZEMT::BaseLocationImpl* base = terrain.baseLocation({4, 6}, home);

  void makeFrontier(FrontierTracker& frontier) {
    frontier.ownBases = {base};
    frontier.recompute();
  }
};

// The script's components in a started simulated game, with the script's state as onStart
// and frame 1 leave it.
struct ScriptHarness {
  Sim::SimGame game;
  FrameClockGame clock{game};
  Arbitrator::BidEngine engine;
  std::unique_ptr<BuildDispatcher> dispatcher;
  std::unique_ptr<TechManager> tech;
  std::unique_ptr<UpgradeManager> upgrades;
  std::unique_ptr<SupplyPlanner> supply;
  std::unique_ptr<WorkerManager> workers;
  std::unique_ptr<BuildPlanner> planner;
  std::unique_ptr<BaseRegistry> bases;
  std::unique_ptr<ScoutManager> scouts;
  std::unique_ptr<DefenseManager> defense;
  std::unique_ptr<EnemyIntel> intel;
  std::unique_ptr<FrontierTracker> frontier;
  BWAPI::Position attackTarget = BWAPI::Positions::None;

  explicit ScriptHarness(BWAPI::Race opponent = BWAPI::Races::Terran,
                         Sim::MapData map = openMapWithTwoStarts())
      : game(std::move(map), scriptOptions(opponent == BWAPI::Races::None ? BWAPI::Races::Terran
                                                                           : opponent)) {
    game.start();
    theGame = &clock;
    dispatcher = std::make_unique<BuildDispatcher>(&engine);
    tech = std::make_unique<TechManager>(&engine);
    upgrades = std::make_unique<UpgradeManager>(&engine);
    supply = std::make_unique<SupplyPlanner>();
    workers = std::make_unique<WorkerManager>(&engine);
    planner = std::make_unique<BuildPlanner>(dispatcher.get(), tech.get(), upgrades.get(),
                                             workers.get(), supply.get());
    bases = std::make_unique<BaseRegistry>();
    scouts = std::make_unique<ScoutManager>(&engine);
    defense = std::make_unique<DefenseManager>(&engine);
    intel = std::make_unique<EnemyIntel>();
    frontier = std::make_unique<FrontierTracker>();
    workers->baseRegistry = bases.get();
    workers->planner = planner.get();
    bases->planner = planner.get();
    bases->frontier = frontier.get();
    frontier->enemyIntel = intel.get();
    defense->frontier = frontier.get();
    dispatcher->siteFinder()->buildDistance = 2;
    workers->workersPerRefinery = 0;

    opponentRace = opponent;
    attackSupplyThreshold = kFirstAttackSupplyThreshold;
    spellTargetMemory.clear();
    forgetRememberedEnemyBuildings();
    buildSweepPath(game.mapWidth(), game.mapHeight());
    resetArmyCounters();
    stageWaitUntil = 0;
    startStrategyClock();
  }
  ~ScriptHarness() {
    // Components first: some read the game while they go.
    frontier.reset();
    intel.reset();
    defense.reset();
    scouts.reset();
    bases.reset();
    planner.reset();
    workers.reset();
    supply.reset();
    upgrades.reset();
    tech.reset();
    dispatcher.reset();
    theGame = nullptr;
  }
  ScriptHarness(const ScriptHarness&) = delete;
  ScriptHarness& operator=(const ScriptHarness&) = delete;

  StrategyComponents components() {
    StrategyComponents c;
    c.planner = planner.get();
    c.baseRegistry = bases.get();
    c.siteFinder = dispatcher->siteFinder();
    c.workerManager = workers.get();
    c.scoutManager = scouts.get();
    c.defenseManager = defense.get();
    c.frontier = frontier.get();
    c.enemyIntel = intel.get();
    c.attackTarget = &attackTarget;
    return c;
  }

  Sim::SimPlayer* self() const { return game.selfPlayer(); }
  Sim::SimPlayer* enemy() const { return game.enemyPlayer(); }
  Sim::SimUnit* own(BWAPI::UnitType type, BWAPI::Position centre) {
    return game.spawnAt(self(), type, centre);
  }
  Sim::SimUnit* hostile(BWAPI::UnitType type, BWAPI::Position centre) {
    return game.spawnAt(enemy(), type, centre);
  }
  // A building of the player with its top-left tile at the tile.
  Sim::SimUnit* ownBuilding(BWAPI::UnitType type, BWAPI::TilePosition tile) {
    return game.spawn(self(), type, tile);
  }
  Sim::SimUnit* hostileBuilding(BWAPI::UnitType type, BWAPI::TilePosition tile) {
    return game.spawn(enemy(), type, tile);
  }

  void setFrame(int frame) { clock.frame = frame; }
  int supplyUsed() const { return self()->supplyUsed(); }

  // --- The planner's requests.
  const BuildRequest* request(int priority, BWAPI::UnitType type) const {
    const auto tier = planner->tiers().find(priority);
    if (tier == planner->tiers().end()) return nullptr;
    const auto group = tier->second.units.find(type.whatBuilds().first);
    if (group == tier->second.units.end()) return nullptr;
    const auto found = group->second.find(type);
    return found == group->second.end() ? nullptr : &found->second;
  }
  // The extra units of the type requested at the priority, over every seed tile.
  int extraCount(int priority, BWAPI::UnitType type) const {
    const BuildRequest* r = request(priority, type);
    int sum = 0;
    if (r)
      for (const auto& [tile, count] : r->extraCounts) sum += count;
    return sum;
  }
  int extraCountAt(int priority, BWAPI::UnitType type, BWAPI::TilePosition tile) const {
    const BuildRequest* r = request(priority, type);
    if (!r) return 0;
    const auto found = r->extraCounts.find(tile);
    return found == r->extraCounts.end() ? 0 : found->second;
  }
  int wantedTotal(int priority, BWAPI::UnitType type) const {
    const BuildRequest* r = request(priority, type);
    return r ? r->wantedTotal : 0;
  }
  // Research and upgrade entries of the tier at the priority.
  std::vector<ResearchRequest> research(int priority) const {
    const auto tier = planner->tiers().find(priority);
    if (tier == planner->tiers().end()) return {};
    return {tier->second.research.begin(), tier->second.research.end()};
  }
  // Every unit count in every tier: a fingerprint of the requests filed so far.
  int requestedUnits() const {
    int sum = 0;
    for (const auto& [priority, tier] : planner->tiers())
      for (const auto& [producer, requests] : tier.units)
        for (const auto& [type, r] : requests) {
          sum += r.wantedTotal;
          for (const auto& [tile, count] : r.extraCounts) sum += count;
        }
    return sum;
  }
  int researchEntries() const {
    int sum = 0;
    for (const auto& [priority, tier] : planner->tiers()) sum += int(tier.research.size());
    return sum;
  }

  // --- Commands given since the mark (testing_support::commandMark).
  std::size_t mark() const { return testing_support::commandMark(game); }
  std::vector<Sim::CommandRecord> commandsSince(std::size_t mark) const {
    return testing_support::commandsSince(game, mark);
  }
  std::vector<Sim::CommandRecord> commandsSince(std::size_t mark, Sim::CommandKind kind) const {
    std::vector<Sim::CommandRecord> out;
    for (const Sim::CommandRecord& c : commandsSince(mark))
      if (c.kind == kind) out.push_back(c);
    return out;
  }
  std::vector<Sim::CommandRecord> commandsSince(std::size_t mark, const BWAPI::Unit* unit) const {
    std::vector<Sim::CommandRecord> out;
    for (const Sim::CommandRecord& c : commandsSince(mark))
      if (c.unit == unit) out.push_back(c);
    return out;
  }
};

}  // namespace testing_support
