#pragma once

#include <cstddef>
#include <set>
#include <vector>

#include "host/Position.h"

class Polygon;

namespace ZEMT {

// Answers, for one point after another, which of a set of polygons holds it or else lies
// nearest to it: the first polygon in set order that contains the point (Polygon::contains),
// else the one whose Polygon::nearestBoundaryPoint lies nearest to it, the earlier one in set
// order on a tie; null when there are no polygons. The answer is that of a walk over every
// polygon; boxes round runs of edges skip the polygons, and the runs of a polygon's outline
// and its holes, that can neither hold the point nor beat the best distance found so far.
// Points and polygons share a unit (walk tiles for the obstacle polygons). The polygons must
// outlive the object and stay unchanged.
class NearestObstacle {
public:
  explicit NearestObstacle(const std::set<Polygon*>& polygons);

  Polygon* at(BWAPI::Position p);
  // The polygon whose boundary lies nearest to p, as `at` answers for a point that no polygon
  // contains (containment is not tested).
  Polygon* nearestByBoundary(BWAPI::Position p);

private:
  // The smallest box holding some boundary points; the truncated nearest point of an edge lies
  // in the box of its two end points.
  struct Box {
    int minX, minY, maxX, maxY;
    void add(BWAPI::Position p);
    bool holds(BWAPI::Position p) const;
    long long squaredDistance(BWAPI::Position p) const;
  };
  struct Candidate {
    Polygon* polygon;
    Box bounds;               // every point, holes included
    std::vector<Box> runs;    // runs of outline edges
    std::vector<Box> holes;   // each hole whole (empty for a hole without points)
  };

  // The polygon's measured distance (squared) is not below this; LLONG_MIN for a polygon
  // without points, which is always measured.
  static long long lowerBound(const Candidate& candidate, BWAPI::Position p);
  // The squared distance from p to the polygon's nearestBoundaryPoint(p), found without
  // measuring the runs and holes that cannot hold it.
  long long measured(std::size_t i, BWAPI::Position p) const;

  std::vector<Candidate> candidates;
  // The last answer: usually the nearest again for the next point.
  std::size_t last = 0;
};

}  // namespace ZEMT
