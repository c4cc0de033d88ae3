#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/linestring.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <boost/geometry/geometries/ring.hpp>
#include <boost/multiprecision/cpp_int.hpp>

#include "host/Position.h"
#include "terrain/Polygon.h"

namespace bg = boost::geometry;
using BWAPI::Position;
using Outline = std::vector<Position>;

namespace {

using BPoint = bg::model::d2::point_xy<double>;
using BRing = bg::model::ring<BPoint>;
using BPolygon = bg::model::polygon<BPoint>;
using BLine = bg::model::linestring<BPoint>;

const Position Unknown = BWAPI::Positions::Unknown;

// Boost's point-to-segment distance is a few ulps off for points on the
// segment; below this a lattice point counts as lying on it.
constexpr double onBoundary = 1e-9;

BPoint toBoost(Position p) { return BPoint(p.x, p.y); }

// The outline as a closed ring with Boost's orientation.
BRing ringOf(const Outline& outline) {
  BRing ring;
  for (Position p : outline) ring.push_back(toBoost(p));
  bg::correct(ring);
  return ring;
}

// The outline's edges, closing edge included.
BLine boundaryOf(const Outline& outline) {
  BLine line;
  for (Position p : outline) line.push_back(toBoost(p));
  line.push_back(toBoost(outline.front()));
  return line;
}

// Distance from p to the outline and to every hole's outline.
double boundaryDistance(const Polygon& polygon, Position p) {
  double best = bg::distance(toBoost(p), boundaryOf(polygon.outline()));
  for (const Polygon& hole : polygon.holes()) best = std::min(best, boundaryDistance(hole, p));
  return best;
}

// True when `got` is `exact` truncated toward zero; where `exact` lies within
// rounding of an integer, either neighbouring truncation is accepted.
bool isTruncationOf(int got, double exact) {
  constexpr double slack = 1e-9;
  if (std::abs(exact - std::round(exact)) < slack) {
    return got == int(exact - slack) || got == int(exact + slack);
  }
  return got == int(exact);
}

std::string describe(const Outline& outline) {
  std::string text;
  for (Position p : outline) text += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
  return text;
}

void removeRepeatedPoints(Outline& outline) {
  outline.erase(std::unique(outline.begin(), outline.end()), outline.end());
  while (outline.size() > 1 && outline.front() == outline.back()) outline.pop_back();
}

// A simple star-shaped outline: points at sorted angles around a centre, in
// either orientation. Rounding can fold a thin star onto itself, so
// candidates that Boost finds invalid are drawn again.
Outline randomStarOutline(std::mt19937& rng) {
  std::uniform_int_distribution<int> centre(-60, 60);
  std::uniform_int_distribution<int> count(3, 24);
  std::uniform_real_distribution<double> angle(0.0, 2.0 * std::numbers::pi);
  std::uniform_real_distribution<double> radius(3.0, 40.0);
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const int cx = centre(rng);
    const int cy = centre(rng);
    std::vector<double> angles(count(rng));
    for (double& a : angles) a = angle(rng);
    std::sort(angles.begin(), angles.end());
    Outline outline;
    for (double a : angles) {
      const double r = radius(rng);
      outline.emplace_back(cx + int(std::lround(r * std::cos(a))), cy + int(std::lround(r * std::sin(a))));
    }
    removeRepeatedPoints(outline);
    if (rng() % 2 == 0) std::reverse(outline.begin(), outline.end());
    if (outline.size() >= 3 && bg::is_valid(ringOf(outline)) && bg::area(ringOf(outline)) > 0.0) return outline;
  }
  ADD_FAILURE() << "no valid star outline drawn";
  return {};
}

// A simple orthogonal outline: columns side by side, each with its own bottom
// and top, the bottoms all below the tops. `bottom` and `top` give the ranges
// of the columns' lower and upper ends.
Outline orthogonalOutline(std::mt19937& rng, int x0, int columns, std::pair<int, int> width,
                          std::pair<int, int> bottom, std::pair<int, int> top) {
  std::uniform_int_distribution<int> widthOf(width.first, width.second);
  std::uniform_int_distribution<int> bottomOf(bottom.first, bottom.second);
  std::uniform_int_distribution<int> topOf(top.first, top.second);
  std::vector<int> xs{x0};
  std::vector<int> bottoms;
  std::vector<int> tops;
  for (int i = 0; i < columns; ++i) {
    xs.push_back(xs.back() + widthOf(rng));
    bottoms.push_back(bottomOf(rng));
    tops.push_back(topOf(rng));
  }
  Outline outline;
  for (int i = 0; i < columns; ++i) {
    outline.emplace_back(xs[i], bottoms[i]);
    outline.emplace_back(xs[i + 1], bottoms[i]);
  }
  for (int i = columns - 1; i >= 0; --i) {
    outline.emplace_back(xs[i + 1], tops[i]);
    outline.emplace_back(xs[i], tops[i]);
  }
  removeRepeatedPoints(outline);
  return outline;
}

// Mirrors across the diagonal (which also flips the orientation) and/or
// reverses, at random.
void shuffleOrientation(std::mt19937& rng, Outline& outline) {
  if (rng() % 2 == 0) {
    for (Position& p : outline) std::swap(p.x, p.y);
  }
  if (rng() % 2 == 0) std::reverse(outline.begin(), outline.end());
}

Outline randomOrthogonalOutline(std::mt19937& rng) {
  std::uniform_int_distribution<int> offset(-50, 50);
  std::uniform_int_distribution<int> columns(1, 8);
  const int x0 = offset(rng);
  const int y0 = offset(rng);
  Outline outline = orthogonalOutline(rng, x0, columns(rng), {1, 6}, {y0, y0 + 10}, {y0 + 12, y0 + 22});
  shuffleOrientation(rng, outline);
  return outline;
}

// Every lattice point of the outline's bounding box, grown by `margin`.
std::vector<Position> latticeAround(const Outline& outline, int margin) {
  int minX = outline.front().x, maxX = minX, minY = outline.front().y, maxY = minY;
  for (Position p : outline) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  std::vector<Position> points;
  for (int x = minX - margin; x <= maxX + margin; ++x) {
    for (int y = minY - margin; y <= maxY + margin; ++y) points.emplace_back(x, y);
  }
  return points;
}

const Outline square{{0, 0}, {4, 0}, {4, 4}, {0, 4}};
const Outline squareHole{{1, 1}, {3, 1}, {3, 3}, {1, 3}};

Polygon squareWithHole() {
  Polygon polygon(square);
  polygon.holes().push_back(Polygon(squareHole));
  return polygon;
}

// ---------------------------------------------------------------- hand cases

struct ShapeCase {
  const char* name;
  Outline outline;
  double area;
  Position centroid;
};

TEST(Polygon, AreaAndCentroidMatchHandCases) {
  const std::vector<ShapeCase> cases{
      {"square counter-clockwise", square, 16.0, {2, 2}},
      {"square clockwise", {{0, 0}, {0, 4}, {4, 4}, {4, 0}}, 16.0, {2, 2}},
      {"triangle", {{0, 0}, {3, 0}, {0, 3}}, 4.5, {1, 1}},
      {"triangle at negative coordinates truncates toward zero", {{0, 0}, {-4, 0}, {0, -4}}, 8.0, {-1, -1}},
      {"rectangle with a centre off the lattice", {{0, 0}, {5, 0}, {5, 3}, {0, 3}}, 15.0, {2, 1}},
      {"outline with collinear and repeated points", {{0, 0}, {2, 0}, {4, 0}, {4, 0}, {4, 4}, {0, 4}}, 16.0, {2, 2}},
      {"two points have no area and give their mean", {{0, 0}, {5, 3}}, 0.0, {2, 1}},
      {"collinear points give their mean", {{0, 0}, {2, 2}, {7, 7}}, 0.0, {3, 3}},
      {"mean of points truncates toward zero", {{-1, 0}, {-2, 0}, {-6, 0}}, 0.0, {-3, 0}},
      {"single point is its own centre", {{7, -3}}, 0.0, {7, -3}},
      {"self-crossing outline whose lobes cancel gives the mean", {{0, 0}, {2, 2}, {2, 0}, {0, 2}}, 0.0, {1, 1}},
      {"empty outline has no centre", {}, 0.0, Unknown},
  };
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Polygon polygon(c.outline);
    EXPECT_DOUBLE_EQ(polygon.area(), c.area);
    EXPECT_EQ(polygon.centroid(), c.centroid);
  }
}

TEST(Polygon, HolesDoNotChangeAreaOrCentroid) {
  const Polygon polygon = squareWithHole();
  EXPECT_DOUBLE_EQ(polygon.area(), 16.0);
  EXPECT_EQ(polygon.centroid(), Position(2, 2));
}

TEST(Polygon, AreaOfLargeCoordinatesDoesNotOverflow) {
  // 100000^2 does not fit in an int.
  const Polygon polygon({{0, 0}, {100000, 0}, {100000, 100000}, {0, 100000}});
  EXPECT_DOUBLE_EQ(polygon.area(), 1e10);
  EXPECT_EQ(polygon.centroid(), Position(50000, 50000));
}

struct ContainsCase {
  Position point;
  bool contained;
};

TEST(Polygon, ContainsCountsTheOutlineButNotTheHoles) {
  const Polygon plain(square);
  const Polygon holed = squareWithHole();
  const std::vector<std::pair<ContainsCase, bool>> cases{
      // {point, contained by the plain square}, contained by the holed square
      {{{2, 2}, true}, false},   // centre: in the hole
      {{{4, 2}, true}, true},    // on an outline edge
      {{{0, 0}, true}, true},    // on an outline vertex
      {{{4, 4}, true}, true},    // on the last vertex
      {{{0, 2}, true}, true},    // on the closing edge
      {{{5, 2}, false}, false},  // outside
      {{{-1, 0}, false}, false}, // outside, in line with an edge
      {{{2, 5}, false}, false},  // outside, above
      {{{1, 2}, true}, false},   // on a hole edge: in the hole
      {{{1, 1}, true}, false},   // on a hole vertex
      {{{1, 0}, true}, true},    // between outline and hole, on the outline
      {{{3, 4}, true}, true},
  };
  for (const auto& [c, inHoled] : cases) {
    SCOPED_TRACE(describe({c.point}));
    EXPECT_EQ(plain.contains(c.point), c.contained);
    EXPECT_EQ(holed.contains(c.point), inHoled);
  }
}

TEST(Polygon, HoleOfAHoleIsContainedAgain) {
  Polygon outer({{0, 0}, {12, 0}, {12, 12}, {0, 12}});
  Polygon hole({{2, 2}, {10, 2}, {10, 10}, {2, 10}});
  hole.holes().push_back(Polygon({{4, 4}, {8, 4}, {8, 8}, {4, 8}}));
  outer.holes().push_back(hole);

  EXPECT_TRUE(outer.contains({1, 1}));
  EXPECT_FALSE(outer.contains({3, 3}));
  EXPECT_FALSE(outer.contains({2, 6}));  // on the hole's outline
  EXPECT_TRUE(outer.contains({6, 6}));   // inside the hole's hole
  EXPECT_TRUE(outer.contains({4, 6}));   // on the hole's hole: the hole does not hold it
}

TEST(Polygon, DegenerateOutlinesContainOnlyWhatLiesOnThem) {
  EXPECT_FALSE(Polygon().contains({0, 0}));

  const Polygon segment({{0, 0}, {4, 2}});
  EXPECT_TRUE(segment.contains({2, 1}));
  EXPECT_TRUE(segment.contains({4, 2}));
  EXPECT_FALSE(segment.contains({2, 2}));
  EXPECT_FALSE(segment.contains({6, 3}));
}

struct NearestCase {
  const char* name;
  Position point;
  Position nearest;
};

TEST(Polygon, NearestBoundaryPointMatchesHandCases) {
  const Polygon plain(square);
  const std::vector<NearestCase> cases{
      {"above the top edge", {2, 7}, {2, 4}},
      {"beyond a corner", {5, 5}, {4, 4}},
      {"inside, near the bottom edge", {2, 1}, {2, 0}},
      {"equally near two edges takes the earlier", {1, 1}, {1, 0}},
      {"on an edge is itself", {4, 3}, {4, 3}},
      {"on the closing edge is itself", {0, 3}, {0, 3}},
      {"left of the square: the closing edge", {-3, 2}, {0, 2}},
  };
  for (const NearestCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(plain.nearestBoundaryPoint(c.point), c.nearest);
  }
}

TEST(Polygon, NearestBoundaryPointTruncatesTowardZero) {
  // The nearest point of the edge (0,0)-(4,2) to (3,-1) is (2, 1) exactly; to
  // (3,0) it is (2.4, 1.2).
  const Polygon triangle({{0, 0}, {4, 2}, {0, 8}});
  EXPECT_EQ(triangle.nearestBoundaryPoint({3, -1}), Position(2, 1));
  EXPECT_EQ(triangle.nearestBoundaryPoint({3, 0}), Position(2, 1));  // (2.4, 1.2)

  const Polygon mirrored({{0, 0}, {-4, -2}, {0, -8}});
  EXPECT_EQ(mirrored.nearestBoundaryPoint({-3, 0}), Position(-2, -1));  // (-2.4, -1.2)
}

TEST(Polygon, NearestBoundaryPointOnTheLatticeIsNotRoundedAway) {
  // The projection of (1, 5) onto the edge (0,0)-(49,0) is (1, 0) exactly;
  // 49 * (1 / 49) in doubles is just below 1.
  const Polygon triangle({{0, 0}, {49, 0}, {0, -49}});
  EXPECT_EQ(triangle.nearestBoundaryPoint({1, 5}), Position(1, 0));
  for (int x = 0; x <= 49; ++x) {
    SCOPED_TRACE(x);
    EXPECT_EQ(triangle.nearestBoundaryPoint({x, 3}), Position(x, 0));
  }
}

TEST(Polygon, NearestBoundaryPointLooksAtHoles) {
  Polygon big({{0, 0}, {20, 0}, {20, 20}, {0, 20}});
  big.holes().push_back(Polygon({{8, 8}, {12, 8}, {12, 12}, {8, 12}}));
  EXPECT_EQ(big.nearestBoundaryPoint({10, 7}), Position(10, 8));  // the hole is nearer
  EXPECT_EQ(big.nearestBoundaryPoint({10, 2}), Position(10, 0));  // the outline is nearer
  EXPECT_EQ(big.nearestBoundaryPoint({10, 4}), Position(10, 0));  // a tie keeps the outline
}

TEST(Polygon, NearestBoundaryPointOfDegenerateOutlines) {
  EXPECT_EQ(Polygon().nearestBoundaryPoint({3, 3}), Unknown);
  EXPECT_EQ(Polygon({{5, 6}}).nearestBoundaryPoint({0, 0}), Position(5, 6));
  EXPECT_EQ(Polygon({{0, 0}, {4, 0}}).nearestBoundaryPoint({2, 3}), Position(2, 0));
  // Repeated points make edges of length zero.
  EXPECT_EQ(Polygon({{0, 0}, {0, 0}, {4, 0}, {4, 4}, {4, 4}}).nearestBoundaryPoint({5, 5}), Position(4, 4));

  // Only holes: the nearest hole point.
  Polygon holesOnly;
  holesOnly.holes().push_back(Polygon({{10, 10}, {12, 10}, {12, 12}}));
  EXPECT_EQ(holesOnly.nearestBoundaryPoint({11, 0}), Position(11, 10));
  holesOnly.holes().push_back(Polygon());
  EXPECT_EQ(holesOnly.nearestBoundaryPoint({11, 0}), Position(11, 10));
}

// ------------------------------------------- edges anywhere in the int range

constexpr int kMax = std::numeric_limits<int>::max();
constexpr int kMin = std::numeric_limits<int>::min();

struct EdgeCase {
  const char* name;
  Position a, b, p;
  Position nearest;
  double squaredDistance;
};

TEST(Polygon, EdgeMeasuresHoldForEveryIntCoordinate) {
  // Worked out in exact integers; the squared distances follow the documented formula with
  // along and lengthSquared each rounded to the nearest double (rounding them toward zero
  // changes the last three).
  const std::vector<EdgeCase> cases{
      {"the 64-bit path's largest coordinates", {-524287, -524287}, {524287, 524285}, {5, 524287}, {262146, 262144},
       137436594189.24997},
      {"one past them", {-524288, -524288}, {524288, 524285}, {5, 524288}, {262147, 262144}, 137437511688.93747},
      {"across the whole int range", {kMin, kMin}, {kMax, kMax}, {kMax, kMin}, {0, 0}, 9.223372032559809e+18},
      {"beyond the far end", {kMin, 0}, {0, kMin}, {kMax, kMin}, {0, kMin}, 4.6116860141324206e+18},
      {"a zero-length edge", {kMax, kMin}, {kMax, kMin}, {kMin, kMax}, {kMax, kMin}, 3.6893488130239234e+19},
      {"along and lengthSquared above 2^53 (a)", {1368041574, -347454567}, {-560739241, -1537115142},
       {412049032, 274272926}, {953306552, -603260669}, 1.0630249159013304e+18},
      {"along and lengthSquared above 2^53 (b)", {1016845941, -1377308427}, {916100688, 665778975},
       {721353587, 403616371}, {928524267, 413832019}, 4.302405053798525e+16},
      {"along and lengthSquared above 2^53 (c)", {-1533070731, 1424550524}, {-42464306, -1985374345},
       {-1419245924, 934979054}, {-1335133592, 971747718}, 8426819002759064.0},
  };
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Polygon::nearestPointOfEdge(c.a, c.b, c.p), c.nearest);
    EXPECT_EQ(Polygon::squaredDistanceToEdge(c.a, c.b, c.p), c.squaredDistance);
  }
}

TEST(Polygon, NearestPointOfEdgeIsTheExactPointTruncatedForEveryIntCoordinate) {
  using Big = boost::multiprecision::cpp_int;
  std::mt19937 rng(91);
  for (const int bound : {1000, 1 << 19, 1 << 20, 1 << 21, 1 << 25, kMax}) {
    std::uniform_int_distribution<int> coordinate(bound == kMax ? kMin : -bound, bound);
    for (int i = 0; i < 2000; ++i) {
      const Position a(coordinate(rng), coordinate(rng));
      const Position b(coordinate(rng), coordinate(rng));
      const Position p(coordinate(rng), coordinate(rng));
      // The parameter along / lengthSquared of the projection, clamped to [0, 1]; the point's
      // coordinates divided out, truncating toward zero.
      const Big ex = Big(b.x) - a.x, ey = Big(b.y) - a.y;
      const Big lengthSquared = ex * ex + ey * ey;
      Big along = (Big(p.x) - a.x) * ex + (Big(p.y) - a.y) * ey;
      if (along < 0) along = 0;
      if (along > lengthSquared) along = lengthSquared;
      const Position expected = lengthSquared == 0
                                    ? a
                                    : Position(int((a.x * lengthSquared + along * ex) / lengthSquared),
                                               int((a.y * lengthSquared + along * ey) / lengthSquared));
      ASSERT_EQ(Polygon::nearestPointOfEdge(a, b, p), expected) << describe({a, b, p});
    }
  }
}

TEST(Polygon, SquaredDistanceToEdgeScalesExactlyIntoTheWideRange) {
  // Doubles scale exactly by powers of two: the distances far out (exact integers) are those
  // near the origin (64 bits) times the scale squared.
  std::mt19937 rng(92);
  std::uniform_int_distribution<int> coordinate(-1024, 1024);
  constexpr int scale = 1 << 20;
  const auto scaled = [](Position q) { return Position(q.x * scale, q.y * scale); };
  for (int i = 0; i < 2000; ++i) {
    const Position a(coordinate(rng), coordinate(rng));
    const Position b(coordinate(rng), coordinate(rng));
    const Position p(coordinate(rng), coordinate(rng));
    const double near = Polygon::squaredDistanceToEdge(a, b, p);
    const double far = Polygon::squaredDistanceToEdge(scaled(a), scaled(b), scaled(p));
    ASSERT_EQ(far, near * double(scale) * double(scale)) << describe({a, b, p});
  }
}

// ------------------------------------------------------ value and caching

TEST(Polygon, CopiesCarryTheirOwnOutlineAndHoles) {
  Polygon original = squareWithHole();
  original.holes().push_back(Polygon({{0, 5}, {1, 5}, {1, 6}}));

  Polygon copy(original);
  ASSERT_EQ(copy.holes().size(), 2u);
  EXPECT_EQ(copy.outline(), square);
  EXPECT_EQ(copy.holes()[0].outline(), squareHole);
  EXPECT_EQ(copy.holes()[1].outline(), original.holes()[1].outline());

  copy.holes().clear();
  copy.addPoint({-2, 2});
  EXPECT_EQ(original.holes().size(), 2u);
  EXPECT_EQ(original.outline(), square);
  EXPECT_FALSE(original.contains({2, 2}));
  EXPECT_TRUE(copy.contains({2, 2}));

  Polygon assigned({{50, 50}, {60, 50}, {60, 60}});
  assigned.holes().push_back(Polygon({{55, 52}, {58, 52}, {58, 55}}));
  EXPECT_TRUE(assigned.contains({58, 51}));
  assigned = original;
  EXPECT_FALSE(assigned.contains({58, 51}));
  EXPECT_EQ(assigned.outline(), square);
  ASSERT_EQ(assigned.holes().size(), 2u);
  EXPECT_FALSE(assigned.contains({2, 2}));
  EXPECT_FALSE(assigned.contains({55, 55}));
}

TEST(Polygon, MovedPolygonKeepsItsAnswersAndLeavesAnEmptyOne) {
  Polygon source = squareWithHole();
  EXPECT_TRUE(source.contains({0, 2}));
  Polygon moved(std::move(source));
  EXPECT_TRUE(moved.contains({0, 2}));
  EXPECT_FALSE(moved.contains({2, 2}));
  EXPECT_TRUE(source.outline().empty());
  EXPECT_TRUE(source.holes().empty());
  EXPECT_FALSE(source.contains({0, 2}));

  Polygon target({{100, 100}, {110, 100}, {110, 110}});
  EXPECT_TRUE(target.contains({105, 101}));
  target = std::move(moved);
  EXPECT_FALSE(target.contains({105, 101}));
  EXPECT_TRUE(target.contains({0, 2}));
}

TEST(Polygon, ContainsFollowsEveryChangeOfTheOutline) {
  Polygon polygon({{0, 0}, {4, 0}, {0, 4}});
  EXPECT_FALSE(polygon.contains({3, 3}));
  EXPECT_TRUE(polygon.contains({1, 2}));
  polygon.addPoint({4, 4});  // now (0,0) (4,0) (0,4) (4,4): a bow tie crossing at (2,2)
  EXPECT_FALSE(polygon.contains({1, 2}));
  EXPECT_TRUE(polygon.contains({2, 3}));
  polygon.setOutline(square);
  EXPECT_TRUE(polygon.contains({3, 3}));
  polygon.setOutline({{10, 10}, {14, 10}, {14, 14}, {10, 14}});
  EXPECT_FALSE(polygon.contains({3, 3}));
  EXPECT_TRUE(polygon.contains({12, 12}));
  polygon.setOutline({});
  EXPECT_FALSE(polygon.contains({12, 12}));
  polygon.addPoint({0, 0});
  polygon.addPoint({4, 0});
  polygon.addPoint({4, 4});
  EXPECT_TRUE(polygon.contains({3, 1}));
  EXPECT_FALSE(polygon.contains({1, 3}));

  // Holes reached through holes() keep their own answers current.
  polygon.holes().push_back(Polygon({{2, 0}, {4, 0}, {4, 2}}));
  EXPECT_FALSE(polygon.contains({3, 1}));
  polygon.holes()[0].setOutline({{0, 0}, {1, 0}, {1, 1}});
  EXPECT_TRUE(polygon.contains({3, 1}));
}

TEST(Polygon, PolygonInTheSameMemoryAsAnEarlierOneAnswersForItself) {
  std::optional<Polygon> slot;
  slot.emplace(Outline(square));
  EXPECT_TRUE(slot->contains({2, 2}));
  slot.reset();
  slot.emplace(Outline{{10, 10}, {14, 10}, {14, 14}, {10, 14}});
  EXPECT_FALSE(slot->contains({2, 2}));
  EXPECT_TRUE(slot->contains({12, 12}));
}

// ------------------------------------------------ random shapes against Boost

// Checks area, centroid, containment of every lattice point near the outline,
// and the nearest boundary point of every lattice point near the outline.
// `exactNearest`: every nearest boundary point lies on the lattice (true for
// orthogonal outlines), so the answer must be exact.
void checkAgainstBoost(const Outline& outline, bool exactNearest) {
  SCOPED_TRACE(describe(outline));
  const Polygon polygon(outline);
  const BRing ring = ringOf(outline);
  const BLine boundary = boundaryOf(outline);

  EXPECT_DOUBLE_EQ(polygon.area(), std::abs(bg::area(ring)));

  BPoint centre(0.0, 0.0);
  bg::centroid(ring, centre);
  const Position centroid = polygon.centroid();
  EXPECT_TRUE(isTruncationOf(centroid.x, centre.x())) << centroid.x << " vs " << centre.x();
  EXPECT_TRUE(isTruncationOf(centroid.y, centre.y())) << centroid.y << " vs " << centre.y();

  for (Position p : latticeAround(outline, 3)) {
    const BPoint q = toBoost(p);
    ASSERT_EQ(polygon.contains(p), bg::covered_by(q, ring)) << describe({p});

    const Position nearest = polygon.nearestBoundaryPoint(p);
    const double distance = bg::distance(q, boundary);
    if (distance < onBoundary || exactNearest) {
      ASSERT_NEAR(p.getDistance(nearest), distance, 1e-9) << describe({p});
      ASSERT_LT(bg::distance(toBoost(nearest), boundary), onBoundary) << describe({p, nearest});
    } else {
      // Truncation moves the exact point by less than one in x and in y.
      ASSERT_NEAR(p.getDistance(nearest), distance, std::sqrt(2.0)) << describe({p, nearest});
      ASSERT_LT(bg::distance(toBoost(nearest), boundary), std::sqrt(2.0)) << describe({p, nearest});
    }
    if (distance < onBoundary) {
      ASSERT_EQ(nearest, p);
    }
  }
}

TEST(Polygon, StarShapedOutlinesAgreeWithBoost) {
  std::mt19937 rng(20240611);
  for (int i = 0; i < 300; ++i) {
    const Outline outline = randomStarOutline(rng);
    ASSERT_FALSE(outline.empty());
    checkAgainstBoost(outline, false);
  }
}

TEST(Polygon, OrthogonalOutlinesAgreeWithBoostExactly) {
  std::mt19937 rng(777);
  for (int i = 0; i < 300; ++i) checkAgainstBoost(randomOrthogonalOutline(rng), true);
}

// An orthogonal outline with orthogonal holes strictly inside it, apart from
// each other and from the outline.
Polygon randomOrthogonalPolygonWithHoles(std::mt19937& rng) {
  std::uniform_int_distribution<int> holeCount(1, 4);
  std::uniform_int_distribution<int> holeColumns(1, 3);
  std::uniform_int_distribution<int> gap(2, 4);
  const int holes = holeCount(rng);
  // Outline: bottoms in [0, 10], tops in [60, 70]; holes live in y 14 .. 56.
  std::vector<Outline> holeOutlines;
  int x = gap(rng);
  for (int i = 0; i < holes; ++i) {
    Outline hole = orthogonalOutline(rng, x, holeColumns(rng), {1, 3}, {14, 24}, {30, 56});
    for (Position p : hole) x = std::max(x, p.x);
    x += gap(rng);
    if (rng() % 2 == 0) std::reverse(hole.begin(), hole.end());
    holeOutlines.push_back(hole);
  }
  // Outline columns of width 1 .. 4 until they pass the last hole.
  Outline outline;
  {
    std::uniform_int_distribution<int> widthOf(1, 4);
    std::uniform_int_distribution<int> bottomOf(0, 10);
    std::uniform_int_distribution<int> topOf(60, 70);
    std::vector<int> xs{0};
    std::vector<int> bottoms, tops;
    while (xs.back() < x) {
      xs.push_back(xs.back() + widthOf(rng));
      bottoms.push_back(bottomOf(rng));
      tops.push_back(topOf(rng));
    }
    const std::size_t columns = bottoms.size();
    for (std::size_t i = 0; i < columns; ++i) {
      outline.emplace_back(xs[i], bottoms[i]);
      outline.emplace_back(xs[i + 1], bottoms[i]);
    }
    for (std::size_t i = columns; i-- > 0;) {
      outline.emplace_back(xs[i + 1], tops[i]);
      outline.emplace_back(xs[i], tops[i]);
    }
    removeRepeatedPoints(outline);
  }
  if (rng() % 2 == 0) std::reverse(outline.begin(), outline.end());

  Polygon polygon(outline);
  for (Outline& hole : holeOutlines) polygon.holes().push_back(Polygon(std::move(hole)));
  // Mirror across the diagonal, holes included, at random.
  if (rng() % 2 == 0) {
    const auto mirrored = [](Outline o) {
      for (Position& p : o) std::swap(p.x, p.y);
      return o;
    };
    polygon.setOutline(mirrored(polygon.outline()));
    for (Polygon& hole : polygon.holes()) hole.setOutline(mirrored(hole.outline()));
  }
  return polygon;
}

TEST(Polygon, OrthogonalOutlinesWithHolesAgreeWithBoostRingByRing) {
  std::mt19937 rng(4103);
  for (int i = 0; i < 150; ++i) {
    const Polygon polygon = randomOrthogonalPolygonWithHoles(rng);
    std::string trace = describe(polygon.outline());
    for (const Polygon& hole : polygon.holes()) trace += " hole " + describe(hole.outline());
    SCOPED_TRACE(trace);

    const BRing outer = ringOf(polygon.outline());
    std::vector<BRing> holeRings;
    BPolygon withHoles;
    withHoles.outer() = outer;
    for (const Polygon& hole : polygon.holes()) {
      holeRings.push_back(ringOf(hole.outline()));
      withHoles.inners().push_back(holeRings.back());
    }
    bg::correct(withHoles);
    ASSERT_TRUE(bg::is_valid(withHoles));

    // Holes leave area and centroid alone.
    EXPECT_DOUBLE_EQ(polygon.area(), std::abs(bg::area(outer)));
    EXPECT_EQ(polygon.centroid(), Polygon(polygon.outline()).centroid());

    for (Position p : latticeAround(polygon.outline(), 2)) {
      const BPoint q = toBoost(p);
      bool inHole = false;
      bool onHoleOutline = false;
      for (const BRing& ring : holeRings) {
        inHole = inHole || bg::covered_by(q, ring);
        onHoleOutline = onHoleOutline || (bg::covered_by(q, ring) && !bg::within(q, ring));
      }
      const bool contained = polygon.contains(p);
      ASSERT_EQ(contained, bg::covered_by(q, outer) && !inHole) << describe({p});
      // Boost's polygon counts hole outlines as its own; elsewhere it agrees.
      if (!onHoleOutline) {
        ASSERT_EQ(contained, bg::covered_by(q, withHoles)) << describe({p});
      }

      const Position nearest = polygon.nearestBoundaryPoint(p);
      const double distance = boundaryDistance(polygon, p);
      ASSERT_NEAR(p.getDistance(nearest), distance, 1e-9) << describe({p, nearest});
      ASSERT_LT(boundaryDistance(polygon, nearest), onBoundary) << describe({p, nearest});
      if (distance < onBoundary) {
      ASSERT_EQ(nearest, p);
    }
    }
  }
}

}  // namespace
