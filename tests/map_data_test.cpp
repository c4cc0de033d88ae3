/*
 * Tests MapData, the tile map a SimGame is built from: reading the real maps and the bundled one
 * from disk, parsing a hand-built tiny map text and a table of broken variants of it, writing maps
 * back, and the all-open grid factory. Reading errors are MapFormatError with a message that
 * starts with the source name and, for text errors, the line; the writer throws
 * std::invalid_argument. Each build tile holds 4 by 4 walk cells. The bundled-map tests check its
 * layout with a breadth-first reachability search and a clearance map over walk cells.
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
#include <queue>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "sim/MapData.h"
#include "sim/SimGame.h"
#include "support/TestGame.h"
#include "tools/CrossingMap.h"

using BWAPI::TilePosition;
using Sim::MapData;
using Sim::MapFormatError;
using Sim::MapResource;
namespace UnitTypes = BWAPI::UnitTypes;

namespace {

// Both paths come from macros the build defines, so the tests find the maps wherever the build
// runs.
const std::string kRealMapsDir = std::string(ORVANDEL_MAPS_DIR);
const std::string kBundledMapPath = std::string(ORVANDEL_SOURCE_DIR) + "/maps/crossing.map";

// A start location is the top-left tile of a 4 x 3 depot footprint; fitsInside and the clearance
// check below use these sizes.
constexpr int kDepotWidth = 4;
constexpr int kDepotHeight = 3;
constexpr int kDepotClearance = 3;  // free tiles between a depot and any resource

// Only .map files count; sorting fixes the order, which directory_iterator leaves unspecified, so
// traces read the same on each run.
std::vector<std::string> realMapPaths() {
  std::vector<std::string> paths;
  for (const auto& entry : std::filesystem::directory_iterator(kRealMapsDir)) {
    if (entry.path().extension() == ".map") paths.push_back(entry.path().string());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

std::string fileText(const std::string& path) {
  // Binary mode keeps CR bytes as they are, so comparisons and the CRLF test see the file's real
  // bytes on every platform.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The source name is what error messages start with, for example tiny.map:6: for a bad size line.
MapData parseText(const std::string& text, const std::string& source = "tiny.map") {
  std::istringstream in(text);
  return MapData::parse(in, source);
}

std::string writtenText(const MapData& map) {
  std::ostringstream out;
  map.write(out);
  return out.str();
}

// Compares field by field and resources one by one with their index, so a mismatch names the field
// rather than failing one whole-object compare.
void expectSameMap(const MapData& actual, const MapData& expected) {
  EXPECT_EQ(actual.name, expected.name);
  EXPECT_EQ(actual.fileName, expected.fileName);
  EXPECT_EQ(actual.hash, expected.hash);
  EXPECT_EQ(actual.width, expected.width);
  EXPECT_EQ(actual.height, expected.height);
  EXPECT_EQ(actual.startLocations, expected.startLocations);
  ASSERT_EQ(actual.resources.size(), expected.resources.size());
  for (std::size_t i = 0; i < actual.resources.size(); ++i) {
    EXPECT_EQ(actual.resources[i].type, expected.resources[i].type) << "resource " << i;
    EXPECT_EQ(actual.resources[i].tile, expected.resources[i].tile) << "resource " << i;
    EXPECT_EQ(actual.resources[i].amount, expected.resources[i].amount) << "resource " << i;
  }
  EXPECT_EQ(actual.walkable, expected.walkable);
  EXPECT_EQ(actual.buildable, expected.buildable);
}

// True when a footprint of the given size at tile lies wholly inside the map; on an 8-wide map a
// depot at x 5 ends at 9 and fails.
bool fitsInside(const MapData& map, TilePosition tile, int widthTiles, int heightTiles) {
  return tile.x >= 0 && tile.y >= 0 && tile.x + widthTiles <= map.width &&
         tile.y + heightTiles <= map.height;
}

// ---------------------------------------------------------------------------------------------
// The real maps

TEST(SharedMaps, EveryMapLoadsWithSaneSizesGridsStartsAndResources) {
  const auto paths = realMapPaths();
  // The count guards against an empty or wrong directory, which would let every loop below pass
  // without checking anything.
  ASSERT_GE(paths.size(), 43u);
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    MapData map;
    ASSERT_NO_THROW(map = MapData::read(path));
    EXPECT_FALSE(map.name.empty());
    EXPECT_FALSE(map.fileName.empty());
    EXPECT_GE(map.width, 64);
    EXPECT_GE(map.height, 64);
    EXPECT_LE(map.width, 256);
    EXPECT_LE(map.height, 256);
    // A 128 x 128 map needs 512 * 512 = 262144 walk cells and 16384 build cells.
    EXPECT_EQ(map.walkable.size(), std::size_t(4 * map.width) * std::size_t(4 * map.height));
    EXPECT_EQ(map.buildable.size(), std::size_t(map.width) * std::size_t(map.height));
    EXPECT_GE(map.startLocations.size(), 2u);
    for (const TilePosition& start : map.startLocations) {
      EXPECT_TRUE(fitsInside(map, start, kDepotWidth, kDepotHeight)) << start.x << "," << start.y;
    }
    int minerals = 0;
    for (const MapResource& resource : map.resources) {
      EXPECT_TRUE(resource.type == UnitTypes::Resource_Mineral_Field ||
                  resource.type == UnitTypes::Resource_Vespene_Geyser);
      EXPECT_TRUE(fitsInside(map, resource.tile, resource.type.tileWidth(),
                             resource.type.tileHeight()));
      EXPECT_GE(resource.amount, 0);
      minerals += resource.type == UnitTypes::Resource_Mineral_Field;
    }
    EXPECT_GE(minerals, 8 * static_cast<int>(map.startLocations.size()));
  }
}

// Writing a map back gives the file's own lines, comments left out: every key, number and grid
// cell was read as written.
TEST(SharedMaps, WritingAMapBackGivesTheFilesLinesWithoutComments) {
  for (const std::string& path : realMapPaths()) {
    SCOPED_TRACE(path);
    std::istringstream file(fileText(path));
    std::string withoutComments;
    for (std::string line; std::getline(file, line);) {
      // Only lines whose first byte is '#' are dropped; every other line, spacing included, must
      // match the writer's output.
      if (line.empty() || line.front() != '#') withoutComments += line + "\n";
    }
    // EXPECT_TRUE on == keeps a failure from printing two whole map texts.
    EXPECT_TRUE(writtenText(MapData::read(path)) == withoutComments);
  }
}

// Every start location is a tile of its own, so the seed's two starts are never one tile.
TEST(SharedMaps, TheSeedNeverPutsBothPlayersOnOneTile) {
  std::vector<std::string> paths = realMapPaths();
  paths.push_back(kBundledMapPath);
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    const MapData map = MapData::read(path);
    const std::set<TilePosition> distinct(map.startLocations.begin(), map.startLocations.end());
    EXPECT_EQ(distinct.size(), map.startLocations.size());
  }
  // For every seed from 0 to 199, on a two-start and a four-start map, each player must get a
  // start and the two must differ.
  for (const std::string& path : {kBundledMapPath, kRealMapsDir + "/andromeda.map"}) {
    SCOPED_TRACE(path);
    const MapData map = MapData::read(path);
    for (unsigned seed = 0; seed < 200; ++seed) {
      Sim::GameOptions options;
      options.seed = seed;
      options.startingUnits = false;
      Sim::SimGame game(map, options);
      EXPECT_NE(game.selfPlayer()->getStartLocation(), BWAPI::TilePositions::None) << seed;
      EXPECT_NE(game.selfPlayer()->getStartLocation(), game.enemyPlayer()->getStartLocation()) << seed;
    }
  }
}

TEST(SharedMaps, AndromedaReadsItsKeysAndFirstRows) {
  // Pins one real map's header values and first entries; cells past the edge, such as walk row 512
  // of a 128-tile map or build column 128, read as neither walkable nor buildable.
  const MapData map = MapData::read(kRealMapsDir + "/andromeda.map");
  EXPECT_EQ(map.name, "Andromeda 1.0");
  EXPECT_EQ(map.fileName, "(4)Andromeda.scx");
  EXPECT_EQ(map.hash, 0x1e983eb6u);
  EXPECT_EQ(map.width, 128);
  EXPECT_EQ(map.height, 128);
  ASSERT_EQ(map.startLocations.size(), 4u);
  EXPECT_EQ(map.startLocations[0], TilePosition(7, 6));
  EXPECT_EQ(map.startLocations[1], TilePosition(117, 7));
  ASSERT_EQ(map.resources.size(), 140u);
  EXPECT_EQ(map.resources[0].type, UnitTypes::Resource_Mineral_Field);
  EXPECT_EQ(map.resources[0].tile, TilePosition(124, 120));
  EXPECT_EQ(map.resources[0].amount, 1500);
  EXPECT_TRUE(map.isWalkable(0, 0));
  EXPECT_FALSE(map.isWalkable(-1, 0));
  EXPECT_FALSE(map.isWalkable(0, 4 * 128));
  EXPECT_FALSE(map.isBuildable(128, 0));
}

TEST(SharedMaps, AMapWithCrlfLineEndsReadsLikeTheOriginal) {
  const std::string path = kRealMapsDir + "/benzene.map";
  std::string crlf;
  // Every LF becomes CR LF, so each line gains a trailing CR the parser must drop to match the
  // original.
  for (char c : fileText(path)) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  expectSameMap(parseText(crlf, "benzene-crlf.map"), MapData::read(path));
}

// ---------------------------------------------------------------------------------------------
// A tiny map, and what the reader refuses

// 8 x 4 tiles; line numbers of the parts: keys 1-10, walk 11, walk rows 12-27, build 28,
// build rows 29-32, end 33. One start location: a second depot would not fit beside the
// resources.
std::vector<std::string> tinyMapLines() {
  // The depot at (0, 0) covers tiles 0-3 by 0-2, the mineral at (6, 0) covers 6-7 of row 0 and the
  // geyser at (4, 2) covers 4-7 by 2-3, so nothing overlaps.
  std::vector<std::string> lines = {
      "format 1",
      "# a tiny map",
      "name Tiny Test",
      "file (2)Tiny.scx",
      "hash 0a1b2c3d",
      "size 8 4",
      "start 0 0",
      "# the only start location",
      "unit Resource_Mineral_Field 6 0 1500",
      "unit Resource_Vespene_Geyser 4 2 5000",
      "walk",
  };
  for (int y = 0; y < 16; ++y) {
    std::string row;
    // 32 x 16 walk cells: '0' where (x * 3 + y) % 7 is 0, a pattern the grid test recomputes, and
    // '1' elsewhere.
    for (int x = 0; x < 32; ++x) row += (x * 3 + y) % 7 == 0 ? '0' : '1';
    lines.push_back(row);
  }
  lines.push_back("build");
  // Build row 0 blocks x 2 and row 3 blocks x 0, the cells the tiny-map test probes.
  for (const char* row : {"11011111", "10111110", "11111100", "01111111"}) lines.push_back(row);
  lines.push_back("end");
  return lines;
}

// lineEnd also follows the last line, so the text ends in a line break unless a caller strips it.
std::string joinLines(const std::vector<std::string>& lines, const std::string& lineEnd = "\n") {
  std::string text;
  for (const std::string& line : lines) text += line + lineEnd;
  return text;
}

TEST(MapReader, TheTinyMapReadsItsKeysAndGrids) {
  const MapData map = parseText(joinLines(tinyMapLines()));
  EXPECT_EQ(map.name, "Tiny Test");
  EXPECT_EQ(map.fileName, "(2)Tiny.scx");
  EXPECT_EQ(map.hash, 0x0a1b2c3du);
  EXPECT_EQ(map.width, 8);
  EXPECT_EQ(map.height, 4);
  EXPECT_EQ(map.startLocations, (std::vector<TilePosition>{{0, 0}}));
  ASSERT_EQ(map.resources.size(), 2u);
  EXPECT_EQ(map.resources[1].type, UnitTypes::Resource_Vespene_Geyser);
  EXPECT_EQ(map.resources[1].tile, TilePosition(4, 2));
  EXPECT_EQ(map.resources[1].amount, 5000);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 32; ++x) EXPECT_EQ(map.isWalkable(x, y), (x * 3 + y) % 7 != 0);
  }
  EXPECT_FALSE(map.isBuildable(2, 0));
  EXPECT_TRUE(map.isBuildable(3, 0));
  EXPECT_FALSE(map.isBuildable(0, 3));
  EXPECT_FALSE(map.isBuildable(8, 0));
}

// what is only a label for SCOPED_TRACE; the edit is applied to a fresh copy of the tiny map's
// lines.
struct BrokenText {
  const char* what;
  std::function<void(std::vector<std::string>&)> edit;  // on 0-based line indices
  int line;                                             // 1-based line the error names
  const char* fragment;                                 // part of the message
};

// These helpers take 1-based line numbers, as error messages count them, and turn them into vector
// indices.
auto replaceLine(int line, std::string text) {
  return [=](std::vector<std::string>& lines) { lines[line - 1] = text; };
}
auto eraseLine(int line) {
  return [=](std::vector<std::string>& lines) { lines.erase(lines.begin() + (line - 1)); };
}
auto insertLine(int line, std::string text) {
  return [=](std::vector<std::string>& lines) { lines.insert(lines.begin() + (line - 1), text); };
}
auto keepLines(int count) {
  return [=](std::vector<std::string>& lines) { lines.resize(count); };
}
// Swaps the line with the one after it; swapWithNext(3) puts the file key ahead of name.
auto swapWithNext(int line) {
  return [=](std::vector<std::string>& lines) { std::swap(lines[line - 1], lines[line]); };
}

// One character short of the 32 a walk row needs.
const std::string kShortRow(31, '1');

const std::vector<BrokenText> kBrokenTexts = {
    {"an empty text", keepLines(0), 1, "missing key 'format'"},
    {"no format line", eraseLine(1), 2, "missing key 'format' before 'name'"},
    {"an unsupported version", replaceLine(1, "format 2"), 1, "unsupported format version '2'"},
    {"an unknown key", replaceLine(6, "sise 8 4"), 6, "unknown key 'sise'"},
    {"a missing key", eraseLine(4), 4, "missing key 'file' before 'hash'"},
    {"keys swapped", swapWithNext(3), 3, "missing key 'name' before 'file'"},
    {"a duplicate key", insertLine(5, "name Again"), 5, "duplicate key 'name'"},
    {"a start after a unit", insertLine(10, "start 4 1"), 10, "key 'start' out of order"},
    {"a blank line among the keys", insertLine(6, ""), 6, "empty line"},
    {"an indented line", insertLine(6, " # note"), 6, "starts with a blank"},
    {"a word for a number", replaceLine(6, "size 8 x4"), 6, "bad number 'x4' for the height"},
    {"a number with trailing letters", replaceLine(7, "start 0 0z"), 7, "bad number '0z'"},
    {"a number too large", replaceLine(6, "size 99999999999 4"), 6, "bad number"},
    {"a number missing", replaceLine(6, "size 8"), 6, "expected 'size <width> <height>'"},
    {"a number too many", replaceLine(7, "start 0 0 0"), 7, "expected 'start <tx> <ty>'"},
    {"a short hash", replaceLine(5, "hash 0a1b2c3"), 5, "8 hex digits"},
    {"a hash with a non-hex digit", replaceLine(5, "hash 0a1b2c3g"), 5, "8 hex digits"},
    {"a hash with a prefix", replaceLine(5, "hash 0x1b2c3d"), 5, "8 hex digits"},
    {"a zero width", replaceLine(6, "size 0 4"), 6, "size must be positive"},
    {"a negative height", replaceLine(6, "size 8 -4"), 6, "size must be positive"},
    {"an oversized map", replaceLine(6, "size 257 4"), 6, "exceeds 256"},
    {"a start whose depot leaves the map", replaceLine(7, "start 5 1"), 7, "outside the map"},
    {"a negative start", replaceLine(7, "start -1 0"), 7, "outside the map"},
    {"a duplicate start location", replaceLine(8, "start 0 0"), 8,
     "duplicate start location (0, 0), as on line 7"},
    {"two depots that overlap", replaceLine(8, "start 3 1"), 8,
     "the start location's depot overlaps the start location's depot of line 7"},
    {"no start location", replaceLine(7, "# none"), 11, "the map has no start location"},
    {"a mineral on a depot", replaceLine(9, "unit Resource_Mineral_Field 2 2 1500"), 9,
     "the resource overlaps the start location's depot of line 7"},
    {"a geyser on a mineral", replaceLine(9, "unit Resource_Mineral_Field 5 3 1500"), 10,
     "the resource overlaps the resource of line 9"},
    {"a mineral on a mineral", insertLine(10, "unit Resource_Mineral_Field 5 0 0"), 10,
     "the resource overlaps the resource of line 9"},
    {"a stack of mineral fields that hold minerals",
     insertLine(10, "unit Resource_Mineral_Field 6 0 1500"), 10,
     "the resource overlaps the resource of line 9"},
    {"a carriage return in the name", replaceLine(3, "name Tiny\rTest"), 3,
     "the name holds a carriage return or a NUL byte: 'Tiny\\x0dTest'"},
    {"a NUL in the file name", replaceLine(4, std::string("file (2)Tiny\0.scx", 17)), 4,
     "the file name holds a carriage return or a NUL byte: '(2)Tiny\\x00.scx'"},
    {"bytes of 0x80 and above in an echoed line", replaceLine(6, "size 8 \xc3\xa9"), 6,
     "bad number '\\xc3\\xa9' for the height"},
    {"a mineral leaving the map", replaceLine(9, "unit Resource_Mineral_Field 7 0 1500"), 9,
     "resource lies outside the map"},
    {"a geyser leaving the map", replaceLine(10, "unit Resource_Vespene_Geyser 4 3 5000"), 10,
     "resource lies outside the map"},
    {"a negative amount", replaceLine(9, "unit Resource_Mineral_Field 6 0 -1"), 9,
     "amount must not be negative"},
    {"an unknown resource type", replaceLine(9, "unit Protoss_Zealot 6 0 1500"), 9,
     "unknown resource type 'Protoss_Zealot'"},
    {"a unit without amount", replaceLine(9, "unit Resource_Mineral_Field 6 0"), 9,
     "expected 'unit <TypeName> <tx> <ty> <amount>'"},
    {"text after walk", replaceLine(11, "walk 32"), 11, "unexpected text after 'walk'"},
    {"no walk line", eraseLine(11), 11, "missing key 'unit' or 'walk' before a grid row"},
    {"a walk row missing", eraseLine(12), 27, "walk grid has 15 rows, expected 16"},
    {"a walk row too many", insertLine(28, std::string(32, '1')), 28, "more grid rows"},
    {"a short walk row", replaceLine(13, kShortRow), 13,
     "walk row 1 has 31 characters, expected 32"},
    {"a long build row", replaceLine(30, "111111111"), 30, "build row 1 has 9 characters"},
    {"a wrong walk character", replaceLine(14, "11111211111111111111111111111111"), 14,
     "walk row 2, column 5: '2' is neither '0' nor '1'"},
    {"a blank in a build row", replaceLine(31, "0101 101"), 31, "build row 2, column 4: ' '"},
    {"a control character in a build row", replaceLine(31, "0101\x01" "101"), 31, "'\\x01'"},
    {"the build grid missing", keepLines(27), 28, "missing 'build'"},
    {"a build row missing", eraseLine(32), 32, "build grid has 3 rows, expected 4"},
    {"the end missing", keepLines(32), 33, "missing 'end'"},
    {"another word for end", replaceLine(33, "ende"), 33, "expected 'end', found 'ende'"},
    {"text after end", insertLine(34, "walk"), 34, "unexpected text after 'end'"},
    {"a grid row after end", insertLine(34, "00000000"), 34, "unexpected text after 'end'"},
};

TEST(MapReader, RefusesEachBrokenTextNamingTheFileAndLine) {
  for (const BrokenText& broken : kBrokenTexts) {
    SCOPED_TRACE(broken.what);
    auto lines = tinyMapLines();
    broken.edit(lines);
    // A parse that returns counts as a failure; an exception other than MapFormatError escapes and
    // fails the test as well.
    try {
      parseText(joinLines(lines));
      ADD_FAILURE() << "accepted";
    } catch (const MapFormatError& error) {
      const std::string message = error.what();
      const std::string prefix = "tiny.map:" + std::to_string(broken.line) + ": ";
      // rfind(prefix, 0) == 0 checks that the message starts with the prefix, such as tiny.map:6:
      // .
      EXPECT_EQ(message.rfind(prefix, 0), 0u) << message;
      EXPECT_NE(message.find(broken.fragment), std::string::npos) << message;
    }
  }
}

TEST(MapReader, AcceptsCommentsAnywhereCrlfBlanksAndUpperCaseHashes) {
  const MapData plain = parseText(joinLines(tinyMapLines()));
  const std::vector<std::pair<const char*, std::function<std::string()>>> variants = {
      {"CRLF line ends", [] { return joinLines(tinyMapLines(), "\r\n"); }},
      {"no newline after end",
       [] {
         std::string text = joinLines(tinyMapLines());
         text.pop_back();
         return text;
       }},
      {"comments before format, among keys, in grids and after end",
       [] {
         auto lines = tinyMapLines();
         // Inserting from the highest line down keeps each number pointing at the original line,
         // since an insert only shifts later lines; 34 lands after end and 1 before format.
         for (int line : {34, 31, 29, 20, 12, 9, 7, 1}) {
           lines.insert(lines.begin() + (line - 1), "# note " + std::to_string(line));
         }
         return joinLines(lines);
       }},
      {"blank lines after end", [] { return joinLines(tinyMapLines()) + "\n  \n\t\n"; }},
      {"tabs and runs of blanks between words",
       [] {
         auto lines = tinyMapLines();
         lines[5] = "size\t8   4 ";
         lines[9] = "unit  Resource_Vespene_Geyser\t4 2\t5000";
         lines[10] = "walk ";
         return joinLines(lines);
       }},
      {"an upper-case hash",
       [] {
         auto lines = tinyMapLines();
         lines[4] = "hash 0A1B2C3D";
         return joinLines(lines);
       }},
      {"a byte order mark", [] { return "\xEF\xBB\xBF" + joinLines(tinyMapLines()); }},
  };
  for (const auto& [what, text] : variants) {
    SCOPED_TRACE(what);
    MapData map;
    ASSERT_NO_THROW(map = parseText(text()));
    expectSameMap(map, plain);
  }
}

TEST(MapReader, NameAndFileAreTheRestOfTheirLines) {
  auto lines = tinyMapLines();
  // Only the single blank after the key separates: the rest of the line, further blanks, '#' and
  // the trailing blank included, is the value, and a bare key gives an empty one.
  lines[2] = "name  Two  Blanks # not a comment ";
  lines[3] = "file";
  const MapData map = parseText(joinLines(lines));
  EXPECT_EQ(map.name, " Two  Blanks # not a comment ");
  EXPECT_EQ(map.fileName, "");
}

TEST(MapReader, AFileThatCannotBeOpenedIsRefusedByName) {
  const std::string missing = kRealMapsDir + "/no-such-map.map";
  // Both a missing file and a directory must fail with a MapFormatError whose message starts with
  // the path.
  for (const std::string& path : {missing, kRealMapsDir}) {
    SCOPED_TRACE(path);
    try {
      MapData::read(path);
      ADD_FAILURE() << "accepted";
    } catch (const MapFormatError& error) {
      EXPECT_EQ(std::string(error.what()).rfind(path + ": ", 0), 0u) << error.what();
    }
  }
}

TEST(MapReader, MineralFieldsWithoutMineralsMayStandOnOneAnother) {
  auto lines = tinyMapLines();
  // Inserted before the geyser line, two empty mineral fields on tile (0, 3), clear of the depot's
  // rows 0-2, are both kept.
  lines.insert(lines.begin() + 9, {"unit Resource_Mineral_Field 0 3 0", "unit Resource_Mineral_Field 0 3 0"});
  const MapData map = parseText(joinLines(lines));
  ASSERT_EQ(map.resources.size(), 4u);
  EXPECT_EQ(map.resources[1].tile, map.resources[2].tile);
}

// The message of the MapFormatError that reading `path` throws; empty when it reads.
std::string readError(const std::string& path) {
  // Only MapFormatError is caught; any other exception fails the calling test.
  try {
    MapData::read(path);
  } catch (const MapFormatError& error) {
    return error.what();
  }
  return {};
}

TEST(MapReader, RefusesWhatIsNotARegularFileOfAMapsSizeBeforeReadingIt) {
  testing_support::TempDirectory directory;
#if !defined(_WIN32)
  const std::string fifo = (directory.path() / "fifo.map").string();
  // A FIFO with no writer blocks an open for reading, so the reader has to refuse it by its file
  // type before opening.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string device = "/dev/zero";
#else
  const std::string device = "NUL";
#endif
  const std::string large = (directory.path() / "large.map").string();
  // A map followed by a comment that takes it past the limit.
  const std::string tiny = joinLines(tinyMapLines());
  // The tiny map, '# ', the filler and a newline make kMaxFileBytes + 3 bytes, which the expected
  // message reports.
  testing_support::writeFile(large, tiny + "# " + std::string(MapData::kMaxFileBytes - tiny.size(), 'x') + "\n");
  const struct {
    std::string path;
    std::string message;
  } cases[] = {
#if !defined(_WIN32)
      {fifo, fifo + ": not a regular file, cannot read it as a map"},  // no writer: would block
#endif
      {device, device + ": not a regular file, cannot read it as a map"},
      {large, large + ": " + std::to_string(MapData::kMaxFileBytes + 3) + " bytes, more than a map file holds (" +
                  std::to_string(MapData::kMaxFileBytes) + ")"},
      {kRealMapsDir, kRealMapsDir + ": cannot read a directory as a map"},
      {(directory.path() / "missing.map").string(),
       (directory.path() / "missing.map").string() + ": cannot open the map file: " + testing_support::noSuchFileReason()},
#if !defined(_WIN32)
      {"", ": cannot open the map file: No such file or directory"},
#endif
  };
  // An empty path fails as a missing file, so its message starts with ': '; readError returns an
  // empty string for a map that reads.
  for (const auto& c : cases) EXPECT_EQ(readError(c.path), c.message);
  // Just within the limit, it reads.
  testing_support::writeFile(large, tiny + "# " + std::string(MapData::kMaxFileBytes - tiny.size() - 3, 'x') + "\n");
  EXPECT_EQ(readError(large), "");
}

TEST(MapReader, ReadsNoMoreOfAStreamThanAMapTextHolds) {
  // A stream that never ends, as /dev/zero is.
  struct Endless : std::streambuf {
    char zeros[4096] = {};
    std::size_t handedOut = 0;
    int_type underflow() override {
      handedOut += sizeof zeros;
      setg(zeros, zeros, zeros + sizeof zeros);
      return 0;
    }
  } endless;
  std::istream in(&endless);
  try {
    MapData::parse(in, "endless");
    ADD_FAILURE() << "accepted";
  } catch (const MapFormatError& error) {
    EXPECT_EQ(std::string(error.what()),
              "endless: more than " + std::to_string(MapData::kMaxFileBytes) + " bytes, more than a map text holds");
  }
  // The reader may run past the limit only by a bounded read-ahead of 2^17 bytes, so it must stop
  // long before the stream would end.
  EXPECT_LE(endless.handedOut, MapData::kMaxFileBytes + (std::size_t(1) << 17));
}

// ---------------------------------------------------------------------------------------------
// Writing

// 11 x 5 tiles: depots at (0, 0) and (7, 2), a geyser between them at the top, two mineral
// fields at the bottom.
MapData patternedMap() {
  // Depots cover 0-3 by 0-2 and 7-10 by 2-4, the geyser 4-7 by 0-1, and the minerals 5-6 and 0-1
  // of row 4, so the unbroken map has no overlap.
  MapData map = MapData::grid(11, 5);
  // The name holds bytes above 0x7f, '#', a control byte, a tab and a trailing blank, and the file
  // name a leading blank; all must survive a write and a parse.
  map.name = "Ünïcode # name \x01\t ";
  map.fileName = " (2)Patterned.scm";
  map.hash = 0xdeadbeefu;
  map.startLocations = {{0, 0}, {7, 2}};
  map.resources = {{UnitTypes::Resource_Mineral_Field, {5, 4}, 0},
                   {UnitTypes::Resource_Vespene_Geyser, {4, 0}, 5000},
                   {UnitTypes::Resource_Mineral_Field, {0, 4}, 1234567}};
  // A linear congruential generator with a fixed seed fills both grids with the same 0/1 pattern
  // on every run; bit 16 of the state sets each cell.
  unsigned state = 12345;
  for (auto& cell : map.walkable) {
    state = state * 1103515245u + 12345u;
    cell = (state >> 16) & 1;
  }
  for (auto& cell : map.buildable) {
    state = state * 1103515245u + 12345u;
    cell = (state >> 16) & 1;
  }
  return map;
}

TEST(MapWriter, ParsingWhatWasWrittenGivesTheSameMap) {
  MapData plain = MapData::grid(4, 3);
  plain.startLocations = {{0, 0}};
  MapData unnamed = plain;
  unnamed.name = "";
  const std::vector<MapData> maps = {patternedMap(), plain, unnamed,
                                     MapData::read(kRealMapsDir + "/tau-cross.map")};
  for (const MapData& map : maps) {
    SCOPED_TRACE(map.name);
    const std::string text = writtenText(map);
    const MapData back = parseText(text, "written.map");
    expectSameMap(back, map);
    // Writing the parsed map again must give the same text, so text is stable after one round
    // trip.
    EXPECT_EQ(writtenText(back), text);
  }
}

TEST(MapWriter, RefusesAMapItCouldNotReadBackAndWritesNothing) {
  // Depot (8, 2) ends at column 12 on an 11-wide map, (3, 2) shares tile (3, 2) with the depot at
  // (0, 0), a mineral at (7, 4) lies in the depot at (7, 2), one at (6, 1) lies on the geyser, and
  // the geyser at (8, 0) ends at column 12.
  const std::vector<std::pair<const char*, std::function<void(MapData&)>>> breaks = {
      {"a line break in the name", [](MapData& m) { m.name = "two\nlines"; }},
      {"a carriage return in the file name", [](MapData& m) { m.fileName = "x.scm\r"; }},
      {"a bare carriage return in the name", [](MapData& m) { m.name = "a\rb"; }},
      {"a NUL in the name", [](MapData& m) { m.name = std::string("a\0b", 3); }},
      {"a zero width", [](MapData& m) { m.width = 0; }},
      {"a walk grid too short", [](MapData& m) { m.walkable.pop_back(); }},
      {"a build grid too long", [](MapData& m) { m.buildable.push_back(1); }},
      {"a walk cell of 2", [](MapData& m) { m.walkable[3] = 2; }},
      {"a start whose depot leaves the map", [](MapData& m) { m.startLocations[1] = {8, 2}; }},
      {"no start location", [](MapData& m) { m.startLocations.clear(); }},
      {"a duplicate start location", [](MapData& m) { m.startLocations[1] = {0, 0}; }},
      {"depots that overlap", [](MapData& m) { m.startLocations[1] = {3, 2}; }},
      {"a mineral on a depot", [](MapData& m) { m.resources[0].tile = {7, 4}; }},
      {"a mineral on the geyser", [](MapData& m) { m.resources[2].tile = {6, 1}; }},
      {"a resource of another type",
       [](MapData& m) { m.resources[0].type = UnitTypes::Protoss_Zealot; }},
      {"a geyser leaving the map", [](MapData& m) { m.resources[1].tile = {8, 0}; }},
      {"a negative amount", [](MapData& m) { m.resources[2].amount = -1; }},
  };
  for (const auto& [what, breakIt] : breaks) {
    SCOPED_TRACE(what);
    MapData map = patternedMap();
    breakIt(map);
    std::ostringstream out;
    EXPECT_THROW(map.write(out), std::invalid_argument);
    // The map is checked before any byte goes out, so a refused map leaves the stream empty.
    EXPECT_TRUE(out.str().empty());
  }
}

TEST(MapGrid, IsAllWalkableAndBuildableWithoutStartsOrResources) {
  const MapData map = MapData::grid(5, 3);
  EXPECT_EQ(map.name, "grid");
  EXPECT_EQ(map.width, 5);
  EXPECT_EQ(map.height, 3);
  // A 5 x 3 grid has 20 x 12 = 240 walk cells and 15 build cells, all 1; (19, 11) is the last walk
  // cell and (20, 11) is past the edge.
  EXPECT_EQ(map.walkable, std::vector<std::uint8_t>(20 * 12, 1));
  EXPECT_EQ(map.buildable, std::vector<std::uint8_t>(15, 1));
  EXPECT_TRUE(map.startLocations.empty());
  EXPECT_TRUE(map.resources.empty());
  EXPECT_TRUE(map.isWalkable(19, 11));
  EXPECT_FALSE(map.isWalkable(20, 11));
  EXPECT_FALSE(map.isBuildable(0, -1));
  EXPECT_THROW(MapData::grid(0, 3), std::invalid_argument);
  EXPECT_THROW(MapData::grid(3, -1), std::invalid_argument);
}

// ---------------------------------------------------------------------------------------------
// The bundled map

class BundledMap : public ::testing::Test {
protected:
  // The bundled map is read once for the whole suite and shared by every test; map() is only valid
  // between these two hooks.
  static void SetUpTestSuite() { map_ = new MapData(MapData::read(kBundledMapPath)); }
  static void TearDownTestSuite() {
    delete map_;
    map_ = nullptr;
  }
  static const MapData& map() { return *map_; }

  static inline MapData* map_ = nullptr;
};

// Distance between footprint centres in tiles: a depot at (0, 0) centres at (2, 1.5), a mineral at
// (6, 0) at (7, 0.5), and hypot(5, 1) is about 5.10.
double centreDistanceTiles(TilePosition a, int aw, int ah, TilePosition b, int bw, int bh) {
  return std::hypot((a.x + aw / 2.0) - (b.x + bw / 2.0), (a.y + ah / 2.0) - (b.y + bh / 2.0));
}

bool depotFootprintIsBuildable(const MapData& map, TilePosition depot) {
  for (int y = depot.y; y < depot.y + kDepotHeight; ++y) {
    for (int x = depot.x; x < depot.x + kDepotWidth; ++x) {
      if (!map.isBuildable(x, y)) return false;
    }
  }
  return true;
}

// Grows the depot rectangle by kDepotClearance on each side into a half-open box and fails if any
// resource footprint overlaps it; for a depot at (10, 10) the box spans x 7-16 and y 7-15, so a
// mineral at (16, 10) touches it.
bool resourcesKeepClearOf(const MapData& map, TilePosition depot) {
  const int left = depot.x - kDepotClearance;
  const int right = depot.x + kDepotWidth + kDepotClearance;
  const int top = depot.y - kDepotClearance;
  const int bottom = depot.y + kDepotHeight + kDepotClearance;
  for (const MapResource& r : map.resources) {
    if (r.tile.x < right && r.tile.x + r.type.tileWidth() > left && r.tile.y < bottom &&
        r.tile.y + r.type.tileHeight() > top) {
      return false;
    }
  }
  return true;
}

struct Pair {
  int x, y;
};

// Walk tiles reachable from `from` over tiles that `open` allows, 4-neighbour steps.
std::vector<std::uint8_t> reachable(int columns, int rows, Pair from,
                                    const std::function<bool(int, int)>& open) {
  // Cells are marked when queued, not when popped, so each enters the queue at most once; a closed
  // start gives an all-zero result.
  std::vector<std::uint8_t> seen(std::size_t(columns) * rows, 0);
  if (!open(from.x, from.y)) return seen;
  std::queue<Pair> frontier;
  frontier.push(from);
  seen[std::size_t(from.y) * columns + from.x] = 1;
  while (!frontier.empty()) {
    const Pair p = frontier.front();
    frontier.pop();
    for (const Pair& d : {Pair{1, 0}, Pair{-1, 0}, Pair{0, 1}, Pair{0, -1}}) {
      const int x = p.x + d.x;
      const int y = p.y + d.y;
      if (x < 0 || y < 0 || x >= columns || y >= rows) continue;
      auto& mark = seen[std::size_t(y) * columns + x];
      if (mark || !open(x, y)) continue;
      mark = 1;
      frontier.push({x, y});
    }
  }
  return seen;
}

Pair depotCentreWalk(TilePosition depot) {
  // The walk cell at the depot's centre: 4 walk cells per tile plus half of the depot's 16 by 12
  // walk cells, so a depot at (2, 3) gives (16, 18).
  return {depot.x * 4 + kDepotWidth * 2, depot.y * 4 + kDepotHeight * 2};
}

// For every walk tile, the number of 8-neighbour steps to the nearest unwalkable walk tile or
// the map's edge (1 next to an obstacle, 0 on one).
std::vector<int> clearanceWalk(const MapData& map) {
  const int columns = map.width * 4;
  const int rows = map.height * 4;
  // -1 marks cells not yet reached; any other value is final once set.
  std::vector<int> clearance(std::size_t(columns) * rows, -1);
  std::queue<Pair> frontier;
  // obstacles first, then the walkable edge: the queue stays ordered by clearance
  for (int pass = 0; pass < 2; ++pass) {
    for (int y = 0; y < rows; ++y) {
      for (int x = 0; x < columns; ++x) {
        const bool edge = x == 0 || y == 0 || x == columns - 1 || y == rows - 1;
        const bool walkable = map.isWalkable(x, y);
        if ((pass == 0 && !walkable) || (pass == 1 && walkable && edge)) {
          // Pass 0 gives obstacle cells 0 and pass 1 gives walkable border cells 1, as if the area
          // past the edge were an obstacle one step away.
          clearance[std::size_t(y) * columns + x] = pass;
          frontier.push({x, y});
        }
      }
    }
  }
  while (!frontier.empty()) {
    const Pair p = frontier.front();
    frontier.pop();
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        const int x = p.x + dx;
        const int y = p.y + dy;
        if (x < 0 || y < 0 || x >= columns || y >= rows) continue;
        int& c = clearance[std::size_t(y) * columns + x];
        if (c >= 0) continue;
        // Breadth-first from all seeds at once: the first visit comes from a nearest seed, so a
        // cell takes its neighbour's value plus one, and a diagonal step counts as one.
        c = clearance[std::size_t(p.y) * columns + p.x] + 1;
        frontier.push({x, y});
      }
    }
  }
  return clearance;
}

TEST_F(BundledMap, LoadsWithTwoStartLocationsInOppositeCorners) {
  EXPECT_EQ(map().name, "Orvandel Crossing");
  EXPECT_GE(map().width, 96);
  EXPECT_GE(map().height, 96);
  ASSERT_EQ(map().startLocations.size(), 2u);
  const TilePosition a = map().startLocations[0];
  const TilePosition b = map().startLocations[1];
  // The first start must lie in the top-left quarter of the map and the second in the bottom-right
  // quarter.
  EXPECT_TRUE(a.x < map().width / 4 && a.y < map().height / 4);
  EXPECT_TRUE(b.x > map().width * 3 / 4 && b.y > map().height * 3 / 4);
}

TEST_F(BundledMap, GeneratorWritesExactlyTheCommittedFile) {
  // A byte-for-byte comparison of the generator's text with the file on disk; the message says how
  // to regenerate it.
  EXPECT_TRUE(Tools::crossingMapText() == fileText(kBundledMapPath))
      << "regenerate: orvandel-mapgen maps/crossing.map";
  expectSameMap(Tools::makeCrossingMap(), map());
}

TEST_F(BundledMap, HashIsTheFnvHashOfItsGrids) {
  EXPECT_EQ(map().hash, Tools::gridHash(map()));
  MapData changed = map();
  // Flipping one walk cell must change the hash, so the hash depends on the walk grid.
  changed.walkable[12345] ^= 1;
  EXPECT_NE(Tools::gridHash(changed), map().hash);
}

TEST_F(BundledMap, EachStartHasEightMineralsAndAGeyserNearby) {
  for (const TilePosition& start : map().startLocations) {
    int minerals = 0;
    int geysers = 0;
    for (const MapResource& r : map().resources) {
      const double distance = centreDistanceTiles(start, kDepotWidth, kDepotHeight, r.tile,
                                                  r.type.tileWidth(), r.type.tileHeight());
      // Only resources whose centre lies within 12 tiles of the depot's centre count, and only at
      // amounts of 1500 and 5000.
      if (distance > 12) continue;
      if (r.type == UnitTypes::Resource_Mineral_Field && r.amount == 1500) ++minerals;
      if (r.type == UnitTypes::Resource_Vespene_Geyser && r.amount == 5000) ++geysers;
    }
    EXPECT_GE(minerals, 8) << start.x << "," << start.y;
    EXPECT_GE(geysers, 1) << start.x << "," << start.y;
  }
}

TEST_F(BundledMap, EveryDepotSpotIsBuildableAndThreeTilesClearOfResources) {
  std::vector<TilePosition> depots = map().startLocations;
  // The two starts plus the generator's expansion depots, six spots in all.
  for (const TilePosition& depot : Tools::crossingExpansionDepots()) depots.push_back(depot);
  EXPECT_EQ(depots.size(), 6u);
  for (const TilePosition& depot : depots) {
    SCOPED_TRACE(std::to_string(depot.x) + "," + std::to_string(depot.y));
    EXPECT_TRUE(depotFootprintIsBuildable(map(), depot));
    EXPECT_TRUE(resourcesKeepClearOf(map(), depot));
    int minerals = 0;
    for (const MapResource& r : map().resources) {
      // Mineral fields are taken as 2 x 1 tiles here instead of asking the type.
      minerals += r.type == UnitTypes::Resource_Mineral_Field &&
                  centreDistanceTiles(depot, kDepotWidth, kDepotHeight, r.tile, 2, 1) <= 12;
    }
    EXPECT_GE(minerals, 7);
  }
}

TEST_F(BundledMap, ABuildTileIsBuildableOnlyWhenAllItsWalkTilesAreWalkable) {
  int buildable = 0;
  int walkableOnly = 0;
  for (int ty = 0; ty < map().height; ++ty) {
    for (int tx = 0; tx < map().width; ++tx) {
      bool allWalkable = true;
      // i runs over the 16 walk cells of tile (tx, ty): i % 4 is the column and i / 4 the row
      // within it.
      for (int i = 0; i < 16; ++i) allWalkable &= map().isWalkable(tx * 4 + i % 4, ty * 4 + i / 4);
      if (map().isBuildable(tx, ty)) {
        ++buildable;
        EXPECT_TRUE(allWalkable) << tx << "," << ty;
      } else if (allWalkable) {
        ++walkableOnly;
      }
    }
  }
  EXPECT_GT(buildable, map().width * map().height / 2);
  EXPECT_GT(walkableOnly, 0);  // the ramps
}

TEST_F(BundledMap, IsTheSameSeenFromEitherStart) {
  const int columns = map().width * 4;
  const int rows = map().height * 4;
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < columns; ++x) {
      // Each cell must match the one rotated half a turn about the map's centre, so both players
      // face the same ground.
      ASSERT_EQ(map().isWalkable(x, y), map().isWalkable(columns - 1 - x, rows - 1 - y));
    }
  }
  for (int y = 0; y < map().height; ++y) {
    for (int x = 0; x < map().width; ++x) {
      ASSERT_EQ(map().isBuildable(x, y),
                map().isBuildable(map().width - 1 - x, map().height - 1 - y));
    }
  }
}

TEST_F(BundledMap, BothStartsAreJoinedByWalkableGround) {
  const Pair from = depotCentreWalk(map().startLocations[0]);
  const Pair to = depotCentreWalk(map().startLocations[1]);
  const int columns = map().width * 4;
  const auto seen = reachable(columns, map().height * 4, from,
                              [&](int x, int y) { return map().isWalkable(x, y); });
  EXPECT_TRUE(seen[std::size_t(to.y) * columns + to.x]);
}

// Leaving a main needs ground that cannot be built on: its ramp.
TEST_F(BundledMap, BuildableGroundAloneDoesNotJoinTheStarts) {
  const Pair from = depotCentreWalk(map().startLocations[0]);
  const Pair to = depotCentreWalk(map().startLocations[1]);
  const int columns = map().width * 4;
  // A walk cell is open only when its build tile is buildable; the starts must not join this way,
  // so every path needs unbuildable ground.
  const auto seen = reachable(columns, map().height * 4, from,
                              [&](int x, int y) { return map().isBuildable(x / 4, y / 4); });
  EXPECT_FALSE(seen[std::size_t(to.y) * columns + to.x]);
}

// The widest way between the starts: the largest clearance c such that the starts stay joined
// over walk tiles of clearance >= c. A narrow passage on every path keeps it small.
TEST_F(BundledMap, EveryPathBetweenTheStartsPassesANarrowPassage) {
  const Pair from = depotCentreWalk(map().startLocations[0]);
  const Pair to = depotCentreWalk(map().startLocations[1]);
  const int columns = map().width * 4;
  const int rows = map().height * 4;
  const auto clearance = clearanceWalk(map());
  int widest = 0;
  // Raises the required clearance one step at a time until the starts part; no clearance can
  // exceed the larger grid side, which bounds the loop.
  for (int c = 1; c <= std::max(columns, rows); ++c) {
    const auto seen = reachable(columns, rows, from, [&](int x, int y) {
      return clearance[std::size_t(y) * columns + x] >= c;
    });
    if (!seen[std::size_t(to.y) * columns + to.x]) break;
    widest = c;
  }
  EXPECT_GE(widest, 2);  // room for a unit to pass
  EXPECT_LE(widest, 8);  // no path keeps more than 2 build tiles from the walls
}

}  // namespace
