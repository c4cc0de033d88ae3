#pragma once

#include <cstddef>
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
// border of the width x height walk-tile grid. Small obstacles at the border stay. Then
// coarsens what is left to the Voronoi step's budget of 4,096 sites (coarsenObstaclePolygons);
// returns the scale, 1 when nothing was coarsened (as on every real map).
int filterObstaclePolygons(std::vector<Polygon>& polygons, int width, int height);

// The most sites the Voronoi step is given, the border's four included: the polygons kept by
// an analysis never hold more than kMaxSkeletonSites - kBorderSites outline points, their
// holes' included. Its diagram and the arrangement grow faster than their sites (real maps
// have up to 1,718).
inline constexpr std::size_t kMaxSkeletonSites = 4096;
// The border's sides: sites of every analysis.
inline constexpr std::size_t kBorderSites = 4;

// The segment sites that the polygons give the Voronoi step, the border's four included: one
// per outline point of every polygon and hole.
std::size_t skeletonSiteCount(const std::vector<Polygon>& polygons);

// Terrain cut up finely (noise, many small obstacles or walkable pockets) gives more sites than
// the Voronoi diagram and the arrangement can take in time: their work grows faster than the
// sites. While the polygons give more than `maxSites`, the scale doubles (2, 4, 8, ... walk
// tiles) and every outline and hole is simplified again to within the scale, then the holes
// of area below 256 x scale^2 and the polygons of at most that area are left out, border or
// not, in their order. Outline points are only dropped, never moved. Returns the last scale,
// 1 when the polygons were within `maxSites`. Ends: at the largest scale nothing of a map's
// size is left.
int coarsenObstaclePolygons(std::vector<Polygon>& polygons, std::size_t maxSites);

}  // namespace ZEMT
