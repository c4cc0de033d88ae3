#include "terrain/TerrainArrangement.h"

#include <CGAL/Arr_accessor.h>
#include <CGAL/Arr_walk_along_line_point_location.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <set>

#include "terrain/ObstacleTiles.h"
#include "terrain/Polygon.h"

namespace ZEMT {

namespace {

// Walk tiles: a leaf or an isolated vertex narrower than this is always pruned.
constexpr double kMinSkeletonRadius = 10.0;

using Vertex = Arrangement::Vertex_handle;
using Halfedge = Arrangement::Halfedge_handle;
using PruneOrder = std::set<Vertex, VertexRadiusLess>;

// Walk tiles: the side of a cell of the index of edges and vertices.
constexpr double kIndexCellSize = 4.0;
// Walk tiles added around a box before it is put into cells, against rounding.
constexpr double kIndexMargin = 1e-6;
// Walk tiles: the grid of the direct insertion reaches no farther.
constexpr double kLargestIndexed = 4096.0 * kIndexCellSize;

using Curve = ArrangementTraits::X_monotone_curve_2;
using PointLocation = CGAL::Arr_walk_along_line_point_location<Arrangement>;

bool finite(const ExactPoint& p) { return isFiniteValue(p.x()) && isFiniteValue(p.y()); }

// Inserts segments one at a time with the same operations, in the same order, as CGAL's
// incremental insertion (a zone computation) performs them, but without the zone computation
// when the segment meets the arrangement only at existing vertices at its ends: that
// computation walks the whole boundary of every face the segment enters, and the face around
// the obstacles has thousands of edges. Every other segment goes through CGAL::insert.
//
// Keeps a grid of the edges and vertices (an edge in the cells it passes through, so that a
// wall across the whole map costs a strip of cells, not its box), made at construction and
// kept current while it lives by observing the arrangement. Only insertions may happen
// meanwhile. The grid spans the existing vertices and the segments to come (`extent`);
// anything beyond it falls into its outermost cells.
class DirectInserter : public CGAL::Arr_observer<Arrangement> {
public:
  DirectInserter(Arrangement& arrangement, const std::vector<ExactPoint>& extent)
      : CGAL::Arr_observer<Arrangement>(arrangement), arrangement_(arrangement), locator_(arrangement) {
    for (auto v = arrangement.vertices_begin(); v != arrangement.vertices_end(); ++v) bound(v->point());
    for (const ExactPoint& p : extent) bound(p);
    columns_ = std::clamp(int(std::ceil((maxX_ + 1.0) / kIndexCellSize)), 1, 4096);
    rows_ = std::clamp(int(std::ceil((maxY_ + 1.0) / kIndexCellSize)), 1, 4096);
    vertexCells_.resize(std::size_t(columns_) * std::size_t(rows_));
    edgeCells_.resize(vertexCells_.size());
    for (auto v = arrangement.vertices_begin(); v != arrangement.vertices_end(); ++v) after_create_vertex(v);
    for (auto e = arrangement.edges_begin(); e != arrangement.edges_end(); ++e) after_create_edge(e);
  }

  void insert(const ExactPoint& a, const ExactPoint& b) {
    const Curve curve(a, b);
    if (!insertDirectly(curve)) CGAL::insert(arrangement_, curve);
  }

  void after_create_vertex(Vertex_handle v) override {
    const ExactPoint& p = v->point();
    vertexCells_[cellOf(column(toDouble(p.x())), row(toDouble(p.y())))].push_back(v);
  }
  void after_create_edge(Halfedge_handle e) override { addEdge(e); }
  void after_split_edge(Halfedge_handle e1, Halfedge_handle e2) override {
    // The split edge stays in the cells of its whole former extent; the new one is added.
    addEdge(e1);
    addEdge(e2);
  }

private:
  void bound(const ExactPoint& p) {
    const double x = toDouble(p.x()), y = toDouble(p.y());
    // Points far beyond any map do not stretch the grid.
    if (x < kLargestIndexed) maxX_ = std::max(maxX_, x);
    if (y < kLargestIndexed) maxY_ = std::max(maxY_, y);
  }
  static int cell(double coordinate, int cells) {
    return int(std::clamp(std::floor(coordinate / kIndexCellSize), 0.0, double(cells - 1)));
  }
  int column(double x) const { return cell(x, columns_); }
  int row(double y) const { return cell(y, rows_); }
  std::size_t cellOf(int x, int y) const { return std::size_t(x) * std::size_t(rows_) + std::size_t(y); }

  // Calls visit(cell) for every cell that a point within kIndexMargin of the segment a-b lies
  // in: column by column, the rows between the segment's heights at the column's sides
  // (widened by the margin), so that a long slanted segment touches a strip of cells and not
  // its whole box. The doubles of the ends lie far closer to the exact ends than the margin,
  // so two segments that meet share a cell. Ends beyond the grid's reach take the box.
  template <class Visit>
  void forEachCellAlong(const ExactPoint& a, const ExactPoint& b, Visit visit) const {
    const double ax = toDouble(a.x()), ay = toDouble(a.y()), bx = toDouble(b.x()), by = toDouble(b.y());
    const double minX = std::min(ax, bx), maxX = std::max(ax, bx);
    const double minY = std::min(ay, by), maxY = std::max(ay, by);
    const int x0 = column(minX - kIndexMargin), x1 = column(maxX + kIndexMargin);
    const bool boxOnly = ax == bx || !(std::abs(minX) < kLargestIndexed && std::abs(maxX) < kLargestIndexed &&
                                       std::abs(minY) < kLargestIndexed && std::abs(maxY) < kLargestIndexed);
    const double slope = boxOnly ? 0.0 : (by - ay) / (bx - ax);
    for (int x = x0; x <= x1; ++x) {
      double low = minY, high = maxY;
      if (!boxOnly) {
        // The part of the segment over the column, the outermost columns reaching on.
        const double left = x == 0 ? minX : std::clamp(x * kIndexCellSize - kIndexMargin, minX, maxX);
        const double right = x == columns_ - 1 ? maxX : std::clamp((x + 1) * kIndexCellSize + kIndexMargin, minX, maxX);
        const double yLeft = ay + (left - ax) * slope, yRight = ay + (right - ax) * slope;
        low = std::max(std::min(yLeft, yRight), minY);
        high = std::min(std::max(yLeft, yRight), maxY);
      }
      const int y1 = row(high + kIndexMargin);
      for (int y = row(low - kIndexMargin); y <= y1; ++y) visit(cellOf(x, y));
    }
  }

  void addEdge(Halfedge_handle e) {
    forEachCellAlong(e->source()->point(), e->target()->point(), [&](std::size_t index) {
      std::vector<Halfedge_handle>& cell = edgeCells_[index];
      if (std::find(cell.begin(), cell.end(), e) == cell.end() &&
          std::find(cell.begin(), cell.end(), e->twin()) == cell.end()) {
        cell.push_back(e);
      }
    });
  }

  Vertex_handle vertexAt(const ExactPoint& p) const {
    for (const Vertex_handle& v : vertexCells_[cellOf(column(toDouble(p.x())), row(toDouble(p.y())))]) {
      if (v->point() == p) return v;
    }
    return Vertex_handle();
  }

  // Whether the segment meets edge e only at a vertex at one of its own ends, where the two
  // are not collinear.
  static bool meetsOnlyAtEnd(const Curve& curve, Halfedge_handle e, Vertex_handle left, Vertex_handle right) {
    const ExactSegment other(e->source()->point(), e->target()->point());
    Vertex_handle shared;
    Vertex_handle otherEnd;
    if (e->source() == left || e->source() == right) {
      shared = e->source();
      otherEnd = e->target();
    } else if (e->target() == left || e->target() == right) {
      shared = e->target();
      otherEnd = e->source();
    }
    if (shared == Vertex_handle()) return !CGAL::do_intersect(ExactSegment(curve.left(), curve.right()), other);
    if (otherEnd == left || otherEnd == right) return false;  // the same segment again
    const ExactPoint& far = shared == left ? curve.right() : curve.left();
    return CGAL::orientation(shared->point(), far, otherEnd->point()) != CGAL::COLLINEAR;
  }

  // What a ray cast upwards from a point meets first: the inside of an edge, or a vertex.
  struct Hit {
    Halfedge_handle edge;
    Vertex_handle vertex;
    bool found() const { return edge != Halfedge_handle() || vertex != Vertex_handle(); }
  };

  // Whether hit a lies below hit b on the vertical line through p (exactly).
  static CGAL::Comparison_result compareHits(const ExactPoint& p, const Hit& a, const Hit& b) {
    const auto segmentOf = [](Halfedge_handle e) { return ExactSegment(e->source()->point(), e->target()->point()); };
    if (a.vertex != Vertex_handle() && b.vertex != Vertex_handle()) return CGAL::compare_y(a.vertex->point(), b.vertex->point());
    if (a.vertex != Vertex_handle()) return CGAL::compare_y_at_x(a.vertex->point(), segmentOf(b.edge));
    if (b.vertex != Vertex_handle()) return CGAL::opposite(CGAL::compare_y_at_x(b.vertex->point(), segmentOf(a.edge)));
    return CGAL::compare_y_at_x(p, segmentOf(a.edge), segmentOf(b.edge));
  }

  // The face around a point that lies on no edge and no vertex, found by casting a ray from it
  // upwards (towards larger y) through the grid: the face below the inside of the first edge
  // the ray meets, or the face of the wedge round the first vertex it meets that holds the
  // downward direction, or the unbounded face when it meets nothing. Nothing where the two
  // cannot be told apart (an edge through a vertex the ray meets).
  std::optional<Face_handle> faceBelowFirstHitAbove(const ExactPoint& p) {
    const int x = column(toDouble(p.x()));
    Hit nearest;
    int lastRow = rows_ - 1;
    // An edge is listed in every cell along it, so the same hit comes up again.
    const auto same = [](const Hit& a, const Hit& b) {
      if (a.vertex != Vertex_handle() || b.vertex != Vertex_handle()) return a.vertex == b.vertex;
      return a.edge == b.edge || a.edge == b.edge->twin();
    };
    const auto consider = [&](const Hit& hit, int hitRow) -> bool {
      if (nearest.found()) {
        if (same(hit, nearest)) return true;
        const CGAL::Comparison_result order = compareHits(p, hit, nearest);
        if (order == CGAL::LARGER) return true;
        if (order == CGAL::EQUAL) return false;  // an edge through a vertex: cannot be
      }
      nearest = hit;
      // A hit lower down lies in the row of this one or below it.
      lastRow = std::min(lastRow, hitRow + 1);
      return true;
    };
    for (int y = row(toDouble(p.y())); y <= lastRow; ++y) {
      for (const Halfedge_handle& e : edgeCells_[cellOf(x, y)]) {
        const CGAL::Comparison_result sourceSide = CGAL::compare_x(e->source()->point(), p);
        const CGAL::Comparison_result targetSide = CGAL::compare_x(e->target()->point(), p);
        if (sourceSide == targetSide && sourceSide != CGAL::EQUAL) continue;  // wholly left or right
        if (sourceSide != CGAL::EQUAL && targetSide != CGAL::EQUAL) {
          const ExactSegment segment(e->source()->point(), e->target()->point());
          if (CGAL::compare_y_at_x(p, segment) != CGAL::SMALLER) continue;  // not above p
          if (!consider({e, Vertex_handle()}, crossingRow(e, p))) return std::nullopt;
          continue;
        }
        // The line meets the edge at an end (or runs along it): those ends above p are hits.
        for (const Vertex_handle& end : {e->source(), e->target()}) {
          if (CGAL::compare_x(end->point(), p) != CGAL::EQUAL) continue;
          if (CGAL::compare_y(end->point(), p) != CGAL::LARGER) continue;
          if (!consider({Halfedge_handle(), end}, row(toDouble(end->point().y())))) return std::nullopt;
        }
      }
    }
    if (!nearest.found()) return arrangement_.unbounded_face();
    if (nearest.vertex != Vertex_handle()) {
      // The wedge that a curve leaving the vertex straight downwards would enter.
      const Vertex_handle v = nearest.vertex;
      const Curve down(ExactPoint(v->point().x(), v->point().y() - 1), v->point());
      return CGAL::Arr_accessor<Arrangement>(arrangement_).locate_around_vertex(v, down)->face();
    }
    // The face below an edge lies to the left of its halfedge that runs towards smaller x.
    const Halfedge_handle e = nearest.edge;
    const bool runsLeft = CGAL::compare_x(e->source()->point(), e->target()->point()) == CGAL::LARGER;
    return runsLeft ? e->face() : e->twin()->face();
  }

  // The row of the point where the edge meets the vertical line through p (in doubles).
  int crossingRow(Halfedge_handle e, const ExactPoint& p) const {
    const double sx = toDouble(e->source()->point().x()), sy = toDouble(e->source()->point().y());
    const double tx = toDouble(e->target()->point().x()), ty = toDouble(e->target()->point().y());
    const double t = tx != sx ? (toDouble(p.x()) - sx) / (tx - sx) : 0.0;
    return row(sy + t * (ty - sy));
  }

  // Performs what the zone computation would for a segment that meets the arrangement only at
  // existing vertices at its ends; answers false, changing nothing, for any other segment.
  bool insertDirectly(const Curve& curve) {
    if (arrangement_.number_of_isolated_vertices() > 0) return false;
    const Vertex_handle left = vertexAt(curve.left());
    const Vertex_handle right = vertexAt(curve.right());
    // Every edge that meets the segment is listed in a cell along it.
    bool alone = true;
    forEachCellAlong(curve.left(), curve.right(), [&](std::size_t index) {
      if (!alone) return;
      for (const Halfedge_handle& e : edgeCells_[index]) {
        if (!meetsOnlyAtEnd(curve, e, left, right)) {
          alone = false;
          return;
        }
      }
    });
    if (!alone) return false;

    const Vertex_handle none;
    Face_handle face;
    if (left == none && right == none) {
      const std::optional<Face_handle> below = faceBelowFirstHitAbove(curve.left());
      if (below) {
        face = *below;
      } else {
        const auto located = locator_.locate(curve.left());
        const auto* inside = boost::get<Arrangement::Face_const_handle>(&located);
        if (inside == nullptr) return false;
        face = arrangement_.non_const_handle(*inside);
      }
    }

    // The operations of the incremental insertion's visitor, in its order.
    CGAL::Arr_accessor<Arrangement> access(arrangement_);
    access.notify_before_global_change();
    if (left == none) {
      if (right == none) {
        const Vertex_handle from = access.create_vertex(curve.left());
        const Vertex_handle to = access.create_vertex(curve.right());
        access.insert_in_face_interior_ex(face, curve, CGAL::ARR_LEFT_TO_RIGHT, from, to);
      } else {
        const Halfedge_handle beforeRight = access.locate_around_vertex(right, curve);
        const Vertex_handle from = access.create_vertex(curve.left());
        access.insert_from_vertex_ex(beforeRight, curve, CGAL::ARR_RIGHT_TO_LEFT, from);
      }
    } else {
      const Halfedge_handle beforeLeft = access.locate_around_vertex(left, curve);
      if (right == none) {
        const Vertex_handle to = access.create_vertex(curve.right());
        access.insert_from_vertex_ex(beforeLeft, curve, CGAL::ARR_LEFT_TO_RIGHT, to);
      } else {
        const Halfedge_handle beforeRight = access.locate_around_vertex(right, curve);
        arrangement_.insert_at_vertices(curve, beforeLeft, beforeRight);
      }
    }
    access.notify_after_global_change();
    return true;
  }

  Arrangement& arrangement_;
  PointLocation locator_;
  double maxX_ = 0.0;
  double maxY_ = 0.0;
  int columns_ = 1;
  int rows_ = 1;
  std::vector<std::vector<Vertex_handle>> vertexCells_;
  std::vector<std::vector<Halfedge_handle>> edgeCells_;
};

// A Voronoi edge that still touches an obstacle vertex (or an unclassified one).
bool touchesObstacle(Halfedge edge) {
  const auto attached = [](Vertex v) { return v->data().kind == kKindObstacle || v->data().kind == kKindNone; };
  return edge->data() == Color::Voronoi && (attached(edge->source()) || attached(edge->target()));
}

// Removes the edge and keeps both of its ends, even when isolated: a Voronoi vertex that loses
// its last edge here is left to the leaf pruning (an isolated one as wide as kMinSkeletonRadius
// stays), whichever way the edge happens to run.
void cutLoose(Arrangement& arrangement, Halfedge edge) { arrangement.remove_edge(edge, false, false); }

void cutSkeletonLoose(Arrangement& arrangement) {
  // Removing an edge changes neither the colours nor the kinds of the others, so an edge that
  // the scan passed stays passed: one scan in edge order removes what the rescans remove.
  for (auto e = arrangement.edges_begin(); e != arrangement.edges_end();) {
    const Halfedge edge = e;
    ++e;
    if (touchesObstacle(edge)) cutLoose(arrangement, edge);
  }
}

void cutSkeletonLooseByRescans(Arrangement& arrangement) {
  for (bool removed = true; removed;) {
    removed = false;
    for (auto e = arrangement.edges_begin(); e != arrangement.edges_end(); ++e) {
      if (touchesObstacle(e)) {
        cutLoose(arrangement, e);
        removed = true;
        break;
      }
    }
  }
}

void assignRadii(Arrangement& arrangement, const RadiusMap& radiusMap, const ClearanceQuery& clearance) {
  for (auto v = arrangement.vertices_begin(); v != arrangement.vertices_end(); ++v) {
    if (v->data().kind != kKindVoronoi) continue;
    const auto known = radiusMap.find(v->point());
    // A point where the arrangement split pieces that cross has no recorded clearance.
    v->data().radius = known != radiusMap.end() ? known->second : clearance(v->point());
  }
}

// The halfedge of a leaf's only edge that points into the leaf.
Halfedge edgeInto(Vertex leaf) { return leaf->incident_halfedges(); }

// Whether the leaf pruning removes v or its edge now.
bool prunable(Vertex v) {
  if (v->data().kind != kKindVoronoi) return false;
  const double radius = v->data().radius;
  if (v->is_isolated()) return radius < kMinSkeletonRadius;
  if (v->degree() != 1) return false;
  return edgeInto(v)->source()->data().radius >= radius || radius < kMinSkeletonRadius;
}

// Removes the leaf's edge; the leaf goes with it, its neighbour stays even when isolated.
void pruneLeaf(Arrangement& arrangement, Vertex leaf) { arrangement.remove_edge(edgeInto(leaf), false, true); }

void pruneLeaves(Arrangement& arrangement) {
  // Radii never change and a removal changes the degree of the leaf's neighbour only, so the
  // prunable vertices, narrowest first, are what each rebuilt pass would find first.
  PruneOrder candidates;
  for (auto v = arrangement.vertices_begin(); v != arrangement.vertices_end(); ++v) {
    if (prunable(v)) candidates.insert(v);
  }
  while (!candidates.empty()) {
    const Vertex v = *candidates.begin();
    candidates.erase(candidates.begin());
    if (v->is_isolated()) {
      arrangement.remove_isolated_vertex(v);
      continue;
    }
    const Vertex neighbour = edgeInto(v)->source();
    candidates.erase(neighbour);
    pruneLeaf(arrangement, v);
    if (prunable(neighbour)) candidates.insert(neighbour);
  }
}

void pruneLeavesByRescans(Arrangement& arrangement) {
  for (bool removedEdge = true; removedEdge;) {
    removedEdge = false;
    PruneOrder pass;
    for (auto v = arrangement.vertices_begin(); v != arrangement.vertices_end(); ++v) pass.insert(v);
    for (auto it = pass.begin(); it != pass.end();) {
      const Vertex v = *it;
      ++it;
      if (v->data().kind != kKindVoronoi) continue;
      const double radius = v->data().radius;
      if (v->is_isolated()) {
        if (radius < kMinSkeletonRadius) arrangement.remove_isolated_vertex(v);
        continue;
      }
      if (v->degree() != 1) continue;
      if (edgeInto(v)->source()->data().radius >= radius || radius < kMinSkeletonRadius) {
        pruneLeaf(arrangement, v);
        removedEdge = true;
        break;
      }
    }
  }
}

void removeIsolatedVoronoiVertices(Arrangement& arrangement) {
  for (auto v = arrangement.vertices_begin(); v != arrangement.vertices_end();) {
    const Vertex vertex = v;
    ++v;
    if (vertex->data().kind == kKindVoronoi && vertex->is_isolated()) arrangement.remove_isolated_vertex(vertex);
  }
}

}  // namespace

bool isColour(Color color) {
  return color == Color::Obstacle || color == Color::Voronoi || color == Color::Wall;
}

bool VertexRadiusLess::operator()(Arrangement::Vertex_const_handle a, Arrangement::Vertex_const_handle b) const {
  if (a->data().radius != b->data().radius) return a->data().radius < b->data().radius;
  return CGAL::compare_xy(a->point(), b->point()) == CGAL::SMALLER;
}

My_observer::My_observer(Arrangement& arrangement) : CGAL::Arr_observer<Arrangement>(arrangement) {}

void My_observer::after_split_edge(Halfedge_handle e1, Halfedge_handle e2) { propagateColourOnSplit(e1, e2); }

void My_observer::propagateColourOnSplit(Halfedge_handle e1, Halfedge_handle e2) {
  const Halfedge_handle pieces[] = {e1, e2, e1->twin(), e2->twin()};
  for (const Halfedge_handle& source : pieces) {
    if (!isColour(source->data())) continue;
    const Color colour = source->data();
    for (const Halfedge_handle& piece : pieces) piece->set_data(colour);
    return;
  }
}

namespace {

// Calls insert(a, b) for every site whose ends are finite and distinct, in list order.
template <class Insert>
void forEachObstacleSegment(const std::vector<SiteSegment>& sites, Insert insert) {
  for (const SiteSegment& site : sites) {
    if (!isFiniteValue(site.a.x) || !isFiniteValue(site.a.y) || !isFiniteValue(site.b.x) ||
        !isFiniteValue(site.b.y)) {
      continue;
    }
    const ExactPoint a(site.a.x, site.a.y);
    const ExactPoint b(site.b.x, site.b.y);
    if (a == b) continue;
    insert(a, b);
  }
}

// Whether the segment's ends are finite and distinct and lie outside the obstacle polygons.
bool keptVoronoiSegment(const ExactSegment& segment, const ObstacleTiles& obstacles) {
  const ExactPoint& a = segment.source();
  const ExactPoint& b = segment.target();
  if (a == b || !finite(a) || !finite(b)) return false;
  return !obstacles.contains(toDouble(a.x()), toDouble(a.y())) && !obstacles.contains(toDouble(b.x()), toDouble(b.y()));
}

// Calls insert(a, b) for every segment kept, in list order.
template <class Insert>
void forEachVoronoiSegment(const std::vector<ExactSegment>& segments, const ObstacleTiles& obstacles, Insert insert) {
  for (const ExactSegment& segment : segments) {
    if (keptVoronoiSegment(segment, obstacles)) insert(segment.source(), segment.target());
  }
}

void insertByZone(Arrangement& arrangement, const ExactPoint& a, const ExactPoint& b) {
  CGAL::insert(arrangement, Curve(a, b));
}

}  // namespace

void insertObstacles(Arrangement& arrangement, const std::vector<SiteSegment>& sites) {
  std::vector<ExactPoint> ends;
  forEachObstacleSegment(sites, [&](const ExactPoint& a, const ExactPoint& b) { ends.insert(ends.end(), {a, b}); });
  DirectInserter inserter(arrangement, ends);
  forEachObstacleSegment(sites, [&](const ExactPoint& a, const ExactPoint& b) { inserter.insert(a, b); });
}

void insertObstaclesByZone(Arrangement& arrangement, const std::vector<SiteSegment>& sites) {
  forEachObstacleSegment(sites, [&](const ExactPoint& a, const ExactPoint& b) { insertByZone(arrangement, a, b); });
}

void markObstacles(Arrangement& arrangement) {
  for (auto h = arrangement.halfedges_begin(); h != arrangement.halfedges_end(); ++h) h->set_data(Color::Obstacle);
  for (auto v = arrangement.vertices_begin(); v != arrangement.vertices_end(); ++v) v->data().kind = kKindObstacle;
}

void insertVoronoiSegments(Arrangement& arrangement, const std::vector<ExactSegment>& segments,
                           const std::vector<Polygon>& obstaclePolygons) {
  insertVoronoiSegments(arrangement, segments, ObstacleTiles(obstaclePolygons));
}

void insertVoronoiSegments(Arrangement& arrangement, const std::vector<ExactSegment>& segments,
                           const ObstacleTiles& obstacles) {
  std::vector<ExactPoint> ends;
  for (const ExactSegment& segment : segments) ends.insert(ends.end(), {segment.source(), segment.target()});
  DirectInserter inserter(arrangement, ends);
  forEachVoronoiSegment(segments, obstacles, [&](const ExactPoint& a, const ExactPoint& b) { inserter.insert(a, b); });
}

void insertVoronoiSegmentsByZone(Arrangement& arrangement, const std::vector<ExactSegment>& segments,
                                 const std::vector<Polygon>& obstaclePolygons) {
  forEachVoronoiSegment(segments, ObstacleTiles(obstaclePolygons),
                        [&](const ExactPoint& a, const ExactPoint& b) { insertByZone(arrangement, a, b); });
}

void markVoronoi(Arrangement& arrangement) {
  for (auto h = arrangement.halfedges_begin(); h != arrangement.halfedges_end(); ++h) {
    if (h->data() == Color::Obstacle) continue;
    h->set_data(Color::Voronoi);
    h->twin()->set_data(Color::Voronoi);
  }
  for (auto v = arrangement.vertices_begin(); v != arrangement.vertices_end(); ++v) {
    if (v->data().kind != kKindObstacle) v->data().kind = kKindVoronoi;
  }
}

void pruneVoronoiGraph(Arrangement& arrangement, const RadiusMap& radiusMap, const ClearanceQuery& clearance) {
  cutSkeletonLoose(arrangement);
  assignRadii(arrangement, radiusMap, clearance);
  pruneLeaves(arrangement);
}

void pruneVoronoiGraphByRescans(Arrangement& arrangement, const RadiusMap& radiusMap,
                                const ClearanceQuery& clearance) {
  cutSkeletonLooseByRescans(arrangement);
  assignRadii(arrangement, radiusMap, clearance);
  pruneLeavesByRescans(arrangement);
}

void removeVoronoiEdges(Arrangement& arrangement) {
  // As in cutSkeletonLoose, a removal never makes an edge that the scan passed removable.
  for (auto e = arrangement.edges_begin(); e != arrangement.edges_end();) {
    const Halfedge edge = e;
    ++e;
    if (edge->data() == Color::Voronoi) arrangement.remove_edge(edge, true, true);
  }
  removeIsolatedVoronoiVertices(arrangement);
}

void removeVoronoiEdgesByRescans(Arrangement& arrangement) {
  for (bool removed = true; removed;) {
    removed = false;
    for (auto e = arrangement.edges_begin(); e != arrangement.edges_end(); ++e) {
      if (e->data() == Color::Voronoi) {
        arrangement.remove_edge(e, true, true);
        removed = true;
        break;
      }
    }
  }
  for (bool removed = true; removed;) {
    removed = false;
    for (auto v = arrangement.vertices_begin(); v != arrangement.vertices_end(); ++v) {
      if (v->data().kind == kKindVoronoi && v->is_isolated()) {
        arrangement.remove_isolated_vertex(v);
        removed = true;
        break;
      }
    }
  }
}

}  // namespace ZEMT
