/*
 * Tests the terrain data file: the writer (saveTerrainData), the reader (readTerrainData,
 * loadTerrainData), the driver that loads or analyses (loadOrAnalyzeTerrain), the checks of a file
 * against the map in front of it, and two bot games in a simulated host. HandMadeResults fills the
 * global result sets and per-tile maps by hand, and LabelledFile gives the text they should
 * produce, one labelled line per value. A case can then replace one value by its label and work
 * out which 1-based line the reader's reason must name. Each case first makes a CapturedGame and
 * only then the hand-made results, since their constructor resets the results. After a refusal,
 * expectNoTerrainResults checks that nothing loaded or earlier is left.
 */
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <locale>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "module/Library.h"
#include "support/CapturedGame.h"
#include "support/TerrainResetChecks.h"
#include "support/TestGame.h"
#include "support/TwoRoomMap.h"
#include "terrain/BaseLocationImpl.h"
#include "terrain/ChokepointImpl.h"
#include "terrain/ResultArena.h"
#include "terrain/DataFileChecks.h"
#include "terrain/Polygon.h"
#include "terrain/RegionImpl.h"
#include "terrain/ResultMaps.h"
#include "terrain/Terrain.h"
#include "terrain/TerrainDataFile.h"
#include "terrain/TerrainLog.h"
#include "terrain/TerrainState.h"
#include "tools/DataFileVariants.h"
#include "util/Platform.h"
#include "util/TheGame.h"

using BWAPI::Position;
using BWAPI::TilePosition;
using testing_support::CapturedGame;
using testing_support::expectNoTerrainResults;
using testing_support::readFile;
using testing_support::readLines;
using testing_support::TempDirectory;
using testing_support::writeFile;
using namespace ZEMT;
namespace fs = std::filesystem;

namespace {

// Size of tinyMap in build tiles. The file's width and height lines and its 4 × 6 × 4 = 96
// per-tile map lines follow from these two values.
constexpr int kTinyWidth = 6;
constexpr int kTinyHeight = 4;

// Linear search for an exact whole line. The driver tests use it to find a log line wherever it
// falls.
bool contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The lines of a data file, each with a label that names it.
class LabelledFile {
public:
  // Lines keep the order they are added in. The label is never written to the text; it only lets
  // lineOf and replaced find a line. With a duplicate label, lineOf finds the first one.
  void add(const std::string& label, const std::string& text) { lines_.push_back({label, text}); }
  void add(const std::string& label, int value) { add(label, std::to_string(value)); }
  // A point count, then x and y of every point.
  void addPoints(const std::string& label, const std::vector<Position>& points) {
    // The count line comes first, then x and y of each point, labelled by index. For example, the
    // four-point outline of polygon 0 adds nine lines: "polygon 0 point count", "polygon 0 x0",
    // "polygon 0 y0", and so on up to "polygon 0 y3".
    add(label + " point count", int(points.size()));
    for (std::size_t i = 0; i < points.size(); ++i) {
      add(label + " x" + std::to_string(i), points[i].x);
      add(label + " y" + std::to_string(i), points[i].y);
    }
  }
  // Every value, the last one included, is followed by lineEnd. The reader test passes "\r\n" to
  // get a file with Windows line endings and otherwise the same bytes.
  std::string text(const char* lineEnd = "\n") const {
    std::string text;
    for (const auto& [label, value] : lines_) text += value + lineEnd;
    return text;
  }
  // 1-based line of the label.
  int lineOf(const std::string& label) const {
    // Gives the position in the order of adding, counted from 1 to match the line numbers in the
    // reader's reasons. A missing label records a test failure and returns 0, so the case goes on
    // and fails visibly rather than crashing.
    for (std::size_t i = 0; i < lines_.size(); ++i)
      if (lines_[i].first == label) return int(i) + 1;
    ADD_FAILURE() << "no line " << label;
    return 0;
  }
  // Works on a copy, so the file from HandMadeResults::file() can serve every case unchanged. The
  // new text may be empty or may hold a newline: "-1\n0" makes the file one line longer.
  std::string replaced(const std::string& label, const std::string& text) const {
    LabelledFile copy = *this;
    copy.lines_[std::size_t(lineOf(label) - 1)].second = text;
    return copy.text();
  }

private:
  // Label and value of each line, in file order.
  std::vector<std::pair<std::string, std::string>> lines_;
};

// Results made by hand for the top-left 3 x 2 build tiles of tinyMap, in the order an analysis
// makes them: an obstacle with a hole, two base locations (the second in no region), three
// regions (the third an island with an empty outline), one chokepoint. They keep the file's
// format and agree with themselves, not with the map: the reader alone takes them.
struct HandMadeResults {
  // These point at objects that the global result sets hold once the constructor has put them
  // there; the struct itself deletes nothing. The next resetTerrainResults, for example from the
  // next HandMadeResults or the next load, disposes of them.
  Polygon* obstacle = nullptr;
  BaseLocationImpl* base0 = nullptr;
  BaseLocationImpl* base1 = nullptr;
  RegionImpl* region0 = nullptr;
  RegionImpl* region1 = nullptr;
  RegionImpl* region2 = nullptr;
  ChokepointImpl* chokepoint = nullptr;

  // Clears the results first so that only these objects are in the sets. Base locations are made
  // before the obstacle and the regions, but in the file the polygon record still comes first: the
  // writer numbers each set separately.
  HandMadeResults() {
    resetTerrainResults();
    base0 = addBase({0, 0});
    base1 = addBase({2, 1});
    // The outline and the hole are in walk tiles. The reader test gives this map points from 0 to
    // 23 and 0 to 15, so they fit inside it.
    Polygon outline({{0, 0}, {11, 0}, {11, 7}, {0, 7}});
    outline.holes().push_back(Polygon({{2, 2}, {5, 2}, {5, 5}, {2, 5}}));
    obstacle = addObstaclePolygon(outline);
    region0 = addRegion(Polygon({{0, 0}, {48, 0}, {48, 64}}));
    region1 = addRegion(Polygon({{48, 0}, {96, 0}, {96, 64}}));
    // An empty outline stands for an island region. The file writes it with a point count of 0 and
    // the centre Positions::Unknown.
    region2 = addRegion(Polygon());
    // Only the regions and the two sides are given. The file expects the width 5.83095, which is
    // sqrt(3² + 5²) for sides 3 apart in x and 5 in y. It expects the centre (11, 22), the
    // midpoint (11.5, 22.5) with the halves dropped. Nothing here sets either value, so both come
    // from this constructor.
    chokepoint = new ChokepointImpl({region0, region1}, {{10, 20}, {13, 25}});
    chokepoints.insert(chokepoint);

    // The air distance between the bases' positions (64, 48) and (128, 80): sqrt(64² + 32²) =
    // sqrt(5120) ≈ 71.5542. That is the value the file writes with six significant digits.
    const double apart = std::sqrt(64.0 * 64.0 + 32.0 * 32.0);
    base0->region = region0;
    // A ground distance of -1 marks one base as unreachable from the other on the ground. The file
    // keeps -1 as it is, and the reader gives it back unchanged.
    base0->groundDistances = {{base0, 0.0}, {base1, -1.0}};
    base0->airDistances = {{base0, 0.0}, {base1, apart}};
    base0->startLocation = true;
    // The start flag in the record and the startBaseLocations set must agree. The file writes 1
    // only for base 0, the one base in the set.
    startBaseLocations.insert(base0);
    base1->groundDistances = {{base0, -1.0}, {base1, 0.0}};
    base1->airDistances = {{base0, apart}, {base1, 0.0}};
    base1->island = true;

    // Reachability is symmetric among regions 0 and 1, and region 2 reaches only itself. The file
    // writes one 0 or 1 flag per region for each region.
    region0->chokepoints = {chokepoint};
    region0->baseLocations = {base0};
    region0->reachableRegions = {region0, region1};
    region1->chokepoints = {chokepoint};
    region1->reachableRegions = {region0, region1};
    region2->reachableRegions = {region2};

    // Only columns 0 to 2 of rows 0 and 1 are set; every other cell stays empty from the reset.
    // Cell (1, 1) is left empty on purpose, so that a null region cell is written as -1 next to
    // filled ones.
    setColumn<Region>(regionMap, 0, {region0, region0});
    setColumn<Region>(regionMap, 1, {region1, nullptr});
    setColumn<Region>(regionMap, 2, {region2, region2});
    for (int x = 0; x < 2; ++x) setColumn<Chokepoint>(chokepointMap, x, {chokepoint, chokepoint});
    setColumn<Chokepoint>(chokepointMap, 2, {nullptr, nullptr});
    setColumn<BaseLocation>(baseLocationMap, 0, {base0, base0});
    setColumn<BaseLocation>(baseLocationMap, 1, {base0, base1});
    setColumn<BaseLocation>(baseLocationMap, 2, {base1, base1});
    for (int x = 0; x < 3; ++x) setColumn<Polygon>(polygonMap, x, {obstacle, obstacle});
  }

  // The file these results give, line by line.
  static LabelledFile file() {
    // Lines follow the order the writer uses: the header (version, four counts, width, height),
    // then the polygon, base-location, chokepoint and region records, then the four per-tile maps.
    LabelledFile f;
    f.add("version", 5);
    f.add("polygon count", 1);
    f.add("base-location count", 2);
    f.add("chokepoint count", 1);
    f.add("region count", 3);
    f.add("width", kTinyWidth);
    f.add("height", kTinyHeight);
    f.add("polygon 0 number", 0);
    f.addPoints("polygon 0", {{0, 0}, {11, 0}, {11, 7}, {0, 7}});
    f.add("polygon 0 hole count", 1);
    f.addPoints("polygon 0 hole 0", {{2, 2}, {5, 2}, {5, 5}, {2, 5}});
    // The text the writer gives for the distance computed in the constructor. It is used for both
    // directions of air distance.
    const char* apart = "71.5542";
    f.add("base 0 number", 0);
    f.add("base 0 position x", 64);
    f.add("base 0 position y", 48);
    f.add("base 0 tile x", 0);
    f.add("base 0 tile y", 0);
    f.add("base 0 region", 0);
    // Each base's record has a ground line and an air line for every base in number order, itself
    // included. With n bases that makes 2n distance lines per record.
    f.add("base 0 ground to 0", "0");
    f.add("base 0 air to 0", "0");
    f.add("base 0 ground to 1", "-1");
    f.add("base 0 air to 1", apart);
    f.add("base 0 island", 0);
    f.add("base 0 start", 1);
    f.add("base 1 number", 1);
    f.add("base 1 position x", 128);
    f.add("base 1 position y", 80);
    f.add("base 1 tile x", 2);
    f.add("base 1 tile y", 1);
    // -1 means the base location lies in no region; the reader loads it as a null region.
    f.add("base 1 region", -1);
    f.add("base 1 ground to 0", "-1");
    f.add("base 1 air to 0", apart);
    f.add("base 1 ground to 1", "0");
    f.add("base 1 air to 1", "0");
    f.add("base 1 island", 1);
    f.add("base 1 start", 0);
    f.add("chokepoint 0 number", 0);
    f.add("chokepoint 0 first region", 0);
    f.add("chokepoint 0 second region", 1);
    f.add("chokepoint 0 side 1 x", 10);
    f.add("chokepoint 0 side 1 y", 20);
    f.add("chokepoint 0 side 2 x", 13);
    f.add("chokepoint 0 side 2 y", 25);
    f.add("chokepoint 0 centre x", 11);
    f.add("chokepoint 0 centre y", 22);
    f.add("chokepoint 0 width", "5.83095");
    f.add("region 0 number", 0);
    f.addPoints("region 0", {{0, 0}, {48, 0}, {48, 64}});
    f.add("region 0 centre x", 32);
    f.add("region 0 centre y", 21);
    f.add("region 0 chokepoint count", 1);
    f.add("region 0 chokepoint 0", 0);
    f.add("region 0 base count", 1);
    f.add("region 0 base 0", 0);
    f.add("region 0 reaches 0", 1);
    f.add("region 0 reaches 1", 1);
    f.add("region 0 reaches 2", 0);
    f.add("region 1 number", 1);
    f.addPoints("region 1", {{48, 0}, {96, 0}, {96, 64}});
    f.add("region 1 centre x", 80);
    f.add("region 1 centre y", 21);
    f.add("region 1 chokepoint count", 1);
    f.add("region 1 chokepoint 0", 0);
    f.add("region 1 base count", 0);
    f.add("region 1 reaches 0", 1);
    f.add("region 1 reaches 1", 1);
    f.add("region 1 reaches 2", 0);
    f.add("region 2 number", 2);
    f.addPoints("region 2", {});
    // The centre of region 2, whose outline is empty, is written as the coordinates of
    // Positions::Unknown.
    f.add("region 2 centre x", BWAPI::Positions::Unknown.x);
    f.add("region 2 centre y", BWAPI::Positions::Unknown.y);
    f.add("region 2 chokepoint count", 0);
    f.add("region 2 base count", 0);
    f.add("region 2 reaches 0", 0);
    f.add("region 2 reaches 1", 0);
    f.add("region 2 reaches 2", 1);
    // Columns 0 to 2 of rows 0 and 1; every other cell is null.
    const char* maps[4][6] = {{"0", "0", "1", "-1", "2", "2"},
                              {"0", "0", "0", "0", "-1", "-1"},
                              {"0", "0", "0", "1", "1", "1"},
                              {"0", "0", "0", "0", "0", "0"}};
    const char* names[4] = {"region map", "chokepoint map", "base map", "polygon map"};
    // Cells are written column by column, x outer and y inner. In the table above, cell (x, y) of
    // columns 0 to 2 and rows 0 and 1 is at index 2x + y. For example, region map entry 3 is cell
    // (1, 1), the -1 left empty in the constructor.
    for (int m = 0; m < 4; ++m)
      for (int x = 0; x < kTinyWidth; ++x)
        for (int y = 0; y < kTinyHeight; ++y)
          f.add(std::string(names[m]) + " " + std::to_string(x) + "," + std::to_string(y),
                x < 3 && y < 2 ? maps[m][2 * x + y] : "-1");
    return f;
  }

private:
  // The new object goes into the global set, which the next reset clears, so no delete is needed
  // here.
  static BaseLocationImpl* addBase(TilePosition tile) {
    auto* base = new BaseLocationImpl(tile);
    baseLocations.insert(base);
    return base;
  }
  static RegionImpl* addRegion(const Polygon& outline) {
    auto* region = new RegionImpl(outline);
    regions.insert(region);
    return region;
  }
  // Writes rows 0 and 1 of column x, which are all the rows the hand-made results fill.
  template <class T>
  static void setColumn(Grid2D<T*>& map, int x, std::pair<T*, T*> cells) {
    map.column(x)[0] = cells.first;
    map.column(x)[1] = cells.second;
  }
};

// 6 x 4 build tiles, room for two depot sites, with one unwalkable walk tile and eight mineral
// fields (stacked, as no game is played on it): what the hand-made results may hold.
Sim::MapData tinyMap() {
  // A 6 × 4 grid: 24 × 16 walk tiles, and in pixels the bounds the reader test gives. The eight
  // fields lie on one tile. The fit test below takes the base-location limit as minerals and
  // geysers over four, which here gives 8 / 4 = 2, as many as the hand-made results hold. The
  // reader refuses a count of 30.
  Sim::MapData map = Sim::MapData::grid(kTinyWidth, kTinyHeight);
  map.walkable[0] = 0;
  for (int i = 0; i < 8; ++i) map.resources.push_back({BWAPI::UnitTypes::Resource_Mineral_Field, {4, 3}, 1500});
  return map;
}

using testing_support::twoRoomMap;

// A comma for the decimal point and dots between thousands, as some users' locales have.
struct CommaDecimal : std::numpunct<char> {
  // With '.' between groups of three digits and ',' as the decimal point, a stream in this locale
  // prints 4096 as "4.096" and 5.5 as "5,5". The writer test checks this before it relies on it.
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
};

// While it lives, the global C++ locale is one with CommaDecimal.
class CommaDecimalLocale {
public:
  // std::locale::global returns the locale it replaces, and that one is kept so the destructor can
  // put it back. The new locale owns the facet. It has no name, so the C locale is left as it was.
  CommaDecimalLocale() : previous_(std::locale::global(std::locale(std::locale::classic(), new CommaDecimal))) {}
  ~CommaDecimalLocale() { std::locale::global(previous_); }

private:
  std::locale previous_;
};

}  // namespace

// --- The writer ---

TEST(TerrainDataFileWriter, WritesEveryRecordAndMapInTheFileFormat) {
  // The whole file is compared byte for byte, so record order, number format and the -1 for empty
  // cells are all fixed by this one check.
  CapturedGame host(tinyMap());
  HandMadeResults results;
  ASSERT_TRUE(saveTerrainData(host.dataPath().string()));
  EXPECT_EQ(readFile(host.dataPath()), HandMadeResults::file().text());
}

TEST(TerrainDataFileWriter, WritesNumbersInTheClassicFormWhateverTheGlobalLocale) {
  CapturedGame host(tinyMap());
  HandMadeResults results;
  // 4096 has four digits, so a stream that used the global locale would write "4.096".
  results.base0->position = Position(4096, 48);  // thousands would be grouped
  CommaDecimalLocale comma;
  std::ostringstream grouped;
  grouped << 4096 << ' ' << 5.5;
  // If setting the global locale had no effect on new streams, the test would pass for the wrong
  // reason, so this is asserted first.
  ASSERT_EQ(grouped.str(), "4.096 5,5") << "the locale has to matter for this test";
  ASSERT_TRUE(saveTerrainData(host.dataPath().string()));
  const std::vector<std::string> lines = readLines(host.dataPath());
  const LabelledFile file = HandMadeResults::file();
  EXPECT_EQ(lines[std::size_t(file.lineOf("base 0 position x") - 1)], "4096");
  EXPECT_EQ(lines[std::size_t(file.lineOf("chokepoint 0 width") - 1)], "5.83095");
  // Reads the first line back as the version; it must parse as 5 while the comma locale is still
  // in force.
  EXPECT_EQ(readDataVersion(host.dataPath().string()), 5);
}

// Each case spoils one value of otherwise valid results. The save must then fail before anything
// reaches the folder, and it must log exactly one line that names the cause.
TEST(TerrainDataFileWriter, RefusesResultsThatCouldNotBeReadBackAndWritesNothing) {
  struct Case {
    const char* name;
    void (*spoil)(HandMadeResults&);
    const char* logLine;
  };
  const Case cases[] = {
      {"NaN distance", [](HandMadeResults& r) { r.base0->airDistances[r.base1] = std::nan(""); },
       "Could not save map data: an air distance is not a finite number."},
      {"infinite distance",
       [](HandMadeResults& r) { r.base1->groundDistances[r.base0] = -std::numeric_limits<double>::infinity(); },
       "Could not save map data: a ground distance is not a finite number."},
      {"infinite width", [](HandMadeResults& r) { r.chokepoint->width = std::numeric_limits<double>::infinity(); },
       "Could not save map data: a chokepoint's width is not a finite number."},
      {"chokepoint without a region", [](HandMadeResults& r) { r.chokepoint->regions.second = nullptr; },
       "Could not save map data: a chokepoint lacks one of its two regions."},
      {"cell outside the sets",
       [](HandMadeResults& r) {
         // Static, so it outlives the lambda. It was never put into a set, so the writer finds a
         // cell that points outside the results, and no reset tries to dispose of it.
         static RegionImpl stray;
         regionMap.column(1)[1] = &stray;
         (void)r;
       },
       "Could not save map data: a region map cell refers to an object outside the result sets."},
  };
  for (const Case& c : cases) {
    CapturedGame host(tinyMap());
    HandMadeResults results;
    c.spoil(results);
    EXPECT_FALSE(saveTerrainData(host.dataPath().string())) << c.name;
    EXPECT_FALSE(fs::exists(host.dataPath())) << c.name;
    // The folder started empty, so an empty folder shows that no temporary file was left behind
    // either.
    EXPECT_TRUE(fs::is_empty(host.dataPath().parent_path())) << c.name << ": no temporary file left";
    EXPECT_EQ(host.log(), std::vector<std::string>{c.logLine}) << c.name;
  }
}

// A file 100,000 bytes long would leave its tail behind if the new text were written over it in
// place. Comparing the text exactly rules that out, and the listing shows that only the data file
// remains in the folder.
TEST(TerrainDataFileWriter, ReplacesTheFileWholeAndLeavesNoTemporaryFile) {
  CapturedGame host(tinyMap());
  HandMadeResults results;
  writeFile(host.dataPath(), std::string(100000, 'x'));  // an older, longer file
  ASSERT_TRUE(saveTerrainData(host.dataPath().string()));
  EXPECT_EQ(readFile(host.dataPath()), HandMadeResults::file().text());
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(host.dataPath().parent_path())) files.push_back(entry.path());
  EXPECT_EQ(files, std::vector<fs::path>{host.dataPath()});
}

TEST(TerrainDataFileWriter, AFailedSaveLeavesTheEarlierFileAsItWas) {
  CapturedGame host(tinyMap());
  HandMadeResults results;
  // A changed island flag makes the earlier file differ from what this save would write, so
  // finding it unchanged afterwards means the save did not touch it.
  const std::string earlier = HandMadeResults::file().replaced("base 0 island", "1");
  writeFile(host.dataPath(), earlier);
  // The temporary file cannot be made: a folder holds its name.
  const fs::path temporary = host.dataPath().string() + "." + std::to_string(Platform::currentProcess()) + ".tmp";
  fs::create_directory(temporary);
  EXPECT_FALSE(saveTerrainData(host.dataPath().string()));
  EXPECT_EQ(readFile(host.dataPath()), earlier);
  ASSERT_EQ(host.log().size(), 1u);
  EXPECT_TRUE(host.log()[0].starts_with("Could not save map data: cannot create ")) << host.log()[0];
}

// --- The reader ---

TEST(TerrainDataFileReader, LoadsWhatTheWriterWroteIntoEqualObjects) {
  // The hand-made file is read with readTerrainData, because those results are consistent with
  // each other but not with tinyMap.
  CapturedGame host(tinyMap());
  writeFile(host.dataPath(), HandMadeResults::file().text());
  ASSERT_TRUE(readTerrainData(host.dataPath().string()));

  // The four set sizes match the four header counts.
  ASSERT_EQ(polygons.size(), 1u);
  ASSERT_EQ(baseLocations.size(), 2u);
  ASSERT_EQ(chokepoints.size(), 1u);
  ASSERT_EQ(regions.size(), 3u);
  const Polygon* obstacle = *polygons.begin();
  EXPECT_EQ(obstacle->outline(), (std::vector<Position>{{0, 0}, {11, 0}, {11, 7}, {0, 7}}));
  ASSERT_EQ(obstacle->holes().size(), 1u);
  EXPECT_EQ(obstacle->holes()[0].outline(), (std::vector<Position>{{2, 2}, {5, 2}, {5, 5}, {2, 5}}));
  // Copying the sets into vectors lets the test index them, which assumes each set iterates in
  // file-number order. The expectations below depend on that.
  const std::vector<BaseLocation*> bases(baseLocations.begin(), baseLocations.end());
  const std::vector<Region*> regionList(regions.begin(), regions.end());
  Chokepoint* chokepoint = *chokepoints.begin();

  EXPECT_EQ(bases[0]->getPosition(), Position(64, 48));
  EXPECT_EQ(bases[0]->getTilePosition(), TilePosition(0, 0));
  EXPECT_EQ(bases[0]->getRegion(), regionList[0]);
  EXPECT_EQ(bases[1]->getRegion(), nullptr) << "-1 loads as no region";
  // -1 comes back as -1, not as a missing distance.
  EXPECT_EQ(bases[0]->getGroundDistance(bases[1]), -1.0);
  EXPECT_EQ(bases[1]->getGroundDistance(bases[1]), 0.0);
  // The loaded value equals the double parsed from the text "71.5542".
  EXPECT_DOUBLE_EQ(bases[1]->getAirDistance(bases[0]), 71.5542);
  EXPECT_TRUE(bases[0]->isStartLocation());
  EXPECT_FALSE(bases[0]->isIsland());
  EXPECT_TRUE(bases[1]->isIsland());
  EXPECT_EQ(startBaseLocations, (std::set<BaseLocation*>{bases[0]}));

  EXPECT_EQ(chokepoint->getRegions(), std::make_pair(regionList[0], regionList[1]));
  EXPECT_EQ(chokepoint->getSides(), std::make_pair(Position(10, 20), Position(13, 25)));
  EXPECT_EQ(chokepoint->getCenter(), Position(11, 22));
  EXPECT_DOUBLE_EQ(chokepoint->getWidth(), 5.83095);

  EXPECT_EQ(regionList[0]->getPolygon().outline(), (std::vector<Position>{{0, 0}, {48, 0}, {48, 64}}));
  EXPECT_EQ(regionList[0]->getCenter(), Position(32, 21)) << "the stored centre, not recomputed";
  EXPECT_EQ(regionList[0]->getChokepoints(), (std::set<Chokepoint*>{chokepoint}));
  EXPECT_EQ(regionList[0]->getBaseLocations(), (std::set<BaseLocation*>{bases[0]}));
  EXPECT_TRUE(regionList[0]->isReachable(regionList[1]));
  EXPECT_FALSE(regionList[0]->isReachable(regionList[2]));
  EXPECT_TRUE(regionList[2]->getPolygon().outline().empty());
  EXPECT_EQ(regionList[2]->getReachableRegions(), (std::set<Region*>{regionList[2]}));

  // Cell (1, 0) is region 1 and cell (1, 1) is the empty cell, read from "-1".
  EXPECT_EQ(regionAt(1, 0), regionList[1]);
  EXPECT_EQ(regionAt(1, 1), nullptr);
  EXPECT_EQ(chokepointMap.column(2)[0], nullptr);
  EXPECT_EQ(chokepointMap.column(1)[1], chokepoint);
  // Tile (1, 1) is in column 1, row 1, which the base map gives to base 1.
  EXPECT_EQ(baseLocationAtTile({1, 1}), bases[1]);
  EXPECT_EQ(polygonMap.column(2)[1], obstacle);
  // 7 = 1 polygon + 2 base locations + 1 chokepoint + 3 regions. Reading makes no object that the
  // sets do not hold.
  EXPECT_EQ(resultArena().liveBlocks(), 7u) << "no object beyond the sets' own";
}

TEST(TerrainDataFileReader, ReadsLinesEndedTheWindowsWay) {
  CapturedGame host(tinyMap());
  writeFile(host.dataPath(), HandMadeResults::file().text("\r\n"));
  ASSERT_TRUE(readTerrainData(host.dataPath().string()));
  EXPECT_EQ(regions.size(), 3u);
  // The width is the last value on its line, so the \r before the newline must not spoil how it is
  // parsed.
  EXPECT_DOUBLE_EQ((*chokepoints.begin())->getWidth(), 5.83095);
}

TEST(TerrainDataFileReader, ReadsNumbersInTheClassicFormWhateverTheGlobalLocale) {
  CapturedGame host(tinyMap());
  writeFile(host.dataPath(), HandMadeResults::file().text());
  CommaDecimalLocale comma;
  // The writer's "5.83095" must parse with '.' as the decimal point even though the global locale
  // now uses ','.
  ASSERT_TRUE(readTerrainData(host.dataPath().string()));
  EXPECT_DOUBLE_EQ((*chokepoints.begin())->getWidth(), 5.83095);
}

TEST(TerrainDataFileReader, AFileWithoutObjectsLoadsAsAnEmptyMapOfItsSize) {
  CapturedGame host(Sim::MapData::grid(2, 1));
  // The region map is left larger than the file's map, so the check below can show that the load
  // resizes it to 2 × 1.
  regionMap.resize(5, 5);  // as left by an earlier game
  // The header is version 5, four zero counts and size 2 × 1. No records follow, then 4 maps × 2
  // cells = 8 lines of -1.
  writeFile(host.dataPath(), "5\n0\n0\n0\n0\n2\n1\n-1\n-1\n-1\n-1\n-1\n-1\n-1\n-1\n");
  ASSERT_TRUE(loadTerrainData(host.dataPath().string()));
  EXPECT_EQ(regionMap.width(), 2);
  EXPECT_EQ(regionMap.height(), 1);
  expectNoTerrainResults();
}

// Each case replaces one labelled line of the hand-made file. The load must fail, the reason must
// begin with "<path>:<line>: " and the expected text, and nothing may be left behind.
TEST(TerrainDataFileReader, RefusesEveryValueThatBreaksTheFormatAndKeepsNothing) {
  struct Case {
    const char* label;  // the line replaced
    const char* text;   // its new text
    const char* reason;  // the start of the reason given, after "line N: "
    const char* at = nullptr;  // the line named in the reason, when not the replaced one
  };
  // Checks that need two lines, such as a point's position or a depot site, are reported at the
  // second line: the case names it with `at`. The region count 15 is reported at the height line,
  // the last line of the header. The base position 65 is compared with tile (0, 0), whose depot
  // site is centred at (32·0 + 64, 32·0 + 48) = (64, 48).
  const Case cases[] = {
      {"version", "4", "the version should be 5"},
      {"version", "5.0", "the version should be 5"},
      {"polygon count", "-1", "the polygon count is not a count"},
      {"polygon count", "1000000", "the polygon count 1000000 is more than the rest of the file holds"},
      {"base-location count", "30", "the base-location count 30 is more than"},
      {"region count", "15", "the counts need more lines than the file holds", "height"},
      {"width", "4", "the width 4 is not the current map's 6"},
      {"height", "1", "the height 1 is not the current map's 4"},
      {"polygon 0 number", "1", "the polygon's number should be 0"},
      {"polygon 0 point count", "500", "the polygon's point count 500 is more than"},
      {"polygon 0 x2", "1.5", "\"1.5\" is not an int"},
      {"polygon 0 y1", "2147483648", "\"2147483648\" is not an int"},
      {"polygon 0 hole count", "300", "the hole count 300 is more than the rest of the file holds"},
      {"polygon 0 hole 0 point count", "1", "the hole's point count 1 is too few for an outline"},
      // The walk tiles run from 0 to 23 and 0 to 15, the Voronoi step's border (pixels) to 184
      // and 120.
      {"polygon 0 x1", "24", "a point lies off the map", "polygon 0 y1"},
      {"polygon 0 hole 0 y2", "16", "a point lies off the map"},
      {"chokepoint 0 side 2 x", "185", "a side of the chokepoint lies off the map", "chokepoint 0 side 2 y"},
      {"region 1 y2", "121", "a point lies off the map"},
      {"base 0 region", "3", "the base location's region is not the number of one of 3 objects or -1"},
      {"base 1 region", "-2", "the base location's region is not the number of one of 3 objects or -1"},
      {"base 0 ground to 1", "nan", "a ground distance is not a finite number"},
      {"base 0 air to 1", "inf", "an air distance is not a finite number"},
      {"base 1 air to 0", "1e999", "an air distance is not a finite number"},
      {"base 1 air to 0", "71,5542", "an air distance is not a finite number"},
      {"base 0 island", "2", "the island flag is not 0 or 1"},
      {"base 1 start", "", "the start-location flag is not 0 or 1"},
      {"base 1 tile x", "3", "the base location's depot site lies off the map", "base 1 tile y"},
      {"base 1 tile y", "-1", "the base location's depot site lies off the map"},
      {"base 0 position x", "65", "the base location's position is not the centre of its depot site", "base 0 tile y"},
      {"chokepoint 0 first region", "-1", "the chokepoint's first region is not the number of one of 3 objects"},
      {"chokepoint 0 second region", "3", "the chokepoint's second region is not the number of one of 3 objects"},
      {"chokepoint 0 side 2 y", " 25", "\" 25\" is not an int"},
      {"chokepoint 0 width", "-nan", "the chokepoint's width is not a finite number"},
      {"region 0 chokepoint 0", "1", "a region's chokepoint is not the number of one of 1 objects"},
      {"region 0 base 0", "-1", "a region's base location is not the number of one of 2 objects"},
      {"region 1 reaches 2", "5", "a reachability flag is not 0 or 1"},
      {"region 2 centre x", "x", "\"x\" is not an int"},
      {"region 2 centre y", "\x1b]0;title\a\xff", "\"\\x1b]0;title\\x07\\xff\" is not an int"},
      {"region map 1,1", "3", "a region map cell is not the number of one of 3 objects or -1"},
      {"chokepoint map 0,0", "1", "a chokepoint map cell is not the number of one of 1 objects or -1"},
      {"base map 2,1", "-2", "a base-location map cell is not the number of one of 2 objects or -1"},
      {"polygon map 2,1", "1 ", "a polygon map cell is not the number of one of 1 objects or -1"},
      {"polygon map 5,3", "-1\n0", "more lines after the last section"},
  };
  const LabelledFile file = HandMadeResults::file();
  // Each case starts with fresh earlier results, so a refused read must also clear what an earlier
  // game left, not only its own partial work.
  for (const Case& c : cases) {
    CapturedGame host(tinyMap());
    HandMadeResults earlier;  // results of an earlier game: destroyed as well
    writeFile(host.dataPath(), file.replaced(c.label, c.text));
    std::string problem;
    EXPECT_FALSE(readTerrainData(host.dataPath().string(), &problem)) << c.label << " = " << c.text;
    // A case that adds a line is refused at the line after the one it replaced, since that line
    // holds the unexpected extra text. For every other case the reason names the `at` label if
    // there is one, or else the replaced label.
    const int line = std::string(c.reason).starts_with("more lines") ? file.lineOf(c.label) + 1
                                                                      : file.lineOf(c.at ? c.at : c.label);
    EXPECT_TRUE(problem.starts_with(host.dataPath().string() + ":" + std::to_string(line) + ": " + c.reason))
        << c.label << " = " << c.text << ": " << problem;
    expectNoTerrainResults();
  }
}

// Every cut from 0 bytes up to one byte short of the whole file must be refused, including cuts in
// the middle of a number. Earlier results are made before each cut so that clearing them is
// checked too. The whole file is read last to show that the text itself is valid.
TEST(TerrainDataFileReader, RefusesAFileCutShortAtAnyByte) {
  CapturedGame host(tinyMap());
  const std::string whole = HandMadeResults::file().text();
  for (std::size_t length = 0; length < whole.size(); ++length) {
    HandMadeResults earlier;
    writeFile(host.dataPath(), whole.substr(0, length));
    EXPECT_FALSE(readTerrainData(host.dataPath().string())) << length;
    expectNoTerrainResults();
  }
  writeFile(host.dataPath(), whole);
  EXPECT_TRUE(readTerrainData(host.dataPath().string()));
}

// Every result object that the sets and maps refer to is one of the sets' own.
void expectResultsReferOnlyToThemselves() {
  // For a file that loaded, checks that every pointer in a record or a map cell points at an
  // object in one of the four sets, whatever the values were.
  for (Region* region : regions) {
    for (Chokepoint* c : region->getChokepoints()) EXPECT_TRUE(chokepoints.count(c));
    for (BaseLocation* b : region->getBaseLocations()) EXPECT_TRUE(baseLocations.count(b));
    for (Region* r : region->getReachableRegions()) EXPECT_TRUE(regions.count(r));
  }
  for (Chokepoint* chokepoint : chokepoints) {
    EXPECT_TRUE(regions.count(chokepoint->getRegions().first));
    EXPECT_TRUE(regions.count(chokepoint->getRegions().second));
  }
  for (BaseLocation* base : baseLocations) EXPECT_TRUE(!base->getRegion() || regions.count(base->getRegion()));
  for (BaseLocation* base : startBaseLocations) EXPECT_TRUE(baseLocations.count(base));
  for (int x = 0; x < regionMap.width(); ++x) {
    for (int y = 0; y < regionMap.height(); ++y) {
      Region* r = regionMap.column(x)[y];
      Chokepoint* c = chokepointMap.column(x)[y];
      BaseLocation* b = baseLocationMap.column(x)[y];
      Polygon* p = polygonMap.column(x)[y];
      EXPECT_TRUE(!r || regions.count(r));
      EXPECT_TRUE(!c || chokepoints.count(c));
      EXPECT_TRUE(!b || baseLocations.count(b));
      EXPECT_TRUE(!p || polygons.count(p));
    }
  }
}

// Each line in turn is replaced by each of 13 values: the int extremes, small numbers, a fraction,
// text and an empty line. Each load must either fail and leave nothing, or succeed with results
// that point only at one another.
TEST(TerrainDataFileReader, AnyOneLineChangedLoadsConsistentResultsOrNone) {
  CapturedGame host(tinyMap());
  const std::string whole = HandMadeResults::file().text();
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; (end = whole.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(whole.substr(start, end - start));
  // "0.5", "x" and "" are not ints. -2147483648 and 2147483647 are the 32-bit int extremes and fit
  // as ints, but they lie outside any valid count, reference or coordinate.
  const char* const values[] = {"-2147483648", "-2", "-1", "0", "1", "2", "3", "7", "64", "2147483647", "0.5", "x", ""};
  int loaded = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    for (const char* value : values) {
      std::string text;
      for (std::size_t j = 0; j < lines.size(); ++j) text += (j == i ? std::string(value) : lines[j]) + "\n";
      writeFile(host.dataPath(), text);
      if (readTerrainData(host.dataPath().string())) {
        ++loaded;
        expectResultsReferOnlyToThemselves();
      } else {
        expectNoTerrainResults();
      }
      // Clears what a load may have left, so the next file starts from no results.
      resetTerrainResults();
    }
  }
  // At least one changed file must load, or the check on loaded results above would never run.
  EXPECT_GT(loaded, 0) << "coordinates, distances and some references may change and still load";
}

TEST(TerrainDataFileReader, RefusesAFileThatIsNotThere) {
  CapturedGame host(tinyMap());
  HandMadeResults earlier;
  std::string problem;
  // The reason here has no line number: it is "cannot open", the path, and the platform's text for
  // a missing file.
  EXPECT_FALSE(loadTerrainData(host.path("missing.data").string(), &problem));
  EXPECT_EQ(problem, "cannot open " + host.path("missing.data").string() + ": " + testing_support::noSuchFileReason());
  expectNoTerrainResults();
}

// A FIFO with no writer, or the Windows NUL device, must be refused before any read is tried, and
// so must a directory. The reason names which of these it is.
TEST(TerrainDataFileReader, ReadsOnlyARegularFileAndNeverWaitsForOne) {
  CapturedGame host(tinyMap());
#if !defined(_WIN32)
  const std::string special = host.path("fifo.data").string();
  ASSERT_EQ(mkfifo(special.c_str(), 0600), 0);  // no writer: an ordinary open would wait forever
#else
  const std::string special = "NUL";  // a device
#endif
  const std::string folder = host.path("folder.data").string();
  fs::create_directory(folder);
  for (const auto& [path, reason] : {std::pair<std::string, std::string>{special, "not a regular file"}, {folder, "Is a directory"}}) {
    HandMadeResults earlier;
    std::string problem;
    EXPECT_FALSE(loadTerrainData(path, &problem));
    EXPECT_EQ(problem, "cannot open " + path + ": " + reason);
    expectNoTerrainResults();
  }
}

// --- The driver with the file ---

TEST(TerrainDataFileDriver, AnalysesAgainForEveryBrokenValue) {
  // Each label gets "7": the region count, and references or a tile that the tiny map cannot take.
  // Every one must fall back to a full analysis.
  const LabelledFile file = HandMadeResults::file();
  for (const char* label : {"region count", "base 1 tile x", "chokepoint 0 first region", "polygon map 2,1"}) {
    CapturedGame host(tinyMap());
    writeFile(host.dataPath(), file.replaced(label, "7"));
    loadOrAnalyzeTerrain();
    const std::vector<std::string> log = host.log();
    // Four lines at least: the load attempt, the failure, the reason and the start of the
    // analysis, in that order.
    ASSERT_GE(log.size(), 4u) << label;
    EXPECT_EQ(log[0], "Recognized map, loading map data...") << label;
    EXPECT_EQ(log[1], "Could not load map data.") << label;
    // The reason names the file and the line.
    EXPECT_TRUE(log[2].starts_with(terrainDataPath(mapHash) + ":")) << label << ": " << log[2];
    EXPECT_EQ(log[3], "Analyzing new map...") << label;
    EXPECT_TRUE(contains(log, "Analyzed map.")) << label;
  }
}

TEST(TerrainDataFileDriver, ADegenerateAnalysisIsNotSaved) {
  // 4 x 4 walkable tiles are too small for a region.
  CapturedGame host(Sim::MapData::grid(4, 4));
  // A 4 × 4 map has walkable ground but too little for a region. Such a result is logged and not
  // saved, so the next game analyses the map again.
  loadOrAnalyzeTerrain();
  ASSERT_TRUE(regions.empty());
  const std::vector<std::string> log = host.log();
  EXPECT_EQ(log.back(), "Found no region on walkable ground; map data not saved.");
  EXPECT_FALSE(contains(log, "Saved map data."));
  EXPECT_FALSE(fs::exists(host.dataPath()));
}

TEST(TerrainDataFileDriver, AMapWithoutWalkableGroundIsSavedWithoutRegions) {
  Sim::MapData map = Sim::MapData::grid(4, 4);
  std::fill(map.walkable.begin(), map.walkable.end(), 0);
  CapturedGame host(std::move(map));
  // With no walkable ground at all, having no regions is the correct result, and it is saved.
  loadOrAnalyzeTerrain();
  EXPECT_TRUE(regions.empty());
  EXPECT_EQ(host.log().back(), "Saved map data.");
  EXPECT_TRUE(fs::exists(host.dataPath()));
}

TEST(TerrainDataFileDriver, SavedMapDataIsLoggedOnlyWhenTheFileWasWritten) {
  CapturedGame host(twoRoomMap());
  // Removing the data folder makes the save fail. The last log line must report that failure, and
  // the save must not create the folder.
  fs::remove(host.dataPath().parent_path());  // no bwapi-data/ZEMT folder
  loadOrAnalyzeTerrain();
  const std::vector<std::string> log = host.log();
  EXPECT_FALSE(contains(log, "Saved map data."));
  EXPECT_TRUE(log.back().starts_with("Could not save map data: cannot create ")) << log.back();
  EXPECT_FALSE(fs::exists(host.dataPath().parent_path()));
}

// Writes a fresh analysis of the current map to its data file and returns the file's text.
std::string analyseAndSave(const CapturedGame& host) {
  // The file is removed first, so the driver analyses the map instead of loading an earlier file.
  fs::remove(host.dataPath());
  loadOrAnalyzeTerrain();
  EXPECT_EQ(host.log().back(), "Saved map data.");
  return readFile(host.dataPath());
}

// A real map is analysed and saved, then loaded, and the loaded results are written to a second
// file, which must equal the first byte for byte.
TEST(TerrainDataFileDriver, ASaveLoadSaveRoundGivesTheSameFileOnARealMap) {
  const std::string mapPath = testing_support::realMap("heartbreak-ridge.map");
  ASSERT_TRUE(fs::exists(mapPath)) << mapPath;
  CapturedGame host(Sim::MapData::read(mapPath));
  const std::string analysed = analyseAndSave(host);
  ASSERT_GT(regions.size(), 5u);
  ASSERT_GT(chokepoints.size(), 4u);
  ASSERT_GT(baseLocations.size(), 4u);
  std::vector<std::pair<std::size_t, std::size_t>> resources;
  // Minerals and geysers per base, in set order, to compare after the load. Base records in the
  // file hold no resource lines.
  for (BaseLocation* base : baseLocations) resources.push_back({base->getAllMinerals().size(), base->getGeysers().size()});

  host.clearLog();
  loadOrAnalyzeTerrain();
  EXPECT_EQ(host.log(), (std::vector<std::string>{"Recognized map, loading map data...", "Loaded map data."}));
  // Saving to a second path leaves the original file as it is for the comparison.
  ASSERT_TRUE(saveTerrainData(host.path("again.data").string()));
  EXPECT_EQ(readFile(host.path("again.data")), analysed);
  std::vector<std::pair<std::size_t, std::size_t>> loadedResources;
  for (BaseLocation* base : baseLocations)
    loadedResources.push_back({base->getAllMinerals().size(), base->getGeysers().size()});
  EXPECT_EQ(loadedResources, resources) << "resources are attached again after a load";
}

TEST(TerrainDataFileDriver, AFileCutShortAtAnyLineIsAnalysedAgain) {
  CapturedGame host(twoRoomMap());
  const std::string whole = analyseAndSave(host);
  ASSERT_GE(regions.size(), 2u);
  ASSERT_GE(chokepoints.size(), 1u);
  std::vector<std::size_t> lineEnds;
  for (std::size_t i = 0; i < whole.size(); ++i)
    if (whole[i] == '\n') lineEnds.push_back(i + 1);

  // Every line through the reader; the header and the records, and a sample of the per-tile
  // maps, through the driver, which analyses the map again and saves the whole file.
  const std::size_t tileMaps = lineEnds.size() - std::size_t(4 * mapWidth * mapHeight);
  for (std::size_t line = 0; line < lineEnds.size(); ++line) {
    const std::size_t length = line == 0 ? 0 : lineEnds[line - 1];
    writeFile(host.dataPath(), whole.substr(0, length));
    if (line <= tileMaps || line % 211 == 0) {
      host.clearLog();
      loadOrAnalyzeTerrain();
      const std::vector<std::string> log = host.log();
      ASSERT_TRUE(contains(log, "Analyzing new map...")) << line;
      ASSERT_EQ(log.back(), "Saved map data.") << line;
      ASSERT_EQ(readFile(host.dataPath()), whole) << line;
    } else {
      ASSERT_FALSE(loadTerrainData(host.dataPath().string())) << line;
      expectNoTerrainResults();
    }
  }
}

// --- A file that must fit the map in front of it ---

// twoRoomMap with its rock in the other room: another map of the same size.
Sim::MapData twoRoomMapMirrored() {
  // Reverses each row of walk tiles, which mirrors the walkable ground left to right. The width
  // and height stay the same, so the size checks accept the other map's file and the content
  // checks have to refuse it.
  Sim::MapData map = twoRoomMap();
  const int walkWidth = 4 * map.width;
  for (int y = 0; y < 4 * map.height; ++y)
    std::reverse(map.walkable.begin() + std::ptrdiff_t(y) * walkWidth, map.walkable.begin() + std::ptrdiff_t(y + 1) * walkWidth);
  return map;
}

// The file an analysis of the map writes.
std::string analysedFile(const Sim::MapData& map) {
  // The host lives only inside this function; the returned text stays valid after the game is
  // gone.
  CapturedGame host(map);
  return analyseAndSave(host);
}

TEST(TerrainDataFileFit, TheAnalysisOfEveryKindOfMapFitsItsMap) {
  // Two made-up maps, the bundled map and three real maps. Each fresh analysis must pass every
  // check against its own map.
  std::vector<Sim::MapData> maps = {twoRoomMap(), twoRoomMapMirrored(), Sim::MapData::read(testing_support::bundledMap())};
  for (const char* name : {"iccup-seongangil.map", "andromeda.map", "destination.map"})
    maps.push_back(Sim::MapData::read(testing_support::realMap(name)));
  for (const Sim::MapData& map : maps) {
    SCOPED_TRACE(map.name);
    CapturedGame host(map);
    analyseAndSave(host);
    std::string problem;
    EXPECT_TRUE(loadTerrainData(host.dataPath().string(), &problem)) << problem;
  }
}

TEST(TerrainDataFileFit, RefusesBaseLocationsWhoseDepotSitesOverlap) {
  // The analysis makes one base location of overlapping depot sites, so no file of it holds
  // two; the second base location is moved beside or onto the first one's site.
  CapturedGame host(Sim::MapData::read(testing_support::bundledMap()));
  analyseAndSave(host);
  ASSERT_GE(baseLocations.size(), 2u);
  // The saved analysis fits the map before any change, so any misfit below comes from the moved
  // base location.
  ASSERT_EQ(misfitWithMap(), "");
  auto* first = static_cast<BaseLocationImpl*>(*baseLocations.begin());
  auto* second = static_cast<BaseLocationImpl*>(*std::next(baseLocations.begin()));
  // A depot site is 4 × 3 build tiles from its top-left tile, and every one of them must be on the
  // map and buildable. An offset that fails this is skipped, because another check could then
  // refuse it first.
  const auto buildable = [](TilePosition tile) {
    for (int x = tile.x; x < tile.x + 4; ++x)
      for (int y = tile.y; y < tile.y + 3; ++y)
        if (x < 0 || y < 0 || x >= buildability.width() || y >= buildability.height() || !buildability.column(x)[y])
          return false;
    return true;
  };
  // Sites overlap when |dx| < 4 and |dy| < 3. For example (3, 2) shares one corner tile, while (4,
  // 0) and (0, 3) only touch.
  const struct {
    TilePosition offset;
    bool overlaps;
  } cases[] = {{{0, 0}, true},  {{1, 0}, true},  {{-1, 0}, true}, {{0, 1}, true},  {{0, -1}, true},
               {{3, 2}, true},  {{-3, -2}, true}, {{4, 0}, false}, {{-4, 0}, false}, {{0, 3}, false},
               {{0, -3}, false}};
  int tried = 0;
  for (const auto& c : cases) {
    const TilePosition tile = first->getTilePosition() + c.offset;
    if (!buildable(tile)) continue;
    ++tried;
    SCOPED_TRACE(testing::Message() << "offset (" << c.offset.x << ", " << c.offset.y << ")");
    second->tilePosition = tile;
    // The position is kept at the centre of the new site, 32·x + 64 and 32·y + 48 pixels, so that
    // only the overlap can make it misfit.
    second->position = Position(32 * tile.x + 64, 32 * tile.y + 48);
    const std::string misfit = misfitWithMap();
    if (c.overlaps) {
      EXPECT_EQ(misfit, "base location 1's depot site overlaps that of base location 0");
    } else {
      EXPECT_EQ(misfit.find("overlaps"), std::string::npos) << misfit;
    }
  }
  // Cases off buildable ground were skipped; at least six must remain for the test to mean
  // something.
  EXPECT_GE(tried, 6) << "enough of the cases lie on buildable ground";
}

TEST(TerrainDataFileFit, AFileWithMoreThanTheMapCanHoldIsRefusedBeforeItsObjectsAreMade) {
  CapturedGame host(Sim::MapData::read(testing_support::bundledMap()));
  const int bases = 3900;  // about 58 MB, which took 2 GB and 12 s when it loaded
  // The header is version 5, no polygons, 3900 base locations, no chokepoints or regions, and size
  // 128 × 128. Each base record has 2 · 3900 zero distances, so the file grows with the square of
  // the count.
  std::string text = "5\n0\n" + std::to_string(bases) + "\n0\n0\n128\n128\n";
  const std::string record = "0\n64\n48\n0\n0\n-1\n";
  std::string distances;
  for (int b = 0; b < 2 * bases; ++b) distances += "0\n";
  for (int b = 0; b < bases; ++b) text += record + distances + "0\n0\n";
  for (int cell = 0; cell < 4 * 128 * 128; ++cell) text += "-1\n";
  // 58 << 20 bytes is 58 MiB.
  ASSERT_GT(text.size(), std::size_t(58) << 20);
  writeFile(host.dataPath(), text);
  std::string problem;
  EXPECT_FALSE(loadTerrainData(host.dataPath().string(), &problem));
  const int limit = dataFileLimits().baseLocations;
  // The limit is the number of cluster minerals and static geysers over four.
  EXPECT_EQ(limit, int(clusterMinerals.size() + staticGeysers.size()) / 4);
  // ":3" is the base-location count, the third header line. The refusal names that line, so the
  // records after it are not needed to decide.
  EXPECT_EQ(problem, host.dataPath().string() + ":3: the base-location count 3900 is more than the map can hold (" +
                         std::to_string(limit) + ")");
  EXPECT_EQ(resultArena().liveBlocks(), 0u) << "no object was made";
}

TEST(TerrainDataFileFit, EveryCountIsBoundedByTheMap) {
  CapturedGame host(twoRoomMap());
  const std::string analysed = analyseAndSave(host);
  const DataFileLimits limits = dataFileLimits();
  // On this map the region bound is 64. The cases below use 65 for that reason.
  EXPECT_EQ(limits.regions, 64) << "at least 64 regions";
  EXPECT_EQ(limits.chokepointsFor(3, 2), 8);
  EXPECT_EQ(limits.obstaclePoints, 4092) << "the Voronoi step's 4,096 sites, less the border's four";
  EXPECT_EQ(limits.regionPoints, 16 * 4096);
  EXPECT_LE(limits.polygons, 4092) << "every polygon has a point";
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; (end = analysed.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(analysed.substr(start, end - start));
  const struct {
    std::size_t line;  // 1-based header line
    int count;
    std::string reason;
  } cases[] = {
      {2, limits.polygons + 1, "the polygon count " + std::to_string(limits.polygons + 1) + " is more than the map can hold"},
      {3, limits.baseLocations + 1,
       "the base-location count " + std::to_string(limits.baseLocations + 1) + " is more than the map can hold"},
      {5, 65, "the region count 65 is more than the map can hold (64)"},
      // Known once the region count is read.
      {4, limits.chokepointsFor(std::stoi(lines[4]), std::stoi(lines[1])) + 1, "the chokepoint count "},
  };
  for (const auto& c : cases) {
    std::vector<std::string> changed = lines;
    changed[c.line - 1] = std::to_string(c.count);
    // Enough lines after the header that only the bound can refuse it.
    std::string text;
    for (const std::string& line : changed) text += line + "\n";
    // 200,000 extra lines keep the count-against-remaining-lines check from firing first, so the
    // reason must come from the map's bound.
    for (int i = 0; i < 200000; ++i) text += "0\n";
    writeFile(host.dataPath(), text);
    std::string problem;
    EXPECT_FALSE(loadTerrainData(host.dataPath().string(), &problem));
    const std::size_t line = c.line == 4 ? 5 : c.line;
    EXPECT_TRUE(problem.starts_with(host.dataPath().string() + ":" + std::to_string(line) + ": " + c.reason)) << problem;
  }
}

// The loaded variants may differ from the analysis only where the map cannot tell.
bool fitsTheMapStill(const std::string& name) {
  // Matches by the end of the variant's name: small moves of a point, a side moved with its centre
  // and width, or two regions swapped. These are the only kinds allowed to load, since they still
  // fit the map.
  for (const char* kind : {"a point moved by 1", "a point moved by 8", "a side moved with its centre and width",
                           "its regions swapped"}) {
    if (name.ends_with(kind)) return true;
  }
  return false;
}

TEST(TerrainDataFileFit, RefusesEveryVariantThatDoesNotFitItselfOrTheMap) {
  const std::string other = analysedFile(twoRoomMapMirrored());
  CapturedGame host(twoRoomMap());
  const std::string analysed = analyseAndSave(host);
  // The mirrored map's file is passed in, so the variants include a file from another map of the
  // same size.
  const std::vector<tools::DataFileVariant> variants = tools::dataFileVariants(analysed, {other}, 21);
  ASSERT_GT(variants.size(), 100u);
  int refused = 0;
  for (const tools::DataFileVariant& variant : variants) {
    writeFile(host.dataPath(), variant.text);
    std::string problem;
    // A variant that loads must be one of the kinds allowed above and must point only at its own
    // objects. One that is refused must name the file and leave nothing behind.
    if (loadTerrainData(host.dataPath().string(), &problem)) {
      EXPECT_TRUE(fitsTheMapStill(variant.name)) << variant.name << " loaded";
      expectResultsReferOnlyToThemselves();
    } else {
      ++refused;
      EXPECT_TRUE(problem.starts_with(host.dataPath().string() + ":")) << variant.name << ": " << problem;
      expectNoTerrainResults();
    }
  }
  // Only printed, not checked: it shows how many variants the checks caught.
  std::printf("%d of %zu variants refused\n", refused, variants.size());
  // And the very damage that used to load.
  for (const char* name : {"base 0: region -1", "base 1: start flag flipped", "base 0: negative ground distance",
                           "base 0: ground distance 1e308", "chokepoint 0: centre (-99999, 99999)",
                           "chokepoint 0: width -50", "polygon 0: two points", "polygon 0: x of 2^31 - 1",
                           "region map: all null", "base-location map: all null", "region map: shifted a row down",
                           "region 0: one-way reachability", "another map's file 0",
                           "polygon 0: 30000 one-point holes", "polygon 0: its first point 30000 times more",
                           "region 0: a spike of 2000 px", "region 1: a spike of 2000 px",
                           "region 0: a spike to region 1's point"}) {
    const auto found = std::find_if(variants.begin(), variants.end(), [&](const auto& v) { return v.name == name; });
    ASSERT_NE(found, variants.end()) << name;
    writeFile(host.dataPath(), found->text);
    EXPECT_FALSE(loadTerrainData(host.dataPath().string())) << name;
  }
}

TEST(TerrainDataFileFit, EachCrossCheckWithTheMapRefusesItsOwnMisfit) {
  CapturedGame host(twoRoomMap());
  const std::string analysed = analyseAndSave(host);
  const std::vector<tools::DataFileVariant> variants = tools::dataFileVariants(analysed, {}, 21);
  const struct {
    const char* variant;
    const char* problem;
  } cases[] = {
      {"base 1: on base 0's tile", "depot site overlaps that of base location 0"},
      {"chokepoint 0: moved 96 right", "lies off the obstacles and the map's border"},
      {"region 0: a spike of 2000 px", "lies off the obstacles, the map's border and the chokepoints"},
      {"region 0: a spike to region 1's point", "runs off the obstacles, the map's border and the chokepoints' walls"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.variant);
    // Each variant below is chosen so that one particular check against the map is the one that
    // refuses it. The problem text shows which check that was.
    const auto found = std::find_if(variants.begin(), variants.end(), [&](const auto& v) { return v.name == c.variant; });
    ASSERT_NE(found, variants.end());
    writeFile(host.dataPath(), found->text);
    std::string problem;
    EXPECT_FALSE(loadTerrainData(host.dataPath().string(), &problem));
    EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
  }
}

// A region's outline is its face's outer boundary: it covers the obstacles the face encloses
// whole (here a lake of 40 x 40 of the 64 x 64 tiles), which are its own, while tiles it marks
// inside an obstacle it does not enclose are held to a quarter of all it marks.
TEST(TerrainDataFileFit, ARegionCoversTheObstaclesItEnclosesAndFewTilesOfOthers) {
  // A 64 × 64 map has 256 walk tiles per row. Walk tiles 48 to 207 in both directions, 160 of them
  // or 40 build tiles, become a lake in the middle.
  Sim::MapData lake = Sim::MapData::grid(64, 64);
  for (int y = 48; y < 208; ++y)
    for (int x = 48; x < 208; ++x) lake.walkable[std::size_t(y) * 256 + std::size_t(x)] = 0;
  CapturedGame host(std::move(lake));
  const struct {
    Position corner;  // of the region's rectangle from (0, 0), pixels
    std::string misfit;
  } cases[] = {
      {{2040, 2040}, ""},  // the whole map: the lake is enclosed
      {{2040, 376}, ""},   // down to the lake's edge
      // Outlines through the lake: a region's outline runs along obstacles, the border and walls.
      {{1280, 2040}, "region 0's edge from (1280, 0) to (1280, 2040) runs off the obstacles, the map's border and the "
                     "chokepoints' walls"},
      {{2040, 1600}, "region 0's edge from (2040, 1600) to (0, 1600) runs off the obstacles, the map's border and the "
                     "chokepoints' walls"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "region to (" << c.corner.x << ", " << c.corner.y << ")");
    // Each case starts from no results, with one obstacle around the lake in walk tiles, 47 to
    // 208, and one rectangular region in pixels. The derived results are computed before the
    // region is checked.
    resetTerrainResults();
    addObstaclePolygon(Polygon({{47, 47}, {208, 47}, {208, 208}, {47, 208}}));
    regions.insert(new RegionImpl(Polygon({{0, 0}, {c.corner.x, 0}, c.corner, {0, c.corner.y}})));
    // In the second case the region ends at y = 376 pixels, which is 47 × 8, the top edge of the
    // obstacle. Its bottom edge runs along the obstacle, so it fits.
    calculateDerivedResults();
    EXPECT_EQ(misfitWithMap(), c.misfit);
  }
}

TEST(TerrainDataFileFit, ADepotSiteOnGroundThatCannotBeBuiltOnIsRefused) {
  // The same map with the ground under base location 0's depot site walkable but not
  // buildable: its own data file no longer fits it.
  std::string analysed;
  BWAPI::TilePosition site;
  {
    CapturedGame host(twoRoomMap());
    analysed = analyseAndSave(host);
    ASSERT_FALSE(baseLocations.empty());
    // The first game ends at the closing brace before the changed map's game begins. Only the
    // file's text and the site are carried over.
    site = (*baseLocations.begin())->getTilePosition();
  }
  Sim::MapData map = twoRoomMap();
  const int nexusWidth = BWAPI::UnitTypes::Protoss_Nexus.tileWidth();
  const int nexusHeight = BWAPI::UnitTypes::Protoss_Nexus.tileHeight();
  // Clears the Nexus footprint at the saved site, width by height build tiles indexed y · width +
  // x. The rest of the map is unchanged, so only the buildability check can refuse the file.
  for (int y = site.y; y < site.y + nexusHeight; ++y)
    for (int x = site.x; x < site.x + nexusWidth; ++x) map.buildable[std::size_t(y) * map.width + x] = 0;
  CapturedGame host(std::move(map));
  writeFile(host.dataPath(), analysed);
  std::string problem;
  EXPECT_FALSE(loadTerrainData(host.dataPath().string(), &problem));
  EXPECT_NE(problem.find("is not buildable"), std::string::npos) << problem;
}

TEST(TerrainDataFileFit, TheMapsOwnDataSurvivesTheChecksUnchanged) {
  CapturedGame host(twoRoomMap());
  const std::string analysed = analyseAndSave(host);
  ASSERT_TRUE(loadTerrainData(host.dataPath().string()));
  ASSERT_TRUE(saveTerrainData(host.path("again.data").string()));
  // Loading keeps the values as they were read, so saving them again gives the same bytes.
  EXPECT_EQ(readFile(host.path("again.data")), analysed) << "the loaded values, distances included, are kept";
}

// --- Games in the simulated host with the bot ---

// The results as the data file numbers them, written to a side file.
std::string resultsText(const fs::path& directory) {
  // The results are saved to a side file in the game's directory, so that two games can be
  // compared through the file's numbering instead of through pointers.
  const fs::path side = directory / "results.data";
  EXPECT_TRUE(saveTerrainData(side.string()));
  return readFile(side);
}

// A description of the results a bot reads, for comparing two games.
struct ResultSummary {
  // Counts, each base's tile with its mineral count, and the positions of the start bases in set
  // order. The defaulted == compares every field.
  std::size_t regions = 0, chokepoints = 0;
  std::vector<std::pair<TilePosition, std::size_t>> basesWithMinerals;
  std::vector<std::size_t> startBases;
  bool operator==(const ResultSummary&) const = default;
};

ResultSummary summary() {
  ResultSummary s{regions.size(), chokepoints.size(), {}, {}};
  // The number is the position in set iteration order, which the file's numbering follows.
  std::size_t number = 0;
  for (BaseLocation* base : baseLocations) {
    s.basesWithMinerals.push_back({base->getTilePosition(), base->getAllMinerals().size()});
    if (startBaseLocations.count(base)) s.startBases.push_back(number);
    ++number;
  }
  return s;
}

// Two games of the bot, one after the other, in one working directory.
void playTwoGames(const std::function<Sim::MapData()>& map) {
  // Both games share one working directory, so the second finds the data file the first saved. map
  // is called for each game and must give the same map every time.
  TempDirectory directory;
  Sim::GameOptions options;
  options.workDir = directory.path().string();
  const fs::path log = directory.path() / kTerrainLogPath;

  std::string analysed;
  ResultSummary analysedSummary;
  {
    Sim::SimGame game(map(), options);
    game.setModule(newAIModule(&game));
    game.start();
    const std::vector<std::string> lines = readLines(log);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "Analyzing new map...");
    EXPECT_EQ(lines.back(), "Saved map data.");
    ASSERT_TRUE(fs::exists(directory.path() / terrainDataPath(mapHash)));
    EXPECT_GE(regions.size(), 2u);
    EXPECT_GE(chokepoints.size(), 1u);
    EXPECT_GE(baseLocations.size(), 2u);
    // Every start location of the map must become a start base location.
    EXPECT_EQ(startBaseLocations.size(), map().startLocations.size());
    analysed = resultsText(directory.path());
    analysedSummary = summary();
    game.step(100);
  }
  // The log is removed between the games, so the second game's log holds only its own lines.
  fs::remove(log);
  {
    Sim::SimGame game(map(), options);
    game.setModule(newAIModule(&game));
    game.start();
    // The second game must load the data and not analyse the map again. Its results must match the
    // first game's both in summary and in the saved text.
    EXPECT_EQ(readLines(log), (std::vector<std::string>{"Recognized map, loading map data...", "Loaded map data."}));
    EXPECT_TRUE(summary() == analysedSummary);
    EXPECT_EQ(resultsText(directory.path()), analysed);
    game.step(300);  // the bot plays on the loaded terrain
    // After start, stepping 300 frames brings the count to 300, which shows the game ran on the
    // loaded terrain without stopping early.
    EXPECT_EQ(game.getFrameCount(), 300);
  }
}

TEST(TerrainDataFileInGames, TheFirstGameOnAMapSavesItsAnalysisAndTheSecondLoadsIt) { playTwoGames(twoRoomMap); }

TEST(TerrainDataFileInGames, TheSecondGameOnARealMapLoadsWhatTheFirstAnalysed) {
  const std::string mapPath = testing_support::realMap("fortress.map");
  ASSERT_TRUE(fs::exists(mapPath)) << mapPath;
  playTwoGames([&] { return Sim::MapData::read(mapPath); });
}
