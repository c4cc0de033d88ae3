/*
 * Turns the opponent's race into an ordered list of build requests and hands them to a
 * BuildPlanner in one pass. The helpers total, extra and upgrade tag each step with the planner
 * call it becomes, and upgrade steps carry their level in the count field. Every list starts with
 * one Gateway; Protoss then gets its own table, while Terran and Zerg share a first table followed
 * by one of their own. queueOpening walks the list in order and makes one planner call per step,
 * without a tile position.
 */
#include "module/Opening.h"

#include <iterator>

#include "host/TilePosition.h"
#include "managers/BuildPlanner.h"

namespace {

using BWAPI::UnitType;
using BWAPI::UpgradeType;
using Call = OpeningStep::Call;
namespace Units = BWAPI::UnitTypes;
namespace Upgrades = BWAPI::UpgradeTypes;

constexpr OpeningStep total(int count, UnitType type, int priority) {
  return {Call::Total, type, Upgrades::None, count, priority};
}
constexpr OpeningStep extra(int count, UnitType type, int priority) {
  return {Call::Extra, type, Upgrades::None, count, priority};
}
// The unit type is None and the level rides in count, which queueOpening passes to requestUpgrade.
constexpr OpeningStep upgrade(int level, UpgradeType upgrade, int priority) {
  return {Call::Upgrade, Units::None, upgrade, level, priority};
}

// Every opening starts with it.
constexpr OpeningStep kFirstGateway = total(1, Units::Protoss_Gateway, 99);

// Priorities fall from 97 to 88 after the first Gateway's 99; steps such as the two at 95 share a
// priority.
constexpr OpeningStep kAgainstProtoss[] = {
    total(1, Units::Protoss_Assimilator, 97),
    extra(1, Units::Protoss_Zealot, 96),
    extra(1, Units::Protoss_Cybernetics_Core, 95),
    extra(1, Units::Protoss_Zealot, 95),
    extra(1, Units::Protoss_Dragoon, 94),
    total(1, Units::Protoss_Citadel_of_Adun, 93),
    extra(1, Units::Protoss_Dragoon, 92),
    extra(1, Units::Protoss_Gateway, 91),
    total(1, Units::Protoss_Templar_Archives, 91),
    extra(2, Units::Protoss_Zealot, 90),
    extra(2, Units::Protoss_Dark_Templar, 89),
    total(1, Units::Protoss_Forge, 88),
};

// The first calls against Terran and against Zerg, the same for both.
constexpr OpeningStep kAgainstTerranOrZergFirst[] = {
    total(1, Units::Protoss_Zealot, 89),
    extra(1, Units::Protoss_Gateway, 89),
    total(1, Units::Protoss_Assimilator, 89),
    extra(2, Units::Protoss_Zealot, 88),
    total(1, Units::Protoss_Forge, 86),
    extra(2, Units::Protoss_Zealot, 86),
    total(1, Units::Protoss_Cybernetics_Core, 86),
    upgrade(1, Upgrades::Protoss_Ground_Weapons, 85),
    extra(3, Units::Protoss_Zealot, 84),
    total(1, Units::Protoss_Citadel_of_Adun, 84),
};

// These follow the shared table, whose last priority is 84, and run from 83 down to 78.
constexpr OpeningStep kAgainstTerranThen[] = {
    total(1, Units::Protoss_Templar_Archives, 83),
    extra(1, Units::Protoss_Dark_Templar, 83),
    upgrade(1, Upgrades::Leg_Enhancements, 82),
    extra(4, Units::Protoss_Zealot, 82),
    extra(2, Units::Protoss_Dark_Templar, 82),
    extra(4, Units::Protoss_Zealot, 82),
    extra(1, Units::Protoss_Gateway, 82),
    extra(3, Units::Protoss_Zealot, 81),
    extra(4, Units::Protoss_Dragoon, 80),
    extra(4, Units::Protoss_Dragoon, 78),
};

// Against Zerg the tail is shorter: five steps from 83 down to 78.
constexpr OpeningStep kAgainstZergThen[] = {
    upgrade(1, Upgrades::Leg_Enhancements, 83),
    extra(1, Units::Protoss_Gateway, 83),
    extra(7, Units::Protoss_Zealot, 82),
    extra(4, Units::Protoss_Dragoon, 81),
    extra(4, Units::Protoss_Dragoon, 78),
};

}  // namespace

// Step counts: 13 against Protoss, 21 against Terran and 16 against Zerg; any other race gets only
// the first Gateway.
std::vector<OpeningStep> openingSteps(BWAPI::Race opponent) {
  std::vector<OpeningStep> steps = {kFirstGateway};
  // Generic, so it accepts tables of different lengths; each is appended whole and in order.
  auto append = [&steps](const auto& table) {
    steps.insert(steps.end(), std::begin(table), std::end(table));
  };
  if (opponent == BWAPI::Races::Protoss) {
    append(kAgainstProtoss);
  } else if (opponent == BWAPI::Races::Terran) {
    append(kAgainstTerranOrZergFirst);
    append(kAgainstTerranThen);
  } else if (opponent == BWAPI::Races::Zerg) {
    append(kAgainstTerranOrZergFirst);
    append(kAgainstZergThen);
  }
  return steps;
}

// A fresh list is built on each call, so queueing twice sends every request twice.
void queueOpening(BuildPlanner& planner, BWAPI::Race opponent) {
  for (const OpeningStep& step : openingSteps(opponent)) {
    switch (step.call) {
      case Call::Total:
        planner.requestTotal(step.count, step.type, step.priority, BWAPI::TilePositions::None);
        break;
      case Call::Extra:
        planner.requestExtra(step.count, step.type, step.priority, BWAPI::TilePositions::None);
        break;
      case Call::Upgrade:
        // Here step.count holds the upgrade level.
        planner.requestUpgrade(step.count, step.upgrade, step.priority);
        break;
    }
  }
}
