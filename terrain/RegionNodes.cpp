#include "terrain/RegionNodes.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <set>

#include "terrain/TerrainLog.h"

namespace ZEMT {

namespace {

// Walk tiles: a vertex inside a chain is a region node only when wider than this.
constexpr double kMinChainRegionRadius = 16.0;

using Vertex = Arrangement::Vertex_handle;
using Halfedge = Arrangement::Halfedge_handle;

bool isSkeleton(Halfedge h) { return h->data() == Color::Voronoi; }

// The skeleton halfedges pointing into v, clockwise from v's own incident halfedge.
std::vector<Halfedge> skeletonHalfedgesInto(Vertex v) {
  std::vector<Halfedge> into;
  if (v->is_isolated()) return into;
  const Arrangement::Halfedge_around_vertex_circulator first = v->incident_halfedges();
  auto h = first;
  do {
    if (isSkeleton(h)) into.push_back(h);
  } while (++h != first);
  return into;
}

std::size_t skeletonDegree(Vertex v) { return skeletonHalfedgesInto(v).size(); }

// A walk along the skeleton. It holds a halfedge pointing into the vertex it stands at.
class SkeletonWalk {
public:
  SkeletonWalk(Halfedge into, std::size_t maxSteps) : held_(into), maxSteps_(maxSteps) {}

  Vertex at() const { return held_->target(); }
  // Whether the walk has taken as many steps as it may.
  bool exhausted() const { return steps_ >= maxSteps_; }

  // Moves to the other end of the held edge and picks the next one there; answers the step's
  // length (walk tiles).
  double step() {
    const Vertex from = held_->target();
    const Halfedge cameAlong = held_->twin();
    const std::vector<Halfedge> into = skeletonHalfedgesInto(cameAlong->target());
    // cameAlong is among them, so the list is never empty; alone, it turns the walk back.
    std::size_t pick = 0;
    if (into.front() == cameAlong) pick = 1 % into.size();
    held_ = into[pick];
    ++steps_;
    return pointDistanceRefined(from->point(), held_->target()->point());
  }

private:
  Halfedge held_;
  std::size_t maxSteps_;
  std::size_t steps_ = 0;
};

// The most steps a walk may take: every edge once in each direction.
std::size_t walkBound(const Arrangement& arrangement) { return 2 * arrangement.number_of_edges() + 1; }

void logExhaustedWalk(Vertex from, std::size_t steps) {
  terrainLog("error: a walk from (%f,%f) stopped after %zu steps", toDouble(from->point().x()),
             toDouble(from->point().y()), steps);
}

// Whether every vertex that a walk along `into`'s edge reaches within v's radius is
// narrower than v.
bool widestAlong(Vertex v, Halfedge into, std::size_t maxSteps) {
  const double radius = v->data().radius;
  SkeletonWalk walk(into, maxSteps);
  double length = 0.0;
  while (length < radius) {
    if (walk.exhausted()) {
      logExhaustedWalk(v, maxSteps);
      return false;
    }
    length += walk.step();
    if (walk.at()->data().radius >= radius) return false;
  }
  return true;
}

bool isWideLocalMaximum(Vertex v, std::size_t maxSteps) {
  if (!(v->data().radius > kMinChainRegionRadius)) return false;
  for (const Halfedge& into : skeletonHalfedgesInto(v)) {
    if (!widestAlong(v, into, maxSteps)) return false;
  }
  return true;
}

// The one pair, or else the two points farthest apart (the first such pair in set order).
std::pair<ExactPoint, ExactPoint> farthestPair(const std::set<ExactPoint, ExactPointLess>& points) {
  if (points.size() == 2) return {*points.begin(), *std::next(points.begin())};
  std::pair<ExactPoint, ExactPoint> sides{*points.begin(), *points.begin()};
  double best = -1.0;
  for (const ExactPoint& p : points) {
    for (const ExactPoint& q : points) {
      const double d = pointDistanceRefined(p, q);
      if (d > best) {
        best = d;
        sides = {p, q};
      }
    }
  }
  return sides;
}

// The sides of a chokepoint at the vertex; nothing when none are known or found.
std::optional<std::pair<ExactPoint, ExactPoint>> sidesAt(Vertex narrowest, const NearestObstacleMap& nearestObstacleMap,
                                                         const ObstacleSideSearch& searchSides) {
  const auto known = nearestObstacleMap.find(narrowest->point());
  if (known != nearestObstacleMap.end() && !known->second.empty()) return farthestPair(known->second);
  // A point that the arrangement made itself: no Voronoi piece recorded its obstacles.
  if (searchSides) return searchSides(narrowest->point());
  return std::nullopt;
}

// What a walk from a region node finds: the node at the chain's other end, and the chain's
// narrowest vertex, which may be either end.
struct Chain {
  Vertex end;
  Vertex narrowest;
  bool narrowestAtFarEnd = false;
  bool complete = false;
};

Chain walkChain(Vertex start, Halfedge into, std::size_t maxSteps) {
  Chain chain;
  chain.narrowest = start;
  SkeletonWalk walk(into, maxSteps);
  for (;;) {
    if (walk.exhausted()) {
      logExhaustedWalk(start, maxSteps);
      return chain;
    }
    walk.step();
    const Vertex reached = walk.at();
    if (reached->data().hasNode) {
      chain.end = reached;
      break;
    }
    if (narrower(reached, chain.narrowest)) chain.narrowest = reached;
  }
  // The far end is compared last: a chain narrowest at a region node merges two regions.
  if (narrower(chain.end, chain.narrowest)) {
    chain.narrowest = chain.end;
    chain.narrowestAtFarEnd = true;
  }
  chain.complete = true;
  return chain;
}

bool joins(const Node* chokepoint, const Node* a, const Node* b) {
  return chokepoint->neighbours.count(const_cast<Node*>(a)) != 0 &&
         chokepoint->neighbours.count(const_cast<Node*>(b)) != 0;
}

// Merges across the queued chokepoint nodes in set order (those an earlier merge removed are
// passed over), then joins the pairs of region nodes, each as what it has been merged into.
void mergeChains(RegionGraph& graph, const NodeSet& queue, const std::vector<std::pair<Node*, Node*>>& pairs) {
  // Region nodes merged away, and the node that took each over. Deleted nodes are only
  // compared here, never followed; their addresses are not reused while the graph lives.
  std::map<const Node*, Node*> keeperOf;
  const auto current = [&](Node* node) {
    for (auto merged = keeperOf.find(node); merged != keeperOf.end(); merged = keeperOf.find(node)) {
      node = merged->second;
    }
    return node;
  };
  const auto noteMerge = [&](const Node* a, const Node* b, Node* keeper) {
    if (keeper != nullptr) keeperOf[keeper == a ? b : a] = keeper;
  };
  for (Node* chokepoint : queue) {
    if (!graph.isChokepointNode(chokepoint)) continue;
    const Node* a = chokepoint->firstNeighbour();
    const Node* b = chokepoint->otherNeighbour(a);
    noteMerge(a, b, graph.mergeAcrossChokepoint(chokepoint));
  }
  for (const auto& [first, second] : pairs) {
    Node* a = current(first);
    Node* b = current(second);
    if (a != b) noteMerge(a, b, graph.mergeRegionNodes(a, b));
  }
}

}  // namespace

bool narrower(Arrangement::Vertex_const_handle a, Arrangement::Vertex_const_handle b) {
  if (a->data().radius != b->data().radius) return a->data().radius < b->data().radius;
  return CGAL::compare_xy(a->point(), b->point()) == CGAL::SMALLER;
}

void identifyRegionNodes(Arrangement& arrangement, RegionGraph& regionGraph) {
  terrainLog("Identifying Region Nodes");
  const std::size_t maxSteps = walkBound(arrangement);
  for (auto v = arrangement.vertices_begin(); v != arrangement.vertices_end(); ++v) {
    if (v->data().kind != kKindVoronoi) continue;
    if (skeletonDegree(v) == 2 && !isWideLocalMaximum(v, maxSteps)) continue;
    regionGraph.addRegionNode(v->point(), v->data().radius, v);
    v->data().hasNode = true;
  }
}

void identifyChokepointNodes(RegionGraph& regionGraph, const RadiusMap& /*radiusMap*/,
                             const NearestObstacleMap& nearestObstacleMap, const ObstacleSideSearch& searchSides) {
  terrainLog("Identifying Chokepoint Nodes");
  const std::size_t maxSteps = walkBound(regionGraph.arrangement());
  NodeSet mergeQueue;
  // Chains narrowest at a region node where a chokepoint node made for another chain already
  // stands (the node is the narrowest end of several chains): their regions merge as well.
  std::vector<std::pair<Node*, Node*>> alsoMerged;
  // Adding chokepoint nodes leaves the region nodes as they are.
  for (Node* region : regionGraph.regionNodes()) {
    const Vertex v = region->vertex;
    if (v == Vertex()) continue;  // not made at a vertex
    for (const Halfedge& into : skeletonHalfedgesInto(v)) {
      const Chain chain = walkChain(v, into, maxSteps);
      if (!chain.complete) continue;
      Node* far = regionGraph.regionNodeAt(chain.end->point());
      if (far == nullptr || far == region) continue;
      const Vertex narrowest = chain.narrowest;
      Node* chokepoint =
          regionGraph.addChokepointNode(narrowest->point(), narrowest->data().radius, narrowest, region, far);
      if (chain.narrowestAtFarEnd) {
        mergeQueue.insert(chokepoint);
        if (!joins(chokepoint, region, far)) alsoMerged.emplace_back(region, far);
      } else if (narrowest != v) {
        const auto sides = sidesAt(narrowest, nearestObstacleMap, searchSides);
        if (sides) {
          chokepoint->side1 = sides->first;
          chokepoint->side2 = sides->second;
        } else {
          regionGraph.removeChokepointNode(chokepoint);
        }
      }
      // Narrowest at the start: the walk from the other end queues the same node.
    }
  }
  mergeChains(regionGraph, mergeQueue, alsoMerged);
}

std::optional<std::pair<ExactPoint, ExactPoint>> nearestObstacleSides(const std::vector<SiteSegment>& sites,
                                                                        const ExactPoint& p) {
  const double px = CGAL::to_double(p.x());
  const double py = CGAL::to_double(p.y());
  struct Candidate {
    double x, y, distance;
  };
  std::vector<Candidate> candidates;
  for (const SiteSegment& site : sites) {
    const double dx = site.b.x - site.a.x;
    const double dy = site.b.y - site.a.y;
    const double lengthSquared = dx * dx + dy * dy;
    double t = lengthSquared > 0.0 ? ((px - site.a.x) * dx + (py - site.a.y) * dy) / lengthSquared : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const double x = site.a.x + t * dx;
    const double y = site.a.y + t * dy;
    const double distance = std::hypot(x - px, y - py);
    if (std::isfinite(distance)) candidates.push_back({x, y, distance});
  }
  if (candidates.empty()) return std::nullopt;
  const auto closer = [](const Candidate& a, const Candidate& b) { return a.distance < b.distance; };
  const Candidate first = *std::min_element(candidates.begin(), candidates.end(), closer);
  // The other side faces away from the first.
  std::optional<Candidate> second;
  for (const Candidate& c : candidates) {
    const double dot = (c.x - px) * (first.x - px) + (c.y - py) * (first.y - py);
    if (dot < 0.0 && (!second || c.distance < second->distance)) second = c;
  }
  const Candidate other = second.value_or(first);
  return std::make_pair(ExactPoint(first.x, first.y), ExactPoint(other.x, other.y));
}

}  // namespace ZEMT
