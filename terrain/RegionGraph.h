#pragma once

// The graph of region nodes and chokepoint nodes that the analysis builds on the pruned
// Voronoi skeleton (see Node.h for the vocabulary). The node passes create its nodes, region
// merging joins regions across chokepoints and drops small ones, the wall pass reads the
// chokepoint nodes, and the pipeline turns the nodes into regions and chokepoints. One graph
// per analysis; it lives no longer than the arrangement it was made on. Brings in CGAL:
// include it only from the terrain analysis's own sources.

#include <CGAL/Arr_walk_along_line_point_location.h>

#include <map>
#include <memory>
#include <vector>

#include "util/CreationOrderArena.h"
#include "terrain/ExactGeometry.h"
#include "terrain/Node.h"
#include "terrain/TerrainArrangement.h"

namespace ZEMT {

// Locates points in the arrangement: walks from the unbounded face along a vertical ray to
// the point, crossing only the edges on its way (the same answer as a test of every vertex
// and edge).
using RegionPointLocation = CGAL::Arr_walk_along_line_point_location<Arrangement>;

class RegionGraph {
public:
  // An empty graph on the arrangement, with its own point location on it. Both are the
  // graph's for as long as it lives, and nothing of them outlasts it.
  explicit RegionGraph(Arrangement& arrangement);
  // Deletes the nodes still in the graph.
  ~RegionGraph();
  RegionGraph(const RegionGraph&) = delete;
  RegionGraph& operator=(const RegionGraph&) = delete;

  // A new region node (no neighbours). Another region node at the same point keeps the point
  // in the lookup by point.
  Node* addRegionNode(const ExactPoint& point, double radius, Arrangement::Vertex_handle vertex);
  // The chokepoint node at this exact point when there is one, unchanged (no link added, the
  // other arguments unused); otherwise a new one linked to regionA and regionB.
  Node* addChokepointNode(const ExactPoint& point, double radius, Arrangement::Vertex_handle vertex, Node* regionA,
                          Node* regionB);
  // The region node at this exact point, or null (a chokepoint node's point gives null).
  Node* regionNodeAt(const ExactPoint& point) const;

  // Removes the region node and every chokepoint node linked to it; the region nodes on the
  // far side of those chokepoints stay, each with one chokepoint fewer.
  void removeRegionNode(Node* region);
  // Unlinks the chokepoint node from its region nodes, removes the wall edges at its point
  // (there are some only after the walls have been inserted) and deletes it.
  void removeChokepointNode(Node* chokepoint);
  // Removes the chokepoint node and joins its two region nodes (mergeRegionNodes, the first
  // neighbour as `a`). Answers the region node that stays.
  Node* mergeAcrossChokepoint(Node* chokepoint);
  // Joins two distinct region nodes: the wider one stays (on equal radii `a`), takes over the
  // other's chokepoints (dropping those that already join the two) and the other goes.
  // Answers the region node that stays.
  Node* mergeRegionNodes(Node* a, Node* b);

  // Whether the node is one of the graph's chokepoint nodes. Never follows the pointer: a node
  // the graph has deleted answers false.
  bool isChokepointNode(const Node* node) const;

  // Symmetric links; linking twice changes nothing, unlinking what is not linked neither.
  static void link(Node* a, Node* b);
  static void unlink(Node* a, Node* b);

  // In creation order.
  const NodeSet& regionNodes() const { return regionNodes_; }
  const NodeSet& chokepointNodes() const { return chokepointNodes_; }

  // Tells the graph that chokepoint walls are in the arrangement, so that removing a
  // chokepoint node from now on also removes its walls. Called by the wall pass.
  void noteWallsInserted() { wallsInserted_ = true; }

  // The arrangement the graph was made on.
  Arrangement& arrangement() const { return arrangement_; }

  // The arena of the graph's nodes, for its figures.
  const CreationOrderArena& nodeArena() const { return *nodeArena_; }

  // The outer boundary of the face containing the point (see Node::get_polygon).
  std::vector<SitePoint> faceOutlineAt(const ExactPoint& point) const;

private:
  using NodeByPoint = std::map<ExactPoint, Node*, ExactPointLess>;

  Node* makeNode(const ExactPoint& point, double radius, bool isRegion, Arrangement::Vertex_handle vertex);
  void deleteNode(Node* node);
  // Unlinks, forgets and deletes a chokepoint node, and removes its walls.
  void dropChokepointNode(Node* chokepoint);
  void removeWallsAt(const ExactPoint& point);

  Arrangement& arrangement_;
  RegionPointLocation pointLocation_;
  // Node storage: addresses follow creation order and are not reused while the graph lives.
  std::unique_ptr<CreationOrderArena> nodeArena_;
  NodeSet regionNodes_;
  NodeSet chokepointNodes_;
  NodeByPoint regionNodeByPoint_;
  NodeByPoint chokepointNodeByPoint_;
  bool wallsInserted_ = false;
};

}  // namespace ZEMT
