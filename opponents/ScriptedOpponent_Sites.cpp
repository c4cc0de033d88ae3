#include "opponents/ScriptedOpponent.h"

#include <algorithm>
#include <cmath>

#include "host/Game.h"
#include "host/Player.h"
#include "host/Unit.h"

using namespace BWAPI;

namespace Sim {

namespace {

constexpr int kSiteRadiusTiles = 20;
constexpr int kPoweredRadiusTiles = 7;

}  // namespace

// --- Building sites -----------------------------------------------------------------------------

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
}  // namespace Sim
