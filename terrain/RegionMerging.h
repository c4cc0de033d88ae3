#pragma once

// Region merging: joins the regions on both sides of every chokepoint that is hardly narrower
// than they are, widest chokepoint first, then drops the region nodes too narrow to be
// regions. Radii in walk tiles. Brings in CGAL (through RegionGraph.h): include it only from
// the terrain analysis's own sources.

#include "terrain/RegionGraph.h"

namespace ZEMT {

// The score of a chokepoint node; positive means that its two regions are merged. With S the
// narrower of its region nodes (the first neighbour on equal radii) and L the other: the
// larger of rc - 0.85 rL and rc - 0.9 rS, and, for each of S and L that has exactly one other
// chokepoint o narrower than c, rc * h - 0.7 rn, where h is half the distance between the unit
// vectors from the region node to c and to o (0 when both lie in one direction, 1 when
// opposite). Not positive for a node without two neighbours.
double chokepointMergeValue(const Node* chokepoint);

// Merges across every chokepoint with a positive score, the widest first, scoring the
// chokepoints around each merge again, in passes until one starts with nothing to merge;
// then removes every region node narrower than 8 walk tiles with its chokepoints.
void mergeRegions(RegionGraph& regionGraph);

}  // namespace ZEMT
