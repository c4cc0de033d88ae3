/*
 * Scripts a Zerg opponent on top of ScriptedOpponent's helpers. followBuild queues buildings by
 * supply thresholds. trainArmy and makeSupply both spend larvae through morphLarva, which
 * remembers the larvae already ordered in the current frame, so a later call in the same step
 * never orders one again. buildDetection builds an Evolution Chamber, then Creep Colonies that it
 * morphs into Spore Colonies, and then hands over to speedUpOverlords, which keeps the Hatchery
 * sent to become a Lair in lairFrom_.
 */
#include "opponents/ZergOpponent.h"

#include "host/Game.h"
#include "host/Player.h"
#include "host/Unit.h"

using namespace BWAPI;

namespace Sim {

namespace {

constexpr int kFirstDrones = 14;  // made before any army
constexpr int kMacroHatcheryMinerals = 450;
constexpr int kMostHatcheries = 5;

}  // namespace

// The thresholds are in supplyUsed's units, where a Drone counts 2 (as trainArmy's 2 * drones
// shows), so 20 is ten Drones' worth.
void ZergOpponent::followBuild() {
  const int supply = supplyUsed();
  if (supply >= 20 && planned(UnitTypes::Zerg_Spawning_Pool) < 1)
    build(UnitTypes::Zerg_Spawning_Pool);
  // The Extractor waits until the Pool is planned, so gas never comes before the Pool.
  if (supply >= 24 && planned(UnitTypes::Zerg_Spawning_Pool) >= 1 &&
      planned(UnitTypes::Zerg_Extractor) < 1)
    build(UnitTypes::Zerg_Extractor);
  if (supply >= 26) expandOnce();
  // More Hatcheries in the main while the larvae cannot spend the minerals.
  if (supply >= 50 && self().minerals() >= kMacroHatcheryMinerals &&
      planned(UnitTypes::Zerg_Hatchery) < kMostHatcheries)
    build(UnitTypes::Zerg_Hatchery);
  // The Den needs both a finished Pool and a finished Extractor, not just planned ones.
  if (supply >= 40 && completed(UnitTypes::Zerg_Spawning_Pool) >= 1 &&
      completed(UnitTypes::Zerg_Extractor) >= 1 && planned(UnitTypes::Zerg_Hydralisk_Den) < 1)
    build(UnitTypes::Zerg_Hydralisk_Den);
}

void ZergOpponent::makeSupply() {
  // morphLarva returns false both when the Overlord is unaffordable and when no larva is free; in
  // either case spend is still called.
  if (!morphLarva(UnitTypes::Zerg_Overlord)) spend(UnitTypes::Zerg_Overlord);  // saved for
}

void ZergOpponent::trainArmy() {
  int drones = self().allUnitCount(UnitTypes::Zerg_Drone);
  // For example, supplyUsed 60 with 20 Drones leaves 20 for the army, eggs counted.
  int armySupply = supplyUsed() - 2 * drones;  // half supply, eggs included
  const int target = workerTarget();
  const bool pool = completed(UnitTypes::Zerg_Spawning_Pool) >= 1;
  const bool den = completed(UnitTypes::Zerg_Hydralisk_Den) >= 1;
  // Each pass chooses again from the updated counts and ends when no larva takes the order or
  // nothing may be made.
  for (;;) {
    UnitType unit = den ? UnitTypes::Zerg_Hydralisk : UnitTypes::Zerg_Zergling;
    // For example, 16 Drones against a target of 30, with the Pool finished and armySupply 10: 16
    // is at least 14 and 10 is below 16, so the larva makes army.
    if (drones < target && (!pool || drones < kFirstDrones || armySupply >= drones))
      unit = UnitTypes::Zerg_Drone;
    else if (!pool) return;
    if (!morphLarva(unit)) return;
    // One egg hatches two Zerglings, so a Zergling morph adds twice its supplyRequired.
    if (unit == UnitTypes::Zerg_Drone) ++drones;
    else armySupply += unit.supplyRequired() * (unit == UnitTypes::Zerg_Zergling ? 2 : 1);
  }
}

// An Evolution Chamber, then a Creep Colony at each base that becomes a Spore Colony; once
// every base has one, a Lair for Pneumatized Carapace, so that the Overlord with the waves
// holds them up less.
void ZergOpponent::buildDetection() {
  if (planned(UnitTypes::Zerg_Evolution_Chamber) < 1) {
    build(UnitTypes::Zerg_Evolution_Chamber);
    return;
  }
  // Spore Colonies need a finished Chamber, so nothing more happens until it completes.
  if (completed(UnitTypes::Zerg_Evolution_Chamber) < 1) return;
  const bool everyBase = buildAtDepots(UnitTypes::Zerg_Creep_Colony, UnitTypes::Zerg_Spore_Colony);
  for (Unit* colony : mine(UnitTypes::Zerg_Creep_Colony)) {
    // Unfinished colonies and those already morphing into Spore Colonies are skipped.
    if (!colony->isCompleted() || colony->isMorphing()) continue;
    // The first unaffordable colony ends the step, and the rest wait for a later call.
    if (!canAfford(UnitTypes::Zerg_Spore_Colony)) {
      spend(UnitTypes::Zerg_Spore_Colony);  // saved for
      return;
    }
    // The cost is charged only when the host takes the morph.
    if (game().canMake(colony, UnitTypes::Zerg_Spore_Colony) &&
        colony->morph(UnitTypes::Zerg_Spore_Colony))
      spend(UnitTypes::Zerg_Spore_Colony);
  }
  if (everyBase) speedUpOverlords();
}

void ZergOpponent::speedUpOverlords() {
  const UnitType lair = UnitTypes::Zerg_Lair;
  if (completed(lair) >= 1) {
    upgradeAt(lair, UpgradeTypes::Pneumatized_Carapace);
    return;
  }
  // A Lair already planned, or the remembered Hatchery still morphing, means one is on its way. A
  // remembered Hatchery that no longer exists does not block a new choice.
  if (planned(lair) >= 1 || (lairFrom_ && lairFrom_->exists() && lairFrom_->isMorphing())) return;
  for (Unit* hatchery : mine(UnitTypes::Zerg_Hatchery)) {
    if (!hatchery->isCompleted() || hatchery->isMorphing()) continue;
    if (!canAfford(lair)) {
      spend(lair);  // saved for
      return;
    }
    // The first Hatchery that takes the morph ends the loop, so only one Lair is started per call.
    if (game().canMake(hatchery, lair) && hatchery->morph(lair)) {
      spend(lair);
      lairFrom_ = hatchery;
      return;
    }
  }
}

bool ZergOpponent::morphLarva(UnitType type) {
  // The set is cleared when the frame changes, so it holds only this frame's orders.
  if (usedLarvaeFrame_ != game().getFrameCount()) {
    usedLarvae_.clear();
    usedLarvaeFrame_ = game().getFrameCount();
  }
  if (!canAfford(type)) return false;
  // Hatcheries are searched first, then Lairs.
  for (UnitType kind : {UnitTypes::Zerg_Hatchery, UnitTypes::Zerg_Lair}) {
    for (Unit* hatchery : mine(kind)) {
      for (Unit* larva : hatchery->getLarva()) {
        if (!larva->exists() || usedLarvae_.count(larva) || !game().canMake(larva, type)) continue;
        // A refused larva is passed over and the next one is tried.
        if (!larva->morph(type)) continue;
        usedLarvae_.insert(larva);
        spend(type);
        return true;
      }
    }
  }
  return false;
}

}  // namespace Sim
