#pragma once

#include "host/TilePosition.h"

namespace Sim {

class Addons;
class Construction;
class Locomotion;
class SimGame;
class SimUnit;

// Terran buildings lifting off and landing.
//
// Lift: kLiftOffFrames on the ground (order BuildingLiftOff, taking no commands; its add-on
// comes off at once), then the building is lifted: isLifted, idle (order Nothing), its
// footprint free, and it flies straight at its type's top speed where it is sent. It trains,
// researches and upgrades nothing while lifted.
//
// Land: it flies to the site (order BuildingLand, its target position the footprint's centre),
// where canBuildHere must still hold; then kLandingFrames of setting down (taking no commands),
// ground units under it step aside, and it stands on the site again, idle, taking back a free
// add-on of its kind beside it. A site taken in the meantime leaves it lifted and idle.
class Flight {
public:
  Flight(SimGame& game, Locomotion& motion, Construction& construction, Addons& addons)
      : game_(game), motion_(motion), construction_(construction), addons_(addons) {}

  void lift(SimUnit& building);
  // The same landing again changes nothing.
  void land(SimUnit& building, BWAPI::TilePosition tile);
  // One frame of a lift-off or a landing.
  void advance(SimUnit& building);
  // Lifting off or setting down: the building takes no commands.
  static bool busy(const SimUnit& building);

  static constexpr int kLiftOffFrames = 24;
  static constexpr int kLandingFrames = 24;

private:
  void setDown(SimUnit& building);

  SimGame& game_;
  Locomotion& motion_;
  Construction& construction_;
  Addons& addons_;
};

}  // namespace Sim
