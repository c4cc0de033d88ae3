/*
 * Hands queued techs to researcher buildings through the bid engine and drives each held building
 * until the player has its tech. queueResearch fills one queue per researcher type. update bids on
 * buildings of queued types, onOffer lets take move the first startable tech from its queue into
 * researching, and work orders the research or waits on it each frame. dropUnit, also reached
 * through onRevoke, puts an unfinished tech back at its queue front, so losing a building never
 * loses a queued tech.
 */
#include "managers/TechManager.h"

#include "host/Game.h"
#include "host/Player.h"
#include "host/Unit.h"
#include "managers/QueuedBuildings.h"
#include "util/TheGame.h"

namespace {

BWAPI::UnitType researcherOf(BWAPI::TechType tech) { return tech.whatResearches(); }

}  // namespace

TechManager::TechManager(Arbitrator::BidEngine* arbitrator) : arbitrator(arbitrator) {}

void TechManager::setSiteFinder(BuildSiteFinder* finder) { siteFinder = finder; }

bool TechManager::queueResearch(BWAPI::TechType tech) {
  // None and Unknown are refused before whatResearches is asked, so no queue is ever made for
  // them.
  if (tech == BWAPI::TechTypes::None || tech == BWAPI::TechTypes::Unknown) return false;
  const BWAPI::UnitType researcher = researcherOf(tech);
  if (researcher == BWAPI::UnitTypes::None) return false;  // nobody researches it
  // operator[] creates the queue the first time a researcher type is seen.
  queues[researcher].push_back(tech);
  plannedTechs_.insert(tech);
  return true;
}

void TechManager::dropUnit(BWAPI::Unit* unit) {
  auto it = researching.find(unit);
  if (it == researching.end()) return;
  const BWAPI::TechType tech = it->second;
  const BWAPI::Player* self = theGame->self();
  // Without a player the tech is requeued too; the front, not the back, makes it the next tech a
  // building of that type gets.
  if (!self || !self->hasResearched(tech)) queues[researcherOf(tech)].push_front(tech);
  researching.erase(it);
}

std::list<BWAPI::TechType> TechManager::queueOf(BWAPI::UnitType researcherType) const {
  auto it = queues.find(researcherType);
  return it == queues.end() ? std::list<BWAPI::TechType>{} : it->second;
}

BWAPI::TechType TechManager::techOf(BWAPI::Unit* building) const {
  auto it = researching.find(building);
  return it == researching.end() ? BWAPI::TechTypes::None : it->second;
}

void TechManager::onRevoke(BWAPI::Unit* unit, double) { dropUnit(unit); }

std::string TechManager::getName() const { return "Tech Manager"; }

void TechManager::onOffer(std::set<BWAPI::Unit*> units) {
  for (BWAPI::Unit* unit : units) {
    // A building that takes nothing is declined and its bid removed; the next update bids again
    // while its type still has queued techs.
    if (take(unit)) continue;
    arbitrator->decline(this, unit, 0.0);
    arbitrator->removeBid(this, unit);
  }
}

bool TechManager::isHeldElsewhere(BWAPI::TechType tech) const {
  for (const auto& [building, heldTech] : researching)
    if (heldTech == tech) return true;
  return false;
}

bool TechManager::take(BWAPI::Unit* building) {
  auto queue = queues.find(building->getType());
  // A busy building is not taken: the queue stays unchanged and onOffer declines it.
  if (queue == queues.end() || !building->isIdle()) return false;
  for (auto tech = queue->second.begin(); tech != queue->second.end(); ++tech) {
    // One building per tech: a second one would only wait, or pay twice on a host that
    // let two orders through.
    if (isHeldElsewhere(*tech) || !theGame->canResearch(building, *tech)) continue;
    // When the engine refuses, queue and holdings stay unchanged and onOffer declines the
    // building.
    if (!arbitrator->accept(this, building)) return false;
    arbitrator->setBid(this, building, kAcceptedResearcherBid);
    researching[building] = *tech;
    // The tech was copied into researching first; the return right after keeps the erased iterator
    // from being advanced.
    queue->second.erase(tech);
    return true;
  }
  return false;
}

void TechManager::update() {
  // Held buildings too: their 100 falls back to 50 while more techs of their type wait.
  bidOnQueuedTypes(arbitrator, this, queues, kResearcherBid);
  workHeldBuildings(researching, [this](BWAPI::Unit* building, BWAPI::TechType tech) {
    return work(building, tech);
  });
}

bool TechManager::work(BWAPI::Unit* building, BWAPI::TechType tech) {
  if (building->isResearching()) {
    // Research of another tech is cancelled; once the building is idle, a later frame orders the
    // held tech.
    if (building->getTech() != tech) building->cancelResearch();
    return true;
  }
  const BWAPI::Player* self = theGame->self();
  // Once the player has the tech, the bid is withdrawn and false tells the caller the building is
  // let go.
  if (self && self->hasResearched(tech)) {
    arbitrator->removeBid(this, building);
    return false;
  }
  if (building->isLifted()) {
    landLiftedBuilding(building, siteFinder);
    return true;
  }
  if (theGame->canResearch(building, tech)) building->research(tech);
  return true;
}
