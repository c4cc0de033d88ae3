// Every data file the analysis writes, its loader takes back: maps whose terrain is cut up on
// purpose (noise, islands, narrow corridors, many small obstacles, long thin walls, a spiral
// wall) are analysed, saved, loaded and saved again, and the two files must be the same. And
// what the loader holds the obstacle outlines to instead: the ground they were traced on.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstddef>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/TestGame.h"
#include "terrain/Polygon.h"
#include "terrain/Terrain.h"
#include "terrain/TerrainDataFile.h"
#include "terrain/TerrainState.h"
#include "tools/GeneratedMaps.h"
#include "util/TheGame.h"

using testing_support::readFile;
using testing_support::TempDirectory;
using testing_support::writeFile;
using Tools::TerrainKind;
using namespace ZEMT;
namespace fs = std::filesystem;

namespace {

struct GeneratedCase {
  TerrainKind kind;
  int side;
  // Millionths (Tools::generatedMap).
  std::uint32_t density;
  std::uint32_t seed;
  // For the kinds drawn as walls.
  Tools::WallPattern walls = {};
};

std::string describe(const GeneratedCase& c) {
  const std::string map =
      std::string(Tools::terrainKindName(c.kind)) + " " + std::to_string(c.side) + " x " + std::to_string(c.side);
  if (Tools::drawnAsWalls(c.kind)) {
    return map + ", spacing " + std::to_string(c.walls.spacing) + ", width " + std::to_string(c.walls.width);
  }
  return map + ", density " + std::to_string(c.density) + " ppm, seed " + std::to_string(c.seed);
}

// Empty when the two texts are alike; otherwise their first differing line, numbered from 1.
std::string firstDifference(const std::string& a, const std::string& b) {
  std::size_t start = 0;
  for (int line = 1;; ++line) {
    const std::size_t endA = a.find('\n', start);
    const std::size_t endB = b.find('\n', start);
    const std::string lineA = a.substr(start, endA == std::string::npos ? std::string::npos : endA - start);
    const std::string lineB = b.substr(start, endB == std::string::npos ? std::string::npos : endB - start);
    if (lineA != lineB || (endA == std::string::npos) != (endB == std::string::npos)) {
      return "line " + std::to_string(line) + ": '" + lineA + "' against '" + lineB + "'";
    }
    if (endA == std::string::npos) return {};
    start = endA + 1;
  }
}

// Analyses the map as a game does, saves, loads the file and saves it again: both files must
// be alike, and the load must take the file without a word.
void expectTheAnalysisRoundTrips(const Sim::MapData& map) {
  TempDirectory directory;
  Sim::GameOptions options;
  options.workDir = directory.path().string();
  Sim::SimGame game(map, options);
  game.start();
  theGame = &game;
  captureMapInfo();
  const fs::path path = directory.path() / terrainDataPath(mapHash);
  loadOrAnalyzeTerrain();
  ASSERT_TRUE(fs::exists(path)) << "the analysis saved its file";
  const std::string analysed = readFile(path);

  std::string problem;
  const bool loaded = loadTerrainData(path.string(), &problem);
  EXPECT_TRUE(loaded) << problem;
  const fs::path again = directory.path() / "again.data";
  if (loaded && saveTerrainData(again.string())) {
    EXPECT_EQ(firstDifference(readFile(again), analysed), "") << "the loaded results are written as they were analysed";
  }
  resetTerrainResults();
  theGame = nullptr;
}

void expectTheAnalysisRoundTrips(const GeneratedCase& c) {
  SCOPED_TRACE(describe(c));
  expectTheAnalysisRoundTrips(Tools::generatedMap(c.kind, c.side, c.density, c.seed, c.walls));
}

constexpr std::uint32_t kPercent = 10000;

}  // namespace

TEST(TerrainRoundTrip, EveryGeneratedMapLoadsTheFileItsAnalysisWrote) {
  const GeneratedCase cases[] = {
      {TerrainKind::Noise, 64, 2 * kPercent, 1},        {TerrainKind::Noise, 64, 5 * kPercent, 2},
      {TerrainKind::Noise, 96, 10 * kPercent, 3},       {TerrainKind::Noise, 64, 20 * kPercent, 4},
      {TerrainKind::Noise, 64, 40 * kPercent, 5},       {TerrainKind::Islands, 96, 20 * kPercent, 1},
      {TerrainKind::Islands, 96, 50 * kPercent, 2},     {TerrainKind::Islands, 64, 80 * kPercent, 3},
      {TerrainKind::Corridors, 96, 50 * kPercent, 1},   {TerrainKind::Corridors, 96, 100 * kPercent, 2},
      {TerrainKind::Corridors, 64, 80 * kPercent, 3},   {TerrainKind::Pillars, 96, 10 * kPercent, 1},
      {TerrainKind::Pillars, 96, 30 * kPercent, 2},     {TerrainKind::Pillars, 64, 50 * kPercent, 3},
      // A thin obstacle at the border that simplifying leaves with two points.
      {TerrainKind::Pillars, 64, 10 * kPercent, 3},
      {TerrainKind::Diagonals, 64, 0, 0, {8, 1}},       {TerrainKind::Diagonals, 96, 0, 0, {13, 2}},
      {TerrainKind::Diagonals, 64, 0, 0, {5, 1}},
      // A region winds round the spiral: its outline covers the wall.
      {TerrainKind::Spiral, 64, 0, 0, {5, 2}},          {TerrainKind::Spiral, 64, 0, 0, {6, 2}},
      {TerrainKind::Spiral, 96, 0, 0, {7, 1}},          {TerrainKind::Spiral, 64, 0, 0, {4, 1}},
  };
  for (const GeneratedCase& c : cases) expectTheAnalysisRoundTrips(c);
}

// The maps whose files were refused at first: noise cut the obstacles finer than the ground
// under them showed, the largest maps leave out obstacles that their regions then cover or
// coarsen them off the ground's edge, and a region's outline covers a spiral wall it winds
// round. And walls across the whole map, whose analysis once took minutes.
TEST(TerrainRoundTrip, TheLargestCutUpMapsLoadTheirFiles) {
  const GeneratedCase cases[] = {
      {TerrainKind::Noise, 128, 5 * kPercent, 1},      {TerrainKind::Noise, 192, 10 * kPercent, 1},
      {TerrainKind::Noise, 256, 10 * kPercent, 1},     {TerrainKind::Noise, 256, 20 * kPercent, 2},
      {TerrainKind::Corridors, 256, 70 * kPercent, 1}, {TerrainKind::Pillars, 256, 50 * kPercent, 1},
      // Chokepoint sides on obstacles coarsened some way off the ground's edge.
      {TerrainKind::Pillars, 256, 60 * kPercent, 1},
      {TerrainKind::Spiral, 256, 0, 0, {5, 2}},        {TerrainKind::Spiral, 256, 0, 0, {6, 1}},
      {TerrainKind::Diagonals, 256, 0, 0, {8, 1}},     {TerrainKind::Diagonals, 256, 0, 0, {16, 1}},
  };
  for (const GeneratedCase& c : cases) expectTheAnalysisRoundTrips(c);
}

// A walkable strip of 4 x 430 walk tiles in an unwalkable sea, away from the cleared bases: a
// hole of the sea's polygon that simplifying leaves with its two ends, the fewest points a hole
// of the analysis has.
TEST(TerrainRoundTrip, AHoleLeftWithTwoPointsLoads) {
  Sim::MapData map = Tools::generatedMap(TerrainKind::Islands, 128, 0, 1);
  const int walkWidth = 4 * map.width;
  for (int y = 250; y < 254; ++y) {
    for (int x = 40; x < 470; ++x) map.walkable[std::size_t(y) * std::size_t(walkWidth) + std::size_t(x)] = 1;
  }
  map.hash = Tools::gridHash(map);
  expectTheAnalysisRoundTrips(map);
  // The hole is there, with two points.
  TempDirectory directory;
  Sim::GameOptions options;
  options.workDir = directory.path().string();
  Sim::SimGame game(map, options);
  game.start();
  theGame = &game;
  captureMapInfo();
  loadOrAnalyzeTerrain();
  std::size_t fewest = SIZE_MAX;
  for (const Polygon* polygon : polygons) {
    for (const Polygon& hole : polygon->holes()) fewest = std::min(fewest, hole.outline().size());
  }
  EXPECT_EQ(fewest, 2u);
  resetTerrainResults();
  theGame = nullptr;
}

namespace {

// The lines of a text, without their line ends.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

std::string textOf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// The first walk tile, in scan order, whose eroded walkability is `walkable` and, with
// `inside`, that of each of its eight neighbours too (none on the map's edge).
BWAPI::Position firstCell(bool walkable, bool inside = false) {
  const auto is = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < walkability.width() && y < walkability.height() &&
           walkability.column(x)[y] == walkable;
  };
  for (int x = 0; x < walkability.width(); ++x) {
    for (int y = 0; y < walkability.height(); ++y) {
      bool found = is(x, y);
      for (int dx = -1; dx <= 1 && found && inside; ++dx) {
        for (int dy = -1; dy <= 1 && found; ++dy) found = is(x + dx, y + dy);
      }
      if (found) return {x, y};
    }
  }
  return {-1, -1};
}

}  // namespace

// Outlines are traced along the edge of the eroded walkability and simplified only by dropping
// points: a file whose obstacle outline runs over open ground or through the inside of an
// obstacle, or whose hole outline over an obstacle or through open ground, was not made for
// this map.
TEST(TerrainDataFileObstacles, AnOutlinePointOnTheWrongGroundIsRefused) {
  TempDirectory directory;
  Sim::GameOptions options;
  options.workDir = directory.path().string();
  Sim::SimGame game(Tools::generatedMap(TerrainKind::Islands, 64, 40 * kPercent, 1), options);
  game.start();
  theGame = &game;
  captureMapInfo();
  const fs::path path = directory.path() / terrainDataPath(mapHash);
  loadOrAnalyzeTerrain();
  const std::vector<std::string> lines = linesOf(readFile(path));
  ASSERT_TRUE(loadTerrainData(path.string()));

  // Walk the polygon records (from line 8) to the first outline point of polygon 0 and to the
  // first hole.
  const std::size_t polygonCount = std::stoul(lines[1]);
  std::size_t at = 7;
  std::size_t firstHolePoint = 0;
  std::size_t holePolygon = 0;
  for (std::size_t k = 0; k < polygonCount; ++k) {
    at += 1;  // the number
    at += 1 + 2 * std::stoul(lines[at]);
    const std::size_t holes = std::stoul(lines[at++]);
    if (holes > 0 && firstHolePoint == 0) {
      firstHolePoint = at + 1;
      holePolygon = k;
    }
    for (std::size_t h = 0; h < holes; ++h) at += 1 + 2 * std::stoul(lines[at]);
  }
  ASSERT_GT(firstHolePoint, 0u) << "the sea holds islands";

  const BWAPI::Position open = firstCell(true);
  const BWAPI::Position rock = firstCell(false);
  const BWAPI::Position inOpen = firstCell(true, true);
  const BWAPI::Position inRock = firstCell(false, true);
  const auto text = [](BWAPI::Position p) { return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")"; };
  const struct {
    std::size_t line;  // 0-based line of the x; y follows
    BWAPI::Position point;
    std::string misfit;
  } cases[] = {
      {9, open,
       "obstacle polygon 0's point (" + std::to_string(open.x) + ", " + std::to_string(open.y) +
           ") lies on walkable ground"},
      {firstHolePoint, rock,
       "obstacle polygon " + std::to_string(holePolygon) + "'s hole's point (" + std::to_string(rock.x) + ", " +
           std::to_string(rock.y) + ") lies on unwalkable ground"},
      {9, inRock, "obstacle polygon 0's point " + text(inRock) + " lies inside unwalkable ground, off its edge"},
      {firstHolePoint, inOpen,
       "obstacle polygon " + std::to_string(holePolygon) + "'s hole's point " + text(inOpen) +
           " lies inside walkable ground, off its edge"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> changed = lines;
    changed[c.line] = std::to_string(c.point.x);
    changed[c.line + 1] = std::to_string(c.point.y);
    writeFile(path, textOf(changed));
    std::string problem;
    EXPECT_FALSE(loadTerrainData(path.string(), &problem));
    EXPECT_EQ(problem, path.string() + ": " + c.misfit);
  }
  resetTerrainResults();
  theGame = nullptr;
}
