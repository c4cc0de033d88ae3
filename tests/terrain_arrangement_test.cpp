/*
 * Checks the terrain arrangement that holds obstacle outlines and the Voronoi skeleton: vertex and
 * halfedge payloads, the observer that colours the pieces of a split edge, insertion and
 * colouring, pruning, and removal of the skeleton. HandMade builds an arrangement in a fixed
 * order: obstacle sites are inserted and marked, then Voronoi segments and isolated points are
 * inserted, then everything else is marked as Voronoi. VoronoiRun and SkeletonArrangement run the
 * same steps on whole fields and maps. There the direct insertion (false) is compared with CGAL's
 * zone insertion (true), and the ordered pruning and removal passes with their rescanning
 * versions, by comparing describe() outputs for equality.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "support/TerrainSkeleton.h"
#include "terrain/TerrainArrangement.h"
#include "tools/GeneratedMaps.h"

using namespace ZEMT;
using namespace testing_support;

namespace {

using Vertex = Arrangement::Vertex_handle;
using Halfedge = Arrangement::Halfedge_handle;

// Walk tiles: how far a Voronoi vertex's radius may be from its distance to the nearest
// obstacle segment.
constexpr double kRadiusTolerance = 0.1;

// Exact points built from doubles, so vertices made from these segments compare equal to
// ExactPoint(x, y) in HandMade::at.
ExactSegment segment(double ax, double ay, double bx, double by) {
  return ExactSegment(ExactPoint(ax, ay), ExactPoint(bx, by));
}

// The border sides of a width x height walk-tile grid, as the pipeline lists them.
std::vector<SiteSegment> borderOf(int width, int height) {
  // With no obstacles, insertObstacleSites lists only the border sides; the Delaunay graph it also
  // fills is thrown away.
  std::vector<SiteSegment> sites;
  SegmentDelaunayGraph graph;
  insertObstacleSites({}, width, height, sites, graph);
  return sites;
}

// A hand-made arrangement: obstacle sites, then Voronoi segments (skipping those with an end
// in `polygons`), then isolated Voronoi points, coloured as the pipeline colours them.
struct HandMade {
  Arrangement arrangement;
  // Declared after the arrangement, so it is built on an arrangement that already exists. It is
  // attached before the constructor body inserts anything, so every split during insertion is
  // coloured.
  My_observer observer{arrangement};
  std::vector<SiteSegment> sites;

  HandMade(std::vector<SiteSegment> obstacleSites, const std::vector<ExactSegment>& voronoi,
           const std::vector<ExactPoint>& isolated = {}, const std::vector<Polygon>& polygons = {})
      : sites(std::move(obstacleSites)) {
    // Obstacles are inserted and marked before any Voronoi segment, so that markVoronoi can colour
    // as Voronoi whatever is still uncoloured, including pieces of split obstacle edges handed on
    // by the observer.
    insertObstacles(arrangement, sites);
    markObstacles(arrangement);
    insertVoronoiSegments(arrangement, voronoi, polygons);
    // Isolated points go in before markVoronoi, so they also get the Voronoi kind.
    for (const ExactPoint& p : isolated) CGAL::insert_point(arrangement, p);
    markVoronoi(arrangement);
  }

  // The vertex at (x, y), or none.
  Vertex at(double x, double y) {
    // A linear scan with exact comparison; it returns a default handle when no vertex matches,
    // which has() compares against.
    for (auto v = arrangement.vertices_begin(); v != arrangement.vertices_end(); ++v) {
      if (v->point() == ExactPoint(x, y)) return v;
    }
    return Vertex();
  }
  bool has(double x, double y) { return at(x, y) != Vertex(); }

  ClearanceQuery clearance() const {
    // Captures this, so the query must not outlive the HandMade. It measures the distance from a
    // point to the nearest site after converting the exact coordinates to doubles.
    return [this](const ExactPoint& p) { return nearestSiteDistance(sites, toDouble(p.x()), toDouble(p.y())); };
  }

  int voronoiEdges() const {
    int count = 0;
    // Counts edges, not halfedges, so each Voronoi edge counts once.
    for (auto e = arrangement.edges_begin(); e != arrangement.edges_end(); ++e) count += e->data() == Color::Voronoi;
    return count;
  }
};

// Radii for the given points.
RadiusMap radii(const std::vector<std::pair<ExactPoint, double>>& entries) {
  RadiusMap map;
  // A point listed twice keeps the last radius given.
  for (const auto& [p, r] : entries) map[p] = r;
  return map;
}

// The Voronoi vertices' points in vertex order.
std::vector<ExactPoint> voronoiPoints(const Arrangement& arrangement) {
  std::vector<ExactPoint> points;
  for (auto v = arrangement.vertices_begin(); v != arrangement.vertices_end(); ++v) {
    // Vertex iteration follows creation order, which the pruning tests compare against.
    if (v->data().kind == kKindVoronoi) points.push_back(v->point());
  }
  return points;
}

// Whether the leaf pruning would still remove v or its edge.
bool stillPrunable(Arrangement::Vertex_const_handle v) {
  // Restates the leaf rule the tests expect from pruning. An isolated vertex goes below radius 10.
  // A degree-1 vertex goes when it is below 10 or when its neighbour is at least as wide: a leaf
  // at 12 beside a neighbour at 12 goes, and beside one at 11 it stays.
  const double r = v->data().radius;
  if (v->is_isolated()) return r < 10.0;
  if (v->degree() != 1) return false;
  // The incident halfedge points into v, so its source is the neighbour.
  const Arrangement::Halfedge_const_handle in = v->incident_halfedges();
  return r < 10.0 || in->source()->data().radius >= r;
}

// A square obstacle of side 16 in the middle of an open 64 x 64 walk-tile field.
ObstacleField squareInAField() { return {{rectangle(24, 24, 40, 40)}, 64, 64}; }

// Two tall obstacles with a corridor 8 walk tiles wide between them (x = 44 to 52).
ObstacleField corridor() { return {{rectangle(20, 10, 44, 54), rectangle(52, 10, 76, 54)}, 96, 64}; }

// The pruned skeleton of a field, by the fast passes.
struct PrunedSkeleton {
  // The run is declared and built before the skeleton that is made from it. Passing false picks
  // the direct insertion, and pruning uses the run's own radii and clearance.
  VoronoiRun run;
  SkeletonArrangement skeleton;
  explicit PrunedSkeleton(ObstacleField field) : run(std::move(field)), skeleton(run, false) {
    pruneVoronoiGraph(skeleton.arrangement, run.radii, run.clearance());
  }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Payloads and the observer

TEST(TerrainArrangementPayloads, ANewVertexHasNoKindNoNodeAndRadiusZero) {
  const VertexData data;
  EXPECT_EQ(data.kind, kKindNone);
  EXPECT_FALSE(data.hasNode);
  EXPECT_FALSE(data.spareFlag);
  EXPECT_EQ(data.radius, 0.0);
  EXPECT_EQ(Color(), Color::Unset);
}

TEST(TerrainArrangementPayloads, OnlyObstacleVoronoiAndWallAreColours) {
  EXPECT_FALSE(isColour(Color::Unset));
  EXPECT_TRUE(isColour(Color::Obstacle));
  EXPECT_TRUE(isColour(Color::Voronoi));
  EXPECT_TRUE(isColour(Color::Wall));
  // 7 is not one of the colour values, so isColour must reject it; Wall is numbered 3.
  EXPECT_FALSE(isColour(Color(static_cast<Color::Value>(7))));
  EXPECT_EQ(int(Color(Color::Wall)), 3);
}

// Many blocks are filled with ones and then freed when the scope ends, so an arrangement built
// afterwards may reuse that memory. Any halfedge colour left uninitialised would then read as
// something other than Unset.
TEST(TerrainArrangementPayloads, NewHalfedgesStartUncolouredWhateverTheMemoryHeldBefore) {
  // Freed blocks full of ones, which the arrangement's halfedges may be made in.
  {
    std::vector<std::unique_ptr<char[]>> blocks;
    for (int round = 0; round < 50; ++round) {
      for (std::size_t size = 16; size <= 512; size += 8) {
        blocks.emplace_back(new char[size]);
        std::memset(blocks.back().get(), 1, size);
      }
    }
  }
  Arrangement arrangement;
  for (int i = 0; i < 200; ++i) CGAL::insert(arrangement, ArrangementTraits::Curve_2(ExactPoint(i, 0), ExactPoint(i, 5)));
  for (auto h = arrangement.halfedges_begin(); h != arrangement.halfedges_end(); ++h) {
    ASSERT_EQ(h->data(), Color::Unset);
  }
}

// Assuming the name's order (e1, e2, e1's twin, e2's twin), the first of the four halfedges
// holding a real colour is copied to all four, and 9 is skipped as not a colour. Tracing {Unset,
// Voronoi, Wall, Unset}: e2 holds Voronoi first, so all four become Voronoi although e1's twin was
// Wall. When none holds a colour, e1 and e2 keep what they had, garbage included.
TEST(My_observer, TheFirstColouredOfTheFourHalfedgesColoursTheOthers) {
  const Color garbage(static_cast<Color::Value>(9));
  struct Case {
    Color e1, e2, twin1, twin2;
    Color expected;
  };
  const Case cases[] = {
      {Color::Unset, Color::Unset, Color::Unset, Color::Unset, Color::Unset},
      {garbage, Color::Unset, garbage, Color::Unset, Color::Unset},
      {Color::Obstacle, Color::Unset, Color::Obstacle, Color::Unset, Color::Obstacle},
      {Color::Unset, Color::Voronoi, Color::Wall, Color::Unset, Color::Voronoi},
      {Color::Unset, Color::Unset, Color::Wall, Color::Obstacle, Color::Wall},
      {garbage, Color::Unset, Color::Unset, Color::Voronoi, Color::Voronoi},
  };
  for (const Case& c : cases) {
    Arrangement arrangement;
    // Two collinear curves that meet at (10, 0) give two edges sharing that vertex, standing in
    // for the two halves of a split edge.
    CGAL::insert(arrangement, ArrangementTraits::Curve_2(ExactPoint(0, 0), ExactPoint(10, 0)));
    CGAL::insert(arrangement, ArrangementTraits::Curve_2(ExactPoint(10, 0), ExactPoint(20, 0)));
    const Halfedge e1 = arrangement.edges_begin();
    const Halfedge e2 = std::next(arrangement.edges_begin());
    e1->set_data(c.e1);
    e2->set_data(c.e2);
    e1->twin()->set_data(c.twin1);
    e2->twin()->set_data(c.twin2);
    My_observer::propagateColourOnSplit(e1, e2);
    if (c.expected == Color::Unset) {
      EXPECT_EQ(e1->data(), c.e1);
      EXPECT_EQ(e2->data(), c.e2);
    } else {
      for (const Halfedge& h : {e1, e2, e1->twin(), e2->twin()}) EXPECT_EQ(h->data(), c.expected);
    }
  }
}

// The crossing at (10, 10) splits the obstacle edge into two edges (four halfedges) and the
// Voronoi segment into two more.
TEST(My_observer, ASplitObstacleEdgeStaysObstacleInAllFourPieces) {
  // A Voronoi segment crosses the obstacle edge (0, 10)-(20, 10) at (10, 10).
  HandMade made({{{0, 10}, {20, 10}}}, {segment(10, 5, 10, 15)});
  ASSERT_TRUE(made.has(10, 10));
  int obstacle = 0, voronoi = 0;
  for (auto h = made.arrangement.halfedges_begin(); h != made.arrangement.halfedges_end(); ++h) {
    const bool horizontal = h->source()->point().y() == h->target()->point().y();
    EXPECT_EQ(h->data(), horizontal ? Color::Obstacle : Color::Voronoi);
    (horizontal ? obstacle : voronoi)++;
  }
  EXPECT_EQ(obstacle, 4);
  EXPECT_EQ(voronoi, 4);
  // The crossing is not an obstacle vertex.
  EXPECT_EQ(made.at(10, 10)->data().kind, kKindVoronoi);
  EXPECT_EQ(made.at(0, 10)->data().kind, kKindObstacle);
}

// With the observer attached but nothing coloured, the crossing splits both curves into four
// edges, and none of their halfedges gains a colour.
TEST(My_observer, ASplitUncolouredEdgeStaysUncoloured) {
  Arrangement arrangement;
  My_observer observer(arrangement);
  CGAL::insert(arrangement, ArrangementTraits::Curve_2(ExactPoint(0, 0), ExactPoint(10, 0)));
  CGAL::insert(arrangement, ArrangementTraits::Curve_2(ExactPoint(5, -5), ExactPoint(5, 5)));
  EXPECT_EQ(arrangement.number_of_edges(), 4u);
  for (auto h = arrangement.halfedges_begin(); h != arrangement.halfedges_end(); ++h) EXPECT_EQ(h->data(), Color::Unset);
}

// ---------------------------------------------------------------------------------------------
// Insertion and colouring

TEST(ArrangementInsertion, SkipsSitesWithCoincidentOrNonFiniteEnds) {
  const double inf = std::numeric_limits<double>::infinity();
  // A zero-length site, one with an infinite x and one with a NaN y are skipped; only (3, 3)-(5,
  // 3) becomes an edge.
  HandMade made({{{0, 0}, {0, 0}}, {{1, 1}, {inf, 1}}, {{2, 2}, {2, std::nan("")}}, {{3, 3}, {5, 3}}}, {});
  EXPECT_EQ(made.arrangement.number_of_edges(), 1u);
}

TEST(ArrangementInsertion, SkipsVoronoiSegmentsWithAnEndInsideAnObstacle) {
  const std::vector<Polygon> polygons = {rectangle(5, 0, 15, 10)};
  struct Case {
    const char* what;
    ExactSegment voronoi;
    bool inserted;
  };
  // As the case texts say, a segment end is tested at its coordinates rounded down. (10.9, 3.2)
  // becomes (10, 3), inside the 5..15 rectangle, and (15.9, 3.2) becomes (15, 3), on its outline,
  // which counts as inside. (16.0, 3.2) is outside, and a segment whose two ends coincide is
  // skipped.
  const Case cases[] = {
      {"(10.9, 3.2) is tested at (10, 3), inside", segment(10.9, 3.2, 40, 40), false},
      {"(15.9, 3.2) is tested at (15, 3), on the outline", segment(15.9, 3.2, 40, 40), false},
      {"(16.0, 3.2) is outside", segment(16.0, 3.2, 40, 40), true},
      {"both ends the same point", segment(30, 30, 30, 30), false},
  };
  for (const Case& c : cases) {
    HandMade made(borderOf(64, 64), {c.voronoi}, {}, polygons);
    EXPECT_EQ(made.voronoiEdges(), c.inserted ? 1 : 0) << c.what;
  }
}

TEST(ArrangementInsertion, ColoursObstaclesThenEverythingElseAsVoronoi) {
  // The isolated point (25, 25) adds a vertex but no edge, so two Voronoi edges are expected. The
  // far border corner of the 32-wide grid is (31, 31).
  HandMade made(borderOf(32, 32), {segment(5, 5, 10, 10), segment(10, 10, 20, 10)}, {ExactPoint(25, 25)});
  for (auto e = made.arrangement.edges_begin(); e != made.arrangement.edges_end(); ++e) {
    EXPECT_EQ(e->data(), e->twin()->data());
  }
  EXPECT_EQ(made.voronoiEdges(), 2);
  EXPECT_EQ(made.at(0, 0)->data().kind, kKindObstacle);
  EXPECT_EQ(made.at(31, 31)->data().kind, kKindObstacle);
  for (const auto& [x, y] : {std::pair{5, 5}, {10, 10}, {20, 10}, {25, 25}}) {
    EXPECT_EQ(made.at(x, y)->data().kind, kKindVoronoi) << x << "," << y;
  }
}

// (30, 30)-(40, 30) appears twice, once reversed. (0, 20)-(0, 40) runs along the left border edge,
// and (5, 5)-(10, 10) touches (10, 10)-(30, 30) end to end.
TEST(ArrangementInsertion, TheDirectInsertionBuildsWhatCgalsInsertionBuildsOnHandMadeFields) {
  // Crossings, touching ends, a segment along an obstacle edge, a repeated segment.
  const std::vector<ExactSegment> voronoi = {
      segment(10, 10, 30, 30), segment(10, 30, 30, 10), segment(30, 30, 40, 30), segment(40, 30, 30, 30),
      segment(0, 20, 0, 40),   segment(5, 5, 10, 10),   segment(50, 50, 60, 40), segment(55, 45, 58, 50),
      segment(20, 0, 20, 5),   segment(45, 5, 45, 15)};
  for (const ObstacleField& field : {squareInAField(), corridor()}) {
    VoronoiRun run(field);
    run.segments.insert(run.segments.end(), voronoi.begin(), voronoi.end());
    const SkeletonArrangement direct(run, false);
    const SkeletonArrangement byZone(run, true);
    // Equal descriptions mean the same vertices, halfedges and faces in the same order and
    // directions, as stated for the real-map test below.
    EXPECT_TRUE(describe(direct.arrangement) == describe(byZone.arrangement));
  }
}

TEST(ArrangementInsertion, TheDirectInsertionBuildsWhatCgalsInsertionBuildsOnRealMaps) {
  // Same vertices, halfedges and faces, in the same order and directions, with the same
  // boundaries and first halfedges.
  for (const std::string& name : skeletonMaps()) {
    const VoronoiRun run(obstaclesOfMap(name));
    const SkeletonArrangement direct(run, false);
    const SkeletonArrangement byZone(run, true);
    EXPECT_TRUE(describe(direct.arrangement) == describe(byZone.arrangement)) << name;
  }
}

// Long, nearly parallel pieces that cross one another at shallow angles somewhere far from
// their ends, over thin slanted obstacles: the direct insertion must find every crossing
// however long the pieces are. Ends are on the half-tile lattice, so pieces also meet at
// ends, at cell sides and corners, and run along one another.
TEST(ArrangementInsertion, TheDirectInsertionBuildsWhatCgalsInsertionBuildsForLongShallowCrossings) {
  const ObstacleField slantedWalls{{obstacle({{4, 60}, {60, 4}, {61, 5}, {5, 61}}),
                                    obstacle({{70, 10}, {120, 60}, {119, 61}, {69, 11}})},
                                   128, 128};
  // A fixed seed keeps the segments the same from run to run. half(n) gives a multiple of 0.5 from
  // 0 up to n - 0.5.
  std::mt19937 random(35);
  const auto half = [&](int n) { return double(random() % std::uint32_t(2 * n)) / 2.0; };
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    VoronoiRun run(slantedWalls);
    run.segments.clear();
    // Crossing at a cell corner, and steep pieces on either side of a cell side.
    run.segments.push_back(segment(0, 0, 16, 16));
    run.segments.push_back(segment(0, 16, 16, 0));
    run.segments.push_back(segment(7.5, 0, 8.5, 127));
    run.segments.push_back(segment(8, 3, 8, 120));
    for (int i = 0; i < 60; ++i) {
      const double x = half(40), y = half(127), length = 40.0 + half(40);
      // In even rounds the slope lies between 1 - 2/64 and 1 + 1.5/64, close to the diagonal
      // walls; in odd rounds it lies between -2/128 and 1.5/128, almost flat. Clamping the far y
      // to 0..127 flattens pieces that would leave the field.
      const double slope = round % 2 == 0 ? 1.0 + (half(4) - 2.0) / 64.0 : (half(4) - 2.0) / 128.0;
      run.segments.push_back(segment(x, y, x + length, std::clamp(y + slope * length, 0.0, 127.0)));
    }
    const SkeletonArrangement direct(run, false);
    const SkeletonArrangement byZone(run, true);
    EXPECT_TRUE(describe(direct.arrangement) == describe(byZone.arrangement));
  }
}

TEST(ArrangementInsertion, TheDirectInsertionBuildsWhatCgalsInsertionBuildsOnLongThinWalls) {
  const struct {
    Tools::TerrainKind kind;
    Tools::WallPattern walls;
  } cases[] = {{Tools::TerrainKind::Diagonals, {8, 1}}, {Tools::TerrainKind::Diagonals, {13, 2}},
               {Tools::TerrainKind::Spiral, {5, 2}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(Tools::terrainKindName(c.kind)) + " spacing " + std::to_string(c.walls.spacing));
    const VoronoiRun run(obstaclesOfMap(Tools::generatedWallMap(c.kind, 64, c.walls)));
    const SkeletonArrangement direct(run, false);
    const SkeletonArrangement byZone(run, true);
    EXPECT_TRUE(describe(direct.arrangement) == describe(byZone.arrangement));
  }
}

// ---------------------------------------------------------------------------------------------
// Pruning

TEST(VertexRadiusLess, OrdersByRadiusThenByPoint) {
  // Only the radii are set by hand; pruning is not run here.
  HandMade made(borderOf(64, 64), {segment(10, 10, 20, 10), segment(20, 10, 20, 20)});
  made.at(10, 10)->data().radius = 5.0;
  made.at(20, 10)->data().radius = 4.0;
  made.at(20, 20)->data().radius = 5.0;
  const VertexRadiusLess less;
  // Radius decides first, so (20, 10) at 4 comes before (10, 10) at 5. Between (10, 10) and (20,
  // 20), both at 5, the point decides. Nothing is less than itself.
  EXPECT_TRUE(less(made.at(20, 10), made.at(10, 10)));
  EXPECT_TRUE(less(made.at(10, 10), made.at(20, 20)));
  EXPECT_FALSE(less(made.at(20, 20), made.at(10, 10)));
  EXPECT_FALSE(less(made.at(10, 10), made.at(10, 10)));
}

TEST(PruneVoronoiGraph, CutsTheSkeletonLooseFromObstacleVertices) {
  // The segment from (0, 0) ends on a border corner, which is an obstacle vertex; pruning must
  // remove it as the case comment says.
  HandMade made(borderOf(64, 64), {segment(0, 0, 20, 20), segment(20, 20, 40, 20), segment(20, 20, 20, 40)});
  // The two other ends are wider than (20, 20), so the leaf pruning keeps them.
  pruneVoronoiGraph(made.arrangement,
                    radii({{ExactPoint(20, 20), 15}, {ExactPoint(40, 20), 20}, {ExactPoint(20, 40), 20}}),
                    made.clearance());
  // The piece to the map corner went; the corner stays with its border edges.
  ASSERT_TRUE(made.has(0, 0));
  ASSERT_TRUE(made.has(20, 20));
  // The corner keeps its two border edges, and (20, 20) keeps the two Voronoi edges to the wider
  // ends.
  EXPECT_EQ(made.at(0, 0)->degree(), 2u);
  EXPECT_EQ(made.at(20, 20)->degree(), 2u);
  EXPECT_EQ(made.voronoiEdges(), 2);
}

TEST(PruneVoronoiGraph, LeavesGoNarrowestFirstWhenNarrowOrNoWiderThanTheirNeighbour) {
  struct Case {
    const char* what;
    double centre, leaves;
    std::vector<ExactPoint> left;
  };
  // A centre at (30, 30) with leaves at (20, 30), (30, 20) and (40, 30); the Voronoi vertices
  // left, in vertex (creation) order.
  const std::vector<ExactPoint> all = {ExactPoint(20, 30), ExactPoint(30, 30), ExactPoint(30, 20), ExactPoint(40, 30)};
  // Tracing the equal case at 12: each leaf's neighbour, the centre, is as wide, so (20, 30) and
  // (30, 20) go first. That leaves the centre as a leaf at 12 beside (40, 30) at 12. The centre,
  // the smaller point, goes next, and (40, 30) is left isolated at 12, which is not below 10, so
  // it stays.
  const Case cases[] = {
      {"leaves of exactly 10 with a narrower centre stay", 9.0, 10.0, all},
      {"leaves below 10 go whatever the centre; the isolated wide centre stays", 40.0, 9.5, {ExactPoint(30, 30)}},
      {"leaves below 10 go, then the isolated narrow centre", 9.0, 9.5, {}},
      {"leaves as wide as the centre go, the smallest point first, down to the last one", 12.0, 12.0,
       {ExactPoint(40, 30)}},
      {"leaves wider than the centre stay", 11.0, 12.0, all},
  };
  for (const Case& c : cases) {
    HandMade made(borderOf(64, 64), {segment(30, 30, 20, 30), segment(30, 30, 30, 20), segment(30, 30, 40, 30)});
    pruneVoronoiGraph(made.arrangement,
                      radii({{ExactPoint(30, 30), c.centre},
                             {ExactPoint(20, 30), c.leaves},
                             {ExactPoint(30, 20), c.leaves},
                             {ExactPoint(40, 30), c.leaves}}),
                      made.clearance());
    EXPECT_EQ(voronoiPoints(made.arrangement), c.left) << c.what;
  }
}

TEST(PruneVoronoiGraph, AnIsolatedVoronoiVertexGoesBelowRadius10) {
  HandMade made(borderOf(64, 64), {}, {ExactPoint(20, 20), ExactPoint(40, 40), ExactPoint(30, 50)});
  // 9.99 is below 10 and goes; exactly 10.0 and 12 stay.
  pruneVoronoiGraph(made.arrangement,
                    radii({{ExactPoint(20, 20), 9.99}, {ExactPoint(40, 40), 10.0}, {ExactPoint(30, 50), 12.0}}),
                    made.clearance());
  EXPECT_EQ(voronoiPoints(made.arrangement), (std::vector<ExactPoint>{ExactPoint(40, 40), ExactPoint(30, 50)}));
}

// (20, 20) is missing from the radius map, so pruning must take its radius from the clearance
// query, 20 from the border. Each leaf at 10 has a wider neighbour and goes. The crossing, left
// isolated at 20, stays.
TEST(PruneVoronoiGraph, AVertexWherePiecesCrossGetsItsRealClearance) {
  // Two pieces cross at (20, 20), 20 walk tiles from the border; their ends are 10 from it.
  const std::vector<ExactSegment> cross = {segment(10, 10, 30, 30), segment(10, 30, 30, 10)};
  const RadiusMap ends =
      radii({{ExactPoint(10, 10), 10}, {ExactPoint(30, 30), 10}, {ExactPoint(10, 30), 10}, {ExactPoint(30, 10), 10}});
  HandMade made(borderOf(64, 64), cross);
  ASSERT_EQ(made.at(20, 20)->degree(), 4u);
  pruneVoronoiGraph(made.arrangement, ends, made.clearance());
  // Judged by its clearance, the crossing is wider than the leaves, which go, and stays.
  ASSERT_TRUE(made.has(20, 20));
  EXPECT_EQ(made.at(20, 20)->data().radius, 20.0);
  EXPECT_EQ(voronoiPoints(made.arrangement), (std::vector<ExactPoint>{ExactPoint(20, 20)}));
}

TEST(PruneVoronoiGraph, AVertexWhereAPieceCrossesAnObstacleGetsClearanceZero) {
  std::vector<SiteSegment> sites = borderOf(64, 64);
  sites.push_back({{40, 10}, {40, 50}});
  HandMade made(sites, {segment(30, 30, 50, 30)});
  ASSERT_TRUE(made.has(40, 30));
  // The crossing at (40, 30) lies on the wall site, so its clearance is 0. The test expects it to
  // remain, still of the Voronoi kind, with radius 0.
  pruneVoronoiGraph(made.arrangement, radii({{ExactPoint(30, 30), 10}, {ExactPoint(50, 30), 10}}), made.clearance());
  ASSERT_TRUE(made.has(40, 30));
  EXPECT_EQ(made.at(40, 30)->data().kind, kKindVoronoi);
  EXPECT_EQ(made.at(40, 30)->data().radius, 0.0);
}

TEST(PruneVoronoiGraph, TheOrderedPassesMatchTheRescansOnHandMadeFields) {
  const std::vector<ExactSegment> extra = {segment(10, 10, 30, 30), segment(10, 30, 30, 10), segment(50, 50, 60, 40)};
  for (const ObstacleField& field : {squareInAField(), corridor()}) {
    VoronoiRun run(field);
    run.segments.insert(run.segments.end(), extra.begin(), extra.end());
    // Two arrangements are built from the same run, one for the ordered passes and one for the
    // rescanning passes. They are compared after pruning and again after removal.
    SkeletonArrangement fast(run, false), rescanned(run, false);
    pruneVoronoiGraph(fast.arrangement, run.radii, run.clearance());
    pruneVoronoiGraphByRescans(rescanned.arrangement, run.radii, run.clearance());
    EXPECT_TRUE(describe(fast.arrangement) == describe(rescanned.arrangement));
    removeVoronoiEdges(fast.arrangement);
    removeVoronoiEdgesByRescans(rescanned.arrangement);
    EXPECT_TRUE(describe(fast.arrangement) == describe(rescanned.arrangement));
  }
}

TEST(PruneVoronoiGraph, TheOrderedPassesMatchTheRescansOnARealMap) {
  const VoronoiRun run(obstaclesOfMap("fortress"));
  SkeletonArrangement fast(run, false), rescanned(run, false);
  pruneVoronoiGraph(fast.arrangement, run.radii, run.clearance());
  pruneVoronoiGraphByRescans(rescanned.arrangement, run.radii, run.clearance());
  EXPECT_TRUE(describe(fast.arrangement) == describe(rescanned.arrangement));
  removeVoronoiEdges(fast.arrangement);
  removeVoronoiEdgesByRescans(rescanned.arrangement);
  EXPECT_TRUE(describe(fast.arrangement) == describe(rescanned.arrangement));
}

TEST(PruneVoronoiGraph, AroundASquareTheSkeletonIsOneLoop) {
  PrunedSkeleton pruned(squareInAField());
  const Arrangement& arrangement = pruned.skeleton.arrangement;
  // Every Voronoi vertex has two Voronoi edges, and walking them from one vertex visits all
  // of them once and winds once around the square's centre.
  std::vector<Arrangement::Vertex_const_handle> loop;
  // Every Voronoi vertex must have degree 2. The first one found becomes the start of the walk.
  for (auto v = arrangement.vertices_begin(); v != arrangement.vertices_end(); ++v) {
    if (v->data().kind != kKindVoronoi) continue;
    EXPECT_EQ(v->degree(), 2u);
    if (loop.empty()) loop.push_back(v);
  }
  ASSERT_FALSE(loop.empty());
  Arrangement::Halfedge_const_handle h = loop.front()->incident_halfedges();
  // The incident halfedge points into the start vertex, and its twin leaves it.
  h = h->twin();  // leaving the first vertex
  double winding = 0.0;
  // Following next() at each degree-2 vertex reaches its other edge. The step cap stops the walk
  // if it never returns to the start.
  for (std::size_t steps = 0; steps < 10000 && h->target() != loop.front(); ++steps) {
    loop.push_back(h->target());
    // The other edge at the vertex reached.
    Arrangement::Halfedge_const_handle next = h->next();
    h = next;
  }
  for (std::size_t i = 0; i < loop.size(); ++i) {
    const ExactPoint& a = loop[i]->point();
    const ExactPoint& b = loop[(i + 1) % loop.size()]->point();
    const double a0 = std::atan2(toDouble(a.y()) - 32, toDouble(a.x()) - 32);
    const double a1 = std::atan2(toDouble(b.y()) - 32, toDouble(b.x()) - 32);
    // std::remainder brings each angle step around (32, 32), the square's centre, into -pi..pi, so
    // one full turn adds up to 2 pi in either direction.
    winding += std::remainder(a1 - a0, 2 * M_PI);
  }
  EXPECT_EQ(loop.size(), voronoiPoints(arrangement).size());
  EXPECT_NEAR(std::abs(winding), 2 * M_PI, 1e-6);
  for (const auto& v : loop) {
    // The square's sides lie 24 walk tiles from the border, so the loop's clearances are expected
    // near half that, bracketed by 11.5 and 14.1 with the radius tolerance.
    EXPECT_GE(v->data().radius, 11.5 - kRadiusTolerance);
    EXPECT_LE(v->data().radius, 14.1 + kRadiusTolerance);
  }
}

TEST(PruneVoronoiGraph, InACorridorTheSkeletonKeepsItsMiddleLine) {
  PrunedSkeleton pruned(corridor());
  bool found = false;
  for (auto e = pruned.skeleton.arrangement.edges_begin(); e != pruned.skeleton.arrangement.edges_end(); ++e) {
    const ExactPoint& a = e->source()->point();
    const ExactPoint& b = e->target()->point();
    // The corridor runs from x = 44 to 52, so its middle line is at x = 48. A Voronoi edge there
    // crossing y = 32 has ends whose radius is half the 8-tile width.
    if (e->data() == Color::Voronoi && a.x() == 48 && b.x() == 48 && CGAL::min(a.y(), b.y()) < 32 &&
        CGAL::max(a.y(), b.y()) > 32) {
      found = true;
      EXPECT_EQ(e->source()->data().radius, 4.0);
      EXPECT_EQ(e->target()->data().radius, 4.0);
    }
  }
  EXPECT_TRUE(found);
}

TEST(PruneVoronoiGraph, OnRealMapsTheSkeletonIsPrunedWithRadiiThatAreClearances) {
  for (const std::string& name : skeletonMaps()) {
    PrunedSkeleton pruned(obstaclesOfMap(name));
    Arrangement& arrangement = pruned.skeleton.arrangement;
    int voronoiVertices = 0;
    for (auto v = arrangement.vertices_begin(); v != arrangement.vertices_end(); ++v) {
      // Every vertex that is not an obstacle vertex must be a Voronoi vertex.
      if (v->data().kind == kKindObstacle) continue;
      ASSERT_EQ(v->data().kind, kKindVoronoi) << name;
      ++voronoiVertices;
      // The stored radius must match a fresh nearest-site distance, and no vertex may still meet
      // the leaf rule, so pruning ran to its end.
      const double clearance =
          nearestSiteDistance(pruned.run.sites, toDouble(v->point().x()), toDouble(v->point().y()));
      EXPECT_NEAR(v->data().radius, clearance, kRadiusTolerance) << name;
      EXPECT_FALSE(stillPrunable(v)) << name;
    }
    EXPECT_GT(voronoiVertices, 100) << name;
    // No Voronoi edge touches an obstacle vertex.
    for (auto e = arrangement.edges_begin(); e != arrangement.edges_end(); ++e) {
      if (e->data() != Color::Voronoi) continue;
      EXPECT_NE(e->source()->data().kind, kKindObstacle) << name;
      EXPECT_NE(e->target()->data().kind, kKindObstacle) << name;
    }

    removeVoronoiEdges(arrangement);
    // After removal, the edge count equals the count of Obstacle edges, so only obstacle edges are
    // left, and no isolated Voronoi vertex survives.
    EXPECT_EQ(pruned.skeleton.arrangement.number_of_edges(), std::size_t(std::count_if(
        arrangement.edges_begin(), arrangement.edges_end(), [](const auto& e) { return e.data() == Color::Obstacle; })))
        << name;
    for (auto v = arrangement.vertices_begin(); v != arrangement.vertices_end(); ++v) {
      EXPECT_FALSE(v->data().kind == kKindVoronoi && v->is_isolated()) << name;
    }
  }
}

TEST(PruneVoronoiGraph, TheSkeletonDoesNotDependOnWhereTheHeapPutsIt) {
  const ObstacleField field = obstaclesOfMap("iccup-plasma");
  // Builds and describes the skeleton twice. In between, 20000 blocks of random sizes are
  // allocated and every other one is freed, so the second build lands at different heap addresses;
  // equal descriptions show the result does not depend on them.
  const auto skeleton = [&] { return describe(PrunedSkeleton(field).skeleton.arrangement); };
  const ArrangementDescription first = skeleton();
  std::vector<std::unique_ptr<char[]>> blocks;
  std::mt19937 random(11);
  for (int i = 0; i < 20000; ++i) blocks.emplace_back(new char[random() % 3000 + 16]);
  for (std::size_t i = 0; i < blocks.size(); i += 2) blocks[i].reset();
  EXPECT_TRUE(skeleton() == first);
}

// ---------------------------------------------------------------------------------------------
// Removing the skeleton

TEST(RemoveVoronoiEdges, LeavesOnlyTheObstaclesAndTheVoronoiVerticesOnThem) {
  std::vector<SiteSegment> sites = borderOf(64, 64);
  sites.push_back({{40, 10}, {40, 50}});
  HandMade made(sites, {segment(30, 30, 50, 30), segment(10, 10, 20, 20), segment(20, 20, 20, 40)}, {ExactPoint(5, 50)});
  // The four border sides, plus the wall split into two edges at (40, 30) where the first segment
  // crosses it.
  const std::size_t obstacleEdges = 6;  // the border, and the wall split at (40, 30)
  removeVoronoiEdges(made.arrangement);
  EXPECT_EQ(made.arrangement.number_of_edges(), obstacleEdges);
  EXPECT_EQ(made.voronoiEdges(), 0);
  // The only Voronoi vertex left is the crossing on the wall. The isolated (5, 50) and the ends of
  // the other segments are gone.
  EXPECT_EQ(voronoiPoints(made.arrangement), (std::vector<ExactPoint>{ExactPoint(40, 30)}));
}
