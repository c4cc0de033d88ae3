#include "opponents/ProtossOpponent.h"

#include "host/Game.h"
#include "host/Player.h"
#include "host/Unit.h"

using namespace BWAPI;

namespace Sim {

namespace {

constexpr int kMoreProductionMinerals = 600;
constexpr int kMostGateways = 8;

}  // namespace

void ProtossOpponent::followBuild() {
  const int supply = supplyUsed();
  if (supply >= 20 && planned(UnitTypes::Protoss_Gateway) < 1) build(UnitTypes::Protoss_Gateway);
  if (supply >= 24 && planned(UnitTypes::Protoss_Assimilator) < 1)
    build(UnitTypes::Protoss_Assimilator);
  if (supply >= 28 && completed(UnitTypes::Protoss_Gateway) >= 1 &&
      planned(UnitTypes::Protoss_Cybernetics_Core) < 1)
    build(UnitTypes::Protoss_Cybernetics_Core);
  if (supply >= 32 && planned(UnitTypes::Protoss_Gateway) < 2) build(UnitTypes::Protoss_Gateway);
  if (supply >= 40) expandOnce();
  if (supply >= 56 && planned(UnitTypes::Protoss_Gateway) < 3) build(UnitTypes::Protoss_Gateway);
  if (supply >= 80 && planned(UnitTypes::Protoss_Gateway) < 4) build(UnitTypes::Protoss_Gateway);
  if (supply >= 80 && self().minerals() >= kMoreProductionMinerals &&
      planned(UnitTypes::Protoss_Gateway) < kMostGateways)
    build(UnitTypes::Protoss_Gateway);
}

// A Forge, then a Photon Cannon at each base (with a Pylon where none powers a site); a
// Robotics Facility and an Observatory for an Observer that goes with the waves, sped up with
// Gravitic Boosters.
void ProtossOpponent::buildDetection() {
  if (planned(UnitTypes::Protoss_Forge) < 1) {
    build(UnitTypes::Protoss_Forge);
    return;
  }
  if (completed(UnitTypes::Protoss_Forge) >= 1) buildAtDepots(UnitTypes::Protoss_Photon_Cannon);
  if (completed(UnitTypes::Protoss_Cybernetics_Core) >= 1 &&
      planned(UnitTypes::Protoss_Robotics_Facility) < 1)
    build(UnitTypes::Protoss_Robotics_Facility);
  if (completed(UnitTypes::Protoss_Robotics_Facility) >= 1 &&
      planned(UnitTypes::Protoss_Observatory) < 1)
    build(UnitTypes::Protoss_Observatory);
  if (completed(UnitTypes::Protoss_Observatory) >= 1 && planned(UnitTypes::Protoss_Observer) < 1)
    trainAt(UnitTypes::Protoss_Robotics_Facility, UnitTypes::Protoss_Observer);
  if (completed(UnitTypes::Protoss_Observer) >= 1)
    upgradeAt(UnitTypes::Protoss_Observatory, UpgradeTypes::Gravitic_Boosters);
}

void ProtossOpponent::trainArmy() {
  // Dragoons while the gas lasts, saved for; Zealots with the minerals left over.
  const bool core = completed(UnitTypes::Protoss_Cybernetics_Core) >= 1;
  for (Unit* gateway : mine(UnitTypes::Protoss_Gateway)) {
    if (!gateway->isCompleted() || gateway->isTraining() || gateway->isUnpowered()) continue;
    const bool gas = canAfford(0, UnitTypes::Protoss_Dragoon.gasPrice());
    const UnitType unit = core && gas ? UnitTypes::Protoss_Dragoon : UnitTypes::Protoss_Zealot;
    if (!canAfford(unit) || (game().canMake(gateway, unit) && gateway->train(unit))) spend(unit);
  }
}

}  // namespace Sim
