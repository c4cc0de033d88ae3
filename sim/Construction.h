#pragma once

#include <vector>

#include "host/Player.h"
#include "host/Position.h"
#include "host/TilePosition.h"
#include "host/UnitType.h"

namespace Sim {

class Locomotion;
class SimGame;
class SimUnit;

// Buildings: a worker's way to its site, the placement there, the building's construction
// and the Protoss power field.
//
// A worker told to build (PlaceBuilding, its target position the footprint's centre) walks
// until its box is within kBuildReachPx of the footprint. There, when the owner can make the
// type (price, requirements) and canBuildHere holds, the price is charged and the building
// appears on its footprint, incomplete, counting its build time down (order
// IncompleteBuilding, onUnitCreate); a worker left standing on the footprint steps off it and
// the worker is idle at once (a Protoss builder's part ends there). Otherwise the worker gives
// up and stands idle; nothing is charged.
//
// A refinery is built on its geyser: the geyser's Unit* becomes the refinery (owner and type
// change: onUnitRenegade, then onUnitMorph; no onUnitCreate). A refinery that dies, finished or
// not, turns back into the neutral geyser with the gas left in it (onUnitRenegade, then
// onUnitMorph; no onUnitDestroy), and the worker inside comes out empty-handed.
//
// Every race builds this way for now: an SCV's or Drone's part in the construction is not
// simulated yet.
//
// Power: a building that requires it is powered while its centre lies in the field of a
// completed Pylon of its owner, an ellipse kPowerHalfWidthPx by kPowerHalfHeightPx around the
// Pylon's centre. An unpowered building trains, researches and upgrades nothing (its clocks
// stop); its own construction goes on.
class Construction {
public:
  Construction(SimGame& game, Locomotion& motion) : game_(game), motion_(motion) {}

  // Orders the worker to build; the same order again changes nothing.
  void order(SimUnit& builder, BWAPI::TilePosition tile, BWAPI::UnitType type);
  // One frame of a builder's way to its site and the placement there.
  void advanceBuilder(SimUnit& builder);
  // One frame of construction.
  void advanceBuilding(SimUnit& building);

  bool isPowered(const BWAPI::Player* owner, BWAPI::Position centre) const;
  // Finds the completed Pylons again and sets every building's power.
  void refreshPower();
  // The refinery turns back into its geyser.
  void refineryLost(SimUnit& refinery);

  static constexpr int kBuildReachPx = 8;
  static constexpr double kPowerHalfWidthPx = 8 * 32;
  static constexpr double kPowerHalfHeightPx = 5 * 32;

private:
  bool place(SimUnit& builder);
  SimUnit* geyserAt(BWAPI::TilePosition tile) const;
  void clearFootprint(const SimUnit& building);

  SimGame& game_;
  Locomotion& motion_;
  std::vector<const SimUnit*> pylons_;  // completed, alive
};

}  // namespace Sim
