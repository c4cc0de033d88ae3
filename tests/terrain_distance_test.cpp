/*
 * Tests the terrain distance routines by checking them against a textbook Dijkstra on random grids
 * with fixed seeds, and against hand-traced values on small grids. They cover walk-distance maps
 * from a point or a rectangle, distances at chosen targets, ground distances over tiles, region
 * reachability, union-find roots, border clearance and the reusable WalkSearchGrid. Several
 * routines read globals (tileWalkability, rawWalkability, regionMap, theGame). Each test that uses
 * one sets it first, and most reset it afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <queue>
#include <random>
#include <tuple>
#include <vector>

#include "host/Position.h"
#include "host/TilePosition.h"
#include "sim/MapData.h"
#include "sim/SimGame.h"
#include "terrain/AnalysisHelpers.h"
#include "terrain/DistanceMaps.h"
#include "terrain/Polygon.h"
#include "terrain/RegionImpl.h"
#include "terrain/TerrainState.h"
#include "util/Grid2D.h"
#include "util/TheGame.h"

using BWAPI::Position;
using BWAPI::TilePosition;
using namespace ZEMT;

namespace {

// A plain grid of cell values, row by row, for the reference searches.
struct Cells {
  int width = 0;
  int height = 0;
  std::vector<int> values;

  // Values are stored row by row at y * width + x, all set to value; at() checks no bounds, so
  // callers test inside() before reading a neighbour.
  Cells(int w, int h, int value) : width(w), height(h), values(std::size_t(w) * h, value) {}
  int& at(int x, int y) { return values[std::size_t(y) * width + x]; }
  int at(int x, int y) const { return values[std::size_t(y) * width + x]; }
  bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

// Copies nonzero cells as true into the column-major Grid2D, which the library routines read as
// column(x)[y].
Grid2D<bool> gridOf(const Cells& passable) {
  Grid2D<bool> grid(passable.width, passable.height);
  for (int x = 0; x < passable.width; ++x)
    for (int y = 0; y < passable.height; ++y) grid.column(x)[y] = passable.at(x, y) != 0;
  return grid;
}

// Each cell is open with probability openShare on its own; this uses width * height draws, so
// every later draw from the same generator depends on the grid's size.
Cells randomPassable(std::mt19937& random, int width, int height, double openShare) {
  std::bernoulli_distribution open(openShare);
  Cells cells(width, height, 0);
  for (int& v : cells.values) v = open(random) ? 1 : 0;
  return cells;
}

// Textbook Dijkstra on the 8-connected grid: the exact distance of every cell from the
// sources (which are not tested), through passable cells; -1 where unreachable.
Cells referenceDistances(const Cells& passable, const std::vector<Position>& sources, int straight,
                         int diagonal) {
  // -1 stays wherever no source's search arrives, which is the unreachable marker the library also
  // uses.
  Cells distance(passable.width, passable.height, -1);
  using Entry = std::tuple<int, int, int>;  // distance, x, y
  // A min-heap: std::greater on the tuples orders by distance first, so the top is always the
  // nearest unsettled entry.
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
  // Sources are queued without checking passability, so a blocked source still gets 0 and spreads
  // to its passable neighbours.
  for (Position s : sources) queue.emplace(0, s.x, s.y);
  Cells settled(passable.width, passable.height, 0);
  while (!queue.empty()) {
    const auto [d, x, y] = queue.top();
    queue.pop();
    // A cell can be queued several times; only its first, smallest pop counts and later copies are
    // skipped.
    if (settled.at(x, y)) continue;
    settled.at(x, y) = 1;
    distance.at(x, y) = d;
    for (int dx = -1; dx <= 1; ++dx) {
      for (int dy = -1; dy <= 1; ++dy) {
        const int nx = x + dx, ny = y + dy;
        // Only blocked cells are refused; a diagonal step is allowed even when both cells beside
        // it are blocked.
        if ((dx == 0 && dy == 0) || !passable.inside(nx, ny) || !passable.at(nx, ny) || settled.at(nx, ny))
          continue;
        // For example, with costs 10 and 14, three steps right and two down cost 14 + 14 + 10 =
        // 38.
        queue.emplace(d + (dx != 0 && dy != 0 ? diagonal : straight), nx, ny);
      }
    }
  }
  return distance;
}

// What a search bounded at maxDist leaves: exact distances up to maxDist; beyond, in a
// passable cell next to a cell within the bound, the best one-step extension from those
// cells; -1 elsewhere.
Cells boundedExpectation(const Cells& exact, const Cells& passable, int maxDist, int straight, int diagonal) {
  Cells expected(exact.width, exact.height, -1);
  for (int x = 0; x < exact.width; ++x) {
    for (int y = 0; y < exact.height; ++y) {
      const int d = exact.at(x, y);
      // Cells within the bound keep their exact distance, because the bounded search settles them
      // as usual.
      if (d >= 0 && d <= maxDist) {
        expected.at(x, y) = d;
        continue;
      }
      // A blocked cell beyond the bound is never entered, so it stays -1.
      if (!passable.at(x, y)) continue;
      int best = -1;
      for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
          const int nx = x + dx, ny = y + dy;
          if ((dx == 0 && dy == 0) || !exact.inside(nx, ny)) continue;
          const int from = exact.at(nx, ny);
          // Only neighbours within the bound are expanded, so only they can give a value. On a
          // line with bound 30, the cell at 40 gets 30 + 10 = 40, while the cell at 50 sees only
          // 40 and 60 and stays -1.
          if (from < 0 || from > maxDist) continue;
          const int via = from + (dx != 0 && dy != 0 ? diagonal : straight);
          if (best < 0 || via < best) best = via;
        }
      }
      expected.at(x, y) = best;
    }
  }
  return expected;
}

// Compares a walk-distance grid with expected values; reports the first few differences.
void expectGridEquals(const Grid2D<int>& actual, const Cells& expected, const std::string& what) {
  // Mismatches are counted on every cell, but only the first five add a failure; one is enough to
  // fail the test.
  int reported = 0;
  for (int x = 0; x < expected.width; ++x) {
    for (int y = 0; y < expected.height; ++y) {
      if (actual.column(x)[y] != expected.at(x, y) && reported++ < 5) {
        ADD_FAILURE() << what << ": cell (" << x << "," << y << ") holds " << actual.column(x)[y]
                      << ", expected " << expected.at(x, y);
      }
    }
  }
}

// Runs with the simulated host of a plain W x H map as the game.
struct WithHost {
  Sim::SimGame game;
  // Points the global theGame at this simulated game for the object's lifetime; the destructor
  // clears it, so code using theGame must finish before the WithHost goes out of scope.
  explicit WithHost(int width, int height) : game(Sim::MapData::grid(width, height)) { theGame = &game; }
  ~WithHost() { theGame = nullptr; }
};

}  // namespace

TEST(WalkDistanceMap, AgreesWithAPlainDijkstraOnRandomGrids) {
  // A fixed seed keeps each round's grid, start and bound the same from run to run.
  std::mt19937 random(20240611);
  for (int round = 0; round < 60; ++round) {
    const int width = 8 + int(random() % 40);
    const int height = 8 + int(random() % 40);
    // Over the rounds the open share cycles 0.55, 0.75, 0.95, from broken to almost open ground.
    const Cells passable = randomPassable(random, width, height, 0.55 + 0.4 * (round % 3) / 2.0);
    const Position start(int(random() % width), int(random() % height));
    const Cells exact = referenceDistances(passable, {start}, 10, 14);
    Grid2D<int> out(width, height);
    // A bound of 0 means no bound, so the whole reachable component is measured.
    walkDistanceMap(gridOf(passable), start, 0, out);
    expectGridEquals(out, exact, "unbounded, round " + std::to_string(round));

    // The bound falls in 20..219, so some rounds cut the search short and others barely at all.
    const int maxDist = 20 + int(random() % 200);
    // The same out grid is reused, so every cell must be rewritten, not just the ones reached this
    // time.
    walkDistanceMap(gridOf(passable), start, maxDist, out);
    expectGridEquals(out, boundedExpectation(exact, passable, maxDist, 10, 14),
                     "bounded at " + std::to_string(maxDist) + ", round " + std::to_string(round));
  }
}

TEST(WalkDistancesAt, AreTheWholeSearchsDistancesAtTheTargetsReachedOrNot) {
  std::mt19937 random(7);
  for (int round = 0; round < 60; ++round) {
    const int width = 8 + int(random() % 40);
    const int height = 8 + int(random() % 40);
    const Cells passable = randomPassable(random, width, height, 0.5 + 0.4 * (round % 3) / 2.0);
    const Grid2D<bool> walkable = gridOf(passable);
    const Position start(int(random() % width), int(random() % height));
    std::vector<Position> targets;
    // random() is called again at each loop test, so the target count varies and every later draw
    // depends on these calls.
    for (int k = 0; k < int(random() % 5); ++k) targets.emplace_back(int(random() % width), int(random() % height));
    targets.push_back(start);
    // A target off the grid must give -1 rather than index outside it.
    targets.emplace_back(-1, 3);  // off the grid
    Grid2D<int> whole(width, height);
    walkDistanceMap(walkable, start, 0, whole);
    std::vector<int> expected;
    for (const Position& t : targets) {
      const bool on = t.x >= 0 && t.y >= 0 && t.x < width && t.y < height;
      // Each target's expected value is read from the full search, so unreached targets must give
      // -1 and the start must give 0.
      expected.push_back(on ? whole.column(t.x)[t.y] : -1);
    }
    EXPECT_EQ(walkDistancesAt(walkable, start, targets), expected) << "round " << round;
  }
}

TEST(WalkDistancesAt, LeaveABlockedStartAsAStartAndABlockedTargetUnreachedAtTheGridsEdges) {
  // 4 x 3, the start (0, 0) and the target (3, 2) blocked, a wall of blocked cells at x = 2
  // but for (2, 0).
  Grid2D<bool> walkable(4, 3);
  walkable.fill(true);
  for (const Position blocked : {Position(0, 0), Position(3, 2), Position(2, 1), Position(2, 2)}) {
    walkable.column(blocked.x)[blocked.y] = false;
  }
  const std::vector<Position> targets = {{0, 0}, {1, 1}, {3, 0}, {3, 1}, {3, 2}, {4, 0}, {0, -1}};
  // (1,1) is one diagonal, 14. (3,0) goes along the top through the gap, 30. (3,1) is 20 + 14 = 34
  // via (2,0). The blocked (3,2) and the two off-grid targets are -1.
  EXPECT_EQ(walkDistancesAt(walkable, Position(0, 0), targets), (std::vector<int>{0, 14, 30, 34, -1, -1, -1}));
  // A start off the grid reaches nothing, not even the in-grid targets.
  EXPECT_EQ(walkDistancesAt(walkable, Position(5, 0), targets), (std::vector<int>(targets.size(), -1)));
}

TEST(GroundDistancesAt, AreTheWholeSearchsDistancesAtTheTargetsReachedOrNot) {
  std::mt19937 random(11);
  for (int round = 0; round < 40; ++round) {
    const int width = 4 + int(random() % 30), height = 4 + int(random() % 30);
    // The global tileWalkability is the grid both ground-distance routines read.
    tileWalkability = gridOf(randomPassable(random, width, height, 0.5 + 0.4 * (round % 3) / 2.0));
    const TilePosition start(int(random() % width), int(random() % height));
    std::vector<TilePosition> targets;
    for (int k = 0; k < int(random() % 6); ++k) targets.emplace_back(int(random() % width), int(random() % height));
    targets.push_back(start);
    targets.emplace_back(width, 0);  // off the map
    // whole starts empty, so groundDistancesOnMap must size it to width x height before it is
    // indexed below.
    Grid2D<double> whole(0, 0);
    groundDistancesOnMap(start, width, height, whole);
    std::vector<double> expected;
    // Only the last target can be off the map, and it lies past the right edge, so checking x
    // suffices.
    for (const TilePosition& t : targets) expected.push_back(t.x < width ? whole.column(t.x)[t.y] : -1.0);
    EXPECT_EQ(groundDistancesAt(start, width, height, targets), expected) << "round " << round;
  }
  // Emptying the global keeps this round's grid from leaking into other tests.
  tileWalkability = Grid2D<bool>(0, 0);
}

TEST(WalkDistanceMap, CountsTenPerStraightAndFourteenPerDiagonalStepOnOpenGround) {
  Grid2D<bool> open(20, 20);
  open.fill(true);
  Grid2D<int> out(20, 20);
  walkDistanceMap(open, Position(5, 5), 0, out);
  EXPECT_EQ(out.column(5)[5], 0);
  // (5,0) is five straight steps, 50; (0,0) is five diagonal steps, 70.
  EXPECT_EQ(out.column(8)[7], 38);  // 3 right and 2 down: two diagonal steps and one straight
  EXPECT_EQ(out.column(5)[0], 50);
  EXPECT_EQ(out.column(0)[0], 70);
}

TEST(WalkDistanceMap, AnUnwalkableStartIsMeasuredButNoOtherUnwalkableCellIsEntered) {
  Cells passable(6, 3, 1);
  passable.at(2, 1) = 0;                              // the start
  for (int y = 0; y < 3; ++y) passable.at(4, y) = 0;  // a wall on the far side
  Grid2D<int> out(6, 3);
  walkDistanceMap(gridOf(passable), Position(2, 1), 0, out);
  EXPECT_EQ(out.column(2)[1], 0);
  // (3,1) is one straight step from the blocked start and (1,0) is one diagonal step.
  EXPECT_EQ(out.column(3)[1], 10);
  EXPECT_EQ(out.column(1)[0], 14);
  for (int y = 0; y < 3; ++y) {
    // The wall fills column 4, so column 5 behind it cannot be reached either.
    EXPECT_EQ(out.column(4)[y], -1) << y;
    EXPECT_EQ(out.column(5)[y], -1) << y;
  }
}

TEST(WalkDistanceMap, ABoundOfZeroOrLessMeasuresTheWholeComponent) {
  Grid2D<bool> open(60, 4);
  open.fill(true);
  Grid2D<int> out(60, 4);
  for (int bound : {0, -5}) {
    walkDistanceMap(open, Position(0, 0), bound, out);
    // 59 straight steps along the top row give 590; negative bounds count as no bound too.
    EXPECT_EQ(out.column(59)[0], 590) << bound;
  }
}

TEST(WalkDistanceMap, ExpandsACellAtExactlyTheBoundAndStopsBeyondIt) {
  Grid2D<bool> line(10, 1);
  line.fill(true);
  Grid2D<int> out(10, 1);
  walkDistanceMap(line, Position(0, 0), 30, out);
  // The cell at 30 is expanded, so its neighbour at 40 gets a value; 40 is never expanded.
  EXPECT_EQ(out.column(3)[0], 30);
  EXPECT_EQ(out.column(4)[0], 40);
  // The cell at 50 is beyond the expanded cell at 40, so it stays -1.
  EXPECT_EQ(out.column(5)[0], -1);
}

TEST(WalkDistanceMap, OverwritesEveryCellOfALargerGridAndGrowsASmallerOne) {
  Grid2D<bool> open(4, 4);
  open.fill(true);
  Grid2D<int> larger(6, 5);
  // The 77s show that cells outside the 4 x 4 walkable grid are rewritten to -1.
  larger.fill(77);
  walkDistanceMap(open, Position(0, 0), 0, larger);
  EXPECT_EQ(larger.column(5)[4], -1);
  // (3,3) is three diagonals from (0,0), 42.
  EXPECT_EQ(larger.column(3)[3], 42);

  Grid2D<int> smaller(2, 2);
  walkDistanceMap(open, Position(0, 0), 0, smaller);
  // A too-small output must be grown to at least the walkable grid's size.
  ASSERT_GE(smaller.width(), 4);
  ASSERT_GE(smaller.height(), 4);
  EXPECT_EQ(smaller.column(3)[3], 42);
}

TEST(WalkDistanceMap, AStartOffTheGridReachesNothing) {
  Grid2D<bool> open(4, 4);
  open.fill(true);
  Grid2D<int> out(4, 4);
  for (Position start : {Position(-1, 0), Position(4, 0), Position(0, 9)}) {
    // Filling with 5 each time shows that every cell is rewritten to -1, not left untouched.
    out.fill(5);
    walkDistanceMap(open, start, 0, out);
    for (int x = 0; x < 4; ++x)
      for (int y = 0; y < 4; ++y) EXPECT_EQ(out.column(x)[y], -1);
  }
}

TEST(WalkDistanceMapFromRect, MeasuresFromTheNearestRectangleCellOverRawWalkability) {
  std::mt19937 random(77);
  // The host map is 10 x 8 tiles, read here as 40 x 32 walk tiles, the size of rawWalkability.
  WithHost host(10, 8);  // 40 x 32 walk tiles
  for (int round = 0; round < 20; ++round) {
    const Cells passable = randomPassable(random, 40, 32, 0.7);
    rawWalkability = gridOf(passable);
    const Position topLeft(int(random() % 30), int(random() % 24));
    const int w = 1 + int(random() % 10), h = 1 + int(random() % 8);
    std::vector<Position> sources;
    for (int x = topLeft.x; x < std::min(topLeft.x + w, 40); ++x)
      for (int y = topLeft.y; y < std::min(topLeft.y + h, 32); ++y) sources.emplace_back(x, y);
    // Every rectangle cell is a source at 0, blocked or not, so the reference is a multi-source
    // search.
    const Cells exact = referenceDistances(passable, sources, 10, 14);
    Grid2D<int> out(40, 32);
    walkDistanceMapFromRect(topLeft, w, h, 0, out);
    expectGridEquals(out, exact, "unbounded, round " + std::to_string(round));
    walkDistanceMapFromRect(topLeft, w, h, 100, out);
    expectGridEquals(out, boundedExpectation(exact, passable, 100, 10, 14),
                     "bounded, round " + std::to_string(round));
  }
}

TEST(WalkDistanceMapFromRect, IgnoresTheCellsOfTheRectangleThatLieOffTheMap) {
  WithHost host(4, 4);  // 16 x 16 walk tiles
  rawWalkability.resize(16, 16);
  rawWalkability.fill(true);
  Grid2D<int> out(16, 16);
  // The rectangle covers x 14..18 and y -3..1; only x 14..15 and y 0..1 lie on the 16 x 16 map.
  walkDistanceMapFromRect(Position(14, -3), 5, 5, 0, out);
  EXPECT_EQ(out.column(14)[0], 0);
  EXPECT_EQ(out.column(15)[1], 0);
  EXPECT_EQ(out.column(13)[0], 10);
  EXPECT_EQ(out.column(0)[2], 144);  // from (14, 1): 13 straight steps and one diagonal
}

TEST(ComputeGroundDistances, AgreesWithAPlainDijkstraOverTileWalkability) {
  std::mt19937 random(5);
  for (int round = 0; round < 30; ++round) {
    const int width = 4 + int(random() % 30), height = 4 + int(random() % 30);
    WithHost host(width, height);
    const Cells passable = randomPassable(random, width, height, 0.65);
    tileWalkability = gridOf(passable);
    const TilePosition start(int(random() % width), int(random() % height));
    // The reference uses tile costs 32 and 45, and its -1 for unreachable tiles is compared as
    // -1.0.
    const Cells exact = referenceDistances(passable, {Position(start.x, start.y)}, 32, 45);
    Grid2D<double> out(1, 1);
    // computeGroundDistances takes no size; this test makes the host map and tileWalkability the
    // same size.
    computeGroundDistances(start, out);
    // The 1 x 1 output must be resized to the map.
    ASSERT_EQ(out.width(), width);
    ASSERT_EQ(out.height(), height);
    for (int x = 0; x < width; ++x)
      for (int y = 0; y < height; ++y) ASSERT_EQ(out.column(x)[y], double(exact.at(x, y))) << x << "," << y;
  }
}

TEST(ComputeGroundDistances, CountsThirtyTwoPerStraightAndFortyFivePerDiagonalStep) {
  WithHost host(8, 8);
  tileWalkability.resize(8, 8);
  tileWalkability.fill(true);
  Grid2D<double> out(0, 0);
  computeGroundDistances(TilePosition(1, 1), out);
  // From (1,1), three right and two down is 45 + 45 + 32 = 122.
  EXPECT_EQ(out.column(4)[3], 122.0);  // 3 right and 2 down
  EXPECT_EQ(out.column(1)[1], 0.0);
  computeGroundDistances(TilePosition(8, 0), out);  // off the map
  // A start past the right edge of the 8-wide map leaves the map unreached.
  EXPECT_EQ(out.column(7)[0], -1.0);
}

TEST(TilesMutuallyReachable, NeedsARegionAtBothTilesThatReachEachOther) {
  regionMap.resize(4, 1);
  regionMap.fill(nullptr);
  auto* a = new RegionImpl();
  auto* b = new RegionImpl();
  auto* c = new RegionImpl();
  // a and b list each other, c lists only itself, and tile (3,0) has no region.
  a->reachableRegions = {a, b};
  b->reachableRegions = {a, b};
  c->reachableRegions = {c};
  regionMap.column(0)[0] = a;
  regionMap.column(1)[0] = b;
  regionMap.column(2)[0] = c;

  EXPECT_TRUE(tilesMutuallyReachable({0, 0}, {0, 0}));
  EXPECT_TRUE(tilesMutuallyReachable({0, 0}, {1, 0}));
  EXPECT_FALSE(tilesMutuallyReachable({0, 0}, {2, 0}));
  // c's list lacks b, so c and b are not mutually reachable even though b's list is not consulted
  // alone.
  EXPECT_FALSE(tilesMutuallyReachable({2, 0}, {1, 0}));
  EXPECT_FALSE(tilesMutuallyReachable({3, 0}, {0, 0}));
  // A tile without a region is never reachable, on either side.
  EXPECT_FALSE(tilesMutuallyReachable({0, 0}, {3, 0}));

  // The tiles are cleared before the regions are deleted, so regionMap holds no dangling pointers.
  regionMap.fill(nullptr);
  regionMap.resize(0, 0);
  delete a;
  delete b;
  delete c;
}

TEST(UnionFindRoot, ReturnsTheRootAndPointsTheWholeWayAtIt) {
  // The chain 3 -> 2 -> 1 -> 0 collapses so that each visited element points straight at root 0.
  std::vector<int> parent = {0, 0, 1, 2};
  EXPECT_EQ(unionFindRoot(parent, 3), 0);
  EXPECT_EQ(parent, (std::vector<int>{0, 0, 0, 0}));

  std::vector<int> twoSets = {0, 0, 2, 2, 3};
  // 4 -> 3 -> 2 gives root 2 and compresses 4 onto 2; 1 already points at root 0.
  EXPECT_EQ(unionFindRoot(twoSets, 4), 2);
  EXPECT_EQ(unionFindRoot(twoSets, 1), 0);
  EXPECT_EQ(twoSets, (std::vector<int>{0, 0, 2, 2, 2}));
}

TEST(BorderClearance, IsTheSmallestGapBetweenTheOutlineAndTheBorder) {
  struct Case {
    const char* what;
    std::vector<Position> outline;
    double clearance;
  };
  const Case cases[] = {
      {"no points: half the smaller side", {}, 20.0},
      {"touching the left border", {{0, 10}, {5, 10}, {5, 15}}, 0.0},
      {"touching the bottom border", {{10, 10}, {12, 40}, {14, 10}}, 0.0},
      {"one tile from the right border", {{30, 10}, {99, 10}, {30, 20}}, 1.0},
      {"in the middle", {{40, 15}, {50, 15}, {45, 22}}, 15.0},
      {"a point beyond the border", {{10, 10}, {120, 10}, {10, 20}}, 0.0},
  };
  for (const Case& c : cases) EXPECT_EQ(borderClearance(Polygon(c.outline), 100, 40), c.clearance) << c.what;
  // Holes are not looked at.
  Polygon withHole({{40, 15}, {50, 15}, {45, 22}});
  // The hole touches (0,0), which would give 0 if holes were measured.
  withHole.holes().push_back(Polygon({{0, 0}, {1, 0}, {0, 1}}));
  EXPECT_EQ(borderClearance(withHole, 100, 40), 15.0);
  // Odd sides are halved in integers.
  EXPECT_EQ(borderClearance(Polygon(), 9, 41), 4.0);
}

TEST(WalkSearchGrid, SearchesOneAfterAnotherEqualAWholeGridSearchWithTheSameBound) {
  std::mt19937 random(2026);
  WithHost host(10, 8);  // 40 x 32 walk tiles
  const Cells passable = randomPassable(random, 40, 32, 0.7);
  rawWalkability = gridOf(passable);
  const Grid2D<bool>& walkable = rawWalkability;
  // The search is built once and reused for all 30 searches, so leftovers from one search must
  // never show in the next.
  WalkSearchGrid search(walkable);
  const auto expectSame = [&](const Grid2D<int>& whole, const std::string& what) {
    // Reads one cell beyond each edge, where distanceAt must answer -1.
    for (int x = -1; x <= 40; ++x) {
      for (int y = -1; y <= 32; ++y) {
        const bool on = x >= 0 && y >= 0 && x < 40 && y < 32;
        ASSERT_EQ(search.distanceAt(Position(x, y)), on ? whole.column(x)[y] : -1) << what << " at " << x << "," << y;
      }
    }
    // The smallest distance reached in boxes of 4 x 4 tiles, some reaching off the grid.
    for (int x0 = -2; x0 < 40; x0 += 3) {
      for (int y0 = -2; y0 < 32; y0 += 3) {
        int nearest = -1;
        for (int x = std::max(x0, 0); x < std::min(x0 + 4, 40); ++x) {
          for (int y = std::max(y0, 0); y < std::min(y0 + 4, 32); ++y) {
            const int d = whole.column(x)[y];
            if (d >= 0 && (nearest < 0 || d < nearest)) nearest = d;
          }
        }
        ASSERT_EQ(search.nearestInBox(x0, y0, x0 + 4, y0 + 4), nearest) << what << " in the box at " << x0 << "," << y0;
      }
    }
  };
  Grid2D<int> whole(40, 32);
  for (int round = 0; round < 30; ++round) {
    // Starts on blocked ground and off the grid too; rectangles reaching past the map's edge.
    const int bound = 20 + int(random() % 150);
    if (round % 2 == 0) {
      // Starts range over -2..41 by -2..33, so some lie off the grid and some on blocked cells.
      const Position start(int(random() % 44) - 2, int(random() % 36) - 2);
      search.fromPoint(start, bound);
      walkDistanceMap(walkable, start, bound, whole);
      expectSame(whole, "from a point, round " + std::to_string(round));
    } else {
      // Top-left corners from -4 let rectangles start off the map and end on it, or run past the
      // far edges.
      const Position topLeft(int(random() % 44) - 4, int(random() % 36) - 4);
      const int w = 1 + int(random() % 10), h = 1 + int(random() % 8);
      search.fromRectangle(topLeft, w, h, bound);
      walkDistanceMapFromRect(topLeft, w, h, bound, whole);
      expectSame(whole, "from a rectangle, round " + std::to_string(round));
    }
  }
  // rawWalkability is emptied so later tests do not read this grid.
  rawWalkability = Grid2D<bool>(0, 0);
}
