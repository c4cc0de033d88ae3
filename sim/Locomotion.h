#pragma once

#include "host/Position.h"
#include "sim/Crowd.h"
#include "sim/PathFinder.h"

namespace Sim {

class SimUnit;

// How a unit's way went in one frame.
enum class Travel {
  Moving,   // under way
  Arrived,  // at the goal
  Stuck,    // can get no closer: the goal is cut off, or the unit cannot move
};

// Moves units one frame at a time at their top speed (their type's, raised by their owner's
// speed upgrades; no acceleration, no turning). Flyers and lifted buildings fly straight and
// may overlap; ground units follow PathFinder's fields around obstacles, planning again only
// when they reach a waypoint, their goal changes or the obstacles do, and keep out of each
// other's room (Crowd).
//
// A ground unit whose step runs into another unit's room pushes it aside when it is an idle
// unit of its own side, else steps past it at an angle (keeping to the side it chose, and
// trying the other after a while), else waits.
// A unit that made no step for kGiveUpFrames is Stuck. On the way to a point, a unit blocked
// within kGatherPx of it by a standing unit that is nearer to it has arrived: a group sent to
// one point gathers around it.
class Locomotion {
public:
  Locomotion(PathFinder& paths, Crowd& crowd) : paths_(paths), crowd_(crowd) {}

  // Toward a point: Arrived once the unit's centre is on it, or it stands gathered around it.
  Travel toPoint(SimUnit& unit, BWAPI::Position point);
  // Toward another unit: Arrived once the edges of their bounding boxes are at most rangePx
  // apart.
  Travel toUnit(SimUnit& unit, const SimUnit& target, int rangePx);
  // Toward a box of pixels (edges inclusive): Arrived once the unit's box is at most rangePx
  // from it.
  Travel toBox(SimUnit& unit, int left, int top, int right, int bottom, int rangePx);

  // Whether a ground unit at (x, y) can walk up to the target.
  bool reaches(double x, double y, const SimUnit& target);
  // The unit's top speed in pixels per frame, with its owner's upgrades.
  static double topSpeed(const SimUnit& unit);

  static constexpr int kGiveUpFrames = 96;
  static constexpr int kGatherPx = 160;

private:
  template <class ArrivedTest>
  Travel travel(SimUnit& unit, const WalkRect& goal, const WalkRect& seeThrough, double aimX,
                double aimY, const BWAPI::Position* gatherPoint, ArrivedTest arrived);
  // One step toward (headX, headY) among the other ground units; false when it waits.
  enum class Step { Taken, TakenAside, Gathered, Waits };
  Step stepAmong(SimUnit& unit, double headX, double headY, double speed,
                 const WalkRect& seeThrough, const BWAPI::Position* gatherPoint);
  bool pushAside(SimUnit& idle, const SimUnit& mover, double moverX, double moverY, int depth);
  void place(SimUnit& unit, double x, double y);

  PathFinder& paths_;
  Crowd& crowd_;
};

}  // namespace Sim
