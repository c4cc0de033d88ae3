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
// Walk tiles: points this close are one point computed twice (the end of two pieces, with
// different rounding).
inline constexpr double kSamePointDistance = 1e-6;

// Merges the end points of the Voronoi pieces that lie within kSnapDistance of each other.
// The first point taken in a neighbourhood stands for the later ones near it, and a point
// met again (within kSamePointDistance of one met before) becomes what it became the first
// time: where several pieces meet, every one of them ends at the same point, even when a
// point taken in between lies nearer.
class EndPointSnapper {
public:
  EndPointSnapper();
  ~EndPointSnapper();
  EndPointSnapper(const EndPointSnapper&) = delete;
  EndPointSnapper& operator=(const EndPointSnapper&) = delete;

  // What the nearest point met before became, when it lies within kSamePointDistance of p.
  // Otherwise the point taken before that is nearest to p (distances compared exactly; of
  // two as near, the one taken first), when its pointDistance from p is below kSnapDistance,
  // or else p itself, which is taken. p must be finite.
  ExactPoint snap(const SitePoint& p);

  // Points taken so far.
  std::size_t size() const;

private:
  struct Taken;
  std::unique_ptr<Taken> taken_;
  struct Met;
  std::unique_ptr<Met> met_;
};

}  // namespace ZEMT
