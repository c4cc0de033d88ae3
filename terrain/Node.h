#pragma once

// A node of the region graph: a region node or a chokepoint node standing at a vertex of the
// pruned Voronoi skeleton. Brings in CGAL (through TerrainArrangement.h): include it only from
// the terrain analysis's own sources.
//
// Vocabulary: a region node marks one region (a branching point, an end or a wide local
// maximum of clearance of the skeleton); a chokepoint node marks the narrowest point of the
// skeleton between two region nodes, and its sides are the two obstacle points that bound
// the passage there. Region nodes are linked only to chokepoint nodes, and a chokepoint node
// to exactly two distinct region nodes.

#include <set>
#include <vector>

#include "terrain/ExactGeometry.h"
#include "terrain/SegmentDelaunayGraph.h"
#include "terrain/TerrainArrangement.h"

namespace ZEMT {

class Node;
class RegionGraph;

// Nodes ordered by address. A region graph makes its nodes in an arena whose addresses
// follow creation order and are not reused while the graph lives, so this is creation order,
// and a node that the graph has deleted still compares (it is never followed).
using NodeSet = std::set<Node*>;

class Node {
public:
  // No neighbours, both sides at (0, 0), in no graph.
  Node(const ExactPoint& point, double radius, bool isRegion, Arrangement::Vertex_handle vertex);
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  // The first of the neighbours in set order. The node must have a neighbour.
  Node* firstNeighbour() const;
  // For a node with two neighbours: the one that is not n (the first neighbour, unless it is
  // n, then the second). With fewer neighbours, null when nothing else is there.
  Node* otherNeighbour(const Node* n) const;

  // The outer boundary of the arrangement face that contains the node's point, as double
  // points in walk tiles, counter-clockwise from the source of the face's first outer
  // halfedge; the face's holes are not visited. Empty, with an error line in the terrain
  // log, when the point lies on an edge or a vertex, or is not located (a node in no graph).
  // Logs "calling get_polygon from a node at position (x,y)" first.
  std::vector<SitePoint> get_polygon() const;

  // Walk tiles; the point of the vertex the node was made at.
  ExactPoint point;
  // Walk tiles; the clearance of that vertex.
  double radius;
  // Chokepoint nodes of a region node, the two region nodes of a chokepoint node. Links are
  // symmetric; change them with RegionGraph::link and RegionGraph::unlink.
  NodeSet neighbours;
  // Walk tiles; the two ends of a chokepoint's passage, on the obstacles (a chokepoint node
  // whose narrowest point is inside its chain).
  ExactPoint side1{0, 0};
  ExactPoint side2{0, 0};
  bool isRegion;
  // The vertex the node was made at; valid only while the Voronoi edges are in the
  // arrangement.
  Arrangement::Vertex_handle vertex;

private:
  friend class RegionGraph;
  // The graph that made the node and locates its point; null for a node made on its own.
  const RegionGraph* graph_ = nullptr;
};

}  // namespace ZEMT
