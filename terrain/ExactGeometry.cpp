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

bool isFiniteValue(const ExactNumber& x) { return x < x + 1; }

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
