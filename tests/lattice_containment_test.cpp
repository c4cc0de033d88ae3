/*
 * Checks ZEMT::forEachContainedPoint, which calls back with the column and row of each lattice
 * point a polygon holds, against Polygon::contains asked at every point of the same lattice. A
 * lattice is an origin, a step and counts of columns and rows, so point (i, j) lies at origin plus
 * step times i and j. The cases cover a square with a hole, outlines of fewer than three points,
 * random self-crossing rings with repeated points and nested holes, and the same shapes scaled and
 * moved across the int range.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <utility>
#include <vector>

#include "terrain/LatticeContainment.h"
#include "terrain/Polygon.h"

using ZEMT::Lattice;

namespace {

using Points = std::set<std::pair<int, int>>;

// A point reported twice fails the test here, since collecting into a set would otherwise hide the
// repeat.
Points containedPoints(const Polygon& polygon, const Lattice& lattice) {
  Points points;
  ZEMT::forEachContainedPoint(polygon, lattice, [&](int i, int j) {
    EXPECT_TRUE(points.emplace(i, j).second) << "visited twice: " << i << "," << j;
  });
  return points;
}

// The same, asked point by point.
Points pointByPoint(const Polygon& polygon, const Lattice& lattice) {
  Points points;
  for (int i = 0; i < lattice.columns; ++i) {
    for (int j = 0; j < lattice.rows; ++j) {
      if (polygon.contains({lattice.originX + lattice.step * i, lattice.originY + lattice.step * j})) points.emplace(i, j);
    }
  }
  return points;
}

// Vertices with both coordinates drawn uniformly from low to high inclusive; the ring may cross
// itself or repeat a point.
std::vector<BWAPI::Position> randomRing(std::mt19937& random, int points, int low, int high) {
  std::uniform_int_distribution<int> coordinate(low, high);
  std::vector<BWAPI::Position> ring;
  for (int k = 0; k < points; ++k) ring.emplace_back(coordinate(random), coordinate(random));
  return ring;
}

}  // namespace

TEST(LatticeContainment, HoldsWhatPolygonContainsHoldsOnTheOutlineItsCornersAndItsHolesEdges) {
  // A square with a square hole, on a lattice of step 2 that meets the outlines at points.
  Polygon square({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  square.holes().push_back(Polygon({{4, 4}, {6, 4}, {6, 6}, {4, 6}}));
  // Points sit at 0, 2, ..., 12 on each axis: (0, 0) is the corner (0, 0), (5, 3) is (10, 6) on
  // the right edge, (2, 2) is the hole's corner (4, 4), and (6, 6) is (12, 12), outside.
  const Lattice lattice{0, 0, 2, 7, 7};
  const Points points = containedPoints(square, lattice);
  EXPECT_EQ(points, pointByPoint(square, lattice));
  EXPECT_EQ(points.count({0, 0}), 1u) << "a corner";
  EXPECT_EQ(points.count({5, 3}), 1u) << "on the outline";
  EXPECT_EQ(points.count({2, 2}), 0u) << "on the hole's outline, so in the hole";
  EXPECT_EQ(points.count({6, 6}), 0u) << "outside the outline";
}

TEST(LatticeContainment, AnOutlineOfFewerThanTwoPointsHoldsNothingAndTwoPointsHoldTheirSegment) {
  const Lattice lattice{0, 0, 1, 8, 8};
  EXPECT_TRUE(containedPoints(Polygon(), lattice).empty());
  EXPECT_TRUE(containedPoints(Polygon({{3, 3}}), lattice).empty());
  // With step 1 the two-point outline holds exactly the integer points on its diagonal from (1, 1)
  // to (5, 5).
  const Polygon segment({{1, 1}, {5, 5}});
  EXPECT_EQ(containedPoints(segment, lattice), (Points{{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}));
  EXPECT_EQ(containedPoints(segment, lattice), pointByPoint(segment, lattice));
}

TEST(LatticeContainment, AgreesWithPolygonContainsOnCrossingOutlinesRepeatedPointsAndNestedHoles) {
  std::mt19937 random(7);
  // Unit step, step 4 from (2, 2), step 3 from a negative x origin, and a coarse step 32 that
  // gives only nine points.
  const Lattice lattices[] = {{0, 0, 1, 40, 40}, {2, 2, 4, 12, 12}, {-3, 5, 3, 15, 11}, {16, 16, 32, 3, 3}};
  for (int round = 0; round < 400; ++round) {
    Polygon polygon(randomRing(random, 3 + round % 9, -5, 45));
    if (round % 3 == 0) polygon.addPoint(polygon.outline().front());  // a zero-length closing edge
    if (round % 2 == 0) {
      Polygon hole(randomRing(random, 3 + round % 5, 5, 35));
      // Every fourth round puts a ring inside the hole, so points there are tested against three
      // nested outlines.
      if (round % 4 == 0) hole.holes().push_back(Polygon(randomRing(random, 4, 10, 30)));
      polygon.holes().push_back(std::move(hole));
    }
    for (const Lattice& lattice : lattices) {
      ASSERT_EQ(containedPoints(polygon, lattice), pointByPoint(polygon, lattice)) << "round " << round;
    }
  }
}

TEST(LatticeContainment, HoldsTheSamePointsScaledAndMovedAnywhereInTheIntRange) {
  // Containment is exact: scaling the polygon and the lattice by a positive integer and moving
  // both by an integer vector keeps the points held. The first move leaves some rings within
  // the 64-bit path and takes others out of it; the second takes rings to just below 2^21, where
  // long edges' crossings compare in products above 2^63; the others reach the whole int range.
  struct Move {
    int scale, dx, dy;
  };
  const Move moves[] = {{1, (1 << 19) - 45, 0},        {41943, 0, 0},
                        {3, 1 << 29, -(1 << 29)},      {1 << 22, 0, 0},
                        {1 << 22, 1 << 30, -(1 << 30)}, {1 << 22, -(1 << 30) - (1 << 29), 1 << 29}};
  const auto movedRing = [](const std::vector<BWAPI::Position>& ring, const Move& m) {
    std::vector<BWAPI::Position> result;
    // Scale, then move, alike for every vertex; lattice origins below get the same map and the
    // step is only scaled, so lattice point (i, j) lands where the moved polygon's point does.
    for (const BWAPI::Position& p : ring) result.emplace_back(p.x * m.scale + m.dx, p.y * m.scale + m.dy);
    return result;
  };
  // A lambda cannot name itself, so it takes itself as self to recurse into holes of holes, and
  // the explicit Polygon return type lets that recursive call compile.
  const auto movedPolygon = [&](const Polygon& polygon, const Move& m, const auto& self) -> Polygon {
    Polygon result(movedRing(polygon.outline(), m));
    for (const Polygon& hole : polygon.holes()) result.holes().push_back(self(hole, m, self));
    return result;
  };
  // Random rings with holes, and a zigzag of long diagonals across -50..50, crossing itself.
  std::vector<Polygon> polygons;
  std::mt19937 random(11);
  for (int round = 0; round < 100; ++round) {
    Polygon polygon(randomRing(random, 3 + round % 9, -5, 45));
    if (round % 2 == 0) {
      Polygon hole(randomRing(random, 3 + round % 5, 5, 35));
      if (round % 4 == 0) hole.holes().push_back(Polygon(randomRing(random, 4, 10, 30)));
      polygon.holes().push_back(std::move(hole));
    }
    polygons.push_back(std::move(polygon));
  }
  // Twelve vertices alternate between y = -50 and y = 50 while x steps inward by 4, so its long
  // diagonal edges cross one another.
  Polygon zigzag;
  for (int k = 0; k < 6; ++k) {
    zigzag.addPoint({-50 + 4 * k, -50});
    zigzag.addPoint({50 - 4 * k, 50});
  }
  polygons.push_back(zigzag);

  const Lattice lattices[] = {{0, 0, 1, 40, 40}, {-3, 5, 3, 15, 11}, {-50, -50, 1, 101, 101}};
  for (std::size_t n = 0; n < polygons.size(); ++n) {
    for (const Lattice& lattice : lattices) {
      // The unmoved result serves as the reference for every move, because moving polygon and
      // lattice together must keep the same indices.
      const Points points = containedPoints(polygons[n], lattice);
      for (const Move& m : moves) {
        const Lattice moved{lattice.originX * m.scale + m.dx, lattice.originY * m.scale + m.dy, lattice.step * m.scale,
                            lattice.columns, lattice.rows};
        ASSERT_EQ(containedPoints(movedPolygon(polygons[n], m, movedPolygon), moved), points)
            << "polygon " << n << ", scale " << m.scale;
      }
    }
  }
}
