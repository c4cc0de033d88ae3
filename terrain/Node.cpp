/*
 * Builds region-graph nodes, picks neighbours from the address-ordered neighbour set, and gets a
 * node's face outline by asking the graph that made it, which the node reaches through graph_.
 */
#include "terrain/Node.h"

#include <cassert>
#include <iterator>

#include "terrain/RegionGraph.h"
#include "terrain/TerrainLog.h"

namespace ZEMT {

Node::Node(const ExactPoint& point, double radius, bool isRegion, Arrangement::Vertex_handle vertex)
    : point(point), radius(radius), isRegion(isRegion), vertex(vertex) {}

Node* Node::firstNeighbour() const {
  assert(!neighbours.empty());
  // When asserts are compiled out, an empty set gives null instead of dereferencing begin().
  return neighbours.empty() ? nullptr : *neighbours.begin();
}

Node* Node::otherNeighbour(const Node* n) const {
  if (neighbours.empty()) return nullptr;
  Node* first = *neighbours.begin();
  if (first != n) return first;
  assert(neighbours.size() >= 2);
  // If n is the only neighbour, this gives null when asserts are compiled out.
  return neighbours.size() >= 2 ? *std::next(neighbours.begin()) : nullptr;
}

std::vector<SitePoint> Node::get_polygon() const {
  terrainLog("calling get_polygon from a node at position (%f,%f)", toDouble(point.x()), toDouble(point.y()));
  // Only RegionGraph, a friend, sets graph_, so a node made on its own stays unlocated.
  if (graph_ == nullptr) {
    terrainLog("error: expected face, didn't find anything!");
    return {};
  }
  return graph_->faceOutlineAt(point);
}

}  // namespace ZEMT
