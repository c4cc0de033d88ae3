/*
 * Files units by centre in a grid of 64-pixel cells and answers whether a unit's box may stand at
 * a point, against PathFinder's ground obstacles and other units' boxes. beginFrame files every
 * unit from the arena, and moved keeps filedIn_ and the grid in step as each unit steps. blocker
 * and taken therefore search this frame's positions around a box with a kMostReachPx margin.
 * freePlaceNear and flyerPlaceNear try rings around a point until their own test accepts one.
 */
#include "sim/Crowd.h"

#include <algorithm>
#include <cmath>

#include "sim/Harvesting.h"
#include "sim/MapData.h"
#include "sim/PathFinder.h"
#include "sim/SimUnit.h"
#include "sim/UnitArena.h"

namespace Sim {

using namespace BWAPI;

namespace {

// Units are filed by their centre in squares of this many pixels.
constexpr int kCellPx = 64;
// Pixels from a ground unit's centre to the farthest edge of its box, at most (19 are the most:
// an Ultralisk's, a Dark Templar's).
constexpr int kMostReachPx = 32;
constexpr double kPi = 3.14159265358979323846;
// Flyers at rest overlap a little, as in the game: they keep apart the middle half of their
// boxes.
constexpr double kCoreShare = 0.5;

struct Box {
  int left, top, right, bottom;
};

// The unit's box with its centre at (x, y).
Box boxAt(const SimUnit& unit, double x, double y) {
  // The box is shifted by the integer change of centre: for a unit at (100.7, 50) with left 92,
  // the box at x 120 has left 92 - 100 + 120 = 112.
  int cx = int(unit.x), cy = int(unit.y);
  int nx = int(x), ny = int(y);
  return {unit.left() - cx + nx, unit.top() - cy + ny, unit.right() - cx + nx,
          unit.bottom() - cy + ny};
}

// The middle of a box, kCoreShare of its width and height: what flyers at rest keep apart.
Box core(const Box& box) {
  // A quarter is cut off each side: a box 32 wide has inset 8, leaving a core 16 wide.
  int insetX = int((box.right - box.left + 1) * (1.0 - kCoreShare) / 2);
  int insetY = int((box.bottom - box.top + 1) * (1.0 - kCoreShare) / 2);
  return {box.left + insetX, box.top + insetY, box.right - insetX, box.bottom - insetY};
}

bool boxesOverlap(const Box& a, const Box& b) {
  // Edges are inclusive: boxes sharing a pixel row or column overlap, while boxes merely adjacent
  // do not.
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

}  // namespace

bool Crowd::overlap(const SimUnit& a, double ax, double ay, const SimUnit& b, double bx,
                    double by) {
  return boxesOverlap(boxAt(a, ax, ay), boxAt(b, bx, by));
}

Crowd::Crowd(const MapData& map, const PathFinder& paths)
    : paths_(paths),
      grid_(map.width * 32, map.height * 32, kCellPx) {}

bool Crowd::takesRoom(const SimUnit& unit) {
  return unit.alive && !unit.container && !unit.flies() && !unit.type.isBuilding() &&
         unit.type != UnitTypes::Zerg_Larva && !Harvesting::isGatherOrder(unit.order);
}

void Crowd::file(SimUnit& unit, int cell) {
  // The table grows on demand, with new ids marked as not filed (-1).
  if (std::size_t(unit.id) >= filedIn_.size()) filedIn_.resize(std::size_t(unit.id) + 1, -1);
  grid_.add(unit, cell);
  filedIn_[std::size_t(unit.id)] = cell;
}

void Crowd::unfile(SimUnit& unit) {
  if (std::size_t(unit.id) >= filedIn_.size()) return;
  int& filed = filedIn_[std::size_t(unit.id)];
  if (filed < 0) return;
  grid_.remove(unit, filed);
  filed = -1;
}

// Filed: every unit on the map but buildings (flyers too, for flyerPlaceNear).
bool Crowd::filed(const SimUnit& unit) {
  return unit.alive && !unit.container && !unit.type.isBuilding();
}

void Crowd::beginFrame(const UnitArena& arena) {
  grid_.clear();
  // Every id starts unfiled, sized to the arena, before the grid is refilled.
  filedIn_.assign(arena.size(), -1);
  for (std::size_t i = 0; i < arena.size(); ++i) {
    SimUnit* unit = arena.at(i);
    if (filed(*unit)) file(*unit, grid_.cellOf(unit->x, unit->y));
  }
}

void Crowd::moved(SimUnit& unit) {
  bool isFiled = std::size_t(unit.id) < filedIn_.size() && filedIn_[std::size_t(unit.id)] >= 0;
  int cell = grid_.cellOf(unit.x, unit.y);
  // Still in the same cell: nothing to do.
  if (isFiled && filedIn_[std::size_t(unit.id)] == cell) return;
  unfile(unit);
  // A unit that died, entered a container or became a building stays out of the grid.
  if (filed(unit)) file(unit, cell);
}

BoxReach Crowd::reachOf(const SimUnit& unit) {
  int x = int(unit.x), y = int(unit.y);
  return {x - unit.left(), y - unit.top(), unit.right() - x, unit.bottom() - y};
}

bool Crowd::fits(const SimUnit& unit, double x, double y) const {
  if (unit.flies()) return true;
  if (x < 0 || y < 0) return false;
  Box wanted = boxAt(unit, x, y);
  int over = paths_.blockedUnder(wanted.left, wanted.top, wanted.right, wanted.bottom);
  // A box over no blocked tile fits. Otherwise it fits only if it covers no more blocked tiles
  // than where it stands: standing on 3, a spot on 2 is allowed and one on 4 is not.
  if (over == 0) return true;
  return over <= paths_.blockedUnder(unit.left(), unit.top(), unit.right(), unit.bottom());
}

SimUnit* Crowd::blocker(const SimUnit& unit, double x, double y) const {
  if (!takesRoom(unit)) return nullptr;
  Box wanted = boxAt(unit, x, y);
  Box now = boxAt(unit, unit.x, unit.y);
  SimUnit* found = nullptr;
  // Units are filed by centre, so the search widens by kMostReachPx to catch boxes whose centre
  // lies outside the box.
  grid_.findIn(wanted.left, wanted.top, wanted.right, wanted.bottom, kMostReachPx,
               [&](SimUnit& other) {
                 if (&other == &unit || !takesRoom(other)) return false;
                 Box theirs{other.left(), other.top(), other.right(), other.bottom()};
                 if (!boxesOverlap(wanted, theirs)) return false;
                 // Boxes that overlap already block only when the move brings the centres closer.
                 if (boxesOverlap(now, theirs)) {
                   // Overlapping already: it may move apart, not closer.
                   double before = std::hypot(unit.x - other.x, unit.y - other.y);
                   double after = std::hypot(x - other.x, y - other.y);
                   if (after >= before) return false;
                 }
                 found = &other;
                 return true;
               });
  return found;
}

bool Crowd::free(const SimUnit& unit, double x, double y) const {
  if (x < 0 || y < 0 || !fits(unit, x, y)) return false;
  return !blocker(unit, x, y);
}

bool Crowd::taken(const SimUnit& unit, int x, int y, bool air) const {
  // Unlike blocker, taken makes no exception for overlaps that exist already.
  Box wanted = boxAt(unit, x, y);
  return grid_.findIn(wanted.left, wanted.top, wanted.right, wanted.bottom, kMostReachPx,
                      [&](const SimUnit& other) {
                        if (&other == &unit || !(air ? other.flies() : takesRoom(other)))
                          return false;
                        Box theirs{other.left(), other.top(), other.right(), other.bottom()};
                        // Flyers compare only their cores, so resting flyers may overlap a little
                        // at the edges.
                        return air ? boxesOverlap(core(wanted), core(theirs))
                                   : boxesOverlap(wanted, theirs);
                      });
}

template <class Open>
Position Crowd::placeNear(Position point, int maxPx, Open open) {
  // Rings are 8 pixels apart with points about 8 pixels apart along each: radius 40 gives 2π·40/8
  // = 31.4, so 31 points, and never fewer than 8.
  for (int radius = 8; radius <= maxPx; radius += 8) {
    int steps = std::max(8, int(2 * kPi * radius / 8));
    for (int i = 0; i < steps; ++i) {
      double angle = 2 * kPi * i / steps;
      int x = point.x + int(std::lround(radius * std::cos(angle)));
      int y = point.y + int(std::lround(radius * std::sin(angle)));
      // Points off the map's top or left edge are skipped.
      if (x >= 0 && y >= 0 && open(x, y)) return {x, y};
    }
  }
  return point;
}

Position Crowd::freePlaceNear(const SimUnit& unit, Position point, int maxPx) const {
  // A flyer that takes no room may stand anywhere. A ground unit that takes no room, such as a
  // gathering worker, still needs clear ground.
  if (!takesRoom(unit) && unit.flies()) return point;
  // Judged as if the unit stood nowhere yet: boxes it overlaps where it stands count too.
  auto open = [&](int x, int y) {
    Box box = boxAt(unit, x, y);
    if (!paths_.boxClear(box.left, box.top, box.right, box.bottom)) return false;
    // Only a unit that takes room must also avoid other units' boxes; taken leaves out the unit
    // itself.
    return !takesRoom(unit) || !taken(unit, x, y);
  };
  if (point.x >= 0 && point.y >= 0 && open(point.x, point.y)) return point;
  return placeNear(point, maxPx, open);
}

Position Crowd::flyerPlaceNear(const SimUnit& unit, Position point, int maxPx) const {
  // Flyers need no ground check, only room from other flyers' cores.
  auto open = [&](int x, int y) { return !taken(unit, x, y, true); };
  if (open(point.x, point.y)) return point;
  return placeNear(point, maxPx, open);
}

}  // namespace Sim
