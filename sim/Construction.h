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
// A worker told to build (PlaceBuilding, its target position the footprint's centre;
// isConstructing from the order on) walks until its box is within kBuildReachPx of the
// footprint. There, when the owner can make the type (price, requirements) and canBuildHere
// holds, the price is charged and the building is placed; ground units left standing on the
// footprint step off it. Otherwise the worker gives up and stands idle; nothing is charged.
// What follows depends on the race:
// - Protoss: the building appears, incomplete, counting its build time down (order
//   IncompleteBuilding, onUnitCreate); the Probe is idle at once.
// - Terran: the building appears the same way, and the SCV stays at it constructing
//   (order ConstructingBuilding, target and getBuildUnit the building, whose getBuildUnit is
//   the SCV) until it is complete; then the SCV is idle. The building's clock runs only while
//   an SCV works on it (isBeingConstructed). An SCV that takes another order or dies leaves the
//   building standing unfinished; an SCV right-clicking such a building of its owner walks to
//   it and resumes the work, unless another SCV is at it already.
// - Zerg: the Drone becomes the building as the same Unit* (onUnitMorph): it moves to the
//   footprint's centre and morphs there (isMorphing, order ZergBuildingMorph; Morphing finishes
//   it). Its supply is freed.
//
// A refinery is built on its geyser: the geyser's Unit* becomes the refinery (owner and type
// change: onUnitRenegade, then onUnitMorph; no onUnitCreate); a Drone that builds an Extractor
// is used up (onUnitDestroy). A refinery that dies, finished or not, turns back into the
// neutral geyser with the gas left in it (onUnitRenegade, then onUnitMorph; no onUnitDestroy),
// and the worker inside comes out empty-handed.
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
  // Whether the worker can take up the work on the building (an SCV and an unfinished Terran
  // building of its owner that is not an add-on).
  static bool canResume(const SimUnit& worker, const SimUnit& building);
  // Sends the SCV to carry on with the building; the same again changes nothing.
  void resume(SimUnit& scv, SimUnit& building);
  // One frame of an SCV's ConstructingBuilding order: its way to the building, then the work.
  void advanceConstructor(SimUnit& scv);
  // One frame of construction (buildings that are neither complete nor morphing).
  void advanceBuilding(SimUnit& building);
  // A worker that takes another order stops building: its site is dropped, a building it
  // works on is left unfinished.
  void halt(SimUnit& worker);
  // Before a unit dies: the building it works on, or the SCV or parent working on it, is let go.
  void unitLost(SimUnit& unit);
  // Ground units on the building's footprint step off over the nearest edge.
  void clearFootprint(const SimUnit& building);

  bool isPowered(const BWAPI::Player* owner, BWAPI::Position centre) const;
  // Finds the completed Pylons again and sets every building's power.
  void refreshPower();
  // The refinery turns back into its geyser.
  void refineryLost(SimUnit& refinery);

  static constexpr int kBuildReachPx = 8;
  static constexpr double kPowerHalfWidthPx = 8 * 32;
  static constexpr double kPowerHalfHeightPx = 5 * 32;

private:
  SimUnit* place(SimUnit& builder);
  SimUnit* geyserAt(BWAPI::TilePosition tile) const;
  void startWork(SimUnit& scv, SimUnit& building);
  void complete(SimUnit& building);
  static bool atWork(const SimUnit& building);

  SimGame& game_;
  Locomotion& motion_;
  std::vector<const SimUnit*> pylons_;  // completed, alive
};

}  // namespace Sim
