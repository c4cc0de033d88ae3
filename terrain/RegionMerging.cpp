#include "terrain/RegionMerging.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "util/IndexedHeap.h"

namespace ZEMT {

namespace {

// Shares of a region's radius that a chokepoint must exceed to be merged away: of the wider
// region, of the narrower one, and of a region with exactly two chokepoints (scaled by how
// far apart the two lie in direction).
constexpr double kWiderRegionShare = 0.85;
constexpr double kNarrowerRegionShare = 0.9;
constexpr double kPassageRegionShare = 0.7;
// Walk tiles: region nodes narrower than this are dropped after merging.
constexpr double kMinRegionRadius = 8.0;

// The largest chokepoint radius on top.
using MergeQueue = IndexedHeap<Node*, double>;

bool narrower(const Node* a, const Node* b) {
  if (a->radius != b->radius) return a->radius < b->radius;
  return CGAL::compare_xy(a->point, b->point) == CGAL::SMALLER;
}

// The chokepoint's narrower and wider region nodes (S and L).
std::pair<Node*, Node*> narrowerAndWider(const Node* chokepoint) {
  Node* s = chokepoint->firstNeighbour();
  Node* l = chokepoint->otherNeighbour(s);
  if (s->radius > l->radius) std::swap(s, l);
  return {s, l};
}

// The unit vector from a to b; false when the two coincide.
bool direction(const ExactPoint& a, const ExactPoint& b, double& x, double& y) {
  x = CGAL::to_double(b.x() - a.x());
  y = CGAL::to_double(b.y() - a.y());
  const double length = std::hypot(x, y);
  if (!(length > 0.0)) return false;
  x /= length;
  y /= length;
  return true;
}

constexpr double kNoValue = -std::numeric_limits<double>::infinity();

// The score a region node with exactly two chokepoints gives the chokepoint c: nothing unless
// the other one is narrower.
double passageValue(const Node* c, const Node* region) {
  const Node* other = region->otherNeighbour(c);
  if (other == nullptr || !narrower(other, c)) return kNoValue;
  double ux, uy, wx, wy;
  if (!direction(region->point, c->point, ux, uy) || !direction(region->point, other->point, wx, wy)) {
    return kNoValue;
  }
  const double h = std::hypot(ux - wx, uy - wy) * 0.5;
  return c->radius * h - kPassageRegionShare * region->radius;
}

// Scores the chokepoint again: queued with its radius when it qualifies, out otherwise.
void rescore(MergeQueue& queue, Node* chokepoint) {
  if (chokepointMergeValue(chokepoint) > 0.0) {
    queue.set(chokepoint, chokepoint->radius);
  } else if (queue.contains(chokepoint)) {
    queue.erase(chokepoint);
  }
}

// The chokepoints of the region node, and those of the region nodes at their other ends.
void collectAround(const Node* region, NodeSet& affected) {
  for (Node* chokepoint : region->neighbours) {
    affected.insert(chokepoint);
    const Node* beyond = chokepoint->otherNeighbour(region);
    if (beyond == nullptr) continue;
    affected.insert(beyond->neighbours.begin(), beyond->neighbours.end());
  }
}

// Merges across the queued chokepoints, widest first, until the queue runs empty.
void mergeQueued(RegionGraph& graph, MergeQueue& queue) {
  while (!queue.empty()) {
    // Entries of nodes that a merge has removed are passed over, never followed.
    while (!queue.empty() && !graph.isChokepointNode(queue.top().first)) queue.pop();
    if (queue.empty()) break;
    Node* chokepoint = queue.top().first;
    queue.pop();
    const auto [s, l] = narrowerAndWider(chokepoint);

    // The chokepoints around see S with the radius that the merged region keeps.
    const double savedRadius = s->radius;
    s->radius = l->radius;
    NodeSet affected;
    collectAround(s, affected);
    collectAround(l, affected);
    for (Node* z : affected) rescore(queue, z);
    s->radius = savedRadius;

    graph.mergeAcrossChokepoint(chokepoint);
  }
}

void removeNarrowRegions(RegionGraph& graph) {
  // Removing a region node changes no other region node's radius: one pass in set order finds
  // what searching again from the start after each removal finds.
  const NodeSet regions = graph.regionNodes();
  for (Node* region : regions) {
    if (region->radius < kMinRegionRadius) graph.removeRegionNode(region);
  }
}

}  // namespace

double chokepointMergeValue(const Node* chokepoint) {
  if (chokepoint->neighbours.size() != 2) return 0.0;
  const auto [s, l] = narrowerAndWider(chokepoint);
  const double rc = chokepoint->radius;
  double value = std::max(rc - kWiderRegionShare * l->radius, rc - kNarrowerRegionShare * s->radius);
  for (const Node* region : {s, l}) {
    if (region->neighbours.size() == 2) value = std::max(value, passageValue(chokepoint, region));
  }
  return value;
}

void mergeRegions(RegionGraph& regionGraph) {
  for (bool lastPass = false; !lastPass;) {
    MergeQueue queue;
    for (Node* chokepoint : regionGraph.chokepointNodes()) {
      if (chokepointMergeValue(chokepoint) > 0.0) queue.set(chokepoint, chokepoint->radius);
    }
    lastPass = queue.empty();
    mergeQueued(regionGraph, queue);
  }
  removeNarrowRegions(regionGraph);
}

}  // namespace ZEMT
