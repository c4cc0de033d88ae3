#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

class Polygon;

namespace ZEMT {

// A point in walk tiles, in doubles.
struct SitePoint {
  double x = 0.0;
  double y = 0.0;
  bool operator==(const SitePoint&) const = default;
};

// A segment site of the Voronoi diagram: a side of the map border or an edge of an obstacle
// outline or hole, from a to b (walk tiles).
struct SiteSegment {
  SitePoint a;
  SitePoint b;
  bool operator==(const SiteSegment&) const = default;
};

// The obstacle feature on one side of a Voronoi piece: a point (a), or the segment a-b. A
// segment site is a whole input segment or the part of one between two crossings.
struct VoronoiSite {
  bool isPoint = true;
  SitePoint a;
  SitePoint b;
};

// The dual of one edge of the segment Delaunay graph: a straight piece (its two end points)
// or a parabolic arc (sample points in order along it, both ends included). The piece is
// equidistant from its two sites; `p` is the site counter-clockwise after the edge's index,
// `q` the one clockwise after it.
struct VoronoiPiece {
  bool parabolic = false;
  std::vector<SitePoint> points;
  VoronoiSite p;
  VoronoiSite q;
};

// The segment Delaunay graph of the obstacle outlines and the map border, whose dual is the
// segment Voronoi diagram. Computed with filtered double arithmetic (exact predicates).
// Everything inside the graph is ordered by creation, never by address, so two graphs made
// from the same insertions iterate alike in any process.
class SegmentDelaunayGraph {
public:
  SegmentDelaunayGraph();
  ~SegmentDelaunayGraph();
  SegmentDelaunayGraph(const SegmentDelaunayGraph&) = delete;
  SegmentDelaunayGraph& operator=(const SegmentDelaunayGraph&) = delete;

  // Inserts one segment site (a segment whose ends coincide becomes a point site). With
  // `nearPrevious` the search for its place starts at the site inserted last, which is fast
  // when the two are neighbours (consecutive edges of one outline).
  void insertSegment(const SiteSegment& segment, bool nearPrevious);

  // Hands every Voronoi piece to `visit`, in the graph's edge order: one per finite edge whose
  // two faces are finite (an edge next to the infinite vertex gives nothing). Each parabolic
  // arc is sampled by CGAL's own point generator.
  void forEachVoronoiPiece(const std::function<void(const VoronoiPiece&)>& visit) const;

  // Distance in walk tiles from (x, y) to the nearest site: a point site, or the nearest point
  // of a segment site. Infinity when the graph has no site.
  double clearanceAt(double x, double y) const;

  // Vertices of the graph (sites, with the end points of the segments).
  std::size_t numberOfVertices() const;

private:
  struct Graph;
  std::unique_ptr<Graph> graph_;
};

// Appends the segment sites of the analysis to `sites` and inserts each into `graph`, in
// this order: the four sides of the border of a walkWidth x walkHeight walk-tile grid,
// (0, 0)-(0, H-1), (0, H-1)-(W-1, H-1), (W-1, H-1)-(W-1, 0), (W-1, 0)-(0, 0); then for every
// obstacle polygon in list order the segments from point j+1 (mod n) to point j of its
// outline, then the same for each of its holes. A polygon's first segment is inserted without
// a hint, its other segments (holes included) near the one before.
void insertObstacleSites(const std::vector<Polygon>& obstacles, int walkWidth, int walkHeight,
                         std::vector<SiteSegment>& sites, SegmentDelaunayGraph& graph);

// The segment sites that insertObstacleSites appends, in the same order, without a graph.
std::vector<SiteSegment> obstacleSites(const std::vector<Polygon>& obstacles, int walkWidth, int walkHeight);
std::vector<SiteSegment> obstacleSites(const std::vector<const Polygon*>& obstacles, int walkWidth, int walkHeight);

// Distance in walk tiles from (x, y) to the nearest point of the segment site.
double segmentSiteDistance(const SiteSegment& site, double x, double y);

// Distance in walk tiles from (x, y) to the nearest of `sites`, found by trying every one
// (for checks; clearanceAt answers the same from the graph). Infinity without sites.
double nearestSiteDistance(const std::vector<SiteSegment>& sites, double x, double y);

}  // namespace ZEMT
