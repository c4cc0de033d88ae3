#include "terrain/ObstacleTiles.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "terrain/LatticeContainment.h"
#include "terrain/Polygon.h"

namespace ZEMT {

namespace {

// Truncated coordinates beyond this cannot belong to any map.
constexpr double kLargestCoordinate = 1e9;
// Walk tiles: a box wider or taller than this (no map's) is not answered tile by tile.
constexpr long long kLargestBoxSide = 1 << 14;

}  // namespace

ObstacleTiles::ObstacleTiles(const std::vector<Polygon>& polygons) : polygons_(polygons) {
  // The box round the outlines (the holes lie inside them).
  long long minX = LLONG_MAX, minY = LLONG_MAX, maxX = LLONG_MIN, maxY = LLONG_MIN;
  for (const Polygon& polygon : polygons) {
    for (const BWAPI::Position& p : polygon.outline()) {
      minX = std::min<long long>(minX, p.x);
      minY = std::min<long long>(minY, p.y);
      maxX = std::max<long long>(maxX, p.x);
      maxY = std::max<long long>(maxY, p.y);
    }
  }
  if (minX > maxX) return;
  const long long width = maxX - minX + 1;
  const long long height = maxY - minY + 1;
  if (width > kLargestBoxSide || height > kLargestBoxSide) {
    tileByTile_ = true;
    return;
  }
  x0_ = int(minX);
  y0_ = int(minY);
  inside_ = Grid2D<bool>(int(width), int(height));
  inside_.fill(false);
  const Lattice tiles{x0_, y0_, 1, int(width), int(height)};
  for (const Polygon& polygon : polygons) {
    forEachContainedPoint(polygon, tiles, [&](int i, int j) { inside_.column(i)[j] = true; });
  }
}

bool ObstacleTiles::contains(double x, double y) const {
  if (!(std::abs(x) < kLargestCoordinate && std::abs(y) < kLargestCoordinate)) return false;
  if (tileByTile_) {
    const BWAPI::Position tile{int(x), int(y)};
    return std::any_of(polygons_.begin(), polygons_.end(), [&](const Polygon& polygon) { return polygon.contains(tile); });
  }
  const long long i = (long long)(int(x)) - x0_;
  const long long j = (long long)(int(y)) - y0_;
  if (i < 0 || j < 0 || i >= inside_.width() || j >= inside_.height()) return false;
  return inside_.column(int(i))[j];
}

}  // namespace ZEMT
