#pragma once

// The build planner on its own in a simulated game: the dispatcher and its managers, the tech
// and upgrade managers, a supply planner and the planner, updated in the module's order by
// frames the test plays itself.

#include <memory>
#include <string>
#include <vector>

#include "BuildManagers.h"
#include "managers/BuildPlanner.h"
#include "managers/SupplyPlanner.h"
#include "managers/TechManager.h"
#include "managers/UpgradeManager.h"

namespace testing_support {

// Game options for a planner test: self (Protoss unless changed) at the top-left start
// (4, 6) without starting units.
inline Sim::GameOptions emptyStart(BWAPI::Race race = BWAPI::Races::Protoss) {
  Sim::GameOptions options;
  options.selfRace = race;
  options.startingUnits = false;
  return options;
}

// The planner's request for the type at the priority, or null.
inline const BuildRequest* requestIn(const BuildPlanner& planner, int priority,
                                     BWAPI::UnitType type) {
  auto tier = planner.tiers().find(priority);
  if (tier == planner.tiers().end()) return nullptr;
  auto group = tier->second.units.find(type.whatBuilds().first);
  if (group == tier->second.units.end()) return nullptr;
  auto request = group->second.find(type);
  return request == group->second.end() ? nullptr : &request->second;
}

struct PlannerGame {
  ManagersGame managers;
  std::unique_ptr<TechManager> tech;
  std::unique_ptr<UpgradeManager> upgrades;
  std::unique_ptr<SupplyPlanner> supply;
  std::unique_ptr<BuildPlanner> planner;

  explicit PlannerGame(Sim::GameOptions options = emptyStart(),
                       Sim::MapData map = openMapWithTwoStarts())
      : managers(options, std::move(map)),
        tech(std::make_unique<TechManager>(&managers.engine)),
        upgrades(std::make_unique<UpgradeManager>(&managers.engine)),
        supply(std::make_unique<SupplyPlanner>()),
        planner(std::make_unique<BuildPlanner>(managers.dispatcher.get(), tech.get(),
                                               upgrades.get(), nullptr, supply.get())) {
    tech->setSiteFinder(managers.dispatcher->siteFinder());
    upgrades->setSiteFinder(managers.dispatcher->siteFinder());
    supply->dispatcher = managers.dispatcher.get();
    supply->planner = planner.get();
  }

  Sim::SimGame& game() { return managers.game; }
  Sim::SimPlayer* self() const { return managers.self(); }
  BuildDispatcher& dispatcher() const { return *managers.dispatcher; }
  int now() const { return managers.game.getFrameCount(); }

  Sim::SimUnit* spawn(BWAPI::UnitType type, BWAPI::TilePosition tile) {
    return managers.game.spawn(self(), type, tile);
  }
  // Minerals and gas that the player has gathered and holds.
  void giveResources(int minerals, int gas = 0) {
    self()->gatheredMineralCount += minerals;
    self()->mineralCount += minerals;
    self()->gatheredGasCount += gas;
    self()->gasCount += gas;
  }

  // The components of one frame in the module's order, on the current frame.
  void runComponents() {
    managers.dispatcher->update();
    planner->update();
    tech->update();
    upgrades->update();
    managers.engine.update();
  }
  // Plays frames, each followed by the components.
  void frames(int count = 1) {
    for (int i = 0; i < count; ++i) {
      managers.game.step();
      runComponents();
    }
  }
  template <class Condition>
  bool frameUntil(Condition done, int maxFrames) {
    return playUntil([this] { frames(); }, done, maxFrames);
  }

  // The tasks of the schedule for a type, in schedule order.
  std::vector<ScheduledTask> tasksOf(BWAPI::UnitType type) const {
    std::vector<ScheduledTask> tasks;
    for (const ScheduledTask& task : planner->schedule())
      if (task.type == type) tasks.push_back(task);
    return tasks;
  }
  // The slot of a unit in the last replan, or null.
  BuilderSlot* slotOf(const BWAPI::Unit* unit) const {
    for (BuilderSlot* slot : planner->allSlots())
      if (slot->unit == unit) return slot;
    return nullptr;
  }
  // The texts that printf showed, in order.
  std::vector<std::string> printed() const {
    std::vector<std::string> lines;
    for (const Sim::TextRecord& t : managers.game.texts())
      if (t.kind == Sim::TextKind::Printf) lines.push_back(t.text);
    return lines;
  }
};

}  // namespace testing_support
