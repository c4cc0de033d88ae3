#include "opponents/ScriptedOpponent.h"

#include <algorithm>
#include <iterator>

#include "host/Game.h"
#include "host/Player.h"
#include "host/Unit.h"
#include "opponents/ProtossOpponent.h"
#include "opponents/TerranOpponent.h"
#include "opponents/ZergOpponent.h"

using namespace BWAPI;

namespace Sim {

namespace {

constexpr int kScoutSupply = 18;           // half supply at which the worker scout leaves
constexpr int kRescoutFrames = 1500;       // after a scout died without finding the enemy
constexpr double kCloakedSuspectPx = 8 * 32;  // no enemy seen this near a unit that died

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
  if (wantsDetection()) buildDetection();  // before the rest spends the money
  followBuild();
  makeWorkers();
  trainArmy();
  commandArmy();
  escortWave();
  controlUnits();
}

void ScriptedOpponent::onUnitDestroy(Unit* unit) {
  // One of its own units killed (not used up) with no enemy in sight near it: a cloaked
  // attacker.
  if (unit->getPlayer() == game_->self() && !unit->getType().isBuilding() &&
      unit->getHitPoints() <= 0 && !enemyNear(unit, kCloakedSuspectPx, false))
    cloakedSuspected_ = true;
  if (unit == escort_) escort_ = nullptr;
  enemyBuildings_.erase(unit);
  gatherers_.erase(unit);
  wave_.erase(unit);
  waveGoals_.erase(unit);
  stuckUntil_.erase(unit);
  for (auto it = gatherers_.begin(); it != gatherers_.end();)
    it = it->second == unit ? gatherers_.erase(it) : std::next(it);
  if (unit == scout_) {
    scout_ = nullptr;
    scoutLostFrame_ = game_->getFrameCount();
  }
}

Position ScriptedOpponent::centreOf(TilePosition tile, UnitType type) {
  return Position(tile) + Position(type.tileWidth() * 16, type.tileHeight() * 16);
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
}  // namespace Sim
