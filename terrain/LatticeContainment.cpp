#include "terrain/LatticeContainment.h"

#include <algorithm>
#include <climits>
#include <vector>

#include <CGAL/Exact_integer.h>

#include "host/Position.h"
#include "terrain/Polygon.h"

namespace ZEMT {

namespace {

// The lattice points of a box of columns i0..i0 + columns - 1 and rows j0..j0 + rows - 1, one
// flag each.
struct BoxCells {
  int i0 = 0, j0 = 0, columns = 0, rows = 0;
  std::vector<char> flags;

  char& at(int i, int j) { return flags[std::size_t(j - j0) * std::size_t(columns) + std::size_t(i - i0)]; }
};

// Floor and ceiling of a / b for b > 0.
long long floorDiv(long long a, long long b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
long long ceilDiv(long long a, long long b) { return -floorDiv(-a, b); }

// The lattice points within the box round the ring's points (none for fewer than two points,
// which hold nothing).
BoxCells boxAround(const std::vector<BWAPI::Position>& ring, const Lattice& lattice) {
  BoxCells box;
  if (ring.size() < 2) return box;
  long long minX = LLONG_MAX, minY = LLONG_MAX, maxX = LLONG_MIN, maxY = LLONG_MIN;
  for (const BWAPI::Position& p : ring) {
    minX = std::min<long long>(minX, p.x);
    minY = std::min<long long>(minY, p.y);
    maxX = std::max<long long>(maxX, p.x);
    maxY = std::max<long long>(maxY, p.y);
  }
  const long long i0 = std::max(0LL, ceilDiv(minX - lattice.originX, lattice.step));
  const long long i1 = std::min<long long>(lattice.columns - 1, floorDiv(maxX - lattice.originX, lattice.step));
  const long long j0 = std::max(0LL, ceilDiv(minY - lattice.originY, lattice.step));
  const long long j1 = std::min<long long>(lattice.rows - 1, floorDiv(maxY - lattice.originY, lattice.step));
  if (i0 > i1 || j0 > j1) return box;
  box = {int(i0), int(j0), int(i1 - i0 + 1), int(j1 - j0 + 1), {}};
  box.flags.assign(std::size_t(box.columns) * std::size_t(box.rows), 0);
  return box;
}

// x = numerator / denominator, denominator > 0, in 64 bits for a narrow ring (every coordinate
// below kNarrowCoordinate in size) and in CGAL's exact integers otherwise.
template <class Integer>
struct Crossing {
  Integer numerator;
  Integer denominator;
  bool operator<(const Crossing& other) const { return numerator * other.denominator < other.numerator * denominator; }
  bool atMost(int x) const { return numerator <= Integer(x) * denominator; }
};

// A narrow ring's rows and columns lie within its coordinates, so denominators stay below 2^20,
// numerators below 2^19 * 2^20 + 2^20 * 2^20 < 2^41 and the products that compare them below
// 2^61.
constexpr int kNarrowCoordinate = 1 << 19;

bool isNarrow(const std::vector<BWAPI::Position>& ring) {
  return std::all_of(ring.begin(), ring.end(), [](const BWAPI::Position& p) {
    return p.x < kNarrowCoordinate && p.x > -kNarrowCoordinate && p.y < kNarrowCoordinate && p.y > -kNarrowCoordinate;
  });
}

// The quotient of a crossing that falls on an integer, an x between the edge's ends.
int quotient(long long numerator, long long denominator) { return int(numerator / denominator); }
int quotient(const CGAL::Exact_integer& numerator, const CGAL::Exact_integer& denominator) {
  return int(CGAL::to_double(CGAL::Exact_integer(numerator / denominator)));
}

// Flags the points of `box` that the ring holds: those on one of its edges (the closing edge
// included), and the others whose rightward ray crosses the ring an odd number of times, an
// edge counting when one end lies below the ray's line and the other on it or above (the rule
// of the containment test, so the same crossings are counted).
template <class Integer>
void flagRing(const std::vector<BWAPI::Position>& ring, const Lattice& lattice, BoxCells& box) {
  const std::size_t n = ring.size();
  // The edges by the first row of the box they reach; a row looks only at the edges that
  // reach it.
  std::vector<std::vector<std::size_t>> startingAt(std::size_t(box.rows));
  for (std::size_t k = 0; k < n; ++k) {
    const long long lowY = std::min(ring[k].y, ring[(k + 1) % n].y);
    const long long highY = std::max(ring[k].y, ring[(k + 1) % n].y);
    const long long first = std::max<long long>(box.j0, ceilDiv(lowY - lattice.originY, lattice.step));
    const long long last = std::min<long long>(box.j0 + box.rows - 1, floorDiv(highY - lattice.originY, lattice.step));
    if (first <= last) startingAt[std::size_t(first - box.j0)].push_back(k);
  }
  std::vector<std::size_t> active;
  std::vector<Crossing<Integer>> crossings;
  for (int j = box.j0; j < box.j0 + box.rows; ++j) {
    const long long y = lattice.originY + (long long)lattice.step * j;
    crossings.clear();
    const auto flagColumnAt = [&](long long x) {
      if ((x - lattice.originX) % lattice.step != 0) return;
      const long long i = (x - lattice.originX) / lattice.step;
      if (i >= box.i0 && i < box.i0 + box.columns) box.at(int(i), j) = 1;
    };
    const std::vector<std::size_t>& starting = startingAt[std::size_t(j - box.j0)];
    active.insert(active.end(), starting.begin(), starting.end());
    // Edges that end above this row leave.
    std::erase_if(active, [&](std::size_t k) { return std::max(ring[k].y, ring[(k + 1) % n].y) < y; });
    for (const std::size_t k : active) {
      const BWAPI::Position a = ring[k];
      const BWAPI::Position b = ring[(k + 1) % n];
      const long long lowY = std::min(a.y, b.y), highY = std::max(a.y, b.y);
      if (y < lowY || y > highY) continue;
      if (a.y == b.y) {
        // Along the row: every point of the edge is on the boundary.
        const long long from = std::max<long long>(box.i0, ceilDiv(std::min(a.x, b.x) - (long long)lattice.originX, lattice.step));
        const long long to = std::min<long long>(box.i0 + box.columns - 1,
                                                 floorDiv(std::max(a.x, b.x) - (long long)lattice.originX, lattice.step));
        for (long long i = from; i <= to; ++i) box.at(int(i), j) = 1;
        continue;
      }
      Integer denominator = Integer(b.y) - Integer(a.y);
      // y lies between the edge's ends: an int.
      Integer numerator = Integer(a.x) * denominator + (Integer(int(y)) - Integer(a.y)) * (Integer(b.x) - Integer(a.x));
      if (denominator < 0) {
        denominator = -denominator;
        numerator = -numerator;
      }
      if (numerator % denominator == 0) flagColumnAt(quotient(numerator, denominator));
      if (lowY < y) crossings.push_back({numerator, denominator});
    }
    std::sort(crossings.begin(), crossings.end());
    std::size_t passed = 0;  // crossings at or left of the point
    for (int i = box.i0; i < box.i0 + box.columns; ++i) {
      const long long x = lattice.originX + (long long)lattice.step * i;
      // x lies within the ring's box: an int.
      while (passed < crossings.size() && crossings[passed].atMost(int(x))) ++passed;
      if ((crossings.size() - passed) % 2 == 1) box.at(i, j) = 1;
    }
  }
}

// The points of the lattice that the polygon holds, in a box round its outline.
BoxCells containedCells(const Polygon& polygon, const Lattice& lattice) {
  BoxCells box = boxAround(polygon.outline(), lattice);
  if (box.flags.empty()) return box;
  if (isNarrow(polygon.outline())) {
    flagRing<long long>(polygon.outline(), lattice, box);
  } else {
    flagRing<CGAL::Exact_integer>(polygon.outline(), lattice, box);
  }
  for (const Polygon& hole : polygon.holes()) {
    BoxCells inHole = containedCells(hole, lattice);
    for (int j = inHole.j0; j < inHole.j0 + inHole.rows; ++j) {
      for (int i = inHole.i0; i < inHole.i0 + inHole.columns; ++i) {
        const bool inBox = i >= box.i0 && i < box.i0 + box.columns && j >= box.j0 && j < box.j0 + box.rows;
        if (inBox && inHole.at(i, j)) box.at(i, j) = 0;
      }
    }
  }
  return box;
}

}  // namespace

void forEachContainedPoint(const Polygon& polygon, const Lattice& lattice, const std::function<void(int, int)>& visit) {
  if (lattice.step <= 0) return;
  BoxCells box = containedCells(polygon, lattice);
  for (int j = box.j0; j < box.j0 + box.rows; ++j) {
    for (int i = box.i0; i < box.i0 + box.columns; ++i) {
      if (box.at(i, j)) visit(i, j);
    }
  }
}

}  // namespace ZEMT
