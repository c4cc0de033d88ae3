// The data file against hostile input and broken runs: a file that declares more base
// locations than the map's mineral clusters allow is refused before anything is made for it,
// and the temporary files of games killed while saving are removed by the next save.

#include <gtest/gtest.h>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#define NOGDI  // its Polygon would hide the terrain's
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/CapturedGame.h"
#include "support/TerrainResetChecks.h"
#include "support/TestGame.h"
#include "terrain/ResultArena.h"
#include "terrain/DataFileChecks.h"
#include "terrain/Terrain.h"
#include "terrain/TerrainDataFile.h"
#include "terrain/TerrainState.h"
#include "util/TheGame.h"

using testing_support::CapturedGame;
using testing_support::expectNoTerrainResults;
using testing_support::readFile;
using testing_support::TempDirectory;
using testing_support::writeFile;
using namespace ZEMT;
namespace fs = std::filesystem;

namespace {

constexpr int kSide = 256;

// A legal map of the largest size whose top rows are packed with mineral fields, side by side
// (one cluster of them all), with two start locations below them.
Sim::MapData packedFields(int fields) {
  Sim::MapData map = Sim::MapData::grid(kSide, kSide);
  map.name = "Packed Fields";
  map.startLocations = {{20, 240}, {200, 240}};
  for (int placed = 0; placed < fields; ++placed) {
    map.resources.push_back(
        {BWAPI::UnitTypes::Resource_Mineral_Field, {2 * (placed % (kSide / 2)), placed / (kSide / 2)}, 1500});
  }
  return map;
}

// A data file of the current version for a 256 x 256 map declaring `bases` base locations,
// each record complete, with every distance 0: as large as the count makes it.
std::string declaringBases(int bases) {
  std::string text = "5\n0\n" + std::to_string(bases) + "\n0\n0\n" + std::to_string(kSide) + "\n" +
                     std::to_string(kSide) + "\n";
  std::string distances;
  for (int b = 0; b < 2 * bases; ++b) distances += "0\n";
  for (int b = 0; b < bases; ++b) text += std::to_string(b) + "\n64\n48\n0\n0\n-1\n" + distances + "0\n0\n";
  for (int cell = 0; cell < 4 * kSide * kSide; ++cell) text += "-1\n";
  return text;
}

}  // namespace

// The file of the issue: on a valid map with 16,384 mineral fields, 4,000 base locations in
// 65 MB peaked at 2.1 GB and 8 to 16 s before it was refused; 2,000 on a map with 8,192
// fields at 544 MB. Each base location's distances to all others were made before the map was
// asked whether it could hold them.
TEST(TerrainDataFileBounds, ACountOfBaseLocationsTheClustersCannotHoldIsRefusedAtTheHeader) {
  const struct {
    int fields;
    int bases;
    std::string reason;
  } cases[] = {
      {16384, 4000, "the base-location count 4000 is more than the 1 that the map's mineral clusters allow"},
      {8192, 2000, "the base-location count 2000 is more than the 1 that the map's mineral clusters allow"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bases);
    CapturedGame host(packedFields(c.fields));
    ASSERT_EQ(clusterMinerals.size(), std::size_t(c.fields));
    EXPECT_EQ(dataFileLimits().baseLocations, c.fields / 4) << "the resources alone allow it";
    const std::string text = declaringBases(c.bases);
    writeFile(host.dataPath(), text);
    std::string problem;
    EXPECT_FALSE(loadTerrainData(host.dataPath().string(), &problem));
    EXPECT_EQ(problem, host.dataPath().string() + ":3: " + c.reason);
    EXPECT_EQ(resultArena().liveBlocks(), 0u) << "no object was made";

    // The header alone tells: the rest of the file is not read for it.
    writeFile(host.dataPath(), text.substr(0, text.find("\n0\n0\n256\n") + 1));
    EXPECT_FALSE(loadTerrainData(host.dataPath().string(), &problem));
    EXPECT_EQ(problem, host.dataPath().string() + ":3: " + c.reason);
  }
}

TEST(TerrainDataFileBounds, TheMapsOwnManyBaseLocationsStillLoad) {
  // 625 walled cells, a base location in each: more than a file may hold without the clusters
  // being counted.
  Sim::MapData map = Sim::MapData::grid(kSide, kSide);
  for (int cell = 0; cell < 10; ++cell) {
    for (int i = 0; i < 4 * kSide; ++i) {
      for (int k = 0; k < 4; ++k) {
        map.walkable[std::size_t(4 * 25 * cell + k) * 4 * kSide + std::size_t(i)] = 0;
        map.walkable[std::size_t(i) * 4 * kSide + std::size_t(4 * 25 * cell + k)] = 0;
      }
    }
    for (int i = 0; i < kSide; ++i) {
      map.buildable[std::size_t(25 * cell) * kSide + std::size_t(i)] = 0;
      map.buildable[std::size_t(i) * kSide + std::size_t(25 * cell)] = 0;
    }
  }
  map.name = "Walled Cells";
  map.startLocations = {{12, 12}, {237, 237}};
  for (int cx = 0; cx < 10; ++cx) {
    for (int cy = 0; cy < 10; ++cy) {
      for (int i = 0; i < 5; ++i) {
        map.resources.push_back({BWAPI::UnitTypes::Resource_Mineral_Field, {25 * cx + 2 + 2 * i, 25 * cy + 2}, 1500});
      }
    }
  }
  CapturedGame host(map);
  loadOrAnalyzeTerrain();
  ASSERT_GT(baseLocations.size(), 64u);
  EXPECT_EQ(possibleBaseLocations(), int(baseLocations.size()));
  std::string problem;
  EXPECT_TRUE(loadTerrainData(host.dataPath().string(), &problem)) << problem;
}

namespace {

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

// Where the outlines of a data file stand (0-based lines): each polygon's point count, hole
// count and the line after its record, and region 0's point count.
struct OutlineLines {
  std::vector<std::size_t> polygonPoints, polygonHoles, polygonEnd;
  std::size_t regionPoints = 0;

  explicit OutlineLines(const std::vector<std::string>& lines) {
    const std::size_t polygons = std::stoul(lines[1]), bases = std::stoul(lines[2]), chokepoints = std::stoul(lines[3]);
    std::size_t at = 7;
    for (std::size_t k = 0; k < polygons; ++k) {
      polygonPoints.push_back(++at);
      at += 1 + 2 * std::stoul(lines[at]);
      polygonHoles.push_back(at);
      const std::size_t holes = std::stoul(lines[at++]);
      for (std::size_t h = 0; h < holes; ++h) at += 1 + 2 * std::stoul(lines[at]);
      polygonEnd.push_back(at);
    }
    at += bases * (8 + 2 * bases) + 10 * chokepoints;
    // A region record starts with its number, then its point count.
    regionPoints = at + 1;
  }
};

}  // namespace

// Files padded with what an analysis never writes, which used to load: 200,000 one-point holes
// (2 MB) in a polygon of a 128 x 128 map's own file stalled its frame 0 for 9 s and every
// later game's again, its points being measured for every tile; 1,000,000 copies of one
// outline point loaded too. An analysis gives its obstacles at most 4,096 sites, the border's
// four among them, and never a hole of one point: such counts are refused where they stand,
// before their points are read, and a hole that is a point repeated where it ends.
TEST(TerrainDataFileBounds, AFilePaddedWithWhatAnAnalysisNeverWritesIsRefusedWhereItStands) {
  CapturedGame host(Sim::MapData::read(testing_support::realMap("andromeda.map")));
  loadOrAnalyzeTerrain();
  const std::vector<std::string> lines = linesOf(readFile(host.dataPath()));
  const OutlineLines at(lines);
  std::size_t withHole = 0;
  while (withHole < at.polygonHoles.size() && lines[at.polygonHoles[withHole]] == "0") ++withHole;
  ASSERT_LT(withHole, at.polygonHoles.size()) << "a polygon with a hole";
  const std::size_t holes = at.polygonHoles[withHole];
  const std::string holeX = lines[holes + 2], holeY = lines[holes + 3];
  ASSERT_EQ(lines[at.regionPoints - 1], "0") << "region 0's number";
  ASSERT_NE(lines[at.regionPoints], "0") << "region 0's outline has points";

  // Copies of a point: its x and y lines, `count` times.
  const auto copies = [](const std::string& x, const std::string& y, std::size_t count) {
    std::vector<std::string> added;
    for (std::size_t i = 0; i < count; ++i) added.insert(added.end(), {x, y});
    return added;
  };
  const auto oneHolePointEach = [&](std::size_t count) {
    std::vector<std::string> added;
    for (std::size_t i = 0; i < count; ++i) added.insert(added.end(), {"1", holeX, holeY});
    return added;
  };
  const auto addAt = [](std::vector<std::string>& changed, std::size_t line, std::size_t more,
                        const std::vector<std::string>& added, std::size_t at) {
    changed[line] = std::to_string(std::stoul(changed[line]) + more);
    changed.insert(changed.begin() + std::ptrdiff_t(at), added.begin(), added.end());
  };
  const std::size_t afterHoles = at.polygonEnd[withHole];
  const struct {
    const char* what;
    std::function<void(std::vector<std::string>&)> pad;
    std::size_t line;  // 0-based line named in the reason
    std::string reason;
  } cases[] = {
      {"200,000 one-point holes",
       [&](std::vector<std::string>& l) { addAt(l, holes, 200000, oneHolePointEach(200000), afterHoles); }, holes,
       "the hole count " + std::to_string(std::stoul(lines[holes]) + 200000) +
           " takes the obstacle outlines past the 4092 points an analysis writes"},
      {"one one-point hole",
       [&](std::vector<std::string>& l) { addAt(l, holes, 1, oneHolePointEach(1), afterHoles); }, afterHoles,
       "the hole's point count 1 is too few for an outline"},
      {"a hole of one point twice",
       [&](std::vector<std::string>& l) {
         std::vector<std::string> hole = {"2"};
         for (const std::string& line : copies(holeX, holeY, 2)) hole.push_back(line);
         addAt(l, holes, 1, hole, afterHoles);
       },
       afterHoles + 4, "the hole's points all coincide"},
      {"1,000,000 copies of an outline point",
       [&](std::vector<std::string>& l) {
         addAt(l, at.polygonPoints[0], 1000000, copies(l[at.polygonPoints[0] + 1], l[at.polygonPoints[0] + 2], 1000000),
               at.polygonPoints[0] + 1);
       },
       at.polygonPoints[0],
       "the polygon's point count " + std::to_string(std::stoul(lines[at.polygonPoints[0]]) + 1000000) +
           " takes the obstacle outlines past the 4092 points an analysis writes"},
      {"70,000 copies of a region's point",
       [&](std::vector<std::string>& l) {
         addAt(l, at.regionPoints, 70000, copies(l[at.regionPoints + 1], l[at.regionPoints + 2], 70000),
               at.regionPoints + 1);
       },
       at.regionPoints,
       "the region's point count " + std::to_string(std::stoul(lines[at.regionPoints]) + 70000) +
           " takes the region outlines past the 65536 points an analysis writes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> changed = lines;
    c.pad(changed);
    writeFile(host.dataPath(), textOf(changed));
    std::string problem;
    EXPECT_FALSE(loadTerrainData(host.dataPath().string(), &problem));
    EXPECT_EQ(problem, host.dataPath().string() + ":" + std::to_string(c.line + 1) + ": " + c.reason);
    expectNoTerrainResults();
  }
}

// A game killed between writing its temporary file and renaming it leaves
// "<hash>.data.<pid>.tmp" behind: the next save removes those whose process no longer runs.
TEST(TerrainDataFileSave, RemovesTheTemporaryFilesOfProcessesThatNoLongerRun) {
  CapturedGame host(testing_support::openMapWithTwoStarts());
  const fs::path folder = host.dataPath().parent_path();
  // A process that has ended, and one that still runs.
#if defined(_WIN32)
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  std::wstring command = L"cmd.exe /c exit 0";
  ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                             nullptr, &startup, &process));
  ASSERT_EQ(WaitForSingleObject(process.hProcess, INFINITE), WAIT_OBJECT_0);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  const std::int64_t ended = process.dwProcessId;
  const std::int64_t running = std::int64_t(GetCurrentProcessId());
#else
  const pid_t ended = fork();
  ASSERT_GE(ended, 0);
  if (ended == 0) _exit(0);
  ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
  const pid_t running = getppid();
#endif

  const std::vector<std::string> left = {"123.data." + std::to_string(ended) + ".tmp",
                                         "-2147483648.data." + std::to_string(ended) + ".tmp"};
  const std::vector<std::string> kept = {"123.data." + std::to_string(running) + ".tmp",  // still runs
                                         "123.data.abc.tmp", "notes.tmp", "123.data", ".data." + std::to_string(ended) + ".tmp",
                                         "123.data." + std::to_string(ended) + ".tmp.old"};
  for (const std::string& name : left) writeFile(folder / name, "half a file");
  for (const std::string& name : kept) writeFile(folder / name, "kept");

  loadOrAnalyzeTerrain();
  ASSERT_TRUE(fs::exists(host.dataPath()));
  for (const std::string& name : left) EXPECT_FALSE(fs::exists(folder / name)) << name;
  for (const std::string& name : kept) EXPECT_EQ(readFile(folder / name), "kept") << name;
}
