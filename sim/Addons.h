#pragma once

#include "host/TilePosition.h"
#include "host/UnitType.h"

namespace Sim {

class SimGame;
class SimUnit;

// Terran add-ons. A building told to build an add-on pays for it and places it at once beside
// its lower right corner (tileFor): the add-on appears unfinished (onUnitCreate), the parent's
// getAddon and getBuildUnit, the parent isConstructing (order BuildAddon) and takes no train,
// research, upgrade or lift orders until the add-on is done (Construction counts it down).
//
// An add-on whose building lifts off or dies comes off: a finished one stays where it is and
// goes to the neutral player (onUnitRenegade); an unfinished one is destroyed. A building that
// lands where a free add-on of its kind stands beside it takes it back (onUnitRenegade).
class Addons {
public:
  explicit Addons(SimGame& game) : game_(game) {}

  // The add-on's top-left tile for a building of the type whose top-left tile is given.
  static BWAPI::TilePosition tileFor(BWAPI::TilePosition parentTile, BWAPI::UnitType parentType,
                                     BWAPI::UnitType addonType);

  void build(SimUnit& parent, BWAPI::UnitType type);
  // The parent's add-on comes off.
  void detach(SimUnit& parent);
  // After a landing: the free add-on of the parent's kind beside it joins it.
  void attach(SimUnit& parent);
  // Before a unit dies: an add-on leaves its parent; a parent's add-on comes off.
  void unitLost(SimUnit& unit);

private:
  SimGame& game_;
};

}  // namespace Sim
