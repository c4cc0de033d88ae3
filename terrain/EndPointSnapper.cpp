#include "terrain/EndPointSnapper.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>

#include <cmath>
#include <cstddef>
#include <optional>
#include <vector>

#include "terrain/CellGrid.h"

namespace ZEMT {

// Every point taken, found by cells. The points within kSnapDistance of a point (and those a
// rounded distance may put there) lie within twice that distance. Each point keeps its exact
// form, handed out every time the point is: equal exact points that share their numbers
// compare without being evaluated exactly.
struct EndPointSnapper::Taken {
  using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
  struct Point {
    Kernel::Point_2 at;
    ExactPoint exact;
  };
  static constexpr double kReach = 2 * kSnapDistance;
  std::vector<Point> points;
  // The indices of the points, in the order taken.
  CellGrid<std::size_t> cells{4 * kSnapDistance};

  // The taken point nearest to p (compared exactly; on a tie the one taken first) among those
  // that may lie within kSnapDistance of it, or null. Candidates farther than kReach change
  // nothing: a nearer one wins, or none is near enough to snap to.
  const Point* nearest(const Kernel::Point_2& p) const {
    const Point* best = nullptr;
    std::size_t bestIndex = 0;
    cells.forEachNear(p.x(), p.y(), kReach, [&](std::size_t index) {
      const Point& candidate = points[index];
      if (best != nullptr) {
        const CGAL::Comparison_result order = CGAL::compare_distance_to_point(p, candidate.at, best->at);
        if (order == CGAL::LARGER || (order == CGAL::EQUAL && index > bestIndex)) return;
      }
      best = &candidate;
      bestIndex = index;
    });
    return best;
  }

  void add(const Kernel::Point_2& p, const ExactPoint& exact) {
    cells.add(p.x(), p.y(), points.size());
    points.push_back({p, exact});
  }
};

// Every point met, with what it became, found by cells.
struct EndPointSnapper::Met {
  struct Point {
    SitePoint at;
    ExactPoint became;
  };
  CellGrid<Point> cells{1e-3};

  // What the nearest point met within kSamePointDistance became.
  std::optional<ExactPoint> find(const SitePoint& p) const {
    const Point* nearest = nullptr;
    double nearestDistance = kSamePointDistance;
    cells.forEachNear(p.x, p.y, kSamePointDistance, [&](const Point& met) {
      const double distance = std::hypot(met.at.x - p.x, met.at.y - p.y);
      if (distance < nearestDistance) {
        nearest = &met;
        nearestDistance = distance;
      }
    });
    if (nearest == nullptr) return std::nullopt;
    return nearest->became;
  }

  void add(const SitePoint& p, const ExactPoint& became) { cells.add(p.x, p.y, {p, became}); }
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
