#include "sim/Locomotion.h"

#include <algorithm>
#include <cmath>

#include "sim/SimPlayer.h"
#include "sim/SimUnit.h"

namespace Sim {

using namespace BWAPI;

namespace {

// The upgrade that speeds the type up, or None.
UpgradeType speedUpgrade(UnitType type) {
  if (type == UnitTypes::Terran_Vulture) return UpgradeTypes::Ion_Thrusters;
  if (type == UnitTypes::Zerg_Overlord) return UpgradeTypes::Pneumatized_Carapace;
  if (type == UnitTypes::Zerg_Zergling) return UpgradeTypes::Metabolic_Boost;
  if (type == UnitTypes::Zerg_Hydralisk) return UpgradeTypes::Muscular_Augments;
  if (type == UnitTypes::Zerg_Ultralisk) return UpgradeTypes::Anabolic_Synthesis;
  if (type == UnitTypes::Protoss_Zealot) return UpgradeTypes::Leg_Enhancements;
  if (type == UnitTypes::Protoss_Shuttle) return UpgradeTypes::Gravitic_Drive;
  if (type == UnitTypes::Protoss_Observer) return UpgradeTypes::Gravitic_Boosters;
  if (type == UnitTypes::Protoss_Scout) return UpgradeTypes::Gravitic_Thrusters;
  return UpgradeTypes::None;
}

// Sidesteps tried when the straight step is blocked: degrees off the heading.
constexpr double kSidestepDegrees[] = {30.0, 60.0, 90.0, 120.0};
constexpr double kPi = 3.14159265358979323846;
// Sidestepping units keep to their side for this many frames after they last needed it.
constexpr int kKeepSideFrames = 24;
// Pixels of the squares that chases of moving units find their way to: far off, and near.
constexpr int kChaseSquarePx = 256;
constexpr int kNearSquarePx = 64;
// Walk tiles a unit target may move before a plan around obstacles toward it is made anew.
constexpr int kGoalDriftWalk = 8;
// Frames of waiting after which a blocked unit tries the other side.
constexpr int kFlipSideFrames = 12;
// Idle units pushed on, one behind the other, for one step.
constexpr int kPushDepth = 2;
// Pixels a pushed unit goes beyond the faster one's step, so that the mover's box clears it.
constexpr double kPushSlackPx = 2.0;

}  // namespace

double Locomotion::topSpeed(const SimUnit& unit) {
  double speed = unit.type.topSpeed();
  UpgradeType upgrade = speedUpgrade(unit.type);
  if (upgrade == UpgradeTypes::None || unit.owner->getUpgradeLevel(upgrade) == 0) return speed;
  // The game's rule: half as fast again (a Scout 427/256 faster), at least 853/256.
  speed = unit.type == UnitTypes::Protoss_Scout ? speed + 427.0 / 256 : speed * 1.5;
  return std::max(speed, 853.0 / 256);
}

Travel Locomotion::toPoint(SimUnit& unit, BWAPI::Position point) {
  WalkRect goal = WalkRect::ofPixels(point.x, point.y, point.x, point.y);
  // Every way to a point ends with a step onto it (see travel), so this needs no slack.
  return travel(unit, goal, WalkRect{}, point.x, point.y, &point, [&unit, point] {
    return std::abs(unit.x - point.x) < 1e-6 && std::abs(unit.y - point.y) < 1e-6;
  });
}

Travel Locomotion::toUnit(SimUnit& unit, const SimUnit& target, int rangePx) {
  if (target.type.isBuilding())
    return toBox(unit, target.left(), target.top(), target.right(), target.bottom(), rangePx);
  // A unit that moves: paths lead to the square of kChaseSquarePx it stands in, so that one
  // field serves every chase of it while it stays there (and the chases of its neighbours);
  // within that square, to the smaller square of kNearSquarePx it stands in; within that, to
  // its own box.
  int left = target.left(), top = target.top(), right = target.right(), bottom = target.bottom();
  WalkRect goal = WalkRect::ofPixels(left, top, right, bottom);
  const WalkRect box = goal;
  for (int side : {kNearSquarePx, kChaseSquarePx}) {
    int squareX = int(target.x) / side * side, squareY = int(target.y) / side * side;
    WalkRect square = WalkRect::ofPixels(squareX, squareY, squareX + side - 1, squareY + side - 1);
    if (square.contains(int(unit.x) / 8, int(unit.y) / 8)) break;
    goal = square;
  }
  double aimX = std::clamp(unit.x, double(left), double(right));
  double aimY = std::clamp(unit.y, double(top), double(bottom));
  return travel(unit, goal, box, aimX, aimY, nullptr,
                [&] { return unit.distanceToBox(left, top, right, bottom) <= rangePx; });
}

Travel Locomotion::toBox(SimUnit& unit, int left, int top, int right, int bottom, int rangePx) {
  WalkRect goal = WalkRect::ofPixels(left, top, right, bottom);
  double aimX = std::clamp(unit.x, double(left), double(right));
  double aimY = std::clamp(unit.y, double(top), double(bottom));
  // The box's own tiles do not block the straight way to it: the unit stops at its edge.
  return travel(unit, goal, goal, aimX, aimY, nullptr,
                [&] { return unit.distanceToBox(left, top, right, bottom) <= rangePx; });
}

template <class ArrivedTest>
Travel Locomotion::travel(SimUnit& unit, const WalkRect& goal, const WalkRect& seeThrough,
                          double aimX, double aimY, const Position* gatherPoint,
                          ArrivedTest arrived) {
  if (arrived()) {
    unit.moving = false;
    unit.blockedFrames = 0;
    return Travel::Arrived;
  }
  double speed = topSpeed(unit);
  if (speed <= 0.0) {
    unit.moving = false;
    return Travel::Stuck;
  }

  double headX = aimX, headY = aimY;
  MovePlan& plan = unit.plan;
  if (!unit.flies()) {
    // A plan around obstacles toward a unit that moved a little since still leads to it: it
    // is kept until its waypoint is reached (a field for every step of a moving target would
    // cost a search over the whole map each time).
    bool goalDrifted = !plan.direct && std::abs(goal.x0 - plan.goal.x0) <= kGoalDriftWalk &&
                       std::abs(goal.y0 - plan.goal.y0) <= kGoalDriftWalk &&
                       std::abs(goal.x1 - plan.goal.x1) <= kGoalDriftWalk &&
                       std::abs(goal.y1 - plan.goal.y1) <= kGoalDriftWalk;
    if (plan.version != paths_.version() || !(plan.goal == goal || goalDrifted) ||
        plan.waypointReached) {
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
  Step step = stepAmong(unit, headX, headY, speed, seeThrough, gatherPoint);
  if (step == Step::Gathered) {
    unit.moving = false;
    unit.blockedFrames = 0;
    return Travel::Arrived;
  }
  unit.moving = true;
  if (step == Step::Waits) {
    if (++unit.blockedFrames >= kGiveUpFrames) {
      unit.blockedFrames = 0;
      unit.moving = false;
      plan.version = 0;
      return Travel::Stuck;
    }
    return Travel::Moving;
  }
  unit.blockedFrames = 0;
  if (step == Step::Taken && distance <= speed && !plan.direct) {
    plan.waypointReached = true;
  }
  if (arrived()) {
    unit.moving = false;
    return Travel::Arrived;
  }
  if (step == Step::Taken && distance <= speed && plan.direct && !unit.flies()) {
    // At the aim but not there: the goal lies beyond reach (a box range of less than the
    // unit's size, say); plan again next frame.
    plan.version = 0;
  }
  return Travel::Moving;
}

bool Locomotion::reaches(double x, double y, const SimUnit& target) {
  WalkRect goal = WalkRect::ofPixels(target.left(), target.top(), target.right(), target.bottom());
  if (paths_.lineClear(x, y, std::clamp(x, double(target.left()), double(target.right())),
                       std::clamp(y, double(target.top()), double(target.bottom())), goal))
    return true;
  return paths_.nextWaypoint(x, y, goal).has_value();
}

void Locomotion::place(SimUnit& unit, double x, double y) {
  unit.x = x;
  unit.y = y;
  crowd_.moved(unit);
}

Locomotion::Step Locomotion::stepAmong(SimUnit& unit, double headX, double headY, double speed,
                                       const WalkRect& seeThrough, const Position* gatherPoint) {
  double dx = headX - unit.x, dy = headY - unit.y;
  double distance = std::sqrt(dx * dx + dy * dy);
  if (distance < 1e-9) return Step::Taken;
  double dirX = dx / distance, dirY = dy / distance;
  double nextX = distance <= speed ? headX : unit.x + dirX * speed;
  double nextY = distance <= speed ? headY : unit.y + dirY * speed;
  if (unit.flies() || !Crowd::takesRoom(unit)) {
    place(unit, nextX, nextY);
    return Step::Taken;
  }
  // Off its planned line after stepping aside, the straight step may meet the ground's
  // obstacles: then it plans again, and steps aside meanwhile.
  bool ground = paths_.passable(int(nextX) / 8, int(nextY) / 8) ||
                seeThrough.contains(int(nextX) / 8, int(nextY) / 8);
  if (!ground) unit.plan.version = 0;
  SimUnit* blocker = ground ? crowd_.blocker(unit, nextX, nextY) : nullptr;
  if (ground && !blocker) {
    if (unit.sidestepFrames > 0) --unit.sidestepFrames;
    place(unit, nextX, nextY);
    return Step::Taken;
  }
  // Blocked near the point by a standing unit nearer to it: gathered there, unless it can
  // slide on toward the point past the units around it.
  bool gathered = false;
  if (blocker && gatherPoint && !blocker->moving) {
    double mine = std::hypot(unit.x - gatherPoint->x, unit.y - gatherPoint->y);
    double theirs = std::hypot(blocker->x - gatherPoint->x, blocker->y - gatherPoint->y);
    gathered = mine <= kGatherPx && theirs <= mine;
  }
  // An idle unit of its own side steps aside.
  if (blocker && !gathered && pushAside(*blocker, unit, nextX, nextY, kPushDepth) &&
      !crowd_.blocker(unit, nextX, nextY)) {
    place(unit, nextX, nextY);
    return Step::Taken;
  }
  // Past it at an angle, always to one side: the side it chose while blocked lately, else
  // the side away from the blocker; the other side after kFlipSideFrames of waiting.
  if (unit.sidestepFrames == 0) {
    double cross = blocker ? dirX * (blocker->y - unit.y) - dirY * (blocker->x - unit.x) : 0.0;
    unit.sidestep = cross > 0 ? -1 : 1;
  }
  if (unit.blockedFrames > 0 && unit.blockedFrames % kFlipSideFrames == 0)
    unit.sidestep = -unit.sidestep;
  unit.sidestepFrames = kKeepSideFrames;
  for (double degrees : kSidestepDegrees) {
    if (gathered && degrees >= 90.0) break;
    double angle = unit.sidestep * degrees * kPi / 180.0;
    double c = std::cos(angle), sn = std::sin(angle);
    double x = unit.x + (dirX * c - dirY * sn) * speed;
    double y = unit.y + (dirX * sn + dirY * c) * speed;
    if (!crowd_.free(unit, x, y)) continue;
    place(unit, x, y);
    return Step::TakenAside;
  }
  if (gathered) return Step::Gathered;
  return Step::Waits;
}

// An idle unit of the mover's side that stands in its way steps aside, as far as the faster of
// the two goes in a frame: across the mover's way to the side it stands on, else ahead, else to
// the other side; whichever clears the mover's next place (moverX, moverY). An idle unit behind
// it is pushed on in turn while `depth` allows.
bool Locomotion::pushAside(SimUnit& idle, const SimUnit& mover, double moverX, double moverY,
                           int depth) {
  if (idle.owner != mover.owner || idle.order != Orders::PlayerGuard || idle.moving ||
      idle.foe || idle.stasisFrames > 0 || !idle.completed || idle.sieged ||
      !idle.type.canMove() || topSpeed(idle) <= 0.0)
    return false;
  double dx = moverX - mover.x, dy = moverY - mover.y;
  double length = std::hypot(dx, dy);
  if (length < 1e-9) return false;
  double dirX = dx / length, dirY = dy / length;
  double reach = std::max(topSpeed(idle), topSpeed(mover)) + kPushSlackPx;
  double cross = dirX * (idle.y - mover.y) - dirY * (idle.x - mover.x);
  double side = cross >= 0 ? 1.0 : -1.0;
  // Ahead also straight along the way's main axis, which keeps it on a row (or column) of
  // walk tiles.
  bool alongX = std::abs(dirX) >= std::abs(dirY);
  const double ways[4][2] = {{-dirY * side, dirX * side},
                             {dirX, dirY},
                             {alongX ? (dirX > 0 ? 1.0 : -1.0) : 0.0,
                              alongX ? 0.0 : (dirY > 0 ? 1.0 : -1.0)},
                             {dirY * side, -dirX * side}};
  for (const auto& way : ways) {
    double x = idle.x + way[0] * reach, y = idle.y + way[1] * reach;
    if (x < 0 || y < 0 || !paths_.passable(int(x) / 8, int(y) / 8)) continue;
    if (Crowd::overlap(mover, moverX, moverY, idle, x, y)) continue;
    SimUnit* next = crowd_.blocker(idle, x, y);
    if (next && (depth <= 1 || next == &mover || !pushAside(*next, idle, x, y, depth - 1) ||
                 crowd_.blocker(idle, x, y)))
      continue;
    place(idle, x, y);
    idle.plan.version = 0;
    return true;
  }
  return false;
}

}  // namespace Sim
