#include "opponents/ScriptedOpponent.h"

#include <algorithm>
#include <cmath>

#include "host/Game.h"
#include "host/Player.h"
#include "host/Unit.h"
#include "opponents/ProtossOpponent.h"
#include "opponents/TerranOpponent.h"
#include "opponents/ZergOpponent.h"

using namespace BWAPI;

namespace Sim {

namespace {

constexpr int kMaxWorkers = 60;
constexpr double kDepotReachPx = 10 * 32;  // fields and geysers of a depot's base
constexpr int kWorkersPerRefinery = 3;
constexpr int kScoutSupply = 18;           // half supply at which the worker scout leaves
constexpr int kRescoutFrames = 1500;       // after a scout died without finding the enemy
constexpr double kStartReachPx = 12 * 32;  // an enemy building this near a start holds it
constexpr int kSiteRadiusTiles = 20;
constexpr int kPoweredRadiusTiles = 7;
constexpr int kRefusedSiteFrames = 2000;
constexpr int kNoSiteFrames = 480;         // a type without a site is not looked for again
constexpr int kBuildGiveUpFrames = 2400;   // a builder that has not placed by then is let go
constexpr double kDefendPx = 12 * 32;      // enemies this near an own building are fought
constexpr double kRallyPx = 6 * 32;
constexpr double kReorderPx = 96;
constexpr double kVisitedPx = 6 * 32;

Position centreOf(TilePosition tile, UnitType type) {
  return Position(tile) + Position(type.tileWidth() * 16, type.tileHeight() * 16);
}

bool isArmy(const Unit* unit) {
  UnitType type = unit->getType();
  return unit->exists() && unit->isCompleted() && type.canAttack() && !type.isWorker() &&
         !type.isBuilding();
}

// A sieged tank takes no move: it stays in the army and waits to be packed up.
bool canMove(const Unit* unit) { return !unit->isSieged() && unit->getType().canMove(); }

}  // namespace

ScriptedOpponent::ScriptedOpponent(Game* game, AttackTiming timing)
    : game_(game), timing_(timing) {}

ScriptedOpponent::~ScriptedOpponent() = default;

std::unique_ptr<ScriptedOpponent> ScriptedOpponent::forRace(Race race, Game* game,
                                                            AttackTiming timing) {
  if (race == Races::Terran) return std::make_unique<TerranOpponent>(game, timing);
  if (race == Races::Zerg) return std::make_unique<ZergOpponent>(game, timing);
  if (race == Races::Protoss) return std::make_unique<ProtossOpponent>(game, timing);
  return nullptr;
}

Player& ScriptedOpponent::self() const { return *game_->self(); }

void ScriptedOpponent::onStart() {
  if (!game_->self()) return;
  start_ = self().getStartLocation();
  home_ = centreOf(start_, self().getRace().getCenter());
  map_.analyse(*game_, start_);
  for (TilePosition start : game_->getStartLocations())
    if (start != start_ && map_.walkDistance(centreOf(start, UnitTypes::Protoss_Nexus)) >= 0)
      unscoutedStarts_.push_back(start);
  std::stable_sort(unscoutedStarts_.begin(), unscoutedStarts_.end(),
                   [&](TilePosition a, TilePosition b) {
                     return map_.walkDistance(centreOf(a, UnitTypes::Protoss_Nexus)) <
                            map_.walkDistance(centreOf(b, UnitTypes::Protoss_Nexus));
                   });
  if (unscoutedStarts_.size() == 1) {
    enemyStart_ = unscoutedStarts_.front();
    enemyStartFoundFrame_ = 0;
  }
}

void ScriptedOpponent::onFrame() {
  if (!game_->self() || start_ == TilePositions::None) return;
  if (game_->getFrameCount() % kStepFrames != 0) return;
  spentMinerals_ = spentGas_ = 0;
  rememberEnemies();
  settlePendingBuilds();
  gatherResources();
  scoutForEnemy();
  keepSupplyAhead();
  followBuild();
  makeWorkers();
  trainArmy();
  commandArmy();
  controlUnits();
}

void ScriptedOpponent::onUnitDestroy(Unit* unit) {
  enemyBuildings_.erase(unit);
  gatherers_.erase(unit);
  wave_.erase(unit);
  for (auto it = gatherers_.begin(); it != gatherers_.end();)
    it = it->second == unit ? gatherers_.erase(it) : std::next(it);
  if (unit == scout_) {
    scout_ = nullptr;
    scoutLostFrame_ = game_->getFrameCount();
  }
}

// --- What it knows ------------------------------------------------------------------------------

void ScriptedOpponent::rememberEnemies() {
  Player* enemy = game_->enemy();
  if (!enemy) return;
  for (Unit* unit : enemy->getUnits())
    if (unit->getType().isBuilding() && !unit->isLifted())
      enemyBuildings_[unit] = unit->getPosition();
  // A building no longer where it was seen is forgotten once the place is in sight; so is a
  // refinery that died (its geyser is neutral again).
  for (auto it = enemyBuildings_.begin(); it != enemyBuildings_.end();) {
    TilePosition tile(it->second);
    bool gone = (!it->first->exists() || it->first->getPlayer() != enemy) &&
                game_->isVisible(tile.x, tile.y);
    it = gone ? enemyBuildings_.erase(it) : std::next(it);
  }
  if (enemyStart_ != TilePositions::None) return;
  for (auto [building, position] : enemyBuildings_) {
    for (TilePosition start : unscoutedStarts_) {
      if (centreOf(start, UnitTypes::Protoss_Nexus).getDistance(position) > kStartReachPx) continue;
      enemyStart_ = start;
      enemyStartFoundFrame_ = game_->getFrameCount();
      return;
    }
  }
}

// --- Workers --------------------------------------------------------------------------------------

std::vector<Unit*> ScriptedOpponent::depots() const {
  std::vector<Unit*> result;
  for (Unit* unit : self().getUnits())
    if (unit->getType().isResourceDepot() && unit->exists() &&
        (unit->isCompleted() || unit->isMorphing()))
      result.push_back(unit);
  return result;
}

bool ScriptedOpponent::busy(const Unit* worker) const {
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
  for (Unit* unit : game_->getAllUnits())
    if (unit->getType() == UnitTypes::Resource_Mineral_Field && nearBase(unit)) load[unit] = 0;
  for (Unit* unit : self().getUnits())
    if (unit->getType().isRefinery() && unit->isCompleted() && nearBase(unit)) load[unit] = 0;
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
  auto send = [&](Unit* worker, Unit* place) {
    if (!worker->rightClickUnit(place)) return;
    gatherers_[worker] = place;
    ++load[place];
  };
  // Idle workers go to a refinery short of workers, else to the field with the fewest.
  for (Unit* worker : self().getUnits()) {
    if (!worker->getType().isWorker() || !worker->isCompleted() || !worker->exists()) continue;
    if (busy(worker) || !worker->isIdle()) continue;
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
      std::pair<int, double> key{count, worker->getDistanceToUnit(place)};
      if (!best || key < bestKey) best = place, bestKey = key;
    }
    if (best) send(worker, best);
  }
  // A refinery short of workers takes one from the minerals.
  while (Unit* refinery = refineryShort()) {
    Unit* chosen = nullptr;
    for (auto& [worker, place] : gatherers_) {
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
  int count = self().allUnitCount(worker);
  for (Unit* depot : depots()) {
    if (count >= workerTarget()) return;
    if (!depot->isCompleted() || depot->isTraining() || !canAfford(worker)) continue;
    if (!depot->train(worker)) continue;
    ++count;
    spend(worker);
  }
}

void ScriptedOpponent::scoutForEnemy() {
  if (scoutedFrame_ >= 0) return;
  // The errand ends when the scout has seen the enemy's start (known or the last one left).
  if (enemyStart_ != TilePositions::None) {
    TilePosition middle = enemyStart_ + TilePosition(2, 1);
    if (game_->isVisible(middle.x, middle.y)) {
      scoutedFrame_ = game_->getFrameCount();
      if (scout_ && scout_->exists()) scout_->stop();  // back to the minerals
      scout_ = nullptr;
      return;
    }
  }
  if (!scout_) {
    bool waited = scoutLostFrame_ < 0 || game_->getFrameCount() >= scoutLostFrame_ + kRescoutFrames;
    if (supplyUsed() < kScoutSupply || !waited || unscoutedStarts_.empty()) return;
    Unit* worker = freeWorkerNear(centreOf(unscoutedStarts_.front(), UnitTypes::Protoss_Nexus));
    if (!worker) return;
    gatherers_.erase(worker);
    scout_ = worker;
  }
  // A start seen without the enemy is struck off; the last one left is the enemy's.
  while (!unscoutedStarts_.empty() && unscoutedStarts_.front() != enemyStart_) {
    TilePosition middle = unscoutedStarts_.front() + TilePosition(2, 1);
    if (!game_->isVisible(middle.x, middle.y)) break;
    unscoutedStarts_.erase(unscoutedStarts_.begin());
  }
  if (unscoutedStarts_.empty()) return;
  if (unscoutedStarts_.size() == 1 && enemyStart_ == TilePositions::None) {
    enemyStart_ = unscoutedStarts_.front();
    enemyStartFoundFrame_ = game_->getFrameCount();
  }
  Position goal = centreOf(unscoutedStarts_.front(), UnitTypes::Protoss_Nexus);
  if (scout_->getTargetPosition() != goal || scout_->isIdle()) scout_->rightClickPosition(goal);
}

Unit* ScriptedOpponent::freeWorkerNear(Position place) const {
  Unit* best = nullptr;
  for (Unit* unit : self().getUnits()) {
    if (!unit->getType().isWorker() || !unit->isCompleted() || !unit->exists() || busy(unit))
      continue;
    if (unit->isCarryingMinerals() || unit->isCarryingGas() || unit->isConstructing()) continue;
    if (unit->isGatheringGas()) continue;
    if (!best || unit->getDistanceToPosition(place) < best->getDistanceToPosition(place))
      best = unit;
  }
  return best;
}

Unit* ScriptedOpponent::takeWorkerNear(Position place) {
  Unit* worker = freeWorkerNear(place);
  if (worker) gatherers_.erase(worker);
  return worker;
}

// --- Supply and production ----------------------------------------------------------------------

int ScriptedOpponent::supplyUsed() const { return self().supplyUsed(); }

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

int ScriptedOpponent::producers() const {
  int count = 0;
  for (Unit* unit : self().getUnits())
    if (unit->getType().isBuilding() && unit->getType().canProduce()) ++count;
  return count;
}

void ScriptedOpponent::keepSupplyAhead() {
  if (self().supplyTotal() >= 400) return;
  UnitType provider = self().getRace().getSupplyProvider();
  int coming = self().incompleteUnitCount(provider);
  for (const PendingBuild& p : pending_)
    if (p.type == provider) ++coming;
  int free = self().supplyTotal() + coming * provider.supplyProvided() - supplyUsed();
  int margin = 4 + 4 * producers();
  if (free < margin && coming < 1 + producers() / 4) makeSupply();
}

void ScriptedOpponent::makeSupply() { build(self().getRace().getSupplyProvider()); }

void ScriptedOpponent::trainAt(UnitType producer, UnitType unit) {
  for (Unit* building : mine(producer)) {
    if (!building->isCompleted() || building->isTraining() || !canAfford(unit)) continue;
    if (game_->canMake(building, unit) && building->train(unit)) spend(unit);
  }
}

// --- Buildings ----------------------------------------------------------------------------------

void ScriptedOpponent::settlePendingBuilds() {
  int frame = game_->getFrameCount();
  for (auto it = pending_.begin(); it != pending_.end();) {
    bool placed = false;
    for (Unit* unit : game_->getUnitsOnTile(it->tile.x, it->tile.y))
      if (unit->getPlayer() == game_->self() && unit->getType() == it->type &&
          unit->getTilePosition() == it->tile)
        placed = true;
    bool started = frame > it->frame + 2 * game_->getLatency() + kStepFrames;
    bool gaveUp = !it->worker->exists() || (started && !it->worker->isConstructing()) ||
                  frame > it->frame + kBuildGiveUpFrames;
    if (placed) {
      it = pending_.erase(it);
    } else if (gaveUp) {
      refusedSites_[it->tile] = frame + kRefusedSiteFrames;
      if (it->worker->exists() && it->worker->isConstructing()) it->worker->stop();
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = refusedSites_.begin(); it != refusedSites_.end();)
    it = it->second <= frame ? refusedSites_.erase(it) : std::next(it);
}

bool ScriptedOpponent::build(UnitType type) {
  auto noSite = noSiteUntil_.find(type);
  if (noSite != noSiteUntil_.end() && noSite->second > game_->getFrameCount()) return false;
  if (!canAfford(type)) {
    spend(type);  // saved for: nothing cheaper is bought before it
    return false;
  }
  Unit* worker = freeWorkerNear(home_);
  if (!worker) return false;
  TilePosition site = siteFor(type, worker);
  if (site == TilePositions::None) noSiteUntil_[type] = game_->getFrameCount() + kNoSiteFrames;
  return site != TilePositions::None && order(worker, site, type);
}

bool ScriptedOpponent::order(Unit* worker, TilePosition tile, UnitType type) {
  if (!worker->build(tile, type)) return false;
  gatherers_.erase(worker);
  pending_.push_back({type, worker, tile, game_->getFrameCount()});
  return true;
}

void ScriptedOpponent::expandOnce() {
  UnitType depot = self().getRace().getCenter();
  if (!expansion_) expansion_ = map_.nearestExpansion();
  if (!expansion_) return;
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
  if (site != TilePositions::None && !refusedSites_.count(site)) order(worker, site, depot);
}

TilePosition ScriptedOpponent::siteFor(UnitType type, const Unit* builder) const {
  if (type.isRefinery()) {
    for (Unit* base : depots())
      for (Unit* geyser : game_->getStaticGeysers())
        if (geyser->exists() && geyser->getType() == UnitTypes::Resource_Vespene_Geyser &&
            base->getDistanceToUnit(geyser) <= kDepotReachPx &&
            game_->canBuildHere(builder, geyser->getTilePosition(), type))
          return geyser->getTilePosition();
    return TilePositions::None;
  }
  if (type.requiresPower()) {
    for (Unit* pylon : mine(UnitTypes::Protoss_Pylon)) {
      if (!pylon->isCompleted()) continue;
      TilePosition site = siteAround(type, builder, pylon->getTilePosition(), kPoweredRadiusTiles);
      if (site != TilePositions::None) return site;
    }
    return TilePositions::None;
  }
  return siteAround(type, builder, start_, kSiteRadiusTiles);
}

TilePosition ScriptedOpponent::siteAround(UnitType type, const Unit* builder, TilePosition around,
                                          int radius) const {
  TilePosition corner = around - TilePosition(type.tileWidth() / 2, type.tileHeight() / 2);
  for (int r = 1; r <= radius; ++r) {
    for (int dy = -r; dy <= r; ++dy) {
      for (int dx = -r; dx <= r; ++dx) {
        if (std::max(std::abs(dx), std::abs(dy)) != r) continue;  // the ring only
        TilePosition tile = corner + TilePosition(dx, dy);
        if (refusedSites_.count(tile) || !roomyAndClear(tile, type)) continue;
        if (!game_->canBuildHere(builder, tile, type)) continue;
        if (type == UnitTypes::Terran_Factory &&
            !game_->canBuildHere(nullptr, tile + TilePosition(4, 1), UnitTypes::Terran_Machine_Shop))
          continue;
        return tile;
      }
    }
  }
  return TilePositions::None;
}

// The footprint with a tile of room around it holds no building, resource or other site, and
// keeps out of the ground between a depot and its resources.
bool ScriptedOpponent::roomyAndClear(TilePosition tile, UnitType type) const {
  int width = type.tileWidth() + (type == UnitTypes::Terran_Factory ? 2 : 0);
  int left = tile.x - 1, top = tile.y - 1, right = tile.x + width, bottom = tile.y + type.tileHeight();
  if (left < 0 || top < 0 || right >= game_->mapWidth() || bottom >= game_->mapHeight()) return false;
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x)
      for (Unit* unit : game_->getUnitsOnTile(x, y))
        if (unit->getType().isBuilding() || unit->getType().isResourceContainer()) return false;
  for (const PendingBuild& p : pending_) {
    int pr = p.tile.x + p.type.tileWidth(), pb = p.tile.y + p.type.tileHeight();
    if (p.tile.x <= right && pr >= left && p.tile.y <= bottom && pb >= top) return false;
  }
  for (Unit* depot : depots()) {
    // The box around the depot and its resources.
    int l = depot->getTilePosition().x, t = depot->getTilePosition().y;
    int r = l + 3, b = t + 2;
    for (Unit* unit : game_->getAllUnits()) {
      if (!unit->getType().isResourceContainer() || depot->getDistanceToUnit(unit) > kDepotReachPx)
        continue;
      TilePosition at = unit->getTilePosition();
      l = std::min(l, at.x), t = std::min(t, at.y);
      r = std::max(r, at.x + unit->getType().tileWidth() - 1);
      b = std::max(b, at.y + unit->getType().tileHeight() - 1);
    }
    if (tile.x <= r && tile.x + width - 1 >= l && tile.y <= b && tile.y + type.tileHeight() - 1 >= t)
      return false;
  }
  return true;
}

// --- The army -----------------------------------------------------------------------------------

bool ScriptedOpponent::enemyNear(const Unit* unit, double pixels, bool groundOnly) const {
  Player* enemy = game_->enemy();
  if (!enemy) return false;
  for (Unit* other : enemy->getUnits()) {
    if (!other->exists() || !other->isDetected()) continue;
    if (groundOnly && (other->getType().isFlyer() || other->isLifted())) continue;
    if (unit->getDistanceToUnit(other) <= pixels) return true;
  }
  return false;
}

Unit* ScriptedOpponent::threatToBases() const {
  Player* enemy = game_->enemy();
  if (!enemy) return nullptr;
  Unit* threat = nullptr;
  double nearest = 0.0;
  for (Unit* other : enemy->getUnits()) {
    if (!other->exists() || !other->isDetected() || other->getType().isBuilding()) continue;
    for (Unit* own : self().getUnits()) {
      if (!own->getType().isBuilding()) continue;
      double distance = own->getDistanceToUnit(other);
      if (distance > kDefendPx || (threat && distance >= nearest)) continue;
      threat = other;
      nearest = distance;
    }
  }
  return threat;
}

Position ScriptedOpponent::attackTarget() const {
  if (enemyStart_ != TilePositions::None) return centreOf(enemyStart_, UnitTypes::Protoss_Nexus);
  if (!unscoutedStarts_.empty()) return centreOf(unscoutedStarts_.front(), UnitTypes::Protoss_Nexus);
  return Positions::None;
}

Position ScriptedOpponent::rally() const {
  // In front of the own depot nearest the enemy, towards it.
  Position target = attackTarget();
  if (target == Positions::None) target = Position(game_->mapWidth() * 16, game_->mapHeight() * 16);
  Position from = home_;
  for (Unit* depot : depots())
    if (depot->getPosition().getDistance(target) < from.getDistance(target)) from = depot->getPosition();
  double length = std::max(1.0, from.getDistance(target));
  double step = std::min(kRallyPx, length);
  return Position(from.x + int((target.x - from.x) * step / length),
                  from.y + int((target.y - from.y) * step / length));
}

void ScriptedOpponent::attackTo(Unit* unit, Position target) {
  if (!canMove(unit)) return;
  bool same = unit->getOrder() == Orders::AttackMove &&
              unit->getTargetPosition().getDistance(target) < kReorderPx;
  if (!same) unit->attackPosition(target);
}

void ScriptedOpponent::commandArmy() {
  std::vector<Unit*> home;
  for (auto it = wave_.begin(); it != wave_.end();)
    it = (*it)->exists() ? std::next(it) : wave_.erase(it);
  for (Unit* unit : self().getUnits())
    if (isArmy(unit) && !wave_.count(unit)) home.push_back(unit);

  if (Unit* threat = threatToBases()) {
    for (Unit* unit : home)
      if (unit->isIdle() || unit->getOrder() == Orders::AttackMove || unit->getOrder() == Orders::Move)
        attackTo(unit, threat->getPosition());
  } else {
    Position target = attackTarget();
    bool due = game_->getFrameCount() >= timing_.firstFrame &&
               int(home.size()) >= timing_.armySize && target != Positions::None;
    if (due) {
      sendWave(home, target);
    } else {
      Position point = rally();
      for (Unit* unit : home)
        if (unit->isIdle() && canMove(unit) && unit->getDistanceToPosition(point) > kRallyPx / 2)
          unit->attackPosition(point);
    }
  }
  leadWave();
}

void ScriptedOpponent::sendWave(const std::vector<Unit*>& army, Position target) {
  for (Unit* unit : army) {
    wave_.insert(unit);
    if (canMove(unit)) unit->attackPosition(target);
  }
  if (firstWaveFrame_ < 0) firstWaveFrame_ = game_->getFrameCount();
  ++wavesSent_;
}

// A wave unit with nothing left to do goes on to the nearest enemy building it knows of, then
// to the bases it has not found empty; with none left it comes home.
void ScriptedOpponent::leadWave() {
  for (const OpponentMap::Base& base : map_.bases()) {
    if (visitedBases_.count(&base)) continue;
    for (Unit* unit : wave_)
      if (unit->getDistanceToPosition(base.centre) < kVisitedPx) visitedBases_.insert(&base);
  }
  for (auto it = wave_.begin(); it != wave_.end();) {
    Unit* unit = *it;
    if (!unit->isIdle() || !canMove(unit)) {
      ++it;
      continue;
    }
    Position goal = nextWaveGoal(unit);
    if (goal == Positions::None) {
      it = wave_.erase(it);
      continue;
    }
    unit->attackPosition(goal);
    ++it;
  }
}

Position ScriptedOpponent::nextWaveGoal(const Unit* unit) {
  Position best = Positions::None;
  for (auto [building, position] : enemyBuildings_)
    if (best == Positions::None ||
        unit->getDistanceToPosition(position) < unit->getDistanceToPosition(best))
      best = position;
  if (best != Positions::None) return best;
  Position start = attackTarget();
  if (start != Positions::None && unit->getDistanceToPosition(start) > kVisitedPx) {
    bool startVisited = std::any_of(visitedBases_.begin(), visitedBases_.end(), [&](auto* base) {
      return base->centre.getDistance(start) < kStartReachPx;
    });
    if (!startVisited) return start;
  }
  for (const OpponentMap::Base& base : map_.bases()) {
    if (visitedBases_.count(&base) || map_.walkDistance(base.centre) < 0) continue;
    if (best == Positions::None ||
        unit->getDistanceToPosition(base.centre) < unit->getDistanceToPosition(best))
      best = base.centre;
  }
  if (best == Positions::None) visitedBases_.clear();  // all seen: look again next wave
  return best;
}

}  // namespace Sim
