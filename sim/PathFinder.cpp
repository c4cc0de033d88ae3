#include "sim/PathFinder.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>

namespace Sim {
namespace {

// Distance fields kept at once; the least recently used one is dropped for a new goal.
constexpr std::size_t kFieldCacheSize = 32;
// Walk tiles a unit follows its field ahead of itself when it looks for the farthest point it
// can see, and how many of them it skips between two looks.
constexpr int kLookahead = 48;
constexpr int kLookStride = 4;
// How far (walk tiles) a unit off the field, on a blocked tile, looks for a way back onto it.
constexpr int kEscapeRadius = 16;
// Field costs of a straight and a diagonal step.
constexpr int kStraightCost = 2;
constexpr int kDiagonalCost = 3;
// Pixels per unit of field cost (a straight step of 8 pixels costs 2).
constexpr int kPxPerCost = 4;
// Pixels a box is moved between two looks along a straight line.
constexpr double kSweepStepPx = 4.0;

int floorTile(double pixel) { return int(std::floor(pixel / 8.0)); }
int floorDiv8(int pixel) { return pixel >= 0 ? pixel / 8 : -((7 - pixel) / 8); }

// Where a box of a size class lies in its square: pixels from the square's left (top) edge to
// the box's, so that the box sits in the middle of it.
struct Placement {
  int sizeClass, offsetX, offsetY;
  explicit Placement(const BoxReach& reach)
      : sizeClass(PathFinder::sizeClass(reach)),
        offsetX((sizeClass * 8 - reach.widthPx() + 1) / 2),
        offsetY((sizeClass * 8 - reach.heightPx() + 1) / 2) {}
};

}  // namespace

std::size_t PathFinder::KeyHash::operator()(const FieldKey& key) const {
  const WalkRect& r = key.goal;
  std::size_t h = std::size_t(r.x0) * 73856093u;
  h ^= std::size_t(r.y0) * 19349663u;
  h ^= std::size_t(r.x1) * 83492791u;
  h ^= std::size_t(r.y1) * 2654435761u;
  h ^= std::size_t(key.sizeClass) * 40503u;
  return h;
}

int PathFinder::sizeClass(const BoxReach& reach) {
  int tiles = (std::max(reach.widthPx(), reach.heightPx()) + 7) / 8;
  return std::clamp(tiles, 1, kMaxSizeClass);
}

PathFinder::PathFinder(const MapData& map)
    : width_(map.width * 4), height_(map.height * 4), stride_(map.width * 4 + 2) {
  std::size_t cells = std::size_t(stride_) * std::size_t(height_ + 2);
  walkable_.assign(cells, 0);
  blockCount_.assign(cells, 0);
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) walkable_[index(x + 1, y + 1)] = map.isWalkable(x, y) ? 1 : 0;
  passable_ = walkable_;
}

void PathFinder::block(const WalkRect& area) { adjust(area, 1); }
void PathFinder::unblock(const WalkRect& area) { adjust(area, -1); }

void PathFinder::adjust(const WalkRect& area, int delta) {
  int x0 = std::max(area.x0, 0), y0 = std::max(area.y0, 0);
  int x1 = std::min(area.x1, width_ - 1), y1 = std::min(area.y1, height_ - 1);
  if (x1 < x0 || y1 < y0) return;
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      std::size_t at = index(x + 1, y + 1);
      assert(delta > 0 || blockCount_[at] > 0);
      blockCount_[at] = std::uint16_t(blockCount_[at] + delta);
      passable_[at] = walkable_[at] && blockCount_[at] == 0;
    }
  }
  ++version_;
  ++(delta > 0 ? blockVersion_ : openVersion_);
}

void PathFinder::refreshClearance() const {
  if (clearanceVersion_ == version_) return;
  clearanceVersion_ = version_;
  clearance_.assign(passable_.size(), 0);
  for (int y = height_; y >= 1; --y)
    for (int x = width_; x >= 1; --x) {
      std::size_t at = index(x, y);
      if (!passable_[at]) continue;
      int below = std::min({clearance_[at + 1], clearance_[at + std::size_t(stride_)],
                            clearance_[at + std::size_t(stride_) + 1]});
      clearance_[at] = std::uint8_t(std::min(below + 1, kMaxSizeClass));
    }
  std::size_t sumStride = std::size_t(width_) + 1;
  passableSum_.assign(sumStride * std::size_t(height_ + 1), 0);
  for (int y = 0; y < height_; ++y) {
    std::int32_t row = 0;
    for (int x = 0; x < width_; ++x) {
      row += passable_[index(x + 1, y + 1)];
      passableSum_[std::size_t(y + 1) * sumStride + std::size_t(x + 1)] =
          passableSum_[std::size_t(y) * sumStride + std::size_t(x + 1)] + row;
    }
  }
}

int PathFinder::clearance(int walkX, int walkY) const {
  if (walkX < 0 || walkY < 0 || walkX >= width_ || walkY >= height_) return 0;
  refreshClearance();
  return clearance_[index(walkX + 1, walkY + 1)];
}

int PathFinder::blockedUnder(int left, int top, int right, int bottom,
                             const WalkRect& ignore) const {
  refreshClearance();
  std::size_t sumStride = std::size_t(width_) + 1;
  // Blocked tiles in a rectangle of walk tiles: its area less its passable tiles on the map.
  auto blocked = [&](int x0, int y0, int x1, int y1) {
    if (x1 < x0 || y1 < y0) return 0;
    int area = (x1 - x0 + 1) * (y1 - y0 + 1);
    int cx0 = std::max(x0, 0), cy0 = std::max(y0, 0);
    int cx1 = std::min(x1, width_ - 1), cy1 = std::min(y1, height_ - 1);
    if (cx1 < cx0 || cy1 < cy0) return area;
    auto sum = [&](int x, int y) { return passableSum_[std::size_t(y) * sumStride + std::size_t(x)]; };
    int open = sum(cx1 + 1, cy1 + 1) - sum(cx0, cy1 + 1) - sum(cx1 + 1, cy0) + sum(cx0, cy0);
    return area - open;
  };
  int x0 = floorDiv8(left), y0 = floorDiv8(top), x1 = floorDiv8(right), y1 = floorDiv8(bottom);
  int count = blocked(x0, y0, x1, y1);
  if (count == 0 || ignore.empty()) return count;
  return count - blocked(std::max(x0, ignore.x0), std::max(y0, ignore.y0),
                         std::min(x1, ignore.x1), std::min(y1, ignore.y1));
}

bool PathFinder::blockedForLine(int walkX, int walkY, const WalkRect& ignore) const {
  return !passable(walkX, walkY) && !ignore.contains(walkX, walkY);
}

bool PathFinder::lineClear(double ax, double ay, double bx, double by,
                           const WalkRect& ignore) const {
  double x = ax / 8.0, y = ay / 8.0, ex = bx / 8.0, ey = by / 8.0;
  int tx = floorTile(ax), ty = floorTile(ay);
  int endX = floorTile(bx), endY = floorTile(by);
  double dx = ex - x, dy = ey - y;
  int stepX = dx > 0 ? 1 : -1, stepY = dy > 0 ? 1 : -1;
  constexpr double kNever = 1e30;
  double deltaX = dx != 0 ? 1.0 / std::abs(dx) : kNever;
  double deltaY = dy != 0 ? 1.0 / std::abs(dy) : kNever;
  double nextX = dx != 0 ? (stepX > 0 ? tx + 1 - x : x - tx) * deltaX : kNever;
  double nextY = dy != 0 ? (stepY > 0 ? ty + 1 - y : y - ty) * deltaY : kNever;

  // Every step moves one tile closer along one axis (or both), so this many steps suffice.
  int steps = std::abs(endX - tx) + std::abs(endY - ty);
  for (int i = 0; i < steps && (tx != endX || ty != endY); ++i) {
    if (nextX < nextY) {
      tx += stepX;
      nextX += deltaX;
    } else if (nextY < nextX) {
      ty += stepY;
      nextY += deltaY;
    } else {
      // Through a corner: both tiles beside it must be open.
      if (blockedForLine(tx + stepX, ty, ignore) || blockedForLine(tx, ty + stepY, ignore))
        return false;
      tx += stepX;
      ty += stepY;
      nextX += deltaX;
      nextY += deltaY;
      ++i;
    }
    if (blockedForLine(tx, ty, ignore)) return false;
  }
  return true;
}

bool PathFinder::boxLineClear(const BoxReach& reach, double ax, double ay, double bx, double by,
                              const WalkRect& ignore) const {
  double length = std::hypot(bx - ax, by - ay);
  int steps = std::max(1, int(std::ceil(length / kSweepStepPx)));
  int lastX = int(std::floor(ax)), lastY = int(std::floor(ay));
  for (int i = 1; i <= steps; ++i) {
    double t = double(i) / steps;
    int x = int(std::floor(ax + (bx - ax) * t)), y = int(std::floor(ay + (by - ay) * t));
    // The first box alone (the start may be blocked already), then each with the one before.
    int fromX = i == 1 ? x : lastX, fromY = i == 1 ? y : lastY;
    if (blockedUnder(std::min(x, fromX) - reach.left, std::min(y, fromY) - reach.top,
                     std::max(x, fromX) + reach.right, std::max(y, fromY) + reach.bottom,
                     ignore) > 0)
      return false;
    lastX = x, lastY = y;
  }
  return true;
}

PathFinder::Field& PathFinder::fieldFor(const FieldKey& key) {
  auto found = fieldIndex_.find(key);
  if (found != fieldIndex_.end()) {
    fields_.splice(fields_.begin(), fields_, found->second);
  } else if (fields_.size() < kFieldCacheSize) {
    fields_.emplace_front(key, Field{});
    fieldIndex_[key] = fields_.begin();
  } else {
    // Reuse the least recently used field's storage.
    auto last = std::prev(fields_.end());
    fieldIndex_.erase(last->first);
    last->first = key;
    last->second.blockVersion = 0;
    fields_.splice(fields_.begin(), fields_, last);
    fieldIndex_[key] = fields_.begin();
  }
  Field& field = fields_.front().second;
  if (field.blockVersion != blockVersion_) compute(field, key);
  return field;
}

void PathFinder::compute(Field& field, const FieldKey& key) {
  refreshClearance();
  field.blockVersion = blockVersion_;
  field.openVersion = openVersion_;
  field.sizeClass = key.sizeClass;
  field.searched = 0;
  field.pending = 0;
  ++fieldsComputed_;
  std::vector<std::uint16_t>& distance = field.distance;
  distance.assign(passable_.size(), kUnreached);
  for (auto& bucket : field.buckets) bucket.clear();
  const int size = key.sizeClass;
  const std::uint8_t* clear = clearance_.data();

  // Seeds: the standing squares that touch the goal's tiles, else those of the nearest ring
  // around them that have their middle nearest the goal.
  auto seed = [&](std::size_t at) {
    if (distance[at] == 0) return;
    distance[at] = 0;
    field.buckets[0].push_back(std::uint32_t(at));
    ++field.pending;
  };
  auto stands = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < width_ && y < height_ && clear[index(x + 1, y + 1)] >= size;
  };
  const WalkRect& goal = key.goal;
  const int gx0 = goal.x0 - size + 1, gy0 = goal.y0 - size + 1;
  for (int y = std::max(gy0, 0); y <= std::min(goal.y1, height_ - 1); ++y)
    for (int x = std::max(gx0, 0); x <= std::min(goal.x1, width_ - 1); ++x)
      if (stands(x, y)) seed(index(x + 1, y + 1));
  // Twice the pixels from a square's middle to the goal's tiles, squared.
  auto offGoal = [&](int x, int y) {
    int mx = 16 * x + 8 * size, my = 16 * y + 8 * size;
    int dx = std::max({0, 16 * goal.x0 - mx, mx - 16 * goal.x1 - 16});
    int dy = std::max({0, 16 * goal.y0 - my, my - 16 * goal.y1 - 16});
    return long(dx) * dx + long(dy) * dy;
  };
  std::vector<std::pair<int, int>> ring;
  for (int r = 1; field.pending == 0 && r <= kMaxGoalRings && !goal.empty(); ++r) {
    int x0 = gx0 - r, x1 = goal.x1 + r, y0 = gy0 - r, y1 = goal.y1 + r;
    ring.clear();
    for (int x = x0; x <= x1; ++x) ring.emplace_back(x, y0), ring.emplace_back(x, y1);
    for (int y = y0 + 1; y < y1; ++y) ring.emplace_back(x0, y), ring.emplace_back(x1, y);
    long nearest = -1;
    for (auto [x, y] : ring)
      if (stands(x, y) && (nearest < 0 || offGoal(x, y) < nearest)) nearest = offGoal(x, y);
    for (auto [x, y] : ring)
      if (stands(x, y) && offGoal(x, y) == nearest) seed(index(x + 1, y + 1));
  }
}

void PathFinder::grow(Field& field, std::size_t until) {
  std::vector<std::uint16_t>& distance = field.distance;
  const int size = field.sizeClass;
  const std::uint8_t* clear = clearance_.data();
  // Dial's search: costs are 2 and 3, so four buckets by distance modulo 4 suffice.
  const int s = stride_;
  const std::array<int, 4> straight = {1, -1, s, -s};
  const std::array<std::array<int, 2>, 4> diagonal = {{{1, s}, {1, -s}, {-1, s}, {-1, -s}}};
  constexpr int kLimit = kUnreached - kDiagonalCost - 1;
  for (int& d = field.searched; field.pending > 0 && d < kLimit; ++d) {
    if (until != kAll && distance[until] < d) return;
    std::vector<std::uint32_t>& bucket = field.buckets[std::size_t(d & 3)];
    for (std::size_t i = 0; i < bucket.size(); ++i) {
      std::uint32_t node = bucket[i];
      if (distance[node] != d) continue;
      for (int offset : straight) {
        std::uint32_t next = std::uint32_t(int(node) + offset);
        if (clear[next] >= size && distance[next] > d + kStraightCost) {
          distance[next] = std::uint16_t(d + kStraightCost);
          field.buckets[std::size_t((d + kStraightCost) & 3)].push_back(next);
          ++field.pending;
        }
      }
      for (const auto& [ox, oy] : diagonal) {
        std::uint32_t next = std::uint32_t(int(node) + ox + oy);
        if (clear[next] >= size && clear[std::size_t(int(node) + ox)] >= size &&
            clear[std::size_t(int(node) + oy)] >= size && distance[next] > d + kDiagonalCost) {
          distance[next] = std::uint16_t(d + kDiagonalCost);
          field.buckets[std::size_t((d + kDiagonalCost) & 3)].push_back(next);
          ++field.pending;
        }
      }
    }
    field.pending -= bucket.size();
    bucket.clear();
  }
}

std::optional<BWAPI::Position> PathFinder::nextWaypoint(double x, double y, const WalkRect& goal,
                                                        const BoxReach& reach, int* onwardPx) {
  if (width_ == 0 || height_ == 0) return std::nullopt;
  const Placement place(reach);
  const int size = place.sizeClass;
  Field& field = fieldFor({goal, size});
  const std::vector<std::uint16_t>& distance = field.distance;
  const std::vector<std::uint8_t>& clear = clearance_;
  // The square the unit's box lies in, the nearest one where it straddles two.
  int boxLeft = int(std::floor(x)) - reach.left, boxTop = int(std::floor(y)) - reach.top;
  int tx = std::clamp(floorDiv8(boxLeft - place.offsetX + 4), 0, width_ - 1);
  int ty = std::clamp(floorDiv8(boxTop - place.offsetY + 4), 0, height_ - 1);
  std::size_t at = index(tx + 1, ty + 1);
  grow(field, at);
  // The centre of the unit's box placed in the square.
  auto centre = [&](std::size_t node) {
    if (onwardPx) *onwardPx = distance[node] == kUnreached ? 0 : distance[node] * kPxPerCost;
    int px = int(node % std::size_t(stride_)) - 1, py = int(node / std::size_t(stride_)) - 1;
    return BWAPI::Position(px * 8 + place.offsetX + reach.left,
                           py * 8 + place.offsetY + reach.top);
  };

  if (distance[at] == kUnreached) {
    if (field.openVersion != openVersion_) {
      // Cut off when the field was made; obstacles have gone since: look again.
      compute(field, {goal, size});
      return nextWaypoint(x, y, goal, reach, onwardPx);
    }
    if (clear[at] >= size) return std::nullopt;  // cut off
    // Its square does not stand (a building went up where it is): to the best reached
    // square near.
    grow(field, kAll);
    for (int r = 1; r <= kEscapeRadius; ++r) {
      std::size_t best = 0;
      std::uint16_t bestDistance = kUnreached;
      for (int oy = -r; oy <= r; ++oy)
        for (int ox = -r; ox <= r; ++ox) {
          int nx = tx + ox, ny = ty + oy;
          if (std::max(std::abs(ox), std::abs(oy)) != r || nx < 0 || ny < 0 || nx >= width_ ||
              ny >= height_)
            continue;
          std::size_t node = index(nx + 1, ny + 1);
          if (distance[node] < bestDistance) best = node, bestDistance = distance[node];
        }
      if (bestDistance != kUnreached) return centre(best);
    }
    return std::nullopt;
  }
  if (distance[at] == 0) return std::nullopt;

  // Downhill along the field, then the farthest of those squares in plain sight.
  const int s = stride_;
  const std::array<std::array<int, 2>, 8> steps = {
      {{1, 0}, {-1, 0}, {s, 0}, {-s, 0}, {1, s}, {1, -s}, {-1, s}, {-1, -s}}};
  std::array<std::size_t, kLookahead> path;
  int length = 0;
  std::size_t current = at;
  while (length < kLookahead && distance[current] > 0) {
    std::size_t best = current;
    for (const auto& [ox, oy] : steps) {
      std::size_t next = std::size_t(int(current) + ox + oy);
      if (ox != 0 && oy != 0 &&
          (clear[std::size_t(int(current) + ox)] < size ||
           clear[std::size_t(int(current) + oy)] < size))
        continue;
      if (distance[next] < distance[best]) best = next;
    }
    if (best == current) break;
    path[std::size_t(length++)] = best;
    current = best;
  }
  if (length == 0) return std::nullopt;
  for (int i = length - 1; i > 0; i -= kLookStride) {
    BWAPI::Position point = centre(path[std::size_t(i)]);
    if (boxLineClear(reach, x, y, point.x, point.y)) return point;
  }
  return centre(path[0]);
}

}  // namespace Sim
