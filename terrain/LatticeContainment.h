#pragma once

#include <functional>

class Polygon;

namespace ZEMT {

// A regular lattice of points: (originX + step * i, originY + step * j) for 0 <= i < columns
// and 0 <= j < rows. A map's tile centres are the lattice (16, 16, 32, W, H) in pixels and
// (2, 2, 4, W, H) in walk tiles.
struct Lattice {
  int originX = 0;
  int originY = 0;
  int step = 1;
  int columns = 0;
  int rows = 0;
};

// Calls visit(i, j) once for every lattice point that polygon.contains holds (inside the
// outline or on it by the even-odd rule, and in no hole), row by row. The answers are those of
// Polygon::contains, found a row at a time from the crossings of the outlines with the row
// (exact integer arithmetic) instead of a point at a time.
void forEachContainedPoint(const Polygon& polygon, const Lattice& lattice, const std::function<void(int, int)>& visit);

}  // namespace ZEMT
