#include "managers/SupplyPlanner.h"

#include <map>

#include "host/Game.h"
#include "host/Player.h"
#include "host/Unit.h"
#include "managers/BuildPlanner.h"
#include "util/TheGame.h"

namespace {

// Providers counted as the planner plans them.
constexpr BWAPI::UnitType kPlannedProviders[] = {BWAPI::UnitTypes::Terran_Supply_Depot,
                                                 BWAPI::UnitTypes::Protoss_Pylon,
                                                 BWAPI::UnitTypes::Zerg_Overlord};
// Resource depots, counted as they stand.
constexpr BWAPI::UnitType kDepots[] = {
    BWAPI::UnitTypes::Terran_Command_Center, BWAPI::UnitTypes::Protoss_Nexus,
    BWAPI::UnitTypes::Zerg_Hatchery, BWAPI::UnitTypes::Zerg_Lair, BWAPI::UnitTypes::Zerg_Hive};

}  // namespace

int SupplyPlanner::plannedSupply() const {
  int supply = 0;
  if (planner)
    for (BWAPI::UnitType provider : kPlannedProviders)
      supply += planner->plannedCount(provider) * provider.supplyProvided();
  if (const BWAPI::Player* self = theGame->self())
    for (BWAPI::UnitType depot : kDepots)
      supply += self->allUnitCount(depot) * depot.supplyProvided();
  return supply;
}

int SupplyPlanner::supplyReadyFrame(int amountHalf) const {
  const BWAPI::Player* self = theGame->self();
  if (!self) return -1;
  const int now = theGame->getFrameCount();
  int total = self->supplyTotal();
  if (total >= amountHalf) return now;

  // Supply that the providers under construction add, by the frame they are done.
  std::map<int, int> incoming;
  for (BWAPI::Unit* unit : self->getUnits())
    if (unit->exists() && !unit->isCompleted() && unit->getType().supplyProvided() > 0)
      incoming[now + unit->getRemainingBuildTime()] += unit->getType().supplyProvided();
  for (const auto& [frame, supply] : incoming) {
    total += supply;
    if (total >= amountHalf) return frame;
  }
  return -1;
}
