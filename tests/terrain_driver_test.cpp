/*
 * Tests the terrain pipeline: naming the data file from the map hash, copying the host's map into
 * the terrain's global inputs, reading a data file's version, the driver that loads or analyses
 * the map, the terrain log, and the bot's game start. All of these share global state: the theGame
 * pointer, the captured map inputs, and the result sets and per-tile maps, which persist from one
 * test to the next. Each test therefore points theGame at its own simulated game and clears it
 * afterwards, and it calls captureMapInfo before loadOrAnalyzeTerrain. HostOnly and BotGame give
 * every game its own temporary working directory, and log checks compare lines through
 * framedLines.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "module/Library.h"
#include "module/Orvandel.h"
#include "support/TestGame.h"
#include "terrain/ResultArena.h"
#include "terrain/MapCapture.h"
#include "terrain/ObstaclePolygons.h"
#include "terrain/Polygon.h"
#include "terrain/RegionImpl.h"
#include "terrain/Terrain.h"
#include "terrain/TerrainDataFile.h"
#include "terrain/TerrainLog.h"
#include "terrain/TerrainState.h"
#include "tools/GeneratedMaps.h"
#include "util/TheGame.h"

using BWAPI::TilePosition;
using testing_support::readLines;
using testing_support::TempDirectory;
using testing_support::writeFile;
using namespace ZEMT;
namespace fs = std::filesystem;

namespace {

// The lines of one analysis as the driver frames them. The cluster count and the one line
// per region node vary by map and are matched loosely.
const std::vector<std::string> kAnalysisLines = {
    "Analyzing new map...",
    "Found # mineral clusters.",
    "Calculated base build map.",
    "Calculated connected components.",
    "Calculated base locations.",
    "Simplified polygons.",
    "Extracted polygons.",
    "Created voronoi diagram.",
    "Verified voronoi diagram.",
    "Got voronoi edges.",
    "Inserted polygons into arrangement.",
    "Added voronoi edges.",
    "Identifying Region Nodes",
    "Identifying Chokepoint Nodes",
    "Merged regions.",
    "Removed voronoi edges.",
    "Finding regions.",
    "Finding chokepoints and linking them to regions.",
    "Linking regions to chokepoints.",
    "Calculated base location properties.",
    "Created result sets.",
    "Analyzed map.",
    "Saved map data.",
};

// Millionths, as Tools::generatedMap takes a density.
constexpr std::uint32_t kNoisePercent = 10000;

bool isClusterLine(const std::string& line) {
  const std::string head = "Found ";
  const std::string tail = " mineral clusters.";
  // The size check demands at least one character between head and tail: "Found  mineral
  // clusters." has exactly head plus tail characters and is rejected, while "Found 12 mineral
  // clusters." gives count "12" and passes; "-3" fails the digit test.
  if (line.size() <= head.size() + tail.size() || !line.starts_with(head) || !line.ends_with(tail)) return false;
  const std::string count = line.substr(head.size(), line.size() - head.size() - tail.size());
  return std::all_of(count.begin(), count.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The log without the per-region-node lines, with the cluster count replaced by '#'.
std::vector<std::string> framedLines(const std::vector<std::string>& log) {
  std::vector<std::string> framed;
  for (const std::string& line : log) {
    // Only the node lines are dropped; the "Identifying Region Nodes" header itself stays and is
    // matched in kAnalysisLines.
    if (line.starts_with("calling get_polygon from a node at position (") ||
        line.starts_with("error: expected face")) {
      continue;
    }
    framed.push_back(isClusterLine(line) ? "Found # mineral clusters." : line);
  }
  return framed;
}

// Objects alive in the result arena beyond those the result sets hold.
std::size_t strayResultObjects() {
  // A zero result means every live arena block is a member of one of the four result sets.
  const std::size_t held = regions.size() + chokepoints.size() + baseLocations.size() + polygons.size();
  return resultArena().liveBlocks() - held;
}

// A game of the simulated host without a module, in its own working directory, that the
// terrain reads through theGame.
struct HostOnly {
  // Declared before game so it is constructed first: the game's initializer reads its path through
  // withDirectory, and the game is destroyed before the directory is removed.
  TempDirectory directory;
  Sim::SimGame game;

  explicit HostOnly(Sim::MapData map) : game(std::move(map), withDirectory(directory)) {
    game.start();  // makes bwapi-data/logs and bwapi-data/ZEMT and enters the directory
    theGame = &game;
  }
  // Clears the global so a later test cannot reach this destroyed game through theGame.
  ~HostOnly() { theGame = nullptr; }

  // Static because it runs in the member initializer list, before the object is complete.
  static Sim::GameOptions withDirectory(const TempDirectory& dir) {
    Sim::GameOptions options;
    options.workDir = dir.path().string();
    return options;
  }
  std::vector<std::string> terrainLogLines() const {
    // kTerrainLogPath is relative; it is resolved here against the temporary directory, which
    // start() made the working directory.
    return readLines(directory.path() / kTerrainLogPath);
  }
  // Reads the global mapHash, so it names the right file only after captureMapInfo has run.
  std::string dataPath() const { return (directory.path() / terrainDataPath(mapHash)).string(); }
  // What the terrain printed on the host's screen.
  std::vector<std::string> screenLines() const {
    std::vector<std::string> lines;
    for (const Sim::TextRecord& text : game.texts()) {
      // Only Printf records count as screen lines; other text kinds are left out.
      if (text.kind == Sim::TextKind::Printf) lines.push_back(text.text);
    }
    return lines;
  }
};

// A game of the simulated host driving the bot, in its own working directory.
struct BotGame {
  TempDirectory directory;
  Sim::SimGame game;

  explicit BotGame(Sim::MapData map, Sim::GameOptions options = {})
      : game(std::move(map), withDirectory(options, directory)) {
    // The game is not started here; tests call game.start() themselves so they can inspect the
    // module afterwards.
    game.setModule(newAIModule(&game));
  }
  // Takes the options by value, so only the copy gets the working directory.
  static Sim::GameOptions withDirectory(Sim::GameOptions options, const TempDirectory& dir) {
    options.workDir = dir.path().string();
    return options;
  }
  std::vector<std::string> terrainLogLines() const {
    return readLines(directory.path() / kTerrainLogPath);
  }
};

// A map of 4 x 3 build tiles (16 x 12 walk tiles), all walkable and buildable, with the given
// walk tiles unwalkable.
Sim::MapData smallMap(const std::vector<BWAPI::Position>& unwalkable) {
  // Walk tiles are 4 per build tile in each axis, so the walk arrays are 16 wide and indexed y *
  // 16 + x; (5, 6) is index 101.
  Sim::MapData map = Sim::MapData::grid(4, 3);
  for (BWAPI::Position p : unwalkable) map.walkable[std::size_t(p.y) * 16 + p.x] = 0;
  return map;
}

}  // namespace

TEST(TerrainDataPath, NamesTheFileByTheAbsoluteHashButKeepsTheSmallestInt) {
  struct Case {
    int hash;
    const char* path;
  };
  const Case cases[] = {
      {0, "bwapi-data/ZEMT/0.data"},
      {5, "bwapi-data/ZEMT/5.data"},
      {-5, "bwapi-data/ZEMT/5.data"},
      {-1, "bwapi-data/ZEMT/1.data"},
      {INT_MAX, "bwapi-data/ZEMT/2147483647.data"},
      {INT_MIN + 1, "bwapi-data/ZEMT/2147483647.data"},
      {INT_MIN, "bwapi-data/ZEMT/-2147483648.data"},
  };
  // A negative hash maps to its absolute value, but INT_MIN has no positive int counterpart and
  // keeps its sign.
  for (const Case& c : cases) EXPECT_EQ(terrainDataPath(absoluteMapHash(c.hash)), c.path) << c.hash;
}

TEST(TerrainCapture, StoresTheHostsHashMadeAbsolute) {
  struct Case {
    std::uint32_t hostHash;
    int stored;
  };
  // The host's unsigned hash is read as an int before being made absolute: 0xFFFFFFFB is -5 and
  // stores 5, while 0x80000000 is INT_MIN and stays INT_MIN.
  for (const Case& c : {Case{0u, 0}, Case{0xFFFFFFFBu, 5}, Case{0x7FFFFFFFu, INT_MAX}, Case{0x80000000u, INT_MIN},
                        Case{12345u, 12345}}) {
    Sim::MapData map = Sim::MapData::grid(4, 3);
    map.hash = c.hostHash;
    Sim::SimGame game(std::move(map));
    theGame = &game;
    captureMapInfo();
    EXPECT_EQ(mapHash, c.stored) << c.hostHash;
  }
  theGame = nullptr;
}

TEST(TerrainCapture, OneUnwalkableWalkTileErodesItsBlockAndItsBuildTile) {
  // One tile inside, and the two corners where the block is clipped.
  const std::vector<BWAPI::Position> blocked = {{5, 6}, {0, 0}, {15, 11}};
  Sim::SimGame game(smallMap(blocked));
  theGame = &game;
  captureMapInfo();
  theGame = nullptr;

  ASSERT_EQ(mapWidth, 4);
  ASSERT_EQ(mapHeight, 3);
  ASSERT_EQ(rawWalkability.width(), 16);
  ASSERT_EQ(rawWalkability.height(), 12);
  ASSERT_EQ(walkability.width(), 16);
  ASSERT_EQ(walkability.height(), 12);
  ASSERT_EQ(tileWalkability.width(), 4);
  ASSERT_EQ(tileWalkability.height(), 3);

  auto isBlocked = [&](int x, int y) {
    return std::find(blocked.begin(), blocked.end(), BWAPI::Position(x, y)) != blocked.end();
  };
  for (int x = 0; x < 16; ++x) {
    for (int y = 0; y < 12; ++y) {
      EXPECT_EQ(rawWalkability.column(x)[y], !isBlocked(x, y)) << x << "," << y;
      // Eroded: the whole clipped 3 x 3 block around the cell is walkable.
      bool clear = true;
      // The block is clipped at the map's edges, so at corner (0, 0) only the 2 x 2 block is
      // checked.
      for (int k = std::max(x - 1, 0); k <= std::min(x + 1, 15); ++k)
        for (int l = std::max(y - 1, 0); l <= std::min(y + 1, 11); ++l) clear = clear && !isBlocked(k, l);
      EXPECT_EQ(walkability.column(x)[y], clear) << x << "," << y;
    }
  }
  // Spot checks of the rule above.
  EXPECT_FALSE(walkability.column(4)[5]);
  EXPECT_FALSE(walkability.column(6)[7]);
  EXPECT_TRUE(walkability.column(7)[6]);
  EXPECT_FALSE(walkability.column(1)[1]);
  EXPECT_TRUE(walkability.column(2)[0]);
  EXPECT_FALSE(walkability.column(14)[10]);

  for (int x = 0; x < 4; ++x) {
    for (int y = 0; y < 3; ++y) {
      // Each blocked walk tile lands in build tile (x / 4, y / 4): (5, 6) gives (1, 1), (0, 0)
      // gives (0, 0), and (15, 11) gives (3, 2). Every other build tile stays walkable.
      const bool expected = !((x == 1 && y == 1) || (x == 0 && y == 0) || (x == 3 && y == 2));
      EXPECT_EQ(tileWalkability.column(x)[y], expected) << x << "," << y;
    }
  }
}

TEST(TerrainCapture, CopiesBuildabilityStartTilesAndSizesTheNullPerTileMaps) {
  Sim::MapData map = Sim::MapData::grid(5, 4);
  // Build tiles are indexed y * 5 + x, so these clear (2, 1) and (4, 3).
  map.buildable[1 * 5 + 2] = 0;
  map.buildable[3 * 5 + 4] = 0;
  map.startLocations = {{0, 0}, {1, 1}};
  Sim::SimGame game(std::move(map));
  theGame = &game;
  captureMapInfo();
  theGame = nullptr;

  ASSERT_EQ(buildability.width(), 5);
  ASSERT_EQ(buildability.height(), 4);
  for (int x = 0; x < 5; ++x)
    for (int y = 0; y < 4; ++y)
      EXPECT_EQ(buildability.column(x)[y], !((x == 2 && y == 1) || (x == 4 && y == 3))) << x << "," << y;
  EXPECT_EQ(startTiles, (std::set<TilePosition>{{0, 0}, {1, 1}}));
  // The four result maps are sized in build tiles and hold only null pointers until an analysis or
  // load fills them.
  const int sizes[][2] = {{regionMap.width(), regionMap.height()},
                          {chokepointMap.width(), chokepointMap.height()},
                          {baseLocationMap.width(), baseLocationMap.height()},
                          {polygonMap.width(), polygonMap.height()}};
  for (const auto& size : sizes) {
    EXPECT_EQ(size[0], 5);
    EXPECT_EQ(size[1], 4);
  }
  for (int x = 0; x < 5; ++x) {
    for (int y = 0; y < 4; ++y) {
      EXPECT_EQ(regionMap.column(x)[y], nullptr);
      EXPECT_EQ(chokepointMap.column(x)[y], nullptr);
      EXPECT_EQ(baseLocationMap.column(x)[y], nullptr);
      EXPECT_EQ(polygonMap.column(x)[y], nullptr);
    }
  }
}

TEST(TerrainCapture, OnlyMineralFieldsAbove200FormClustersButAllAreStatic) {
  Sim::MapData map = Sim::MapData::grid(16, 16);
  // 200 is the boundary: it stays out of the clusters while 201 gets in, so the rule is strictly
  // above 200.
  const int amounts[] = {0, 200, 201, 1500};
  for (int i = 0; i < 4; ++i)
    map.resources.push_back({BWAPI::UnitTypes::Resource_Mineral_Field, {2 * i, 2}, amounts[i]});
  map.resources.push_back({BWAPI::UnitTypes::Resource_Vespene_Geyser, {2, 8}, 5000});
  Sim::SimGame game(std::move(map));
  theGame = &game;
  // Seeding clusterMinerals with geysers shows that capture replaces the set rather than adding to
  // it.
  clusterMinerals = game.getStaticGeysers();  // stale content from an earlier game is dropped
  captureMapInfo();
  theGame = nullptr;

  EXPECT_EQ(staticMinerals, game.getStaticMinerals());
  EXPECT_EQ(staticMinerals.size(), 4u);
  EXPECT_EQ(staticGeysers, game.getStaticGeysers());
  std::set<int> clusterAmounts;
  for (BWAPI::Unit* mineral : clusterMinerals) clusterAmounts.insert(mineral->getInitialResources());
  EXPECT_EQ(clusterAmounts, (std::set<int>{201, 1500}));
}

TEST(TerrainDataFileChoice, ReadsTheFirstIntegerOfAFileAsItsVersion) {
  TempDirectory directory;
  struct Case {
    const char* name;
    const char* text;
    int version;
  };
  // Leading blanks are skipped and anything after the integer is ignored; text, an empty file, or
  // a value too large for an int all give -1.
  const Case cases[] = {
      {"five", "5\n0\n0\n", 5},
      {"four", "4\n", 4},
      {"spaces before", "   5 more", 5},
      {"negative", "-7\n", -7},
      {"text", "five\n", -1},
      {"empty", "", -1},
      {"too large", "99999999999\n", -1},
  };
  for (const Case& c : cases) {
    const fs::path path = directory.path() / c.name;
    writeFile(path, c.text);
    // fileExists also holds for the folder below, so it tests only for presence, not for a regular
    // file.
    EXPECT_TRUE(fileExists(path.string())) << c.name;
    EXPECT_EQ(readDataVersion(path.string()), c.version) << c.name;
  }
  EXPECT_FALSE(fileExists((directory.path() / "missing").string()));
  fs::create_directory(directory.path() / "folder");
  EXPECT_TRUE(fileExists((directory.path() / "folder").string()));
  // Opening a FIFO for reading would normally wait for a writer, so this case shows
  // readDataVersion returns instead of waiting.
  ASSERT_EQ(mkfifo((directory.path() / "fifo").c_str(), 0600), 0);
  // Neither the FIFO nor anything else blocks; the reason names the path.
  for (const auto& [name, reason] : {std::pair<std::string, std::string>{"missing", "No such file or directory"},
                                     {"folder", "Is a directory"},
                                     {"fifo", "not a regular file"}}) {
    const std::string path = (directory.path() / name).string();
    std::string problem;
    // The problem string is the path, a colon and the reason; missing and folder use the system's
    // error texts.
    EXPECT_EQ(readDataVersion(path, &problem), -1) << name;
    EXPECT_EQ(problem, path + ": " + reason);
    EXPECT_EQ(readDataVersion(path), -1) << name;
  }
  std::string problem;
  EXPECT_EQ(readDataVersion((directory.path() / "text").string(), &problem), -1);
  // An empty problem with -1 marks a file that opened but held no integer, as opposed to one that
  // could not be read.
  EXPECT_EQ(problem, "") << "a file that reads but holds no version";
}

TEST(TerrainDriver, WithoutADataFileTheMapIsAnalysedWithTheFramedLines) {
  HostOnly host(testing_support::openMapWithTwoStarts());
  captureMapInfo();
  loadOrAnalyzeTerrain();
  EXPECT_EQ(framedLines(host.terrainLogLines()), kAnalysisLines);
}

TEST(TerrainDriver, ADataFileOfAnotherVersionIsIgnored) {
  HostOnly host(testing_support::openMapWithTwoStarts());
  captureMapInfo();
  // Only the first integer matters: version 4 is rejected whatever follows.
  writeFile(host.dataPath(), "4\n0\n0\n0\n0\n64\n64\n");
  loadOrAnalyzeTerrain();
  // The message names the relative path from terrainDataPath, not the absolute path that dataPath
  // returns.
  const std::string ignored = "Ignored map data " + terrainDataPath(mapHash) + ": not of version 5.";
  std::vector<std::string> expected = {ignored};
  expected.insert(expected.end(), kAnalysisLines.begin(), kAnalysisLines.end());
  EXPECT_EQ(framedLines(host.terrainLogLines()), expected);
  // Only the rejection reaches the screen; the analysis lines go to the log alone.
  EXPECT_EQ(host.screenLines(), std::vector<std::string>{ignored});
}

// Each failure is logged and shown on the host's screen once, with the system's reason.
TEST(TerrainDriver, EveryFailureToUseTheLogOrTheDataFileIsShownOnTheHostsScreen) {
  struct Case {
    const char* what;
    std::function<void(const HostOnly&)> spoil;
    std::vector<std::string> shown;  // "#" stands for the data file's path
  };
  const Case cases[] = {
      {"a folder at the log's path",
       [](const HostOnly& host) { fs::create_directory(host.directory.path() / kTerrainLogPath); },
       {"Cannot write the terrain log bwapi-data/logs/ZEMT.log: Is a directory."}},
      {"a folder at the data file's path",
       [](const HostOnly& host) { fs::create_directory(host.dataPath()); },
       {"Could not read map data: #: Is a directory.", "Could not save map data: cannot rename #.$.tmp to #: Is a directory."}},
      {"a FIFO at the data file's path",
       [](const HostOnly& host) { ASSERT_EQ(mkfifo(host.dataPath().c_str(), 0600), 0); },
       {"Could not read map data: #: not a regular file."}},
      {"a data file of another version", [](const HostOnly& host) { writeFile(host.dataPath(), "6\n"); },
       {"Ignored map data #: not of version 5."}},
      {"a data file that does not load", [](const HostOnly& host) { writeFile(host.dataPath(), "5\n"); },
       {"Could not load map data: #: file ends before the polygon count"}},
      {"no data folder", [](const HostOnly& host) { fs::remove(fs::path(host.dataPath()).parent_path()); },
       {"Could not save map data: cannot create #.$.tmp: No such file or directory."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HostOnly host(testing_support::openMapWithTwoStarts());
    captureMapInfo();
    // Spoiled after captureMapInfo because dataPath needs mapHash, and after start() has made the
    // folders that "no data folder" removes.
    c.spoil(host);
    loadOrAnalyzeTerrain();
    std::vector<std::string> expected;
    for (std::string line : c.shown) {
      // The data path holds no '#' or '$', so each loop ends once the placeholders are replaced;
      // '$' becomes this process's id, as in the temporary file's name.
      for (std::size_t at; (at = line.find('#')) != std::string::npos;) line.replace(at, 1, terrainDataPath(mapHash));
      for (std::size_t at; (at = line.find('$')) != std::string::npos;) line.replace(at, 1, std::to_string(getpid()));
      expected.push_back(line);
    }
    // Exact equality means each message appears once and nothing else is shown.
    EXPECT_EQ(host.screenLines(), expected);
  }
}

TEST(TerrainDriver, ADataFileThatDoesNotLoadIsAnalysedInstead) {
  HostOnly host(testing_support::openMapWithTwoStarts());
  captureMapInfo();
  // The version matches, so a load is tried; it fails and the analysis runs after the three load
  // lines.
  writeFile(host.dataPath(), "5\n");  // the right version, then nothing
  loadOrAnalyzeTerrain();
  std::vector<std::string> expected = {"Recognized map, loading map data...", "Could not load map data.",
                                       terrainDataPath(mapHash) + ": file ends before the polygon count"};
  expected.insert(expected.end(), kAnalysisLines.begin(), kAnalysisLines.end());
  EXPECT_EQ(framedLines(host.terrainLogLines()), expected);
}

TEST(TerrainDriver, AMapCutUpBeyondTheVoronoiBudgetIsCoarsenedBeforeTheVoronoiStep) {
  // 10 * kNoisePercent is 100000 millionths, a 10% density of noise obstacles on a 128-wide map.
  HostOnly host(Tools::generatedMap(Tools::TerrainKind::Noise, 128, 10 * kNoisePercent, 1));
  captureMapInfo();
  loadOrAnalyzeTerrain();
  const std::vector<std::string> lines = framedLines(host.terrainLogLines());
  const auto extracted = std::find(lines.begin(), lines.end(), "Extracted polygons.");
  ASSERT_NE(extracted, lines.end());
  ASSERT_NE(std::next(extracted), lines.end());
  // The coarsening line must come right after "Extracted polygons."; it never appears on the small
  // maps that kAnalysisLines describes.
  const std::string& coarsened = *std::next(extracted);
  int scale = 0;
  std::size_t sites = 0;
  // sscanf returns 2 only when both the scale and the site count were parsed from the line.
  ASSERT_EQ(std::sscanf(coarsened.c_str(), "Coarsened the obstacles to a scale of %d walk tiles: %zu sites.", &scale,
                        &sites),
            2)
      << coarsened;
  EXPECT_GE(scale, 2);
  EXPECT_LE(sites, kMaxSkeletonSites);
  // The obstacles the analysis keeps are the coarsened ones.
  std::vector<Polygon> kept;
  // Copies the global obstacle polygons so their site count can be recomputed and matched against
  // the logged count.
  for (const Polygon* polygon : polygons) kept.push_back(*polygon);
  EXPECT_EQ(skeletonSiteCount(kept), sites);
  // Nothing else lies between the coarsening line and the Voronoi step.
  EXPECT_EQ(std::next(std::next(extracted)), std::find(lines.begin(), lines.end(), "Created voronoi diagram."));
}

TEST(TerrainDriver, TheAnalysisDoesNotReseedTheRandomGenerator) {
  HostOnly host(testing_support::openMapWithTwoStarts());
  std::srand(77);
  const int first = std::rand();
  const int second = std::rand();
  std::srand(77);
  // After reseeding with 77 the sequence restarts; the next value after the analysis must be the
  // second draw, which fails whether the analysis reseeds or draws from the generator itself.
  EXPECT_EQ(std::rand(), first);
  captureMapInfo();
  loadOrAnalyzeTerrain();
  EXPECT_EQ(std::rand(), second);
}

TEST(TerrainDriver, ARunDestroysEveryEarlierResult) {
  HostOnly host(testing_support::openMapWithTwoStarts());
  captureMapInfo();
  // Results of an earlier run, with the per-tile maps pointing at them.
  auto* region = new RegionImpl(Polygon({{0, 0}, {64, 0}, {0, 64}}));
  regions.insert(region);
  Polygon* obstacle = addObstaclePolygon(Polygon({{0, 0}, {4, 0}, {0, 4}}));
  regionMap.fill(region);
  polygonMap.fill(obstacle);

  loadOrAnalyzeTerrain();
  EXPECT_FALSE(regions.count(region));
  EXPECT_FALSE(polygons.count(obstacle));
  // The fake objects must be gone from the sets and the arena, and every non-null map cell must
  // point into the new sets.
  EXPECT_EQ(strayResultObjects(), 0u);
  for (int x = 0; x < regionMap.width(); ++x) {
    for (int y = 0; y < regionMap.height(); ++y) {
      if (Region* r = regionMap.column(x)[y]) {
        EXPECT_TRUE(regions.count(r));
      }
      if (Polygon* p = polygonMap.column(x)[y]) {
        EXPECT_TRUE(polygons.count(p));
      }
    }
  }
}

TEST(TerrainDriver, TwoRunsOnOneMapGiveTheSameResults) {
  HostOnly host(testing_support::openMapWithTwoStarts());
  // Records addresses, not content: the second run must free the first run's objects and rebuild
  // them at the same addresses in the same order.
  auto run = []() {
    captureMapInfo();
    loadOrAnalyzeTerrain();
    EXPECT_EQ(strayResultObjects(), 0u);
    std::vector<const void*> objects;
    for (Region* r : regions) objects.push_back(r);
    for (Chokepoint* c : chokepoints) objects.push_back(c);
    for (BaseLocation* b : baseLocations) objects.push_back(b);
    for (Polygon* p : polygons) objects.push_back(p);
    std::vector<const void*> cells;
    for (int x = 0; x < baseLocationMap.width(); ++x)
      for (int y = 0; y < baseLocationMap.height(); ++y) {
        cells.push_back(baseLocationMap.column(x)[y]);
        cells.push_back(regionMap.column(x)[y]);
      }
    return std::make_pair(objects, cells);
  };
  const auto first = run();
  EXPECT_EQ(run(), first);
}

TEST(TerrainLog, AppendsEachFormattedLineWholeWithALineEnd) {
  TempDirectory directory;
  const fs::path previous = fs::current_path();
  // terrainLog writes relative to the working directory, so the test enters the temporary
  // directory and makes the logs folder there.
  fs::current_path(directory.path());
  fs::create_directories("bwapi-data/logs");
  const std::string longText(3000, 'x');
  terrainLog("Found %d mineral clusters.", 7);
  // A line of over 3000 characters must arrive whole, with its tail "|end" intact.
  terrainLog("%s|%s", longText.c_str(), "end");
  terrainLog("%s", "");
  // Restored before TempDirectory removes the folder at the end of the scope, so the process is
  // not left in a deleted directory.
  fs::current_path(previous);
  EXPECT_EQ(readLines(directory.path() / kTerrainLogPath),
            (std::vector<std::string>{"Found 7 mineral clusters.", longText + "|end", ""}));
}

TEST(TerrainLog, WithoutTheLogFolderLinesAreDroppedAndTheAnalysisGoesOn) {
  TempDirectory directory;
  // Neither a working directory option nor start(), so no bwapi-data folders exist; the log cannot
  // open and neither the log nor the data save may create folders.
  Sim::SimGame game(testing_support::openMapWithTwoStarts());
  theGame = &game;
  const fs::path previous = fs::current_path();
  fs::current_path(directory.path());
  captureMapInfo();
  loadOrAnalyzeTerrain();
  fs::current_path(previous);
  theGame = nullptr;
  EXPECT_FALSE(fs::exists(directory.path() / "bwapi-data"));
  EXPECT_EQ(mapWidth, 64);
}

TEST(TerrainAtGameStart, TheBotCapturesTheMapAndRunsThePipelineInOnStart) {
  Sim::MapData map = testing_support::openMapWithTwoStarts();
  // 0x80000000 reads as INT_MIN and stays INT_MIN when made absolute.
  map.hash = 0x80000000u;
  const std::vector<BWAPI::Position> blocked = {{40, 41}, {0, 0}};
  // The 64-tile map is 256 walk tiles wide; walk (40, 41) lies in build tile (10, 10), and
  // buildable index 9 * 64 + 8 is tile (8, 9).
  for (BWAPI::Position p : blocked) map.walkable[std::size_t(p.y) * 256 + p.x] = 0;
  map.buildable[9 * 64 + 8] = 0;
  BotGame bot(map);
  bot.game.start();
  // The cast expects newAIModule to have returned an Orvandel.
  auto* module = static_cast<Orvandel*>(bot.game.module());
  ASSERT_TRUE(module->isStarted());

  EXPECT_EQ(framedLines(bot.terrainLogLines()), kAnalysisLines);
  EXPECT_EQ(mapWidth, 64);
  EXPECT_EQ(mapHeight, 64);
  EXPECT_EQ(mapHash, INT_MIN);
  EXPECT_EQ(startTiles, (std::set<TilePosition>(map.startLocations.begin(), map.startLocations.end())));
  EXPECT_EQ(staticMinerals, bot.game.getStaticMinerals());
  EXPECT_EQ(clusterMinerals, bot.game.getStaticMinerals()) << "every field starts with 1500";
  EXPECT_EQ(staticGeysers, bot.game.getStaticGeysers());
  EXPECT_EQ(staticMinerals.size(), 8u);
  EXPECT_EQ(staticGeysers.size(), 2u);
  EXPECT_FALSE(rawWalkability.column(40)[41]);
  EXPECT_TRUE(rawWalkability.column(41)[41]);
  // (41, 42) touches the blocked (40, 41) diagonally, so erosion clears it.
  EXPECT_FALSE(walkability.column(41)[42]);
  EXPECT_FALSE(tileWalkability.column(10)[10]);
  EXPECT_TRUE(tileWalkability.column(11)[10]);
  EXPECT_FALSE(buildability.column(8)[9]);
  EXPECT_TRUE(buildability.column(9)[9]);
  EXPECT_EQ(baseLocationMap.width(), 64);
  EXPECT_EQ(regionMap.height(), 64);
  EXPECT_EQ(strayResultObjects(), 0u);
}

TEST(TerrainAtGameStart, AReplayLeavesTheTerrainAlone) {
  Sim::GameOptions options;
  options.replay = true;
  BotGame bot(testing_support::openMapWithTwoStarts(), options);
  bot.game.start();
  // With no log file, onStart did not run the terrain for a replay.
  EXPECT_FALSE(fs::exists(bot.directory.path() / kTerrainLogPath));
}

TEST(TerrainAtGameStart, ASecondGameOnAnotherMapReplacesEveryMapInputAndResult) {
  {
    BotGame first(testing_support::openMapWithTwoStarts(64));
    first.game.start();
  }
  BotGame second(testing_support::openMapWithTwoStarts(96));
  second.game.start();
  EXPECT_EQ(mapWidth, 96);
  // 96 build tiles give 384 walk tiles, so the walk maps were resized for the second map.
  EXPECT_EQ(walkability.width(), 384);
  EXPECT_EQ(baseLocationMap.width(), 96);
  EXPECT_EQ(staticMinerals, second.game.getStaticMinerals());
  EXPECT_EQ(startTiles.count(TilePosition(88, 87)), 1u);
  EXPECT_EQ(strayResultObjects(), 0u);
  // The second game's own directory holds only its single analysis.
  EXPECT_EQ(framedLines(second.terrainLogLines()), kAnalysisLines);
}
