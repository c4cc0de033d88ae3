#include "terrain/ExactGeometry.h"

#include <cmath>

namespace ZEMT {

namespace {

ExactNumber squaredDistance(const ExactPoint& p, const ExactPoint& q) {
  return (p.x() - q.x()) * (p.x() - q.x()) + (p.y() - q.y()) * (p.y() - q.y());
}

}  // namespace

double toDouble(double x) { return x; }

double toDouble(const ExactNumber& x) {
  const auto& interval = x.approx();
  return (interval.inf() + interval.sup()) * 0.5;
}

bool isFiniteValue(double x) { return x + 1.0 > x; }

bool isFiniteValue(const ExactNumber& x) {
  // The intervals of x and x + 1 decide it first, as the comparison of the two would, and
  // usually do; only then is the sum made.
  using Interval = ExactNumber::Approximate_type;
  Interval plusOne;
  {
    typename Interval::Protector upwards;
    plusOne = x.approx() + Interval(1);
  }
  const CGAL::Uncertain<bool> smaller = x.approx() < plusOne;
  if (CGAL::is_certain(smaller)) return CGAL::get_certain(smaller);
  return x < x + 1;
}

ExactPoint projectOntoLine(double ax, double ay, double bx, double by, const ExactPoint& p) {
  const auto small = [](double v) { return std::abs(v) <= kLargestExactLineCoordinate && v == std::trunc(v); };
  if (!(small(ax) && small(ay) && small(bx) && small(by))) {
    return ExactKernel::Line_2(ExactPoint(ax, ay), ExactPoint(bx, by)).projection(p);
  }
  // CGAL's line a x + b y + c = 0 through the two points, and its projection formula term by
  // term, in its order: every product of coefficients is an integer well within a double's
  // exact range, so each term's approximation is the point CGAL's own nodes give it.
  if (ay == by) return ExactPoint(p.x(), ExactNumber(ay));
  if (ax == bx) return ExactPoint(ExactNumber(ax), p.y());
  const double a = ay - by;
  const double b = bx - ax;
  const double c = -ax * a - ay * b;
  const ExactNumber d(a * a + b * b);
  return ExactPoint((ExactNumber(b * b) * p.x() - ExactNumber(a * b) * p.y() - ExactNumber(a * c)) / d,
                    (ExactNumber(-a * b) * p.x() + ExactNumber(a * a) * p.y() - ExactNumber(b * c)) / d);
}

double pointDistance(const ExactPoint& p, const ExactPoint& q) {
  // The interval that squaredDistance(p, q) would get, operation by operation in the same
  // rounding mode, without making its lazy nodes (which nothing would evaluate exactly).
  using Interval = ExactNumber::Approximate_type;
  Interval squared;
  {
    typename Interval::Protector upwards;
    const Interval dx = p.x().approx() - q.x().approx();
    const Interval dy = p.y().approx() - q.y().approx();
    squared = dx * dx + dy * dy;
  }
  return std::sqrt((squared.inf() + squared.sup()) * 0.5);
}

double pointDistanceRefined(const ExactPoint& p, const ExactPoint& q) {
  return std::sqrt(CGAL::to_double(squaredDistance(p, q)));
}

}  // namespace ZEMT
