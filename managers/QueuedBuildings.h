#pragma once

#include <iterator>
#include <list>
#include <map>

#include "arbitrator/BidEngine.h"
#include "host/Game.h"
#include "host/Player.h"
#include "host/Unit.h"
#include "host/UnitType.h"
#include "util/TheGame.h"

class BuildSiteFinder;

// Steps shared by the managers that keep a queue of items per building type and hold a
// building while it works on one item (production, techs, upgrades).

// Bids `bid` for `controller` on every completed own unit of a type whose queue is not empty,
// the ones the controller holds included. Nothing when there is no own player.
template <class Item>
void bidOnQueuedTypes(Arbitrator::BidEngine* arbitrator, Arbitrator::UnitController* controller,
                      const std::map<BWAPI::UnitType, std::list<Item>>& queues, double bid) {
  const BWAPI::Player* self = theGame->self();
  if (!self) return;
  for (BWAPI::Unit* unit : self->getUnits()) {
    if (!unit->isCompleted()) continue;
    auto queue = queues.find(unit->getType());
    if (queue == queues.end() || queue->second.empty()) continue;
    arbitrator->setBid(controller, unit, bid);
  }
}

// One frame of every held building: work(building, item) returns false when the building is
// let go, and it leaves `held`.
template <class Item, class Work>
void workHeldBuildings(std::map<BWAPI::Unit*, Item>& held, Work work) {
  for (auto it = held.begin(); it != held.end();) {
    auto next = std::next(it);
    if (!work(it->first, it->second)) held.erase(it);
    it = next;
  }
}

// An idle lifted building lands at the first site the finder gives from the tile below its
// own. Nothing without a finder, while it is busy, or when no site is found.
void landLiftedBuilding(BWAPI::Unit* building, BuildSiteFinder* siteFinder);
