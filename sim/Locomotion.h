#pragma once

#include "host/Position.h"
#include "sim/PathFinder.h"

namespace Sim {

class SimUnit;

// How a unit's way went in one frame.
enum class Travel {
  Moving,   // under way
  Arrived,  // at the goal
  Stuck,    // can get no closer: the goal is cut off, or the unit cannot move
};

// Moves units one frame at a time at their type's top speed (no acceleration, no turning, no
// collision between units). Flyers and lifted buildings fly straight; ground units follow
// PathFinder's fields around obstacles, planning again only when they reach a waypoint, their
// goal changes or the obstacles do.
class Locomotion {
public:
  explicit Locomotion(PathFinder& paths) : paths_(paths) {}

  // Toward a point: Arrived once the unit's centre is on it.
  Travel toPoint(SimUnit& unit, BWAPI::Position point);
  // Toward another unit: Arrived once the edges of their bounding boxes are at most rangePx
  // apart.
  Travel toUnit(SimUnit& unit, const SimUnit& target, int rangePx);
  // Toward a box of pixels (edges inclusive): Arrived once the unit's box is at most rangePx
  // from it.
  Travel toBox(SimUnit& unit, int left, int top, int right, int bottom, int rangePx);

private:
  template <class ArrivedTest>
  Travel travel(SimUnit& unit, const WalkRect& goal, const WalkRect& seeThrough, double aimX,
                double aimY, ArrivedTest arrived);

  PathFinder& paths_;
};

}  // namespace Sim
