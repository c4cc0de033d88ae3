#pragma once

// Brings in CGAL (through ExactGeometry.h): include it only from the terrain analysis's own
// sources.

#include <cstddef>
#include <memory>

#include "terrain/ExactGeometry.h"
#include "terrain/SegmentDelaunayGraph.h"

namespace ZEMT {

// Walk tiles: a new end point this close to one already taken is replaced by it.
inline constexpr double kSnapDistance = 0.1;

// Merges the end points of the Voronoi pieces that lie within kSnapDistance of each other.
// The first point taken in a neighbourhood stands for the later ones near it.
class EndPointSnapper {
public:
  EndPointSnapper();
  ~EndPointSnapper();
  EndPointSnapper(const EndPointSnapper&) = delete;
  EndPointSnapper& operator=(const EndPointSnapper&) = delete;

  // The point taken before that is nearest to p (a Delaunay triangulation's nearest-vertex
  // query), when its pointDistance from p is below kSnapDistance; otherwise p itself, which
  // is taken. p must be finite.
  ExactPoint snap(const SitePoint& p);

  // Points taken so far.
  std::size_t size() const;

private:
  struct Taken;
  std::unique_ptr<Taken> taken_;
};

}  // namespace ZEMT
