#include "terrain/EndPointSnapper.h"

#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace ZEMT {

// Every point taken is a pair of doubles, so the triangulation holds them as such: its
// predicates are exact either way, and it decides exactly as one over the exact kernel would,
// without building lazy numbers. Each vertex knows its point's exact form, handed out every
// time the point is: equal exact points that share their numbers compare without being
// evaluated exactly.
struct EndPointSnapper::Taken {
  using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
  using Vertex = CGAL::Triangulation_vertex_base_with_info_2<std::size_t, Kernel>;
  using Structure = CGAL::Triangulation_data_structure_2<Vertex>;
  CGAL::Delaunay_triangulation_2<Kernel, Structure> triangulation;
  std::vector<ExactPoint> points;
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
  auto& triangulation = taken_->triangulation;
  const ExactPoint exactP(p.x, p.y);
  if (triangulation.number_of_vertices() > 0) {
    const auto nearest = triangulation.nearest_vertex({p.x, p.y});
    if (nearest != decltype(nearest)()) {
      const ExactPoint& exactNearest = taken_->points[nearest->info()];
      if (pointDistance(exactNearest, exactP) < kSnapDistance) {
        met_->add(p, exactNearest);
        return exactNearest;
      }
    }
  }
  const auto vertex = triangulation.insert({p.x, p.y});
  vertex->info() = taken_->points.size();
  taken_->points.push_back(exactP);
  met_->add(p, exactP);
  return exactP;
}

std::size_t EndPointSnapper::size() const { return taken_->triangulation.number_of_vertices(); }

}  // namespace ZEMT
