/*
 * Hands queued upgrade levels to upgrader buildings through the bid engine and drives each held
 * building until the player reaches the level. queueUpgrade appends (upgrade, level) items per
 * upgrader type and raises plannedLevels. update bids on buildings of queued types, onOffer lets
 * take move the first startable item into upgrading, and work orders the upgrade or waits on it
 * each frame. dropUnit, also reached through onRevoke, puts an unreached item back at its queue
 * front; plannedLevels is never lowered, so a requeued item keeps its level.
 */
#include "managers/UpgradeManager.h"

#include "host/Game.h"
#include "host/Player.h"
#include "host/Unit.h"
#include "managers/QueuedBuildings.h"
#include "util/TheGame.h"

namespace {

BWAPI::UnitType upgraderOf(BWAPI::UpgradeType upgrade) { return upgrade.whatUpgrades(); }

// The player has the item's level (no player: not yet).
bool levelReached(const UpgradeItem& item) {
  const BWAPI::Player* self = theGame->self();
  // The >= test also counts a level the player passed another way: an item of level 2 is reached
  // when the player stands at 3.
  return self && self->getUpgradeLevel(item.upgrade) >= item.level;
}

}  // namespace

UpgradeManager::UpgradeManager(Arbitrator::BidEngine* arbitrator) : arbitrator(arbitrator) {
  // Every upgrade type starts at 0; levels the player already owns are not counted.
  for (BWAPI::UpgradeType upgrade : BWAPI::UpgradeTypes::allUpgradeTypes())
    plannedLevels[upgrade] = 0;
}

void UpgradeManager::setSiteFinder(BuildSiteFinder* finder) { siteFinder = finder; }

bool UpgradeManager::queueUpgrade(BWAPI::UpgradeType upgrade) {
  // Example: planned level 2 and maxRepeats 3 give next 3, which is queued; the following call
  // gives 4 > 3 and is refused. The first call for an upgrade queues level 1 even when the player
  // has it.
  const int next = plannedLevel(upgrade) + 1;
  if (next > upgrade.maxRepeats() || upgraderOf(upgrade) == BWAPI::UnitTypes::None) return false;
  queues[upgraderOf(upgrade)].push_back({upgrade, next});
  plannedLevels[upgrade] = next;
  return true;
}

int UpgradeManager::plannedLevel(BWAPI::UpgradeType upgrade) const {
  auto it = plannedLevels.find(upgrade);
  return it == plannedLevels.end() ? 0 : it->second;
}

void UpgradeManager::dropUnit(BWAPI::Unit* unit) {
  auto it = upgrading.find(unit);
  if (it == upgrading.end()) return;
  const UpgradeItem item = it->second;
  // Front of the queue, so the item is the next one a building of that type gets.
  if (!levelReached(item)) queues[upgraderOf(item.upgrade)].push_front(item);
  upgrading.erase(it);
}

std::list<UpgradeItem> UpgradeManager::queueOf(BWAPI::UnitType upgraderType) const {
  auto it = queues.find(upgraderType);
  return it == queues.end() ? std::list<UpgradeItem>{} : it->second;
}

UpgradeItem UpgradeManager::itemOf(BWAPI::Unit* building) const {
  auto it = upgrading.find(building);
  return it == upgrading.end() ? UpgradeItem{} : it->second;
}

void UpgradeManager::onRevoke(BWAPI::Unit* unit, double) { dropUnit(unit); }

std::string UpgradeManager::getName() const { return "Upgrade Manager"; }

void UpgradeManager::onOffer(std::set<BWAPI::Unit*> units) {
  for (BWAPI::Unit* unit : units) {
    if (take(unit)) continue;
    arbitrator->decline(this, unit, 0.0);
    arbitrator->removeBid(this, unit);
  }
}

bool UpgradeManager::isHeldElsewhere(BWAPI::UpgradeType upgrade) const {
  for (const auto& [building, item] : upgrading)
    if (item.upgrade == upgrade) return true;
  return false;
}

bool UpgradeManager::take(BWAPI::Unit* building) {
  auto queue = queues.find(building->getType());
  // No idle check here: a busy building may be taken, and work cancels its other upgrade or
  // research before ordering this one.
  if (queue == queues.end()) return false;
  for (auto item = queue->second.begin(); item != queue->second.end(); ++item) {
    // One building per upgrade: the host works on one level at a time, so a second one
    // would only wait for the first.
    if (isHeldElsewhere(item->upgrade) || !theGame->canUpgrade(building, item->upgrade)) continue;
    // When the engine refuses, queue and holdings stay unchanged and onOffer declines the
    // building.
    if (!arbitrator->accept(this, building)) return false;
    arbitrator->setBid(this, building, kAcceptedUpgraderBid);
    upgrading[building] = *item;
    // The item was copied into upgrading first; the return right after keeps the erased iterator
    // from being advanced.
    queue->second.erase(item);
    return true;
  }
  return false;
}

void UpgradeManager::update() {
  // Held buildings too: their 100 falls back to 50 while more items of their type wait.
  bidOnQueuedTypes(arbitrator, this, queues, kUpgraderBid);
  workHeldBuildings(upgrading, [this](BWAPI::Unit* building, const UpgradeItem& item) {
    return work(building, item);
  });
}

bool UpgradeManager::work(BWAPI::Unit* building, const UpgradeItem& item) {
  if (building->isUpgrading()) {
    if (building->getUpgrade() != item.upgrade) building->cancelUpgrade();
    return true;
  }
  // This check comes after isUpgrading, so a building still upgrading is kept until the upgrade
  // ends.
  if (levelReached(item)) {
    arbitrator->removeBid(this, building);
    return false;
  }
  if (building->isLifted()) {
    landLiftedBuilding(building, siteFinder);
    return true;
  }
  // The upgrade is ordered only from a building that neither upgrades nor researches, so one step
  // is taken per frame: land, then cancel research, then order.
  if (building->isResearching()) {
    building->cancelResearch();
    return true;
  }
  if (theGame->canUpgrade(building, item.upgrade)) building->upgrade(item.upgrade);
  return true;
}
