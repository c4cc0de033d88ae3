#pragma once

#include <list>
#include <vector>

#include "terrain/Polygon.h"
#include "util/Grid2D.h"

namespace ZEMT {

struct ConnectedComponent;

// Traces the outline of every component of `grid` (walk tiles) and appends to `out` the
// obstacle polygons among them, largest first, each with the large walkable areas inside it
// as holes, all simplified to within one walk tile. Outlines of area 16 or less are dropped;
// a walkable outline becomes a hole only when its area is at least 256, of the first
// (largest) obstacle polygon that is larger and contains its first point outside the holes
// it already has. Logs "Simplified polygons.".
void extractPolygons(const Grid2D<bool>& grid, const std::list<ConnectedComponent>& components,
                     std::vector<Polygon>& out);
// The same without the log line.
void traceObstaclePolygons(const Grid2D<bool>& grid, const std::list<ConnectedComponent>& components,
                           std::vector<Polygon>& out);

// Whether a encloses more area than b: the order of the traced polygons.
bool polygonAreaGreater(const Polygon& a, const Polygon& b);

// Drops outline points (not those of the holes) while every dropped point stays closer than
// `tolerance` to the line through the two points kept around it; the closing edge is
// treated like the others and the first point always stays. Points between two kept points
// that coincide count as close.
void simplifyPolygon(Polygon& polygon, double tolerance);

// The filter between tracing and the Voronoi step: removes, keeping the order of the rest,
// every polygon of area at most 256 whose outline keeps more than one walk tile from the
// border of the width x height walk-tile grid. Small obstacles at the border stay.
void filterObstaclePolygons(std::vector<Polygon>& polygons, int width, int height);

}  // namespace ZEMT
