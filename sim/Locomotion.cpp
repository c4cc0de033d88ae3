#include "sim/Locomotion.h"

#include <algorithm>
#include <cmath>

#include "sim/SimUnit.h"

namespace Sim {
Travel Locomotion::toPoint(SimUnit& unit, BWAPI::Position point) {
  WalkRect goal = WalkRect::ofPixels(point.x, point.y, point.x, point.y);
  // Every way to a point ends with a step onto it (see travel), so this needs no slack.
  return travel(unit, goal, WalkRect{}, point.x, point.y, [&unit, point] {
    return std::abs(unit.x - point.x) < 1e-6 && std::abs(unit.y - point.y) < 1e-6;
  });
}

Travel Locomotion::toUnit(SimUnit& unit, const SimUnit& target, int rangePx) {
  return toBox(unit, target.left(), target.top(), target.right(), target.bottom(), rangePx);
}

Travel Locomotion::toBox(SimUnit& unit, int left, int top, int right, int bottom, int rangePx) {
  WalkRect goal = WalkRect::ofPixels(left, top, right, bottom);
  double aimX = std::clamp(unit.x, double(left), double(right));
  double aimY = std::clamp(unit.y, double(top), double(bottom));
  // The box's own tiles do not block the straight way to it: the unit stops at its edge.
  return travel(unit, goal, goal, aimX, aimY,
                [&] { return unit.distanceToBox(left, top, right, bottom) <= rangePx; });
}

template <class ArrivedTest>
Travel Locomotion::travel(SimUnit& unit, const WalkRect& goal, const WalkRect& seeThrough,
                          double aimX, double aimY, ArrivedTest arrived) {
  if (arrived()) {
    unit.moving = false;
    return Travel::Arrived;
  }
  double speed = unit.type.topSpeed();
  if (speed <= 0.0) {
    unit.moving = false;
    return Travel::Stuck;
  }

  double headX = aimX, headY = aimY;
  MovePlan& plan = unit.plan;
  if (!unit.flies()) {
    if (plan.version != paths_.version() || !(plan.goal == goal) || plan.waypointReached) {
      plan.goal = goal;
      plan.version = paths_.version();
      plan.waypointReached = false;
      plan.direct = paths_.lineClear(unit.x, unit.y, aimX, aimY, seeThrough);
      if (!plan.direct) {
        std::optional<BWAPI::Position> next = paths_.nextWaypoint(unit.x, unit.y, goal);
        if (!next) {
          plan.version = 0;
          unit.moving = false;
          return Travel::Stuck;
        }
        plan.waypoint = *next;
      }
    }
    if (!plan.direct) headX = plan.waypoint.x, headY = plan.waypoint.y;
  }

  double dx = headX - unit.x, dy = headY - unit.y;
  double distance = std::sqrt(dx * dx + dy * dy);
  if (distance <= speed) {
    unit.x = headX;
    unit.y = headY;
    if (!plan.direct) plan.waypointReached = true;
  } else {
    unit.x += dx / distance * speed;
    unit.y += dy / distance * speed;
  }
  unit.moving = true;
  if (arrived()) {
    unit.moving = false;
    return Travel::Arrived;
  }
  if (distance <= speed && plan.direct && !unit.flies()) {
    // At the aim but not there: the goal lies beyond reach (a box range of less than the
    // unit's size, say); plan again next frame.
    plan.version = 0;
  }
  return Travel::Moving;
}

}  // namespace Sim
