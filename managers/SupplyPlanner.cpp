/*
 * Decides at intervals whether to request one more supply provider. For every builder slot it
 * takes the largest supply that any unit the slot could start within two provider build times
 * would use. It requests a provider when planned supply does not exceed the used supply plus that
 * sum. supplyReadyFrame answers when a supply total is reached.
 */
#include "managers/SupplyPlanner.h"

#include <algorithm>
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

// The horizon of a check, in build times of the provider.
constexpr int kHorizonBuildTimes = 2;

}  // namespace

void SupplyPlanner::update() {
  const int now = theGame->getFrameCount();
  // lastCheckFrame is set before the planner and player checks, so even a missing planner waits a
  // full interval.
  if (now < lastCheckFrame + kCheckIntervalFrames) return;
  lastCheckFrame = now;

  const BWAPI::Player* self = theGame->self();
  if (!planner || !self) return;
  const BWAPI::UnitType provider = self->getRace().getSupplyProvider();
  if (provider == BWAPI::UnitTypes::None || provider == BWAPI::UnitTypes::Unknown) return;
  const int buildFrames = provider.buildTime();
  // For example, a provider built in 600 frames, checked at frame 1000, gives a horizon of 2200.
  const int horizon = now + kHorizonBuildTimes * buildFrames;

  int needHalf = 0;
  for (BuilderSlot* slot : planner->allSlots()) {
    int most = 0;
    // What the slot could start were the supply there: that is the supply it could use.
    for (BWAPI::UnitType type : planner->unitsStartableIfSupplied(*slot, horizon))
      most = std::max(most, supplyNeedOf(type, slot->type(), buildFrames));
    needHalf += most;
  }

  const int planned = plannedSupply();
  if (planned <= self->supplyUsed() + needHalf)
    planner->requestExtra(1, provider, kProviderPriority, BWAPI::TilePositions::None);
}

int SupplyPlanner::supplyNeedOf(BWAPI::UnitType type, BWAPI::UnitType slotType,
                                int providerBuildFrames) {
  int needHalf = type.supplyRequired();
  if (type.spawnsTwoPerEgg()) needHalf *= 2;
  // A non-Zerg slot's unit that builds faster than the provider counts twice. For example,
  // supplyRequired 2 becomes 4, or 8 if it also spawns two per egg.
  if (type.buildTime() < providerBuildFrames && slotType.getRace() != BWAPI::Races::Zerg)
    needHalf *= 2;
  return needHalf;
}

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
  // Returns now when the current total already suffices. Returns -1 without a player, or when
  // providers under construction never reach the amount.
  if (total >= amountHalf) return now;

  // Supply that the providers under construction add, by the frame they are done.
  std::map<int, int> incoming;
  for (BWAPI::Unit* unit : self->getUnits())
    if (unit->exists() && !unit->isCompleted() && unit->getType().supplyProvided() > 0)
      incoming[now + unit->getRemainingBuildTime()] += unit->getType().supplyProvided();
  // The map orders completion frames, so the first frame whose running total reaches the amount is
  // returned.
  for (const auto& [frame, supply] : incoming) {
    total += supply;
    if (total >= amountHalf) return frame;
  }
  return -1;
}
