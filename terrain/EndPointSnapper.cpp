#include "terrain/EndPointSnapper.h"

#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>

namespace ZEMT {

// Every point taken is a pair of doubles, so the triangulation holds them as such: its
// predicates are exact either way, and it decides exactly as one over the exact kernel would,
// without building lazy numbers.
struct EndPointSnapper::Taken {
  CGAL::Delaunay_triangulation_2<CGAL::Exact_predicates_inexact_constructions_kernel> triangulation;
};

EndPointSnapper::EndPointSnapper() : taken_(std::make_unique<Taken>()) {}

EndPointSnapper::~EndPointSnapper() = default;

ExactPoint EndPointSnapper::snap(const SitePoint& p) {
  auto& triangulation = taken_->triangulation;
  const ExactPoint exactP(p.x, p.y);
  if (triangulation.number_of_vertices() > 0) {
    const auto nearest = triangulation.nearest_vertex({p.x, p.y});
    if (nearest != decltype(nearest)()) {
      const ExactPoint exactNearest(nearest->point().x(), nearest->point().y());
      if (pointDistance(exactNearest, exactP) < kSnapDistance) return exactNearest;
    }
  }
  triangulation.insert({p.x, p.y});
  return exactP;
}

std::size_t EndPointSnapper::size() const { return taken_->triangulation.number_of_vertices(); }

}  // namespace ZEMT
