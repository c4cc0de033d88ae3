#include "terrain/SegmentDelaunayGraph.h"

#include <CGAL/config.h>
#include <CGAL/Exact_rational.h>
#include <CGAL/Filtered_kernel.h>
#include <CGAL/Interval_nt.h>
#include <CGAL/Quotient.h>
#ifdef CGAL_USE_GMP
#include <CGAL/Mpzf.h>  // defines CGAL_HAS_MPZF where GMP's limbs are 64 bits
#else
#include <boost/multiprecision/cpp_int.hpp>
#endif
#include <CGAL/Parabola_segment_2.h>
#include <CGAL/Segment_Delaunay_graph_2.h>
#include <CGAL/Segment_Delaunay_graph_face_base_2.h>
#include <CGAL/Segment_Delaunay_graph_filtered_traits_2.h>
#include <CGAL/Segment_Delaunay_graph_storage_traits_2.h>
#include <CGAL/Segment_Delaunay_graph_traits_2.h>
#include <CGAL/Segment_Delaunay_graph_vertex_base_2.h>
#include <CGAL/Simple_cartesian.h>
#include <CGAL/Triangulation_data_structure_2.h>

#include <algorithm>
#include <cmath>
#include <concepts>
#include <limits>
#include <type_traits>
#include <utility>

#include "terrain/Polygon.h"

namespace ZEMT {

namespace {

// Predicates try intervals first and fall back on exact rationals (grid outlines make many
// co-circular sites, where the intervals cannot decide). Quotients of Mpzf keep small numbers
// off the heap; a crossing of two sites still divides exactly. Where CGAL has no Mpzf, CGAL's
// own exact rationals: the signs are the same.
#ifdef CGAL_HAS_MPZF
using PredicateNumber = CGAL::Quotient<CGAL::Mpzf>;
#else
using PredicateNumber = CGAL::Exact_rational;
#endif
using PredicateTraits =
    CGAL::Segment_Delaunay_graph_filtered_traits_2<CGAL::Simple_cartesian<double>, CGAL::Field_tag,
                                                   CGAL::Simple_cartesian<PredicateNumber>,
                                                   CGAL::Field_tag, CGAL::Simple_cartesian<CGAL::Interval_nt<false>>,
                                                   CGAL::Field_with_sqrt_tag>;
#ifdef CGAL_USE_GMP
// Voronoi vertices fall back on GMP rationals, which round each coordinate to a double once,
// toward zero (a quotient of Mpzf would round its numerator and denominator apart).
using VertexTraits = CGAL::Segment_Delaunay_graph_traits_2<CGAL::Filtered_kernel<CGAL::Simple_cartesian<double>>,
                                                           CGAL::Field_tag>;
using ConstructVertex = VertexTraits::Construct_svd_vertex_2;
#else
// Without GMP the same construction falls back on CGAL's exact rationals. Their conversion to a
// double rounds numerator and denominator apart; each coordinate is rounded toward zero from its
// exact value instead, as GMP's conversion does, so that the vertices are the same doubles.
template <class Integer>
boost::multiprecision::cpp_rational boostRational(const CGAL::Quotient<Integer>& x) {
  // Boost's rationals take a positive denominator only.
  if (x.denominator() < 0) return {Integer(-x.numerator()), Integer(-x.denominator())};
  return {x.numerator(), x.denominator()};
}
template <class Rational>
  requires std::same_as<Rational, boost::multiprecision::cpp_rational>
const Rational& boostRational(const Rational& x) {
  return x;
}

struct TowardZero {
  // The tightest interval of the exact value (vertices lie far from the subnormal doubles, where
  // it would not be) and its end nearer zero.
  double operator()(const CGAL::Exact_rational& x) const {
    const std::pair<double, double> bounds = CGAL::to_interval(boostRational(x));
    return bounds.first >= 0.0 ? bounds.first : bounds.second;
  }
};

// CGAL's vertex construction for a filtered kernel, type by type, with the given conversion from
// exact to double coordinates (CGAL computes a field kernel's vertices with the ring method).
using VertexKernel = CGAL::Simple_cartesian<double>;
using VertexExactKernel = CGAL::Simple_cartesian<CGAL::Exact_rational>;
using VertexIntervalKernel = CGAL::Simple_cartesian<CGAL::Interval_nt<false>>;
template <class Kernel>
using Wrapped = CGAL::SegmentDelaunayGraph_2::Kernel_wrapper_2<Kernel, CGAL::Tag_true>;
template <class From, class To, class Convert>
using SiteConverter = CGAL::SegmentDelaunayGraph_2::Cartesian_converter<Wrapped<From>, Wrapped<To>, Convert>;
template <class ExactToDouble>
using ConstructVertexWith = CGAL::Filtered_construction<
    CGAL::Segment_Delaunay_graph_traits_base_2<VertexKernel, CGAL::Integral_domain_without_division_tag,
                                               CGAL::Tag_true>::Construct_svd_vertex_2,
    CGAL::Segment_Delaunay_graph_traits_base_2<VertexExactKernel, CGAL::Integral_domain_without_division_tag,
                                               CGAL::Tag_true>::Construct_svd_vertex_2,
    CGAL::Segment_Delaunay_graph_traits_base_2<VertexIntervalKernel, CGAL::Field_with_sqrt_tag,
                                               CGAL::Tag_true>::Construct_svd_vertex_2,
    SiteConverter<VertexKernel, VertexExactKernel, CGAL::Cartesian_converter<VertexKernel, VertexExactKernel>>,
    SiteConverter<VertexKernel, VertexIntervalKernel,
                  CGAL::Cartesian_converter<VertexKernel, VertexIntervalKernel, CGAL::To_interval<double>>>,
    SiteConverter<VertexExactKernel, VertexKernel,
                  CGAL::Cartesian_converter<Wrapped<VertexExactKernel>, Wrapped<VertexKernel>, ExactToDouble>>,
    SiteConverter<VertexIntervalKernel, VertexKernel,
                  CGAL::Cartesian_converter<Wrapped<VertexIntervalKernel>, Wrapped<VertexKernel>,
                                            CGAL::To_double<CGAL::Interval_nt<false>>>>>;
static_assert(std::is_same_v<ConstructVertexWith<CGAL::To_double<CGAL::Exact_rational>>,
                             CGAL::Segment_Delaunay_graph_traits_2<CGAL::Filtered_kernel<VertexKernel>,
                                                                   CGAL::Field_tag>::Construct_svd_vertex_2>,
              "CGAL's own construction, with its own conversion");
using ConstructVertex = ConstructVertexWith<TowardZero>;
#endif

struct GraphTraits : PredicateTraits {
  using Construct_svd_vertex_2 = ConstructVertex;
  Construct_svd_vertex_2 construct_svd_vertex_2_object() const { return Construct_svd_vertex_2(); }
};
using StorageTraits = CGAL::Segment_Delaunay_graph_storage_traits_2<GraphTraits>;

// A vertex or face of the graph numbered in creation order. CGAL then orders handles by these
// numbers instead of by address (the graph iterates maps of faces while it inserts, and the
// order in which it frees faces decides where later faces go).
template <class Base>
class Stamped : public Base {
public:
  using Has_timestamp = CGAL::Tag_true;

  template <class Tds>
  struct Rebind_TDS {
    using Other = Stamped<typename Base::template Rebind_TDS<Tds>::Other>;
  };

  using Base::Base;
  Stamped() : Base() {}
  // A copy is a new element and gets its own number.
  Stamped(const Stamped& other) : Base(other) {}
  Stamped& operator=(const Stamped& other) {
    Base::operator=(other);
    return *this;
  }

  std::size_t time_stamp() const { return stamp_; }
  void set_time_stamp(std::size_t stamp) { stamp_ = stamp; }

private:
  std::size_t stamp_ = std::size_t(-1);
};

using VertexBase = Stamped<CGAL::Segment_Delaunay_graph_vertex_base_2<StorageTraits>>;
using FaceBase = Stamped<CGAL::Segment_Delaunay_graph_face_base_2<GraphTraits>>;
using DataStructure = CGAL::Triangulation_data_structure_2<VertexBase, FaceBase>;
using Sdg = CGAL::Segment_Delaunay_graph_2<GraphTraits, StorageTraits, DataStructure>;

using Site = GraphTraits::Site_2;
using Point = GraphTraits::Point_2;
using StraightPiece = GraphTraits::Segment_2;
using ParabolicPiece = CGAL::Parabola_segment_2<GraphTraits>;

SitePoint sitePoint(const Point& p) { return {p.x(), p.y()}; }

VoronoiSite voronoiSite(const Site& site) {
  VoronoiSite result;
  result.isPoint = site.is_point();
  if (result.isPoint) {
    result.a = sitePoint(site.point());
  } else {
    result.a = sitePoint(site.source());
    result.b = sitePoint(site.target());
  }
  return result;
}

double distanceToSegment(double ax, double ay, double bx, double by, double x, double y) {
  const double dx = bx - ax;
  const double dy = by - ay;
  const double lengthSquared = dx * dx + dy * dy;
  const double t = lengthSquared > 0.0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / lengthSquared, 0.0, 1.0) : 0.0;
  return std::hypot(ax + t * dx - x, ay + t * dy - y);
}

double distanceToSite(const Site& site, double x, double y) {
  if (site.is_point()) return std::hypot(site.point().x() - x, site.point().y() - y);
  const Point a = site.source();
  const Point b = site.target();
  return distanceToSegment(a.x(), a.y(), b.x(), b.y(), x, y);
}

}  // namespace

struct SegmentDelaunayGraph::Graph {
  Sdg sdg;
  Sdg::Vertex_handle lastInserted;
};

SegmentDelaunayGraph::SegmentDelaunayGraph() : graph_(std::make_unique<Graph>()) {}

SegmentDelaunayGraph::~SegmentDelaunayGraph() = default;

void SegmentDelaunayGraph::insertSegment(const SiteSegment& segment, bool nearPrevious) {
  const Point a(segment.a.x, segment.a.y);
  const Point b(segment.b.x, segment.b.y);
  Sdg& sdg = graph_->sdg;
  graph_->lastInserted = nearPrevious && graph_->lastInserted != Sdg::Vertex_handle()
                             ? sdg.insert(a, b, graph_->lastInserted)
                             : sdg.insert(a, b);
}

void SegmentDelaunayGraph::forEachVoronoiPiece(const std::function<void(const VoronoiPiece&)>& visit) const {
  const Sdg& sdg = graph_->sdg;
  if (sdg.dimension() != 2) return;
  VoronoiPiece piece;
  std::vector<Point> samples;
  for (auto e = sdg.finite_edges_begin(); e != sdg.finite_edges_end(); ++e) {
    const Sdg::Face_handle f = e->first;
    const int i = e->second;
    const Sdg::Vertex_handle p = f->vertex(sdg.ccw(i));
    const Sdg::Vertex_handle q = f->vertex(sdg.cw(i));
    const Sdg::Vertex_handle r = f->vertex(i);
    const Sdg::Vertex_handle s = sdg.data_structure().mirror_vertex(f, i);
    if (sdg.is_infinite(p) || sdg.is_infinite(q) || sdg.is_infinite(r) || sdg.is_infinite(s)) continue;

    // Both faces are finite, so this is the bisector segment of p, q, r and s.
    const CGAL::Object dual = sdg.primal(*e);
    piece.points.clear();
    if (const StraightPiece* straight = CGAL::object_cast<StraightPiece>(&dual)) {
      piece.parabolic = false;
      piece.points = {sitePoint(straight->source()), sitePoint(straight->target())};
    } else if (const ParabolicPiece* arc = CGAL::object_cast<ParabolicPiece>(&dual)) {
      piece.parabolic = true;
      arc->generate_points(samples);
      for (const Point& sample : samples) piece.points.push_back(sitePoint(sample));
    } else {
      continue;
    }
    piece.p = voronoiSite(p->site());
    piece.q = voronoiSite(q->site());
    visit(piece);
  }
}

double SegmentDelaunayGraph::clearanceAt(double x, double y) const {
  const Sdg& sdg = graph_->sdg;
  if (sdg.number_of_vertices() == 0) return std::numeric_limits<double>::infinity();
  const Sdg::Vertex_handle nearest = sdg.nearest_neighbor(Point(x, y));
  if (nearest == Sdg::Vertex_handle()) return std::numeric_limits<double>::infinity();
  return distanceToSite(nearest->site(), x, y);
}

std::size_t SegmentDelaunayGraph::numberOfVertices() const { return graph_->sdg.number_of_vertices(); }

double segmentSiteDistance(const SiteSegment& site, double x, double y) {
  return distanceToSegment(site.a.x, site.a.y, site.b.x, site.b.y, x, y);
}

double nearestSiteDistance(const std::vector<SiteSegment>& sites, double x, double y) {
  double nearest = std::numeric_limits<double>::infinity();
  for (const SiteSegment& site : sites) nearest = std::min(nearest, segmentSiteDistance(site, x, y));
  return nearest;
}

namespace {

const Polygon& polygonOf(const Polygon& polygon) { return polygon; }
const Polygon& polygonOf(const Polygon* polygon) { return *polygon; }

// Calls add(segment, firstOfPolygon) for the sites of insertObstacleSites, in its order.
template <class Obstacles, class Add>
void forEachObstacleSite(const Obstacles& obstacles, int walkWidth, int walkHeight, Add add) {
  const double right = walkWidth - 1;
  const double bottom = walkHeight - 1;
  const SiteSegment border[] = {{{0, 0}, {0, bottom}},
                                {{0, bottom}, {right, bottom}},
                                {{right, bottom}, {right, 0}},
                                {{right, 0}, {0, 0}}};
  for (const SiteSegment& side : border) add(side, true);
  const auto outline = [&](const std::vector<BWAPI::Position>& points, bool& firstOfPolygon) {
    const std::size_t n = points.size();
    for (std::size_t j = 0; j < n; ++j) {
      const BWAPI::Position from = points[(j + 1) % n];
      const BWAPI::Position to = points[j];
      add(SiteSegment{{double(from.x), double(from.y)}, {double(to.x), double(to.y)}}, firstOfPolygon);
      firstOfPolygon = false;
    }
  };
  for (const auto& entry : obstacles) {
    const Polygon& obstacle = polygonOf(entry);
    bool firstOfPolygon = true;
    outline(obstacle.outline(), firstOfPolygon);
    for (const Polygon& hole : obstacle.holes()) outline(hole.outline(), firstOfPolygon);
  }
}

}  // namespace

void insertObstacleSites(const std::vector<Polygon>& obstacles, int walkWidth, int walkHeight,
                         std::vector<SiteSegment>& sites, SegmentDelaunayGraph& graph) {
  forEachObstacleSite(obstacles, walkWidth, walkHeight, [&](const SiteSegment& segment, bool firstOfPolygon) {
    sites.push_back(segment);
    graph.insertSegment(segment, !firstOfPolygon);
  });
}

namespace {

template <class Obstacles>
std::vector<SiteSegment> sitesOf(const Obstacles& obstacles, int walkWidth, int walkHeight) {
  std::vector<SiteSegment> sites;
  forEachObstacleSite(obstacles, walkWidth, walkHeight,
                      [&](const SiteSegment& segment, bool) { sites.push_back(segment); });
  return sites;
}

}  // namespace

std::vector<SiteSegment> obstacleSites(const std::vector<Polygon>& obstacles, int walkWidth, int walkHeight) {
  return sitesOf(obstacles, walkWidth, walkHeight);
}

std::vector<SiteSegment> obstacleSites(const std::vector<const Polygon*>& obstacles, int walkWidth, int walkHeight) {
  return sitesOf(obstacles, walkWidth, walkHeight);
}

}  // namespace ZEMT
