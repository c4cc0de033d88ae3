// The walk-tile path finder of the simulated host, on tiny hand-made grids.

#include <gtest/gtest.h>

#include "sim/MapData.h"
#include "sim/PathFinder.h"

using Sim::PathFinder;
using Sim::WalkRect;

namespace {

// A map of 8 x 8 build tiles (32 x 32 walk tiles) whose walk tiles in the rectangles are
// cliffs.
Sim::MapData mapWithCliffs(std::initializer_list<WalkRect> cliffs) {
  Sim::MapData map = Sim::MapData::grid(8, 8);
  for (const WalkRect& r : cliffs)
    for (int y = r.y0; y <= r.y1; ++y)
      for (int x = r.x0; x <= r.x1; ++x) map.walkable[std::size_t(y) * 32 + std::size_t(x)] = 0;
  return map;
}

double centre(int walkTile) { return walkTile * 8 + 4; }

}  // namespace

TEST(SimPaths, StraightLinesSeeOnlyOverPassableTiles) {
  PathFinder paths(mapWithCliffs({{10, 0, 10, 20}, {20, 20, 20, 20}, {21, 21, 21, 21}}));
  struct Case {
    const char* what;
    int ax, ay, bx, by;
    bool clear;
  };
  const Case cases[] = {
      {"along open ground", 2, 2, 8, 25, true},
      {"across the cliff", 5, 5, 15, 5, false},
      {"below the cliff's foot", 5, 25, 15, 25, true},
      {"diagonally between two cliff tiles touching at a corner", 19, 22, 22, 19, false},
      {"diagonally through a cliff tile", 19, 19, 22, 22, false},
      {"to the map's corner", 5, 25, 31, 31, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(paths.lineClear(centre(c.ax), centre(c.ay), centre(c.bx), centre(c.by)), c.clear)
        << c.what;
  EXPECT_TRUE(paths.lineClear(centre(5), centre(5), centre(10), centre(5), {10, 5, 10, 5}))
      << "a goal's own tiles may be left out";
  EXPECT_TRUE(paths.lineClear(centre(10), centre(5), centre(12), centre(5)))
      << "the tile it starts on does not count";
}

TEST(SimPaths, OverlappingBlocksNeedEveryOneLifted) {
  PathFinder paths(Sim::MapData::grid(8, 8));
  std::uint64_t version = paths.version();
  paths.block({4, 4, 7, 7});
  paths.block({6, 6, 9, 9});
  EXPECT_GT(paths.version(), version);
  EXPECT_FALSE(paths.passable(6, 6));
  paths.unblock({4, 4, 7, 7});
  EXPECT_FALSE(paths.passable(6, 6));
  EXPECT_TRUE(paths.passable(4, 4));
  paths.unblock({6, 6, 9, 9});
  EXPECT_TRUE(paths.passable(6, 6));
  paths.block({-5, -5, 40, 2});  // partly off the map: the rest is blocked
  EXPECT_FALSE(paths.passable(0, 0));
  EXPECT_FALSE(paths.passable(31, 2));
  EXPECT_FALSE(paths.passable(-1, 5)) << "outside the map";
  EXPECT_FALSE(paths.passable(32, 5));
}

TEST(SimPaths, WaypointsLeadRoundAWallAndStayInSight) {
  // A wall from the top down to walk row 24; the way round is below it.
  PathFinder paths(mapWithCliffs({{16, 0, 17, 24}}));
  double x = centre(8), y = centre(4);
  const WalkRect goal{24, 4, 24, 4};
  int legs = 0;
  while (legs < 50) {
    std::optional<BWAPI::Position> next = paths.nextWaypoint(x, y, goal);
    if (!next) break;
    EXPECT_TRUE(paths.lineClear(x, y, next->x, next->y)) << "leg " << legs;
    x = next->x, y = next->y;
    ++legs;
  }
  EXPECT_EQ(x, centre(24));
  EXPECT_EQ(y, centre(4));
  EXPECT_GE(legs, 2) << "down, then round the foot";
  EXPECT_LE(legs, 12) << "in long straight legs";
}

TEST(SimPaths, AGoalInsideCliffsIsReachedAtItsNearestOpenRing) {
  PathFinder paths(mapWithCliffs({{10, 10, 20, 20}}));
  double x = centre(2), y = centre(15);
  for (int legs = 0; legs < 20; ++legs) {
    std::optional<BWAPI::Position> next = paths.nextWaypoint(x, y, {11, 15, 11, 15});
    if (!next) break;
    x = next->x, y = next->y;
  }
  EXPECT_EQ(x, centre(9)) << "at the foot, two tiles from the goal";
  EXPECT_EQ(y, centre(15));
}

TEST(SimPaths, AGoalCutOffGivesNoWaypoint) {
  PathFinder paths(mapWithCliffs({{10, 10, 20, 10}, {10, 20, 20, 20}, {10, 11, 10, 19}, {20, 11, 20, 19}}));
  EXPECT_FALSE(paths.nextWaypoint(centre(2), centre(2), {15, 15, 15, 15}));
  EXPECT_FALSE(paths.nextWaypoint(centre(15), centre(15), {15, 15, 15, 15})) << "already there";
  EXPECT_TRUE(paths.nextWaypoint(centre(14), centre(14), {15, 15, 15, 15})) << "inside, it can";
}

TEST(SimPaths, FieldsAreMadeAgainOnlyWhenTheirPathsMayHaveChanged) {
  PathFinder paths(mapWithCliffs({{16, 0, 17, 24}}));
  const WalkRect goal{24, 4, 24, 4};
  ASSERT_TRUE(paths.nextWaypoint(centre(8), centre(4), goal));
  ASSERT_TRUE(paths.nextWaypoint(centre(8), centre(10), goal));
  EXPECT_EQ(paths.fieldsComputed(), 1u) << "one field serves every start";

  paths.block({0, 28, 3, 31});
  ASSERT_TRUE(paths.nextWaypoint(centre(8), centre(4), goal));
  EXPECT_EQ(paths.fieldsComputed(), 2u) << "an obstacle added";

  paths.unblock({0, 28, 3, 31});
  ASSERT_TRUE(paths.nextWaypoint(centre(8), centre(4), goal));
  EXPECT_EQ(paths.fieldsComputed(), 2u) << "an obstacle gone leaves the old paths passable";

  // Shut the way round, ask (no path), then open it again: the unit is not left stranded.
  paths.block({16, 25, 17, 31});
  EXPECT_FALSE(paths.nextWaypoint(centre(8), centre(4), goal));
  paths.unblock({16, 25, 17, 31});
  EXPECT_TRUE(paths.nextWaypoint(centre(8), centre(4), goal));
}

TEST(SimPaths, AUnitOnABlockedTileStepsOffItFirst) {
  PathFinder paths(Sim::MapData::grid(8, 8));
  paths.block({10, 10, 14, 14});
  std::optional<BWAPI::Position> next = paths.nextWaypoint(centre(12), centre(12), {25, 12, 25, 12});
  ASSERT_TRUE(next);
  EXPECT_TRUE(paths.passable(next->x / 8, next->y / 8));
  EXPECT_EQ(next->x, centre(15)) << "the open tile nearest the goal, close by";
}

TEST(SimPaths, TheClearanceGridHoldsTheLargestSquareStandingOnEachTile) {
  // A cliff column at walk column 10, rows 0-20; open ground elsewhere.
  PathFinder paths(mapWithCliffs({{10, 0, 10, 20}}));
  struct Case {
    int x, y, clearance;
  };
  const Case cases[] = {
      {10, 5, 0},  // on the cliff
      {9, 5, 1},   // beside it: only one tile to its right
      {7, 5, 3},   // three tiles before it
      {11, 5, 8},  // right of it, room on every side up to the largest class
      {28, 5, 4},  // four tiles from the map's right edge
      {5, 30, 2},  // two from the bottom edge
  };
  for (const Case& c : cases)
    EXPECT_EQ(paths.clearance(c.x, c.y), c.clearance) << c.x << "," << c.y;
  paths.block({12, 5, 12, 5});
  EXPECT_EQ(paths.clearance(11, 5), 1) << "a building's tile counts as it is placed";
}

TEST(SimPaths, BoxesStandOnlyOnPassableTiles) {
  PathFinder paths(mapWithCliffs({{10, 0, 10, 20}}));
  struct Case {
    const char* what;
    int left, top, right, bottom;
    int blocked;
  };
  const Case cases[] = {
      {"a box beside the cliff", 57, 40, 79, 62, 0},
      {"the same box one pixel on", 58, 40, 80, 62, 3},
      {"a box over the map's edge", -4, 40, 10, 50, 2},
      {"a box the cliff's width, over its foot", 80, 160, 87, 175, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(paths.blockedUnder(c.left, c.top, c.right, c.bottom), c.blocked) << c.what;
    EXPECT_EQ(paths.boxClear(c.left, c.top, c.right, c.bottom), c.blocked == 0) << c.what;
  }
  EXPECT_EQ(paths.blockedUnder(58, 40, 80, 62, {10, 0, 10, 5}), 2) << "one of three left out";
  // A 23 x 23 box (reaches 11) along the cliff's foot and past its corner.
  const Sim::BoxReach box{11, 11, 11, 11};
  EXPECT_TRUE(paths.boxLineClear(box, 68, 60, 68, 200)) << "down beside the cliff";
  EXPECT_FALSE(paths.boxLineClear(box, 68, 60, 100, 60)) << "across it";
  EXPECT_TRUE(paths.boxLineClear(box, 68, 190, 100, 190)) << "across below its foot";
  EXPECT_FALSE(paths.boxLineClear(box, 68, 150, 120, 190)) << "grazing its corner";
}

TEST(SimPaths, ABoxIsLedOnlyThroughAGapItFits) {
  // A wall across walk rows 14-15 with a gap of two walk tiles (16 pixels) at columns 8-9 and
  // one of four (32 pixels) at columns 24-27.
  PathFinder paths(mapWithCliffs({{0, 14, 7, 15}, {10, 14, 23, 15}, {28, 14, 31, 15}}));
  struct Case {
    const char* what;
    Sim::BoxReach reach;
    int gapLeftPx, gapRightPx;
  };
  const Case cases[] = {
      {"a 16 x 16 box through the near gap", {8, 8, 7, 7}, 64, 79},
      {"a 23 x 23 box through the far one", {11, 11, 11, 11}, 192, 223},
      {"a 32 x 32 box through the far one, just", {15, 15, 16, 16}, 192, 223},
  };
  for (const Case& c : cases) {
    double x = 72, y = 40;
    const WalkRect goal{9, 28, 9, 28};
    bool crossed = false;
    for (int legs = 0; legs < 40; ++legs) {
      std::optional<BWAPI::Position> next = paths.nextWaypoint(x, y, goal, c.reach);
      if (!next) break;
      ASSERT_TRUE(paths.boxLineClear(c.reach, x, y, next->x, next->y)) << c.what << " leg " << legs;
      if ((y < 112) != (next->y < 112)) {
        // Crossing the wall's rows: the box lies within the gap there.
        crossed = true;
        EXPECT_GE(next->x - c.reach.left, c.gapLeftPx) << c.what;
        EXPECT_LE(next->x + c.reach.right, c.gapRightPx) << c.what;
      }
      x = next->x, y = next->y;
    }
    EXPECT_TRUE(crossed) << c.what;
    EXPECT_GT(y, 128) << c.what << " below the wall";
  }
  // An 8 x 8 gap (one walk tile) passes none of them: the goal is cut off.
  PathFinder narrow(mapWithCliffs({{0, 14, 7, 15}, {9, 14, 31, 15}}));
  EXPECT_FALSE(narrow.nextWaypoint(72, 40, {9, 28, 9, 28}, {8, 8, 7, 7}));
  EXPECT_TRUE(narrow.nextWaypoint(72, 40, {9, 28, 9, 28})) << "a point passes it";
}
