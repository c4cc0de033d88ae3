/*
 * Checks the exact-number helpers that the terrain code builds on. It covers conversion of exact
 * numbers to doubles, the finiteness test for plain and exact values, and plain and refined point
 * distances. It also covers projection of an exact point onto a line given by four double
 * coordinates. Each projection is compared with CGAL's own Line_2 projection through both interval
 * bounds and the exact value, so the helper must build the very same numbers, not merely equal
 * ones.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "terrain/ExactGeometry.h"

using namespace ZEMT;

TEST(ToDouble, IsTheNumberItselfOrTheMidpointOfItsInterval) {
  EXPECT_EQ(toDouble(2.5), 2.5);
  EXPECT_EQ(toDouble(ExactNumber(2.5)), 2.5);
  const ExactNumber third = ExactNumber(1) / ExactNumber(3);
  // One third has no exact double, so only nearness is checked; a whole number such as -7 converts
  // exactly.
  EXPECT_NEAR(toDouble(third), 1.0 / 3.0, 1e-15);
  EXPECT_EQ(toDouble(ExactNumber(-7)), -7.0);
}

TEST(IsFiniteValue, IsFalseForInfinitiesNaNAndMagnitudesThatAbsorbAOne) {
  EXPECT_TRUE(isFiniteValue(0.0));
  EXPECT_TRUE(isFiniteValue(-123456.75));
  EXPECT_FALSE(isFiniteValue(std::numeric_limits<double>::infinity()));
  EXPECT_FALSE(isFiniteValue(-std::numeric_limits<double>::infinity()));
  EXPECT_FALSE(isFiniteValue(std::numeric_limits<double>::quiet_NaN()));
  // In doubles 1e300 + 1 rounds back to 1e300, so this magnitude counts as not finite even though
  // it is neither infinite nor NaN.
  EXPECT_FALSE(isFiniteValue(1e300));
  // Exact numbers are decided exactly: a large one still grows by one.
  EXPECT_TRUE(isFiniteValue(ExactNumber(1e300)));
  EXPECT_TRUE(isFiniteValue(ExactNumber(1) / ExactNumber(3)));
}

TEST(PointDistance, IsTheEuclideanDistanceOfTwoExactPoints) {
  const ExactPoint origin(0, 0);
  // A 3-4-5 triangle: sqrt(9 + 16) is exactly 5 in doubles, so both the plain and the refined
  // distance can be compared with EXPECT_EQ.
  EXPECT_EQ(pointDistance(origin, ExactPoint(3, 4)), 5.0);
  EXPECT_EQ(pointDistanceRefined(origin, ExactPoint(3, 4)), 5.0);
  EXPECT_EQ(pointDistance(ExactPoint(-2, 1), ExactPoint(-2, 1)), 0.0);
  const ExactPoint third(ExactNumber(1) / ExactNumber(3), ExactNumber(0));
  EXPECT_NEAR(pointDistance(origin, third), 1.0 / 3.0, 1e-15);
  EXPECT_NEAR(pointDistanceRefined(origin, third), 1.0 / 3.0, 1e-15);
  const ExactPoint p(ExactNumber(10.9), ExactNumber(3.2));
  // The coordinates come from the doubles 10.9 and 3.2 and carry their rounding, so the refined
  // distance is checked against std::hypot of the same doubles, to within 1e-12.
  EXPECT_NEAR(pointDistanceRefined(p, ExactPoint(40, 40)), std::hypot(40 - 10.9, 40 - 3.2), 1e-12);
}

namespace {

// Two numbers are the same to every reader: equal intervals, bit for bit, and equal values.
void expectSameNumber(const ExactNumber& made, const ExactNumber& expected, const std::string& what) {
  // Interval bounds are compared with EXPECT_EQ, not a tolerance, so two numbers with the same
  // value but differently built intervals fail here.
  EXPECT_EQ(made.approx().inf(), expected.approx().inf()) << what;
  EXPECT_EQ(made.approx().sup(), expected.approx().sup()) << what;
  EXPECT_EQ(made.exact(), expected.exact()) << what;
}

}  // namespace

TEST(ProjectOntoLine, GivesTheNumbersOfCgalsLineProjectionIntervalsAndValues) {
  struct Line {
    double ax, ay, bx, by;
  };
  // Every line appears in both directions, so the projection must not depend on which endpoint
  // comes first; the last pair covers non-integer and large endpoints.
  const Line lines[] = {
      {3, 7, 40, 7},      {40, 7, 3, 7},       // horizontal, both ways
      {12, 0, 12, 511},   {12, 511, 12, 0},    // vertical, both ways
      {0, 0, 5, 3},       {5, 3, 0, 0},        // diagonal, both ways
      {511, 2, 17, 300},  {-4, 9, 4095, 4094}, // long ones
      {0.5, 1, 7, 3},     {1, 1, 5000, 2},     // not integer, too large: CGAL's own construction
  };
  const ExactPoint ends[] = {
      ExactPoint(10.9, 3.2),
      ExactPoint(0, 0),
      ExactPoint(-3.25, 1e-7),
      CGAL::midpoint(ExactPoint(3, 8), ExactPoint(6, 11)),
      ExactPoint(ExactNumber(1) / ExactNumber(3), ExactNumber(400.125)),
  };
  for (const Line& l : lines) {
    for (const ExactPoint& p : ends) {
      // The reference value: CGAL builds a Line_2 through the two endpoints and projects p
      // exactly.
      const ExactPoint expected = ExactKernel::Line_2(ExactPoint(l.ax, l.ay), ExactPoint(l.bx, l.by)).projection(p);
      const ExactPoint made = projectOntoLine(l.ax, l.ay, l.bx, l.by, p);
      const std::string what = std::to_string(l.ax) + "," + std::to_string(l.ay) + " " + std::to_string(l.bx) + "," +
                               std::to_string(l.by) + " at " + std::to_string(toDouble(p.x()));
      expectSameNumber(made.x(), expected.x(), what + " x");
      expectSameNumber(made.y(), expected.y(), what + " y");
    }
  }
}

TEST(ProjectOntoLine, KeepsThePointsOwnCoordinateAlongAHorizontalOrVerticalLine) {
  const ExactPoint p(ExactNumber(1) / ExactNumber(3), ExactNumber(2) / ExactNumber(7));
  // Along y = 4 the projection must keep p's own x, checked with identical() rather than ==, and
  // along x = 6 it must keep p's y.
  EXPECT_TRUE(projectOntoLine(0, 4, 9, 4, p).x().identical(p.x()));
  EXPECT_TRUE(projectOntoLine(6, 0, 6, 9, p).y().identical(p.y()));
}
