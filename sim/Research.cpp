/*
 * Prices and times of research and upgrades, and each building's work on them. research() and
 * upgrade() charge the owner at once, add the tech or upgrade to the owner's in-progress set, and
 * start a countdown and order on the building. advance() runs that countdown one frame per call.
 * When it runs out, it moves the tech into the owner's researched set or raises the upgrade's
 * level by one. The cancels refund the same price that was charged, and unitLost() clears the work
 * without a refund.
 */
#include "sim/Research.h"

#include "sim/SimPlayer.h"
#include "sim/SimUnit.h"

namespace Sim {

using namespace BWAPI;

// Linear in the level: with base 100 and factor 50, level 1 costs 100 and level 3 costs 100 + 2 ×
// 50 = 200; gas and frames follow the same rule.
int Research::mineralPrice(UpgradeType upgrade, int level) {
  return upgrade.mineralPriceBase() + upgrade.mineralPriceFactor() * (level - 1);
}
int Research::gasPrice(UpgradeType upgrade, int level) {
  return upgrade.gasPriceBase() + upgrade.gasPriceFactor() * (level - 1);
}
int Research::upgradeFrames(UpgradeType upgrade, int level) {
  return upgrade.upgradeTimeBase() + upgrade.upgradeTimeFactor() * (level - 1);
}

void Research::research(SimUnit& building, TechType tech) {
  SimPlayer& owner = *building.owner;
  owner.mineralCount -= tech.mineralPrice();
  owner.gasCount -= tech.gasPrice();
  owner.researching.insert(tech);
  building.currentTech = tech;
  building.remainingResearchFrames = tech.researchTime();
  building.order = Orders::ResearchTech;
}

void Research::upgrade(SimUnit& building, UpgradeType upgrade) {
  SimPlayer& owner = *building.owner;
  // The level being bought is the next one: an upgrade at level 0 costs its level 1 price.
  int level = owner.getUpgradeLevel(upgrade) + 1;
  owner.mineralCount -= mineralPrice(upgrade, level);
  owner.gasCount -= gasPrice(upgrade, level);
  owner.upgrading.insert(upgrade);
  building.currentUpgrade = upgrade;
  building.remainingUpgradeFrames = upgradeFrames(upgrade, level);
  building.order = Orders::Upgrade;
}

void Research::cancelResearch(SimUnit& building) {
  TechType tech = building.currentTech;
  if (tech == TechTypes::None) return;
  building.owner->mineralCount += tech.mineralPrice();
  building.owner->gasCount += tech.gasPrice();
  building.owner->researching.erase(tech);
  building.currentTech = TechTypes::None;
  building.remainingResearchFrames = 0;
  building.becomeIdle();
}

void Research::cancelUpgrade(SimUnit& building) {
  UpgradeType upgrade = building.currentUpgrade;
  if (upgrade == UpgradeTypes::None) return;
  // The level only rises when the upgrade finishes, so this is still the level that was charged,
  // and the refund matches the charge.
  int level = building.owner->getUpgradeLevel(upgrade) + 1;
  building.owner->mineralCount += mineralPrice(upgrade, level);
  building.owner->gasCount += gasPrice(upgrade, level);
  building.owner->upgrading.erase(upgrade);
  building.currentUpgrade = UpgradeTypes::None;
  building.remainingUpgradeFrames = 0;
  building.becomeIdle();
}

void Research::advance(SimUnit& building) {
  // An unpowered or lifted building pauses: neither countdown moves, and the work resumes where it
  // stopped.
  if (!building.powered || building.lifted) return;
  SimPlayer& owner = *building.owner;
  // Pre-decrement: a tech with researchTime 1200 finishes on the 1200th call. The tech and upgrade
  // clocks are checked separately in the same call.
  if (building.currentTech != TechTypes::None && --building.remainingResearchFrames <= 0) {
    owner.researching.erase(building.currentTech);
    owner.researched.insert(building.currentTech);
    building.currentTech = TechTypes::None;
    building.remainingResearchFrames = 0;
    building.becomeIdle();
  }
  if (building.currentUpgrade != UpgradeTypes::None && --building.remainingUpgradeFrames <= 0) {
    owner.upgrading.erase(building.currentUpgrade);
    ++owner.upgradeLevels[building.currentUpgrade];
    building.currentUpgrade = UpgradeTypes::None;
    building.remainingUpgradeFrames = 0;
    building.becomeIdle();
  }
}

// No refund here. Clearing the owner's sets keeps it from reporting work that no building is doing
// any more; the building's order is left as it is.
void Research::unitLost(SimUnit& building) {
  if (building.currentTech != TechTypes::None)
    building.owner->researching.erase(building.currentTech);
  if (building.currentUpgrade != UpgradeTypes::None)
    building.owner->upgrading.erase(building.currentUpgrade);
  building.currentTech = TechTypes::None;
  building.currentUpgrade = UpgradeTypes::None;
  building.remainingResearchFrames = building.remainingUpgradeFrames = 0;
}

}  // namespace Sim
