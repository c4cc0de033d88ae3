/*
 * Records, vets and later carries out unit commands in the simulated game. command() stamps each
 * order with the current frame and the unit. It judges the order at once through acceptable() as
 * the unit's owner sees the game, logs it, and tallies and digests it for the self and enemy
 * players. It then queues the order only if it was accepted. applyCommands() later drains that
 * queue during the world step and judges each order again. It hands the survivors to
 * applyCommand(), which either routes them to the production, research, construction, harvesting
 * and other subsystems, or clears the unit's work with interrupt() and sets a plain order.
 */
#include "sim/SimGame.h"

namespace Sim {

using namespace BWAPI;

// --- Commands --------------------------------------------------------------------------------------

const char* commandName(CommandKind kind) {
  // Maps each command kind to its lowercase name, for logs and digests.
  switch (kind) {
    case CommandKind::AttackPosition: return "attackPosition";
    case CommandKind::AttackUnit: return "attackUnit";
    case CommandKind::RightClickPosition: return "rightClickPosition";
    case CommandKind::RightClickUnit: return "rightClickUnit";
    case CommandKind::Train: return "train";
    case CommandKind::Build: return "build";
    case CommandKind::BuildAddon: return "buildAddon";
    case CommandKind::Research: return "research";
    case CommandKind::Upgrade: return "upgrade";
    case CommandKind::Stop: return "stop";
    case CommandKind::HoldPosition: return "holdPosition";
    case CommandKind::Patrol: return "patrol";
    case CommandKind::Follow: return "follow";
    case CommandKind::Morph: return "morph";
    case CommandKind::Lift: return "lift";
    case CommandKind::Land: return "land";
    case CommandKind::CancelTrain: return "cancelTrain";
    case CommandKind::CancelResearch: return "cancelResearch";
    case CommandKind::CancelUpgrade: return "cancelUpgrade";
    case CommandKind::UseTechOnUnit: return "useTechOnUnit";
    case CommandKind::UseTechAtPosition: return "useTechAtPosition";
    case CommandKind::Siege: return "siege";
    case CommandKind::Unsiege: return "unsiege";
  }
  // Reached only for a value outside the listed kinds, since each case returns.
  return "?";
}

// Every command is logged in commands_, accepted or not. Only an accepted command joins pending_,
// which applyCommands() drains at the start of the next world step.
bool SimGame::command(SimUnit& unit, CommandRecord record) {
  record.frame = frame_;
  record.unit = &unit;
  // During a module's callbacks only its player's units take orders.
  bool ownUnit = !inModule_ || unit.owner == viewer_;
  {
    // The view switches to the owner only for this block, so acceptable() sees what that player
    // sees. Neutral units are judged with a null view.
    ViewAs owner(*this, unit.owner->neutral ? nullptr : unit.owner);
    // An ended game or a foreign unit during a module callback fails here without running
    // acceptable().
    record.accepted = !ended_ && ownUnit && acceptable(unit, record);
  }
  commands_.add(record);
  // The tally counts only the self player's commands, rejected ones included.
  if (unit.owner == selfPlayer()) commandTally_.count(record);
  if (unit.owner == selfPlayer() || unit.owner == enemyPlayer())
    commandDigests_[unit.owner == selfPlayer() ? 0 : 1].add(record);
  if (record.accepted) pending_.push_back({&unit, record});
  return record.accepted;
}

// Folds both per-player digests into one for the whole game.
CommandDigest SimGame::gameDigest() const {
  CommandDigest game;
  for (const CommandDigest& player : commandDigests_) game.add(player);
  return game;
}

// Shared by command() at issue time and applyCommands() at apply time, so both must stay free of
// side effects.
bool SimGame::acceptable(const SimUnit& unit, const CommandRecord& c) const {
  using K = CommandKind;
  // Judged as the unit's owner sees the game.
  if (options_.replay || !unit.exists() || unit.owner->neutral) return false;
  // Unfinished units (buildings under construction, units in production, an Archon warping
  // in) and workers inside a refinery take no commands.
  if (!unit.completed || unit.container) return false;
  // Nor does a building lifting off or setting down, a tank sieging or unsieging, or a unit
  // in stasis.
  if (Flight::busy(unit) || SiegeMode::busy(unit) || unit.stasisFrames > 0) return false;
  // A lifted building counts as mobile even though its type cannot move.
  bool mobile = unit.type.canMove() || unit.lifted;
  // A target must be non-null, must not be the commanded unit itself, and must still exist.
  auto usable = [&unit](Unit* u) { return u && u != &unit && u->exists(); };
  // The map size is in tiles and positions are in pixels. On a 128-tile-wide map, x from 0 to 4095
  // passes and 4096 fails.
  auto onMap = [this](Position p) {
    return p.x >= 0 && p.y >= 0 && p.x < map_.width * 32 && p.y < map_.height * 32;
  };

  switch (c.kind) {
    case K::AttackPosition:
      return unit.type.canAttack() && mobile && onMap(c.position);
    case K::RightClickPosition:
      // A producer that cannot move takes it as its rally point.
      return (mobile || unit.type.canProduce()) && onMap(c.position);
    case K::Patrol:
      return mobile && onMap(c.position);
    case K::AttackUnit:
      return unit.type.canAttack() && usable(c.targetUnit);
    case K::RightClickUnit:
      return (mobile || unit.type.canProduce()) && usable(c.targetUnit);
    case K::Follow:
      return mobile && usable(c.targetUnit);
    case K::Stop:
      return !(unit.type.isBuilding() && unit.constructing);  // its add-on goes on
    case K::HoldPosition:
      return mobile;
    case K::Train:
      // Larvae, and Hatcheries through their larvae, take what larvae make as a morph.
      if (c.unitType.whatBuilds().first == UnitTypes::Zerg_Larva) return canMake(&unit, c.unitType);
      // Ordinary training also needs a free place in the queue, which holds fewer than
      // Production::kQueueLength entries.
      return !c.unitType.isBuilding() &&
             int(unit.trainingQueue.size()) < Production::kQueueLength &&
             canMake(&unit, c.unitType);
    case K::Build:
      // Only workers place buildings, and never add-ons. The chosen tile must pass canBuildHere
      // for that type.
      return c.unitType.isBuilding() && !c.unitType.isAddon() && unit.type.isWorker() &&
             canMake(&unit, c.unitType) && canBuildHere(&unit, c.tile, c.unitType);
    case K::BuildAddon:
      // An add-on needs a landed producer with no add-on that is not training, researching or
      // upgrading.
      if (!c.unitType.isAddon() || unit.lifted || unit.addon || unit.isTraining() ||
          unit.isResearching() || unit.isUpgrading() || !canMake(&unit, c.unitType))
        return false;
      // The add-on's tile is derived from the building's own tile and type rather than taken from
      // the command.
      return canBuildHere(&unit, Addons::tileFor(unit.getTilePosition(), unit.type, c.unitType),
                          c.unitType);
    case K::Research:
      return canResearch(&unit, c.tech);
    case K::Upgrade:
      return canUpgrade(&unit, c.upgrade);
    case K::Morph:
      // The unit's type must be exactly the one that builds the morph result.
      return Morphing::isMorph(c.unitType) && unit.type == c.unitType.whatBuilds().first &&
             !unit.isTraining() && !unit.isResearching() && !unit.isUpgrading() &&
             canMake(&unit, c.unitType);
    case K::Lift:
      return unit.type.canLiftOff() && !unit.lifted && !unit.isTraining() &&
             !unit.isResearching() && !unit.isUpgrading() && !unit.constructing;
    case K::Land:
      return unit.lifted && canBuildHere(&unit, c.tile, unit.type);
    case K::CancelTrain:
      // Accepts slot -2 or an index inside the current queue. The values -1 and indices past the
      // end fail.
      return unit.isTraining() &&
             (c.slot == -2 || (c.slot >= 0 && c.slot < int(unit.trainingQueue.size())));
    case K::CancelResearch:
      return unit.isResearching();
    case K::CancelUpgrade:
      return unit.isUpgrading();
    case K::Siege:
      return unit.type == UnitTypes::Terran_Siege_Tank_Tank_Mode &&
             unit.owner->hasResearched(TechTypes::Tank_Siege_Mode);
    case K::Unsiege:
      return unit.type == UnitTypes::Terran_Siege_Tank_Siege_Mode;
    case K::UseTechOnUnit:
    case K::UseTechAtPosition: {
      // The caster's type must be among the tech's users, the tech must be researched, and energy
      // must cover its cost.
      if (!c.tech.whatUses().count(unit.type) || !unit.owner->hasResearched(c.tech) ||
          unit.energy < c.tech.energyCost())
        return false;
      // Position casts only need a point on the map.
      if (c.kind == K::UseTechAtPosition) return onMap(c.position);
      if (!usable(c.targetUnit)) return false;
      // The two merges take a second finished templar of the same kind and owner that is not
      // merging with a third.
      if (c.tech == TechTypes::Archon_Warp || c.tech == TechTypes::Dark_Archon_Meld) {
        auto* partner = static_cast<const SimUnit*>(c.targetUnit);
        // A partner already merging with this very unit is still accepted, so two templars can
        // each order the merge with the other.
        bool mergingElsewhere = (partner->order == Orders::ArchonWarp ||
                                 partner->order == Orders::DarkArchonMeld) &&
                                partner->target != &unit;
        return partner->type == unit.type && partner->owner == unit.owner &&
               partner->completed && !partner->container && !mergingElsewhere;
      }
      return true;
    }
  }
  // Unreachable for the listed kinds; it keeps any other value rejected.
  return false;
}

void SimGame::applyCommands() {
  // Swapped, so that both keep their room from frame to frame.
  applying_.clear();
  // After the swap, pending_ is empty and applying_ holds this batch alone.
  applying_.swap(pending_);
  // Judged again: an earlier command of the batch may have spent the money or the place.
  for (PendingCommand& p : applying_) {
    SimUnit& unit = *p.unit;
    bool accepted = false;
    {
      ViewAs owner(*this, unit.owner->neutral ? nullptr : unit.owner);
      // Same owner view as in command(), so the second check matches the first.
      accepted = acceptable(unit, p.record);
    }
    // A command rejected now is dropped silently; its log entry still says accepted.
    if (accepted) applyCommand(unit, p.record);
  }
}

// Clears harvesting, construction, the build plan, the merge role, the order timer, the path plan
// and the chosen foe. It leaves order and target to the caller.
void SimGame::interrupt(SimUnit& unit) {
  harvesting_.stop(unit);
  construction_.halt(unit);
  unit.buildType = UnitTypes::None;
  unit.buildTile = TilePositions::None;
  unit.mergeLeader = false;
  unit.orderTimer = 0;
  unit.plan.version = 0;
  unit.foe = nullptr;
}

// The first switch handles kinds that go to a subsystem or return early. The kinds that break fall
// through to interrupt() and the second switch, which sets a plain order.
void SimGame::applyCommand(SimUnit& unit, const CommandRecord& c) {
  using K = CommandKind;
  // Used only by the unit-targeted kinds.
  SimUnit* target = simUnit(c.targetUnit);
  bool mobile = unit.type.canMove() || unit.lifted;
  switch (c.kind) {
    case K::Train:
      if (c.unitType.whatBuilds().first == UnitTypes::Zerg_Larva) {
        // If no larva is found, nothing happens even though the command was accepted.
        if (SimUnit* larva = larvae_.larvaFor(unit, c.unitType))
          morphing_.begin(*larva, c.unitType);
        return;
      }
      production_.train(unit, c.unitType);
      return;
    case K::CancelTrain: production_.cancelTrain(unit, c.slot); return;
    case K::Research: research_.research(unit, c.tech); return;
    case K::Upgrade: research_.upgrade(unit, c.upgrade); return;
    case K::CancelResearch: research_.cancelResearch(unit); return;
    case K::CancelUpgrade: research_.cancelUpgrade(unit); return;
    case K::RightClickUnit: applyRightClick(unit, *target); return;
    case K::RightClickPosition:
      // A stationary producer only gets its rally point moved, without being interrupted.
      if (!mobile) {
        unit.rallyPosition = c.position;
        return;
      }
      break;
    case K::Build:
      // Repeating the exact placement order is ignored, so interrupt() does not halt the worker's
      // construction and restart it.
      if (unit.order == Orders::PlaceBuilding && unit.buildTile == c.tile &&
          unit.buildType == c.unitType)
        return;  // the same order again
      break;
    case K::UseTechOnUnit:
      // Merges interrupt the unit before pairing it with the target.
      if (c.tech == TechTypes::Archon_Warp || c.tech == TechTypes::Dark_Archon_Meld) {
        interrupt(unit);
        merging_.merge(unit, *target, c.tech);
      }
      return;
    case K::BuildAddon: addons_.build(unit, c.unitType); return;
    case K::Morph: morphing_.begin(unit, c.unitType); return;
    case K::Lift: flight_.lift(unit); return;
    case K::Land: flight_.land(unit, c.tile); return;
    case K::UseTechAtPosition:
      // Only techs that Spells::isCast reports are ordered here.
      if (Spells::isCast(c.tech)) {
        interrupt(unit);
        Spells::order(unit, c.tech, c.position);
      }
      return;
    case K::Siege:
      interrupt(unit);
      siegeMode_.siege(unit);
      return;
    case K::Unsiege:
      interrupt(unit);
      siegeMode_.unsiege(unit);
      return;
    default:
      break;
  }

  // Reached by attack, move, patrol, follow, stop, hold and build.
  interrupt(unit);
  auto setOrder = [&unit](Order order, Unit* orderTarget, Position position) {
    unit.order = order;
    unit.target = orderTarget;
    unit.targetPosition = position;
  };
  switch (c.kind) {
    case K::AttackPosition: setOrder(Orders::AttackMove, nullptr, c.position); break;
    // The target's position is taken as of the order's frame.
    case K::AttackUnit: setOrder(Orders::AttackUnit, target, target->getPosition()); break;
    case K::RightClickPosition: setOrder(Orders::Move, nullptr, c.position); break;
    case K::Patrol:
      // The patrol starts from where the unit stands when ordered.
      unit.patrolOrigin = unit.getPosition();
      setOrder(Orders::Patrol, nullptr, c.position);
      break;
    case K::Follow: setOrder(Orders::Follow, target, target->getPosition()); break;
    case K::Stop: unit.becomeIdle(); break;
    case K::HoldPosition: setOrder(Orders::HoldPosition, nullptr, unit.getPosition()); break;
    // Placement goes through construction, which sets the worker's order after interrupt() has
    // cleared it.
    case K::Build: construction_.order(unit, c.tile, c.unitType); break;
    default: break;
  }
}

// Picks the meaning of a click on a unit in order: a rally point, gathering, resuming
// construction, returning cargo, and otherwise attacking or following.
void SimGame::applyRightClick(SimUnit& unit, SimUnit& target) {
  if (!unit.type.canMove() && !unit.lifted) {
    unit.rallyPosition = target.getPosition();
    return;
  }
  UnitType targetType = target.type;
  bool own = target.owner == unit.owner;
  if (unit.type.isWorker()) {
    // Mineral fields of any owner count, but refineries only when they are finished and owned by
    // the worker's player.
    bool gatherable = targetType == UnitTypes::Resource_Mineral_Field ||
                      (targetType.isRefinery() && own && target.completed);
    if (gatherable) {
      // Clicking the resource already being gathered keeps the current trip instead of restarting
      // it.
      if (unit.gatherResource != &target || !Harvesting::isGatherOrder(unit.order))
        interrupt(unit);
      harvesting_.gather(unit, target);
      return;
    }
    if (Construction::canResume(unit, target)) {
      construction_.resume(unit, target);
      return;
    }
    if (targetType.isResourceDepot() && own && target.operational() && !target.lifted &&
        (unit.carryingMinerals || unit.carryingGas)) {
      interrupt(unit);
      harvesting_.returnCargo(unit, target);
      return;
    }
  }
  interrupt(unit);
  // An enemy target is attacked only by a unit that can attack. Every other case follows the
  // target.
  unit.order = unit.owner->isEnemy(target.owner) && unit.type.canAttack() ? Orders::AttackUnit
                                                                          : Orders::Follow;
  unit.target = &target;
  unit.targetPosition = target.getPosition();
}


}  // namespace Sim
