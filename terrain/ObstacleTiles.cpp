#include "terrain/ObstacleTiles.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "terrain/Polygon.h"

namespace ZEMT {

namespace {

// Truncated coordinates beyond this cannot belong to any map.
constexpr double kLargestCoordinate = 1e9;

}  // namespace

ObstacleTiles::ObstacleTiles(const std::vector<Polygon>& polygons) : polygons_(polygons) {
  boxes_.reserve(polygons.size());
  for (const Polygon& polygon : polygons) {
    Box box{std::numeric_limits<int>::max(), std::numeric_limits<int>::max(), std::numeric_limits<int>::min(),
            std::numeric_limits<int>::min()};
    for (const BWAPI::Position& p : polygon.outline()) {
      box = {std::min(box.x0, p.x), std::min(box.y0, p.y), std::max(box.x1, p.x), std::max(box.y1, p.y)};
    }
    boxes_.push_back(box);
  }
}

bool ObstacleTiles::contains(double x, double y) const {
  if (!(std::abs(x) < kLargestCoordinate && std::abs(y) < kLargestCoordinate)) return false;
  const BWAPI::Position tile{int(x), int(y)};
  const std::uint64_t key = (std::uint64_t(std::uint32_t(tile.x)) << 32) | std::uint32_t(tile.y);
  const auto known = answered_.find(key);
  if (known != answered_.end()) return known->second;
  const bool inside = containsTile(tile);
  answered_.emplace(key, inside);
  return inside;
}

bool ObstacleTiles::containsTile(BWAPI::Position tile) const {
  for (std::size_t i = 0; i < polygons_.size(); ++i) {
    const Box& box = boxes_[i];
    // Outside the outline's box the outline cannot contain the tile.
    if (tile.x < box.x0 || tile.x > box.x1 || tile.y < box.y0 || tile.y > box.y1) continue;
    if (polygons_[i].contains(tile)) return true;
  }
  return false;
}

}  // namespace ZEMT
