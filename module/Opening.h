#pragma once

#include <vector>

#include "host/Race.h"
#include "host/UnitType.h"
#include "host/UpgradeType.h"

class BuildPlanner;

// The opening: the prioritised requests the bot files with the planner at the start of a
// game, chosen by the race it plays against. Everything later comes from the strategy script.

// One call of an opening on the planner. Unit calls seed at the own start location.
struct OpeningStep {
  enum class Call {
    Total,    // keep count units of the type at the priority
    Extra,    // count more units of the type at the priority
    Upgrade,  // the upgrade up to level count
  };
  Call call;
  BWAPI::UnitType type = BWAPI::UnitTypes::None;        // None for an upgrade
  BWAPI::UpgradeType upgrade = BWAPI::UpgradeTypes::None;  // None for a unit call
  int count = 0;                                         // units, or the upgrade's level
  int priority = 0;
};

// The opening against the race, in the order of its calls: one Gateway first for every race,
// then the race's own table. Terran, Zerg and Protoss have one; any other race gets only the
// Gateway.
std::vector<OpeningStep> openingSteps(BWAPI::Race opponent);

// Files the opening against the race with the planner, in order.
void queueOpening(BuildPlanner& planner, BWAPI::Race opponent);
