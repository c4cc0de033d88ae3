#pragma once

// The regions and chokepoints that the analysis hands to the bot, made from the final region
// graph once the walls are in. Outlines and sides go from walk tiles to pixels: times 8,
// truncated toward zero. Brings in CGAL (through RegionGraph.h): include it only from the
// terrain analysis's own sources.

#include <map>

#include "terrain/RegionGraph.h"

namespace ZEMT {

class ChokepointImpl;
class RegionImpl;

// What each node became.
struct NodeResults {
  std::map<const Node*, RegionImpl*> regionOf;
  std::map<const Node*, ChokepointImpl*> chokepointOf;
};

// One region per region node, in set order, outlined by the face around the node's point
// (Node::get_polygon; an empty outline when the point is on an edge or a vertex), inserted
// into `regions`.
void createRegions(const RegionGraph& regionGraph, NodeResults& results);

// One chokepoint per chokepoint node, in set order, joining the regions of its first and
// second region node, with the node's sides in pixels; inserted into `chokepoints`. Call
// after createRegions.
void createChokepoints(const RegionGraph& regionGraph, NodeResults& results);

// Every region's chokepoints become exactly those of its region node's neighbours.
void linkRegionsToChokepoints(const RegionGraph& regionGraph, const NodeResults& results);

}  // namespace ZEMT
