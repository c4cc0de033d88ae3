/*
 * Tests the terrain analysis steps on simulated maps: grouping resources into mineral clusters,
 * marking depot candidate tiles in the base build map, choosing base locations, and the whole
 * analysis on crowded generated maps and real map files. Small maps are built through ResourceMap,
 * whose units line up with the listed resources. The cluster and base location steps are checked
 * case by case, and on random ground against clustersByEveryPair and baseTilesByWholeScans, the
 * plain procedures. Tests that run the full analysis point the global theGame at a SimGame while
 * captureMapInfo and runTerrainAnalysis run, then read global results such as baseLocations,
 * regions and polygons. Base locations a test makes itself go to those globals through
 * BaseLocationsOfTheTest, so resetTerrainResults handles them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "host/Unit.h"
#include "sim/MapData.h"
#include "sim/SimGame.h"
#include "support/CrowdedMaps.h"
#include "support/TerrainBaseChecks.h"
#include "support/TestGame.h"
#include "terrain/AnalysisHelpers.h"
#include "terrain/DistanceMaps.h"
#include "terrain/BaseLocation.h"
#include "terrain/MineralClusters.h"
#include "terrain/Polygon.h"
#include "terrain/Terrain.h"
#include "terrain/TerrainAnalysis.h"
#include "terrain/TerrainLog.h"
#include "terrain/TerrainState.h"
#include "util/Grid2D.h"
#include "util/TheGame.h"

using BWAPI::TilePosition;
using BWAPI::Unit;
using namespace ZEMT;
namespace fs = std::filesystem;

namespace {

// Shorthands for the two resource types. ResourceMap picks the static mineral set only for
// Mineral, so any other type is looked up among the geysers.
const BWAPI::UnitType Mineral = BWAPI::UnitTypes::Resource_Mineral_Field;
const BWAPI::UnitType Geyser = BWAPI::UnitTypes::Resource_Vespene_Geyser;

// A plain map with resources in the simulated host; units() lists them in the map's order,
// which is also the order of the host's static sets.
class ResourceMap {
public:
  // Starts the simulated game on a plain grid map carrying the resources, then finds each listed
  // resource's unit by its initial tile in the matching static set. units_[i] belongs to
  // resources[i] only while no two listed resources share a tile; a shared tile makes each of them
  // append every unit found there.
  ResourceMap(int width, int height, const std::vector<Sim::MapResource>& resources)
      : game(withResources(width, height, resources)) {
    for (const Sim::MapResource& r : resources) {
      const auto& pool = r.type == Mineral ? game.getStaticMinerals() : game.getStaticGeysers();
      for (Unit* unit : pool) {
        if (unit->getInitialTilePosition() == r.tile) units_.push_back(unit);
      }
    }
  }

  // units() is the whole list in resource order; unit(i) throws std::out_of_range past its end,
  // failing the test instead of reading past the vector.
  const std::vector<Unit*>& units() const { return units_; }
  Unit* unit(std::size_t i) const { return units_.at(i); }
  const std::set<Unit*>& minerals() const { return game.getStaticMinerals(); }
  const std::set<Unit*>& geysers() const { return game.getStaticGeysers(); }

  // Every walk tile of the map walkable.
  Grid2D<bool> openWalkGrid() const {
    // Walk tiles are 4 to a build tile each way, so a 40 x 40 map gives a 160 x 160 grid.
    Grid2D<bool> grid(4 * game.mapWidth(), 4 * game.mapHeight());
    grid.fill(true);
    return grid;
  }

  // Runs the cluster step over the host's static minerals and geysers on the given walkability;
  // the overload below uses a fully walkable grid.
  std::vector<MineralCluster> clusters(const Grid2D<bool>& walkable) const {
    std::vector<MineralCluster> result;
    findMineralClusters(walkable, minerals(), geysers(), result);
    return result;
  }
  std::vector<MineralCluster> clusters() const { return clusters(openWalkGrid()); }

  // Public so the tests can reach the host directly. It must outlive every Unit pointer taken from
  // units_.
  Sim::SimGame game;

private:
  // Static so that the member initialiser of game can call it before the object's members exist.
  static Sim::MapData withResources(int width, int height, const std::vector<Sim::MapResource>& resources) {
    Sim::MapData map = Sim::MapData::grid(width, height);
    map.resources = resources;
    return map;
  }

  std::vector<Unit*> units_;
};

// A mineral of 1500 at the given build tile; geyserAt below makes a geyser of 5000.
Sim::MapResource mineralAt(int x, int y) { return {Mineral, {x, y}, 1500}; }
Sim::MapResource geyserAt(int x, int y) { return {Geyser, {x, y}, 5000}; }

// The tiles of the base locations in `locations`, in set order.
std::vector<TilePosition> tilesOf(const std::set<BaseLocation*>& locations) {
  // The order is the set's own iteration order, so tests that compare the result with a vector
  // rely on it; AStartOnAnOpenMap sorts first instead.
  std::vector<TilePosition> tiles;
  for (const BaseLocation* location : locations) tiles.push_back(location->getTilePosition());
  return tiles;
}

// Destroys the base locations a test made outside a terrain run.
struct BaseLocationsOfTheTest {
  std::set<BaseLocation*> locations;
  // Moving the test's locations into the global baseLocations lets resetTerrainResults deal with
  // them; whatever baseLocations held before is replaced by the move.
  ~BaseLocationsOfTheTest() {
    baseLocations = std::move(locations);
    resetTerrainResults();
  }
};

// A base build map of W x H tiles true only at the given tiles.
Grid2D<bool> buildMapWith(int width, int height, const std::vector<TilePosition>& tiles) {
  // Grid2D is indexed column first, column(x)[y]; tiles outside the width and height are not
  // checked.
  Grid2D<bool> map(width, height);
  map.fill(false);
  for (TilePosition t : tiles) map.column(t.x)[t.y] = true;
  return map;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Mineral clusters

TEST(MineralClusters, AMapWithoutResourcesHasNoClustersAndNoBaseLocations) {
  // The terrain log is read relative to the working directory. The test moves into a temporary
  // directory, creates bwapi-data/logs there, and moves back before checking.
  testing_support::TempDirectory directory;
  const fs::path previous = fs::current_path();
  fs::current_path(directory.path());
  fs::create_directories("bwapi-data/logs");
  Sim::SimGame game(Sim::MapData::grid(16, 16));
  // The analysis reads the game through the global theGame, which is set only for these two calls.
  theGame = &game;
  captureMapInfo();
  runTerrainAnalysis();
  theGame = nullptr;
  fs::current_path(previous);
  EXPECT_TRUE(baseLocations.empty());
  const std::string log = testing_support::readFile(directory.path() / kTerrainLogPath);
  // Even with no resources, the cluster step and the build map step both run and log in that order
  // before anything else.
  EXPECT_TRUE(log.starts_with("Found 0 mineral clusters.\nCalculated base build map.\n")) << log;
}

TEST(MineralClusters, AGroupNeedsMoreThanThreeResources) {
  const ResourceMap map(40, 40,
                        {mineralAt(2, 2), mineralAt(4, 2), mineralAt(6, 2),                         // three
                         mineralAt(2, 20), mineralAt(4, 20), mineralAt(6, 20), mineralAt(8, 20)});  // four
  // Units 0 to 2 are the group of three and are left out; units 3 to 6 make the one cluster.
  const std::vector<MineralCluster> clusters = map.clusters();
  ASSERT_EQ(clusters.size(), 1u);
  EXPECT_EQ(clusters[0], (MineralCluster{map.unit(3), map.unit(4), map.unit(5), map.unit(6)}));
}

TEST(MineralClusters, JoinUnder24WalkTilesOr36WithAGeyser) {
  // Three minerals in a row, the last with its centre at walk tile (60, 42), and a fourth
  // resource at the given walk distance from it (straight steps 10, diagonal 14).
  struct Case {
    const char* what;
    Sim::MapResource fourth;
    bool joined;
  };
  // The mineral at tile (19, 12) has its centre at walk tile (80, 50): 8 diagonal and 12 straight
  // steps from (60, 42) give 8*14 + 12*10 = 232.
  const Case cases[] = {
      {"mineral 20 right, 8 down: 232", mineralAt(19, 12), true},
      {"mineral 24 right: 240", mineralAt(20, 10), false},
      {"geyser 32 right, 6 down: 344", geyserAt(21, 11), true},
      {"geyser 32 right, 10 down: 360", geyserAt(21, 12), false},
  };
  // A line of three minerals is too small to be a cluster by itself, so one cluster means the
  // fourth joined and none means it did not. The limits are strict: exactly 240 between minerals,
  // or exactly 360 with a geyser, does not join.
  for (const Case& c : cases) {
    const ResourceMap map(40, 40, {mineralAt(10, 10), mineralAt(12, 10), mineralAt(14, 10), c.fourth});
    EXPECT_EQ(map.clusters().size(), c.joined ? 1u : 0u) << c.what;
  }
}

TEST(MineralClusters, JoiningIsTransitiveThroughAChain) {
  // Each mineral 20 walk tiles from the next; the ends are 80 apart.
  const ResourceMap map(
      40, 10, {mineralAt(2, 2), mineralAt(7, 2), mineralAt(12, 2), mineralAt(17, 2), mineralAt(22, 2)});
  // Neighbours are 200 apart, under 240, so all five join pair by pair although the ends lie far
  // beyond any single limit.
  const std::vector<MineralCluster> clusters = map.clusters();
  ASSERT_EQ(clusters.size(), 1u);
  EXPECT_EQ(clusters[0], map.units());
}

TEST(MineralClusters, AResourceOnUnwalkableGroundJoinsOnlyResourcesListedAfterIt) {
  const std::vector<Sim::MapResource> four = {mineralAt(10, 10), mineralAt(12, 10), mineralAt(14, 10),
                                              mineralAt(16, 10)};
  {
    // The last one cannot be reached, and reaches no one listed after it.
    const ResourceMap map(40, 40, four);
    Grid2D<bool> walkable = map.openWalkGrid();
    // Walk tile (68, 42) is the centre of the mineral at tile (16, 10). The others' searches
    // cannot reach it, and it is paired only with resources listed after it, of which there are
    // none. The three left are too few for a cluster.
    walkable.column(4 * 16 + 4)[4 * 10 + 2] = false;
    EXPECT_TRUE(map.clusters(walkable).empty());
  }
  {
    // The first one's own search reaches the others.
    const ResourceMap map(40, 40, four);
    Grid2D<bool> walkable = map.openWalkGrid();
    // Here the blocked centre is the first mineral's, (44, 42); its own search still starts there
    // and finds the three after it.
    walkable.column(4 * 10 + 4)[4 * 10 + 2] = false;
    const std::vector<MineralCluster> clusters = map.clusters(walkable);
    ASSERT_EQ(clusters.size(), 1u);
    EXPECT_EQ(clusters[0], map.units());
  }
}

TEST(MineralClusters, ComeInTheOrderOfTheirFirstResourceAndKeepMineralsBeforeGeysers) {
  // Two lines listed alternately, the geyser of the second one first of all.
  const ResourceMap map(
      60, 40,
      {geyserAt(40, 4), mineralAt(2, 2), mineralAt(40, 2), mineralAt(4, 2), mineralAt(42, 2), mineralAt(6, 2),
       mineralAt(44, 2), mineralAt(8, 2), mineralAt(46, 2)});
  // Minerals come before geysers, so the first cluster is the line at x 2 to 8 (units 1, 3, 5, 7).
  // The geyser, unit 0, comes last in the second cluster although it is listed first. It joins
  // because its centre (168, 20) is 4 diagonal and 6 straight steps, 116, from the mineral at (40,
  // 2).
  const std::vector<MineralCluster> clusters = map.clusters();
  ASSERT_EQ(clusters.size(), 2u);
  EXPECT_EQ(clusters[0], (MineralCluster{map.unit(1), map.unit(3), map.unit(5), map.unit(7)}));
  EXPECT_EQ(clusters[1], (MineralCluster{map.unit(2), map.unit(4), map.unit(6), map.unit(8), map.unit(0)}));
}

namespace {

// The walk distance of the last search at p; -1 off the grid.
int searched(const Grid2D<int>& distances, BWAPI::Position p) {
  // Returns the value stored at p. Callers treat any negative value as not reached, the same as
  // the -1 for points off the grid.
  if (p.x < 0 || p.y < 0 || p.x >= distances.width() || p.y >= distances.height()) return -1;
  return distances.column(p.x)[p.y];
}

bool geyser(const Unit* resource) { return resource->getInitialType() == Geyser; }

// The clusters as the plain procedure makes them: every resource searches to 400, every later
// resource is looked at.
std::vector<MineralCluster> clustersByEveryPair(const Grid2D<bool>& walkable, const std::set<Unit*>& minerals,
                                                const std::set<Unit*>& geysers) {
  // Minerals first, then geysers, each in its set's order; a resource's index here is its node in
  // parent.
  std::vector<Unit*> resources(minerals.begin(), minerals.end());
  resources.insert(resources.end(), geysers.begin(), geysers.end());
  std::vector<int> parent(resources.size());
  // Each node starts as its own root.
  for (std::size_t i = 0; i < parent.size(); ++i) parent[i] = int(i);
  Grid2D<int> distances(walkable.width(), walkable.height());
  for (std::size_t i = 0; i < resources.size(); ++i) {
    // A search capped at 400 covers both join limits. Resource i is compared only with later ones,
    // because each pair with an earlier resource was already looked at when that one searched.
    walkDistanceMap(walkable, resourceWalkPosition(resources[i]), 400, distances);
    for (std::size_t j = i + 1; j < resources.size(); ++j) {
      const int d = searched(distances, resourceWalkPosition(resources[j]));
      // The limit is 360 when either end is a geyser and 240 between two minerals, and the
      // distance must be strictly below it.
      const int join = geyser(resources[i]) || geyser(resources[j]) ? 360 : 240;
      // Hangs j's root under i's root, so a joined pair brings together every resource already
      // linked to either.
      if (d >= 0 && d < join) parent[std::size_t(unionFindRoot(parent, unsigned(j)))] = unionFindRoot(parent, unsigned(i));
    }
  }
  // Clusters are numbered in ascending order of the root index unionFindRoot returns, and each
  // cluster's members keep the resource order, minerals before geysers.
  std::map<int, std::size_t> clusterOfRoot;
  for (std::size_t i = 0; i < resources.size(); ++i) clusterOfRoot.emplace(unionFindRoot(parent, unsigned(i)), 0);
  std::vector<MineralCluster> clusters;
  for (auto& [root, number] : clusterOfRoot) {
    number = clusters.size();
    clusters.emplace_back();
  }
  for (std::size_t i = 0; i < resources.size(); ++i)
    clusters[clusterOfRoot[unionFindRoot(parent, unsigned(i))]].push_back(resources[i]);
  // Groups of three or fewer resources are not clusters.
  std::erase_if(clusters, [](const MineralCluster& c) { return c.size() <= 3; });
  return clusters;
}

// The base locations' tiles as the plain procedure finds them: every resource of a cluster
// searches to 480 and scores the depot tiles around it, the whole map is scanned.
std::vector<TilePosition> baseTilesByWholeScans(const Grid2D<bool>& walkable, const Grid2D<bool>& buildMap,
                                                const std::vector<MineralCluster>& clusters) {
  // Each depot tile near a resource earns 800 minus the shortest walk distance from that resource
  // to the depot's footprint, summed over the cluster's resources; the highest total wins.
  std::vector<TilePosition> tiles;
  const int w = buildMap.width(), h = buildMap.height();
  Grid2D<double> score(w, h);
  Grid2D<int> distances(walkable.width(), walkable.height());
  for (const MineralCluster& cluster : clusters) {
    score.fill(0.0);
    for (const Unit* resource : cluster) {
      const BWAPI::Position p = resourceWalkPosition(resource);
      // A search to 480 walk units from the resource's centre, reused for every tile scored below.
      walkDistanceMap(walkable, p, 480, distances);
      // Only build tiles within 12 tiles of the resource's own tile, clipped to the map, are
      // scored.
      for (int x = std::max(p.x / 4 - 12, 0); x <= std::min(p.x / 4 + 12, w - 1); ++x) {
        for (int y = std::max(p.y / 4 - 12, 0); y <= std::min(p.y / 4 + 12, h - 1); ++y) {
          if (!buildMap.column(x)[y]) continue;
          // The footprint is 16 x 12 walk tiles (4 x 3 build tiles). If none of them was reached,
          // best stays 100000 and the tile's score drops far below zero.
          double best = 100000.0;
          for (int i = 4 * x; i < 4 * x + 16; ++i) {
            for (int j = 4 * y; j < 4 * y + 12; ++j) {
              const int d = searched(distances, {i, j});
              if (d >= 0) best = std::min(best, double(d));
            }
          }
          // For example, a footprint 80 from a resource adds 720, and four copies of that resource
          // add 2880.
          score.column(x)[y] += 800.0 - best;
        }
      }
    }
    double bestScore = 0.0;
    TilePosition best;
    // Scanning x outside and y inside, with a strict greater-than, keeps the first of equal
    // scores, so ties go to the smaller x, then the smaller y.
    for (int x = 0; x < w; ++x) {
      for (int y = 0; y < h; ++y) {
        if (score.column(x)[y] > bestScore) {
          bestScore = score.column(x)[y];
          best = TilePosition(x, y);
        }
      }
    }
    // Two 4 x 3 footprints overlap when they differ by fewer than 4 columns and fewer than 3 rows.
    // The same tile counts as overlapping, so a cluster whose best tile is already taken adds
    // nothing.
    const bool overlaps = std::any_of(tiles.begin(), tiles.end(), [&](TilePosition t) {
      return std::abs(t.x - best.x) < 4 && std::abs(t.y - best.y) < 3;
    });
    // Only a positive best score makes a base location; if no tile scores above zero, bestScore
    // stays 0.
    if (bestScore > 0.0 && !overlaps) tiles.push_back(best);
  }
  return tiles;
}

}  // namespace

TEST(MineralClusters, AndBaseLocationsAreThoseOfThePlainProcedureOnRandomGround) {
  // Resources scattered over ground with unwalkable blocks (searches confined or cut), and
  // depot tiles scattered too.
  std::mt19937 random(17);
  for (int round = 0; round < 25; ++round) {
    const int side = 48;
    // Tiles up to 43 keep every footprint, at most four tiles wide, inside the 48 tile map.
    std::uniform_int_distribution<int> tile(0, side - 5);
    std::vector<Sim::MapResource> resources;
    std::set<TilePosition> taken;
    for (int k = 0; k < 60; ++k) {
      const TilePosition t(tile(random), tile(random));
      // A repeated tile is skipped, so each tile holds at most one resource and ResourceMap's
      // units line up with the list; every seventh draw is a geyser.
      if (!taken.insert(t).second) continue;
      resources.push_back(k % 7 == 0 ? geyserAt(t.x, t.y) : mineralAt(t.x, t.y));
    }
    const ResourceMap map(side, side, resources);
    Grid2D<bool> walkable = map.openWalkGrid();
    std::uniform_int_distribution<int> walk(0, 4 * side - 1), span(1, 24);
    // Twelve unwalkable rectangles, 2 to 25 walk tiles a side and clipped at the far edges,
    // confine or cut the searches.
    for (int block = 0; block < 12; ++block) {
      const int x0 = walk(random), y0 = walk(random), x1 = std::min(x0 + span(random), 4 * side - 1),
                y1 = std::min(y0 + span(random), 4 * side - 1);
      for (int x = x0; x <= x1; ++x)
        for (int y = y0; y <= y1; ++y) walkable.column(x)[y] = false;
    }
    const std::vector<MineralCluster> expected = clustersByEveryPair(walkable, map.minerals(), map.geysers());
    const std::vector<MineralCluster> clusters = map.clusters(walkable);
    // ASSERT stops at the first round whose clusters differ, since the base step below would then
    // get different input.
    ASSERT_EQ(clusters, expected) << "round " << round;

    // Depot tiles dense, sparse or few, so that some resources have none in reach.
    Grid2D<bool> buildMap(side, side);
    // Rounds cycle through depot tile chances of 0.3, 0.01 and 0.002.
    std::bernoulli_distribution depot(round % 3 == 0 ? 0.3 : round % 3 == 1 ? 0.01 : 0.002);
    for (int x = 0; x < side; ++x)
      for (int y = 0; y < side; ++y) buildMap.column(x)[y] = depot(random);
    BaseLocationsOfTheTest result;
    calculateBaseLocations(walkable, buildMap, clusters, result.locations);
    EXPECT_EQ(tilesOf(result.locations), baseTilesByWholeScans(walkable, buildMap, clusters)) << "round " << round;
  }
}

TEST(ResourceWalkPosition, IsTheCentreOfTheFootprintInWalkTiles) {
  const ResourceMap map(20, 20, {mineralAt(3, 5), geyserAt(7, 9)});
  // A mineral covers 8 x 4 walk tiles and a geyser 16 x 8, so the centres lie (4, 2) and (8, 4)
  // past the top-left walk tile: (12 + 4, 20 + 2) and (28 + 8, 36 + 4).
  EXPECT_EQ(resourceWalkPosition(map.unit(0)), BWAPI::Position(16, 22));
  EXPECT_EQ(resourceWalkPosition(map.unit(1)), BWAPI::Position(36, 40));
}

// ---------------------------------------------------------------------------------------------
// Base build map

TEST(BaseBuildMap, MarksDepotTilesOnBuildableGroundInsideTheMapClearOfTheResources) {
  // Fixed seed. About 93 percent of tiles are buildable, so the footprint check meets both
  // outcomes.
  std::mt19937 random(3);
  const int w = 48, h = 40;
  // The resources at (1, 38) and (46, 0) put their keep-out boxes across the map's edges.
  const std::vector<Sim::MapResource> resources = {mineralAt(10, 10), mineralAt(12, 10), geyserAt(30, 20),
                                                   mineralAt(1, 38), mineralAt(46, 0)};
  const ResourceMap map(w, h, resources);
  Grid2D<bool> buildable(w, h);
  std::bernoulli_distribution open(0.93);
  for (int x = 0; x < w; ++x)
    for (int y = 0; y < h; ++y) buildable.column(x)[y] = open(random);
  // All five resources, the geyser among them, form one cluster.
  const std::vector<MineralCluster> clusters = {map.units()};

  // Starts at 1 x 1; the size checks below show the output sized to the map.
  Grid2D<bool> out(1, 1);
  calculateBaseBuildMap(buildable, clusters, out);
  ASSERT_EQ(out.width(), w);
  ASSERT_EQ(out.height(), h);
  for (int x = 0; x < w; ++x) {
    for (int y = 0; y < h; ++y) {
      // A tile is a candidate when the 4 x 3 depot from it lies inside the map, every tile under
      // it is buildable, and it is outside every resource's keep-out box.
      bool expected = x + 4 <= w && y + 3 <= h;
      for (int i = x; expected && i < x + 4; ++i)
        for (int j = y; expected && j < y + 3; ++j) expected = buildable.column(i)[j];
      for (const Sim::MapResource& r : resources) {
        // The box runs from 6 left and 5 above the resource's tile to 4 right and 3 below for a
        // mineral, or 6 right and 4 below for a geyser, ends included.
        const int right = r.type == Mineral ? 4 : 6, down = r.type == Mineral ? 3 : 4;
        if (x >= r.tile.x - 6 && x <= r.tile.x + right && y >= r.tile.y - 5 && y <= r.tile.y + down)
          expected = false;
      }
      ASSERT_EQ(out.column(x)[y], expected) << x << "," << y;
    }
  }
}

TEST(BaseBuildMap, ADepotMustFitInsideTheMapAndKeepItsDistanceFromEachResource) {
  const ResourceMap map(40, 30, {mineralAt(10, 10), geyserAt(25, 15)});
  Grid2D<bool> buildable(40, 30);
  buildable.fill(true);
  Grid2D<bool> out(1, 1);
  calculateBaseBuildMap(buildable, {map.units()}, out);
  struct Case {
    TilePosition tile;
    bool candidate;
  };
  // On a 40 x 30 map, a depot at x 36 ends on the last column and one at y 27 on the last row. The
  // mineral at (10, 10) bars x 4 to 14 and y 5 to 13, and the geyser at (25, 15) bars x 19 to 31
  // and y 10 to 19. Each pair of cases sits on either side of one limit.
  const Case cases[] = {
      {{36, 5}, true},   {{37, 5}, false}, {{5, 27}, true},   {{5, 28}, false},  // the right and bottom edges
      {{4, 10}, false},  {{3, 10}, true},  {{14, 10}, false}, {{15, 10}, true},  // the mineral's box
      {{10, 5}, false},  {{10, 4}, true},  {{10, 13}, false}, {{10, 14}, true},
      {{19, 15}, false}, {{18, 15}, true}, {{31, 15}, false}, {{32, 15}, true},  // the geyser's box
      {{25, 10}, false}, {{25, 9}, true},  {{25, 19}, false}, {{25, 20}, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(out.column(c.tile.x)[c.tile.y], c.candidate) << c.tile.x << "," << c.tile.y;
}

// ---------------------------------------------------------------------------------------------
// Base locations

TEST(BaseLocations, EqualScoresGoToTheSmallerXThenTheSmallerY) {
  // Four resources at one mineral's tile (10, 10), centre at walk tile (44, 42). The
  // footprints at (5, 10), (5, 8) and (6, 6) are all 90 from it.
  const ResourceMap map(30, 30, {mineralAt(10, 10)});
  // The one mineral counted four times. With the plain procedure's scoring, each candidate earns
  // four times 800 minus its distance, so equal distances give equal scores.
  const MineralCluster cluster(4, map.unit(0));
  struct Case {
    std::vector<TilePosition> candidates;
    TilePosition chosen;
  };
  // The depot at (13, 10) starts at walk column 52, 8 straight steps from (44, 42), so 80 beats
  // the others' 90.
  const Case cases[] = {
      {{{6, 6}, {5, 10}}, {5, 10}},
      {{{6, 6}, {5, 10}, {5, 8}}, {5, 8}},
      {{{6, 6}, {13, 10}}, {13, 10}},  // 80 beats 90
  };
  for (const Case& c : cases) {
    BaseLocationsOfTheTest result;
    calculateBaseLocations(map.openWalkGrid(), buildMapWith(30, 30, c.candidates), {cluster},
                           result.locations);
    EXPECT_EQ(tilesOf(result.locations), std::vector<TilePosition>{c.chosen});
  }
}

TEST(BaseLocations, TwoClustersWithTheSameBestTileMakeOneBaseLocationThere) {
  const ResourceMap map(40, 40, {mineralAt(10, 10), mineralAt(10, 13), mineralAt(30, 30)});
  // The first two clusters lie more than 12 tiles from (24, 30), and both find (14, 11) best, 128
  // and 120 walk units away. The second adds nothing because that tile is taken, and the third
  // gets (24, 30).
  const std::vector<MineralCluster> clusters = {
      MineralCluster(4, map.unit(0)), MineralCluster(4, map.unit(1)), MineralCluster(4, map.unit(2))};
  BaseLocationsOfTheTest result;
  calculateBaseLocations(map.openWalkGrid(), buildMapWith(40, 40, {{14, 11}, {24, 30}}), clusters,
                         result.locations);
  EXPECT_EQ(tilesOf(result.locations), (std::vector<TilePosition>{{14, 11}, {24, 30}}));
}

TEST(BaseLocations, AClusterWhoseDepotSiteWouldOverlapAnEarlierOneIsServedByThatBaseLocation) {
  // The first cluster (mineral centre at walk tile (44, 42)) is nearest to the depot at
  // (14, 11); the second, below it, to the other candidate, whose depot overlaps that one
  // when it is one row lower and does not when it is three rows lower.
  struct Case {
    int secondMineralY;
    TilePosition secondSite;
    std::vector<TilePosition> expected;
  };
  // With the second mineral at y 14, its best site (14, 12) is 120 away against 132 for (14, 11),
  // but it lies one row under the first base location and is dropped. At y 15 the site (14, 14) is
  // three rows lower and is kept.
  const Case cases[] = {
      {14, {14, 12}, {{14, 11}}},
      {15, {14, 14}, {{14, 11}, {14, 14}}},
  };
  for (const Case& c : cases) {
    const ResourceMap map(40, 40, {mineralAt(10, 10), mineralAt(10, c.secondMineralY)});
    const std::vector<MineralCluster> clusters = {MineralCluster(4, map.unit(0)), MineralCluster(4, map.unit(1))};
    BaseLocationsOfTheTest result;
    calculateBaseLocations(map.openWalkGrid(), buildMapWith(40, 40, {{14, 11}, c.secondSite}), clusters,
                           result.locations);
    EXPECT_EQ(tilesOf(result.locations), c.expected) << c.secondMineralY;
  }
}

TEST(BaseLocations, AClusterThatScoresNothingAboveZeroGetsNone) {
  const ResourceMap map(40, 40, {mineralAt(10, 10), mineralAt(30, 30)});
  Grid2D<bool> walkable = map.openWalkGrid();
  walkable.fill(false);  // each search reaches only its own start
  BaseLocationsOfTheTest result;
  // The tile (14, 10) is in range, but none of its footprint is reached, so it scores far below
  // zero. The tile (24, 30) is out of range and stays at 0, which is not above zero.
  calculateBaseLocations(walkable, buildMapWith(40, 40, {{14, 10}, {24, 30}}),
                         {MineralCluster(4, map.unit(0))}, result.locations);
  EXPECT_TRUE(result.locations.empty());

  // A depot tile more than 12 tiles from every resource is never scored.
  calculateBaseLocations(map.openWalkGrid(), buildMapWith(40, 40, {{24, 30}}),
                         {MineralCluster(4, map.unit(0))}, result.locations);
  EXPECT_TRUE(result.locations.empty());
}

TEST(BaseLocations, AStartOnAnOpenMapGetsItsBaseLocationAtItsDepotTile) {
  // Runs the full analysis; the tiles are sorted so the check does not depend on the set's order.
  Sim::SimGame game(testing_support::openMapWithTwoStarts());
  theGame = &game;
  captureMapInfo();
  runTerrainAnalysis();
  theGame = nullptr;
  std::vector<TilePosition> tiles = tilesOf(baseLocations);
  std::sort(tiles.begin(), tiles.end());
  EXPECT_EQ(tiles, (std::vector<TilePosition>{{4, 6}, {56, 55}}));
}

// ---------------------------------------------------------------------------------------------
// Maps of the largest size crowded with resources: the steps that grew with the number of
// resources (or of base locations) faster than the maps allow are bounded (their times are
// in TerrainStepsBench); the results stay what the steps define.

namespace {

// Analyses the map in a simulated game; the game stays for the results' resource units.
std::unique_ptr<Sim::SimGame> analysed(Sim::MapData map) {
  // The game is held in a unique_ptr and returned because the results refer to its resource units.
  // Callers reset the terrain results while it still lives.
  auto game = std::make_unique<Sim::SimGame>(std::move(map));
  theGame = game.get();
  captureMapInfo();
  runTerrainAnalysis();
  theGame = nullptr;
  return game;
}

}  // namespace

TEST(CrowdedMaps, AreLegalMapsOfTheLargestSizeWithTheirFieldsAndStarts) {
  // Each map is written to text and parsed back, so the checks also cover the map format.
  for (const Sim::MapData& map : {testing_support::crowdedField(9600), testing_support::crowdedCells(9600, 13),
                                  testing_support::crowdedCells(2500, 10, 4)}) {
    std::ostringstream text;
    map.write(text);
    std::istringstream in(text.str());
    const Sim::MapData read = Sim::MapData::parse(in, map.name);
    EXPECT_EQ(read.width, 256);
    EXPECT_EQ(read.resources.size(), map.resources.size()) << map.name;
    EXPECT_EQ(read.startLocations.size(), 2u) << map.name;
    std::set<TilePosition> covered;
    for (const Sim::MapResource& resource : read.resources) {
      // Each resource is taken as two tiles wide on its row; a second claim on a tile fails the
      // insert, so no two resources overlap.
      for (int dx = 0; dx < 2; ++dx) EXPECT_TRUE(covered.insert({resource.tile.x + dx, resource.tile.y}).second);
    }
    for (const TilePosition start : read.startLocations) {
      // No resource tile may lie under the 4 x 3 depot at either start.
      for (int dx = 0; dx < 4; ++dx)
        for (int dy = 0; dy < 3; ++dy) EXPECT_EQ(covered.count({start.x + dx, start.y + dy}), 0u) << map.name;
    }
  }
  EXPECT_EQ(testing_support::crowdedField(9600).resources.size(), 9600u);
  EXPECT_EQ(testing_support::crowdedCells(9600, 13).resources.size(), 9600u);
}

TEST(CrowdedMaps, NineThousandSixHundredFieldsInOneFieldAreOneClusterOnOneRegion) {
  const std::unique_ptr<Sim::SimGame> game = analysed(testing_support::crowdedField(9600));
  std::vector<MineralCluster> clusters;
  // Reruns the cluster step on the analysis' own inputs, walkability, clusterMinerals and
  // staticGeysers, to count the clusters the run worked with.
  findMineralClusters(walkability, clusterMinerals, staticGeysers, clusters);
  ASSERT_EQ(clusters.size(), 1u);
  EXPECT_EQ(clusters[0].size(), 9600u);
  // A field this dense leaves one region and no chokepoint.
  EXPECT_EQ(regions.size(), 1u);
  EXPECT_TRUE(chokepoints.empty());
  resetTerrainResults();
}

TEST(CrowdedMaps, SixHundredTwentyFiveWalledCellsHaveABaseLocationEachHoldingItsFourFields) {
  const std::unique_ptr<Sim::SimGame> game = analysed(testing_support::crowdedCells(2500, 10, 4));
  // Four fields to a cell give 2500 / 4 = 625 walled cells, each expected to be one region with
  // one base location.
  EXPECT_EQ(regions.size(), 625u);
  ASSERT_EQ(baseLocations.size(), 625u);
  for (BaseLocation* base : baseLocations) {
    ASSERT_EQ(base->getAllMinerals().size(), 4u);
    const TilePosition site = base->getTilePosition();
    for (BWAPI::Unit* mineral : base->getAllMinerals()) {
      const TilePosition tile = mineral->getInitialTilePosition();
      // Integer division by 10 gives a tile's cell, so a field and its depot site must share both
      // cell coordinates.
      EXPECT_TRUE(tile.x / 10 == site.x / 10 && tile.y / 10 == site.y / 10) << "a field of another cell";
    }
  }
  // An empty report from checkBaseLocations is the expected result.
  EXPECT_EQ(testing_support::checkBaseLocations(), "");
  resetTerrainResults();
}

// iccup-monty-hall-se has base locations 202 to 290 pixels apart whose geysers lie within reach
// (400 walk units) of both depot sites. Listed at both, a geyser would be mined for two own
// bases: its refinery's workers counted twice against the workers there are, and as many left
// without a resource. Each resource goes to the nearer base location only.
TEST(BaseLocationResources, AGeyserWithinReachOfTwoDepotSitesBelongsToTheNearerOnly) {
  // A real map file goes through the same analysis; theGame stays set for the checks below.
  Sim::SimGame game(Sim::MapData::read(testing_support::realMap("iccup-monty-hall-se.map")));
  theGame = &game;
  captureMapInfo();
  runTerrainAnalysis();
  Grid2D<int> walk(0, 0);
  int shared = 0;
  for (BWAPI::Unit* geyser : staticGeysers) {
    const TilePosition tile = geyser->getInitialTilePosition();
    // A geyser's centre in walk tiles: 8 right and 4 down from its top-left walk tile.
    const BWAPI::Position centre(4 * tile.x + 8, 4 * tile.y + 4);
    std::vector<std::pair<int, BaseLocation*>> inReach;
    for (BaseLocation* base : baseLocations) {
      const TilePosition site = base->getTilePosition();
      // Walk distances, up to 400, from the 16 x 12 walk tile depot rectangle at each base
      // location's site.
      walkDistanceMapFromRect(BWAPI::Position(4 * site.x, 4 * site.y), 16, 12, 400, walk);
      const int d = walk.column(centre.x)[centre.y];
      if (d >= 0 && d <= 400) inReach.emplace_back(d, base);
    }
    // Counts the base locations listing this geyser; the count is checked only for geysers in
    // reach of two or more sites.
    int holders = 0;
    for (BaseLocation* base : baseLocations) holders += int(base->getGeysers().count(geyser));
    if (inReach.size() < 2) continue;
    ++shared;
    EXPECT_EQ(holders, 1);
    const auto nearest = std::min_element(inReach.begin(), inReach.end(),
                                          [](const auto& a, const auto& b) { return a.first < b.first; });
    // Of the sites in reach, the one at the smallest distance must hold the geyser; on equal
    // distances min_element takes the first listed.
    EXPECT_EQ(nearest->second->getGeysers().count(geyser), 1u);
  }
  // Without a shared geyser the loop would have checked nothing.
  EXPECT_GT(shared, 0) << "some geyser lies within reach of two depot sites";
  EXPECT_EQ(testing_support::checkBaseLocations(), "");
  theGame = nullptr;
  resetTerrainResults();
}

// ---------------------------------------------------------------------------------------------
// Real maps: a handful in every run (2, 3 and 4 players, tall and wide); all of them with
// ORVANDEL_ALL_MAPS=1.

namespace {

std::vector<std::string> realMaps() {
  // Unless ORVANDEL_ALL_MAPS is exactly 1, only the four named maps run.
  const char* all = std::getenv("ORVANDEL_ALL_MAPS");
  if (all == nullptr || std::string(all) != "1") {
    return {"destination", "heartbreak-ridge", "iccup-plasma", "fortress"};
  }
  std::vector<std::string> names;
  const fs::path folder = fs::path(ORVANDEL_MAPS_DIR);
  // A missing maps folder gives an empty list, and the suite then has no instances.
  if (fs::is_directory(folder)) {
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.path().extension() == ".map") names.push_back(entry.path().stem().string());
  }
  // Directory iteration order is unspecified, so the names are sorted to give the instances the
  // same order on every run.
  std::sort(names.begin(), names.end());
  return names;
}

class RealMap : public testing::TestWithParam<std::string> {};

}  // namespace

TEST_P(RealMap, EveryStartHasABaseLocationAndNoTwoShareATileAndTheObstaclesArePlausible) {
  const std::string path = testing_support::realMap(GetParam() + ".map");
  ASSERT_TRUE(fs::exists(path)) << path;
  Sim::SimGame game(Sim::MapData::read(path));
  theGame = &game;
  captureMapInfo();
  runTerrainAnalysis();
  theGame = nullptr;

  ASSERT_FALSE(baseLocations.empty());
  std::set<TilePosition> tiles;
  for (const BaseLocation* base : baseLocations) {
    const TilePosition t = base->getTilePosition();
    EXPECT_TRUE(tiles.insert(t).second) << "two base locations at " << t.x << "," << t.y;
    // The depot stands inside the map on buildable ground.
    ASSERT_TRUE(t.x >= 0 && t.y >= 0 && t.x + 4 <= mapWidth && t.y + 3 <= mapHeight) << t.x << "," << t.y;
    for (int x = t.x; x < t.x + 4; ++x)
      for (int y = t.y; y < t.y + 3; ++y) EXPECT_TRUE(buildability.column(x)[y]) << t.x << "," << t.y;
  }
  // Every start tile must have a base location within 3 tiles of it on both axes.
  for (const TilePosition start : startTiles) {
    const bool near = std::any_of(tiles.begin(), tiles.end(), [&](TilePosition t) {
      return std::abs(t.x - start.x) <= 3 && std::abs(t.y - start.y) <= 3;
    });
    EXPECT_TRUE(near) << "no base location near the start at " << start.x << "," << start.y;
  }

  ASSERT_FALSE(polygons.empty());
  for (const Polygon* obstacle : polygons) {
    EXPECT_GE(obstacle->outline().size(), 3u);
    // A small obstacle, of area 256 or less, must have a border clearance of at most 1; larger
    // ones may lie anywhere.
    EXPECT_FALSE(obstacle->area() <= 256.0 &&
                 borderClearance(*obstacle, walkability.width(), walkability.height()) > 1.0);
    // Every outline point lies on the walk grid and on unwalkable ground.
    for (const BWAPI::Position p : obstacle->outline()) {
      EXPECT_TRUE(p.x >= 0 && p.y >= 0 && p.x < walkability.width() && p.y < walkability.height());
      EXPECT_FALSE(walkability.column(p.x)[p.y]) << "an obstacle outline runs over walkable ground";
    }
  }
}

// GoogleTest parameter names may hold only letters, digits and underscores, so the hyphens in map
// names become underscores.
INSTANTIATE_TEST_SUITE_P(SharedMaps, RealMap, testing::ValuesIn(realMaps()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });
