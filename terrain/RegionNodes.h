#pragma once

// The two passes that turn the pruned Voronoi skeleton into the region graph's nodes.
// Brings in CGAL: include it only from the terrain analysis's own sources.
//
// The skeleton is the Voronoi-coloured part of the arrangement; its vertices have kind 2. A
// walk follows skeleton edges only: from a vertex it goes to the other end of the edge it
// holds and picks, among the skeleton halfedges pointing into the vertex reached (clockwise
// from the vertex's own incident halfedge), the first one that is not the edge it came
// along; at a dead end it turns back. A walk never takes more steps than twice the
// arrangement's edges.

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "terrain/ExactGeometry.h"
#include "terrain/RegionGraph.h"
#include "terrain/SegmentDelaunayGraph.h"
#include "terrain/TerrainArrangement.h"
#include "terrain/VoronoiEdges.h"

namespace ZEMT {

// The two sides of a passage through a point that no Voronoi piece recorded nearest obstacle
// points for: nothing when no obstacle is known.
using ObstacleSideSearch = std::function<std::optional<std::pair<ExactPoint, ExactPoint>>(const ExactPoint&)>;

// Vertex a is narrower than b: a smaller radius, or an equal radius and a smaller point (x,
// then y, exactly). A total order on the vertices.
bool narrower(Arrangement::Vertex_const_handle a, Arrangement::Vertex_const_handle b);

// Logs "Identifying Region Nodes", then makes a region node, in vertex order, at every
// skeleton vertex whose number of skeleton edges is not 2, and at every one with two whose
// radius is above 16 walk tiles and wider than every vertex that walks along both of its
// edges reach within a length of that radius. Sets hasNode at each.
void identifyRegionNodes(Arrangement& arrangement, RegionGraph& regionGraph);

// Logs "Identifying Chokepoint Nodes", then walks every chain of the skeleton from each of its
// region nodes to the next one and puts a chokepoint node at the chain's narrowest vertex,
// linked to both. Its sides are the two farthest apart of the nearest obstacle points that
// nearestObstacleMap holds for that vertex, or, for a vertex without an entry, those that
// `searchSides` finds (a chokepoint for which it finds none is dropped). A chain whose
// narrowest vertex is one of its region nodes merges the two regions; a chain back to its own
// region node makes nothing. `radiusMap` is not read.
void identifyChokepointNodes(RegionGraph& regionGraph, const RadiusMap& radiusMap,
                             const NearestObstacleMap& nearestObstacleMap, const ObstacleSideSearch& searchSides);

// The sides of a passage through p among the obstacle segments: the nearest obstacle point,
// and the nearest one in the half-plane facing away from it (the nearest point again when
// that half-plane holds none). Nothing without a segment. Brute force over the sites.
std::optional<std::pair<ExactPoint, ExactPoint>> nearestObstacleSides(const std::vector<SiteSegment>& sites,
                                                                        const ExactPoint& p);

}  // namespace ZEMT
