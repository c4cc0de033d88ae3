#pragma once

#include <optional>
#include <vector>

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
// may overlap on the way; flyers sent to a point come to rest a little apart around it, each
// at the nearest place where it overlaps no other flyer (within kFlyerSpreadPx). Ground units
// follow PathFinder's fields for their box's size class around obstacles, planning again only
// when they reach a waypoint, their goal changes or the obstacles do; their boxes keep off
// obstacles and out of each other's room (Crowd).
//
// A ground unit whose step runs into an obstacle goes as far as its box fits, then slides
// along the obstacle (along one axis, then the other) and plans again. One whose step runs
// into another unit's room pushes it aside, a few units deep, when it is of its own side and
// idle, or waiting for room itself with more of its way left than the mover (a crowd at a gap
// makes way for the one nearest through it, and passes one by one); else steps straight
// along its way's main axis, or past at an angle (keeping to the side it chose, and trying
// the other after a while); else waits. A unit that made no step for kGiveUpFrames is Stuck,
// or after kQueueGiveUpFrames when it waits behind a unit of its own side that is under way
// itself (a queue at a gap); on the way to a point also one that came no nearer to it by
// kProgressPx in kNoProgressFrames (sidestepping to and fro behind a crowd, say). On the way
// to a point, a unit blocked by a standing unit nearer to the point has arrived when it is
// within kGatherPx of the point, or the blocker is and gathered there itself: a group sent
// to one point gathers around it.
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
  static constexpr int kQueueGiveUpFrames = 8 * kGiveUpFrames;
  static constexpr int kNoProgressFrames = 4 * kGiveUpFrames;
  static constexpr double kProgressPx = 32.0;
  static constexpr int kGatherPx = 160;
  static constexpr int kFlyerSpreadPx = 64;

private:
  template <class ArrivedTest>
  Travel travel(SimUnit& unit, const WalkRect& goal, const WalkRect& seeThrough, double aimX,
                double aimY, const BWAPI::Position* gatherPoint, ArrivedTest arrived);
  // One step toward (headX, headY) among obstacles and the other ground units. Queues: it
  // waits behind a unit of its own side that is under way.
  enum class Step { Taken, TakenAside, Gathered, Waits, Queues };
  Step stepAmong(SimUnit& unit, double headX, double headY, double speed,
                 const BWAPI::Position* gatherPoint);
  // Where the unit's box, blocked by an obstacle on its step along (dirX, dirY), can go
  // instead: as far along as it fits, else sliding along one axis, then the other.
  struct Place {
    double x, y;
  };
  std::optional<Place> slide(const SimUnit& unit, double dirX, double dirY,
                             double lengthPx) const;
  // Whether `unit` makes way for `mover`, whose chain of pushes began with `first`.
  bool yields(const SimUnit& unit, const SimUnit& mover, const SimUnit& first) const;
  bool pushAside(SimUnit& unit, const SimUnit& mover, double moverX, double moverY, int depth,
                 const SimUnit& first);
  void place(SimUnit& unit, double x, double y);

  // How far a unit has still to go, as it last judged: the way on from its waypoint (pixels,
  // as its field measures it; 0 when it heads straight for its goal), and in all. On the way
  // to a point also the goal, the least it had left and the frames since.
  struct Progress {
    double onwardPx = 0.0;
    double leftPx = 0.0;
    WalkRect goal;
    double bestLeftPx = 0.0;
    int sinceBestFrames = 0;
  };
  Progress& progressOf(const SimUnit& unit);
  double leftPx(const SimUnit& unit) const;

  PathFinder& paths_;
  Crowd& crowd_;
  std::vector<Progress> progress_;  // by unit id
};

}  // namespace Sim
