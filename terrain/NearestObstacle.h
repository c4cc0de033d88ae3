#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

#include "host/Position.h"

class Polygon;

namespace ZEMT {

// Answers, for one point after another, which of a set of polygons holds it or else lies
// nearest to it: the first polygon in set order that contains the point (Polygon::contains),
// else the one whose Polygon::nearestBoundaryPoint lies nearest to it, the earlier one in set
// order on a tie; null when there are no polygons. The answer is that of a walk over every
// polygon and every edge; boxes round runs of edges, runs of runs, holes and whole polygons
// skip what can neither hold the point nor beat the nearest found so far. Points and polygons
// share a unit (walk tiles for the obstacle polygons). The polygons must outlive the object
// and stay unchanged.
class NearestObstacle {
public:
  explicit NearestObstacle(const std::set<Polygon*>& polygons);

  Polygon* at(BWAPI::Position p);
  // The polygon whose boundary lies nearest to p, as `at` answers for a point that no polygon
  // contains (containment is not tested).
  Polygon* nearestByBoundary(BWAPI::Position p);

  // The smallest box holding some boundary points; the truncated nearest point of an edge lies
  // in the box of its two end points. Empty (holding nothing) until a point is added.
  struct Box {
    int minX, minY, maxX, maxY;
    void add(BWAPI::Position p);
    bool empty() const { return minX > maxX; }
    bool holds(BWAPI::Position p) const;
    long long squaredDistance(BWAPI::Position p) const;
  };

  // A polygon's outline in boxes, with its holes likewise: what Polygon::nearestBoundaryPoint
  // measures, measured without the parts that cannot hold the answer.
  struct Boundary {
    const Polygon* polygon;
    Box bounds;                    // every point, holes included
    std::vector<Box> runs;         // runs of outline edges
    std::vector<Box> groups;       // runs of runs
    std::vector<Boundary> holes;
    std::vector<Box> holeGroups;   // runs of holes
    // The run of the last answer's edge, where the next search starts (none at first).
    mutable std::size_t lastRun = SIZE_MAX;

    explicit Boundary(const Polygon& polygon);
    // Polygon::nearestBoundaryPoint(p), found the same way edge by edge.
    BWAPI::Position nearestPoint(BWAPI::Position p) const;
    // Whether that point may lie at a squared distance of `threshold` or less.
    bool mayReach(BWAPI::Position p, long long threshold) const;
  };

private:
  std::vector<Polygon*> polygons_;
  std::vector<Boundary> boundaries_;
  // The last answer: usually the nearest again for the next point.
  std::size_t last = 0;
};

}  // namespace ZEMT
