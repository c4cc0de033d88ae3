/*
 * Decides whether the own player can make a unit type now, optionally with a given producer.
 * canProduceWith runs the builder checks first, then passes every required unit through
 * requirementMet, then checks the required tech. The add-on test comes last and uses the add-on
 * that requiredAddon picked out of the same requirement list. Each test returns false at its first
 * failure.
 */
#include "managers/CanProduceWith.h"

#include "host/Game.h"
#include "host/Player.h"
#include "host/TechType.h"
#include "host/Unit.h"
#include "host/UpgradeType.h"
#include "util/TheGame.h"

namespace {

// How many Interceptors a Carrier, and Scarabs a Reaver, hold without and with the capacity
// upgrade.
constexpr int kCarrierCapacity = 4;
constexpr int kCarrierUpgradedCapacity = 8;
constexpr int kReaverCapacity = 5;
constexpr int kReaverUpgradedCapacity = 10;

bool builderFits(const BWAPI::Player* self, const BWAPI::Unit* builder, BWAPI::UnitType type) {
  if (builder->getPlayer() != self) return false;
  if (builder->getType() != type.whatBuilds().first) return false;
  const int queued = int(builder->getTrainingQueue().size());
  if (builder->getType() == BWAPI::UnitTypes::Protoss_Carrier) {
    const int limit = self->getUpgradeLevel(BWAPI::UpgradeTypes::Carrier_Capacity) > 0
                          ? kCarrierUpgradedCapacity
                          : kCarrierCapacity;
    // Slots count queued units plus those already held: a Carrier with 3 Interceptors and 1
    // queued, without the upgrade, gives 3 + 1 >= 4, so there is no room.
    if (queued + builder->getInterceptorCount() >= limit) return false;
  }
  if (builder->getType() == BWAPI::UnitTypes::Protoss_Reaver) {
    const int limit = self->getUpgradeLevel(BWAPI::UpgradeTypes::Reaver_Capacity) > 0
                          ? kReaverUpgradedCapacity
                          : kReaverCapacity;
    if (queued + builder->getScarabCount() >= limit) return false;
  }
  return true;
}

// The last add-on among the type's required units, in type order; None when it needs none.
BWAPI::UnitType requiredAddon(BWAPI::UnitType type) {
  BWAPI::UnitType addon = BWAPI::UnitTypes::None;
  for (const auto& [required, count] : type.requiredUnits())
    if (required.isAddon()) addon = required;
  return addon;
}

bool requirementMet(const BWAPI::Player* self, BWAPI::UnitType required, int count) {
  if (self->completedUnitCount(required) >= count) return true;
  if (required == BWAPI::UnitTypes::Zerg_Hatchery)
    return self->completedUnitCount(BWAPI::UnitTypes::Zerg_Lair) >= count ||
           self->completedUnitCount(BWAPI::UnitTypes::Zerg_Hive) >= count;
  if (required == BWAPI::UnitTypes::Zerg_Lair)
    return self->completedUnitCount(BWAPI::UnitTypes::Zerg_Hive) >= count;
  return false;
}

}  // namespace

bool canProduceWith(BWAPI::Unit* builder, BWAPI::UnitType type) {
  const BWAPI::Player* self = theGame->self();
  if (!self) return false;
  if (builder && !builderFits(self, builder, type)) return false;

  const BWAPI::UnitType addon = requiredAddon(type);
  for (const auto& [required, count] : type.requiredUnits())
    if (!requirementMet(self, required, count)) return false;

  const BWAPI::TechType tech = type.requiredTech();
  if (tech != BWAPI::TechTypes::None && !self->hasResearched(tech)) return false;

  // The builder's add-on is checked only when that add-on comes from the same producer type as the
  // unit; otherwise only the requirement loop above covers it.
  if (builder && addon != BWAPI::UnitTypes::None &&
      addon.whatBuilds().first == type.whatBuilds().first) {
    const BWAPI::Unit* own = builder->getAddon();
    if (!own || own->getType() != addon) return false;
  }
  return true;
}
