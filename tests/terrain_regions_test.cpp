#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "sim/MapData.h"
#include "sim/SimGame.h"
#include "support/TerrainBaseChecks.h"
#include "support/TerrainLogCapture.h"
#include "support/TerrainRegionChecks.h"
#include "support/TerrainSkeleton.h"
#include "terrain/RegionGraph.h"
#include "terrain/RegionMerging.h"
#include "terrain/RegionNodes.h"
#include "terrain/ResultArena.h"
#include "terrain/Terrain.h"
#include "terrain/TerrainAnalysis.h"
#include "terrain/TerrainArrangement.h"
#include "terrain/TerrainState.h"
#include "tools/GeneratedMaps.h"
#include "util/TheGame.h"

using namespace ZEMT;
using testing_support::TerrainLogCapture;

namespace {

using Vertex = Arrangement::Vertex_handle;

ExactPoint at(double x, double y) { return ExactPoint(x, y); }

// The segments between consecutive points.
std::vector<ExactSegment> polyline(const std::vector<ExactPoint>& points) {
  std::vector<ExactSegment> segments;
  for (std::size_t i = 0; i + 1 < points.size(); ++i) segments.emplace_back(points[i], points[i + 1]);
  return segments;
}

std::vector<ExactSegment> operator+(std::vector<ExactSegment> a, const std::vector<ExactSegment>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A hand-made skeleton: obstacle sites, then Voronoi segments and isolated Voronoi points,
// coloured as the pipeline colours them; every Voronoi vertex has radius `radius` until set.
struct Skeleton {
  Arrangement arrangement;
  My_observer observer{arrangement};
  RegionGraph graph{arrangement};
  NearestObstacleMap nearest;
  RadiusMap radii;

  Skeleton(const std::vector<SiteSegment>& obstacles, const std::vector<ExactSegment>& voronoi,
           const std::vector<ExactPoint>& isolated = {}, double radius = 10.0) {
    insertObstacles(arrangement, obstacles);
    markObstacles(arrangement);
    insertVoronoiSegments(arrangement, voronoi, std::vector<Polygon>());
    for (const ExactPoint& p : isolated) CGAL::insert_point(arrangement, p);
    markVoronoi(arrangement);
    for (auto v = arrangement.vertices_begin(); v != arrangement.vertices_end(); ++v) {
      if (v->data().kind == kKindVoronoi) v->data().radius = radius;
    }
  }

  Vertex vertexAt(double x, double y) {
    for (auto v = arrangement.vertices_begin(); v != arrangement.vertices_end(); ++v) {
      if (v->point() == at(x, y)) return v;
    }
    ADD_FAILURE() << "no vertex at " << x << "," << y;
    return Vertex();
  }
  void setRadius(double x, double y, double radius) { vertexAt(x, y)->data().radius = radius; }

  void identify(const ObstacleSideSearch& search = {}) {
    identifyRegionNodes(arrangement, graph);
    identifyChokepointNodes(graph, radii, nearest, search);
  }

  std::vector<ExactPoint> regionPoints() const {
    std::vector<ExactPoint> points;
    for (const Node* node : graph.regionNodes()) points.push_back(node->point);
    std::sort(points.begin(), points.end(), ExactPointLess());
    return points;
  }
  // Each chokepoint node: its point and its two region nodes' points.
  std::vector<std::tuple<ExactPoint, ExactPoint, ExactPoint>> chokepoints() const {
    std::vector<std::tuple<ExactPoint, ExactPoint, ExactPoint>> found;
    for (const Node* node : graph.chokepointNodes()) {
      EXPECT_EQ(node->neighbours.size(), 2u);
      if (node->neighbours.size() != 2) continue;
      ExactPoint a = node->firstNeighbour()->point;
      ExactPoint b = node->otherNeighbour(node->firstNeighbour())->point;
      if (ExactPointLess()(b, a)) std::swap(a, b);
      found.emplace_back(node->point, a, b);
    }
    return found;
  }
};

// A straight chain of Voronoi vertices every 5 walk tiles from x = 20 to x = 80 at y = 32.
std::vector<ExactPoint> chainPoints(double from = 20, double to = 80) {
  std::vector<ExactPoint> points;
  for (double x = from; x <= to; x += 5) points.push_back(at(x, 32));
  return points;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The skeleton the node passes start from

TEST(CuttingTheSkeletonLoose, KeepsAVoronoiVertexThatLosesItsLastEdgeWhicheverWayTheEdgesRun) {
  // A field without obstacles: its skeleton is an X from the middle to the four corners.
  const std::vector<SiteSegment> border = {{{0, 0}, {0, 63}}, {{0, 63}, {63, 63}}, {{63, 63}, {63, 0}}, {{63, 0}, {0, 0}}};
  const ExactPoint corners[] = {at(63, 0), at(0, 0), at(0, 63), at(63, 63)};
  // Every choice of direction for the four pieces.
  for (int outwards = 0; outwards < 16; ++outwards) {
    std::vector<ExactSegment> x;
    for (int i = 0; i < 4; ++i) {
      x.push_back((outwards >> i & 1) != 0 ? ExactSegment(at(31.5, 31.5), corners[i])
                                           : ExactSegment(corners[i], at(31.5, 31.5)));
    }
    Skeleton skeleton(border, x);
    RadiusMap radii;
    radii[at(31.5, 31.5)] = 31.5;
    pruneVoronoiGraph(skeleton.arrangement, radii, [](const ExactPoint&) { return 0.0; });
    std::vector<ExactPoint> left;
    for (auto v = skeleton.arrangement.vertices_begin(); v != skeleton.arrangement.vertices_end(); ++v) {
      if (v->data().kind != kKindVoronoi) continue;
      left.push_back(v->point());
      EXPECT_TRUE(v->is_isolated());
    }
    EXPECT_EQ(left, std::vector<ExactPoint>{at(31.5, 31.5)}) << "directions " << outwards;
  }
}

// ---------------------------------------------------------------------------------------------
// Region nodes

TEST(IdentifyRegionNodes, AChainVertexIsARegionNodeWhenWiderThan16AndThanEverythingWithinItsRadius) {
  struct Case {
    double radius;
    double otherX, otherRadius;  // another chain vertex's radius (x = 0: none)
    bool regionNode;
  };
  const Case cases[] = {
      {16.0, 0, 0, false},    // not above 16
      {17.0, 0, 0, true},
      {16.5, 35, 16.5, false},  // as wide, 15 tiles away
      {17.0, 30, 17.0, false},  // as wide, at the step that reaches 17 tiles
      {17.0, 25, 17.5, true},   // wider, but beyond the walk
      {17.0, 65, 16.9, true},   // narrower
  };
  for (const Case& c : cases) {
    Skeleton skeleton({}, polyline(chainPoints()));
    skeleton.setRadius(50, 32, c.radius);
    if (c.otherX != 0) skeleton.setRadius(c.otherX, 32, c.otherRadius);
    identifyRegionNodes(skeleton.arrangement, skeleton.graph);
    const std::vector<ExactPoint> expected =
        c.regionNode ? std::vector<ExactPoint>{at(20, 32), at(50, 32), at(80, 32)}
                     : std::vector<ExactPoint>{at(20, 32), at(80, 32)};
    EXPECT_EQ(skeleton.regionPoints(), expected) << c.radius << " " << c.otherX;
    EXPECT_EQ(skeleton.vertexAt(50, 32)->data().hasNode, c.regionNode);
  }
}

TEST(IdentifyRegionNodes, AWalkThatTurnsBackAtADeadEndAndReachesTheVertexItselfRejectsIt) {
  Skeleton skeleton({}, polyline(chainPoints(40, 100)));
  skeleton.setRadius(50, 32, 25);  // the leaf at 40 is 10 tiles away: back at 50 after 20
  identifyRegionNodes(skeleton.arrangement, skeleton.graph);
  EXPECT_EQ(skeleton.regionPoints(), (std::vector<ExactPoint>{at(40, 32), at(100, 32)}));
}

TEST(IdentifyRegionNodes, LeavesBranchingPointsAndIsolatedVerticesAreRegionNodesWhateverTheirRadius) {
  // A T: a branching point at (50, 32) with three leaves, and an isolated vertex.
  Skeleton skeleton({}, polyline(chainPoints()) + polyline({at(50, 32), at(50, 40), at(50, 50)}), {at(90, 90)}, 2.0);
  identifyRegionNodes(skeleton.arrangement, skeleton.graph);
  EXPECT_EQ(skeleton.regionPoints(),
            (std::vector<ExactPoint>{at(20, 32), at(50, 32), at(50, 50), at(80, 32), at(90, 90)}));
  for (const Node* node : skeleton.graph.regionNodes()) {
    EXPECT_EQ(node->radius, 2.0);
    EXPECT_TRUE(node->vertex->data().hasNode);
  }
}

// ---------------------------------------------------------------------------------------------
// Chokepoint nodes

TEST(IdentifyChokepointNodes, PutsOneAtTheNarrowestVertexOfEachChainWithItsObstaclePoints) {
  Skeleton skeleton({}, polyline(chainPoints()));
  skeleton.setRadius(50, 32, 20);  // a region node in the middle
  skeleton.setRadius(35, 32, 6);
  skeleton.setRadius(65, 32, 7);
  skeleton.nearest[at(35, 32)] = {at(35, 38), at(35, 26)};
  skeleton.nearest[at(65, 32)] = {at(66, 38), at(65, 25), at(64, 39)};
  skeleton.identify();
  EXPECT_EQ(skeleton.chokepoints(), (std::vector<std::tuple<ExactPoint, ExactPoint, ExactPoint>>{
                                        {at(35, 32), at(20, 32), at(50, 32)}, {at(65, 32), at(50, 32), at(80, 32)}}));
  const Node* left = skeleton.graph.regionNodeAt(at(20, 32))->firstNeighbour();
  const Node* right = skeleton.graph.regionNodeAt(at(80, 32))->firstNeighbour();
  EXPECT_EQ(left->radius, 6);
  // Two points: in set order. More: the two farthest apart, the first such pair in set order.
  EXPECT_EQ(std::make_pair(left->side1, left->side2), std::make_pair(at(35, 26), at(35, 38)));
  EXPECT_EQ(std::make_pair(right->side1, right->side2), std::make_pair(at(64, 39), at(65, 25)));
}

TEST(IdentifyChokepointNodes, OfTwoEquallyNarrowVerticesTheLexicographicallySmallerIsTheChokepoint) {
  Skeleton skeleton({}, polyline(chainPoints()));
  skeleton.setRadius(40, 32, 6);
  skeleton.setRadius(30, 32, 6);
  skeleton.nearest[at(30, 32)] = {at(30, 26), at(30, 38)};
  skeleton.identify();
  ASSERT_EQ(skeleton.chokepoints().size(), 1u);
  EXPECT_EQ(std::get<0>(skeleton.chokepoints()[0]), at(30, 32));
}

TEST(IdentifyChokepointNodes, AChainNarrowestAtARegionNodeMergesItIntoTheWiderNeighbour) {
  Skeleton skeleton({}, polyline(chainPoints()));
  skeleton.setRadius(50, 32, 20);
  skeleton.setRadius(20, 32, 5);  // the leaf is the chain's narrowest vertex
  skeleton.setRadius(65, 32, 7);
  skeleton.nearest[at(65, 32)] = {at(65, 25), at(65, 39)};
  skeleton.identify();
  EXPECT_EQ(skeleton.regionPoints(), (std::vector<ExactPoint>{at(50, 32), at(80, 32)}));
  EXPECT_EQ(skeleton.chokepoints(),
            (std::vector<std::tuple<ExactPoint, ExactPoint, ExactPoint>>{{at(65, 32), at(50, 32), at(80, 32)}}));
}

TEST(IdentifyChokepointNodes, EveryChainNarrowestAtTheSameRegionNodeMergesItsRegionIntoIt) {
  // Three chains from three leaves meet at a branching point narrower than all of them: each
  // chain is narrowest there, so the chokepoint node made at that point for the first chain is
  // the one the other two find too; their regions merge all the same, into one region.
  const ExactPoint centre = at(50, 32);
  Skeleton skeleton({}, polyline({at(20, 32), at(35, 32), centre}) + polyline({centre, at(65, 32), at(80, 32)}) +
                            polyline({centre, at(50, 47), at(50, 62)}),
                    {}, 12.0);
  skeleton.setRadius(50, 32, 10);
  for (const auto& [x, y] : {std::pair{20, 32}, {80, 32}, {50, 62}}) skeleton.setRadius(x, y, 20);
  skeleton.identify();
  EXPECT_EQ(skeleton.graph.regionNodes().size(), 1u);
  EXPECT_TRUE(skeleton.chokepoints().empty());
}

TEST(IdentifyChokepointNodes, AChainBackToItsOwnRegionNodeOrNoChainAtAllMakesNothing) {
  // A region node at a branching point with a loop and a tail, and an isolated vertex.
  const std::vector<ExactPoint> loop = {at(50, 50), at(60, 50), at(60, 60), at(50, 60), at(50, 50)};
  const std::vector<ExactPoint> tail = {at(50, 50), at(40, 50), at(30, 50), at(20, 50)};
  Skeleton skeleton({}, polyline(loop) + polyline(tail), {at(90, 90)});
  skeleton.setRadius(50, 50, 12);
  skeleton.setRadius(40, 50, 5);
  skeleton.setRadius(60, 60, 4);
  skeleton.nearest[at(40, 50)] = {at(40, 45), at(40, 55)};
  skeleton.identify();
  EXPECT_EQ(skeleton.regionPoints(), (std::vector<ExactPoint>{at(20, 50), at(50, 50), at(90, 90)}));
  EXPECT_EQ(skeleton.chokepoints(),
            (std::vector<std::tuple<ExactPoint, ExactPoint, ExactPoint>>{{at(40, 50), at(20, 50), at(50, 50)}}));
}

TEST(IdentifyChokepointNodes, WalksFollowOnlySkeletonEdgesNeverAnObstacleOutline) {
  // Two skeleton chains start on the same obstacle edge (x = 30), 5 tiles apart. Along the
  // obstacle edge the two would form a chain of their own, narrowest at one end, and merge.
  const std::vector<SiteSegment> square = {{{10, 10}, {30, 10}}, {{30, 10}, {30, 30}}, {{30, 30}, {10, 30}},
                                           {{10, 30}, {10, 10}}};
  Skeleton skeleton(square, polyline({at(30, 20), at(40, 20), at(50, 20), at(60, 20)}) +
                                polyline({at(30, 25), at(40, 26), at(50, 27), at(60, 27)}));
  ASSERT_EQ(skeleton.vertexAt(30, 20)->degree(), 3u) << "two obstacle edges and one skeleton edge";
  skeleton.setRadius(30, 20, 12);
  skeleton.setRadius(30, 25, 12);
  skeleton.setRadius(40, 20, 6);
  skeleton.setRadius(40, 26, 7);
  skeleton.nearest[at(40, 20)] = {at(40, 14), at(40, 26)};
  skeleton.nearest[at(40, 26)] = {at(40, 19), at(40, 33)};
  skeleton.identify();
  EXPECT_EQ(skeleton.regionPoints(), (std::vector<ExactPoint>{at(30, 20), at(30, 25), at(60, 20), at(60, 27)}));
  EXPECT_EQ(skeleton.chokepoints(), (std::vector<std::tuple<ExactPoint, ExactPoint, ExactPoint>>{
                                        {at(40, 20), at(30, 20), at(60, 20)}, {at(40, 26), at(30, 25), at(60, 27)}}));
}

TEST(IdentifyChokepointNodes, AWalkThatFindsNoNodeStopsAfterTwiceTheEdgesAndMakesNothing) {
  TerrainLogCapture log;
  Skeleton skeleton({}, polyline({at(20, 20), at(40, 20), at(40, 40), at(20, 40), at(20, 20)}));
  // A region node whose vertex is not marked: the walks round the ring never meet a node.
  skeleton.graph.addRegionNode(at(20, 20), 10, skeleton.vertexAt(20, 20));
  identifyChokepointNodes(skeleton.graph, skeleton.radii, skeleton.nearest, {});
  EXPECT_TRUE(skeleton.graph.chokepointNodes().empty());
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"Identifying Chokepoint Nodes",
                                                   "error: a walk from (20.000000,20.000000) stopped after 9 steps",
                                                   "error: a walk from (20.000000,20.000000) stopped after 9 steps"}));
}

TEST(IdentifyChokepointNodes, ANarrowestVertexWithoutRecordedObstaclePointsGetsTheSearchedSidesOrNoChokepoint) {
  const auto searched = [](const ExactPoint& p) -> std::optional<std::pair<ExactPoint, ExactPoint>> {
    return std::make_pair(ExactPoint(p.x(), p.y() - 5), ExactPoint(p.x(), p.y() + 5));
  };
  const auto nothing = [](const ExactPoint&) -> std::optional<std::pair<ExactPoint, ExactPoint>> {
    return std::nullopt;
  };
  struct Case {
    const char* name;
    ObstacleSideSearch search;
    bool chokepoint;
  };
  const Case cases[] = {{"search", searched, true}, {"search finds none", nothing, false}, {"no search", {}, false}};
  for (const Case& c : cases) {
    Skeleton skeleton({}, polyline(chainPoints()));
    skeleton.setRadius(35, 32, 6);  // no entry in the nearest-obstacle map
    skeleton.identify(c.search);
    EXPECT_EQ(skeleton.regionPoints(), (std::vector<ExactPoint>{at(20, 32), at(80, 32)})) << c.name;
    ASSERT_EQ(skeleton.graph.chokepointNodes().size(), c.chokepoint ? 1u : 0u) << c.name;
    if (c.chokepoint) {
      const Node* node = *skeleton.graph.chokepointNodes().begin();
      EXPECT_EQ(std::make_pair(node->side1, node->side2), std::make_pair(at(35, 27), at(35, 37)));
    } else {
      EXPECT_TRUE(skeleton.graph.regionNodeAt(at(20, 32))->neighbours.empty()) << c.name;
    }
  }
}

TEST(NearestObstacleSides, AreTheNearestObstaclePointAndTheNearestOneFacingAwayFromIt) {
  const std::vector<SiteSegment> corridor = {{{0, 10}, {100, 10}}, {{100, 30}, {0, 30}}, {{0, 0}, {0, 40}}};
  const auto sides = [&](double x, double y) { return nearestObstacleSides(corridor, at(x, y)); };
  EXPECT_EQ(sides(50, 20), std::make_optional(std::make_pair(at(50, 10), at(50, 30))));
  EXPECT_EQ(sides(50, 27), std::make_optional(std::make_pair(at(50, 30), at(50, 10))));
  EXPECT_EQ(sides(3, 20), std::make_optional(std::make_pair(at(0, 20), at(0, 20)))) << "nothing faces away";
  std::vector<SiteSegment> oneWall;
  oneWall.push_back(SiteSegment{{0, 10}, {100, 10}});
  EXPECT_EQ(nearestObstacleSides(oneWall, at(50, 20)), std::make_optional(std::make_pair(at(50, 10), at(50, 10))));
  EXPECT_EQ(nearestObstacleSides({}, at(50, 20)), std::nullopt);
}

// ---------------------------------------------------------------------------------------------
// Whole analyses of small hand-made maps

namespace {

constexpr int kRoomWalkTiles = 80;
constexpr int kDividerWalkTiles = 32;
constexpr int kMapWalkHeight = 96;

// Rooms of 80 x 96 walk tiles in a row, each pair divided by a wall 32 tiles thick with a
// door that is narrowest (12 tiles) in the wall's middle and widens towards both rooms.
Sim::MapData roomsInARow(int rooms) {
  const int walkWidth = rooms * kRoomWalkTiles + (rooms - 1) * kDividerWalkTiles;
  Sim::MapData map = Sim::MapData::grid(walkWidth / 4, kMapWalkHeight / 4);
  for (int x = 0; x < walkWidth; ++x) {
    const int inPeriod = x % (kRoomWalkTiles + kDividerWalkTiles);
    if (inPeriod < kRoomWalkTiles) continue;
    const int fromMiddle = std::abs(inPeriod - kRoomWalkTiles - kDividerWalkTiles / 2);
    const int halfDoor = 6 + fromMiddle / 2;
    for (int y = 0; y < kMapWalkHeight; ++y) {
      if (std::abs(y - kMapWalkHeight / 2) >= halfDoor) map.walkable[std::size_t(y) * walkWidth + x] = 0;
    }
  }
  return map;
}

// An open room of 128 x 128 walk tiles with a square pillar of 20 x 20 walk tiles whose
// top-left corner is at (x, y).
Sim::MapData roomWithPillar(int x0, int y0) {
  Sim::MapData map = Sim::MapData::grid(32, 32);
  for (int x = x0; x < x0 + 20; ++x) {
    for (int y = y0; y < y0 + 20; ++y) map.walkable[std::size_t(y) * 128 + x] = 0;
  }
  return map;
}

// Runs the whole analysis on the map; the results are in the result sets.
void analyse(Sim::MapData map) {
  Sim::SimGame game(std::move(map));
  theGame = &game;
  captureMapInfo();
  runTerrainAnalysis();
  theGame = nullptr;
}

// The door centres between rooms, in pixels: the middle of each wall, half-way up.
BWAPI::Position doorCentre(int door) {
  return {(kRoomWalkTiles + door * (kRoomWalkTiles + kDividerWalkTiles) + kDividerWalkTiles / 2) * 8,
          kMapWalkHeight / 2 * 8};
}

}  // namespace

TEST(RegionsOfSmallMaps, AnAllWalkableMapIsOneRegionWithoutChokepoints) {
  // Its skeleton is an X from the middle to the four corners; cut loose from the corners, the
  // middle stays as an isolated vertex and becomes the region node.
  analyse(Sim::MapData::grid(32, 32));
  ASSERT_EQ(regions.size(), 1u);
  EXPECT_TRUE(chokepoints.empty());
  const Region* region = *regions.begin();
  EXPECT_TRUE(region->getChokepoints().empty());
  EXPECT_NEAR(region->getPolygon().area(), 127.0 * 8 * 127.0 * 8, 1.0) << "the map's border";
  EXPECT_EQ(region->getCenter(), BWAPI::Position(508, 508));
  EXPECT_EQ(testing_support::checkRegionsAndChokepoints().problems, "");
}

TEST(RegionsOfSmallMaps, RoomsInARowAreOneRegionEachWithAChokepointInEveryDoor) {
  for (int rooms : {2, 3}) {
    analyse(roomsInARow(rooms));
    ASSERT_EQ(int(regions.size()), rooms);
    ASSERT_EQ(int(chokepoints.size()), rooms - 1);
    // Regions and chokepoints come in creation order; match them to the rooms and doors by
    // position.
    std::vector<const Region*> byRoom(regions.begin(), regions.end());
    std::sort(byRoom.begin(), byRoom.end(), [](const Region* a, const Region* b) {
      return a->getCenter().x < b->getCenter().x;
    });
    std::vector<const Chokepoint*> byDoor(chokepoints.begin(), chokepoints.end());
    std::sort(byDoor.begin(), byDoor.end(), [](const Chokepoint* a, const Chokepoint* b) {
      return a->getCenter().x < b->getCenter().x;
    });
    for (int room = 0; room < rooms; ++room) {
      const int roomLeftPx = room * (kRoomWalkTiles + kDividerWalkTiles) * 8;
      const BWAPI::Position centre = byRoom[room]->getCenter();
      EXPECT_GT(centre.x, roomLeftPx) << rooms << " rooms, room " << room;
      EXPECT_LT(centre.x, roomLeftPx + kRoomWalkTiles * 8 + kDividerWalkTiles * 4) << rooms << " rooms, room " << room;
    }
    for (int door = 0; door + 1 < rooms; ++door) {
      const Chokepoint* chokepoint = byDoor[door];
      const BWAPI::Position centre = doorCentre(door);
      EXPECT_LE(std::abs(chokepoint->getCenter().x - centre.x), 16) << rooms << " rooms, door " << door;
      EXPECT_LE(std::abs(chokepoint->getCenter().y - centre.y), 16) << rooms << " rooms, door " << door;
      // The sides are on the door's two jambs, about 12 walk tiles apart.
      const auto [top, bottom] = std::minmax(chokepoint->getSides().first.y, chokepoint->getSides().second.y);
      EXPECT_LT(top, centre.y);
      EXPECT_GT(bottom, centre.y);
      EXPECT_NEAR(chokepoint->getWidth(), 10 * 8, 3 * 8) << rooms << " rooms, door " << door;
      const std::set<const Region*> joined = {chokepoint->getRegions().first, chokepoint->getRegions().second};
      EXPECT_EQ(joined, (std::set<const Region*>{byRoom[door], byRoom[door + 1]})) << rooms << " rooms, door " << door;
    }
    EXPECT_EQ(byRoom.front()->getChokepoints().size(), 1u);
    EXPECT_EQ(byRoom.back()->getChokepoints().size(), 1u);
    const testing_support::RegionCheck check = testing_support::checkRegionsAndChokepoints();
    EXPECT_EQ(check.problems, "") << rooms << " rooms";
    EXPECT_EQ(check.concaveCentresOutside, 0) << rooms << " rooms";
  }
}

TEST(RegionsOfSmallMaps, ARoomWithAPillarStaysOneRegion) {
  // Left of the middle, and near a corner, where the passage round it is narrow: the way
  // round joins the region to itself and makes no chokepoint.
  for (const auto& [x, y] : {std::pair{30, 50}, std::pair{16, 16}}) {
    analyse(roomWithPillar(x, y));
    ASSERT_EQ(polygons.size(), 1u) << "the pillar is an obstacle";
    EXPECT_EQ(regions.size(), 1u) << x << "," << y;
    EXPECT_TRUE(chokepoints.empty()) << x << "," << y;
    EXPECT_EQ(testing_support::checkRegionsAndChokepoints().problems, "") << x << "," << y;
  }
}

TEST(RegionsOfSmallMaps, EveryRegionNodeLogsItsOutlineCallAndNoErrors) {
  TerrainLogCapture log;
  analyse(roomsInARow(3));
  int outlineCalls = 0;
  for (const std::string& line : log.lines()) {
    outlineCalls += line.starts_with("calling get_polygon from a node at position (");
    EXPECT_FALSE(line.starts_with("error")) << line;
  }
  EXPECT_EQ(outlineCalls, 3);
}

// ---------------------------------------------------------------------------------------------
// Walls across the whole map (tools/GeneratedMaps.h)

TEST(RegionsOfWalledMaps, DiagonalWallsAcrossTheMapPassTheSurveysChecksAndKeepTheStartsJoined) {
  for (const Tools::WallPattern walls : {Tools::WallPattern{8, 1}, Tools::WallPattern{16, 2}, Tools::WallPattern{24, 1}}) {
    SCOPED_TRACE(testing::Message() << "spacing " << walls.spacing << ", width " << walls.width);
    analyse(Tools::generatedWallMap(Tools::TerrainKind::Diagonals, 128, walls));
    EXPECT_EQ(testing_support::checkRegionsAndChokepoints().problems, "");
    EXPECT_EQ(testing_support::checkBaseLocations(), "");
    // The corridors between the walls lead from one start's cleared base to the other's.
    ASSERT_EQ(startBaseLocations.size(), 2u);
    BaseLocation* first = *startBaseLocations.begin();
    BaseLocation* second = *std::next(startBaseLocations.begin());
    EXPECT_GT(first->getGroundDistance(second), 0.0);
    ASSERT_NE(first->getRegion(), nullptr);
    EXPECT_TRUE(first->getRegion()->isReachable(second->getRegion()));
  }
}

// ---------------------------------------------------------------------------------------------
// Real maps

TEST(RegionsOfRealMaps, EveryChokepointJoinsTwoRegionsThatListItAndEveryOutlineReachesItsCentre) {
  for (const std::string& name : testing_support::skeletonMaps()) {
    analyse(Sim::MapData::read(testing_support::realMap(name + ".map")));
    EXPECT_GT(regions.size(), 5u) << name;
    EXPECT_GT(chokepoints.size(), 5u) << name;
    const testing_support::RegionCheck check = testing_support::checkRegionsAndChokepoints();
    EXPECT_EQ(check.problems, "") << name;
    for (const Chokepoint* chokepoint : chokepoints) {
      EXPECT_GT(chokepoint->getWidth(), 0.0) << name;
    }
    for (const Region* region : regions) EXPECT_GT(region->getPolygon().area(), 0.0) << name;
  }
}

TEST(RegionsOfRealMaps, TheResultsDoNotDependOnWhereTheHeapPutsThings) {
  const auto describeResults = [] {
    analyse(Sim::MapData::read(testing_support::realMap("iccup-plasma.map")));
    std::vector<std::vector<BWAPI::Position>> outlines;
    for (const Region* region : regions) outlines.push_back(region->getPolygon().outline());
    std::vector<std::pair<BWAPI::Position, BWAPI::Position>> sides;
    for (const Chokepoint* chokepoint : chokepoints) sides.push_back(chokepoint->getSides());
    return std::make_pair(outlines, sides);
  };
  const auto first = describeResults();
  std::vector<std::unique_ptr<char[]>> blocks;
  std::mt19937 random(5);
  for (int i = 0; i < 20000; ++i) blocks.emplace_back(new char[random() % 3000 + 16]);
  for (std::size_t i = 0; i < blocks.size(); i += 2) blocks[i].reset();
  EXPECT_EQ(describeResults(), first);
}

// Electric Circuit's analysis needs the most of the terrain's arenas of all real maps (24 kB
// of region nodes, 17 kB of results in a 64-bit build); ORVANDEL_ALL_MAPS=1 checks every map.
TEST(RegionsOfRealMaps, TheAnalysisWithTheLargestNeedFillsAtMostATenthOfEachArena) {
  const char* all = std::getenv("ORVANDEL_ALL_MAPS");
  const std::vector<std::string> names = all != nullptr && std::string(all) == "1"
                                             ? testing_support::skeletonMaps()
                                             : std::vector<std::string>{"electric-circuit"};
  for (const std::string& name : names) {
    // The region graph's passes as the analysis runs them.
    const testing_support::VoronoiRun run(testing_support::obstaclesOfMap(name));
    testing_support::SkeletonArrangement skeleton(run, false);
    RegionGraph graph(skeleton.arrangement);
    pruneVoronoiGraph(skeleton.arrangement, run.radii, run.clearance());
    identifyRegionNodes(skeleton.arrangement, graph);
    identifyChokepointNodes(graph, run.radii, run.nearest,
                            [&run](const ExactPoint& p) { return nearestObstacleSides(run.sites, p); });
    mergeRegions(graph);
    EXPECT_GT(graph.regionNodes().size(), 5u) << name;
    EXPECT_LE(graph.nodeArena().peakBytes() * 10, graph.nodeArena().reservedBytes()) << name;
    EXPECT_EQ(graph.nodeArena().heapBlocks(), 0u) << name;

    analyse(Sim::MapData::read(testing_support::realMap(name + ".map")));
    EXPECT_GT(regions.size(), 5u) << name;
    EXPECT_LE(resultArena().peakBytes() * 10, resultArena().reservedBytes()) << name;
    EXPECT_EQ(resultArena().heapBlocks(), 0u) << name;
  }
}
