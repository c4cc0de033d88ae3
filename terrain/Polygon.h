#pragma once

#include <memory>
#include <vector>

#include "host/Position.h"

// A closed outline of integer points with a list of holes cut out of it. The
// outline closes implicitly: its last point joins its first, and the first
// point is not repeated at the end. Coordinates are in the owner's unit (walk
// tiles for obstacles, pixels for region outlines).
//
// A polygon is a value: copies carry their own outline and holes, and a
// polygon owns its holes. Holes may have holes of their own; containment
// takes them into account.
class Polygon {
public:
  // Empty outline, no holes.
  Polygon();
  explicit Polygon(std::vector<BWAPI::Position> outline);
  Polygon(const Polygon& other);
  Polygon(Polygon&& other) noexcept;
  Polygon& operator=(const Polygon& other);
  Polygon& operator=(Polygon&& other) noexcept;
  ~Polygon();

  // The boundary points in order.
  const std::vector<BWAPI::Position>& outline() const { return outline_; }
  // Appends one point to the outline.
  void addPoint(BWAPI::Position p);
  // Replaces the whole outline (holes are kept).
  void setOutline(std::vector<BWAPI::Position> outline);

  // The polygons cut out of this one.
  std::vector<Polygon>& holes() { return holes_; }
  const std::vector<Polygon>& holes() const { return holes_; }

  // Area enclosed by the outline, holes not subtracted; never negative. 0.0
  // below three points.
  double area() const;

  // Area centroid of the outline (holes ignored), each coordinate truncated
  // toward zero. An outline of zero signed area (collinear points, fewer than
  // three points) gives the mean of its points instead; an empty outline gives
  // BWAPI::Positions::Unknown.
  BWAPI::Position centroid() const;

  // True when p lies inside the outline or on it, and in none of the holes
  // (a point on a hole's outline is in that hole). Outlines that cross
  // themselves count by the even-odd rule.
  bool contains(BWAPI::Position p) const;

  // The point of the outline, or of any hole's outline, nearest to p,
  // truncated toward zero; ties keep the earlier edge, then the outline over
  // a hole and an earlier hole over a later one. BWAPI::Positions::Unknown
  // when there is no point at all.
  BWAPI::Position nearestBoundaryPoint(BWAPI::Position p) const;

  // How nearestBoundaryPoint measures each edge: the squared distance (in doubles) from p to
  // the point of the segment a-b nearest to it, and that point truncated toward zero.
  static double squaredDistanceToEdge(BWAPI::Position a, BWAPI::Position b, BWAPI::Position p);
  static BWAPI::Position nearestPointOfEdge(BWAPI::Position a, BWAPI::Position b, BWAPI::Position p);

private:
  // The outline as double points for the containment test, made on first use
  // and dropped whenever the outline changes.
  struct DoubleOutline;
  const DoubleOutline& doubleOutline() const;

  std::vector<BWAPI::Position> outline_;
  std::vector<Polygon> holes_;
  mutable std::unique_ptr<const DoubleOutline> doubleOutline_;
};
