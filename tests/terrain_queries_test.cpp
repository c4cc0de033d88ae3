/*
 * Checks the per-tile lookups and the set lookups of the terrain state against 8 x 6 maps in which
 * every cell holds the same region and base location. Tile queries must answer that cell for any
 * tile on the map and null for any tile off it, including negative tiles, tiles at INT_MIN or
 * INT_MAX, and the None and Unknown positions. They must also answer null while the maps have no
 * size at all. playerStartBase goes through the base location map at the player's start tile, and
 * the set queries hand back the global sets themselves.
 */
#include <gtest/gtest.h>

#include <climits>

#include "support/TestGame.h"
#include "terrain/BaseLocationImpl.h"
#include "terrain/RegionImpl.h"
#include "terrain/Terrain.h"
#include "terrain/TerrainState.h"

using BWAPI::TilePosition;
namespace TilePositions = BWAPI::TilePositions;
using namespace ZEMT;

namespace {

constexpr int kWidth = 8;
constexpr int kHeight = 6;

// Per-tile maps of 8 x 6 build tiles, every cell holding the same region and base location.
class TerrainQueries : public ::testing::Test {
protected:
  // The reset runs first; then one region and one base are registered, the base also as a start
  // location, and both maps are sized and filled with those same pointers.
  void SetUp() override {
    resetTerrainResults();
    region = new RegionImpl();
    base = new BaseLocationImpl(TilePosition(2, 2));
    regions.insert(region);
    baseLocations.insert(base);
    startBaseLocations.insert(base);
    regionMap.resize(kWidth, kHeight);
    baseLocationMap.resize(kWidth, kHeight);
    regionMap.fill(region);
    baseLocationMap.fill(base);
  }
  void TearDown() override {
    resetTerrainResults();
    // resetTerrainResults keeps the maps' sizes, so the maps are also shrunk to 0 x 0 to leave
    // nothing for the next test.
    regionMap.resize(0, 0);
    baseLocationMap.resize(0, 0);
  }

  RegionImpl* region = nullptr;
  BaseLocationImpl* base = nullptr;
};

struct TileCase {
  const char* name;
  TilePosition tile;
  bool onMap;
};

// A tile at kWidth or kHeight lies one past the last column or row; {1, INT_MAX} has a valid x, so
// the bound on y alone must reject it.
const TileCase kTiles[] = {
    {"top-left corner", {0, 0}, true},
    {"bottom-right corner", {kWidth - 1, kHeight - 1}, true},
    {"inside", {3, 4}, true},
    {"one right of the map", {kWidth, 0}, false},
    {"one below the map", {0, kHeight}, false},
    {"left of the map", {-1, 0}, false},
    {"above the map", {0, -1}, false},
    {"far negative", {INT_MIN, INT_MIN}, false},
    {"far positive", {INT_MAX, INT_MAX}, false},
    {"x on the map, y far off", {1, INT_MAX}, false},
    {"TilePositions::None", TilePositions::None, false},
    {"TilePositions::Unknown", TilePositions::Unknown, false},
};

}  // namespace

TEST_F(TerrainQueries, PerTileQueriesAnswerTheCellOnTheMapAndNullOffIt) {
  for (const TileCase& c : kTiles) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(baseLocationAtTile(c.tile), c.onMap ? base : nullptr);
    EXPECT_EQ(regionAtTile(c.tile), c.onMap ? region : nullptr);
    EXPECT_EQ(regionAt(c.tile.x, c.tile.y), c.onMap ? region : nullptr);
  }
}

TEST_F(TerrainQueries, NullCellsAnswerNull) {
  // column(x)[y] addresses tile (x, y); only (3, 4) is nulled, so (4, 3) still answers the region,
  // which fixes the argument order of regionAt.
  baseLocationMap.column(3)[4] = nullptr;
  regionMap.column(3)[4] = nullptr;
  EXPECT_EQ(baseLocationAtTile({3, 4}), nullptr);
  EXPECT_EQ(regionAtTile({3, 4}), nullptr);
  EXPECT_EQ(regionAt(3, 4), nullptr);
  EXPECT_EQ(regionAt(4, 3), region);
}

TEST_F(TerrainQueries, EveryTileIsOffTheMapBeforeAnyMapIsCaptured) {
  regionMap.resize(0, 0);
  baseLocationMap.resize(0, 0);
  for (const TileCase& c : kTiles) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(baseLocationAtTile(c.tile), nullptr);
    EXPECT_EQ(regionAtTile(c.tile), nullptr);
    EXPECT_EQ(regionAt(c.tile.x, c.tile.y), nullptr);
  }
}

TEST_F(TerrainQueries, PlayerStartBaseLooksUpTheStartTileAndIsNullWithoutOne) {
  Sim::SimGame game(testing_support::openMapWithTwoStarts());
  EXPECT_EQ(playerStartBase(nullptr), nullptr);

  Sim::SimPlayer* self = game.selfPlayer();
  // Start tile (2, 3) is on the map, so the base comes back; after that cell is nulled the lookup
  // gives null even though the base still exists.
  self->startLocation = {2, 3};
  EXPECT_EQ(playerStartBase(self), base);
  baseLocationMap.column(2)[3] = nullptr;
  EXPECT_EQ(playerStartBase(self), nullptr) << "no base location in reach of the start tile";

  // The neutral player has no start tile, and a start of Unknown is off the map, so both give
  // null.
  ASSERT_EQ(game.neutralPlayer()->getStartLocation(), TilePositions::None);
  EXPECT_EQ(playerStartBase(game.neutralPlayer()), nullptr);
  self->startLocation = TilePositions::Unknown;
  EXPECT_EQ(playerStartBase(self), nullptr);
}

TEST_F(TerrainQueries, SetQueriesAnswerTheResultSets) {
  // The sets are compared by address: the queries return the sets themselves, not copies.
  EXPECT_EQ(&allRegions(), &regions);
  EXPECT_EQ(&allBaseLocations(), &baseLocations);
  EXPECT_EQ(&allStartLocations(), &startBaseLocations);
  EXPECT_EQ(allRegions().size(), 1u);
  EXPECT_EQ(*allBaseLocations().begin(), base);
}
