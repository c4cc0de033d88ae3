#pragma once

// The Voronoi pieces of the obstacles as exact segments, with the clearance and the nearest
// obstacle points of their end points. Brings in CGAL (through ExactGeometry.h): include it
// only from the terrain analysis's own sources.

#include <map>
#include <set>
#include <vector>

#include "terrain/EndPointSnapper.h"
#include "terrain/ExactGeometry.h"
#include "terrain/SegmentDelaunayGraph.h"

class Polygon;

namespace ZEMT {

// Clearance (walk tiles) of every kept end point: its distance to the nearest of the
// obstacles it was measured to (the smallest value written for it).
using RadiusMap = std::map<ExactPoint, double, ExactPointLess>;
// The obstacle points nearest to every kept end point; writes only add.
using NearestObstacleMap = std::map<ExactPoint, std::set<ExactPoint, ExactPointLess>, ExactPointLess>;

// Whether the walk tile (x, y), each truncated toward zero, lies inside or on the outline of
// one of the polygons and in none of its holes. False for an empty list, and for coordinates
// that are not finite or beyond any map. (ObstacleTiles answers the same for many points.)
bool isInsideAnyPolygon(double x, double y, const std::vector<Polygon>& polygons);

// Appends the Voronoi pieces of `graph` (in the graph's order) to `voronoiSegments` as exact
// segments, and records for every end point kept its clearance in `radiusMap` and its nearest
// obstacle points in `nearestObstacleMap`. Pieces with an end inside an obstacle polygon are
// dropped; parabolic arcs become chains of straight segments between their samples; an end
// point within kSnapDistance of one taken before becomes that one. A straight piece between
// two point sites is split at their midpoint when it lies strictly inside the piece. Each
// piece measures the clearance of its ends to its site p and records the nearest points of
// both its sites (for a segment site, the projection onto its whole line). Nothing is
// cleared first.
void getVoronoiEdges(const SegmentDelaunayGraph& graph, std::vector<ExactSegment>& voronoiSegments,
                     NearestObstacleMap& nearestObstacleMap, RadiusMap& radiusMap,
                     const std::vector<Polygon>& obstaclePolygons);

// The same for pieces given in a list, taken in its order.
void getVoronoiEdges(const std::vector<VoronoiPiece>& pieces, std::vector<ExactSegment>& voronoiSegments,
                     NearestObstacleMap& nearestObstacleMap, RadiusMap& radiusMap,
                     const std::vector<Polygon>& obstaclePolygons);

}  // namespace ZEMT
