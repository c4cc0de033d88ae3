// orvandel-terrain-survey: runs the terrain analysis's steps up to the obstacle polygons on
// maps and prints one table row per map: base locations, obstacle polygons and the time of
// each step. Checks on every map that each start location has a base location within 3 tiles
// (the start offset column shows the largest such distance) and that no two base locations
// share a tile; exits with 1 when a map fails a check or cannot be read.
//
//   orvandel-terrain-survey [map files or directories ...]   (default: the shared maps)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <list>
#include <set>
#include <string>
#include <vector>

#include "sim/MapData.h"
#include "sim/SimGame.h"
#include "terrain/BaseLocation.h"
#include "terrain/ConnectedComponents.h"
#include "terrain/MineralClusters.h"
#include "terrain/ObstaclePolygons.h"
#include "terrain/Polygon.h"
#include "terrain/Terrain.h"
#include "terrain/TerrainState.h"
#include "util/TheGame.h"

namespace fs = std::filesystem;
using namespace ZEMT;

namespace {

// A start location counts as served by a base location this many build tiles from it
// (Chebyshev distance between the two top-left depot tiles).
constexpr int kStartReachTiles = 3;

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point from) {
  return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

struct Row {
  std::string map;
  int width = 0;
  int height = 0;
  int starts = 0;
  int clusters = 0;
  int bases = 0;
  int polygons = 0;
  int holes = 0;
  // The largest distance from a start location to its nearest base location (tiles).
  int startOffset = 0;
  // Milliseconds: clusters, base build map, components, base locations, polygons, filter.
  double ms[6] = {};
  std::string problems;
};

Row survey(const fs::path& path) {
  Row row;
  row.map = path.stem().string();
  Sim::SimGame game(Sim::MapData::read(path.string()));
  theGame = &game;
  captureMapInfo();
  resetTerrainResults();
  row.width = mapWidth;
  row.height = mapHeight;
  row.starts = int(startTiles.size());

  // The pipeline's first steps, in its order.
  std::vector<MineralCluster> clusters;
  Grid2D<bool> baseBuildMap(1, 1);
  Grid2D<ConnectedComponent*> labels(0, 0);
  std::list<ConnectedComponent> components;
  std::vector<Polygon> obstacles;
  Clock::time_point t = Clock::now();
  findMineralClusters(walkability, clusterMinerals, staticGeysers, clusters);
  row.ms[0] = millisecondsSince(t);
  t = Clock::now();
  calculateBaseBuildMap(buildability, clusters, baseBuildMap);
  row.ms[1] = millisecondsSince(t);
  t = Clock::now();
  labelConnectedComponents(walkability, labels, components);
  row.ms[2] = millisecondsSince(t);
  t = Clock::now();
  calculateBaseLocations(walkability, baseBuildMap, clusters, baseLocations);
  row.ms[3] = millisecondsSince(t);
  t = Clock::now();
  extractPolygons(walkability, components, obstacles);
  row.ms[4] = millisecondsSince(t);
  t = Clock::now();
  filterObstaclePolygons(obstacles, walkability.width(), walkability.height());
  for (const Polygon& obstacle : obstacles) addObstaclePolygon(obstacle);
  row.ms[5] = millisecondsSince(t);
  theGame = nullptr;

  row.clusters = int(clusters.size());
  row.bases = int(baseLocations.size());
  row.polygons = int(polygons.size());
  for (const Polygon* polygon : polygons) row.holes += int(polygon->holes().size());

  std::set<BWAPI::TilePosition> tiles;
  for (const BaseLocation* base : baseLocations) {
    if (!tiles.insert(base->getTilePosition()).second) row.problems += " shared-tile";
  }
  for (const BWAPI::TilePosition start : startTiles) {
    int nearest = mapWidth + mapHeight;
    for (const BaseLocation* base : baseLocations) {
      const BWAPI::TilePosition d = base->getTilePosition() - start;
      nearest = std::min(nearest, std::max(std::abs(d.x), std::abs(d.y)));
    }
    row.startOffset = std::max(row.startOffset, nearest);
    if (nearest > kStartReachTiles) {
      row.problems += " start(" + std::to_string(start.x) + "," + std::to_string(start.y) + ")-unserved";
    }
  }
  resetTerrainResults();
  return row;
}

std::vector<fs::path> mapFiles(int argc, char** argv) {
  std::vector<fs::path> roots;
  for (int i = 1; i < argc; ++i) roots.emplace_back(argv[i]);
  if (roots.empty()) roots.emplace_back(fs::path(ORVANDEL_SHARED_DIR) / "maps");
  std::vector<fs::path> files;
  for (const fs::path& root : roots) {
    if (fs::is_directory(root)) {
      std::vector<fs::path> found;
      for (const auto& entry : fs::directory_iterator(root)) {
        if (entry.path().extension() == ".map") found.push_back(entry.path());
      }
      std::sort(found.begin(), found.end());
      files.insert(files.end(), found.begin(), found.end());
    } else {
      files.push_back(root);
    }
  }
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<fs::path> files = mapFiles(argc, argv);
  std::printf(
      "| map | size | starts | start offset | clusters | base locations | obstacle polygons (holes) | "
      "clusters ms | base build map ms | components ms | base locations ms | polygons ms | "
      "filter ms | total ms | checks |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
  int failures = 0;
  for (const fs::path& file : files) {
    try {
      const Row row = survey(file);
      double total = 0.0;
      for (double ms : row.ms) total += ms;
      std::printf(
          "| %s | %dx%d | %d | %d | %d | %d | %d (%d) | %.1f | %.1f | %.1f | %.1f | %.1f | %.1f | %.1f "
          "| %s |\n",
          row.map.c_str(), row.width, row.height, row.starts, row.startOffset, row.clusters, row.bases,
          row.polygons, row.holes, row.ms[0], row.ms[1], row.ms[2], row.ms[3], row.ms[4], row.ms[5], total,
          row.problems.empty() ? "ok" : row.problems.c_str() + 1);
      if (!row.problems.empty()) ++failures;
    } catch (const std::exception& e) {
      theGame = nullptr;
      std::printf("| %s | could not be read: %s |\n", file.stem().string().c_str(), e.what());
      ++failures;
    }
  }
  std::printf("%zu maps, %d failing\n", files.size(), failures);
  return failures == 0 ? 0 : 1;
}
