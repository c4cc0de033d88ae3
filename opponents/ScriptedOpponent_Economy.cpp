/*
 * Runs the opponent's economy: it assigns workers to minerals and refineries, trains workers,
 * holds money back, and orders buildings and follows them until they stand. gatherers_ maps each
 * mining worker to its field or refinery. pending_ holds each build from order() until
 * settlePendingBuilds() sees the building placed or drops it. canAfford() subtracts both the
 * spentMinerals_/spentGas_ totals and the price of every pending build, so a request that cannot
 * be paid still calls spend(), which holds the money back from later, cheaper requests.
 * refusedSites_, stuckUntil_, noSiteUntil_ and noGuardSiteUntil_ hold frame deadlines that bar a
 * site, a worker, a type or a depot for a while.
 */
#include "opponents/ScriptedOpponent.h"

#include <algorithm>
#include <iterator>
#include <map>

#include "host/Game.h"
#include "host/Player.h"
#include "host/Unit.h"

using namespace BWAPI;

namespace Sim {

namespace {

constexpr int kMaxWorkers = 60;
constexpr int kWorkersPerRefinery = 3;
// How long a site that a build failed on, or a worker found stuck, stays barred.
constexpr int kRefusedSiteFrames = 2000;
constexpr int kNoSiteFrames = 480;         // a type without a site is not looked for again
constexpr int kBuildGiveUpFrames = 2400;   // a builder that has not placed by then is let go
constexpr int kStuckFrames = 360;          // a builder still this near where it started by then
constexpr double kStuckPx = 48;            // is stuck: let go, and not sent again for a while

}  // namespace

// --- Workers --------------------------------------------------------------------------------------

std::vector<Unit*> ScriptedOpponent::depots() const {
  std::vector<Unit*> result;
  // A morphing depot still counts, so its fields stay in the mining and worker counts.
  for (Unit* unit : self().getUnits())
    if (unit->getType().isResourceDepot() && unit->exists() &&
        (unit->isCompleted() || unit->isMorphing()))
      result.push_back(unit);
  return result;
}

bool ScriptedOpponent::busy(const Unit* worker) const {
  // The scout and any worker with a pending build are kept out of mining and out of new orders.
  if (worker == scout_) return true;
  return std::any_of(pending_.begin(), pending_.end(),
                     [&](const PendingBuild& p) { return p.worker == worker; });
}

void ScriptedOpponent::gatherResources() {
  std::vector<Unit*> bases = depots();
  auto nearBase = [&](const Unit* resource) {
    return std::any_of(bases.begin(), bases.end(), [&](const Unit* depot) {
      return depot->getDistanceToUnit(resource) <= kDepotReachPx;
    });
  };
  std::map<Unit*, int> load;  // workers on each field or refinery by a base
  // Only fields, and completed refineries, within kDepotReachPx of a depot become keys; a gatherer
  // on any other place is dropped below.
  for (Unit* unit : game_->getAllUnits())
    if (unit->getType() == UnitTypes::Resource_Mineral_Field && nearBase(unit)) load[unit] = 0;
  for (Unit* unit : self().getUnits())
    if (unit->getType().isRefinery() && unit->isCompleted() && nearBase(unit)) load[unit] = 0;
  // Drops stale assignments and counts the rest, so load holds live counts before any new worker
  // is sent.
  for (auto it = gatherers_.begin(); it != gatherers_.end();) {
    auto place = load.find(it->second);
    if (place == load.end() || !it->first->exists() || busy(it->first)) {
      it = gatherers_.erase(it);
    } else {
      ++place->second;
      ++it;
    }
  }

  auto refineryShort = [&]() -> Unit* {
    for (auto& [place, count] : load)
      if (place->getType().isRefinery() && count < kWorkersPerRefinery) return place;
    return nullptr;
  };
  // send records the assignment only when the order is accepted, so load never counts a refused
  // order.
  auto send = [&](Unit* worker, Unit* place) {
    if (!worker->rightClickUnit(place)) return;
    gatherers_[worker] = place;
    ++load[place];
  };
  // Idle workers go to a refinery short of workers, else to the field with the fewest.
  for (Unit* worker : self().getUnits()) {
    if (!worker->getType().isWorker() || !worker->isCompleted() || !worker->exists()) continue;
    if (busy(worker) || !worker->isIdle()) continue;
    // An idle worker that still has an entry has stopped working its place, so its count is
    // released before it is sent again.
    auto assigned = gatherers_.find(worker);
    if (assigned != gatherers_.end()) {
      --load[assigned->second];
      gatherers_.erase(assigned);
    }
    if (Unit* refinery = refineryShort()) {
      send(worker, refinery);
      continue;
    }
    Unit* best = nullptr;
    std::pair<int, double> bestKey;
    for (auto& [place, count] : load) {
      if (place->getType().isRefinery()) continue;
      // Fewest workers wins first and distance breaks ties: a field with 1 worker at 300 px beats
      // one with 2 at 50 px.
      std::pair<int, double> key{count, worker->getDistanceToUnit(place)};
      if (!best || key < bestKey) best = place, bestKey = key;
    }
    if (best) send(worker, best);
  }
  // A refinery short of workers takes one from the minerals.
  while (Unit* refinery = refineryShort()) {
    Unit* chosen = nullptr;
    for (auto& [worker, place] : gatherers_) {
      // Workers already on gas, or holding minerals, are not taken.
      if (place->getType().isRefinery() || worker->isCarryingMinerals()) continue;
      if (!chosen || worker->getDistanceToUnit(refinery) < chosen->getDistanceToUnit(refinery))
        chosen = worker;
    }
    if (!chosen) break;
    --load[gatherers_[chosen]];
    gatherers_.erase(chosen);
    Unit* before = refinery;
    send(chosen, refinery);
    if (gatherers_.find(chosen) == gatherers_.end()) {
      load[before] = kWorkersPerRefinery;  // refused: try again next step
    }
  }
}

// Aims for 2 workers per mineral field and 3 per own refinery near a depot, plus 4, capped at 60:
// 8 fields and one refinery give 16 + 3 + 4 = 23. A refinery counts here even while unfinished.
int ScriptedOpponent::workerTarget() const {
  int places = 0;
  std::vector<Unit*> bases = depots();
  for (Unit* unit : game_->getAllUnits()) {
    bool field = unit->getType() == UnitTypes::Resource_Mineral_Field;
    bool refinery = unit->getType().isRefinery() && unit->getPlayer() == game_->self();
    if (!field && !refinery) continue;
    bool near = std::any_of(bases.begin(), bases.end(), [&](const Unit* depot) {
      return depot->getDistanceToUnit(unit) <= kDepotReachPx;
    });
    if (near) places += field ? 2 : kWorkersPerRefinery;
  }
  // A few more for the building site and the base to come.
  return std::min(kMaxWorkers, places + 4);
}

void ScriptedOpponent::makeWorkers() {
  UnitType worker = self().getRace().getWorker();
  // allUnitCount includes workers in training, so queued ones count toward the target.
  int count = self().allUnitCount(worker);
  for (Unit* depot : depots()) {
    // The target is worked out again for each depot, and each ready depot trains at most one
    // worker per call.
    if (count >= workerTarget()) return;
    if (!depot->isCompleted() || depot->isTraining() || !canAfford(worker)) continue;
    if (!depot->train(worker)) continue;
    ++count;
    // Counted in spentMinerals_/spentGas_ so that later canAfford calls leave this money out.
    spend(worker);
  }
}

// Picks the nearest completed worker that is not busy, carrying, constructing, on gas or barred in
// stuckUntil_; nullptr if there is none.
Unit* ScriptedOpponent::freeWorkerNear(Position place) const {
  Unit* best = nullptr;
  for (Unit* unit : self().getUnits()) {
    if (!unit->getType().isWorker() || !unit->isCompleted() || !unit->exists() || busy(unit))
      continue;
    if (unit->isCarryingMinerals() || unit->isCarryingGas() || unit->isConstructing()) continue;
    if (unit->isGatheringGas() || stuckUntil_.count(unit)) continue;
    if (!best || unit->getDistanceToPosition(place) < best->getDistanceToPosition(place))
      best = unit;
  }
  return best;
}

// Same pick, but the worker also leaves gatherers_, so gatherResources no longer counts it.
Unit* ScriptedOpponent::takeWorkerNear(Position place) {
  Unit* worker = freeWorkerNear(place);
  if (worker) gatherers_.erase(worker);
  return worker;
}

// --- Supply and production ----------------------------------------------------------------------

int ScriptedOpponent::supplyUsed() const { return self().supplyUsed(); }

// Counts existing and unfinished units of the type plus orders in pending_, so a rule keyed on
// planned() does not order twice while the worker walks to its site.
int ScriptedOpponent::planned(UnitType type) const {
  int count = self().allUnitCount(type);
  for (const PendingBuild& p : pending_)
    if (p.type == type) ++count;
  return count;
}

int ScriptedOpponent::completed(UnitType type) const { return self().completedUnitCount(type); }

std::vector<Unit*> ScriptedOpponent::mine(UnitType type) const {
  std::vector<Unit*> result;
  for (Unit* unit : self().getUnits())
    if (unit->getType() == type && unit->exists()) result.push_back(unit);
  return result;
}

bool ScriptedOpponent::canAfford(UnitType type) const {
  return canAfford(type.mineralPrice(), type.gasPrice());
}

bool ScriptedOpponent::canAfford(int mineralPrice, int gasPrice) const {
  // Pending builds are still unpaid, so their prices are held back as well.
  int minerals = self().minerals() - spentMinerals_, gas = self().gas() - spentGas_;
  for (const PendingBuild& p : pending_) {
    minerals -= p.type.mineralPrice();
    gas -= p.type.gasPrice();
  }
  return minerals >= mineralPrice && gas >= gasPrice;
}

void ScriptedOpponent::spend(UnitType type) { spend(type.mineralPrice(), type.gasPrice()); }

void ScriptedOpponent::spend(int minerals, int gas) {
  spentMinerals_ += minerals;
  spentGas_ += gas;
}

// Counts every building that can produce, finished or not.
int ScriptedOpponent::producers() const {
  int count = 0;
  for (Unit* unit : self().getUnits())
    if (unit->getType().isBuilding() && unit->getType().canProduce()) ++count;
  return count;
}

void ScriptedOpponent::keepSupplyAhead() {
  // 400 is the game's supply cap in these doubled units (200 as shown to players).
  if (self().supplyTotal() >= 400) return;
  UnitType provider = self().getRace().getSupplyProvider();
  int coming = self().incompleteUnitCount(provider);
  for (const PendingBuild& p : pending_)
    if (p.type == provider) ++coming;
  int free = self().supplyTotal() + coming * provider.supplyProvided() - supplyUsed();
  // With 3 producers the margin is 16 and at most 1 provider may be coming (1 + 3/4 = 1); with 8
  // producers it is 36 and 3.
  int margin = 4 + 4 * producers();
  if (free < margin && coming < 1 + producers() / 4) makeSupply();
}

void ScriptedOpponent::makeSupply() { build(self().getRace().getSupplyProvider()); }

void ScriptedOpponent::trainAt(UnitType producer, UnitType unit) {
  for (Unit* building : mine(producer)) {
    // Every completed, idle building of the producer type starts one unit while the money lasts.
    if (!building->isCompleted() || building->isTraining() || !canAfford(unit)) continue;
    if (game_->canMake(building, unit) && building->train(unit)) spend(unit);
  }
}

void ScriptedOpponent::upgradeAt(UnitType building, UpgradeType upgrade) {
  // Only the first level is ever sought.
  if (self().getUpgradeLevel(upgrade) > 0 || self().isUpgrading(upgrade)) return;
  const int minerals = upgrade.mineralPriceBase(), gas = upgrade.gasPriceBase();
  for (Unit* at : mine(building)) {
    if (!at->isCompleted() || at->isUpgrading() || at->isResearching()) continue;
    // Stops at the first ready building: short of money it holds the price back, an accepted order
    // pays it, and a refused order spends nothing.
    if (!canAfford(minerals, gas) || at->upgrade(upgrade)) spend(minerals, gas);
    return;
  }
}

// --- Buildings ----------------------------------------------------------------------------------

void ScriptedOpponent::settlePendingBuilds() {
  int frame = game_->getFrameCount();
  // Each pending build ends as placed, stuck or given up, tested in that order so a building that
  // stands is never counted as failed.
  for (auto it = pending_.begin(); it != pending_.end();) {
    bool placed = false;
    for (Unit* unit : game_->getUnitsOnTile(it->tile.x, it->tile.y))
      if (unit->getPlayer() == game_->self() && unit->getType() == it->type &&
          unit->getTilePosition() == it->tile)
        placed = true;
    // started waits twice the latency plus a step after the order; after that, a worker that is
    // not constructing has dropped the job.
    bool started = frame > it->frame + 2 * game_->getLatency() + kStepFrames;
    bool gaveUp = !it->worker->exists() || (started && !it->worker->isConstructing()) ||
                  frame > it->frame + kBuildGiveUpFrames;
    // Stuck means: after kStuckFrames the worker is still within 48 px of where it was ordered and
    // more than 96 px from the site's centre.
    bool stuck = it->worker->exists() && frame > it->frame + kStuckFrames &&
                 it->worker->getDistanceToPosition(it->from) < kStuckPx &&
                 it->worker->getDistanceToPosition(centreOf(it->tile, it->type)) > kStuckPx * 2;
    if (placed) {
      it = pending_.erase(it);
    } else if (stuck) {
      // The stuck worker is barred, not the site; freeWorkerNear skips it until the deadline.
      stuckUntil_[it->worker] = frame + kRefusedSiteFrames;
      it->worker->stop();
      it = pending_.erase(it);
    } else if (gaveUp) {
      // A given-up site is barred from siteAround, guardFits and expandOnce for
      // kRefusedSiteFrames.
      refusedSites_[it->tile] = frame + kRefusedSiteFrames;
      if (it->worker->exists() && it->worker->isConstructing()) it->worker->stop();
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
  // Expired bars are dropped only after the pending builds are settled.
  for (auto it = refusedSites_.begin(); it != refusedSites_.end();)
    it = it->second <= frame ? refusedSites_.erase(it) : std::next(it);
  for (auto it = stuckUntil_.begin(); it != stuckUntil_.end();)
    it = it->second <= frame ? stuckUntil_.erase(it) : std::next(it);
}

bool ScriptedOpponent::build(UnitType type) {
  auto noSite = noSiteUntil_.find(type);
  // A type that found no site recently is not looked for until its deadline.
  if (noSite != noSiteUntil_.end() && noSite->second > game_->getFrameCount()) return false;
  if (!canAfford(type)) {
    spend(type);  // saved for: nothing cheaper is bought before it
    return false;
  }
  Unit* worker = freeWorkerNear(home_);
  if (!worker) return false;
  TilePosition site = siteFor(type, worker);
  // Finding no site bars the type for kNoSiteFrames.
  if (site == TilePositions::None) noSiteUntil_[type] = game_->getFrameCount() + kNoSiteFrames;
  return site != TilePositions::None && order(worker, site, type);
}

bool ScriptedOpponent::order(Unit* worker, TilePosition tile, UnitType type) {
  // Only an accepted order takes the worker off mining and joins pending_; the start position is
  // kept for the stuck test.
  if (!worker->build(tile, type)) return false;
  gatherers_.erase(worker);
  pending_.push_back({type, worker, tile, game_->getFrameCount(), worker->getPosition()});
  return true;
}

void ScriptedOpponent::expandOnce() {
  UnitType depot = self().getRace().getCenter();
  // The expansion is chosen once and then kept.
  if (!expansion_) expansion_ = map_.nearestExpansion();
  if (!expansion_) return;
  // Nothing is done while a depot build is pending, or while any own depot already stands within
  // reach of the expansion centre.
  for (const PendingBuild& p : pending_)
    if (p.type == depot) return;
  for (Unit* unit : self().getUnits())
    if (unit->getType().isResourceDepot() &&
        unit->getPosition().getDistance(expansion_->centre) < kDepotReachPx)
      return;
  if (!canAfford(depot)) {
    spend(depot);  // saved for
    return;
  }
  Unit* worker = freeWorkerNear(expansion_->centre);
  if (!worker) return;
  TilePosition site = OpponentMap::depotSite(*game_, worker, *expansion_, depot);
  // A recently refused depot site is not tried again.
  if (site != TilePositions::None && !refusedSites_.count(site)) order(worker, site, depot);
}
// --- Detection ----------------------------------------------------------------------------------

bool ScriptedOpponent::wantsDetection() const {
  return cloakedSuspected_ || game_->getFrameCount() >= kDetectionFrame;
}

// A depot is guarded by an own unit of kind within kNearDepotPx (only unfinished ones when
// unfinishedOnly is set), or by a pending one within kGuardReachTiles of its footprint.
bool ScriptedOpponent::guarded(const Unit* depot, UnitType kind, bool unfinishedOnly) const {
  if (kind == UnitTypes::None) return false;
  for (Unit* unit : mine(kind))
    if ((!unfinishedOnly || !unit->isCompleted()) && unit->getDistanceToUnit(depot) <= kNearDepotPx)
      return true;
  for (const PendingBuild& p : pending_)
    if (p.type == kind &&
        gapTiles(p.tile, kind, depot->getTilePosition(), depot->getType()) <= kGuardReachTiles)
      return true;
  return false;
}

// Returns true only when every completed depot is already guarded, which also holds when there are
// no depots; at most one order is placed per call, and false is returned after it.
bool ScriptedOpponent::buildAtDepots(UnitType type, UnitType alsoCounts) {
  const int frame = game_->getFrameCount();
  bool everyDepot = true;
  for (Unit* depot : depots()) {
    if (!depot->isCompleted() || guarded(depot, type) || guarded(depot, alsoCounts)) continue;
    everyDepot = false;
    auto waiting = noGuardSiteUntil_.find({depot, type});
    // A depot that found no site recently is skipped until its deadline.
    if (waiting != noGuardSiteUntil_.end() && waiting->second > frame) continue;
    if (!canAfford(type)) {
      spend(type);  // saved for
      return false;
    }
    Unit* worker = freeWorkerNear(depot->getPosition());
    if (!worker) return false;
    TilePosition site = guardSite(type, worker, depot, UnitTypes::None);
    UnitType chosen = type;
    // Without a powered site, a Pylon comes first (none while one by the depot is on its way).
    const UnitType pylon = UnitTypes::Protoss_Pylon;
    if (site == TilePositions::None && type.requiresPower()) {
      if (guarded(depot, pylon, true)) continue;
      chosen = pylon;
      // With beside set, the Pylon's site must also have a fitting spot right next to it within
      // reach.
      site = guardSite(pylon, worker, depot, type);
    }
    if (site == TilePositions::None) {
      noGuardSiteUntil_[{depot, type}] = frame + kNoSiteFrames;
      continue;
    }
    if (!canAfford(chosen)) {
      spend(chosen);
      return false;
    }
    // A refused order goes on to the next depot.
    if (order(worker, site, chosen)) return false;
  }
  return everyDepot;
}

}  // namespace Sim
