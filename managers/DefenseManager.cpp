#include "managers/DefenseManager.h"

#include "host/Game.h"
#include "host/Player.h"
#include "host/Unit.h"
#include "host/UnitType.h"
#include "managers/FrontierTracker.h"
#include "terrain/Chokepoint.h"
#include "util/TheGame.h"

namespace {

// Completed, and neither a worker, a building, an Egg nor a Larva.
bool isCandidate(const BWAPI::Unit* unit) {
  const BWAPI::UnitType type = unit->getType();
  return unit->isCompleted() && !type.isWorker() && !type.isBuilding() &&
         type != BWAPI::UnitTypes::Zerg_Egg && type != BWAPI::UnitTypes::Zerg_Larva;
}

}  // namespace

DefenseManager::DefenseManager(Arbitrator::BidEngine* arbitrator) : arbitrator(arbitrator) {}

std::string DefenseManager::getName() const { return "Defense Manager"; }

std::string DefenseManager::getShortName() const { return "Def"; }

void DefenseManager::onOffer(std::set<BWAPI::Unit*> units) {
  for (BWAPI::Unit* unit : units)
    if (arbitrator->accept(this, unit)) defenders.emplace(unit, kUnposted);  // kept if known
}

void DefenseManager::onRevoke(BWAPI::Unit* unit, double) { defenders.erase(unit); }

void DefenseManager::update() {
  placeBids();

  const std::set<ZEMT::Chokepoint*> border =
      frontier ? frontier->ownBorderChokepoints() : std::set<ZEMT::Chokepoint*>{};
  const bool changed = border != seenChokepoints_;
  if (changed) {
    seenChokepoints_ = border;
    chokepointList_.assign(seenChokepoints_.begin(), seenChokepoints_.end());
  }
  if (chokepointList_.empty()) return;

  // Every update starts from the first post; only a change spreads the whole group.
  std::size_t index = 0;
  for (auto& [unit, posted] : defenders) {
    if (posted != kUnposted && !changed) continue;
    unit->attackPosition(chokepointList_[index]->getCenter());
    index = (index + 1) % chokepointList_.size();
    posted = kPosted;
  }
}

void DefenseManager::placeBids() {
  const BWAPI::Player* self = theGame->self();
  if (!self) return;
  for (BWAPI::Unit* unit : self->getUnits())
    if (isCandidate(unit)) arbitrator->setBid(this, unit, kDefenderBid);
}
