/*
 * Keeps completed combat units posted at the own border chokepoints and sends idle attackers at
 * enemies near own buildings. placeBids bids for every completed unit that is not a worker,
 * building, Egg or Larva, and accepted units enter defenders as unposted. update reads the border
 * from the frontier tracker and sends the unposted defenders, or all of them when the border
 * changed, to the chokepoints in turn. defendBases runs on its own period; once threats are gone,
 * the defenders it sent are marked unposted, so the next update posts them again.
 */
#include "managers/DefenseManager.h"

#include "host/Game.h"
#include "host/Player.h"
#include "host/Unit.h"
#include "host/UnitType.h"
#include "managers/FrontierTracker.h"
#include "terrain/Chokepoint.h"
#include "util/TheGame.h"
#include "util/UnitSet.h"

namespace {

// Completed, and neither a worker, a building, an Egg nor a Larva.
bool isCandidate(const BWAPI::Unit* unit) {
  const BWAPI::UnitType type = unit->getType();
  return unit->isCompleted() && !type.isWorker() && !type.isBuilding() &&
         type != BWAPI::UnitTypes::Zerg_Egg && type != BWAPI::UnitTypes::Zerg_Larva;
}

// Armed enemy units, neither workers nor buildings, within the radius of an own building.
UnitSet threatsToBases(double radius) {
  const UnitSet armed = filterUnitsWhere(getEnemyUnits(), [](BWAPI::Unit* unit) {
    return unitMatches(unit, UnitFilterCode::CanAttack) &&
           !unitMatches(unit, UnitFilterCode::IsWorker) &&
           !unitMatches(unit, UnitFilterCode::IsBuilding);
  });
  const UnitSet buildings = getOwnUnitsMatching(UnitFilterCode::IsBuilding);
  UnitSet threats;
  for (BWAPI::Unit* building : buildings)
    for (BWAPI::Unit* enemy : armed)
      if (enemy->getDistanceToUnit(building) <= radius) threats.insert(enemy);
  return threats;
}

BWAPI::Unit* nearestOf(const UnitSet& units, const BWAPI::Unit* to) {
  BWAPI::Unit* nearest = nullptr;
  double best = 0.0;
  for (BWAPI::Unit* unit : units) {
    const double distance = to->getDistanceToUnit(unit);
    // Ties keep the unit seen first; an empty set gives null.
    if (!nearest || distance < best) nearest = unit, best = distance;
  }
  return nearest;
}

}  // namespace

DefenseManager::DefenseManager(Arbitrator::BidEngine* arbitrator) : arbitrator(arbitrator) {}

std::string DefenseManager::getName() const { return "Defense Manager"; }

std::string DefenseManager::getShortName() const { return "Def"; }

void DefenseManager::onOffer(std::set<BWAPI::Unit*> units) {
  for (BWAPI::Unit* unit : units)
    if (arbitrator->accept(this, unit)) defenders.emplace(unit, kUnposted);  // kept if known
}

void DefenseManager::onRevoke(BWAPI::Unit* unit, double) {
  defenders.erase(unit);
  responders_.erase(unit);
}

void DefenseManager::update() {
  placeBids();

  static const std::set<ZEMT::Chokepoint*> kNoBorder;
  const std::set<ZEMT::Chokepoint*>& border =
      frontier ? frontier->ownBorderChokepoints() : kNoBorder;
  const bool changed = border != seenChokepoints_;
  if (changed) {
    seenChokepoints_ = border;
    chokepointList_.assign(seenChokepoints_.begin(), seenChokepoints_.end());
  }
  if (chokepointList_.empty()) return;

  // Every update starts from the first post; only a change spreads the whole group.
  std::size_t index = 0;
  for (auto& [unit, posted] : defenders) {
    // Example: with 3 chokepoints and an unchanged border, two new defenders go to posts 0 and 1,
    // whatever posts earlier ones hold.
    if (posted != kUnposted && !changed) continue;
    unit->attackPosition(chokepointList_[index]->getCenter());
    index = (index + 1) % chokepointList_.size();
    posted = kPosted;
  }
}

void DefenseManager::defendBases() {
  // Runs only on frames that are multiples of kDefendPeriod, and never without an own player.
  if (!theGame->self() || theGame->getFrameCount() % kDefendPeriod != 0) return;
  const UnitSet threats = threatsToBases(kThreatRadiusPx);
  if (threats.empty()) {
    // The bases are safe: those who went are posted anew.
    for (BWAPI::Unit* unit : responders_)
      if (auto found = defenders.find(unit); found != defenders.end()) found->second = kUnposted;
    responders_.clear();
    return;
  }
  // Any idle own attacker is sent, not just accepted defenders; marking responders unposted later
  // affects only those in defenders.
  const UnitSet idle =
      filterUnits(filterUnits(filterNonBuildingNonWorker(getOwnUnits()), UnitFilterCode::IsIdle),
                  UnitFilterCode::CanAttack);
  for (BWAPI::Unit* unit : idle) {
    // A refused order is tried again on the next period.
    if (unit->attackPosition(nearestOf(threats, unit)->getPosition())) responders_.insert(unit);
  }
}

void DefenseManager::placeBids() {
  const BWAPI::Player* self = theGame->self();
  if (!self) return;
  for (BWAPI::Unit* unit : self->getUnits())
    if (isCandidate(unit)) arbitrator->setBid(this, unit, kDefenderBid);
}
