/*
 * Covers the region graph stage of the terrain analysis on small hand-made inputs. Obstacle
 * segments go into a CGAL arrangement, and a RegionGraph over that arrangement holds region nodes
 * and chokepoint nodes, each chokepoint linked to the two regions it joins. A region outline comes
 * from locating the node's point in its own graph's arrangement and walking the face it lies in.
 * mergeRegions scores chokepoints with chokepointMergeValue and folds regions together,
 * insertChokepointWalls adds wall edges from each chokepoint's point to its two sides, and
 * createRegions, createChokepoints and linkRegionsToChokepoints turn the graph into the global
 * result objects.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/TerrainLogCapture.h"
#include "terrain/ChokepointImpl.h"
#include "terrain/ChokepointWalls.h"
#include "terrain/Polygon.h"
#include "terrain/RegionGraph.h"
#include "terrain/RegionImpl.h"
#include "terrain/RegionMerging.h"
#include "terrain/RegionResults.h"
#include "terrain/TerrainArrangement.h"
#include "terrain/TerrainState.h"

using namespace ZEMT;

namespace {

using Vertex = Arrangement::Vertex_handle;

using LogCapture = testing_support::TerrainLogCapture;

// Exact points built from doubles, so every coordinate used in these tests is exact.
ExactPoint at(double x, double y) { return ExactPoint(x, y); }

// An arrangement of obstacle segments with its observer, coloured as the pipeline colours
// obstacles.
struct Obstacles {
  Arrangement arrangement;
  // Members are initialised in declaration order, so the arrangement already exists when the
  // observer is given a reference to it.
  My_observer observer{arrangement};

  explicit Obstacles(const std::vector<SiteSegment>& segments) {
    // The segments are inserted first and coloured afterwards, so every edge, including pieces
    // split at crossings, gets a colour.
    insertObstacles(arrangement, segments);
    markObstacles(arrangement);
  }

  int edgesColoured(Color colour) const {
    return int(std::count_if(arrangement.edges_begin(), arrangement.edges_end(),
                             [&](const auto& e) { return e.data() == colour; }));
  }
  // Whether a wall edge joins the two points (either way round).
  bool hasWall(const ExactPoint& a, const ExactPoint& b) const {
    for (auto e = arrangement.edges_begin(); e != arrangement.edges_end(); ++e) {
      if (e->data() != Color::Wall) continue;
      const ExactPoint& s = e->source()->point();
      const ExactPoint& t = e->target()->point();
      if ((s == a && t == b) || (s == b && t == a)) return true;
    }
    return false;
  }
};

// The closed outline through the points, as obstacle segments.
std::vector<SiteSegment> ring(const std::vector<SitePoint>& points) {
  std::vector<SiteSegment> segments;
  // The modulo joins the last point back to the first, so n points give n segments and an empty
  // list gives none.
  for (std::size_t i = 0; i < points.size(); ++i) segments.push_back({points[i], points[(i + 1) % points.size()]});
  return segments;
}

std::vector<SiteSegment> square(double x0, double y0, double x1, double y1) {
  // The corners run (x0, y0), (x1, y0), (x1, y1), (x0, y1), which is counter-clockwise with y up
  // when x0 < x1 and y0 < y1.
  return ring({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

std::vector<SiteSegment> operator+(std::vector<SiteSegment> a, const std::vector<SiteSegment>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Exact comparison, order included; startingAt takes care of the starting point but not of the
// direction.
bool samePoints(const std::vector<SitePoint>& a, const std::vector<SitePoint>& b) { return a == b; }

// The outline rotated so that it starts at `first`; empty when `first` is not in it.
std::vector<SitePoint> startingAt(const std::vector<SitePoint>& outline, SitePoint first) {
  // Rotating {a, b, c} to start at b gives {b, c, a}, so outlines can be compared whichever corner
  // a walk starts from.
  const auto start = std::find(outline.begin(), outline.end(), first);
  if (start == outline.end()) return {};
  std::vector<SitePoint> rotated(start, outline.end());
  rotated.insert(rotated.end(), outline.begin(), start);
  return rotated;
}

// The source of the first outer halfedge of the only bounded face of an arrangement.
SitePoint firstOuterSourceOfBoundedFace(const Arrangement& arrangement) {
  // The unbounded face is skipped and the first bounded face met is used; {-1, -1} comes back when
  // there is none.
  for (auto f = arrangement.faces_begin(); f != arrangement.faces_end(); ++f) {
    if (f->is_unbounded()) continue;
    const Arrangement::Halfedge_const_handle first = *f->outer_ccbs_begin();
    return {toDouble(first->source()->point().x()), toDouble(first->source()->point().y())};
  }
  return {-1, -1};
}

// Region nodes at a point with a radius, on an arrangement without vertices.
struct HandMadeGraph {
  Arrangement arrangement;
  // The graph sits on an empty arrangement and the nodes get default Vertex handles, so these
  // tests touch only node bookkeeping, never geometry.
  RegionGraph graph{arrangement};

  Node* region(double x, double y, double radius) { return graph.addRegionNode(at(x, y), radius, Vertex()); }
  Node* chokepoint(double x, double y, double radius, Node* a, Node* b) {
    return graph.addChokepointNode(at(x, y), radius, Vertex(), a, b);
  }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Nodes and links

TEST(Node, StartsWithoutNeighboursAndWithBothSidesAtTheOrigin) {
  // A node built directly has no neighbours, and both sides stay at the origin until they are set.
  const Node node(at(3, 4), 7.5, true, Vertex());
  EXPECT_EQ(node.point, at(3, 4));
  EXPECT_EQ(node.radius, 7.5);
  EXPECT_TRUE(node.isRegion);
  EXPECT_TRUE(node.neighbours.empty());
  EXPECT_EQ(node.side1, at(0, 0));
  EXPECT_EQ(node.side2, at(0, 0));
}

TEST(Node, TheOtherNeighbourOfTwoIsTheOneNotAsked) {
  HandMadeGraph g;
  Node* a = g.region(0, 0, 10);
  Node* b = g.region(20, 0, 10);
  Node* c = g.chokepoint(10, 0, 5, b, a);
  // c is made with (b, a), yet firstNeighbour gives a, the node made earlier.
  EXPECT_EQ(c->firstNeighbour(), a) << "creation order, whatever the order of the arguments";
  EXPECT_EQ(c->otherNeighbour(a), b);
  EXPECT_EQ(c->otherNeighbour(b), a);
  // Asked with a node that is not a neighbour, otherNeighbour gives the first neighbour.
  EXPECT_EQ(c->otherNeighbour(c), a);
}

TEST(RegionGraph, NodesIterateInCreationOrderAndLinksAreSymmetric) {
  HandMadeGraph g;
  std::vector<Node*> made;
  for (int i = 0; i < 50; ++i) made.push_back(g.region(i, 0, 10));
  // regionNodes iterates the fifty nodes in the order they were made.
  EXPECT_TRUE(std::equal(made.begin(), made.end(), g.graph.regionNodes().begin()));
  Node* c = g.chokepoint(0.5, 0, 3, made[3], made[1]);
  EXPECT_EQ(c->neighbours, (NodeSet{made[1], made[3]}));
  EXPECT_EQ(made[1]->neighbours, NodeSet{c});
  // Linking an existing pair adds nothing, and unlinking removes the pair in both directions.
  RegionGraph::link(made[1], c);  // again: nothing changes
  EXPECT_EQ(made[1]->neighbours.size(), 1u);
  RegionGraph::unlink(made[1], c);
  EXPECT_TRUE(made[1]->neighbours.empty());
  EXPECT_EQ(c->neighbours, NodeSet{made[3]});
}

TEST(RegionGraph, AChokepointAtAKnownPointIsTheExistingNodeWithNoNewLinks) {
  HandMadeGraph g;
  Node* a = g.region(0, 0, 10);
  Node* b = g.region(20, 0, 10);
  Node* d = g.region(10, 20, 10);
  Node* c = g.chokepoint(10, 0, 5, a, b);
  // A second chokepoint at (10, 0) with another radius and other regions returns the existing node
  // unchanged: its radius stays 5, d gets no link, and there is still one chokepoint node.
  EXPECT_EQ(g.chokepoint(10, 0, 9, a, d), c);
  EXPECT_EQ(c->neighbours, (NodeSet{a, b}));
  EXPECT_EQ(c->radius, 5);
  EXPECT_TRUE(d->neighbours.empty());
  EXPECT_EQ(g.graph.chokepointNodes().size(), 1u);
}

TEST(RegionGraph, RegionNodesAreFoundByTheirExactPointOnly) {
  HandMadeGraph g;
  Node* a = g.region(1.5, 2, 10);
  Node* b = g.region(20, 0, 10);
  g.chokepoint(7, 7, 5, a, b);
  EXPECT_EQ(g.graph.regionNodeAt(at(1.5, 2)), a);
  // The lookup matches the exact point only: 2.0000001 is a different exact number, and a point
  // held by a chokepoint node alone does not count.
  EXPECT_EQ(g.graph.regionNodeAt(at(1.5, 2.0000001)), nullptr);
  EXPECT_EQ(g.graph.regionNodeAt(at(7, 7)), nullptr) << "only a chokepoint node stands there";
}

TEST(RegionGraph, RemovingARegionNodeRemovesItsChokepointsFromTheGraphAndTheirOtherEnds) {
  HandMadeGraph g;
  Node* centre = g.region(0, 0, 10);
  Node* east = g.region(20, 0, 10);
  Node* north = g.region(0, 20, 10);
  Node* c1 = g.chokepoint(10, 0, 5, centre, east);
  Node* c2 = g.chokepoint(0, 10, 5, centre, north);
  Node* kept = g.chokepoint(10, 10, 5, east, north);
  // Removing centre also removes c1 and c2 and unlinks them from east and north; kept joins two
  // surviving regions and stays.
  g.graph.removeRegionNode(centre);
  EXPECT_EQ(g.graph.regionNodes(), (NodeSet{east, north}));
  EXPECT_EQ(g.graph.chokepointNodes(), NodeSet{kept});
  EXPECT_FALSE(g.graph.isChokepointNode(c1));
  EXPECT_FALSE(g.graph.isChokepointNode(c2));
  EXPECT_EQ(east->neighbours, NodeSet{kept});
  EXPECT_EQ(north->neighbours, NodeSet{kept});
  EXPECT_EQ(g.graph.regionNodeAt(at(0, 0)), nullptr);
  // The point is free again for a new chokepoint node.
  Node* again = g.chokepoint(10, 0, 4, east, north);
  EXPECT_NE(again, kept);
  EXPECT_TRUE(g.graph.isChokepointNode(again));
}

TEST(RegionGraph, MergingKeepsTheWiderRegionAndOnEqualRadiiTheFirstNeighbour) {
  struct Case {
    double firstRadius, secondRadius;
    bool firstStays;
  };
  // Radii 5 and 9 keep the second node, 9 and 5 keep the first, and the tie at 7 keeps the first,
  // the node made earlier.
  for (const Case& c : {Case{5, 9, false}, Case{9, 5, true}, Case{7, 7, true}}) {
    HandMadeGraph g;
    Node* first = g.region(0, 0, c.firstRadius);
    Node* second = g.region(20, 0, c.secondRadius);
    Node* beyondFirst = g.region(-20, 0, 10);
    Node* beyondSecond = g.region(40, 0, 10);
    Node* between = g.chokepoint(10, 0, 3, first, second);
    Node* c1 = g.chokepoint(-10, 0, 3, first, beyondFirst);
    Node* c2 = g.chokepoint(30, 0, 3, second, beyondSecond);
    g.graph.mergeAcrossChokepoint(between);
    Node* keeper = c.firstStays ? first : second;
    EXPECT_EQ(g.graph.regionNodes(), (NodeSet{keeper, beyondFirst, beyondSecond}));
    EXPECT_FALSE(g.graph.isChokepointNode(between));
    EXPECT_EQ(keeper->neighbours, (NodeSet{c1, c2})) << "it takes over the other's chokepoints";
    EXPECT_EQ(c1->neighbours, (NodeSet{keeper, beyondFirst}));
    EXPECT_EQ(c2->neighbours, (NodeSet{keeper, beyondSecond}));
  }
}

TEST(RegionGraph, MergingTwoRegionsAlsoJoinedByAParallelChokepointRemovesThatOne) {
  HandMadeGraph g;
  Node* a = g.region(0, 0, 10);
  Node* b = g.region(20, 0, 8);
  Node* through = g.chokepoint(10, 0, 5, a, b);
  Node* parallel = g.chokepoint(10, 5, 4, a, b);
  // After the merge, parallel would join a to itself, so it is removed instead of being linked
  // that way.
  g.graph.mergeAcrossChokepoint(through);
  EXPECT_EQ(g.graph.regionNodes(), NodeSet{a});
  EXPECT_TRUE(g.graph.chokepointNodes().empty());
  EXPECT_FALSE(g.graph.isChokepointNode(parallel));
  EXPECT_TRUE(a->neighbours.empty()) << "never linked to itself";
}

// ---------------------------------------------------------------------------------------------
// Region outlines

TEST(RegionOutline, ANodeInASquareFaceGetsItsCornersCounterClockwiseFromTheFirstOuterHalfedge) {
  Obstacles field(square(0, 0, 10, 10));
  RegionGraph graph(field.arrangement);
  // The point (5, 5) lies in the square's bounded face.
  const Node* node = graph.addRegionNode(at(5, 5), 5, Vertex());
  const std::vector<SitePoint> outline = node->get_polygon();
  ASSERT_EQ(outline.size(), 4u);
  // The walk starts at the source of the face's first outer halfedge; startingAt then fixes the
  // start so the corner order can be checked.
  EXPECT_EQ(outline.front(), firstOuterSourceOfBoundedFace(field.arrangement));
  EXPECT_TRUE(samePoints(startingAt(outline, {0, 0}), {{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
}

TEST(RegionOutline, AnObstacleInsideTheFaceIsNotPartOfTheOutline) {
  // The inner square is a hole of the face, and only the outer boundary of the face makes up the
  // outline.
  Obstacles field(square(0, 0, 20, 20) + square(8, 8, 12, 12));
  RegionGraph graph(field.arrangement);
  const std::vector<SitePoint> outline = graph.addRegionNode(at(4, 4), 4, Vertex())->get_polygon();
  EXPECT_TRUE(samePoints(startingAt(outline, {0, 0}), {{0, 0}, {20, 0}, {20, 20}, {0, 20}}));
}

TEST(RegionOutline, ADanglingPieceIsWalkedAlongBothOfItsSides) {
  // The dangling segment from (10, 5) into the face is walked in to (6, 5) and back out, so the
  // outline has seven points, with (10, 5) appearing twice.
  Obstacles field(square(0, 0, 10, 10) + std::vector<SiteSegment>{{{10, 5}, {6, 5}}});
  RegionGraph graph(field.arrangement);
  const std::vector<SitePoint> outline = graph.addRegionNode(at(2, 2), 2, Vertex())->get_polygon();
  EXPECT_TRUE(samePoints(startingAt(outline, {0, 0}),
                         {{0, 0}, {10, 0}, {10, 5}, {6, 5}, {10, 5}, {10, 10}, {0, 10}}));
}

TEST(RegionOutline, APointOnAnEdgeOrAVertexGetsNoOutlineAndAnErrorLine) {
  struct Case {
    ExactPoint point;
    const char* error;
  };
  const Case cases[] = {
      {at(8, 5), "error: expected face, not halfedge!"},
      {at(6, 5), "error: expected face, not vertex!"},
  };
  for (const Case& c : cases) {
    LogCapture log;
    Obstacles field(square(0, 0, 10, 10) + std::vector<SiteSegment>{{{10, 5}, {6, 5}}});
    RegionGraph graph(field.arrangement);
    EXPECT_TRUE(graph.addRegionNode(c.point, 1, Vertex())->get_polygon().empty());
    const std::vector<std::string> lines = log.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].starts_with("calling get_polygon from a node at position (")) << lines[0];
    EXPECT_EQ(lines[1], c.error);
  }
}

TEST(RegionOutline, TheLogLineGivesTheNodesPoint) {
  LogCapture log;
  Obstacles field(square(0, 0, 10, 10));
  RegionGraph graph(field.arrangement);
  graph.addRegionNode(at(2.5, 7), 2, Vertex())->get_polygon();
  // The point is printed with six decimals for each coordinate.
  EXPECT_EQ(log.lines(), std::vector<std::string>{"calling get_polygon from a node at position (2.500000,7.000000)"});
}

TEST(RegionOutline, EachGraphLocatesInItsOwnArrangement) {
  // Two graphs at once, on two arrangements: no point location is shared between them.
  Obstacles small(square(0, 0, 10, 10));
  Obstacles large(square(0, 0, 30, 30));
  RegionGraph smallGraph(small.arrangement);
  RegionGraph largeGraph(large.arrangement);
  // The same point (5, 5) in both graphs gives the 10 x 10 square in one and the 30 x 30 square in
  // the other, so each graph uses its own arrangement.
  const std::vector<SitePoint> inSmall = smallGraph.addRegionNode(at(5, 5), 5, Vertex())->get_polygon();
  const std::vector<SitePoint> inLarge = largeGraph.addRegionNode(at(5, 5), 5, Vertex())->get_polygon();
  EXPECT_TRUE(samePoints(startingAt(inSmall, {0, 0}), {{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
  EXPECT_TRUE(samePoints(startingAt(inLarge, {0, 0}), {{0, 0}, {30, 0}, {30, 30}, {0, 30}}));
}

TEST(RegionOutline, ANodeMadeOutsideAGraphHasNoOutline) {
  LogCapture log;
  // A node built outside any graph has nothing to locate in, so its outline is empty and the last
  // log line is the error.
  const Node node(at(1, 1), 1, true, Vertex());
  EXPECT_TRUE(node.get_polygon().empty());
  EXPECT_EQ(log.lines().back(), "error: expected face, didn't find anything!");
}

// ---------------------------------------------------------------------------------------------
// Merge scores and merging

TEST(ChokepointMergeValue, IsTheLargerMarginOverTheWiderAndTheNarrowerRegion) {
  struct Case {
    double narrow, wide, chokepoint, value;
  };
  // The score is the larger of the chokepoint radius minus 0.9 times the narrower region's radius
  // and the chokepoint radius minus 0.85 times the wider region's radius. For 10, 20 and 9.5 that
  // is 9.5 - 9 = 0.5 against 9.5 - 17 = -7.5. For 10, 10 and 9 it is 9 - 9 = 0 against 9 - 8.5 =
  // 0.5, so the 0.85 term wins there.
  const Case cases[] = {
      {10, 20, 9.5, 0.5},   // 9.5 - 0.9 * 10
      {10, 10, 9, 0.5},     // 9 - 0.85 * 10
      {30, 30, 26, 0.5},    // 26 - 0.85 * 30
      {5, 40, 4, -0.5},     // 4 - 0.9 * 5
      {10, 10, 8.5, 0.0},   // exactly 0 over the wider region
      {10, 20, 9, 0.0},     // exactly 0 over the narrower region
  };
  for (const Case& c : cases) {
    HandMadeGraph g;
    // The wider region is made first, so it is the chokepoint's first neighbour in every case.
    Node* wide = g.region(0, 0, c.wide);
    Node* narrow = g.region(20, 0, c.narrow);
    const Node* chokepoint = g.chokepoint(10, 0, c.chokepoint, wide, narrow);
    EXPECT_NEAR(chokepointMergeValue(chokepoint), c.value, 1e-12) << c.narrow << " " << c.wide << " " << c.chokepoint;
  }
}

TEST(ChokepointMergeValue, AScoreOfExactlyZeroDoesNotMerge) {
  HandMadeGraph g;
  Node* a = g.region(0, 0, 10);
  Node* b = g.region(20, 0, 10);
  const Node* c = g.chokepoint(10, 0, 8.5, a, b);
  // 8.5 - 0.85 × 10 = 0 and 8.5 - 0.9 × 10 = -0.5, so the score is exactly 0, and mergeRegions
  // leaves both regions and the chokepoint in place.
  ASSERT_EQ(chokepointMergeValue(c), 0.0);
  mergeRegions(g.graph);
  EXPECT_EQ(g.graph.regionNodes(), (NodeSet{a, b}));
  EXPECT_EQ(g.graph.chokepointNodes().size(), 1u);
}

TEST(ChokepointMergeValue, ARegionWithOneOtherNarrowerChokepointOppositeAddsRcMinus70PercentOfItsRadius) {
  // The region node n (radius 20) at the origin, c (radius 15) east of it towards m (radius
  // 30): without n's other chokepoint o the score is max(15 - 25.5, 15 - 18) = -3.
  struct Case {
    double otherX, otherY, otherRadius;
    double value;
  };
  // In the first two cases the expected 15 - 14 = 1 beats -3. At 45 degrees, 15 × sin(π/8) ≈ 15 ×
  // 0.383 ≈ 5.74, and 5.74 - 14 ≈ -8.26 loses to -3. An o of radius 16, wider than c's 15, gives
  // no bonus, so the score stays at -3.
  const Case cases[] = {
      {-10, 0, 10, 15 * 1.0 - 0.7 * 20},                                 // opposite: h = 1
      {-10, 0, 15, 15 * 1.0 - 0.7 * 20},                                 // equal radius, smaller point
      {10, 10, 10, std::max(-3.0, 15 * std::sin(M_PI / 8) - 0.7 * 20)},  // 45 degrees apart
      {-10, 0, 16, -3.0},                                                // o wider than c
  };
  for (const Case& c : cases) {
    HandMadeGraph g;
    Node* n = g.region(0, 0, 20);
    Node* m = g.region(20, 0, 30);
    // beyond sits at twice o's point, so o lies between n and beyond.
    Node* beyond = g.region(c.otherX * 2, c.otherY * 2, 40);
    const Node* chokepoint = g.chokepoint(10, 0, 15, n, m);
    g.chokepoint(c.otherX, c.otherY, c.otherRadius, n, beyond);
    EXPECT_NEAR(chokepointMergeValue(chokepoint), c.value, 1e-12) << c.otherX << "," << c.otherY;
  }
}

TEST(MergeRegions, MergesTheWidestQualifyingChokepointFirstAndScoresItsNeighboursAgain) {
  // c2 (9.5) goes first: R3 then carries radius 20 and c1 (8.6) no longer qualifies. Merging c1
  // first would have let c2 merge everything into one region.
  HandMadeGraph g;
  Node* r1 = g.region(0, 0, 10);
  Node* r2 = g.region(20, 0, 10);
  Node* r3 = g.region(40, 0, 20);
  // c1 scores max(8.6 - 9, 8.6 - 8.5) = 0.1 and c2 scores max(9.5 - 9, 9.5 - 17) = 0.5. Once c2
  // has merged, r3 with radius 20 stays, and c1 joins r1 (10) and r3 (20) for max(8.6 - 9, 8.6 -
  // 17) = -0.4, so c1 is kept.
  Node* c1 = g.chokepoint(10, 0, 8.6, r1, r2);
  g.chokepoint(30, 0, 9.5, r2, r3);
  ASSERT_GT(chokepointMergeValue(c1), 0.0);
  mergeRegions(g.graph);
  EXPECT_EQ(g.graph.regionNodes(), (NodeSet{r1, r3}));
  EXPECT_EQ(g.graph.chokepointNodes(), NodeSet{c1});
  EXPECT_EQ(c1->neighbours, (NodeSet{r1, r3}));
}

TEST(MergeRegions, DropsRegionNodesNarrowerThan8WithTheirChokepoints) {
  HandMadeGraph g;
  // Radius 8.0 stays and 7.99 goes, so only radii strictly below 8 are dropped; both chokepoints
  // that touch the narrow node go with it.
  Node* exactly8 = g.region(0, 0, 8.0);
  Node* narrow = g.region(20, 0, 7.99);
  Node* wide = g.region(40, 0, 30);
  // A chokepoint radius of 1 scores far below zero against these regions, so nothing merges and
  // only the narrow-region rule acts.
  g.chokepoint(10, 0, 1, exactly8, narrow);
  Node* kept = g.chokepoint(20, 20, 1, exactly8, wide);
  g.chokepoint(30, 0, 1, narrow, wide);
  mergeRegions(g.graph);
  EXPECT_EQ(g.graph.regionNodes(), (NodeSet{exactly8, wide}));
  EXPECT_EQ(g.graph.chokepointNodes(), NodeSet{kept});
  EXPECT_EQ(exactly8->neighbours, NodeSet{kept});
}

TEST(MergeRegions, WithoutChokepointsOnlyTheNarrowRegionsGo) {
  HandMadeGraph g;
  Node* wide = g.region(0, 0, 12);
  // Radius 3 is below 8, so this node goes even without any chokepoint; radius 12 stays.
  g.region(20, 0, 3);
  mergeRegions(g.graph);
  EXPECT_EQ(g.graph.regionNodes(), NodeSet{wide});
}

TEST(MergeRegions, AChainOfBarelyNarrowerChokepointsBecomesOneRegion) {
  // Every chokepoint is wider than 90 % of the regions it joins; on equal radii the first
  // region of each merged pair stays.
  HandMadeGraph g;
  std::vector<Node*> regions;
  for (int i = 0; i < 6; ++i) regions.push_back(g.region(20 * i, 0, 10));
  // Each chokepoint scores max(9.5 - 9, 9.5 - 8.5) = 1.0. The kept region keeps radius 10, so
  // every next chokepoint still scores 1.0, and the whole chain ends up in regions.front().
  for (int i = 0; i + 1 < 6; ++i) g.chokepoint(20 * i + 10, 0, 9.5, regions[i], regions[i + 1]);
  mergeRegions(g.graph);
  EXPECT_EQ(g.graph.regionNodes(), NodeSet{regions.front()});
  EXPECT_TRUE(g.graph.chokepointNodes().empty());
  EXPECT_TRUE(regions.front()->neighbours.empty());
}

// ---------------------------------------------------------------------------------------------
// Chokepoint walls

namespace {

// Two obstacles from the left and right border leave a corridor from x = 44 to 52 between the
// top and the bottom of a 96 x 64 field.
std::vector<SiteSegment> corridorField() {
  // The field is a border from (0, 0) to (95, 63) with two blocks over y from 20 to 44, one from x
  // = 0 to 44 and one from x = 52 to 95.
  return square(0, 0, 95, 63) + square(0, 20, 44, 44) + square(52, 20, 95, 44);
}

}  // namespace

TEST(ChokepointWalls, CloseThePassageFromThePointToEachSideAndCutTheFieldInTwo) {
  Obstacles field(corridorField());
  RegionGraph graph(field.arrangement);
  Node* top = graph.addRegionNode(at(48, 10), 10, Vertex());
  Node* bottom = graph.addRegionNode(at(48, 54), 10, Vertex());
  // The sides are set after the node is created, as plain fields that insertChokepointWalls reads.
  Node* door = graph.addChokepointNode(at(48, 32), 4, Vertex(), top, bottom);
  door->side1 = at(44, 32);
  door->side2 = at(52, 32);
  // Walls run from (48, 32) to each side; the chokepoint's vertex ends up kKindWalled, while the
  // vertices made where the walls meet the blocks are kKindNone.
  insertChokepointWalls(graph, field.arrangement);

  EXPECT_EQ(field.edgesColoured(Color::Wall), 2);
  EXPECT_TRUE(field.hasWall(at(48, 32), at(44, 32)));
  EXPECT_TRUE(field.hasWall(at(48, 32), at(52, 32)));
  for (auto v = field.arrangement.vertices_begin(); v != field.arrangement.vertices_end(); ++v) {
    if (v->point() == at(48, 32)) {
      EXPECT_EQ(v->data().kind, kKindWalled);
    }
    if (v->point() == at(44, 32) || v->point() == at(52, 32)) {
      EXPECT_EQ(v->data().kind, kKindNone) << "made by the walls";
    }
  }
  // The obstacle edges the walls reached are split there and stay obstacle edges.
  EXPECT_EQ(field.edgesColoured(Color::Obstacle) + 2, int(field.arrangement.number_of_edges()));

  // The walls cut the corridor in two: the top outline holds (48, 32) but neither the bottom
  // node's point nor the corner (0, 63), while the bottom outline holds both (48, 32) and (0, 63).
  const std::vector<SitePoint> above = top->get_polygon();
  const std::vector<SitePoint> below = bottom->get_polygon();
  EXPECT_NE(std::find(above.begin(), above.end(), SitePoint{48, 32}), above.end());
  EXPECT_NE(std::find(below.begin(), below.end(), SitePoint{48, 32}), below.end());
  EXPECT_EQ(std::find(above.begin(), above.end(), SitePoint{48, 54}), above.end());
  EXPECT_EQ(std::find(above.begin(), above.end(), SitePoint{0, 63}), above.end());
  EXPECT_NE(std::find(below.begin(), below.end(), SitePoint{0, 63}), below.end());
}

TEST(ChokepointWalls, AWallPieceBetweenACrossingAndAnObstacleGoesEvenWhenNeitherEndDangles) {
  Obstacles field(square(20, 20, 60, 60));
  RegionGraph graph(field.arrangement);
  Node* a = graph.addRegionNode(at(25, 50), 5, Vertex());
  Node* b = graph.addRegionNode(at(55, 50), 5, Vertex());
  Node* across = graph.addChokepointNode(at(40, 30), 10, Vertex(), a, b);
  across->side1 = at(20, 30);
  across->side2 = at(60, 30);
  // across runs along y = 30 from x = 20 to 60 and down runs along x = 50 from y = 20 to 60, so
  // their walls cross at (50, 30).
  Node* down = graph.addChokepointNode(at(50, 40), 10, Vertex(), a, b);
  down->side1 = at(50, 20);
  down->side2 = at(50, 60);
  insertChokepointWalls(graph, field.arrangement);

  // The walls cross at (50, 30). From there to the right obstacle edge and to the top one,
  // both ends are wall-made vertices: those pieces go; the pieces at the chokepoints stay.
  EXPECT_EQ(field.edgesColoured(Color::Wall), 4);
  EXPECT_TRUE(field.hasWall(at(40, 30), at(20, 30)));
  EXPECT_TRUE(field.hasWall(at(40, 30), at(50, 30)));
  EXPECT_TRUE(field.hasWall(at(50, 40), at(50, 30)));
  EXPECT_TRUE(field.hasWall(at(50, 40), at(50, 60)));
}

TEST(ChokepointWalls, AChokepointWithASingleWallKeepsNoneOfIt) {
  // Equal sides give two identical walls, a side at the point itself none: either way one
  // wall dangles from the chokepoint's point and is trimmed away with the point.
  Obstacles field(corridorField());
  // Edges are counted before any wall exists, so the later check sees only the splits.
  const std::size_t edges = field.arrangement.number_of_edges();
  RegionGraph graph(field.arrangement);
  Node* top = graph.addRegionNode(at(48, 10), 10, Vertex());
  Node* bottom = graph.addRegionNode(at(48, 54), 10, Vertex());
  Node* same = graph.addChokepointNode(at(48, 32), 4, Vertex(), top, bottom);
  // Equal sides give two identical walls; degenerate has one side at its own point and the other
  // on the bottom border y = 0.
  same->side1 = same->side2 = at(44, 32);
  Node* degenerate = graph.addChokepointNode(at(48, 5), 4, Vertex(), top, bottom);
  degenerate->side1 = at(48, 5);
  degenerate->side2 = at(48, 0);
  insertChokepointWalls(graph, field.arrangement);
  EXPECT_EQ(field.edgesColoured(Color::Wall), 0);
  // The wall to (44, 32) splits the block edge at x = 44 and the wall to (48, 0) splits the border
  // edge at y = 0: one extra edge each.
  EXPECT_EQ(field.arrangement.number_of_edges(), edges + 2) << "the obstacle edges the walls reached stay split";
  for (auto v = field.arrangement.vertices_begin(); v != field.arrangement.vertices_end(); ++v) {
    EXPECT_NE(v->point(), at(48, 32));
    EXPECT_NE(v->point(), at(48, 5));
  }
}

TEST(ChokepointWalls, WithoutChokepointsOnlyTheKindsChange) {
  Obstacles field(corridorField());
  const std::size_t edges = field.arrangement.number_of_edges();
  const std::size_t vertices = field.arrangement.number_of_vertices();
  RegionGraph graph(field.arrangement);
  graph.addRegionNode(at(48, 10), 10, Vertex());
  // insert_point adds an isolated vertex with no kind; afterwards it reads kKindWalled while every
  // obstacle vertex reads kKindObstacle, and the edge count does not change.
  CGAL::insert_point(field.arrangement, at(70, 10));  // a stray vertex of no kind
  insertChokepointWalls(graph, field.arrangement);
  EXPECT_EQ(field.arrangement.number_of_edges(), edges);
  EXPECT_EQ(field.arrangement.number_of_vertices(), vertices + 1);
  for (auto v = field.arrangement.vertices_begin(); v != field.arrangement.vertices_end(); ++v) {
    EXPECT_EQ(v->data().kind, v->point() == at(70, 10) ? kKindWalled : kKindObstacle);
  }
}

TEST(ChokepointWalls, RemovingAChokepointNodeAfterwardsRemovesItsWalls) {
  Obstacles field(corridorField());
  RegionGraph graph(field.arrangement);
  Node* top = graph.addRegionNode(at(48, 10), 10, Vertex());
  Node* bottom = graph.addRegionNode(at(48, 54), 10, Vertex());
  Node* door = graph.addChokepointNode(at(48, 32), 4, Vertex(), top, bottom);
  door->side1 = at(44, 32);
  door->side2 = at(52, 32);
  insertChokepointWalls(graph, field.arrangement);
  // Removing the node also removes its walls and its vertex at (48, 32), and unlinks it from top
  // and bottom.
  graph.removeChokepointNode(door);
  EXPECT_EQ(field.edgesColoured(Color::Wall), 0);
  for (auto v = field.arrangement.vertices_begin(); v != field.arrangement.vertices_end(); ++v) {
    EXPECT_NE(v->point(), at(48, 32));
  }
  EXPECT_TRUE(top->neighbours.empty());
}

// ---------------------------------------------------------------------------------------------
// Result objects

TEST(RegionResults, OutlinesAndSidesBecomePixelsTruncatedTowardZero) {
  // The results go into the global sets, so the test resets them before and after.
  resetTerrainResults();
  // On the left is a quadrilateral with non-integer corners, and on the right a square over x from
  // 20 to 30.
  Obstacles field(ring({{2.49, 3.0}, {-0.2, 7.5}, {-4, -4}, {9, -4}}) + square(20, -4, 30, 10));
  RegionGraph graph(field.arrangement);
  Node* left = graph.addRegionNode(at(2, 0), 3, Vertex());
  Node* right = graph.addRegionNode(at(25, 0), 3, Vertex());
  Node* between = graph.addChokepointNode(at(15, 0), 1, Vertex(), left, right);
  between->side1 = at(10.99, -0.01);
  between->side2 = at(20, 1.5);
  NodeResults results;
  // results maps each graph node to the object made for it; the three steps run in this order:
  // regions, then chokepoints, then links.
  createRegions(graph, results);
  createChokepoints(graph, results);
  linkRegionsToChokepoints(graph, results);

  ASSERT_EQ(regions.size(), 2u);
  ASSERT_EQ(chokepoints.size(), 1u);
  RegionImpl* leftRegion = results.regionOf.at(left);
  RegionImpl* rightRegion = results.regionOf.at(right);
  EXPECT_EQ(*regions.begin(), leftRegion) << "made in the order of the region nodes";
  const std::vector<BWAPI::Position>& outline = leftRegion->getPolygon().outline();
  // Outline points are scaled by 8 and truncated toward zero: (2.49, 3) gives (19.92, 24), which
  // becomes (19, 24); (-0.2, 7.5) gives (-1.6, 60), which becomes (-1, 60), not -2; (-4, -4) gives
  // (-32, -32).
  EXPECT_NE(std::find(outline.begin(), outline.end(), BWAPI::Position(19, 24)), outline.end());
  EXPECT_NE(std::find(outline.begin(), outline.end(), BWAPI::Position(-1, 60)), outline.end());
  EXPECT_NE(std::find(outline.begin(), outline.end(), BWAPI::Position(-32, -32)), outline.end());
  EXPECT_GT(leftRegion->getPolygon().area(), 0.0);

  const ChokepointImpl* chokepoint = results.chokepointOf.at(between);
  EXPECT_EQ(chokepoint->getRegions(),
            std::make_pair(static_cast<Region*>(leftRegion), static_cast<Region*>(rightRegion)));
  // The sides use the same rule: (10.99, -0.01) gives (87.92, -0.08), which becomes (87, 0), and
  // (20, 1.5) gives (160, 12).
  EXPECT_EQ(chokepoint->getSides(), std::make_pair(BWAPI::Position(87, 0), BWAPI::Position(160, 12)));
  EXPECT_EQ(leftRegion->getChokepoints(), std::set<Chokepoint*>{*chokepoints.begin()});
  EXPECT_EQ(rightRegion->getChokepoints(), std::set<Chokepoint*>{*chokepoints.begin()});
  resetTerrainResults();
}
