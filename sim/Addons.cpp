/*
 * Places, detaches and reattaches Terran add-ons through the SimGame. A parent and its add-on are
 * linked both ways, by parent.addon and the add-on's attachedTo, and every method changes both
 * links together. build spawns and links. detach and unitLost break the links when a parent lifts
 * or either unit dies. attach relinks a neutral, finished add-on after a landing.
 */
#include "sim/Addons.h"

#include "sim/SimGame.h"
#include "sim/SimPlayer.h"
#include "sim/SimUnit.h"

namespace Sim {

using namespace BWAPI;

// The add-on sits right of the parent with its bottom edge aligned. For example, a 4 by 3 parent
// at (10, 20) with a 2 by 2 add-on gives (14, 21).
TilePosition Addons::tileFor(TilePosition parentTile, UnitType parentType, UnitType addonType) {
  return parentTile +
         TilePosition(parentType.tileWidth(), parentType.tileHeight() - addonType.tileHeight());
}

void Addons::build(SimUnit& parent, UnitType type) {
  TilePosition tile = tileFor(parent.getTilePosition(), parent.type, type);
  SimUnit* addon = game_.spawn(parent.owner, type, tile);
  // When spawning fails, nothing is paid and the parent is left as it was.
  if (!addon) return;
  parent.owner->mineralCount -= type.mineralPrice();
  parent.owner->gasCount -= type.gasPrice();
  addon->completed = false;
  addon->remainingBuildFrames = type.buildTime();
  addon->order = Orders::IncompleteBuilding;
  addon->attachedTo = &parent;
  addon->buildUnit = &parent;
  // The parent is interrupted before its build state is set below, so its earlier work stops
  // first.
  game_.interrupt(parent);
  parent.addon = addon;
  parent.buildUnit = addon;
  parent.constructing = true;
  parent.order = Orders::BuildAddon;
  parent.target = addon;
}

void Addons::detach(SimUnit& parent) {
  auto* addon = static_cast<SimUnit*>(parent.addon);
  if (!addon) return;
  parent.addon = nullptr;
  addon->attachedTo = nullptr;
  if (!addon->completed) {
    // The links are already cleared, so the unfinished add-on dies as nobody's add-on.
    game_.kill(addon);
    return;
  }
  game_.setOwner(addon, game_.neutralPlayer());
}

void Addons::attach(SimUnit& parent) {
  if (parent.addon || !parent.alive) return;
  TilePosition parentTile = parent.getTilePosition();
  // The tile right of the parent's lower right corner: every add-on's lower left.
  TilePosition corner(parentTile.x + parent.type.tileWidth(),
                      parentTile.y + parent.type.tileHeight() - 1);
  for (Unit* u : game_.unitsOnTile(corner.x, corner.y)) {
    auto* addon = static_cast<SimUnit*>(u);
    // Only a finished, neutral add-on built by the parent's type and standing exactly at tileFor
    // of this parent is taken; the first such unit on the tile wins.
    if (!addon->type.isAddon() || !addon->completed || !addon->owner->neutral ||
        addon->type.whatBuilds().first != parent.type ||
        addon->getTilePosition() != tileFor(parentTile, parent.type, addon->type))
      continue;
    game_.setOwner(addon, parent.owner);
    addon->attachedTo = &parent;
    parent.addon = addon;
    return;
  }
}

void Addons::unitLost(SimUnit& unit) {
  if (SimUnit* parent = unit.attachedTo) {
    // The parent's pointer is cleared only while it still points at this unit.
    if (parent->addon == &unit) parent->addon = nullptr;
    unit.attachedTo = nullptr;
  }
  if (unit.addon) detach(unit);
}

}  // namespace Sim
