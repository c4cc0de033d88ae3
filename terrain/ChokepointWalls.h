#pragma once

// The chokepoint walls: once the region graph is final and the skeleton is gone, each
// chokepoint is closed by walls from its point to its two sides, so that every region becomes
// one face of the arrangement. Walk tiles. Brings in CGAL: include it only from the terrain
// analysis's own sources.

#include "terrain/RegionGraph.h"
#include "terrain/TerrainArrangement.h"

namespace ZEMT {

// For every chokepoint node, in set order: inserts its point as a vertex and draws a wall
// from it through each side to one walk tile beyond (a side at the point itself gets no
// wall). Every vertex that is not an obstacle vertex then gets kind 3, the walls are inserted
// (splitting the obstacle edges they cross) and coloured Wall, and the wall pieces that
// dangle, or that join two vertices of which neither has kind 3, are trimmed until none is
// left. What remains of a wall runs from the chokepoint's point to the first obstacle (or
// wall) it meets. Logs nothing.
void insertChokepointWalls(RegionGraph& regionGraph, Arrangement& arrangement);

}  // namespace ZEMT
