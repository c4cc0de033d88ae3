#include "sim/SimGame.h"

#include <algorithm>
#include <set>

namespace Sim {

using namespace BWAPI;

namespace {

// Clear tiles a resource depot keeps from minerals and geysers.
constexpr int kDepotResourceGap = 3;

bool rectanglesOverlap(int l1, int t1, int r1, int b1, int l2, int t2, int r2, int b2) {
  return l1 <= r2 && l2 <= r1 && t1 <= b2 && t2 <= b1;
}

bool isZergHive(UnitType type) { return Larvae::isHatcheryKind(type); }

// Whether a unit of the type serves as the kind: a Lair or Hive as a Hatchery, a Hive as a
// Lair, a Greater Spire as a Spire.
bool servesAs(UnitType type, UnitType kind) {
  if (type == kind) return true;
  if (kind == UnitTypes::Zerg_Hatchery)
    return type == UnitTypes::Zerg_Lair || type == UnitTypes::Zerg_Hive;
  if (kind == UnitTypes::Zerg_Lair) return type == UnitTypes::Zerg_Hive;
  if (kind == UnitTypes::Zerg_Spire) return type == UnitTypes::Zerg_Greater_Spire;
  return false;
}

// The player's units that serve as the kind: completed ones, and buildings morphing into the
// next kind as what they were (a Hatchery becoming a Lair still counts as a Hatchery).
int completedOfKind(const Player* player, UnitType kind) {
  int count = 0;
  for (Unit* u : player->getUnits()) {
    auto* unit = static_cast<const SimUnit*>(u);
    if (unit->completed)
      count += servesAs(unit->type, kind);
    else if (unit->morphFromBuilding)
      count += servesAs(unit->type.whatBuilds().first, kind);
  }
  return count;
}

}  // namespace

// --- The rules behind canBuildHere, canMake, canResearch and canUpgrade --------------------------

bool SimGame::canBuildHere(const Unit* builder, TilePosition tile, UnitType type) const {
  if (!type.isBuilding() || tile == TilePositions::None || tile == TilePositions::Unknown)
    return false;
  int w = type.tileWidth(), h = type.tileHeight();
  if (tile.x < 0 || tile.y < 0 || tile.x + w > map_.width || tile.y + h > map_.height)
    return false;
  const Player* owner = builder ? builder->getPlayer() : self();

  // A refinery goes exactly on a free geyser; everything else on buildable ground.
  if (type.isRefinery()) {
    return std::any_of(staticGeysers_.begin(), staticGeysers_.end(), [&](Unit* geyser) {
      return geyser->exists() && geyser->getTilePosition() == tile &&
             geyser->getType() == UnitTypes::Resource_Vespene_Geyser;
    });
  }
  // Only Zerg buildings stand on creep.
  bool zerg = type.getRace() == Races::Zerg;
  for (int x = tile.x; x < tile.x + w; ++x)
    for (int y = tile.y; y < tile.y + h; ++y)
      if (!map_.isBuildable(x, y) || (!zerg && creep_.has(x, y))) return false;

  // Buildings, resources and ground units in the way (the builder excepted).
  int left = tile.x * 32, top = tile.y * 32, right = left + w * 32 - 1, bottom = top + h * 32 - 1;
  for (int x = tile.x; x < tile.x + w; ++x) {
    for (int y = tile.y; y < tile.y + h; ++y) {
      for (Unit* u : unitsOnTile(x, y)) {
        auto* unit = static_cast<SimUnit*>(u);
        if (unit == builder || unit->lifted || unit->type.isFlyer()) continue;
        // Judged as the viewer sees the game: a unit out of its sight is not in the way.
        if (viewer_ && !(unit->seenBy & Vision::bit(viewer_->id))) continue;
        if (rectanglesOverlap(left, top, right, bottom, unit->left(), unit->top(), unit->right(),
                              unit->bottom()))
          return false;
      }
    }
  }

  if (type.isResourceDepot()) {
    int gap = kDepotResourceGap * 32;
    for (Unit* resource : allUnits_) {
      if (!resource->getType().isResourceContainer()) continue;
      auto* r = static_cast<SimUnit*>(resource);
      if (rectanglesOverlap(left - gap, top - gap, right + gap, bottom + gap, r->left(), r->top(),
                            r->right(), r->bottom()))
        return false;
    }
  }

  if (type.requiresPower() && !construction_.isPowered(owner, footprintCentre(tile, type)))
    return false;

  if (type.requiresCreep()) {
    for (int x = tile.x; x < tile.x + w; ++x)
      for (int y = tile.y; y < tile.y + h; ++y)
        if (!hasCreep(x, y)) return false;
  }
  return true;
}

bool SimGame::canMake(const Unit* builder, UnitType type) const {
  const Player* player = builder ? builder->getPlayer() : self();
  if (!player || player->isNeutral() || type == UnitTypes::None || type == UnitTypes::Unknown)
    return false;
  auto [producerType, producerCount] = type.whatBuilds();
  if (producerType == UnitTypes::None) return false;
  if (player->minerals() < type.mineralPrice() || player->gas() < type.gasPrice()) return false;
  int supply = Morphing::supplyNeeded(type);
  if (supply > 0 && player->supplyTotal() - player->supplyUsed() < supply) return false;

  if (builder) {
    // A Hatchery makes what its larvae make.
    if (producerType == UnitTypes::Zerg_Larva && isZergHive(builder->getType())) {
      std::set<Unit*> larvae = builder->getLarva();
      return builder->exists() && std::any_of(larvae.begin(), larvae.end(), [&](Unit* larva) {
               return canMake(larva, type);
             });
    }
    if (!builder->exists() || builder->getType() != producerType) return false;
    if (!builder->isCompleted() && producerType != UnitTypes::Zerg_Larva) return false;
    // A building busy with its add-on makes nothing else.
    if (builder->getType().isBuilding() && builder->isConstructing()) return false;
    if (type.isAddon() && builder->getAddon()) return false;
    if (builder->isUnpowered() || (builder->isLifted() && !type.isAddon())) return false;
    // A type that needs an add-on of its producer needs it finished on this producer.
    for (auto [required, count] : type.requiredUnits()) {
      if (!required.isAddon() || required.whatBuilds().first != producerType) continue;
      const Unit* addon = builder->getAddon();
      if (!addon || addon->getType() != required || !addon->isCompleted()) return false;
    }
    auto* producer = static_cast<const SimUnit*>(builder);
    if (Production::isAmmunition(type) &&
        Production::ammunition(*producer) >= Production::ammunitionCapacity(*producer))
      return false;
  } else if (player->completedUnitCount(producerType) < producerCount) {
    return false;
  }

  for (auto [required, count] : type.requiredUnits())
    if (required != producerType && completedOfKind(player, required) < count) return false;
  TechType tech = type.requiredTech();
  if (tech != TechTypes::None && !player->hasResearched(tech)) return false;
  return true;
}

bool SimGame::canResearch(const Unit* unit, TechType tech) const {
  const Player* player = unit ? unit->getPlayer() : self();
  if (!player || player->isNeutral() || !tech.needsResearch()) return false;
  if (player->hasResearched(tech) || player->isResearching(tech)) return false;
  if (player->minerals() < tech.mineralPrice() || player->gas() < tech.gasPrice()) return false;
  if (tech.requiredUnit() != UnitTypes::None && completedOfKind(player, tech.requiredUnit()) == 0)
    return false;
  UnitType researcher = tech.whatResearches();
  if (unit) {
    bool typeFits = unit->getType() == researcher ||
                    (isZergHive(researcher) && isZergHive(unit->getType()));
    if (!unit->exists() || !typeFits || !unit->isCompleted() || unit->isResearching() ||
        unit->isUpgrading() || unit->isTraining() || unit->isUnpowered() || unit->isLifted() ||
        unit->isConstructing())
      return false;
  } else if (completedOfKind(player, researcher) == 0) {
    return false;
  }
  return true;
}

bool SimGame::canUpgrade(const Unit* unit, UpgradeType upgrade) const {
  const Player* player = unit ? unit->getPlayer() : self();
  if (!player || player->isNeutral() || upgrade == UpgradeTypes::None ||
      upgrade == UpgradeTypes::Unknown)
    return false;
  int next = player->getUpgradeLevel(upgrade) + 1;
  if (next > upgrade.maxRepeats() || player->isUpgrading(upgrade)) return false;
  if (player->minerals() < Research::mineralPrice(upgrade, next) ||
      player->gas() < Research::gasPrice(upgrade, next))
    return false;
  UnitType required = upgrade.whatsRequired(next);
  if (required != UnitTypes::None && completedOfKind(player, required) == 0) return false;
  UnitType upgrader = upgrade.whatUpgrades();
  if (unit) {
    bool typeFits = unit->getType() == upgrader ||
                    (isZergHive(upgrader) && isZergHive(unit->getType())) ||
                    (upgrader == UnitTypes::Zerg_Spire &&
                     unit->getType() == UnitTypes::Zerg_Greater_Spire);
    if (!unit->exists() || !typeFits || !unit->isCompleted() || unit->isResearching() ||
        unit->isUpgrading() || unit->isTraining() || unit->isUnpowered() || unit->isLifted() ||
        unit->isConstructing())
      return false;
  } else if (completedOfKind(player, upgrader) == 0) {
    return false;
  }
  return true;
}

}  // namespace Sim
