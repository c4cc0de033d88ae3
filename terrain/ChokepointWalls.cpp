#include "terrain/ChokepointWalls.h"

#include <cmath>
#include <vector>

namespace ZEMT {

namespace {

using Halfedge = Arrangement::Halfedge_handle;
using Curve = ArrangementTraits::X_monotone_curve_2;

// The wall from p through the side, one walk tile beyond it; false for a side at p itself.
bool wallThrough(const ExactPoint& p, const ExactPoint& side, ExactSegment& wall) {
  const double d = pointDistance(side, p);
  if (!(d > 0.0) || !std::isfinite(d)) return false;
  const ExactNumber length(d);
  wall = ExactSegment(p, ExactPoint(side.x() + (side.x() - p.x()) / length, side.y() + (side.y() - p.y()) / length));
  return true;
}

void colourWalls(Arrangement& arrangement) {
  for (auto h = arrangement.halfedges_begin(); h != arrangement.halfedges_end(); ++h) {
    if (h->data() == Color::Obstacle || h->data() == Color::Voronoi) continue;
    h->set_data(Color::Wall);
    h->twin()->set_data(Color::Wall);
  }
}

bool trimmable(Halfedge wall) {
  const auto source = wall->source();
  const auto target = wall->target();
  return source->degree() == 1 || target->degree() == 1 ||
         (source->data().kind != kKindWalled && target->data().kind != kKindWalled);
}

// Removes, again and again, the first trimmable wall edge in edge order, with its end vertices
// that become isolated.
void trimWalls(Arrangement& arrangement) {
  // Trimming removes edges only, and keeps the order of the others: the wall edges in edge
  // order, listed once, are what every scan of all the edges would meet.
  std::vector<Halfedge> walls;
  for (auto e = arrangement.edges_begin(); e != arrangement.edges_end(); ++e) {
    if (e->data() == Color::Wall) walls.push_back(e);
  }
  for (bool removed = true; removed;) {
    removed = false;
    for (auto wall = walls.begin(); wall != walls.end(); ++wall) {
      if (!trimmable(*wall)) continue;
      arrangement.remove_edge(*wall, true, true);
      walls.erase(wall);
      removed = true;
      break;
    }
  }
}

}  // namespace

void insertChokepointWalls(RegionGraph& regionGraph, Arrangement& arrangement) {
  std::vector<ExactSegment> walls;
  for (const Node* chokepoint : regionGraph.chokepointNodes()) {
    CGAL::insert_point(arrangement, chokepoint->point);
    for (const ExactPoint* side : {&chokepoint->side1, &chokepoint->side2}) {
      ExactSegment wall;
      if (wallThrough(chokepoint->point, *side, wall)) walls.push_back(wall);
    }
  }
  for (auto v = arrangement.vertices_begin(); v != arrangement.vertices_end(); ++v) {
    if (v->data().kind != kKindObstacle) v->data().kind = kKindWalled;
  }
  regionGraph.noteWallsInserted();
  for (const ExactSegment& wall : walls) CGAL::insert(arrangement, Curve(wall.source(), wall.target()));
  colourWalls(arrangement);
  trimWalls(arrangement);
}

}  // namespace ZEMT
