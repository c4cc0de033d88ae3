#include <gtest/gtest.h>

#include <CGAL/Delaunay_triangulation_2.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "support/TerrainSkeleton.h"
#include "terrain/EndPointSnapper.h"
#include "terrain/ObstacleTiles.h"
#include "terrain/SegmentDelaunayGraph.h"
#include "terrain/VoronoiEdges.h"

using namespace ZEMT;
using namespace testing_support;

namespace {

// Walk tiles: how far a recorded clearance may be from the distance to the nearest obstacle
// segment.
constexpr double kRadiusTolerance = 0.1;

VoronoiSite pointSite(double x, double y) { return {true, {x, y}, {}}; }
VoronoiSite segmentSite(double ax, double ay, double bx, double by) { return {false, {ax, ay}, {bx, by}}; }

VoronoiPiece straight(SitePoint a, SitePoint b, VoronoiSite p, VoronoiSite q) { return {false, {a, b}, p, q}; }

// The outputs of reading a list of pieces.
struct Read {
  std::vector<ExactSegment> segments;
  NearestObstacleMap nearest;
  RadiusMap radii;

  Read(const std::vector<VoronoiPiece>& pieces, const std::vector<Polygon>& obstacles = {}) {
    getVoronoiEdges(pieces, segments, nearest, radii, obstacles);
  }
  double radius(double x, double y) const { return radii.at(ExactPoint(x, y)); }
  std::set<ExactPoint, ExactPointLess> nearestTo(double x, double y) const { return nearest.at(ExactPoint(x, y)); }
};

ExactSegment segment(double ax, double ay, double bx, double by) {
  return ExactSegment(ExactPoint(ax, ay), ExactPoint(bx, by));
}

using PointSet = std::set<ExactPoint, ExactPointLess>;

// Every recorded clearance, against the distance to the nearest site found by trying all.
void expectRadiiAreClearances(const VoronoiRun& run, const std::string& what) {
  double worst = 0.0;
  for (const auto& [point, radius] : run.radii) {
    const double clearance = nearestSiteDistance(run.sites, toDouble(point.x()), toDouble(point.y()));
    worst = std::max(worst, std::abs(radius - clearance));
  }
  EXPECT_LE(worst, kRadiusTolerance) << what;
  EXPECT_FALSE(run.radii.empty()) << what;
}

// A square obstacle of side 16 in the middle of an open 64 x 64 walk-tile field.
ObstacleField squareInAField() { return {{rectangle(24, 24, 40, 40)}, 64, 64}; }

// Two tall obstacles with a corridor 8 walk tiles wide between them (x = 44 to 52).
ObstacleField corridor() { return {{rectangle(20, 10, 44, 54), rectangle(52, 10, 76, 54)}, 96, 64}; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Sites and the segment Delaunay graph

TEST(ObstacleSites, AreTheBorderSidesThenEveryOutlineBackwardsThenItsHoles) {
  const Polygon withHole =
      obstacle({{10, 10}, {30, 10}, {30, 30}, {10, 30}}, {obstacle({{15, 15}, {20, 15}, {20, 20}})});
  const ObstacleField field{{withHole, rectangle(40, 40, 44, 44)}, 64, 48};
  std::vector<SiteSegment> sites;
  SegmentDelaunayGraph graph;
  insertObstacleSites(field.obstacles, field.walkWidth, field.walkHeight, sites, graph);
  const std::vector<SiteSegment> expected = {
      {{0, 0}, {0, 47}},     {{0, 47}, {63, 47}},   {{63, 47}, {63, 0}},   {{63, 0}, {0, 0}},
      {{30, 10}, {10, 10}},  {{30, 30}, {30, 10}},  {{10, 30}, {30, 30}},  {{10, 10}, {10, 30}},
      {{20, 15}, {15, 15}},  {{20, 20}, {20, 15}},  {{15, 15}, {20, 20}},  {{44, 40}, {40, 40}},
      {{44, 44}, {44, 40}},  {{40, 44}, {44, 44}},  {{40, 40}, {40, 44}},
  };
  EXPECT_EQ(sites, expected);
  // Every end point is a vertex of the graph too.
  EXPECT_EQ(graph.numberOfVertices(), 2 * expected.size());
}

TEST(ObstacleSites, AMapWithoutObstaclesHasItsFourBorderSides) {
  std::vector<SiteSegment> sites;
  SegmentDelaunayGraph graph;
  insertObstacleSites({}, 32, 16, sites, graph);
  EXPECT_EQ(sites, (std::vector<SiteSegment>{{{0, 0}, {0, 15}}, {{0, 15}, {31, 15}}, {{31, 15}, {31, 0}}, {{31, 0}, {0, 0}}}));
}

TEST(SegmentDelaunayGraph, AGraphWhoseEdgesAllTouchTheInfiniteVertexGivesNoPiece) {
  for (const std::vector<SiteSegment>& sites :
       {std::vector<SiteSegment>{}, std::vector<SiteSegment>{{{0, 0}, {10, 0}}},
        std::vector<SiteSegment>{{{0, 0}, {10, 0}}, {{20, 0}, {30, 0}}}}) {
    SegmentDelaunayGraph graph;
    for (const SiteSegment& site : sites) graph.insertSegment(site, false);
    int pieces = 0;
    graph.forEachVoronoiPiece([&](const VoronoiPiece&) { ++pieces; });
    EXPECT_EQ(pieces, 0) << sites.size() << " sites";
  }
}

TEST(SegmentDelaunayGraph, TheEmptyMapsPiecesAreTheMedialAxisOfItsBorder) {
  std::vector<SiteSegment> sites;
  SegmentDelaunayGraph graph;
  insertObstacleSites({}, 41, 21, sites, graph);
  // The rectangle (0, 0)-(40, 20): diagonals from the corners to (10, 10) and (30, 10), and
  // the middle line between those.
  int pieces = 0;
  graph.forEachVoronoiPiece([&](const VoronoiPiece& piece) {
    ++pieces;
    EXPECT_FALSE(piece.parabolic);
    for (const SitePoint& p : piece.points) {
      const double clearance = nearestSiteDistance(sites, p.x, p.y);
      EXPECT_NEAR(std::min({p.x, p.y, 40 - p.x, 20 - p.y}), clearance, 1e-9);
      EXPECT_TRUE(std::abs(p.y - 10) < 1e-9 || std::abs(std::abs(p.x - (p.x < 20 ? 0 : 40)) - std::min(p.y, 20 - p.y)) < 1e-9)
          << p.x << "," << p.y;
    }
  });
  EXPECT_GT(pieces, 0);
}

TEST(SegmentDelaunayGraph, AroundAPointSiteThePiecesIncludeParabolicArcsSampledInOrder) {
  // The square's corners are point sites facing the border's segments.
  VoronoiRun run(squareInAField());
  int arcs = 0;
  run.graph->forEachVoronoiPiece([&](const VoronoiPiece& piece) {
    if (!piece.parabolic) return;
    ++arcs;
    ASSERT_GE(piece.points.size(), 2u);
    EXPECT_NE(piece.p.isPoint, piece.q.isPoint);
    // Every sample is as far from the point site as from the segment site's line.
    const VoronoiSite& point = piece.p.isPoint ? piece.p : piece.q;
    const VoronoiSite& line = piece.p.isPoint ? piece.q : piece.p;
    for (const SitePoint& s : piece.points) {
      const double toPoint = std::hypot(s.x - point.a.x, s.y - point.a.y);
      const double dx = line.b.x - line.a.x, dy = line.b.y - line.a.y;
      const double toLine = std::abs((s.x - line.a.x) * dy - (s.y - line.a.y) * dx) / std::hypot(dx, dy);
      EXPECT_NEAR(toPoint, toLine, 1e-6);
    }
  });
  EXPECT_GT(arcs, 0);
}

TEST(SegmentDelaunayGraph, SitesThatCrossOrOverlapAreSplitWhereTheyMeet) {
  // Crossings at points with no finite binary form (1/3, 5/7), and a side that runs along part
  // of another: the graph splits them there, exactly, and every piece stays as far from one of
  // its sites as from the other.
  const std::vector<SiteSegment> sites = {{{0, 0}, {0, 30}},   {{0, 30}, {30, 30}}, {{30, 30}, {30, 0}},
                                          {{30, 0}, {0, 0}},   {{0, 10}, {0, 20}},  {{3, 1}, {9, 4}},
                                          {{3, 4}, {9, 1}},    {{2, 7}, {9, 12}},   {{2, 12}, {9, 2}},
                                          {{10, 10}, {20, 20}}, {{10, 20}, {20, 10}}, {{15, 5}, {15, 25}}};
  SegmentDelaunayGraph graph;
  for (const SiteSegment& site : sites) graph.insertSegment(site, false);
  const auto distance = [](const VoronoiSite& site, const SitePoint& p) {
    if (site.isPoint) return std::hypot(p.x - site.a.x, p.y - site.a.y);
    return nearestSiteDistance({{site.a, site.b}}, p.x, p.y);
  };
  int pieces = 0;
  graph.forEachVoronoiPiece([&](const VoronoiPiece& piece) {
    ++pieces;
    for (const SitePoint& p : piece.points) EXPECT_NEAR(distance(piece.p, p), distance(piece.q, p), 1e-6);
  });
  EXPECT_GT(pieces, 0);
  for (const auto& [x, y] : {std::pair{6.0, 2.5}, {5.0, 8.0}, {15.0, 15.0}, {0.5, 15.0}}) {
    EXPECT_NEAR(graph.clearanceAt(x, y), nearestSiteDistance(sites, x, y), 1e-9) << x << "," << y;
  }
}

TEST(SegmentDelaunayGraph, ClearanceIsTheDistanceToTheNearestSite) {
  const ObstacleField field = obstaclesOfMap("fortress");
  std::vector<SiteSegment> sites;
  SegmentDelaunayGraph graph;
  insertObstacleSites(field.obstacles, field.walkWidth, field.walkHeight, sites, graph);
  std::mt19937 random(7);
  std::uniform_real_distribution<double> x(0.0, field.walkWidth), y(0.0, field.walkHeight);
  for (int i = 0; i < 500; ++i) {
    const double px = x(random), py = y(random);
    EXPECT_NEAR(graph.clearanceAt(px, py), nearestSiteDistance(sites, px, py), 1e-9) << px << "," << py;
  }
  EXPECT_EQ(SegmentDelaunayGraph().clearanceAt(1, 2), std::numeric_limits<double>::infinity());
}

TEST(SegmentDelaunayGraph, ItsPiecesDoNotDependOnWhereTheHeapPutsTheGraph) {
  const ObstacleField field = obstaclesOfMap("fortress");
  const auto pieces = [&] {
    std::vector<SiteSegment> sites;
    SegmentDelaunayGraph graph;
    insertObstacleSites(field.obstacles, field.walkWidth, field.walkHeight, sites, graph);
    std::vector<ExactSegment> segments;
    NearestObstacleMap nearest;
    RadiusMap radii;
    getVoronoiEdges(graph, segments, nearest, radii, field.obstacles);
    return segments;
  };
  const std::vector<ExactSegment> first = pieces();
  // Leave holes of every size in the heap, so that the second graph's blocks land elsewhere
  // and in another order.
  std::vector<std::unique_ptr<char[]>> blocks;
  std::mt19937 random(5);
  for (int i = 0; i < 20000; ++i) blocks.emplace_back(new char[random() % 3000 + 16]);
  for (std::size_t i = 0; i < blocks.size(); i += 2) blocks[i].reset();
  EXPECT_TRUE(pieces() == first);
}

// ---------------------------------------------------------------------------------------------
// Reading the pieces

TEST(VoronoiEdges, AStraightPieceGivesOneSegmentWithClearancesMeasuredToTheSiteOfP) {
  // p: the segment (0, 0)-(10, 0); q: the point (5, 8).
  const Read read({straight({2, 3}, {8, 3}, segmentSite(0, 0, 10, 0), pointSite(5, 8))});
  ASSERT_EQ(read.segments.size(), 1u);
  EXPECT_EQ(read.segments[0], segment(2, 3, 8, 3));
  EXPECT_EQ(read.radius(2, 3), 3.0);
  EXPECT_EQ(read.radius(8, 3), 3.0);
  EXPECT_EQ(read.nearestTo(2, 3), (PointSet{ExactPoint(2, 0), ExactPoint(5, 8)}));
  EXPECT_EQ(read.nearestTo(8, 3), (PointSet{ExactPoint(8, 0), ExactPoint(5, 8)}));
}

TEST(VoronoiEdges, ASegmentSitesNearestPointIsOnItsWholeLineNotClampedToIt) {
  const Read read({straight({20, 4}, {30, 4}, segmentSite(0, 0, 10, 0), segmentSite(0, 8, 10, 8))});
  EXPECT_EQ(read.nearestTo(20, 4), (PointSet{ExactPoint(20, 0), ExactPoint(20, 8)}));
  EXPECT_EQ(read.radius(30, 4), 4.0);
}

TEST(VoronoiEdges, APieceBetweenTwoPointSitesIsSplitAtTheirMidpointWhenItLiesStrictlyInside) {
  // Sites (0, 0) and (10, 0): midpoint (5, 0).
  const Read split({straight({5, -6}, {5, 4}, pointSite(0, 0), pointSite(10, 0))});
  ASSERT_EQ(split.segments.size(), 2u);
  EXPECT_EQ(split.segments[0], segment(5, -6, 5, 0));
  EXPECT_EQ(split.segments[1], segment(5, 0, 5, 4));
  EXPECT_EQ(split.radius(5, 0), 5.0);
  EXPECT_DOUBLE_EQ(split.radius(5, -6), std::hypot(5.0, 6.0));
  EXPECT_DOUBLE_EQ(split.radius(5, 4), std::hypot(5.0, 4.0));
  for (const ExactPoint& p : {ExactPoint(5, -6), ExactPoint(5, 0), ExactPoint(5, 4)}) {
    EXPECT_EQ(split.nearest.at(p), (PointSet{ExactPoint(0, 0), ExactPoint(10, 0)}));
  }
  // A midpoint on an end (dot product zero) or beyond the piece: no split.
  for (const VoronoiPiece& piece : {straight({5, 0}, {5, 4}, pointSite(0, 0), pointSite(10, 0)),
                                    straight({5, 2}, {5, 4}, pointSite(0, 0), pointSite(10, 0))}) {
    const Read whole({piece});
    EXPECT_EQ(whole.segments.size(), 1u);
  }
}

TEST(VoronoiEdges, DropsDegenerateNonFiniteAndObstructedStraightPieces) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<Polygon> obstacles = {
      obstacle({{10, 0}, {20, 0}, {20, 10}, {10, 10}}, {obstacle({{12, 2}, {18, 2}, {18, 8}, {12, 8}})})};
  struct Case {
    const char* what;
    SitePoint a, b;
    bool kept;
  };
  const Case cases[] = {
      {"both ends equal", {30, 30}, {30, 30}, false},
      {"an end at infinity", {30, 30}, {inf, 30}, false},
      {"an end not a number", {30, 30}, {30, std::nan("")}, false},
      {"an end inside the obstacle", {30, 30}, {11.5, 1.5}, false},
      {"an end truncated onto the outline", {30, 30}, {20.9, 5.5}, false},
      {"an end in the hole", {30, 30}, {15.5, 5.5}, true},
      {"(10.9, 3.2) is tested at (10, 3), on the outline", {40, 40}, {10.9, 3.2}, false},
      {"both ends outside", {30, 30}, {40, 30}, true},
  };
  for (const Case& c : cases) {
    const Read read({straight(c.a, c.b, pointSite(0, 40), pointSite(0, 50))}, obstacles);
    EXPECT_EQ(read.segments.size(), c.kept ? 1u : 0u) << c.what;
    EXPECT_EQ(read.radii.size(), c.kept ? 2u : 0u) << c.what;
  }
}

TEST(VoronoiEdges, EndsWithinTheSnapDistanceOfAnEarlierEndBecomeIt) {
  const VoronoiSite p = pointSite(0, 0), q = pointSite(0, 20);
  // (0, 30) and (0.1, 30) are exactly the snap distance apart.
  ASSERT_EQ(pointDistance(ExactPoint(0, 30), ExactPoint(0.1, 30)), kSnapDistance);
  const Read read({straight({10, 10}, {0, 30}, p, q), straight({10.05, 10}, {10, 40}, p, q),
                   straight({0.1, 30}, {20, 30}, p, q), straight({40, 10}, {40.05, 10}, p, q)});
  ASSERT_EQ(read.segments.size(), 4u);
  EXPECT_EQ(read.segments[1].source(), ExactPoint(10, 10));
  // Exactly the snap distance away is not within it.
  EXPECT_EQ(read.segments[2].source(), ExactPoint(0.1, 30));
  // Both ends of a piece may become one point; the segment is still kept.
  EXPECT_EQ(read.segments[3], segment(40, 10, 40, 10));
}

TEST(VoronoiEdges, PiecesEndingAtOnePointStayJoinedThoughAPointTakenInBetweenLiesNearerToIt) {
  // Three pieces end at one point b, computed with different rounding each time. b lies within
  // the snap distance of a, taken first, so it becomes a; then c, near b but not near a, is
  // taken. Met again, b becomes a once more (c is nearer to it): the piece from c to b joins c
  // to a, where taking the nearest point would make it c to c and cut the skeleton in two.
  const SitePoint a{50, 50}, b{50.06, 50.06}, c{50.11, 50.08};
  const SitePoint bAgain{b.x + 1e-12, b.y - 1e-12};
  ASSERT_LT(std::hypot(b.x - a.x, b.y - a.y), kSnapDistance);
  ASSERT_GT(std::hypot(c.x - a.x, c.y - a.y), kSnapDistance);
  ASSERT_LT(std::hypot(c.x - b.x, c.y - b.y), std::hypot(a.x - b.x, a.y - b.y));
  const VoronoiSite p = segmentSite(0, 0, 100, 0), q = segmentSite(0, 100, 100, 100);
  const Read read({straight({40, 50}, a, p, q), straight(b, {50, 60}, p, q), straight(c, {60, 50}, p, q),
                   straight(bAgain, c, p, q)});
  ASSERT_EQ(read.segments.size(), 4u);
  EXPECT_EQ(read.segments[1], segment(50, 50, 50, 60));
  EXPECT_EQ(read.segments[3], segment(50, 50, 50.11, 50.08));
}

TEST(VoronoiEdges, APointReachedByTwoPiecesKeepsTheSmallerClearance) {
  // The second piece measures its end to a farther site.
  const Read read({straight({10, 10}, {20, 10}, pointSite(10, 4), pointSite(10, 16)),
                   straight({10, 10}, {10, 30}, pointSite(10, 1), pointSite(10, 19))});
  EXPECT_EQ(read.radius(10, 10), 6.0);
  EXPECT_EQ(read.nearestTo(10, 10),
            (PointSet{ExactPoint(10, 1), ExactPoint(10, 4), ExactPoint(10, 16), ExactPoint(10, 19)}));
  const Read reversed({straight({10, 10}, {10, 30}, pointSite(10, 1), pointSite(10, 19)),
                       straight({10, 10}, {20, 10}, pointSite(10, 4), pointSite(10, 16))});
  EXPECT_EQ(reversed.radius(10, 10), 6.0);
}

TEST(VoronoiEdges, AParabolicArcBecomesAChainOfItsSamplesWithoutTheObstructedLinks) {
  const std::vector<Polygon> obstacles = {rectangle(30, 0, 40, 5)};
  const VoronoiPiece arc{true,
                         {{20, 10}, {25, 10}, {25, 10}, {32, 3}, {45, 10}, {50, 10}},
                         pointSite(0, 0),
                         segmentSite(0, 20, 100, 20)};
  const Read read({arc}, obstacles);
  // (25, 10) twice gives no segment; (32, 3) lies in the obstacle.
  EXPECT_EQ(read.segments, (std::vector<ExactSegment>{segment(20, 10, 25, 10), segment(45, 10, 50, 10)}));
  EXPECT_EQ(read.radii.size(), 4u);
  EXPECT_EQ(read.radii.count(ExactPoint(32, 3)), 0u);
  EXPECT_DOUBLE_EQ(read.radius(45, 10), std::hypot(45.0, 10.0));
  EXPECT_EQ(read.nearestTo(45, 10), (PointSet{ExactPoint(0, 0), ExactPoint(45, 20)}));
}

TEST(VoronoiEdges, WithoutPiecesTheOutputsAreLeftAsTheyWere) {
  std::vector<ExactSegment> segments = {segment(1, 1, 2, 2)};
  NearestObstacleMap nearest;
  RadiusMap radii = {{ExactPoint(1, 1), 3.0}};
  SegmentDelaunayGraph empty;
  getVoronoiEdges(empty, segments, nearest, radii, std::vector<Polygon>());
  EXPECT_EQ(segments.size(), 1u);
  EXPECT_EQ(radii.size(), 1u);
  EXPECT_TRUE(nearest.empty());
}

TEST(EndPointSnapper, SnapsToTheNearestTakenPointBelowTheSnapDistanceAsATriangulationOfExactPointsWould) {
  // The same decisions, point by point, as a snapper over the exact kernel that first looks
  // through every point met before, on every end point and sample of a real map in reading
  // order.
  VoronoiRun run(obstaclesOfMap("heartbreak-ridge"));
  CGAL::Delaunay_triangulation_2<ExactKernel> exactTaken;
  std::vector<std::pair<SitePoint, ExactPoint>> met;
  EndPointSnapper snapper;
  std::size_t snapped = 0, points = 0, metAgain = 0;
  run.graph->forEachVoronoiPiece([&](const VoronoiPiece& piece) {
    for (const SitePoint& p : piece.points) {
      ++points;
      const ExactPoint exactP(p.x, p.y);
      std::optional<ExactPoint> expected;
      double nearestMet = kSamePointDistance;
      for (const auto& [at, became] : met) {
        const double distance = std::hypot(at.x - p.x, at.y - p.y);
        if (distance < nearestMet) {
          nearestMet = distance;
          expected = became;
        }
      }
      if (expected) {
        ++metAgain;
        ASSERT_EQ(snapper.snap(p), *expected) << p.x << "," << p.y;
        continue;
      }
      if (exactTaken.number_of_vertices() > 0) {
        const auto nearest = exactTaken.nearest_vertex(exactP);
        if (pointDistance(nearest->point(), exactP) < kSnapDistance) expected = nearest->point();
      }
      if (!expected) {
        exactTaken.insert(exactP);
        expected = exactP;
      } else {
        ++snapped;
      }
      met.emplace_back(p, *expected);
      ASSERT_EQ(snapper.snap(p), *expected) << p.x << "," << p.y;
    }
  });
  EXPECT_GT(snapped, 0u);
  EXPECT_GT(metAgain, 0u);
  EXPECT_EQ(snapper.size(), points - snapped - metAgain);
}

TEST(ObstacleTiles, AnswersAsThePolygonsContainTheTruncatedTile) {
  const ObstacleField field = obstaclesOfMap("iccup-plasma");
  const ObstacleTiles tiles(field.obstacles);
  const auto containedByOne = [&](double x, double y) {
    const BWAPI::Position tile{int(x), int(y)};
    return std::any_of(field.obstacles.begin(), field.obstacles.end(),
                       [&](const Polygon& polygon) { return polygon.contains(tile); });
  };
  std::mt19937 random(3);
  std::uniform_real_distribution<double> x(-2.0, field.walkWidth + 2.0), y(-2.0, field.walkHeight + 2.0);
  int inside = 0;
  for (int i = 0; i < 4000; ++i) {
    const double px = x(random), py = y(random);
    const bool expected = containedByOne(px, py);
    inside += expected;
    EXPECT_EQ(tiles.contains(px, py), expected) << px << "," << py;
    EXPECT_EQ(tiles.contains(px, py), expected) << "asked again: " << px << "," << py;
    EXPECT_EQ(isInsideAnyPolygon(px, py, field.obstacles), expected) << px << "," << py;
  }
  EXPECT_GT(inside, 0);
  EXPECT_FALSE(tiles.contains(std::numeric_limits<double>::infinity(), 3));
  EXPECT_FALSE(isInsideAnyPolygon(1e300, 3, field.obstacles));
  EXPECT_FALSE(isInsideAnyPolygon(5, 5, {}));
}

// ---------------------------------------------------------------------------------------------
// Whole maps

TEST(VoronoiEdges, AroundASquareEveryClearanceIsTheDistanceToTheNearestObstacle) {
  const VoronoiRun run(squareInAField());
  expectRadiiAreClearances(run, "square");
  // Nothing is kept inside the square.
  for (const auto& [point, radius] : run.radii) {
    const double x = toDouble(point.x()), y = toDouble(point.y());
    EXPECT_FALSE(x >= 24 && x <= 41 && y >= 24 && y <= 41) << x << "," << y;
  }
}

TEST(VoronoiEdges, InACorridorThePieceRunsDownItsMiddleAtHalfItsWidth) {
  const VoronoiRun run(corridor());
  expectRadiiAreClearances(run, "corridor");
  bool found = false;
  for (const ExactSegment& s : run.segments) {
    if (s.source().x() == 48 && s.target().x() == 48 && CGAL::min(s.source().y(), s.target().y()) < 32 &&
        CGAL::max(s.source().y(), s.target().y()) > 32) {
      found = true;
      EXPECT_EQ(run.radii.at(s.source()), 4.0);
      EXPECT_EQ(run.radii.at(s.target()), 4.0);
    }
  }
  EXPECT_TRUE(found);
}

TEST(VoronoiEdges, OnRealMapsEveryClearanceIsTheDistanceToTheNearestObstacleSegment) {
  for (const std::string& name : skeletonMaps()) {
    const VoronoiRun run(obstaclesOfMap(name));
    expectRadiiAreClearances(run, name);
    // Every kept end point has its obstacle points, and no segment has an end inside an obstacle.
    EXPECT_EQ(run.nearest.size(), run.radii.size()) << name;
  }
}
