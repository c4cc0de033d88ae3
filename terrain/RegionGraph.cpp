#include "terrain/RegionGraph.h"

#include <cassert>
#include <iterator>
#include <new>

#include "terrain/TerrainLog.h"

namespace ZEMT {

namespace {

// Address space for the nodes of one graph; pages are committed only when used. Nodes are
// not reused while the graph lives: the real map with the most (Electric Circuit, 83 nodes)
// needs 24 kB in a 64-bit build (a crowded test map of the largest size 120 kB).
constexpr std::size_t kNodeArenaBytes = std::size_t(1) << 20;

// Erases the point's entry when it is this node's (another node may hold the point).
void forget(std::map<ExactPoint, Node*, ExactPointLess>& byPoint, const Node* node) {
  const auto entry = byPoint.find(node->point);
  if (entry != byPoint.end() && entry->second == node) byPoint.erase(entry);
}

}  // namespace

RegionGraph::RegionGraph(Arrangement& arrangement)
    : arrangement_(arrangement),
      pointLocation_(arrangement),
      nodeArena_(std::make_unique<CreationOrderArena>(kNodeArenaBytes, "region node arena", tellTerrainProblem)) {}

RegionGraph::~RegionGraph() {
  for (Node* node : chokepointNodes_) deleteNode(node);
  for (Node* node : regionNodes_) deleteNode(node);
}

Node* RegionGraph::makeNode(const ExactPoint& point, double radius, bool isRegion,
                            Arrangement::Vertex_handle vertex) {
  void* block = nodeArena_->allocate(sizeof(Node));
  Node* node = new (block) Node(point, radius, isRegion, vertex);
  node->graph_ = this;
  return node;
}

void RegionGraph::deleteNode(Node* node) {
  node->~Node();
  nodeArena_->deallocate(node, sizeof(Node));
}

Node* RegionGraph::addRegionNode(const ExactPoint& point, double radius, Arrangement::Vertex_handle vertex) {
  Node* node = makeNode(point, radius, true, vertex);
  regionNodes_.insert(node);
  regionNodeByPoint_.emplace(point, node);
  return node;
}

Node* RegionGraph::addChokepointNode(const ExactPoint& point, double radius, Arrangement::Vertex_handle vertex,
                                     Node* regionA, Node* regionB) {
  const auto known = chokepointNodeByPoint_.find(point);
  if (known != chokepointNodeByPoint_.end()) return known->second;
  assert(regionA != nullptr && regionB != nullptr && regionA != regionB);
  Node* node = makeNode(point, radius, false, vertex);
  chokepointNodes_.insert(node);
  chokepointNodeByPoint_.emplace(point, node);
  link(node, regionA);
  link(node, regionB);
  return node;
}

Node* RegionGraph::regionNodeAt(const ExactPoint& point) const {
  const auto found = regionNodeByPoint_.find(point);
  return found == regionNodeByPoint_.end() ? nullptr : found->second;
}

bool RegionGraph::isChokepointNode(const Node* node) const {
  return chokepointNodes_.count(const_cast<Node*>(node)) != 0;
}

void RegionGraph::link(Node* a, Node* b) {
  a->neighbours.insert(b);
  b->neighbours.insert(a);
}

void RegionGraph::unlink(Node* a, Node* b) {
  a->neighbours.erase(b);
  b->neighbours.erase(a);
}

void RegionGraph::dropChokepointNode(Node* chokepoint) {
  assert(isChokepointNode(chokepoint));
  // Its two region nodes (every neighbour, should the graph ever hold fewer or more).
  const NodeSet regions = chokepoint->neighbours;
  for (Node* region : regions) unlink(chokepoint, region);
  forget(chokepointNodeByPoint_, chokepoint);
  chokepointNodes_.erase(chokepoint);
  removeWallsAt(chokepoint->point);
  deleteNode(chokepoint);
}

void RegionGraph::removeChokepointNode(Node* chokepoint) { dropChokepointNode(chokepoint); }

void RegionGraph::removeRegionNode(Node* region) {
  assert(regionNodes_.count(region) != 0);
  // A copy: each removal takes the chokepoint out of the region's neighbours.
  const NodeSet chokepoints = region->neighbours;
  for (Node* chokepoint : chokepoints) removeChokepointNode(chokepoint);
  regionNodes_.erase(region);
  forget(regionNodeByPoint_, region);
  deleteNode(region);
}

Node* RegionGraph::mergeAcrossChokepoint(Node* chokepoint) {
  assert(chokepoint->neighbours.size() == 2);
  if (chokepoint->neighbours.size() != 2) {
    removeChokepointNode(chokepoint);
    return nullptr;
  }
  Node* a = *chokepoint->neighbours.begin();
  Node* b = *std::next(chokepoint->neighbours.begin());
  removeChokepointNode(chokepoint);
  return mergeRegionNodes(a, b);
}

Node* RegionGraph::mergeRegionNodes(Node* a, Node* b) {
  assert(a != b && regionNodes_.count(a) != 0 && regionNodes_.count(b) != 0);
  Node* keeper = a;
  Node* loser = b;
  if (a->radius < b->radius) std::swap(keeper, loser);

  // Chokepoints that already join the loser to the keeper would join the keeper to itself.
  NodeSet duplicates;
  const NodeSet loserChokepoints = loser->neighbours;
  for (Node* other : loserChokepoints) {
    if (keeper->neighbours.count(other) != 0) {
      duplicates.insert(other);
    } else {
      unlink(loser, other);
      link(keeper, other);
    }
  }
  for (Node* duplicate : duplicates) removeChokepointNode(duplicate);
  removeRegionNode(loser);
  return keeper;
}

void RegionGraph::removeWallsAt(const ExactPoint& point) {
  // Before the walls are in, the node's vertex has none, and may already be gone.
  if (!wallsInserted_) return;
  const auto located = pointLocation_.locate(point);
  const auto* vertex = boost::get<Arrangement::Vertex_const_handle>(&located);
  if (vertex == nullptr || (*vertex)->is_isolated()) return;
  std::vector<Arrangement::Halfedge_handle> walls;
  const Arrangement::Halfedge_around_vertex_const_circulator first = (*vertex)->incident_halfedges();
  auto h = first;
  do {
    if (h->data() == Color::Wall) walls.push_back(arrangement_.non_const_handle(Arrangement::Halfedge_const_handle(h)));
  } while (++h != first);
  for (const Arrangement::Halfedge_handle& wall : walls) arrangement_.remove_edge(wall, true, true);
}

std::vector<SitePoint> RegionGraph::faceOutlineAt(const ExactPoint& point) const {
  const auto located = pointLocation_.locate(point);
  if (boost::get<Arrangement::Halfedge_const_handle>(&located) != nullptr) {
    terrainLog("error: expected face, not halfedge!");
    return {};
  }
  if (boost::get<Arrangement::Vertex_const_handle>(&located) != nullptr) {
    terrainLog("error: expected face, not vertex!");
    return {};
  }
  const auto* face = boost::get<Arrangement::Face_const_handle>(&located);
  if (face == nullptr || (*face)->outer_ccbs_begin() == (*face)->outer_ccbs_end()) {
    terrainLog("error: expected face, didn't find anything!");
    return {};
  }
  std::vector<SitePoint> outline;
  const Arrangement::Halfedge_const_handle first = *(*face)->outer_ccbs_begin();
  Arrangement::Halfedge_const_handle h = first;
  // A boundary passes each halfedge at most once.
  for (std::size_t steps = 0; steps < arrangement_.number_of_halfedges(); ++steps) {
    const ExactPoint& p = h->source()->point();
    outline.push_back({toDouble(p.x()), toDouble(p.y())});
    h = h->next();
    if (h == first) break;
  }
  return outline;
}

}  // namespace ZEMT
