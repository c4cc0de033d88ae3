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

int floorTile(double pixel) { return int(std::floor(pixel / 8.0)); }

}  // namespace

std::size_t PathFinder::RectHash::operator()(const WalkRect& r) const {
  std::size_t h = std::size_t(r.x0) * 73856093u;
  h ^= std::size_t(r.y0) * 19349663u;
  h ^= std::size_t(r.x1) * 83492791u;
  h ^= std::size_t(r.y1) * 2654435761u;
  return h;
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

PathFinder::Field& PathFinder::fieldFor(const WalkRect& goal) {
  auto found = fieldIndex_.find(goal);
  if (found != fieldIndex_.end()) {
    fields_.splice(fields_.begin(), fields_, found->second);
  } else if (fields_.size() < kFieldCacheSize) {
    fields_.emplace_front(goal, Field{});
    fieldIndex_[goal] = fields_.begin();
  } else {
    // Reuse the least recently used field's storage.
    auto last = std::prev(fields_.end());
    fieldIndex_.erase(last->first);
    last->first = goal;
    last->second.blockVersion = 0;
    fields_.splice(fields_.begin(), fields_, last);
    fieldIndex_[goal] = fields_.begin();
  }
  Field& field = fields_.front().second;
  if (field.blockVersion != blockVersion_) compute(field, goal);
  return field;
}

void PathFinder::compute(Field& field, const WalkRect& goal) {
  field.blockVersion = blockVersion_;
  field.openVersion = openVersion_;
  ++fieldsComputed_;
  std::vector<std::uint16_t>& distance = field.distance;
  distance.assign(passable_.size(), kUnreached);
  std::array<std::vector<std::uint32_t>, 4> buckets;

  // Seeds: the goal's passable tiles, else the nearest ring around it that has any.
  std::size_t pending = 0;
  auto seed = [&](int x, int y) {
    if (!passable(x, y)) return;
    std::size_t at = index(x + 1, y + 1);
    if (distance[at] == 0) return;
    distance[at] = 0;
    buckets[0].push_back(std::uint32_t(at));
    ++pending;
  };
  for (int y = std::max(goal.y0, 0); y <= std::min(goal.y1, height_ - 1); ++y)
    for (int x = std::max(goal.x0, 0); x <= std::min(goal.x1, width_ - 1); ++x) seed(x, y);
  for (int ring = 1; pending == 0 && ring <= kMaxGoalRings && !goal.empty(); ++ring) {
    int x0 = goal.x0 - ring, x1 = goal.x1 + ring, y0 = goal.y0 - ring, y1 = goal.y1 + ring;
    for (int x = x0; x <= x1; ++x) seed(x, y0), seed(x, y1);
    for (int y = y0 + 1; y < y1; ++y) seed(x0, y), seed(x1, y);
  }

  // Dial's search: costs are 2 and 3, so four buckets by distance modulo 4 suffice.
  const int s = stride_;
  const std::array<int, 4> straight = {1, -1, s, -s};
  const std::array<std::array<int, 2>, 4> diagonal = {{{1, s}, {1, -s}, {-1, s}, {-1, -s}}};
  constexpr int kLimit = kUnreached - kDiagonalCost - 1;
  for (int d = 0; pending > 0 && d < kLimit; ++d) {
    std::vector<std::uint32_t>& bucket = buckets[std::size_t(d & 3)];
    for (std::size_t i = 0; i < bucket.size(); ++i) {
      std::uint32_t node = bucket[i];
      if (distance[node] != d) continue;
      for (int offset : straight) {
        std::uint32_t next = std::uint32_t(int(node) + offset);
        if (passable_[next] && distance[next] > d + kStraightCost) {
          distance[next] = std::uint16_t(d + kStraightCost);
          buckets[std::size_t((d + kStraightCost) & 3)].push_back(next);
          ++pending;
        }
      }
      for (const auto& [ox, oy] : diagonal) {
        std::uint32_t next = std::uint32_t(int(node) + ox + oy);
        if (passable_[next] && passable_[std::size_t(int(node) + ox)] &&
            passable_[std::size_t(int(node) + oy)] && distance[next] > d + kDiagonalCost) {
          distance[next] = std::uint16_t(d + kDiagonalCost);
          buckets[std::size_t((d + kDiagonalCost) & 3)].push_back(next);
          ++pending;
        }
      }
    }
    pending -= bucket.size();
    bucket.clear();
  }
}

std::optional<BWAPI::Position> PathFinder::nextWaypoint(double x, double y, const WalkRect& goal) {
  if (width_ == 0 || height_ == 0) return std::nullopt;
  Field& field = fieldFor(goal);
  const std::vector<std::uint16_t>& distance = field.distance;
  int tx = std::clamp(floorTile(x), 0, width_ - 1), ty = std::clamp(floorTile(y), 0, height_ - 1);
  std::size_t at = index(tx + 1, ty + 1);
  auto centre = [this](std::size_t node) {
    int px = int(node % std::size_t(stride_)) - 1, py = int(node / std::size_t(stride_)) - 1;
    return BWAPI::Position(px * 8 + 4, py * 8 + 4);
  };

  if (distance[at] == kUnreached) {
    if (field.openVersion != openVersion_) {
      // Cut off when the field was made; obstacles have gone since: look again.
      compute(field, goal);
      return nextWaypoint(x, y, goal);
    }
    if (passable(tx, ty)) return std::nullopt;  // cut off
    // On a blocked tile (a building went up where it stands): to the best reached tile near.
    for (int r = 1; r <= kEscapeRadius; ++r) {
      std::size_t best = 0;
      std::uint16_t bestDistance = kUnreached;
      for (int oy = -r; oy <= r; ++oy)
        for (int ox = -r; ox <= r; ++ox) {
          if (std::max(std::abs(ox), std::abs(oy)) != r || !passable(tx + ox, ty + oy)) continue;
          std::size_t node = index(tx + ox + 1, ty + oy + 1);
          if (distance[node] < bestDistance) best = node, bestDistance = distance[node];
        }
      if (bestDistance != kUnreached) return centre(best);
    }
    return std::nullopt;
  }
  if (distance[at] == 0) return std::nullopt;

  // Downhill along the field, then the farthest of those tiles in plain sight.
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
          (!passable_[std::size_t(int(current) + ox)] ||
           !passable_[std::size_t(int(current) + oy)]))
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
    if (lineClear(x, y, point.x, point.y)) return point;
  }
  return centre(path[0]);
}

}  // namespace Sim
