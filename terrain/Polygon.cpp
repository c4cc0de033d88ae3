#include "terrain/Polygon.h"

#include <cmath>
#include <cstdint>
#include <utility>

#include <CGAL/Exact_integer.h>
#include <CGAL/Polygon_2_algorithms.h>
#include <CGAL/Simple_cartesian.h>

namespace {

using Kernel = CGAL::Simple_cartesian<double>;

// Twice the signed area contributed by the edge a -> b.
double cross(const BWAPI::Position& a, const BWAPI::Position& b) {
  return double(a.x) * double(b.y) - double(b.x) * double(a.y);
}

// The projection of a point onto an edge computes in 64 bits while every coordinate is narrow
// (below kNarrowCoordinate in size), in CGAL's exact integers otherwise: int coordinates make
// differences up to 2^32 and numerators in pointOnEdge up to 2^97.
using Wide = CGAL::Exact_integer;

// Narrow coordinates keep the differences below 2^20, lengthSquared and along below 2^41 and
// the numerator of pointOnEdge below 2^19 * 2^41 + 2^41 * 2^20 < 2^63.
constexpr int kNarrowCoordinate = 1 << 19;

bool narrow(BWAPI::Position p) {
  return p.x < kNarrowCoordinate && p.x > -kNarrowCoordinate && p.y < kNarrowCoordinate && p.y > -kNarrowCoordinate;
}

// The nearest double to the value, as a conversion of a built-in integer gives it.
double toDouble(long long value) { return double(value); }
double toDouble(const Wide& value) {
  // Below 2^66 here: the high part (below 2^34) and the low 32 bits are exact doubles, and
  // their sum rounds once.
  const Wide unit = Wide(1 << 16) * (1 << 16);
  const Wide high = value / unit;
  const Wide low = value - high * unit;
  return CGAL::to_double(high) * 4294967296.0 + CGAL::to_double(low);
}

// A value that lies between two ints.
int toInt(long long value) { return int(value); }
int toInt(const Wide& value) { return int(CGAL::to_double(value)); }

// The point a + (along / lengthSquared) * (b - a), 0 <= along <= lengthSquared,
// each coordinate truncated toward zero. Computed exactly: in doubles a point
// that lies on an integer can come out just below it and truncate to the
// neighbouring one.
template <class Integer>
BWAPI::Position pointOnEdge(const BWAPI::Position& a, const BWAPI::Position& b, const Integer& along,
                            const Integer& lengthSquared) {
  if (along == 0) return a;
  if (along == lengthSquared) return b;
  const auto coordinate = [&](int from, int to) {
    const Integer numerator = Integer(from) * lengthSquared + along * (Integer(to) - Integer(from));
    return toInt(Integer(numerator / lengthSquared));  // integer division truncates toward zero
  };
  return BWAPI::Position(coordinate(a.x, b.x), coordinate(a.y, b.y));
}

}  // namespace

struct Polygon::DoubleOutline {
  std::vector<Kernel::Point_2> points;
};

Polygon::Polygon() = default;

Polygon::Polygon(std::vector<BWAPI::Position> outline) : outline_(std::move(outline)) {}

// The cached double outline is not copied: the copy makes its own on first use.
Polygon::Polygon(const Polygon& other) : outline_(other.outline_), holes_(other.holes_) {}

Polygon::Polygon(Polygon&& other) noexcept
    : outline_(std::move(other.outline_)),
      holes_(std::move(other.holes_)),
      doubleOutline_(std::move(other.doubleOutline_)) {
  other.outline_.clear();
  other.holes_.clear();
}

Polygon& Polygon::operator=(const Polygon& other) {
  if (this != &other) {
    outline_ = other.outline_;
    holes_ = other.holes_;
    doubleOutline_.reset();
  }
  return *this;
}

Polygon& Polygon::operator=(Polygon&& other) noexcept {
  if (this != &other) {
    outline_ = std::move(other.outline_);
    holes_ = std::move(other.holes_);
    doubleOutline_ = std::move(other.doubleOutline_);
    other.outline_.clear();
    other.holes_.clear();
  }
  return *this;
}

Polygon::~Polygon() = default;

void Polygon::addPoint(BWAPI::Position p) {
  outline_.push_back(p);
  doubleOutline_.reset();
}

void Polygon::setOutline(std::vector<BWAPI::Position> outline) {
  outline_ = std::move(outline);
  doubleOutline_.reset();
}

double Polygon::area() const {
  const std::size_t n = outline_.size();
  if (n < 3) return 0.0;
  double sum = 0.0;
  for (std::size_t i = 0; i < n; ++i) sum += cross(outline_[i], outline_[(i + 1) % n]);
  return std::abs(sum) / 2.0;
}

BWAPI::Position Polygon::centroid() const {
  const std::size_t n = outline_.size();
  if (n == 0) return BWAPI::Positions::Unknown;

  double signedArea2 = 0.0;  // twice the signed area
  double sumX = 0.0;
  double sumY = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const BWAPI::Position& a = outline_[i];
    const BWAPI::Position& b = outline_[(i + 1) % n];
    const double c = cross(a, b);
    signedArea2 += c;
    sumX += (double(a.x) + double(b.x)) * c;
    sumY += (double(a.y) + double(b.y)) * c;
  }
  if (signedArea2 != 0.0) {
    // 6A = 3 * (2A)
    return {int(sumX / (3.0 * signedArea2)), int(sumY / (3.0 * signedArea2))};
  }

  // No area to weigh by: the mean of the points, truncated toward zero like
  // the weighted centroid.
  std::int64_t meanX = 0;
  std::int64_t meanY = 0;
  for (const BWAPI::Position& p : outline_) {
    meanX += p.x;
    meanY += p.y;
  }
  const auto count = std::int64_t(n);
  return {int(meanX / count), int(meanY / count)};
}

const Polygon::DoubleOutline& Polygon::doubleOutline() const {
  if (!doubleOutline_) {
    auto converted = std::make_unique<DoubleOutline>();
    converted->points.reserve(outline_.size());
    for (const BWAPI::Position& p : outline_) converted->points.emplace_back(double(p.x), double(p.y));
    doubleOutline_ = std::move(converted);
  }
  return *doubleOutline_;
}

bool Polygon::contains(BWAPI::Position p) const {
  const std::vector<Kernel::Point_2>& points = doubleOutline().points;
  const CGAL::Bounded_side side =
      CGAL::bounded_side_2(points.begin(), points.end(), Kernel::Point_2(double(p.x), double(p.y)), Kernel());
  if (side == CGAL::ON_UNBOUNDED_SIDE) return false;
  for (const Polygon& hole : holes_) {
    if (hole.contains(p)) return false;
  }
  return true;
}

namespace {

// The projection of p onto the segment a-b: along / lengthSquared is its parameter, clamped
// to [0, 1].
template <class Integer>
struct EdgeProjection {
  Integer along;
  Integer lengthSquared;
};

template <class Integer>
EdgeProjection<Integer> project(BWAPI::Position a, BWAPI::Position b, BWAPI::Position p) {
  const Integer ex = Integer(b.x) - Integer(a.x);
  const Integer ey = Integer(b.y) - Integer(a.y);
  const Integer lengthSquared = ex * ex + ey * ey;
  Integer along = (Integer(p.x) - Integer(a.x)) * ex + (Integer(p.y) - Integer(a.y)) * ey;
  if (lengthSquared == 0 || along < 0) along = 0;
  if (along > lengthSquared) along = lengthSquared;
  return {along, lengthSquared};
}

template <class Integer>
double squaredDistance(BWAPI::Position a, BWAPI::Position b, BWAPI::Position p) {
  const EdgeProjection<Integer> e = project<Integer>(a, b, p);
  const double t = e.lengthSquared == 0 ? 0.0 : toDouble(e.along) / toDouble(e.lengthSquared);
  const double cx = a.x + t * (double(b.x) - a.x);
  const double cy = a.y + t * (double(b.y) - a.y);
  return (p.x - cx) * (p.x - cx) + (p.y - cy) * (p.y - cy);
}

template <class Integer>
BWAPI::Position nearestPoint(BWAPI::Position a, BWAPI::Position b, BWAPI::Position p) {
  const EdgeProjection<Integer> e = project<Integer>(a, b, p);
  return pointOnEdge(a, b, e.along, e.lengthSquared);
}

}  // namespace

double Polygon::squaredDistanceToEdge(BWAPI::Position a, BWAPI::Position b, BWAPI::Position p) {
  if (narrow(a) && narrow(b) && narrow(p)) return squaredDistance<long long>(a, b, p);
  return squaredDistance<Wide>(a, b, p);
}

BWAPI::Position Polygon::nearestPointOfEdge(BWAPI::Position a, BWAPI::Position b, BWAPI::Position p) {
  if (narrow(a) && narrow(b) && narrow(p)) return nearestPoint<long long>(a, b, p);
  return nearestPoint<Wide>(a, b, p);
}

BWAPI::Position Polygon::nearestBoundaryPoint(BWAPI::Position p) const {
  BWAPI::Position answer = BWAPI::Positions::Unknown;
  double bestSquared = -1.0;
  const std::size_t n = outline_.size();
  for (std::size_t i = 0; i < n; ++i) {
    const double d = squaredDistanceToEdge(outline_[i], outline_[(i + 1) % n], p);
    if (bestSquared < 0.0 || d < bestSquared) {
      bestSquared = d;
      answer = nearestPointOfEdge(outline_[i], outline_[(i + 1) % n], p);
    }
  }
  for (const Polygon& hole : holes_) {
    const BWAPI::Position h = hole.nearestBoundaryPoint(p);
    if (p.getDistance(answer) > p.getDistance(h)) answer = h;
  }
  return answer;
}
