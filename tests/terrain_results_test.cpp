/*
 * Checks the terrain analysis results: region reachability through chokepoints, the per-tile maps
 * of regions, obstacle polygons, base locations and chokepoints, base-location distances, islands
 * and start locations, and the attaching of resources. The small cases build a SmallMap, which
 * points the global theGame at a simulated game, captures the map and gives a HandMadeTerrain to
 * fill with regions, chokepoints and base locations. They then call
 * calculateReachabilityAndResultMaps and, where needed, calculateBaseLocationProperties, in that
 * order. Analysed and analyse run the whole runTerrainAnalysis on small or real maps instead. The
 * real-map cases compare the results with plain, independent computations: a walk-tile flood fill,
 * a walk over every polygon, and one ground search per object.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "sim/MapData.h"
#include "sim/SimGame.h"
#include "support/HandMadeTerrain.h"
#include "support/TerrainSkeleton.h"
#include "terrain/BaseLocationImpl.h"
#include "terrain/ChokepointImpl.h"
#include "terrain/DistanceMaps.h"
#include "terrain/Polygon.h"
#include "terrain/RegionImpl.h"
#include "terrain/ResultMaps.h"
#include "terrain/Terrain.h"
#include "terrain/TerrainAnalysis.h"
#include "terrain/TerrainState.h"
#include "util/TheGame.h"

using namespace ZEMT;
using testing_support::HandMadeTerrain;

namespace {

// A simulated game on the map, captured as the analysis sees it, and hand-made results of the
// map's size (empty until the test makes them).
class SmallMap {
public:
  // theGame is set before captureMapInfo runs, and the HandMadeTerrain is made after it, sized by
  // the mapWidth and mapHeight that the capture has just set.
  explicit SmallMap(Sim::MapData map) : game(std::move(map)) {
    theGame = &game;
    captureMapInfo();
    terrain = std::make_unique<HandMadeTerrain>(mapWidth, mapHeight);
  }
  // The hand-made results are dropped while theGame still points at this game, and only then is
  // the global cleared.
  ~SmallMap() {
    terrain.reset();
    theGame = nullptr;
  }
  // Copying is barred because the global theGame points at the member game; a copy's game would be
  // another object.
  SmallMap(const SmallMap&) = delete;
  SmallMap& operator=(const SmallMap&) = delete;

  HandMadeTerrain& results() { return *terrain; }

private:
  Sim::SimGame game;
  std::unique_ptr<HandMadeTerrain> terrain;
};

// Makes every walk tile of the build tile unwalkable.
void blockTile(Sim::MapData& map, int tileX, int tileY) {
  // A build tile spans 4 by 4 walk tiles, and walkable is stored row by row with 4 * map.width
  // walk tiles a row; tile (20, 5), for example, clears walk tiles x 80..83, y 20..23.
  for (int x = 4 * tileX; x < 4 * tileX + 4; ++x) {
    for (int y = 4 * tileY; y < 4 * tileY + 4; ++y) map.walkable[std::size_t(y) * 4 * map.width + x] = 0;
  }
}

// Uses the same row-major walk-tile index as blockTile.
void blockWalk(Sim::MapData& map, int walkX, int walkY) { map.walkable[std::size_t(walkY) * 4 * map.width + walkX] = 0; }

// A rectangle in pixels (or walk tiles), corners included.
Polygon box(int x0, int y0, int x1, int y1) { return Polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}); }

// terrain.region() makes a new region in the hand-made results; only its outline is set here.
RegionImpl* regionWithOutline(HandMadeTerrain& terrain, const Polygon& outline) {
  RegionImpl* region = terrain.region();
  region->polygon = outline;
  return region;
}

// A chokepoint between the regions whose centre is the given pixel.
ChokepointImpl* chokepointAt(HandMadeTerrain& terrain, RegionImpl* a, RegionImpl* b, BWAPI::Position centre) {
  return terrain.chokepoint(a, b, centre, centre);
}

// The new base location goes into the global set baseLocations, the set that the calculations
// below are handed or iterate.
BaseLocationImpl* baseAt(BWAPI::TilePosition tile) {
  auto* base = new BaseLocationImpl(tile);
  baseLocations.insert(base);
  return base;
}

// The ground distance of the 8-connected tile search on open ground.
double openGroundDistance(BWAPI::TilePosition a, BWAPI::TilePosition b) {
  // Each diagonal step costs 45 and each straight step 32; from (3, 4) to (31, 21) that is 17
  // diagonal and 11 straight steps, 45 * 17 + 32 * 11 = 1117.
  const int dx = std::abs(a.x - b.x), dy = std::abs(a.y - b.y);
  return 45.0 * std::min(dx, dy) + 32.0 * (std::max(dx, dy) - std::min(dx, dy));
}

// The searches start one tile right of and below the base location's tile.
BWAPI::TilePosition searchTileOf(const BaseLocation* base) {
  return {base->getTilePosition().x + 1, base->getTilePosition().y + 1};
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Reachability

TEST(UnionFindGet, MakesAnUnknownRegionItsOwnRootAndPointsAWholeChainAtItsRoot) {
  HandMadeTerrain terrain(4, 4);
  RegionImpl* r[4] = {terrain.region(), terrain.region(), terrain.region(), terrain.region()};
  std::map<Region*, Region*> parents;
  // An absent region is added to the map as its own parent.
  EXPECT_EQ(unionFindGet(parents, r[0]), r[0]);
  EXPECT_EQ(parents.at(r[0]), r[0]);
  parents[r[3]] = r[2];
  parents[r[2]] = r[1];
  parents[r[1]] = r[0];
  // The chain 3 -> 2 -> 1 -> 0 resolves to r[0], and afterwards every member of the chain points
  // straight at r[0].
  EXPECT_EQ(unionFindGet(parents, r[3]), r[0]);
  for (RegionImpl* region : r) EXPECT_EQ(parents.at(region), r[0]);
}

TEST(Reachability, RegionsJoinedThroughAnyChainOfChokepointsReachOneAnotherAndAnUnjoinedOneOnlyItself) {
  SmallMap map(Sim::MapData::grid(8, 8));
  HandMadeTerrain& terrain = map.results();
  RegionImpl* a = terrain.region();
  RegionImpl* b = terrain.region();
  RegionImpl* c = terrain.region();
  RegionImpl* d = terrain.region();
  RegionImpl* e = terrain.region();
  RegionImpl* alone = terrain.region();
  // a - b - c in a chain (the chokepoint listed the other way round in the middle), d - e.
  terrain.chokepoint(a, b);
  // Listing c before b checks that a chokepoint joins its regions whichever way round they are
  // given.
  terrain.chokepoint(c, b);
  terrain.chokepoint(e, d);
  calculateReachabilityAndResultMaps();
  const std::set<Region*> abc = {a, b, c}, de = {d, e};
  for (RegionImpl* region : {a, b, c}) EXPECT_EQ(region->getReachableRegions(), abc);
  for (RegionImpl* region : {d, e}) EXPECT_EQ(region->getReachableRegions(), de);
  // A region with no chokepoint reaches only itself.
  EXPECT_EQ(alone->getReachableRegions(), std::set<Region*>{alone});
  EXPECT_TRUE(a->isReachable(c));
  EXPECT_FALSE(a->isReachable(d));
}

// ---------------------------------------------------------------------------------------------
// Per-tile maps

TEST(RegionMap, HoldsTheFirstRegionContainingTheTileCentreAndNullOutsideEveryRegion) {
  SmallMap map(Sim::MapData::grid(20, 12));
  // Two regions sharing the outline x = 336 pixels, the centre line of tile column 10; rows 10
  // and 11 lie below both.
  RegionImpl* left = regionWithOutline(map.results(), box(0, 0, 336, 320));
  // Tile column 10's centre is 10 * 32 + 16 = 336 pixels, on both outlines; rows 10 and 11 have
  // centres at y 336 and 368, below the 320-pixel bottom edge.
  RegionImpl* right = regionWithOutline(map.results(), box(336, 0, 640, 320));
  // regions is a set, so the first region must be left for tile (10, 5), on the shared edge, to go
  // to the earlier region.
  ASSERT_EQ(*regions.begin(), left);
  calculateReachabilityAndResultMaps();
  struct Case {
    int x, y;
    Region* region;
  };
  const Case cases[] = {{0, 0, left}, {9, 5, left}, {10, 5, left}, {11, 5, right},
                        {19, 9, right}, {5, 10, nullptr}, {15, 11, nullptr}};
  for (const Case& c : cases) {
    EXPECT_EQ(regionAt(c.x, c.y), c.region) << c.x << "," << c.y;
    EXPECT_EQ(regionAtTile({c.x, c.y}), c.region) << c.x << "," << c.y;
  }
}

TEST(PolygonMap, HoldsThePolygonContainingTheTileCentreElseTheNearestBoundaryTheEarlierOnATie) {
  SmallMap map(Sim::MapData::grid(16, 8));
  // Walk tiles; a tile's centre is (4x + 2, 4y + 2).
  Polygon* first = addObstaclePolygon(box(8, 8, 20, 20));
  Polygon* second = addObstaclePolygon(box(32, 8, 44, 20));
  // The tie at tile (6, 3) goes to the earlier polygon in the set, so first must come first.
  ASSERT_EQ(*polygons.begin(), first);
  calculateReachabilityAndResultMaps();
  struct Case {
    int x, y;
    Polygon* polygon;
    const char* why;
  };
  const Case cases[] = {
      {3, 3, first, "centre (14, 14) inside"},
      {9, 3, second, "centre (38, 14) inside"},
      {6, 3, first, "centre (26, 14) 6 from both"},
      {7, 3, second, "centre (30, 14) 2 from the second, 10 from the first"},
      {0, 7, first, "corner nearest to the first"},
      {15, 0, second, "corner nearest to the second"},
  };
  // polygonMap is indexed column first, then row.
  for (const Case& c : cases) EXPECT_EQ(polygonMap.column(c.x)[c.y], c.polygon) << c.why;
}

// With no obstacle polygons every cell stays null.
TEST(PolygonMap, IsNullEverywhereWithoutObstacles) {
  SmallMap map(Sim::MapData::grid(6, 4));
  calculateReachabilityAndResultMaps();
  for (int x = 0; x < 6; ++x) {
    for (int y = 0; y < 4; ++y) EXPECT_EQ(polygonMap.column(x)[y], nullptr);
  }
}

namespace {

// 24 x 8 tiles, open but for a pocket of tiles (21..23, 6..7) walled off in the bottom right.
Sim::MapData mapWithPocket() {
  Sim::MapData map = Sim::MapData::grid(24, 8);
  // The wall runs along tile row 5 from column 20 to the map edge, then down column 20, closing
  // off the pocket.
  for (int x = 20; x < 24; ++x) blockTile(map, x, 5);
  for (int y = 6; y < 8; ++y) blockTile(map, 20, y);
  return map;
}

}  // namespace

TEST(BaseLocationMap, HoldsTheBaseLocationNearestByGroundTheEarlierOnATieAndNullWhereNoneIsReachable) {
  SmallMap map(mapWithPocket());
  // Search tiles (2, 3) and (18, 3): tile (10, 3) lies 8 straight steps from both. The wall
  // tiles and the pocket stay null.
  BaseLocation* west = map.results().baseLocation({1, 2});
  BaseLocation* east = map.results().baseLocation({17, 2});
  // Ties go to the earlier base location in the set, so west must come first.
  ASSERT_EQ(*baseLocations.begin(), west);
  calculateReachabilityAndResultMaps();
  struct Case {
    int x, y;
    BaseLocation* base;
  };
  const Case cases[] = {{0, 0, west}, {9, 3, west}, {10, 3, west}, {11, 3, east}, {10, 0, west},
                        {23, 0, east}, {21, 6, nullptr}, {23, 7, nullptr}, {20, 5, nullptr}};
  for (const Case& c : cases) {
    EXPECT_EQ(baseLocationAtTile({c.x, c.y}), c.base) << c.x << "," << c.y;
  }
}

TEST(ChokepointMap, HoldsTheChokepointNearestByGroundFromTheTileOfItsCentre) {
  SmallMap map(mapWithPocket());
  RegionImpl* a = map.results().region();
  RegionImpl* b = map.results().region();
  // Centres in tiles (2, 3) and (18, 3).
  Chokepoint* west = chokepointAt(map.results(), a, b, {2 * 32 + 5, 3 * 32 + 30});
  // Pixel (607, 96) lies in tile (18, 3); the regions are given the other way round from west's.
  Chokepoint* east = chokepointAt(map.results(), b, a, {18 * 32 + 31, 3 * 32});
  ASSERT_EQ(*chokepoints.begin(), west);
  calculateReachabilityAndResultMaps();
  struct Case {
    int x, y;
    Chokepoint* chokepoint;
  };
  // Tile (10, 3) is 8 steps from both centres and goes to west as the earlier; (22, 6) lies in the
  // walled pocket and no search reaches it.
  const Case cases[] = {{0, 7, west}, {10, 3, west}, {11, 3, east}, {19, 7, east}, {22, 6, nullptr}};
  for (const Case& c : cases) EXPECT_EQ(chokepointMap.column(c.x)[c.y], c.chokepoint) << c.x << "," << c.y;
}

// ---------------------------------------------------------------------------------------------
// Base-location properties on hand-made results

TEST(BaseLocationProperties, OnOpenGroundGiveTileSearchDistancesStraightLineAirDistancesAndNoIsland) {
  // No region at all: the tile search alone shows the way.
  SmallMap map(Sim::MapData::grid(40, 30));
  BaseLocationImpl* a = baseAt({2, 3});
  BaseLocationImpl* b = baseAt({30, 20});
  BaseLocationImpl* c = baseAt({10, 25});
  // The tile search and these distances are computed with no region at all; no region is needed
  // for them.
  calculateReachabilityAndResultMaps();
  calculateBaseLocationProperties(baseLocations);
  for (BaseLocationImpl* from : {a, b, c}) {
    EXPECT_FALSE(from->isIsland());
    EXPECT_EQ(from->getGroundDistance(from), 0.0);
    EXPECT_EQ(from->getAirDistance(from), 0.0);
    for (BaseLocationImpl* to : {a, b, c}) {
      if (to == from) continue;
      EXPECT_EQ(from->getGroundDistance(to), openGroundDistance(searchTileOf(from), searchTileOf(to)));
      EXPECT_DOUBLE_EQ(from->getAirDistance(to), from->getPosition().getDistance(to->getPosition()));
    }
  }
  // Search tiles (3, 4) and (31, 21) are 28 and 17 apart: 17 diagonal and 11 straight steps.
  EXPECT_EQ(a->getGroundDistance(b), 45.0 * 17 + 32.0 * 11);
  EXPECT_EQ(a->getRegion(), nullptr);
}

TEST(BaseLocationProperties, ABaseLocationOnGroundOfItsOwnIsAnIslandWithGroundDistanceMinusOneAndAirDistancesSet) {
  // A wall of tiles across the whole map at column 20.
  Sim::MapData grid = Sim::MapData::grid(40, 12);
  // Column 20 is blocked on every row, leaving no walkable path between the two halves.
  for (int y = 0; y < 12; ++y) blockTile(grid, 20, y);
  SmallMap map(std::move(grid));
  // Tiles 0..19 end at pixel 640 and tile 21 starts at 672, so each outline stops at the wall.
  RegionImpl* west = regionWithOutline(map.results(), box(0, 0, 640, 384));
  RegionImpl* east = regionWithOutline(map.results(), box(672, 0, 1280, 384));
  BaseLocationImpl* lonely = baseAt({3, 3});
  BaseLocationImpl* b = baseAt({26, 3});
  BaseLocationImpl* c = baseAt({32, 6});
  calculateReachabilityAndResultMaps();
  calculateBaseLocationProperties(baseLocations);
  EXPECT_TRUE(lonely->isIsland());
  EXPECT_FALSE(b->isIsland());
  EXPECT_FALSE(c->isIsland());
  // Ground distance between separate grounds is -1 both ways, while the air distance is still set.
  EXPECT_EQ(lonely->getGroundDistance(b), -1.0);
  EXPECT_EQ(b->getGroundDistance(lonely), -1.0);
  EXPECT_DOUBLE_EQ(lonely->getAirDistance(c), lonely->getPosition().getDistance(c->getPosition()));
  // b and c are on the same side of the wall, so their distance is the open-ground formula from
  // search tile (27, 4) to (33, 7).
  EXPECT_EQ(b->getGroundDistance(c), openGroundDistance({27, 4}, {33, 7}));
  EXPECT_EQ(lonely->getRegion(), west);
  EXPECT_EQ(b->getRegion(), east);
  EXPECT_EQ(west->getBaseLocations(), std::set<BaseLocation*>{lonely});
  EXPECT_EQ(east->getBaseLocations(), (std::set<BaseLocation*>{b, c}));
}

TEST(BaseLocationProperties, ABaseLocationInNoRegionKeepsANullRegionAndIsInNoRegionsSet) {
  // The region covers tiles 0..9; tile (12, 2) lies right of it.
  SmallMap map(Sim::MapData::grid(20, 10));
  RegionImpl* region = regionWithOutline(map.results(), box(0, 0, 320, 320));
  BaseLocationImpl* inside = baseAt({2, 2});
  BaseLocationImpl* outside = baseAt({12, 2});
  calculateReachabilityAndResultMaps();
  calculateBaseLocationProperties(baseLocations);
  EXPECT_EQ(inside->getRegion(), region);
  EXPECT_EQ(outside->getRegion(), nullptr);
  EXPECT_EQ(region->getBaseLocations(), std::set<BaseLocation*>{inside});
  // Open ground joins them although the second one's search tile lies in no region.
  EXPECT_FALSE(outside->isIsland());
  EXPECT_FALSE(inside->isIsland());
}

namespace {

// 32 x 20 tiles: a room left of walk column 40 and one right of walk column 72, joined only by a
// diagonal corridor 7 walk tiles high, centred on y = x + 2, in which no build tile is walkable
// in all of its walk tiles.
Sim::MapData roomsJoinedByADiagonalRamp() {
  Sim::MapData map = Sim::MapData::grid(32, 20);
  for (int x = 40; x < 72; ++x) {
    for (int y = 0; y < 80; ++y) {
      // Every walk tile in columns 40..71 more than 3 rows from the line y = x + 2 is blocked,
      // leaving a band 7 walk tiles high.
      if (std::abs(y - (x + 2)) > 3) blockWalk(map, x, y);
    }
  }
  return map;
}

}  // namespace

TEST(BaseLocationProperties, RegionsJoinedByARampTooNarrowForTheTileSearchAreMeasuredOverWalkTiles) {
  // The same map is analysed with and without a chokepoint joining the two rooms.
  for (const bool joined : {true, false}) {
    SmallMap map(roomsJoinedByADiagonalRamp());
    RegionImpl* west = regionWithOutline(map.results(), box(0, 0, 320, 640));
    RegionImpl* east = regionWithOutline(map.results(), box(576, 0, 1024, 640));
    // Only the chokepoint joins the regions; without it the walk-tile search is not used and both
    // bases are islands.
    if (joined) map.results().chokepoint(west, east, {440, 400}, {440, 440});
    BaseLocationImpl* a = baseAt({2, 8});
    BaseLocationImpl* b = baseAt({24, 8});
    calculateReachabilityAndResultMaps();
    calculateBaseLocationProperties(baseLocations);
    ASSERT_EQ(a->getRegion(), west);
    ASSERT_EQ(b->getRegion(), east);
    EXPECT_EQ(a->isIsland(), !joined);
    EXPECT_EQ(b->isIsland(), !joined);
    if (!joined) {
      EXPECT_EQ(a->getGroundDistance(b), -1.0);
      continue;
    }
    // From walk tile (14, 38) to (102, 38): 88 walk tiles apart, 704 pixels, and a detour
    // down the ramp and back up.
    const double distance = a->getGroundDistance(b);
    EXPECT_EQ(b->getGroundDistance(a), distance);
    // The walk-tile distance is rounded to whole pixels, as groundDistanceBySearchesOfItsOwn
    // shows.
    EXPECT_EQ(distance, std::round(distance)) << "whole pixels";
    EXPECT_GT(distance, 704.0);
    // The ramp path must be longer than the straight 704 pixels and less than half again as long.
    EXPECT_LT(distance, 1.5 * 704.0);
  }
}

TEST(BaseLocationProperties, AStartLocationWhoseDepotCentreLiesCloserThan320PixelsMakesAStartLocation) {
  struct Case {
    BWAPI::TilePosition start;
    bool startLocation;
  };
  // The base location's depot is at tile (10, 10).
  const Case cases[] = {{{10, 10}, true}, {{19, 10}, true}, {{20, 10}, false}, {{10, 0}, false}, {{4, 2}, false}};
  for (const Case& c : cases) {
    SmallMap map(Sim::MapData::grid(32, 32));
    // startTiles is overwritten after SmallMap captured the map; (27, 0) is far from both base
    // locations, so only c.start can make one a start location.
    startTiles = {{27, 0}, c.start};
    BaseLocationImpl* base = baseAt({10, 10});
    BaseLocationImpl* other = baseAt({2, 25});
    calculateReachabilityAndResultMaps();
    calculateBaseLocationProperties(baseLocations);
    EXPECT_EQ(base->isStartLocation(), c.startLocation) << c.start.x << "," << c.start.y;
    EXPECT_FALSE(other->isStartLocation());
    // startBaseLocations holds exactly the base locations marked as start locations.
    EXPECT_EQ(startBaseLocations, c.startLocation ? std::set<BaseLocation*>{base} : std::set<BaseLocation*>{});
  }
}

// ---------------------------------------------------------------------------------------------
// Resources

TEST(AttachResources, TakesAResourceWhoseCentreIsWithin40WalkTilesOfTheDepotSiteByWalking) {
  // The depot site at tile (20, 6) covers walk tiles x 80..95, y 24..35. Left of it, on the same
  // rows, a geyser centre lies 4 * (20 - x) - 8 walk tiles away, a mineral field's 4 * (20 - x) - 4.
  struct Case {
    const char* name;
    BWAPI::UnitType type;
    BWAPI::TilePosition tile;
    bool walledIn;
    bool attached;
  };
  const BWAPI::UnitType geyser = BWAPI::UnitTypes::Resource_Vespene_Geyser;
  const BWAPI::UnitType mineral = BWAPI::UnitTypes::Resource_Mineral_Field;
  const Case cases[] = {
      {"geyser 40 walk tiles away", geyser, {8, 6}, false, true},
      {"geyser 44 walk tiles away", geyser, {7, 6}, false, false},
      {"mineral field 40 walk tiles away", mineral, {9, 6}, false, true},
      {"mineral field 44 walk tiles away", mineral, {8, 6}, false, false},
      {"mineral field next to the depot", mineral, {24, 4}, false, true},
      {"geyser walled in", geyser, {12, 6}, true, false},
  };
  for (const Case& c : cases) {
    Sim::MapData grid = Sim::MapData::grid(48, 16);
    grid.resources.push_back({c.type, c.tile, 1500});
    if (c.walledIn) {
      // A frame one walk tile thick round the geyser's footprint.
      const int x0 = 4 * c.tile.x - 2, y0 = 4 * c.tile.y - 2, x1 = 4 * c.tile.x + 17, y1 = 4 * c.tile.y + 9;
      for (int x = x0; x <= x1; ++x) {
        blockWalk(grid, x, y0);
        blockWalk(grid, x, y1);
      }
      for (int y = y0; y <= y1; ++y) {
        blockWalk(grid, x0, y);
        blockWalk(grid, x1, y);
      }
    }
    SmallMap map(std::move(grid));
    BaseLocationImpl* base = baseAt({20, 6});
    // Resources are attached with no reachability or result maps computed first.
    attachResourcesToBaseLocations(baseLocations);
    // The static resource sets are already filled from the map's resources once SmallMap is built.
    const std::set<BWAPI::Unit*>& resources = c.type == geyser ? staticGeysers : staticMinerals;
    ASSERT_EQ(resources.size(), 1u) << c.name;
    // The geyser at (12, 6) would be 4 * 8 - 8 = 24 walk tiles away, within reach, but the frame
    // stops the walk.
    const std::set<BWAPI::Unit*> expected = c.attached ? resources : std::set<BWAPI::Unit*>{};
    EXPECT_EQ(c.type == geyser ? base->getGeysers() : base->getAllMinerals(), expected) << c.name;
    // A resource of one type never lands in the other type's list.
    EXPECT_TRUE((c.type == geyser ? base->getAllMinerals() : base->getGeysers()).empty()) << c.name;
  }
}

TEST(AttachResources, GivesAResourceInReachOfTwoOnlyToTheNearerTheEarlierOnATieAndAddsToWhatItHas) {
  // Depot sites at tiles (10, 6) and (20, 6) cover walk tiles x 40..55 and x 80..95 on rows
  // 24..35; a mineral field at tile (16, 6) is centred 13 walk tiles from the first and 12 from
  // the second, one at (15, 6) 9 and 16. A geyser at (20, 20), centred at walk tile (88, 84),
  // lies 9 walk tiles below the depot site at (20, 16) and 9 right of the one at (16, 19).
  const BWAPI::UnitType mineral = BWAPI::UnitTypes::Resource_Mineral_Field;
  const BWAPI::UnitType geyser = BWAPI::UnitTypes::Resource_Vespene_Geyser;
  struct Case {
    const char* name;
    BWAPI::UnitType type;
    BWAPI::TilePosition resource;
    std::vector<BWAPI::TilePosition> bases;  // in creation, so set, order
    std::size_t owner;
  };
  const Case cases[] = {
      {"nearer to the second", mineral, {16, 6}, {{10, 6}, {20, 6}}, 1},
      {"nearer to the first", mineral, {15, 6}, {{10, 6}, {20, 6}}, 0},
      {"tie, the northern base first", geyser, {20, 20}, {{20, 16}, {16, 19}}, 0},
      {"tie, the western base first", geyser, {20, 20}, {{16, 19}, {20, 16}}, 0},
  };
  for (const Case& c : cases) {
    Sim::MapData grid = Sim::MapData::grid(40, 32);
    grid.resources.push_back({c.type, c.resource, 1500});
    SmallMap map(std::move(grid));
    std::vector<BaseLocationImpl*> bases;
    // baseAt inserts in this order, so the first tile in c.bases is the earlier one on a tie.
    for (const BWAPI::TilePosition tile : c.bases) bases.push_back(baseAt(tile));
    BWAPI::Unit* resource = c.type == geyser ? *staticGeysers.begin() : *staticMinerals.begin();
    attachResourcesToBaseLocations(baseLocations);
    // The second call must leave each resource with its one owner, not give it to another base as
    // well.
    attachResourcesToBaseLocations(baseLocations);  // as after a load: nothing is doubled
    for (std::size_t i = 0; i < bases.size(); ++i) {
      // Every base location but the owner must hold nothing.
      const std::set<BWAPI::Unit*> expected = i == c.owner ? std::set<BWAPI::Unit*>{resource} : std::set<BWAPI::Unit*>{};
      EXPECT_EQ(c.type == geyser ? bases[i]->getGeysers() : bases[i]->getAllMinerals(), expected) << c.name << " " << i;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Whole analyses of small maps

namespace {

// 64 x 32 tiles with a start location, four mineral fields and a geyser in the west and in the
// east; with `split`, an unwalkable band over tile columns 30..33 parts the two plateaus.
Sim::MapData twoPlateaus(bool split) {
  Sim::MapData map = Sim::MapData::grid(64, 32);
  // Each start location has its four mineral fields and a geyser nearby, on its own half.
  map.startLocations = {{4, 6}, {54, 20}};
  for (int i = 0; i < 4; ++i) {
    map.resources.push_back({BWAPI::UnitTypes::Resource_Mineral_Field, {2 + 2 * i, 2}, 1500});
    map.resources.push_back({BWAPI::UnitTypes::Resource_Mineral_Field, {52 + 2 * i, 26}, 1500});
  }
  map.resources.push_back({BWAPI::UnitTypes::Resource_Vespene_Geyser, {11, 6}, 5000});
  map.resources.push_back({BWAPI::UnitTypes::Resource_Vespene_Geyser, {47, 20}, 5000});
  if (split) {
    for (int x = 30; x < 34; ++x) {
      // Blocking tile columns 30..33 on every row cuts the map into two grounds.
      for (int y = 0; y < 32; ++y) blockTile(map, x, y);
    }
  }
  return map;
}

struct Analysed {
  // Runs the whole analysis on the simulated game, with theGame set first as in SmallMap.
  explicit Analysed(Sim::MapData map) : game(std::move(map)) {
    theGame = &game;
    captureMapInfo();
    runTerrainAnalysis();
  }
  ~Analysed() {
    // The terrain results are cleared before theGame is dropped, so the next case starts from an
    // empty analysis.
    resetTerrainResults();
    theGame = nullptr;
  }
  Analysed(const Analysed&) = delete;
  Analysed& operator=(const Analysed&) = delete;

  Sim::SimGame game;
};

// The west half of a 64-tile map ends at tile 32, pixel 1024.
bool westOf(BWAPI::Position p) { return p.x < 32 * 32; }

}  // namespace

TEST(TwoPlateaus, SeparatedTheirRegionsDoNotReachEachOtherAndBothStartBasesAreIslands) {
  for (const bool split : {true, false}) {
    Analysed analysed(twoPlateaus(split));
    ASSERT_EQ(baseLocations.size(), 2u) << split;
    // Both start locations must give a start base location and there must be no other base
    // location.
    EXPECT_EQ(startBaseLocations, baseLocations) << split;
    BaseLocation* west = *std::find_if(baseLocations.begin(), baseLocations.end(),
                                       [](BaseLocation* b) { return westOf(b->getPosition()); });
    BaseLocation* east = *std::find_if(baseLocations.begin(), baseLocations.end(),
                                       [](BaseLocation* b) { return !westOf(b->getPosition()); });
    // Both searches must find different base locations, one on each half.
    ASSERT_NE(west, east);
    for (BaseLocation* base : {west, east}) {
      EXPECT_TRUE(base->isStartLocation());
      EXPECT_EQ(base->isIsland(), split);
      ASSERT_NE(base->getRegion(), nullptr);
      EXPECT_TRUE(base->getRegion()->getPolygon().contains(base->getPosition()));
      EXPECT_TRUE(base->getRegion()->getBaseLocations().count(base));
      EXPECT_EQ(base->getAllMinerals().size(), 4u);
      EXPECT_EQ(base->getGeysers().size(), 1u);
      for (BWAPI::Unit* resource : base->getAllMinerals()) {
        // Every mineral field of a base lies on the base's own half.
        EXPECT_EQ(westOf(resource->getInitialPosition()), base == west);
      }
      // A base location's own search tile maps back to it in the base-location map.
      EXPECT_EQ(baseLocationAtTile(searchTileOf(base)), base);
    }
    EXPECT_DOUBLE_EQ(west->getAirDistance(east), west->getPosition().getDistance(east->getPosition()));
    EXPECT_EQ(west->getAirDistance(east), east->getAirDistance(west));
    if (split) {
      EXPECT_EQ(west->getGroundDistance(east), -1.0);
      // Tile (31, 15) lies in the blocked band, which no search reaches.
      EXPECT_EQ(baseLocationAtTile({31, 15}), nullptr) << "the band";
    } else {
      EXPECT_EQ(west->getGroundDistance(east), openGroundDistance(searchTileOf(west), searchTileOf(east)));
    }
    EXPECT_EQ(east->getGroundDistance(west), west->getGroundDistance(east));
    for (Region* a : regions) {
      EXPECT_TRUE(a->isReachable(a));
      for (Region* b : regions) {
        const bool sameSide = westOf(a->getCenter()) == westOf(b->getCenter());
        // Regions on opposite halves reach each other only when the band is absent.
        EXPECT_EQ(a->isReachable(b), !split || sameSide) << split;
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Real maps

namespace {

// Walk tiles labelled by 8-connected component of rawWalkability (-1: unwalkable).
struct WalkComponents {
  // Labels are stored column first, x * height + y; -1 marks an unwalkable walk tile.
  std::vector<int> label;
  // sizes[id] counts the walk tiles of component id; ids are given in order of discovery.
  std::vector<int> sizes;
  int height = 0;

  // Flood fills each unlabelled walkable walk tile with an explicit stack over its up to eight
  // neighbours, clamped to the map; a tile is labelled when pushed, so it is pushed and counted
  // once.
  WalkComponents() {
    const int width = rawWalkability.width();
    height = rawWalkability.height();
    label.assign(std::size_t(width) * height, -1);
    std::vector<std::pair<int, int>> stack;
    for (int x = 0; x < width; ++x) {
      for (int y = 0; y < height; ++y) {
        if (!rawWalkability.column(x)[y] || at(x, y) >= 0) continue;
        const int id = int(sizes.size());
        sizes.push_back(0);
        label[std::size_t(x) * height + y] = id;
        stack.push_back({x, y});
        while (!stack.empty()) {
          const auto [cx, cy] = stack.back();
          stack.pop_back();
          ++sizes[id];
          for (int nx = std::max(cx - 1, 0); nx <= std::min(cx + 1, width - 1); ++nx) {
            for (int ny = std::max(cy - 1, 0); ny <= std::min(cy + 1, height - 1); ++ny) {
              if (!rawWalkability.column(nx)[ny] || at(nx, ny) >= 0) continue;
              label[std::size_t(nx) * height + ny] = id;
              stack.push_back({nx, ny});
            }
          }
        }
      }
    }
  }
  int at(int walkX, int walkY) const { return label[std::size_t(walkX) * height + walkY]; }
  // Uses the walk tile at offset (2, 2) within the build tile, one of its four middle walk tiles.
  int ofTile(BWAPI::TilePosition tile) const { return at(4 * tile.x + 2, 4 * tile.y + 2); }
  // Gives the index of the first component of the greatest size.
  int largest() const { return int(std::max_element(sizes.begin(), sizes.end()) - sizes.begin()); }
};

// The polygon map's answer for a tile by a plain walk over every polygon.
Polygon* nearestObstacleByWalk(int x, int y) {
  // Uses the same tile-centre scale, (4x + 2, 4y + 2), as the polygon-map cases above.
  const BWAPI::Position c(4 * x + 2, 4 * y + 2);
  Polygon* taken = nullptr;
  double best = -1.0;
  for (Polygon* polygon : polygons) {
    // The first polygon in set order that contains the centre wins outright, before any distance
    // is compared.
    if (polygon->contains(c)) return polygon;
    const double distance = c.getDistance(polygon->nearestBoundaryPoint(c));
    // The strict comparison keeps the earlier polygon when two boundaries are equally near.
    if (best < 0.0 || distance < best) {
      best = distance;
      taken = polygon;
    }
  }
  return taken;
}

// The nearest object of every tile by one ground search per object, the earlier object on a
// tie; column by column.
template <class T, class SearchTile>
std::vector<T*> nearestByGroundSearches(const std::set<T*>& objects, SearchTile searchTile) {
  // Both vectors are column first, x * mapHeight + y, to match cellsOf.
  std::vector<T*> nearest(std::size_t(mapWidth) * mapHeight, nullptr);
  std::vector<double> best(nearest.size(), -1.0);
  Grid2D<double> search(0, 0);
  for (T* object : objects) {
    // One ground search per object, from its search tile, refills the same grid.
    computeGroundDistances(searchTile(object), search);
    for (int x = 0; x < mapWidth; ++x) {
      for (int y = 0; y < mapHeight; ++y) {
        const double d = search.column(x)[y];
        const std::size_t i = std::size_t(x) * mapHeight + y;
        // A negative distance means the search did not reach the cell; an equal or worse distance
        // keeps the earlier object, since the set is walked in order.
        if (d < 0.0 || (best[i] >= 0.0 && best[i] <= d)) continue;
        best[i] = d;
        nearest[i] = object;
      }
    }
  }
  return nearest;
}

template <class T>
std::vector<T*> cellsOf(const Grid2D<T*>& map) {
  std::vector<T*> cells;
  // Joins the columns one after another, giving the same column-first order as
  // nearestByGroundSearches.
  for (int x = 0; x < map.width(); ++x) cells.insert(cells.end(), map.column(x), map.column(x) + map.height());
  return cells;
}

void analyse(const std::string& name, std::unique_ptr<Sim::SimGame>& game) {
  // The caller's pointer owns the game, so it outlives the analysis that theGame points at.
  game = std::make_unique<Sim::SimGame>(Sim::MapData::read(testing_support::realMap(name + ".map")));
  theGame = game.get();
  captureMapInfo();
  runTerrainAnalysis();
}

}  // namespace

TEST(ResultsOfRealMaps, EveryStartLocationHasAStartBaseAndTheStartRegionsReachOneAnother) {
  for (const std::string& name : testing_support::skeletonMaps()) {
    std::unique_ptr<Sim::SimGame> game;
    analyse(name, game);
    std::set<Region*> startRegions;
    for (const BWAPI::TilePosition& start : startTiles) {
      // The depot centre lies 64 pixels right of and 48 below the start tile's corner, the centre
      // of a 4 by 3 tile depot.
      const BWAPI::Position depotCentre(32 * start.x + 64, 32 * start.y + 48);
      BaseLocation* found = nullptr;
      for (BaseLocation* base : startBaseLocations) {
        // Any base location within 320 pixels counts; if several are, the last one in set order is
        // kept.
        if (depotCentre.getDistance(base->getPosition()) < 320.0) found = base;
      }
      ASSERT_NE(found, nullptr) << name << " start " << start.x << "," << start.y;
      ASSERT_NE(found->getRegion(), nullptr) << name;
      startRegions.insert(found->getRegion());
    }
    for (BaseLocation* base : baseLocations) {
      // isStartLocation must agree with membership of startBaseLocations for every base location,
      // not only those near a start tile.
      EXPECT_EQ(base->isStartLocation(), startBaseLocations.count(base) == 1) << name;
    }
    for (Region* a : startRegions) {
      // All regions holding start bases must reach one another, each pair checked both ways.
      for (Region* b : startRegions) EXPECT_TRUE(a->isReachable(b)) << name;
    }
    theGame = nullptr;
  }
}

TEST(ResultsOfRealMaps, BaseLocationsAreIslandsExactlyWhenNoOtherSharesTheirGroundAndDistancesAgree) {
  for (const std::string& name : testing_support::skeletonMaps()) {
    std::unique_ptr<Sim::SimGame> game;
    analyse(name, game);
    const WalkComponents ground;
    for (BaseLocation* base : baseLocations) {
      // Grounds are compared by the flood-fill component of each search tile.
      const int component = ground.ofTile(searchTileOf(base));
      bool sharesGround = false;
      for (BaseLocation* other : baseLocations) {
        if (other == base) continue;
        const bool same = ground.ofTile(searchTileOf(other)) == component;
        sharesGround = sharesGround || same;
        // -1.0 only between separate grounds; measured alike both ways.
        EXPECT_EQ(base->getGroundDistance(other) >= 0.0, same) << name;
        EXPECT_EQ(base->getGroundDistance(other), other->getGroundDistance(base)) << name;
        // On shared ground the ground distance is at least 98% of the air distance; across grounds
        // only -1 is required.
        EXPECT_GE(base->getGroundDistance(other), same ? base->getAirDistance(other) * 0.98 : -1.0) << name;
      }
      EXPECT_EQ(base->isIsland(), !sharesGround) << name << " base at " << base->getTilePosition().x << ","
                                                 << base->getTilePosition().y;
      EXPECT_NE(base->getRegion(), nullptr) << name;
      // Every base location's search tile must lie in some region.
      EXPECT_NE(regionAtTile(searchTileOf(base)), nullptr) << name;
      EXPECT_FALSE(base->getAllMinerals().empty()) << name;
      BaseLocation* mapped = baseLocationAtTile(searchTileOf(base));
      ASSERT_NE(mapped, nullptr) << name;
      // Only the tile is compared here, so any base location at the same tile passes.
      EXPECT_EQ(mapped->getTilePosition(), base->getTilePosition()) << name << ": a search tile maps to its base";
    }
    theGame = nullptr;
  }
}

// What the base locations' searches must give: from every base on its own, the build-tile
// search, and the walk-tile search where that misses a base that the regions join to it.
double groundDistanceBySearchesOfItsOwn(BaseLocation* from, BaseLocation* to) {
  Grid2D<double> tiles(0, 0);
  // The build-tile search from this base gives the distance unless it misses a target that
  // tilesMutuallyReachable says is joined.
  groundDistancesOnMap(searchTileOf(from), mapWidth, mapHeight, tiles);
  const BWAPI::TilePosition target = searchTileOf(to);
  const double ground = tiles.column(target.x)[target.y];
  // A found distance, or a miss between tiles that are not joined, is returned as it stands.
  if (ground != -1.0 || !tilesMutuallyReachable(searchTileOf(from), target)) return ground;
  const auto walkCentre = [](BWAPI::TilePosition tile) { return BWAPI::Position(4 * tile.x + 2, 4 * tile.y + 2); };
  // The walk-tile search runs between the middle walk tiles of the two search tiles and returns
  // one distance per target.
  const int walk = walkDistancesAt(walkability, walkCentre(searchTileOf(from)), {walkCentre(target)}).front();
  // The walk-tile result is scaled by 0.8 and rounded to whole pixels; -1 passes through as -1.
  return walk == -1 ? -1.0 : std::round(walk * 0.8);
}

TEST(ResultsOfRealMaps, BaseDistancesEqualASearchFromEveryBaseAfterAnAnalysisAndMadeAgain) {
  // A pair's distance is measured from one end only, by as few searches as cover the pairs
  // (Fortress's start locations need walk-tile searches to every base).
  for (const std::string& name : testing_support::skeletonMaps()) {
    std::unique_ptr<Sim::SimGame> game;
    analyse(name, game);
    std::map<std::pair<BaseLocation*, BaseLocation*>, double> expected;
    for (BaseLocation* from : baseLocations) {
      for (BaseLocation* to : baseLocations) {
        // Every ordered pair is measured from its own first base, so both directions are checked.
        if (to != from) expected[{from, to}] = groundDistanceBySearchesOfItsOwn(from, to);
      }
    }
    for (const bool madeAgain : {false, true}) {
      // The derived results are rebuilt in place and must give the same distances as the first
      // analysis.
      if (madeAgain) calculateDerivedResults();  // as a load makes them again
      for (const auto& [pair, distance] : expected) {
        EXPECT_EQ(pair.first->getGroundDistance(pair.second), distance) << name << (madeAgain ? ", made again" : "");
      }
    }
    theGame = nullptr;
  }
}

TEST(ResultsOfRealMaps, EveryWalkableTileOfTheMainGroundAwayFromWallsAnswersARegion) {
  // Outlines follow the obstacles within a walk tile or so, and small pockets of ground may
  // form no region; a walkable tile whose eight neighbours are walkable too, on the ground
  // that holds the start locations, always lies in one.
  for (const std::string& name : testing_support::skeletonMaps()) {
    std::unique_ptr<Sim::SimGame> game;
    analyse(name, game);
    const WalkComponents ground;
    std::set<int> mainGround;
    // The start location's search tile, one tile right and down, gives the ground that counts as
    // main.
    for (const BWAPI::TilePosition& start : startTiles) mainGround.insert(ground.ofTile({start.x + 1, start.y + 1}));
    int missing = 0;
    // Border tiles are skipped so that the full 3 by 3 block around each tile lies on the map.
    for (int x = 1; x + 1 < mapWidth; ++x) {
      for (int y = 1; y + 1 < mapHeight; ++y) {
        bool open = true;
        for (int i = x - 1; i <= x + 1; ++i) {
          for (int j = y - 1; j <= y + 1; ++j) open = open && tileWalkability.column(i)[j];
        }
        if (!open || !mainGround.count(ground.ofTile({x, y}))) continue;
        if (regionAt(x, y) != nullptr) continue;
        // Only the first five misses are reported one by one; missing keeps counting all of them.
        if (++missing <= 5) ADD_FAILURE() << name << ": no region at tile " << x << "," << y;
      }
    }
    EXPECT_EQ(missing, 0) << name;
    theGame = nullptr;
  }
}

TEST(ResultsOfRealMaps, ThePolygonMapEqualsAWalkOverEveryPolygon) {
  for (const std::string& name : testing_support::skeletonMaps()) {
    std::unique_ptr<Sim::SimGame> game;
    analyse(name, game);
    // Each real map must have more than five obstacle polygons for the comparison to mean much.
    ASSERT_GT(polygons.size(), 5u) << name;
    int differences = 0;
    for (int x = 0; x < mapWidth; ++x) {
      for (int y = 0; y < mapHeight; ++y) {
        if (polygonMap.column(x)[y] == nearestObstacleByWalk(x, y)) continue;
        // At most five differing tiles are reported; differences counts every one.
        if (++differences <= 5) ADD_FAILURE() << name << ": tile " << x << "," << y;
      }
    }
    EXPECT_EQ(differences, 0) << name;
    theGame = nullptr;
  }
}

TEST(PolygonMap, EqualsAWalkOverEveryPolygonForLongCrossingOutlinesWithHoles) {
  // Outlines of many edges (the search skips runs of them) and holes (whole, with holes of
  // their own), also crossing themselves and each other.
  std::mt19937 random(11);
  std::uniform_int_distribution<int> coordinate(0, 95);
  // Gives the given number of random points in the square from (x0, y0) to (x0 + span, y0 + span);
  // points near the edge may fall up to 20 off the 96-unit map.
  const auto ring = [&](int points, int x0, int y0, int span) {
    std::vector<BWAPI::Position> outline;
    std::uniform_int_distribution<int> offset(0, span);
    for (int k = 0; k < points; ++k) outline.emplace_back(x0 + offset(random), y0 + offset(random));
    return outline;
  };
  for (int round = 0; round < 12; ++round) {
    SmallMap map(Sim::MapData::grid(24, 24));
    for (int k = 0; k < 4; ++k) {
      const int x0 = coordinate(random), y0 = coordinate(random);
      // Outlines get 10, 30, 50 and 70 points as k grows.
      Polygon obstacle(ring(10 + 20 * k, x0 - 20, y0 - 20, 40));
      if (k % 2 == 1) {
        Polygon hole(ring(6, x0 - 8, y0 - 8, 16));
        // In even rounds each hole has a hole of its own, in odd rounds it has none.
        if (round % 2 == 0) hole.holes().push_back(Polygon(ring(4, x0 - 3, y0 - 3, 6)));
        obstacle.holes().push_back(std::move(hole));
      }
      addObstaclePolygon(obstacle);
    }
    calculateReachabilityAndResultMaps();
    for (int x = 0; x < 24; ++x) {
      for (int y = 0; y < 24; ++y) {
        ASSERT_EQ(polygonMap.column(x)[y], nearestObstacleByWalk(x, y)) << "round " << round << ", tile " << x << "," << y;
      }
    }
  }
}

TEST(ResultsOfRealMaps, TheNearestObjectMapsEqualOneGroundSearchPerObjectMergedCellByCell) {
  for (const std::string& name : testing_support::skeletonMaps()) {
    std::unique_ptr<Sim::SimGame> game;
    analyse(name, game);
    EXPECT_EQ(nearestByGroundSearches(baseLocations, [](BaseLocation* b) { return searchTileOf(b); }),
              cellsOf(baseLocationMap))
        << name;
    EXPECT_EQ(nearestByGroundSearches(chokepoints,
                                      [](Chokepoint* c) {
                                        // A chokepoint's search tile is the tile holding its
                                        // centre, pixels divided by 32.
                                        return BWAPI::TilePosition(c->getCenter().x / 32, c->getCenter().y / 32);
                                      }),
              cellsOf(chokepointMap))
        << name;
    theGame = nullptr;
  }
}
