/*
 * Terran build, army and unit control for the scripted opponent. followBuild() orders Barracks, a
 * Refinery, Factories and an expansion at supply thresholds, then Machine Shops and Siege Mode.
 * buildDetection() adds an Engineering Bay and then turrets at the depots. trainArmy() pays for
 * tanks before Marines, and controlUnits() sieges and unsieges tanks. resuming_ pairs each
 * unfinished building with the SCV sent to finish it, and shopRetry_ holds back Factories whose
 * addon was refused.
 */
#include "opponents/TerranOpponent.h"

#include "host/Game.h"
#include "host/Player.h"
#include "host/Unit.h"

using namespace BWAPI;

namespace Sim {

namespace {

constexpr double kSiegePx = 11 * 32;    // sieges with an enemy this near
constexpr double kUnsiegePx = 13 * 32;  // packs up with none this near
constexpr int kShopRetryFrames = 240;
constexpr int kMoreProductionMinerals = 600;
constexpr int kMostBarracks = 6;

}  // namespace

void TerranOpponent::followBuild() {
  resumeUnfinished();
  const int supply = supplyUsed();
  // Each rule is checked on every call; planned() counts pending orders, so a met threshold does
  // not order twice.
  if (supply >= 20 && planned(UnitTypes::Terran_Barracks) < 1) build(UnitTypes::Terran_Barracks);
  if (supply >= 24 && planned(UnitTypes::Terran_Refinery) < 1) build(UnitTypes::Terran_Refinery);
  if (supply >= 30 && planned(UnitTypes::Terran_Barracks) < 2) build(UnitTypes::Terran_Barracks);
  if (supply >= 32 && completed(UnitTypes::Terran_Barracks) >= 1 &&
      planned(UnitTypes::Terran_Factory) < 1)
    build(UnitTypes::Terran_Factory);
  if (supply >= 40) expandOnce();
  if (supply >= 60 && planned(UnitTypes::Terran_Barracks) < 3) build(UnitTypes::Terran_Barracks);
  if (supply >= 80 && planned(UnitTypes::Terran_Factory) < 2) build(UnitTypes::Terran_Factory);
  // Past that, minerals above 600 add Barracks up to kMostBarracks.
  if (supply >= 80 && self().minerals() >= kMoreProductionMinerals &&
      planned(UnitTypes::Terran_Barracks) < kMostBarracks)
    build(UnitTypes::Terran_Barracks);

  // Shops and Siege Mode are saved for: the Barracks would spend every mineral on Marines.
  const UnitType shop = UnitTypes::Terran_Machine_Shop;
  for (Unit* factory : mine(UnitTypes::Terran_Factory)) {
    if (!factory->isCompleted() || factory->getAddon() || factory->isTraining()) continue;
    auto retry = shopRetry_.find(factory);
    if (retry != shopRetry_.end() && retry->second > game().getFrameCount()) continue;
    // A shop that cannot be paid has its price held back and an accepted one is paid; after a
    // refused one the Factory waits kShopRetryFrames.
    if (!canAfford(shop) || factory->buildAddon(shop))
      spend(shop);
    else
      shopRetry_[factory] = game().getFrameCount() + kShopRetryFrames;  // something stands there
  }
  const TechType siege = TechTypes::Tank_Siege_Mode;
  if (self().hasResearched(siege) || self().isResearching(siege)) return;
  // Research goes to the first completed shop; short of money, its price is held back.
  for (Unit* done : mine(shop)) {
    if (!done->isCompleted()) continue;
    if (!canAfford(siege.mineralPrice(), siege.gasPrice()) || done->research(siege))
      spend(siege.mineralPrice(), siege.gasPrice());
    return;
  }
}

// An Engineering Bay, then a Missile Turret at each base.
void TerranOpponent::buildDetection() {
  if (planned(UnitTypes::Terran_Engineering_Bay) < 1) {
    build(UnitTypes::Terran_Engineering_Bay);
    return;
  }
  if (completed(UnitTypes::Terran_Engineering_Bay) >= 1)
    buildAtDepots(UnitTypes::Terran_Missile_Turret);
}

void TerranOpponent::resumeUnfinished() {
  for (auto it = resuming_.begin(); it != resuming_.end();) {
    auto [building, scv] = *it;
    // An entry ends when its building is gone or done, or its SCV is gone or idle, which frees the
    // building for a new SCV.
    bool over = !building->exists() || building->isCompleted() || !scv->exists() || scv->isIdle();
    it = over ? resuming_.erase(it) : std::next(it);
  }
  for (Unit* building : self().getUnits()) {
    UnitType type = building->getType();
    // Addons and buildings still being worked on are skipped; what is left is unfinished with
    // nobody on it.
    if (!type.isBuilding() || type.isAddon() || building->isCompleted() ||
        building->isBeingConstructed() || resuming_.count(building))
      continue;
    if (Unit* scv = takeWorkerNear(building->getPosition()))
      if (scv->rightClickUnit(building)) resuming_[building] = scv;
  }
}

void TerranOpponent::trainArmy() {
  // Tanks are saved for at a Factory with its shop.
  const UnitType tank = UnitTypes::Terran_Siege_Tank_Tank_Mode;
  for (Unit* factory : mine(UnitTypes::Terran_Factory)) {
    Unit* shop = factory->getAddon();
    if (!factory->isCompleted() || factory->isTraining() || !shop || !shop->isCompleted()) continue;
    // Short of money, the tank's price is held back, so the Marines below only get what is left.
    if (!canAfford(tank) || (game().canMake(factory, tank) && factory->train(tank))) spend(tank);
  }
  trainAt(UnitTypes::Terran_Barracks, UnitTypes::Terran_Marine);
}

void TerranOpponent::controlUnits() {
  if (!self().hasResearched(TechTypes::Tank_Siege_Mode)) return;
  // A tank setting up or packing up takes no order until it is done.
  auto settled = [](const Unit* tank) {
    return tank->getOrder() != Orders::Sieging && tank->getOrder() != Orders::Unsieging;
  };
  for (Unit* tank : mine(UnitTypes::Terran_Siege_Tank_Tank_Mode))
    if (tank->isCompleted() && settled(tank) && enemyNear(tank, kSiegePx, true)) tank->siege();
  for (Unit* tank : mine(UnitTypes::Terran_Siege_Tank_Siege_Mode))
    if (settled(tank) && !enemyNear(tank, kUnsiegePx, true)) tank->unsiege();
}

}  // namespace Sim
