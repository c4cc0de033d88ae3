/*
 * Runs one frame of the world. advance first begins the frame for combat and crowd. For each
 * living unit it then ticks combat and spells and, unless the unit is in stasis, moves on its
 * morph or construction, larvae, training queue and research before running its order. runOrder
 * picks the system that carries out the unit's current order, and orders it doesn't list only stop
 * the unit moving. After the units, spells advance as a whole and tileUnitsStale_ is set.
 */
#include "sim/SimGame.h"

#include <utility>

namespace Sim {

using namespace BWAPI;

// --- The world's step ---------------------------------------------------------------------------

void SimGame::advance() {
  combat_.beginFrame(arena_, frame_);
  crowd_.beginFrame(arena_);
  // Units made during the frame (products, buildings) start working in the next one.
  std::size_t count = arena_.size();
  for (std::size_t i = 0; i < count; ++i) {
    SimUnit& unit = *arena_.at(i);
    if (!unit.alive) continue;
    combat_.tick(unit);
    spells_.tick(unit, frame_);
    // Combat and spells have already ticked for a stasised unit; only its build, production,
    // research and order wait.
    if (unit.stasisFrames > 0) continue;  // frozen
    if (unit.morphing)
      morphing_.advance(unit);
    else if (!unit.completed && unit.type.isBuilding())
      construction_.advanceBuilding(unit);
    if (Larvae::isHatcheryKind(unit.type)) larvae_.advance(unit);
    if (!unit.trainingQueue.empty()) production_.advance(unit);
    if (unit.currentTech != TechTypes::None || unit.currentUpgrade != UpgradeTypes::None)
      research_.advance(unit);
    // Checked again, so a unit whose alive flag was cleared by the steps above runs no order.
    if (unit.alive) runOrder(unit);
  }
  spells_.advance(frame_);
  tileUnitsStale_ = true;
}

void SimGame::runOrder(SimUnit& unit) {
  auto* target = static_cast<SimUnit*>(unit.target);
  switch (unit.order.getID()) {
    case OrderIds::AttackMove:
      // When fightOnTheWay reports that it handled the frame, the unit doesn't move; otherwise it
      // walks on like a Move.
      if (combat_.fightOnTheWay(unit)) return;
      [[fallthrough]];
    case OrderIds::Move:
      // Arriving or getting stuck both end the order.
      if (motion_.toPoint(unit, unit.targetPosition) != Travel::Moving) unit.becomeIdle();
      return;
    case OrderIds::Patrol: {
      if (combat_.fightOnTheWay(unit)) return;
      Travel travel = motion_.toPoint(unit, unit.targetPosition);
      if (travel == Travel::Stuck) unit.becomeIdle();
      // On arrival the goal and origin swap, so the unit walks back and forth; a stuck patrol ends
      // instead.
      if (travel == Travel::Arrived) std::swap(unit.targetPosition, unit.patrolOrigin);
      return;
    }
    case OrderIds::Follow: {
      // The order ends once the target is gone, dead or out of the owner's sight.
      if (!target || !target->alive || !(target->seenBy & Vision::bit(unit.owner->id))) {
        unit.becomeIdle();
        return;
      }
      // The goal is refreshed to the target's centre every frame.
      unit.targetPosition = Position(int(target->x), int(target->y));
      if (motion_.toUnit(unit, *target, Combat::kFollowRangePx) == Travel::Stuck)
        unit.becomeIdle();
      return;
    }
    case OrderIds::AttackUnit:
      combat_.attackUnit(unit);
      return;
    case OrderIds::PlayerGuard:
    case OrderIds::HoldPosition:
    case OrderIds::Nothing:
      combat_.guard(unit);
      return;
    case OrderIds::Sieging:
    case OrderIds::Unsieging:
      siegeMode_.advance(unit);
      return;
    case OrderIds::CastPsionicStorm:
    case OrderIds::CastStasisField:
      spells_.advanceCaster(unit, frame_);
      return;
    case OrderIds::PlaceBuilding:
      construction_.advanceBuilder(unit);
      return;
    case OrderIds::ConstructingBuilding:
      construction_.advanceConstructor(unit);
      return;
    case OrderIds::BuildingLiftOff:
    case OrderIds::BuildingLand:
      flight_.advance(unit);
      return;
    case OrderIds::MoveToMinerals:
    case OrderIds::WaitForMinerals:
    case OrderIds::MiningMinerals:
    case OrderIds::ReturnMinerals:
    case OrderIds::MoveToGas:
    case OrderIds::WaitForGas:
    case OrderIds::HarvestGas:
    case OrderIds::ReturnGas:
      harvesting_.advance(unit);
      return;
    case OrderIds::ArchonWarp:
    case OrderIds::DarkArchonMeld:
    case OrderIds::WarpingArchon:
    case OrderIds::WarpingDarkArchon:
      merging_.advance(unit);
      return;
    default:
      unit.moving = false;
      return;
  }
}

}  // namespace Sim
