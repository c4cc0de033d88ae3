/*
 * Moves Terran buildings between ground and air: lift starts a lift-off countdown, land records
 * the site, and advance runs both orders frame by frame. Landing has two phases told apart by
 * orderTimer: zero while flying to the site, then a countdown once canBuildHere holds there.
 * setDown then clears the footprint, checks the site again and lands, attaching the add-on again.
 */
#include "sim/Flight.h"

#include "sim/Addons.h"
#include "sim/Construction.h"
#include "sim/Locomotion.h"
#include "sim/SimGame.h"
#include "sim/SimUnit.h"

namespace Sim {

using namespace BWAPI;

bool Flight::busy(const SimUnit& building) {
  // Flying to a landing site is not busy; only lift-off and the landing countdown are.
  return building.order == Orders::BuildingLiftOff ||
         (building.order == Orders::BuildingLand && building.orderTimer > 0);
}

void Flight::lift(SimUnit& building) {
  game_.interrupt(building);
  // The add-on is detached before the building leaves the ground.
  addons_.detach(building);
  building.order = Orders::BuildingLiftOff;
  building.target = nullptr;
  building.orderTimer = kLiftOffFrames;
}

void Flight::land(SimUnit& building, TilePosition tile) {
  // The same site again does not restart a landing in progress.
  if (building.order == Orders::BuildingLand && building.buildTile == tile) return;
  game_.interrupt(building);
  building.order = Orders::BuildingLand;
  building.target = nullptr;
  building.buildTile = tile;
  building.targetPosition = Position(tile.x * 32 + building.type.tileWidth() * 16,
                                     tile.y * 32 + building.type.tileHeight() * 16);
}

void Flight::advance(SimUnit& building) {
  if (building.order == Orders::BuildingLiftOff) {
    if (--building.orderTimer > 0) return;
    // The building counts as lifted only when the countdown ends, and its footprint is updated
    // then.
    building.lifted = true;
    game_.updateFootprint(building);
    building.becomeIdle();
    return;
  }
  if (building.orderTimer == 0) {  // on the way to the site
    Travel travel = motion_.toPoint(building, building.targetPosition);
    if (travel == Travel::Moving) return;
    // The site is checked on arrival: when it is stuck or blocked, the building stays aloft and
    // idle with no site.
    if (travel == Travel::Stuck ||
        !game_.canBuildHere(&building, building.buildTile, building.type)) {
      building.buildTile = TilePositions::None;
      building.becomeIdle();
      return;
    }
    building.orderTimer = kLandingFrames;
    return;
  }
  if (--building.orderTimer > 0) return;
  setDown(building);
}

void Flight::setDown(SimUnit& building) {
  construction_.clearFootprint(building);
  TilePosition tile = building.buildTile;
  building.buildTile = TilePositions::None;
  building.becomeIdle();
  // Units pushed off beforehand do not guarantee the site: if the check fails now, the building
  // stays lifted and idle.
  if (!game_.canBuildHere(&building, tile, building.type)) return;
  building.lifted = false;
  game_.updateFootprint(building);
  addons_.attach(building);
}

}  // namespace Sim
