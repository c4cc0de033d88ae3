/*
 * Checks BuildSiteFinder against a simulated game: the site test canPlaceWithSpace (footprint, a
 * margin of buildDistance tiles, add-on room, reservations, power), the tile test, the reservation
 * grid, and the two searches findPlacementNear and findPoweredGround. Each fixture builds a
 * Sim::SimGame, points the global theGame at it through TheGameScope, and only then builds the
 * finder, whose reservation grid then takes the map's size. The reference literalSearch walks
 * spiralOrder from the seed and runs the full site test at every tile, and most tests require
 * findPlacementNear to return exactly that tile. Units are spawned straight into the simulator and
 * their completed or lifted flags are set afterwards, so each test decides what the finder sees.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "host/BWAPI.h"
#include "managers/BuildSiteFinder.h"
#include "support/TestGame.h"
#include "util/TheGame.h"

using namespace BWAPI;

namespace {

// Points theGame at a game for the lifetime of the scope.
struct TheGameScope {
  // Sets the global on construction and clears it on destruction, so a later test never reaches a
  // game that has already been destroyed.
  explicit TheGameScope(Game* game) { theGame = game; }
  ~TheGameScope() { theGame = nullptr; }
  // Copying is deleted because a copy's destructor would reset theGame while the first scope and
  // its game were still alive.
  TheGameScope(const TheGameScope&) = delete;
  TheGameScope& operator=(const TheGameScope&) = delete;
};

// A game with a finder. Members are built in order, so the finder sees the game's map.
struct FinderGame {
  // Declaration order is construction order: the game exists before scope takes its address, and
  // the finder comes last. Destruction runs in reverse, so the finder goes first, then theGame is
  // cleared, and the game is destroyed last.
  Sim::SimGame game;
  TheGameScope scope;
  BuildSiteFinder finder;

  // The map is moved into the game, and scope receives the address of the game that was just
  // built.
  FinderGame(Sim::MapData map, Sim::GameOptions options)
      : game(std::move(map), options), scope(&game) {}

  // Spawns a unit for the own player and returns the simulator's unit, so a test can then change
  // flags such as completed or lifted.
  Sim::SimUnit* own(UnitType type, TilePosition tile) {
    return game.spawn(game.selfPlayer(), type, tile);
  }
  // Spawns for the enemy player. Enemy Pylons never power a site
  // (APowerBuildingNeedsACompletedOwnPylon), but they still occupy ground.
  Sim::SimUnit* enemy(UnitType type, TilePosition tile) {
    return game.spawn(game.enemyPlayer(), type, tile);
  }
  // An own Pylon, finished or not. The simulator works out power when a Pylon appears or
  // moves, so the Pylon is moved onto its own place once its state is set.
  Sim::SimUnit* ownPylon(TilePosition tile, bool completed) {
    Sim::SimUnit* pylon = own(UnitTypes::Protoss_Pylon, tile);
    pylon->completed = completed;
    // Setting the same position again makes the simulator recompute power with the new completed
    // flag. Without this call the power would still reflect the state the Pylon had when it was
    // spawned.
    game.setPosition(pylon, pylon->getPosition());
    return pylon;
  }
  // Adds up the grid's cells column by column. The counts the tests expect (2, 6, 24, 0) treat
  // each cell as 1 or 0, so the result is the number of reserved tiles.
  int reservedCount() const {
    int count = 0;
    for (int x = 0; x < finder.reserved().width(); ++x)
      for (int y = 0; y < finder.reserved().height(); ++y) count += finder.reserved().column(x)[y];
    return count;
  }
};

// The finder sees every unit a test places.
Sim::GameOptions noStartingUnits() {
  // Turns off both starting units and vision, so the open map holds nothing but what each test
  // spawns.
  Sim::GameOptions options;
  options.startingUnits = false;
  options.vision = false;
  return options;
}

// An open, buildable map with nothing on it.
struct OpenGround : FinderGame {
  // Defaults to 32 x 32, which tests such as ACanPlaceTestRefusesAReservedFootprintTile rely on
  // for their off-map columns.
  explicit OpenGround(int width = 32, int height = 32)
      : FinderGame(Sim::MapData::grid(width, height), noStartingUnits()) {}
};

// A shared tournament map, own start location 0, with the usual starting units.
struct RealMap : FinderGame {
  // Own start is location 0 and the enemy's is location 1, and the usual starting units are
  // spawned, so start() is the same tile on every run of a given map.
  explicit RealMap(const std::string& name) : FinderGame(read(name), startOnFirst()) {}

  TilePosition start() const { return game.self()->getStartLocation(); }

  static Sim::MapData read(const std::string& name) {
    return Sim::MapData::read(testing_support::realMap(name));
  }
  static Sim::GameOptions startOnFirst() {
    Sim::GameOptions options;
    options.selfStart = 0;
    options.enemyStart = 1;
    return options;
  }
};

// The real-map tests loop over all five maps. TheSearchFindsWhatTheLiteralSpiralFinds uses three
// of them.
const char* const kRealMaps[] = {"andromeda.map", "fortress.map", "heartbreak-ridge.map",
                                 "destination.map", "iccup-python.map"};

// The on-map tiles of the square spiral around a seed, in visit order: legs 1, 1, 2, 2, ...
// turning (0, +1) -> (+1, 0) -> (0, -1) -> (-1, 0), while the leg is shorter than the width.
std::vector<TilePosition> spiralOrder(TilePosition seed, int width, int height) {
  // The walk keeps going after it leaves the map and only skips pushing off-map tiles, so a seed
  // just off the map still reaches it. Traced from (20, 20): legs of length 1, 1, 2, 2 and 3 give
  // (20,20), (20,21), (21,21), (21,20), (21,19), (20,19), (19,19), (19,20), (19,21), (19,22).
  std::vector<TilePosition> order;
  int x = seed.x, y = seed.y, dx = 0, dy = 1;
  int leg = 1;
  int legs = 0;
  // The longest leg is width - 1, with no check on height, so the walk reaches only about half a
  // width from the seed in each direction. On a tall, narrow map, distant rows are never visited.
  while (leg < width) {
    for (int step = 0; step < leg; ++step) {
      if (x >= 0 && y >= 0 && x < width && y < height) order.push_back({x, y});
      x += dx;
      y += dy;
    }
    // The old dy is saved because dy is overwritten before dx is set. The turn maps (dx, dy) to
    // (dy, -dx).
    const int turned = dy;
    dy = -dx;
    dx = turned;
    // Each length is used for two legs, then grows by one.
    if (++legs % 2 == 0) ++leg;
  }
  return order;
}

// The search done the long way: the full site test at every tile of the spiral.
TilePosition literalSearch(const BuildSiteFinder& finder, TilePosition seed, UnitType type) {
  // Runs the full site test at every spiral tile, with nothing cached, and returns the first that
  // passes. This is the reference the fast search is compared with.
  for (TilePosition tile : spiralOrder(seed, theGame->mapWidth(), theGame->mapHeight()))
    if (finder.canPlaceWithSpace(tile, type)) return tile;
  return TilePositions::None;
}

// The search from the site itself finds the site exactly when the site passes, and agrees
// with the literal spiral either way.
void expectSearchAgrees(const BuildSiteFinder& finder, TilePosition site, UnitType type) {
  // The spiral's first tile is the seed itself. So the search returns the seed exactly when the
  // seed passes, and otherwise the first later tile that passes.
  const TilePosition found = finder.findPlacementNear(site, type);
  EXPECT_EQ(found == site, finder.canPlaceWithSpace(site, type));
  EXPECT_EQ(found, literalSearch(finder, site, type));
}

// One enemy building near a Pylon site, lifted or not, and whether the site passes.
struct NeighbourCase {
  // Label printed when a check fails.
  const char* what;
  UnitType type;
  // Top-left tile of the enemy building.
  TilePosition tile;
  // Set on the spawned unit before the site is tested.
  bool lifted;
  // Expected result of the Pylon site test.
  bool passes;
};

// On open ground with only the case's building, the Pylon site passes as the case says, and
// the search agrees.
void expectPylonSiteBeside(TilePosition site, const NeighbourCase& c) {
  // Fresh ground for each case, so buildings from earlier cases never reach the next one.
  OpenGround ground;
  Sim::SimUnit* building = ground.enemy(c.type, c.tile);
  building->lifted = c.lifted;
  EXPECT_EQ(ground.finder.canPlaceWithSpace(site, UnitTypes::Protoss_Pylon), c.passes) << c.what;
  expectSearchAgrees(ground.finder, site, UnitTypes::Protoss_Pylon);
}

// Both corners are inclusive.
bool insideRect(TilePosition t, int x0, int y0, int x1, int y1) {
  return t.x >= x0 && t.x <= x1 && t.y >= y0 && t.y <= y1;
}

}  // namespace

// A new finder has a grid of 40 x 24 for a 40 x 24 map, nothing reserved, and a build distance of
// 1.
TEST(BuildSiteFinder, StartsWithTheMapSizeNothingReservedAndDistanceOne) {
  OpenGround ground(40, 24);
  EXPECT_EQ(ground.finder.reserved().width(), 40);
  EXPECT_EQ(ground.finder.reserved().height(), 24);
  EXPECT_EQ(ground.reservedCount(), 0);
  EXPECT_EQ(ground.finder.buildDistance, 1);
}

// Sweeps single reserved tiles over 6..15 in both axes, which is wider than the largest margin.
// With distance 2 the margin is 8..13; a reservation at 7 passes and one at 8 blocks. Each tile is
// freed again, so only one is reserved at any time.
TEST(BuildSiteFinder, TheMarginOfTheBuildDistanceMustBeUnreserved) {
  OpenGround ground;
  const TilePosition site(10, 10);  // a Pylon covers 10..11 x 10..11
  for (int distance : {0, 1, 2, -3}) {
    ground.finder.buildDistance = distance;
    // A negative distance is expected to behave like 0, so -3 checks only the 2 x 2 footprint.
    const int d = std::max(distance, 0);
    // Checked before each sweep starts: with nothing reserved, the site passes.
    ASSERT_TRUE(ground.finder.canPlaceWithSpace(site, UnitTypes::Protoss_Pylon));
    for (int x = 6; x <= 15; ++x) {
      for (int y = 6; y <= 15; ++y) {
        ground.finder.reserveArea({x, y}, 1, 1);
        EXPECT_EQ(ground.finder.canPlaceWithSpace(site, UnitTypes::Protoss_Pylon),
                  !insideRect({x, y}, 10 - d, 10 - d, 11 + d, 11 + d))
            << "distance " << distance << ", reserved (" << x << ", " << y << ")";
        expectSearchAgrees(ground.finder, site, UnitTypes::Protoss_Pylon);
        ground.finder.freeArea({x, y}, 1, 1);
      }
    }
  }
}

TEST(BuildSiteFinder, AGroundedBuildingInTheMarginBlocksButALiftedOneDoesNot) {
  // The margin around a Pylon at (10, 10) is 9..12 in both axes. A Pylon at (12, 12) touches its
  // corner tile, while one at (13, 13) starts just outside. A Barracks at (12, 7) covers rows
  // 7..9, which reaches margin row 9 unless it is lifted.
  const NeighbourCase cases[] = {
      {"a Pylon on the margin's corner", UnitTypes::Protoss_Pylon, {12, 12}, false, false},
      {"a Pylon just outside the margin", UnitTypes::Protoss_Pylon, {13, 13}, false, true},
      {"a grounded Barracks on the margin", UnitTypes::Terran_Barracks, {12, 7}, false, false},
      {"a lifted Barracks over the margin", UnitTypes::Terran_Barracks, {12, 7}, true, true},
  };
  for (const NeighbourCase& c : cases) expectPylonSiteBeside({10, 10}, c);
}

TEST(BuildSiteFinder, AnUnbuildableTileCountsOnlyInsideTheMargin) {
  Sim::MapData map = Sim::MapData::grid(32, 32);
  // Buildability is stored row by row, one byte per tile at y * width + x. Column 12 lies just
  // right of the Pylon's columns 10..11, so it is inside a margin of 1 but outside a margin of 0.
  map.buildable[std::size_t(10) * 32 + 12] = 0;  // tile (12, 10)
  FinderGame ground(map, noStartingUnits());
  ground.finder.buildDistance = 1;
  EXPECT_FALSE(ground.finder.isTileBuildable(12, 10));
  EXPECT_FALSE(ground.finder.canPlaceWithSpace({10, 10}, UnitTypes::Protoss_Pylon));
  ground.finder.buildDistance = 0;
  EXPECT_TRUE(ground.finder.canPlaceWithSpace({10, 10}, UnitTypes::Protoss_Pylon));
}

// The Barracks at (4, 4) covers (5, 5) while grounded. The Marine at (20, 20) is not a building,
// and columns -1 and 32 are off the 32-wide map.
TEST(BuildSiteFinder, TileBuildabilityIgnoresLiftedBuildingsAndUnitsThatAreNoBuildings) {
  OpenGround ground;
  Sim::SimUnit* barracks = ground.enemy(UnitTypes::Terran_Barracks, {4, 4});
  ground.enemy(UnitTypes::Terran_Marine, {20, 20});
  EXPECT_FALSE(ground.finder.isTileBuildable(5, 5));
  barracks->lifted = true;
  EXPECT_TRUE(ground.finder.isTileBuildable(5, 5));
  EXPECT_TRUE(ground.finder.isTileBuildable(20, 20));
  EXPECT_FALSE(ground.finder.isTileBuildable(-1, 0));
  EXPECT_FALSE(ground.finder.isTileBuildable(32, 0));
}

// The map's last column is 127. At x = 123 the Factory's own four columns fit (123..126), but the
// six it counts as (123..128) do not. At x = 122 they end at 127 and the site passes, even though
// the margin runs to column 128.
TEST(BuildSiteFinder, TheWidenedFootprintMustStayInsideTheRightEdgeButTheMarginNeedNot) {
  OpenGround ground(128, 32);
  ground.finder.buildDistance = 1;
  // A Factory is 4 wide and counts as 6.
  EXPECT_TRUE(ground.finder.canPlaceAt(UnitTypes::Terran_Factory, {123, 10}));
  EXPECT_FALSE(ground.finder.canPlaceWithSpace({123, 10}, UnitTypes::Terran_Factory));
  EXPECT_TRUE(ground.finder.canPlaceWithSpace({122, 10}, UnitTypes::Terran_Factory));
  expectSearchAgrees(ground.finder, {123, 10}, UnitTypes::Terran_Factory);
  expectSearchAgrees(ground.finder, {122, 10}, UnitTypes::Terran_Factory);
  // A Gateway takes no add-on: its margin may run off the right and bottom edges.
  ground.own(UnitTypes::Protoss_Pylon, {122, 26});
  // The Gateway covers 124..127 x 29..31 with its margin off the right and bottom edges. The Pylon
  // at 122..123 x 26..27 sits just outside the margin rows 28..32.
  EXPECT_TRUE(ground.finder.canPlaceWithSpace({124, 29}, UnitTypes::Protoss_Gateway));
  expectSearchAgrees(ground.finder, {124, 29}, UnitTypes::Protoss_Gateway);
}

TEST(BuildSiteFinder, AGroundedAddonBuildingLeftOfTheMarginBlocksTheSite) {
  // A Pylon at (20, 10) with distance 1 has its margin on columns 19..22, rows 9..12; an
  // add-on would grow into it from a building whose footprint reaches column 17 or 18.
  const NeighbourCase cases[] = {
      {"Factory reaching column 16", UnitTypes::Terran_Factory, {13, 10}, false, true},
      {"Factory reaching column 17", UnitTypes::Terran_Factory, {14, 10}, false, false},
      {"Factory reaching column 18", UnitTypes::Terran_Factory, {15, 10}, false, false},
      {"lifted Factory reaching column 18", UnitTypes::Terran_Factory, {15, 10}, true, true},
      {"Factory below the margin's rows", UnitTypes::Terran_Factory, {15, 13}, false, true},
      {"Command Center reaching column 18", UnitTypes::Terran_Command_Center, {15, 9}, false,
       false},
      {"Starport reaching column 17", UnitTypes::Terran_Starport, {14, 11}, false, false},
      {"Science Facility reaching column 18", UnitTypes::Terran_Science_Facility, {15, 7}, false,
       false},
      {"Barracks reaching column 18", UnitTypes::Terran_Barracks, {15, 10}, false, true},
  };
  // Column 19 is the margin's first column. A Factory at 13 spans 13..16, so its add-on room ends
  // at 18 and it passes; at 14 or 15 the room reaches 19 or beyond and it blocks. A Factory on
  // rows 13..15 misses rows 9..12, and a Barracks takes no add-on, so both pass.
  for (const NeighbourCase& c : cases) expectPylonSiteBeside({20, 10}, c);
}

TEST(BuildSiteFinder, ARefineryNeedsOnlyTheHostsTestAndAnUnreservedFootprint) {
  Sim::MapData map = Sim::MapData::grid(32, 32);
  map.resources.push_back({UnitTypes::Resource_Vespene_Geyser, {10, 10}, 5000});
  FinderGame ground(map, noStartingUnits());
  ground.finder.buildDistance = 2;
  ground.finder.reserveArea({9, 10}, 1, 1);
  ground.enemy(UnitTypes::Protoss_Pylon, {14, 10});
  EXPECT_TRUE(ground.finder.canPlaceWithSpace({10, 10}, UnitTypes::Protoss_Assimilator));
  expectSearchAgrees(ground.finder, {10, 10}, UnitTypes::Protoss_Assimilator);
  EXPECT_FALSE(ground.finder.canPlaceWithSpace({10, 10}, UnitTypes::Protoss_Pylon));
  EXPECT_FALSE(ground.finder.canPlaceWithSpace({11, 10}, UnitTypes::Protoss_Assimilator));
  EXPECT_EQ(ground.finder.findPlacementNear({20, 20}, UnitTypes::Protoss_Assimilator),
            TilePosition(10, 10));

  // (13, 11) lies inside the Assimilator's own footprint, so the only refinery site on the map is
  // gone.
  ground.finder.reserveArea({13, 11}, 1, 1);
  EXPECT_FALSE(ground.finder.canPlaceWithSpace({10, 10}, UnitTypes::Protoss_Assimilator));
  EXPECT_EQ(ground.finder.findPlacementNear({20, 20}, UnitTypes::Protoss_Assimilator),
            TilePositions::None);
}

// Fails in turn with no Pylon, an enemy Pylon and an unfinished own Pylon, and succeeds only once
// the own Pylon is completed and its power recomputed.
TEST(BuildSiteFinder, APowerBuildingNeedsACompletedOwnPylon) {
  OpenGround ground;
  ground.finder.buildDistance = 1;
  EXPECT_EQ(ground.finder.findPlacementNear({10, 10}, UnitTypes::Protoss_Gateway),
            TilePositions::None);
  ground.enemy(UnitTypes::Protoss_Pylon, {20, 20});
  EXPECT_EQ(ground.finder.findPlacementNear({10, 10}, UnitTypes::Protoss_Gateway),
            TilePositions::None);
  Sim::SimUnit* pylon = ground.ownPylon({20, 20}, false);
  EXPECT_EQ(ground.finder.findPlacementNear({10, 10}, UnitTypes::Protoss_Gateway),
            TilePositions::None);
  EXPECT_EQ(literalSearch(ground.finder, {10, 10}, UnitTypes::Protoss_Gateway),
            TilePositions::None);
  pylon->completed = true;
  // Recomputes power now that the Pylon is completed, the same step ownPylon takes.
  ground.game.setPosition(pylon, pylon->getPosition());
  const TilePosition site = ground.finder.findPlacementNear({10, 10}, UnitTypes::Protoss_Gateway);
  EXPECT_NE(site, TilePositions::None);
  EXPECT_EQ(site, literalSearch(ground.finder, {10, 10}, UnitTypes::Protoss_Gateway));
}

// On open ground with no Pylon, findPoweredGround is expected to return the spiral's first tile as
// the site, plus a Pylon site that passes and keeps the build distance from the building.
TEST(BuildSiteFinder, PoweredGroundIsASiteThatThePylonFoundWithItWouldPower) {
  struct Case {
    UnitType type;
    int buildDistance;
  };
  const Case cases[] = {
      {UnitTypes::Protoss_Forge, 0},         {UnitTypes::Protoss_Forge, 1},
      {UnitTypes::Protoss_Gateway, 1},       {UnitTypes::Protoss_Gateway, 2},
      {UnitTypes::Protoss_Photon_Cannon, 0}, {UnitTypes::Protoss_Cybernetics_Core, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type.getName() + " at distance " + std::to_string(c.buildDistance));
    OpenGround ground;
    ground.finder.buildDistance = c.buildDistance;
    // Precondition: no own Pylon exists, so the plain search must fail before powered ground is
    // asked for.
    ASSERT_EQ(ground.finder.findPlacementNear({10, 10}, c.type), TilePositions::None)
        << "nothing is powered";
    const BuildSiteFinder::PoweredGround found = ground.finder.findPoweredGround({10, 10}, c.type);
    ASSERT_NE(found.site, TilePositions::None);
    ASSERT_NE(found.pylon, TilePositions::None);
    EXPECT_EQ(found.site, TilePosition(10, 10)) << "the first site of the spiral";
    EXPECT_TRUE(ground.finder.canPlaceWithSpace(found.pylon, UnitTypes::Protoss_Pylon));
    // The two keep the build distance between them.
    const int d = c.buildDistance;
    // The rectangles must be separated on at least one axis by d free tiles; 2 is the Pylon's
    // width and height.
    EXPECT_TRUE(found.pylon.x + 2 + d <= found.site.x ||
                found.site.x + c.type.tileWidth() + d <= found.pylon.x ||
                found.pylon.y + 2 + d <= found.site.y ||
                found.site.y + c.type.tileHeight() + d <= found.pylon.y);

    // Placing a completed Pylon at the returned spot must power the site and turn it into the
    // plain search's answer.
    ground.ownPylon(found.pylon, true);
    EXPECT_TRUE(ground.finder.canPlaceWithSpace(found.site, c.type)) << "powered now";
    EXPECT_EQ(ground.finder.findPlacementNear({10, 10}, c.type), found.site);
  }
}

TEST(BuildSiteFinder, PoweredGroundIsLookedForBeyondCrowdedGround) {
  // Buildable only in a 6 x 6 patch around the seed, too small for a Gateway and a Pylon, and
  // in a field far off; the rest of the map is walkable but not buildable.
  Sim::MapData map = Sim::MapData::grid(40, 40);
  // Every tile starts unbuildable; the lambda then marks half-open ranges x0..x1-1, y0..y1-1.
  std::fill(map.buildable.begin(), map.buildable.end(), 0);
  auto buildable = [&](int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) map.buildable[std::size_t(y) * 40 + std::size_t(x)] = 1;
  };
  buildable(4, 4, 10, 10);
  buildable(24, 24, 36, 36);
  FinderGame game(map, noStartingUnits());
  game.finder.buildDistance = 1;
  const BuildSiteFinder::PoweredGround found =
      game.finder.findPoweredGround({6, 6}, UnitTypes::Protoss_Gateway);
  ASSERT_NE(found.site, TilePositions::None);
  // The far field spans 24..35, so a 4 x 3 Gateway must start at x ≤ 32 and y ≤ 33, and a 2 x 2
  // Pylon at ≤ 34.
  EXPECT_TRUE(insideRect(found.site, 24, 24, 36 - 4, 36 - 3));
  EXPECT_TRUE(insideRect(found.pylon, 24, 24, 36 - 2, 36 - 2));
  game.ownPylon(found.pylon, true);
  EXPECT_TRUE(game.finder.canPlaceWithSpace(found.site, UnitTypes::Protoss_Gateway));

  // With the far field taken as well, there is none; nor for a type that needs no power.
  game.finder.reserveArea({24, 24}, 12, 12);
  EXPECT_EQ(game.finder.findPoweredGround({6, 6}, UnitTypes::Protoss_Gateway).site,
            TilePositions::None);
  EXPECT_EQ(game.finder.findPoweredGround({6, 6}, UnitTypes::Protoss_Pylon).pylon,
            TilePositions::None);
}

// On a 20 x 10 map a 5 x 5 area at (18, 9) keeps only (18, 9) and (19, 9).
TEST(BuildSiteFinder, AreasAreClippedToTheMapAndNotCounted) {
  OpenGround ground(20, 10);
  BuildSiteFinder& finder = ground.finder;
  finder.reserveArea({18, 9}, 5, 5);
  EXPECT_EQ(ground.reservedCount(), 2);
  EXPECT_TRUE(finder.isReserved(18, 9));
  EXPECT_TRUE(finder.isReserved(19, 9));
  EXPECT_FALSE(finder.isReserved(20, 9));

  // The None position and zero or negative widths reserve and free nothing; the count stays 2.
  finder.freeArea(TilePositions::None, 4, 3);
  finder.reserveArea(TilePositions::None, 4, 3);
  finder.reserveArea({3, 3}, 0, 5);
  finder.reserveArea({3, 3}, -2, 5);
  EXPECT_EQ(ground.reservedCount(), 2);

  // Only 0..1 x 0..1 of the 3 x 3 area lie on the map: 2 + 4 = 6.
  finder.reserveArea({-1, -1}, 3, 3);
  EXPECT_EQ(ground.reservedCount(), 6) << "only the tiles on the map";

  // Two overlapping reservations: freeing either clears the shared tiles.
  finder.reserveArea({5, 5}, 3, 3);
  finder.reserveArea({6, 6}, 3, 3);
  finder.freeArea({5, 5}, 3, 3);
  EXPECT_FALSE(finder.isReserved(7, 7));
  EXPECT_TRUE(finder.isReserved(8, 8));
}

// A reserved tile inside the 2 x 2 footprint refuses the site, and one beside it does not. Column
// 31 would put the second column off the map, and None is refused outright.
TEST(BuildSiteFinder, ACanPlaceTestRefusesAReservedFootprintTile) {
  OpenGround ground;
  ground.finder.reserveArea({11, 11}, 1, 1);
  EXPECT_FALSE(ground.finder.canPlaceAt(UnitTypes::Protoss_Pylon, {10, 10}));
  EXPECT_TRUE(ground.finder.canPlaceAt(UnitTypes::Protoss_Pylon, {12, 10}));
  EXPECT_FALSE(ground.finder.canPlaceAt(UnitTypes::Protoss_Pylon, {31, 10}));
  EXPECT_FALSE(ground.finder.canPlaceAt(UnitTypes::Protoss_Pylon, TilePositions::None));
}

TEST(BuildSiteFinder, TheSpiralVisitsTheSeedThenTurnsThroughItsNeighbours) {
  const std::vector<TilePosition> expected = {{20, 20}, {20, 21}, {21, 21}, {21, 20}, {21, 19},
                                              {20, 19}, {19, 19}, {19, 20}, {19, 21}, {19, 22}};
  std::vector<TilePosition> order = spiralOrder({20, 20}, 64, 64);
  ASSERT_GE(order.size(), expected.size());
  EXPECT_EQ(std::vector<TilePosition>(order.begin(), order.begin() + 10), expected);

  // With distance 0 a Pylon's site passes while its 2 x 2 footprint is unreserved: each
  // reservation below removes the site found before, and the next one in the order is found.
  OpenGround ground;
  // With distance 0 only the footprint counts. Each reserved tile lies in the last found site's
  // footprint, which pushes the search to the next spiral tile: (10, 11), (11, 11), (11, 10), then
  // (11, 9). The reservation at (0, 0) changes nothing.
  ground.finder.buildDistance = 0;
  struct Step {
    TilePosition reserve;
    TilePosition found;
  };
  const Step steps[] = {{{0, 0}, {10, 10}},
                        {{10, 10}, {10, 11}},
                        {{10, 12}, {11, 11}},
                        {{11, 12}, {11, 10}},
                        {{12, 11}, {11, 9}}};
  for (const Step& s : steps) {
    ground.finder.reserveArea(s.reserve, 1, 1);
    EXPECT_EQ(ground.finder.findPlacementNear({10, 10}, UnitTypes::Protoss_Pylon), s.found);
  }
}

// On the 32-wide map the spiral reaches only about 16 tiles from the seed, so the None and Unknown
// markers and seeds hundreds of tiles off find nothing.
TEST(BuildSiteFinder, ASeedFarOffTheMapFindsNothing) {
  OpenGround ground;
  for (TilePosition seed : {TilePositions::None, TilePositions::Unknown, TilePosition(-200, 5),
                            TilePosition(5, 100000), TilePosition(INT32_MAX, INT32_MIN)})
    EXPECT_EQ(ground.finder.findPlacementNear(seed, UnitTypes::Protoss_Pylon),
              TilePositions::None);
  // Just off the map, the spiral still reaches it.
  EXPECT_EQ(ground.finder.findPlacementNear({-3, 5}, UnitTypes::Protoss_Pylon),
            literalSearch(ground.finder, {-3, 5}, UnitTypes::Protoss_Pylon));
  EXPECT_NE(ground.finder.findPlacementNear({-3, 5}, UnitTypes::Protoss_Pylon),
            TilePositions::None);
}

TEST(BuildSiteFinder, TheSpiralStopsByTheMapWidthAloneOnATallMap) {
  // Every tile is reserved except a 2 x 2 hole at (3, 40). On an 8-wide map the longest leg is 7,
  // so a seed on row 2 never reaches row 40, while a seed on row 37 does.
  OpenGround ground(8, 64);
  ground.finder.buildDistance = 0;
  ground.finder.reserveArea({0, 0}, 8, 64);
  ground.finder.freeArea({3, 40}, 2, 2);
  ASSERT_TRUE(ground.finder.canPlaceWithSpace({3, 40}, UnitTypes::Protoss_Pylon));
  EXPECT_EQ(ground.finder.findPlacementNear({3, 2}, UnitTypes::Protoss_Pylon),
            TilePositions::None);
  EXPECT_EQ(ground.finder.findPlacementNear({3, 37}, UnitTypes::Protoss_Pylon),
            TilePosition(3, 40));
}

// On each real map: a Pylon near the start, then three Gateways within its reach. For each
// Gateway, the host accepts the site and every margin tile (site - 1 to site + 4 across, site - 1
// to site + 3 down) is unreserved and, where on the map, buildable.
TEST(BuildSiteFinder, SitesNearTheStartRespectSpacingAndReservations) {
  for (const char* name : kRealMaps) {
    SCOPED_TRACE(name);
    RealMap map(name);
    BuildSiteFinder& finder = map.finder;
    finder.buildDistance = 1;
    const TilePosition start = map.start();

    const TilePosition pylonSite = finder.findPlacementNear(start, UnitTypes::Protoss_Pylon);
    ASSERT_NE(pylonSite, TilePositions::None);
    EXPECT_LE(pylonSite.getDistance(start), 12.0);
    map.own(UnitTypes::Protoss_Pylon, pylonSite);
    // The Pylon is both spawned, so it powers its field, and reserved, so no Gateway is put over
    // it.
    finder.reserveArea(pylonSite, 2, 2);

    // One Pylon's field holds three Gateways with their margins on every one of these maps.
    std::vector<TilePosition> gateways;
    for (int i = 0; i < 3; ++i) {
      const TilePosition site = finder.findPlacementNear(start, UnitTypes::Protoss_Gateway);
      ASSERT_NE(site, TilePositions::None) << "gateway " << i;
      EXPECT_TRUE(map.game.canBuildHere(nullptr, site, UnitTypes::Protoss_Gateway));
      EXPECT_LE(site.getDistance(pylonSite), 12.0) << "within the Pylon's reach";
      for (int x = site.x - 1; x < site.x + 5; ++x) {
        for (int y = site.y - 1; y < site.y + 4; ++y) {
          EXPECT_FALSE(finder.isReserved(x, y)) << "margin tile " << x << ", " << y;
          if (x >= 0 && y >= 0 && x < map.game.mapWidth() && y < map.game.mapHeight()) {
            EXPECT_TRUE(finder.isTileBuildable(x, y)) << "margin tile " << x << ", " << y;
          }
        }
      }
      // Reserving the footprint makes the next search pass over this Gateway and its margin.
      finder.reserveArea(site, 4, 3);
      gateways.push_back(site);
    }
    // Every two reserved Gateways stand at least one tile apart.
    for (std::size_t a = 0; a < gateways.size(); ++a) {
      for (std::size_t b = a + 1; b < gateways.size(); ++b) {
        // The Gateway is 4 x 3 and the distance is 1, so at least one axis needs a gap of one free
        // tile.
        const bool gapX = gateways[a].x + 4 + 1 <= gateways[b].x ||
                          gateways[b].x + 4 + 1 <= gateways[a].x;
        const bool gapY = gateways[a].y + 3 + 1 <= gateways[b].y ||
                          gateways[b].y + 3 + 1 <= gateways[a].y;
        EXPECT_TRUE(gapX || gapY) << "gateways " << a << " and " << b;
      }
    }
  }
}

TEST(BuildSiteFinder, AGatewayFindsNoSiteWhereNothingIsPowered) {
  for (const char* name : kRealMaps) {
    SCOPED_TRACE(name);
    RealMap map(name);
    // With the usual starting units and no Pylon among them, power-needing types find no site at
    // distance 2, while a Pylon does.
    map.finder.buildDistance = 2;
    EXPECT_EQ(map.finder.findPlacementNear(map.start(), UnitTypes::Protoss_Gateway),
              TilePositions::None);
    EXPECT_EQ(map.finder.findPlacementNear(map.start(), UnitTypes::Protoss_Photon_Cannon),
              TilePositions::None);
    EXPECT_NE(map.finder.findPlacementNear(map.start(), UnitTypes::Protoss_Pylon),
              TilePositions::None)
        << "the ground itself has room";
  }
}

// Six 2 x 2 Pylon sites are reserved one after another. 24 reserved tiles means no two of them
// overlap. Freeing all of them empties the grid, and the search returns to the first site.
TEST(BuildSiteFinder, ReservingThenFreeingRestoresTheMap) {
  for (const char* name : kRealMaps) {
    SCOPED_TRACE(name);
    RealMap map(name);
    BuildSiteFinder& finder = map.finder;
    const TilePosition start = map.start();
    const TilePosition first = finder.findPlacementNear(start, UnitTypes::Protoss_Pylon);
    ASSERT_NE(first, TilePositions::None);

    std::vector<TilePosition> sites;
    for (int i = 0; i < 6; ++i) {
      const TilePosition site = finder.findPlacementNear(start, UnitTypes::Protoss_Pylon);
      ASSERT_NE(site, TilePositions::None);
      EXPECT_EQ(std::count(sites.begin(), sites.end(), site), 0) << "a reserved site again";
      finder.reserveArea(site, 2, 2);
      sites.push_back(site);
    }
    EXPECT_EQ(map.reservedCount(), 6 * 4);
    for (TilePosition site : sites) finder.freeArea(site, 2, 2);
    EXPECT_EQ(map.reservedCount(), 0);
    EXPECT_EQ(finder.findPlacementNear(start, UnitTypes::Protoss_Pylon), first);
  }
}

// The search tests cheap things first, remembers each tile's answers and asks the host only
// where a site could pass; it must find exactly the site the literal spiral finds.
TEST(BuildSiteFinder, TheSearchFindsWhatTheLiteralSpiralFinds) {
  // Covers plain, add-on, refinery, resource-depot and power-needing types, each checked against
  // the literal spiral.
  const UnitType types[] = {UnitTypes::Protoss_Pylon,         UnitTypes::Protoss_Gateway,
                            UnitTypes::Protoss_Photon_Cannon, UnitTypes::Protoss_Nexus,
                            UnitTypes::Protoss_Assimilator,   UnitTypes::Protoss_Forge,
                            UnitTypes::Terran_Factory,        UnitTypes::Terran_Command_Center};
  // A fixed seed makes every run repeat the same worlds and probes.
  std::mt19937 random(7);
  int found = 0;
  int notFound = 0;
  for (const char* name : {"andromeda.map", "heartbreak-ridge.map", "destination.map"}) {
    SCOPED_TRACE(name);
    RealMap map(name);
    const int width = map.game.mapWidth();
    const int height = map.game.mapHeight();
    // Returns 0..below - 1, so the area sizes are 1..12 to reserve and 1..20 to free.
    auto size = [&](int below) { return int(random() % unsigned(below)); };
    auto anyTile = [&] {
      return TilePosition(int(random() % unsigned(width)), int(random() % unsigned(height)));
    };
    for (int round = 0; round < 24; ++round) {
      // Change the world a little: Pylons, some of them unfinished or the enemy's, grounded
      // and lifted add-on buildings, reservations and freed areas.
      switch (round % 6) {
        case 0: map.own(UnitTypes::Protoss_Pylon, anyTile()); break;
        // Rounds 1, 7, 13 and 19 give round % 4 of 1, 3, 1, 3, so the Pylons alternate between
        // finished and unfinished.
        case 1: map.ownPylon(anyTile(), round % 4 == 1); break;
        // Rounds 2, 8, 14 and 20 give 2, 0, 2, 0, so the Factories alternate between lifted and
        // grounded.
        case 2: map.enemy(UnitTypes::Terran_Factory, anyTile())->lifted = round % 4 == 2; break;
        case 3: map.finder.reserveArea(anyTile(), 1 + size(12), 1 + size(12)); break;
        case 4: map.finder.freeArea(anyTile(), 1 + size(20), 1 + size(20)); break;
        case 5: map.enemy(UnitTypes::Protoss_Pylon, anyTile()); break;
      }
      // The distance is redrawn from 0..2 each round, after the world change.
      map.finder.buildDistance = int(random() % 3);
      for (int probe = 0; probe < 3; ++probe) {
        const UnitType type = types[random() % std::size(types)];
        // The first probe each round starts at the own start location, where sites are likeliest;
        // the other two start anywhere.
        const TilePosition seed = probe == 0 ? map.start() : anyTile();
        const TilePosition fast = map.finder.findPlacementNear(seed, type);
        ASSERT_EQ(fast, literalSearch(map.finder, seed, type))
            << type.getName() << " from (" << seed.x << ", " << seed.y << "), distance "
            << map.finder.buildDistance << ", round " << round;
        // Three maps, 24 rounds and 3 probes make 216 comparisons. Both counts are checked below,
        // so found sites and failed searches are each exercised.
        ++(fast == TilePositions::None ? notFound : found);
      }
    }
  }
  EXPECT_GT(found, 20);
  EXPECT_GT(notFound, 5);
}
