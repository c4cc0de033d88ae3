#include "opponents/ScriptedOpponent.h"

#include <algorithm>
#include <iterator>

#include "host/Game.h"
#include "host/Player.h"
#include "host/Unit.h"

using namespace BWAPI;

namespace Sim {

namespace {

constexpr double kDefendPx = 12 * 32;      // enemies this near an own building are fought
constexpr double kRallyPx = 6 * 32;
constexpr double kReorderPx = 96;
constexpr double kVisitedPx = 6 * 32;
constexpr double kEscortLeashPx = 5 * 32;   // a wave unit this far ahead of its detector waits
constexpr double kEscortRejoinPx = 3 * 32;  // and goes on once the detector is this near
constexpr double kFightingPx = 8 * 32;      // a wave unit with an enemy this near never waits
constexpr double kFrontPx = 8 * 32;         // the wave's front: its units this near its leader

bool isArmy(const Unit* unit) {
  UnitType type = unit->getType();
  return unit->exists() && unit->isCompleted() && type.canAttack() && !type.isWorker() &&
         !type.isBuilding();
}

// A sieged tank takes no move: it stays in the army and waits to be packed up.
bool canMove(const Unit* unit) { return !unit->isSieged() && unit->getType().canMove(); }

}  // namespace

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
  for (auto it = wave_.begin(); it != wave_.end();) {
    if ((*it)->exists()) {
      ++it;
    } else {
      waveGoals_.erase(*it);
      it = wave_.erase(it);
    }
  }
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
    waveGoals_[unit] = target;
    if (canMove(unit)) unit->attackPosition(target);
  }
  if (firstWaveFrame_ < 0) firstWaveFrame_ = game_->getFrameCount();
  ++wavesSent_;
}

// A wave unit with nothing left to do goes on to the nearest enemy building it knows of, then
// to the bases it has not found empty; with none left it comes home. One far ahead of the
// wave's detector holds its ground until the detector comes up.
void ScriptedOpponent::leadWave() {
  for (const OpponentMap::Base& base : map_.bases()) {
    if (visitedBases_.count(&base)) continue;
    for (Unit* unit : wave_)
      if (unit->getDistanceToPosition(base.centre) < kVisitedPx) visitedBases_.insert(&base);
  }
  for (auto it = wave_.begin(); it != wave_.end();) {
    Unit* unit = *it;
    const bool holding = unit->getOrder() == Orders::HoldPosition;
    if (!canMove(unit) || (!holding && !unit->isIdle() && !waitsForEscort(unit))) {
      ++it;
      continue;
    }
    if (waitsForEscort(unit)) {
      if (!holding) unit->holdPosition();
      ++it;
      continue;
    }
    auto sent = waveGoals_.find(unit);
    Position goal = holding && sent != waveGoals_.end() ? sent->second : nextWaveGoal(unit);
    if (goal == Positions::None) {
      if (holding) unit->stop();
      waveGoals_.erase(unit);
      it = wave_.erase(it);
      continue;
    }
    unit->attackPosition(goal);
    waveGoals_[unit] = goal;
    ++it;
  }
}

bool ScriptedOpponent::waitsForEscort(const Unit* unit) const {
  if (!escort_ || !escort_->exists() || !escort_->isCompleted()) return false;
  auto sent = waveGoals_.find(unit);
  if (sent == waveGoals_.end()) return false;
  const bool holding = unit->getOrder() == Orders::HoldPosition;
  const double apart = unit->getPosition().getDistance(escort_->getPosition());
  if (apart <= (holding ? kEscortRejoinPx : kEscortLeashPx)) return false;
  if (enemyNear(unit, kFightingPx, false)) return false;
  // Only one ahead waits: one behind the detector catches up.
  return unit->getDistanceToPosition(sent->second) < escort_->getDistanceToPosition(sent->second);
}

Position ScriptedOpponent::waveFront() const {
  // The leader: the unit nearest the place it was sent to.
  const Unit* leader = nullptr;
  double leaderToGoal = 0.0;
  for (const Unit* unit : wave_) {
    auto sent = waveGoals_.find(unit);
    if (sent == waveGoals_.end()) continue;
    const double toGoal = unit->getDistanceToPosition(sent->second);
    if (!leader || toGoal < leaderToGoal) leader = unit, leaderToGoal = toGoal;
  }
  if (!leader) return Positions::None;
  int x = 0, y = 0, count = 0;
  for (const Unit* unit : wave_) {
    if (unit->getPosition().getDistance(leader->getPosition()) > kFrontPx) continue;
    x += unit->getPosition().x;
    y += unit->getPosition().y;
    ++count;
  }
  return Position(x / count, y / count);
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
// Once detection is wanted, a detector of its own (the one nearest the wave) keeps to the
// middle of the wave's front, and comes back to the rally point with no wave out.
void ScriptedOpponent::escortWave() {
  UnitType type = escortType();
  if (type == UnitTypes::None || !wantsDetection()) return;
  if (escort_ && !escort_->exists()) escort_ = nullptr;
  const Position centre = waveFront();
  if (centre == Positions::None) {
    if (!escort_) return;
    const Position point = rally();
    if (escort_->getDistanceToPosition(point) > kRallyPx &&
        escort_->getTargetPosition().getDistance(point) >= kReorderPx)
      escort_->rightClickPosition(point);
    return;
  }
  if (!escort_) {
    for (Unit* unit : mine(type))
      if (unit->isCompleted() &&
          (!escort_ || unit->getDistanceToPosition(centre) < escort_->getDistanceToPosition(centre)))
        escort_ = unit;
  }
  if (!escort_) return;
  if (escort_->isIdle() || escort_->getTargetPosition().getDistance(centre) >= kReorderPx)
    escort_->rightClickPosition(centre);
}

}  // namespace Sim
