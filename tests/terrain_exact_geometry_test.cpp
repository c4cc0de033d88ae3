#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "terrain/ExactGeometry.h"

using namespace ZEMT;

TEST(ToDouble, IsTheNumberItselfOrTheMidpointOfItsInterval) {
  EXPECT_EQ(toDouble(2.5), 2.5);
  EXPECT_EQ(toDouble(ExactNumber(2.5)), 2.5);
  const ExactNumber third = ExactNumber(1) / ExactNumber(3);
  EXPECT_NEAR(toDouble(third), 1.0 / 3.0, 1e-15);
  EXPECT_EQ(toDouble(ExactNumber(-7)), -7.0);
}

TEST(IsFiniteValue, IsFalseForInfinitiesNaNAndMagnitudesThatAbsorbAOne) {
  EXPECT_TRUE(isFiniteValue(0.0));
  EXPECT_TRUE(isFiniteValue(-123456.75));
  EXPECT_FALSE(isFiniteValue(std::numeric_limits<double>::infinity()));
  EXPECT_FALSE(isFiniteValue(-std::numeric_limits<double>::infinity()));
  EXPECT_FALSE(isFiniteValue(std::numeric_limits<double>::quiet_NaN()));
  EXPECT_FALSE(isFiniteValue(1e300));
  // Exact numbers are decided exactly: a large one still grows by one.
  EXPECT_TRUE(isFiniteValue(ExactNumber(1e300)));
  EXPECT_TRUE(isFiniteValue(ExactNumber(1) / ExactNumber(3)));
}

TEST(PointDistance, IsTheEuclideanDistanceOfTwoExactPoints) {
  const ExactPoint origin(0, 0);
  EXPECT_EQ(pointDistance(origin, ExactPoint(3, 4)), 5.0);
  EXPECT_EQ(pointDistanceRefined(origin, ExactPoint(3, 4)), 5.0);
  EXPECT_EQ(pointDistance(ExactPoint(-2, 1), ExactPoint(-2, 1)), 0.0);
  const ExactPoint third(ExactNumber(1) / ExactNumber(3), ExactNumber(0));
  EXPECT_NEAR(pointDistance(origin, third), 1.0 / 3.0, 1e-15);
  EXPECT_NEAR(pointDistanceRefined(origin, third), 1.0 / 3.0, 1e-15);
  const ExactPoint p(ExactNumber(10.9), ExactNumber(3.2));
  EXPECT_NEAR(pointDistanceRefined(p, ExactPoint(40, 40)), std::hypot(40 - 10.9, 40 - 3.2), 1e-12);
}
