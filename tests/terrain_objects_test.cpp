/*
 * Exercises the terrain result objects (regions, chokepoints, base locations and obstacle
 * polygons) and the arena that places them in memory. Objects are made with new or
 * addObstaclePolygon, registered in the global sets and per-tile maps, and destroyed by
 * resetTerrainResults, which the fixture calls before and after each test. Objects of every kind
 * come out at rising addresses in creation order, and a run after a reset gets the same addresses
 * again even with the general heap churned in between. The CreationOrderArena tests cover the
 * allocator underneath: rising blocks, rewinding only when empty, heap fallback announced once,
 * and retirement.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/TerrainResetChecks.h"
#include "support/TestGame.h"
#include "terrain/BaseLocationImpl.h"
#include "terrain/ChokepointImpl.h"
#include "terrain/ResultArena.h"
#include "util/CreationOrderArena.h"
#include "terrain/RegionImpl.h"
#include "terrain/TerrainState.h"

using BWAPI::Position;
using BWAPI::TilePosition;
using namespace ZEMT;

namespace {

// Scatters heap blocks of many sizes and frees every other one, so that the general heap has
// holes at low and high addresses alike.
std::vector<std::unique_ptr<char[]>> churnTheHeap(unsigned seed) {
  // A fixed seed gives the same block sizes on every run, so the hole pattern repeats.
  std::mt19937 random(seed);
  std::vector<std::unique_ptr<char[]>> blocks;
  for (int i = 0; i < 400; ++i) blocks.emplace_back(new char[16 + random() % 600]);
  // Freeing indices 0, 2, 4 and so on leaves 200 holes between 200 surviving blocks; the caller
  // keeps the vector alive so the holes stay open while objects are made.
  for (std::size_t i = 0; i < blocks.size(); i += 2) blocks[i].reset();
  return blocks;
}

// Any object made in these tests is gone before the next test starts.
class TerrainObjects : public ::testing::Test {
protected:
  // Resetting on both sides means a test starts with no results left by an earlier one and leaves
  // none behind, even when it fails midway.
  void SetUp() override { resetTerrainResults(); }
  void TearDown() override { resetTerrainResults(); }
};

}  // namespace

TEST_F(TerrainObjects, ChokepointCentreHalvesTheSidesTowardZeroAndWidthIsTheirDistance) {
  struct Case {
    Position first, second, centre;
    double width;
  };
  // Centres: (10 + 13) / 2 = 11.5 becomes 11 and (20 + 25) / 2 = 22.5 becomes 22, while (-3 + 0) /
  // 2 = -1.5 becomes -1, not -2, so halving rounds toward zero. The last case puts both sides at
  // the int limits, where adding the coordinates would not fit in an int, and still expects the
  // centre at that very point. Widths: sqrt(3² + 5²) = sqrt(34), then 3, 0 and 0.
  const Case cases[] = {
      {{10, 20}, {13, 25}, {11, 22}, std::sqrt(34.0)},
      {{-3, 0}, {0, 0}, {-1, 0}, 3.0},
      {{0, 0}, {0, 0}, {0, 0}, 0.0},
      {{2147483647, -2147483647 - 1}, {2147483647, -2147483647 - 1}, {2147483647, -2147483647 - 1}, 0.0},
  };
  // The two regions serve only as identities for getRegions; their contents are never read.
  RegionImpl a;
  RegionImpl b;
  for (const Case& c : cases) {
    const ChokepointImpl chokepoint({&a, &b}, {c.first, c.second});
    EXPECT_EQ(chokepoint.getCenter(), c.centre) << c.first.x << "," << c.first.y;
    EXPECT_DOUBLE_EQ(chokepoint.getWidth(), c.width);
    EXPECT_EQ(chokepoint.getRegions(), std::make_pair(static_cast<Region*>(&a), static_cast<Region*>(&b)));
    EXPECT_EQ(chokepoint.getSides(), std::make_pair(c.first, c.second));
  }
  // EXPECT_DOUBLE_EQ above allows a few ulps of difference; this check demands the exact bits of
  // std::sqrt(34.0).
  EXPECT_EQ(std::sqrt(34.0), ChokepointImpl({&a, &b}, {{10, 20}, {13, 25}}).getWidth())
      << "the width is the square root of the squared distance, to the last bit";
}

TEST_F(TerrainObjects, DefaultObjectsAreEmptyAtTheOrigin) {
  const RegionImpl region;
  EXPECT_TRUE(region.getPolygon().outline().empty());
  EXPECT_EQ(region.getCenter(), Position(0, 0));
  EXPECT_TRUE(region.getChokepoints().empty());
  EXPECT_TRUE(region.getBaseLocations().empty());
  EXPECT_TRUE(region.getReachableRegions().empty());

  // Default objects have null region pointers and zero amounts, so callers can query them before
  // any analysis fills them.
  const ChokepointImpl chokepoint;
  EXPECT_EQ(chokepoint.getRegions().first, nullptr);
  EXPECT_EQ(chokepoint.getRegions().second, nullptr);
  EXPECT_EQ(chokepoint.getCenter(), Position(0, 0));
  EXPECT_EQ(chokepoint.getWidth(), 0.0);

  const BaseLocationImpl base;
  EXPECT_EQ(base.getPosition(), Position(0, 0));
  EXPECT_EQ(base.getTilePosition(), TilePosition(0, 0));
  EXPECT_EQ(base.getRegion(), nullptr);
  EXPECT_FALSE(base.isIsland());
  EXPECT_FALSE(base.isStartLocation());
  EXPECT_TRUE(base.hasNoGeysers());
  EXPECT_EQ(base.getMineralAmount(), 0);
  EXPECT_EQ(base.getGasAmount(), 0);
}

TEST_F(TerrainObjects, RegionTakesThePolygonWithItsHolesAndCentresOnItsCentroid) {
  Polygon outline({{0, 0}, {40, 0}, {40, 40}, {0, 40}});
  outline.holes().push_back(Polygon({{10, 10}, {20, 10}, {20, 20}, {10, 20}}));
  const RegionImpl region(outline);
  EXPECT_EQ(region.getPolygon().outline(), outline.outline());
  ASSERT_EQ(region.getPolygon().holes().size(), 1u);
  EXPECT_EQ(region.getPolygon().holes()[0].outline(), outline.holes()[0].outline());
  EXPECT_EQ(region.getCenter(), Position(20, 20));
}

TEST_F(TerrainObjects, RegionReachesExactlyItsReachableSet) {
  RegionImpl a;
  RegionImpl b;
  RegionImpl c;
  // isReachable reads only the reachableRegions set: a region reaches itself only because it is
  // listed here, and nullptr is never in the set.
  a.reachableRegions = {&a, &b};
  EXPECT_TRUE(a.isReachable(&a));
  EXPECT_TRUE(a.isReachable(&b));
  EXPECT_FALSE(a.isReachable(&c));
  EXPECT_FALSE(a.isReachable(nullptr));
}

TEST_F(TerrainObjects, BaseLocationSitsAtItsDepotCentre) {
  struct Case {
    TilePosition tile;
    Position position;
  };
  // The position is the tile times 32 plus (64, 48): tile (5, 7) gives (160 + 64, 224 + 48) =
  // (224, 272), and tile (124, 60) gives (3968 + 64, 1920 + 48) = (4032, 1968).
  for (const Case& c : {Case{{5, 7}, {224, 272}}, Case{{0, 0}, {64, 48}}, Case{{124, 60}, {4032, 1968}}}) {
    const BaseLocationImpl base(c.tile);
    EXPECT_EQ(base.getTilePosition(), c.tile);
    EXPECT_EQ(base.getPosition(), c.position);
    EXPECT_EQ(base.getRegion(), nullptr);
    EXPECT_FALSE(base.isIsland());
    EXPECT_FALSE(base.isStartLocation());
  }
}

TEST_F(TerrainObjects, DistancesAreThoseStoredAndMinusOneForAnyOtherBase) {
  BaseLocationImpl a({1, 1});
  BaseLocationImpl b({20, 1});
  BaseLocationImpl stranger({40, 40});
  // A stored -1 comes back as is, and any base missing from the maps, nullptr included, also
  // answers -1, so the two cases read the same to a caller.
  a.groundDistances = {{&a, 0.0}, {&b, -1.0}};
  a.airDistances = {{&a, 0.0}, {&b, 608.0}};
  EXPECT_EQ(a.getGroundDistance(&a), 0.0);
  EXPECT_EQ(a.getGroundDistance(&b), -1.0);
  EXPECT_EQ(a.getAirDistance(&b), 608.0);
  EXPECT_EQ(a.getGroundDistance(&stranger), -1.0);
  EXPECT_EQ(a.getAirDistance(&stranger), -1.0);
  EXPECT_EQ(a.getGroundDistance(nullptr), -1.0);
}

TEST_F(TerrainObjects, MineralsLeaveTheCurrentSetWhenMinedOutButStayInTheTotals) {
  // The simulated game supplies real static mineral and geyser units; the sizes asserted below are
  // what this map offers.
  Sim::SimGame game(testing_support::openMapWithTwoStarts());
  std::vector<BWAPI::Unit*> minerals(game.getStaticMinerals().begin(), game.getStaticMinerals().end());
  std::vector<BWAPI::Unit*> geysers(game.getStaticGeysers().begin(), game.getStaticGeysers().end());
  ASSERT_GE(minerals.size(), 3u);
  ASSERT_GE(geysers.size(), 1u);

  BaseLocationImpl base({4, 6});
  base.minerals = {minerals[0], minerals[1], minerals[2]};
  base.geysers = {geysers[0]};
  EXPECT_EQ(base.getMinerals(), base.minerals);
  // According to these expectations, each of the three fields counts 1500 in this map and the
  // geyser counts 5000.
  EXPECT_EQ(base.getMineralAmount(), 3 * 1500);
  EXPECT_EQ(base.getGasAmount(), 5000);
  EXPECT_FALSE(base.hasNoGeysers());

  // After kill, getMinerals rebuilds its set from the fields still in the game, while
  // getAllMinerals and getMineralAmount go by the stored set.
  game.kill(minerals[1]);
  EXPECT_EQ(base.getMinerals(), (std::set<BWAPI::Unit*>{minerals[0], minerals[2]}));
  EXPECT_EQ(base.getAllMinerals().size(), 3u);
  EXPECT_EQ(base.getMineralAmount(), 3 * 1500) << "a mined-out field still counts its last amount";

  // The refreshed set keeps its content until the next call.
  const std::set<BWAPI::Unit*>& current = base.getMinerals();
  // Killing a second field after the call leaves the reference held from the earlier call at two
  // entries; only the next getMinerals call drops the field.
  game.kill(minerals[0]);
  EXPECT_EQ(current.size(), 2u);
  EXPECT_EQ(base.getMinerals(), (std::set<BWAPI::Unit*>{minerals[2]}));
}

TEST_F(TerrainObjects, MineralsOutOfExistenceLeaveTheCurrentSetAndComeBackWithIt) {
  Sim::SimGame game(testing_support::openMapWithTwoStarts());
  std::vector<BWAPI::Unit*> m(game.getStaticMinerals().begin(), game.getStaticMinerals().end());
  ASSERT_GE(m.size(), 5u);
  BaseLocationImpl base({4, 6});
  base.minerals = {m[0], m[1], m[2], m[3], m[4]};
  struct Step {
    std::vector<BWAPI::Unit*> hidden, shown;
    std::set<BWAPI::Unit*> current;
  };
  // Hides and shows add up from step to step. Step 3 starts with only m[3] hidden, hides m[0] and
  // m[4] and shows m[3], which leaves m[1], m[2] and m[3]. Step 4 hides those three, so nothing is
  // current, and step 5 shows all five, which brings back the full stored set.
  const Step steps[] = {
      {{m[1], m[3]}, {}, {m[0], m[2], m[4]}},
      {{}, {m[1]}, {m[0], m[1], m[2], m[4]}},
      {{m[0], m[4]}, {m[3]}, {m[1], m[2], m[3]}},
      {{m[1], m[2], m[3]}, {}, {}},
      {{}, {m[0], m[1], m[2], m[3], m[4]}, base.minerals},
  };
  int k = 0;
  for (const Step& step : steps) {
    // Each failure is tagged with the index of its step.
    SCOPED_TRACE(k++);
    for (BWAPI::Unit* field : step.hidden) game.hide(field);
    for (BWAPI::Unit* field : step.shown) game.show(field);
    EXPECT_EQ(base.getMinerals(), step.current);
  }
}

TEST_F(TerrainObjects, PointerOrderFollowsCreationOrderWhereverTheHeapHasRoom) {
  // The churned blocks live until the end of the test, so the general heap has gaps at many
  // addresses; the rising addresses below show that the objects do not land in those gaps.
  const auto holes = churnTheHeap(3);
  // Kinds interleaved, as an analysis makes them.
  std::vector<const void*> made;
  // Thirty rounds of base, polygon, region and chokepoint make 120 objects, and each must sit
  // above the one made before it, across all four kinds.
  for (int i = 0; i < 30; ++i) {
    auto* base = new BaseLocationImpl(TilePosition(i, i));
    baseLocations.insert(base);
    made.push_back(base);
    Polygon* polygon = addObstaclePolygon(Polygon({{i, 0}, {i + 5, 0}, {i, 5}}));
    made.push_back(polygon);
    auto* region = new RegionImpl(Polygon({{0, 0}, {i + 8, 0}, {0, 8}}));
    regions.insert(region);
    made.push_back(region);
    auto* chokepoint = new ChokepointImpl({region, region}, {{i, 0}, {i, 9}});
    chokepoints.insert(chokepoint);
    made.push_back(chokepoint);
  }
  for (std::size_t i = 1; i < made.size(); ++i) {
    EXPECT_LT(reinterpret_cast<std::uintptr_t>(made[i - 1]), reinterpret_cast<std::uintptr_t>(made[i]))
        << "object " << i;
  }
  // The sets iterate in creation order.
  int expected = 0;
  for (BaseLocation* base : baseLocations) {
    EXPECT_EQ(base->getTilePosition(), TilePosition(expected, expected));
    ++expected;
  }
  expected = 0;
  // Polygon i starts at x = i and chokepoint i has its first side at x = i, so a counter checks
  // the iteration order of the sets.
  for (Polygon* polygon : polygons) EXPECT_EQ(polygon->outline()[0].x, expected++);
  expected = 0;
  for (Chokepoint* chokepoint : chokepoints) EXPECT_EQ(chokepoint->getSides().first.x, expected++);
}

TEST_F(TerrainObjects, ARunAfterAResetGetsTheSameAddressesInTheSameOrder) {
  // Both runs make the same sequence of allocations; every third base also joins
  // startBaseLocations, so that set is emptied by the reset as well.
  auto makeRun = []() {
    std::vector<const void*> made;
    for (int i = 0; i < 10; ++i) {
      auto* region = new RegionImpl();
      regions.insert(region);
      made.push_back(region);
      auto* base = new BaseLocationImpl(TilePosition(i, 0));
      baseLocations.insert(base);
      if (i % 3 == 0) startBaseLocations.insert(base);
      made.push_back(base);
    }
    return made;
  };
  const std::vector<const void*> first = makeRun();
  // The reset destroys every object, so the arena can start from its bottom again; the second run
  // comes after fresh heap churn and must get the identical address list.
  resetTerrainResults();
  const auto holes = churnTheHeap(11);
  EXPECT_EQ(makeRun(), first);
}

TEST_F(TerrainObjects, ResetDestroysEveryResultAndNullsTheMapsButKeepsTheirSize) {
  // The maps are resized to 3 x 2 before filling so that the check after the reset can tell
  // whether their sizes survive it.
  regionMap.resize(3, 2);
  chokepointMap.resize(3, 2);
  baseLocationMap.resize(3, 2);
  polygonMap.resize(3, 2);
  auto* region = new RegionImpl(Polygon({{0, 0}, {9, 0}, {0, 9}}));
  auto* base = new BaseLocationImpl(TilePosition(1, 1));
  auto* chokepoint = new ChokepointImpl({region, region}, {{0, 0}, {3, 4}});
  Polygon* polygon = addObstaclePolygon(Polygon({{0, 0}, {2, 0}, {0, 2}}));
  region->baseLocations.insert(base);
  region->chokepoints.insert(chokepoint);
  base->region = region;
  regions.insert(region);
  chokepoints.insert(chokepoint);
  baseLocations.insert(base);
  startBaseLocations.insert(base);
  regionMap.fill(region);
  chokepointMap.fill(chokepoint);
  baseLocationMap.fill(base);
  polygonMap.fill(polygon);
  // Four live blocks: the region, the base, the chokepoint and the polygon all come from the
  // result arena.
  EXPECT_EQ(resultArena().liveBlocks(), 4u);

  resetTerrainResults();
  testing_support::expectNoTerrainResults();
  // Every map keeps its 3 x 2 size.
  const std::pair<int, int> size(3, 2);
  EXPECT_EQ(std::pair(regionMap.width(), regionMap.height()), size);
  EXPECT_EQ(std::pair(chokepointMap.width(), chokepointMap.height()), size);
  EXPECT_EQ(std::pair(baseLocationMap.width(), baseLocationMap.height()), size);
  EXPECT_EQ(std::pair(polygonMap.width(), polygonMap.height()), size);
}

TEST(CreationOrderArena, BlocksRiseAndAreAlignedForAnyObject) {
  // The arena reserves 1 << 16 = 65536 bytes, far more than the six blocks need.
  CreationOrderArena arena(1 << 16, "test arena");
  std::uintptr_t previous = 0;
  // A request for zero bytes still gets its own block above the previous one and counts in
  // liveBlocks.
  for (std::size_t bytes : {1u, 7u, 16u, 0u, 33u, 100u}) {
    const auto address = reinterpret_cast<std::uintptr_t>(arena.allocate(bytes));
    EXPECT_GT(address, previous);
    EXPECT_EQ(address % alignof(std::max_align_t), 0u);
    previous = address;
  }
  EXPECT_EQ(arena.liveBlocks(), 6u);
}

TEST(CreationOrderArena, RewindsOnlyWhenEveryBlockIsFree) {
  CreationOrderArena arena(1 << 16, "test arena");
  void* first = arena.allocate(24);
  void* second = arena.allocate(24);
  arena.deallocate(first, 24);
  // The second block is still live, so there is no rewind even though the first one was freed.
  EXPECT_FALSE(arena.rewind());
  EXPECT_GT(arena.allocate(8), second) << "a freed block is not reused before a rewind";
  EXPECT_TRUE(arena.owns(first));
  arena.deallocate(second, 24);
  // The 8-byte block made after the first free is still live, so the arena still refuses to rewind
  // and counts one block.
  EXPECT_FALSE(arena.rewind());
  EXPECT_EQ(arena.liveBlocks(), 1u);
}

TEST(CreationOrderArena, AfterARewindBlocksStartAtTheBottomAgain) {
  CreationOrderArena arena(1 << 16, "test arena");
  void* first = arena.allocate(40);
  void* second = arena.allocate(40);
  arena.deallocate(second, 40);
  arena.deallocate(first, 40);
  // With both blocks freed the rewind succeeds and the range no longer counts the old addresses as
  // owned, until the same sizes hand the same addresses out again in order.
  EXPECT_TRUE(arena.rewind());
  EXPECT_FALSE(arena.owns(first));
  EXPECT_EQ(arena.allocate(40), first);
  EXPECT_EQ(arena.allocate(40), second);
}

namespace {

// The lines an arena said, in order.
std::vector<std::string> toldLines;
// Passed to the arena as its message callback, so the exact lines it says can be compared.
void keepTold(const char* line) { toldLines.emplace_back(line); }

}  // namespace

// An arena whose range cannot be reserved or runs full hands out heap blocks, says so once,
// and takes them back by their address.
TEST(CreationOrderArena, WithoutRoomInItsRangeBlocksComeFromTheHeapAndThatIsSaidOnce) {
  struct Case {
    std::size_t reservedBytes;
    std::size_t blocksInRange;
    std::string line;
  };
  // In the first case half of SIZE_MAX cannot be reserved, so no block lies in the range, and the
  // message gives the size as bytes / 1024 + 1 kB. In the second case 100 bytes hold two 40-byte
  // blocks, the third block spills to the heap, and 100 bytes show as 1 kB.
  const Case cases[] = {
      {SIZE_MAX / 2, 0,
       "Cannot reserve " + std::to_string(SIZE_MAX / 2 / 1024 + 1) +
           " kB of address space for the test arena: its blocks come from the heap, so this game may not "
           "repeat."},
      {100, 2, "The test arena is full (1 kB): its blocks come from the heap, so this game may not repeat."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reservedBytes);
    toldLines.clear();
    CreationOrderArena arena(c.reservedBytes, "test arena", keepTold);
    // reservedBytes is nonzero exactly in the case whose range was reserved.
    EXPECT_EQ(arena.reservedBytes() != 0, c.blocksInRange != 0);
    std::vector<char*> blocks;
    for (int i = 0; i < 6; ++i) {
      blocks.push_back(static_cast<char*>(arena.allocate(40)));
      // Each block is filled with its own index, so the reads before freeing show that no two
      // blocks share memory, whether they came from the range or the heap.
      std::fill_n(blocks.back(), 40, char(i));
      EXPECT_EQ(arena.owns(blocks.back()), blocks.size() <= c.blocksInRange) << i;
    }
    EXPECT_EQ(toldLines, std::vector<std::string>{c.line});
    EXPECT_EQ(arena.heapBlocks(), 6 - c.blocksInRange);
    EXPECT_EQ(arena.liveBlocks(), 6u);
    // Blocks are freed in a scrambled order that mixes range and heap blocks; each must still hold
    // its fill byte when it is handed back.
    for (int i : {1, 5, 0, 3, 2, 4}) {
      EXPECT_EQ(blocks[std::size_t(i)][39], char(i));
      arena.deallocate(blocks[std::size_t(i)], 40);
    }
    EXPECT_EQ(arena.liveBlocks(), 0u);
    // The rewind succeeds once every block is freed, even though some of them came from the heap.
    EXPECT_TRUE(arena.rewind());
    // A new fill that runs out is said again.
    for (std::size_t i = 0; i <= c.blocksInRange; ++i) arena.deallocate(arena.allocate(40), 40);
    EXPECT_EQ(toldLines.size(), 2u);
  }
}

// A retired arena keeps its range while a block lives in it and gives it back with the last.
TEST(CreationOrderArena, ARetiredArenaGivesItsRangeBackWhenTheLastBlockIsFreed) {
  toldLines.clear();
  CreationOrderArena arena(4096, "test arena", keepTold);
  auto* first = static_cast<char*>(arena.allocate(64));
  auto* second = static_cast<char*>(arena.allocate(64));
  // The arena is retired while two blocks are live; the range stays reserved and readable as long
  // as any block lives in it.
  arena.retire();
  std::fill_n(second, 64, 'x');
  arena.deallocate(first, 64);
  EXPECT_EQ(arena.reservedBytes(), 4096u);
  EXPECT_TRUE(arena.owns(second));
  EXPECT_EQ(second[63], 'x');
  arena.deallocate(second, 64);
  EXPECT_EQ(arena.reservedBytes(), 0u);
  EXPECT_FALSE(arena.owns(second));
  // After its owner's teardown the arena still works, from the heap, without a word.
  void* late = arena.allocate(64);
  EXPECT_EQ(arena.heapBlocks(), 1u);
  arena.deallocate(late, 64);
  EXPECT_TRUE(toldLines.empty());

  // An arena with no live blocks gives its range back as soon as it is retired.
  CreationOrderArena unused(4096, "test arena");
  unused.retire();
  EXPECT_EQ(unused.reservedBytes(), 0u) << "given back at once";
}
