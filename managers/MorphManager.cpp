/*
 * Keeps a target queue per source type, bids on completed sources that have targets, gives an
 * offered unit a target in take, and drives held units in update until they reach it.
 * pendingCounts rises on queueing and falls only when a morph is seen finished; requeue puts a
 * target back at the front without changing the count.
 */
#include "managers/MorphManager.h"

#include <iterator>

#include "host/Game.h"
#include "host/Player.h"
#include "host/Unit.h"
#include "managers/CanProduceWith.h"
#include "util/TheGame.h"

namespace {

BWAPI::UnitType sourceTypeOf(BWAPI::UnitType target) { return target.whatBuilds().first; }

}  // namespace

MorphManager::MorphManager(Arbitrator::BidEngine* arbitrator) : arbitrator(arbitrator) {
  for (BWAPI::UnitType type : BWAPI::UnitTypes::allUnitTypes()) pendingCounts[type] = 0;
}

bool MorphManager::queueMorph(BWAPI::UnitType type) {
  const BWAPI::UnitType source = sourceTypeOf(type);
  // Larva and building-to-building cases pass; a target is refused when its first builder is a
  // unit while the target is a building, or the reverse.
  if (source.isBuilding() != type.isBuilding()) return false;
  queues[source].push_back(type);
  ++pendingCounts[type];
  return true;
}

int MorphManager::pendingCount(BWAPI::UnitType type) const {
  auto it = pendingCounts.find(type);
  return it == pendingCounts.end() ? 0 : it->second;
}

BWAPI::UnitType MorphManager::currentProductOf(BWAPI::Unit* unit) const {
  auto it = morphing.find(unit);
  return it == morphing.end() ? BWAPI::UnitTypes::None : it->second;
}

std::list<BWAPI::UnitType> MorphManager::queueOf(BWAPI::UnitType sourceType) const {
  auto it = queues.find(sourceType);
  return it == queues.end() ? std::list<BWAPI::UnitType>{} : it->second;
}

void MorphManager::requeue(BWAPI::UnitType target) {
  queues[sourceTypeOf(target)].push_front(target);
}

void MorphManager::dropUnit(BWAPI::Unit* unit) {
  auto it = morphing.find(unit);
  if (it == morphing.end()) return;
  requeue(it->second);
  morphing.erase(it);
}

void MorphManager::onRevoke(BWAPI::Unit* unit, double) {
  auto it = morphing.find(unit);
  if (it == morphing.end()) return;
  // over: the unit already has its target type and is no longer morphing, so the target is not put
  // back.
  const bool over = unit->getType() == it->second && !unit->isMorphing();
  if (!over) requeue(it->second);
  morphing.erase(it);
}

std::string MorphManager::getName() const { return "Morph Manager"; }

std::string MorphManager::getShortName() const { return "Morph"; }

void MorphManager::onOffer(std::set<BWAPI::Unit*> units) {
  for (BWAPI::Unit* unit : units) {
    if (take(unit)) continue;
    // A declined unit loses its bid; the next update bids again while its source queue is not
    // empty.
    arbitrator->decline(this, unit, 0.0);
    arbitrator->removeBid(this, unit);
  }
}

bool MorphManager::take(BWAPI::Unit* unit) {
  auto queue = queues.find(unit->getType());
  const BWAPI::Player* self = theGame->self();
  if (queue == queues.end() || !self) return false;
  for (auto target = queue->second.begin(); target != queue->second.end(); ++target) {
    if (!canProduceWith(unit, *target)) {
      // A target waiting for money blocks the ones behind it.
      if (self->minerals() < target->mineralPrice() || self->gas() < target->gasPrice())
        return false;
      // An affordable target that still cannot be produced is skipped, and the next one is tried.
      continue;
    }
    if (!arbitrator->accept(this, unit)) return false;
    arbitrator->setBid(this, unit, kAcceptedSourceBid);
    morphing[unit] = *target;
    queue->second.erase(target);
    return true;
  }
  return false;
}

void MorphManager::update() {
  const BWAPI::Player* self = theGame->self();
  if (!self) return;
  for (BWAPI::Unit* unit : self->getUnits()) {
    if (!unit->isCompleted() || morphing.count(unit)) continue;
    auto queue = queues.find(unit->getType());
    if (queue == queues.end() || queue->second.empty()) continue;
    arbitrator->setBid(this, unit, kSourceBid);
  }

  for (auto it = morphing.begin(); it != morphing.end();) {
    // next is taken before a possible erase so that the loop stays valid.
    auto next = std::next(it);
    BWAPI::Unit* unit = it->first;
    const BWAPI::UnitType target = it->second;
    if (unit->isCompleted()) {
      if (unit->getType() == target) {
        arbitrator->removeBid(this, unit);
        --pendingCounts[target];
        morphing.erase(it);
      } else if (theGame->canMake(nullptr, target)) {
        unit->morph(target);
      }
    }
    it = next;
  }
}
