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
// Units that make way, pushed on one behind the other for one step.
constexpr int kPushDepth = 4;
// Pixels a pushed unit goes beyond the faster one's step, so that the mover's box clears it.
constexpr double kPushSlackPx = 2.0;
// A heading's part along an axis below which the unit does not slide that way.
constexpr double kLeastSlideShare = 0.05;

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
  // A flyer near the point makes for the nearest place there where it overlaps no other.
  if (unit.flies() && !unit.type.isBuilding() &&
      std::hypot(unit.x - point.x, unit.y - point.y) <= kFlyerSpreadPx + topSpeed(unit))
    point = crowd_.flyerPlaceNear(unit, point, kFlyerSpreadPx);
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
  Progress& progress = progressOf(unit);
  if (arrived()) {
    unit.moving = false;
    unit.blockedFrames = 0;
    progress.goal = WalkRect{};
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
      BoxReach reach = Crowd::reachOf(unit);
      plan.direct = paths_.boxLineClear(reach, unit.x, unit.y, aimX, aimY, seeThrough);
      progress.onwardPx = 0.0;
      if (!plan.direct) {
        int onwardPx = 0;
        std::optional<BWAPI::Position> next =
            paths_.nextWaypoint(unit.x, unit.y, goal, reach, &onwardPx);
        progress.onwardPx = onwardPx;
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
  if (!unit.flies()) {
    progress.leftPx = distance + progress.onwardPx;
    // On the way to a point, a unit that gets no nearer to it for long (sidestepping to and
    // fro behind a crowd, say) gives up.
    if (gatherPoint && !(progress.goal == goal)) {
      progress.goal = goal;
      progress.bestLeftPx = progress.leftPx;
      progress.sinceBestFrames = 0;
    } else if (gatherPoint && progress.leftPx < progress.bestLeftPx - kProgressPx) {
      progress.bestLeftPx = progress.leftPx;
      progress.sinceBestFrames = 0;
    } else if (gatherPoint && ++progress.sinceBestFrames >= kNoProgressFrames) {
      unit.moving = false;
      unit.blockedFrames = 0;
      plan.version = 0;
      progress.goal = WalkRect{};
      return Travel::Stuck;
    }
  }
  Step step = stepAmong(unit, headX, headY, speed, gatherPoint);
  if (step == Step::Gathered) {
    unit.moving = false;
    unit.blockedFrames = 0;
    progress.goal = WalkRect{};
    return Travel::Arrived;
  }
  unit.moving = true;
  if (step == Step::Waits || step == Step::Queues) {
    if (++unit.blockedFrames >= (step == Step::Queues ? kQueueGiveUpFrames : kGiveUpFrames)) {
      unit.blockedFrames = 0;
      unit.moving = false;
      plan.version = 0;
      progress.goal = WalkRect{};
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
    progress.goal = WalkRect{};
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

std::optional<Locomotion::Place> Locomotion::slide(const SimUnit& unit, double dirX, double dirY,
                                                  double lengthPx) const {
  // As far along as it fits (up to the obstacle), a pixel at a time.
  for (int px = int(std::ceil(lengthPx)) - 1; px >= 1; --px) {
    double x = unit.x + dirX * px, y = unit.y + dirY * px;
    if (crowd_.fits(unit, x, y)) return Place{x, y};
  }
  // Along one axis at full length, the one the heading leans to first.
  bool xFirst = std::abs(dirX) >= std::abs(dirY);
  for (bool alongX : {xFirst, !xFirst}) {
    double share = alongX ? dirX : dirY;
    if (std::abs(share) < kLeastSlideShare) continue;
    double sign = share > 0 ? 1.0 : -1.0;
    for (double px = lengthPx; px >= 1.0; px -= 1.0) {
      double x = unit.x + (alongX ? sign * px : 0.0), y = unit.y + (alongX ? 0.0 : sign * px);
      if (crowd_.fits(unit, x, y)) return Place{x, y};
    }
  }
  return std::nullopt;
}

Locomotion::Step Locomotion::stepAmong(SimUnit& unit, double headX, double headY, double speed,
                                       const Position* gatherPoint) {
  double dx = headX - unit.x, dy = headY - unit.y;
  double distance = std::sqrt(dx * dx + dy * dy);
  if (distance < 1e-9) return Step::Taken;
  double dirX = dx / distance, dirY = dy / distance;
  double nextX = distance <= speed ? headX : unit.x + dirX * speed;
  double nextY = distance <= speed ? headY : unit.y + dirY * speed;
  if (unit.flies()) {
    place(unit, nextX, nextY);
    return Step::Taken;
  }
  // An obstacle in the way: as far as the box fits, or along the obstacle; off its planned
  // line then, it plans again.
  bool straight = crowd_.fits(unit, nextX, nextY);
  std::optional<Place> step = Place{nextX, nextY};
  if (!straight) {
    unit.plan.version = 0;
    step = slide(unit, dirX, dirY, std::min(speed, distance));
  }
  SimUnit* blocker = step ? crowd_.blocker(unit, step->x, step->y) : nullptr;
  if (step && !blocker) {
    if (unit.sidestepFrames > 0) --unit.sidestepFrames;
    place(unit, step->x, step->y);
    return straight ? Step::Taken : Step::TakenAside;
  }
  // Blocked by a standing unit nearer to the point, near it or gathered there itself:
  // gathered there too, unless it can slide on toward the point past the units around it.
  bool gathered = false;
  if (blocker && gatherPoint && !blocker->moving) {
    double mine = std::hypot(unit.x - gatherPoint->x, unit.y - gatherPoint->y);
    double theirs = std::hypot(blocker->x - gatherPoint->x, blocker->y - gatherPoint->y);
    bool gatheredThere = blocker->owner == unit.owner && blocker->order == Orders::PlayerGuard &&
                         blocker->targetPosition == *gatherPoint && theirs <= kGatherPx;
    gathered = (mine <= kGatherPx || gatheredThere) && theirs <= mine;
  }
  // A unit of its own side that makes way steps aside.
  if (blocker && !gathered && pushAside(*blocker, unit, step->x, step->y, kPushDepth, unit) &&
      !crowd_.blocker(unit, step->x, step->y)) {
    place(unit, step->x, step->y);
    return straight ? Step::Taken : Step::TakenAside;
  }
  // The side to step past it on, always one: the side it chose while blocked lately, else
  // the side away from the blocker; the other side after kFlipSideFrames of waiting.
  if (unit.sidestepFrames == 0) {
    double cross = blocker ? dirX * (blocker->y - unit.y) - dirY * (blocker->x - unit.x) : 0.0;
    unit.sidestep = cross > 0 ? -1 : 1;
  }
  if (unit.blockedFrames > 0 && unit.blockedFrames % kFlipSideFrames == 0)
    unit.sidestep = -unit.sidestep;
  unit.sidestepFrames = kKeepSideFrames;
  // Straight along the way's main axis first, as beside a unit walking the same way through a
  // gap.
  if (blocker) {
    bool alongX = std::abs(dirX) >= std::abs(dirY);
    double sign = (alongX ? dirX : dirY) > 0 ? 1.0 : -1.0;
    double x = unit.x + (alongX ? sign * speed : 0.0), y = unit.y + (alongX ? 0.0 : sign * speed);
    if (crowd_.free(unit, x, y)) {
      place(unit, x, y);
      return Step::TakenAside;
    }
  }
  // Else past it at an angle, to that side.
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
  bool queue = blocker && blocker->owner == unit.owner && blocker->moving;
  return queue ? Step::Queues : Step::Waits;
}

Locomotion::Progress& Locomotion::progressOf(const SimUnit& unit) {
  if (std::size_t(unit.id) >= progress_.size()) progress_.resize(std::size_t(unit.id) + 1);
  return progress_[std::size_t(unit.id)];
}

double Locomotion::leftPx(const SimUnit& unit) const {
  return std::size_t(unit.id) < progress_.size() ? progress_[std::size_t(unit.id)].leftPx : 0.0;
}

bool Locomotion::yields(const SimUnit& unit, const SimUnit& mover,
                        const SimUnit& first) const {
  if (unit.owner != mover.owner || unit.foe || unit.stasisFrames > 0 || !unit.completed ||
      unit.sieged || !unit.type.canMove() || topSpeed(unit) <= 0.0)
    return false;
  if (unit.order == Orders::PlayerGuard && !unit.moving) return true;  // idle
  // Waiting for room itself: the one with less of its way left goes first (the older one
  // when they tie).
  if (!unit.moving || unit.blockedFrames == 0) return false;
  double mine = leftPx(unit), theirs = leftPx(first);
  return theirs < mine || (theirs == mine && first.id < unit.id);
}

// A unit of the mover's side that makes way (yields) steps aside, as far as the faster of the
// two goes in a frame: across the mover's way to the side it stands on, else ahead, else to
// the other side; whichever clears the mover's next place (moverX, moverY). A unit behind it
// that makes way for the first mover is pushed on in turn while `depth` allows. When no way
// clears the mover's place at once, the first mover's push still moves the unit the first
// way that takes it farther from there (the mover follows in a later frame).
bool Locomotion::pushAside(SimUnit& unit, const SimUnit& mover, double moverX, double moverY,
                           int depth, const SimUnit& first) {
  if (!yields(unit, mover, first)) return false;
  double dx = moverX - mover.x, dy = moverY - mover.y;
  double length = std::hypot(dx, dy);
  if (length < 1e-9) return false;
  double dirX = dx / length, dirY = dy / length;
  double reach = std::max(topSpeed(unit), topSpeed(mover)) + kPushSlackPx;
  double cross = dirX * (unit.y - mover.y) - dirY * (unit.x - mover.x);
  double side = cross >= 0 ? 1.0 : -1.0;
  // Ahead also straight along the way's main axis, which keeps it on a row (or column) of
  // walk tiles.
  bool alongX = std::abs(dirX) >= std::abs(dirY);
  const double ways[4][2] = {{-dirY * side, dirX * side},
                             {dirX, dirY},
                             {alongX ? (dirX > 0 ? 1.0 : -1.0) : 0.0,
                              alongX ? 0.0 : (dirY > 0 ? 1.0 : -1.0)},
                             {dirY * side, -dirX * side}};
  // Whether the unit may go to (x, y), pushing on whoever stands there.
  auto open = [&](double x, double y) {
    if (x < 0 || y < 0 || !crowd_.fits(unit, x, y)) return false;
    SimUnit* next = crowd_.blocker(unit, x, y);
    return !next || (depth > 1 && next != &mover && next != &first &&
                     pushAside(*next, unit, x, y, depth - 1, first) &&
                     !crowd_.blocker(unit, x, y));
  };
  auto moveTo = [&](double x, double y) {
    place(unit, x, y);
    unit.plan.version = 0;
    return true;
  };
  for (const auto& way : ways) {
    double x = unit.x + way[0] * reach, y = unit.y + way[1] * reach;
    if (!Crowd::overlap(mover, moverX, moverY, unit, x, y) && open(x, y)) return moveTo(x, y);
  }
  if (&mover != &first) return false;
  double before = std::hypot(unit.x - moverX, unit.y - moverY);
  for (const auto& way : ways) {
    double x = unit.x + way[0] * reach, y = unit.y + way[1] * reach;
    if (std::hypot(x - moverX, y - moverY) > before && open(x, y)) return moveTo(x, y);
  }
  return false;
}

}  // namespace Sim
