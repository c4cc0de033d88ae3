#include "terrain/EndPointSnapper.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace ZEMT {

// Every point taken, in cells of kSnapDistance: the points within that distance of a point
// (and those a rounded distance may put there) lie in its cell or the two rings around it.
// Each point keeps its exact form, handed out every time the point is: equal exact points
// that share their numbers compare without being evaluated exactly.
struct EndPointSnapper::Taken {
  using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
  struct Point {
    Kernel::Point_2 at;
    ExactPoint exact;
  };
  std::vector<Point> points;
  // The indices of the points of each cell, in the order taken.
  std::unordered_map<std::uint64_t, std::vector<std::size_t>> cells;

  static std::int64_t cellOf(double coordinate) { return std::int64_t(std::floor(coordinate / kSnapDistance)); }
  static std::uint64_t key(std::int64_t x, std::int64_t y) {
    return (std::uint64_t(x) << 32) ^ (std::uint64_t(y) & 0xffffffffULL);
  }

  // The taken point nearest to p (compared exactly; on a tie the one taken first) among those
  // that may lie within kSnapDistance of it, or null.
  const Point* nearest(const Kernel::Point_2& p) const {
    const std::int64_t cx = cellOf(p.x()), cy = cellOf(p.y());
    const Point* best = nullptr;
    std::size_t bestIndex = 0;
    for (std::int64_t x = cx - 2; x <= cx + 2; ++x) {
      for (std::int64_t y = cy - 2; y <= cy + 2; ++y) {
        const auto cell = cells.find(key(x, y));
        if (cell == cells.end()) continue;
        for (const std::size_t index : cell->second) {
          const Point& candidate = points[index];
          if (best != nullptr) {
            const CGAL::Comparison_result order = CGAL::compare_distance_to_point(p, candidate.at, best->at);
            if (order == CGAL::LARGER || (order == CGAL::EQUAL && index > bestIndex)) continue;
          }
          best = &candidate;
          bestIndex = index;
        }
      }
    }
    return best;
  }

  void add(const Kernel::Point_2& p, const ExactPoint& exact) {
    cells[key(cellOf(p.x()), cellOf(p.y()))].push_back(points.size());
    points.push_back({p, exact});
  }
};

// Every point met, with what it became, in cells of kSamePointDistance: the points within that
// distance of a point lie in its cell or the eight around it.
struct EndPointSnapper::Met {
  struct Point {
    SitePoint at;
    ExactPoint became;
  };
  std::unordered_map<std::uint64_t, std::vector<Point>> cells;

  static std::int64_t cellOf(double coordinate) { return std::int64_t(std::floor(coordinate / kSamePointDistance)); }
  static std::uint64_t key(std::int64_t x, std::int64_t y) {
    return (std::uint64_t(x) << 32) ^ (std::uint64_t(y) & 0xffffffffULL);
  }

  // What the nearest point met within kSamePointDistance became.
  std::optional<ExactPoint> find(const SitePoint& p) const {
    const std::int64_t cx = cellOf(p.x), cy = cellOf(p.y);
    const Point* nearest = nullptr;
    double nearestDistance = kSamePointDistance;
    for (std::int64_t x = cx - 1; x <= cx + 1; ++x) {
      for (std::int64_t y = cy - 1; y <= cy + 1; ++y) {
        const auto cell = cells.find(key(x, y));
        if (cell == cells.end()) continue;
        for (const Point& met : cell->second) {
          const double distance = std::hypot(met.at.x - p.x, met.at.y - p.y);
          if (distance < nearestDistance) {
            nearest = &met;
            nearestDistance = distance;
          }
        }
      }
    }
    if (nearest == nullptr) return std::nullopt;
    return nearest->became;
  }

  void add(const SitePoint& p, const ExactPoint& became) { cells[key(cellOf(p.x), cellOf(p.y))].push_back({p, became}); }
};

EndPointSnapper::EndPointSnapper() : taken_(std::make_unique<Taken>()), met_(std::make_unique<Met>()) {}

EndPointSnapper::~EndPointSnapper() = default;

ExactPoint EndPointSnapper::snap(const SitePoint& p) {
  if (const std::optional<ExactPoint> before = met_->find(p)) return *before;
  const ExactPoint exactP(p.x, p.y);
  const Taken::Kernel::Point_2 at(p.x, p.y);
  if (const Taken::Point* nearest = taken_->nearest(at)) {
    if (pointDistance(nearest->exact, exactP) < kSnapDistance) {
      met_->add(p, nearest->exact);
      return nearest->exact;
    }
  }
  taken_->add(at, exactP);
  met_->add(p, exactP);
  return exactP;
}

std::size_t EndPointSnapper::size() const { return taken_->points.size(); }

}  // namespace ZEMT
