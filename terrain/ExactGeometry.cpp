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
  return std::sqrt(toDouble(squaredDistance(p, q)));
}

double pointDistanceRefined(const ExactPoint& p, const ExactPoint& q) {
  return std::sqrt(CGAL::to_double(squaredDistance(p, q)));
}

}  // namespace ZEMT
