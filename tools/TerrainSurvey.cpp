// orvandel-terrain-survey: runs the terrain analysis's steps on maps and prints four tables
// with one row per map: base locations, obstacle polygons and the time of each step up to the
// polygon filter; the skeleton's sizes and the time of each of its steps; the region graph's
// nodes, the regions and chokepoints made from it and the time of each of those steps; the
// time of the last steps (result maps, base-location properties) and of the whole analysis.
// Checks on every map that each start location has a base location within 3 tiles (the start
// offset column shows the largest such distance), that no two base locations' depot sites
// overlap and no resource belongs to two base locations, that every Voronoi vertex's radius is
// within 0.1 walk tiles of its distance to the nearest obstacle segment, found by trying them
// all, that removing the skeleton leaves no Voronoi edge and no isolated Voronoi vertex, that
// every chokepoint joins two distinct regions that list it, that no two regions share an
// outline (two region nodes in one face), that every region's outline contains its centre's
// tile or touches it, and that the data file saved of the results loads again; exits with 1
// when a map fails a check or cannot be read.
//
//   orvandel-terrain-survey [--generated] [map files or directories ...]
//   (default: the project's real maps; --generated: the map generator's cut-up maps)

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <list>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "sim/MapData.h"
#include "tests/support/TerrainBaseChecks.h"
#include "tests/support/TerrainRegionChecks.h"
#include "sim/SimGame.h"
#include "terrain/BaseLocation.h"
#include "terrain/ChokepointWalls.h"
#include "terrain/ConnectedComponents.h"
#include "terrain/MineralClusters.h"
#include "terrain/ObstaclePolygons.h"
#include "terrain/Polygon.h"
#include "terrain/RegionGraph.h"
#include "terrain/RegionMerging.h"
#include "terrain/RegionNodes.h"
#include "terrain/RegionImpl.h"
#include "terrain/RegionResults.h"
#include "terrain/ResultMaps.h"
#include "terrain/SegmentDelaunayGraph.h"
#include "terrain/Terrain.h"
#include "terrain/TerrainArrangement.h"
#include "terrain/TerrainDataFile.h"
#include "terrain/TerrainState.h"
#include "terrain/VoronoiEdges.h"
#include "tools/GeneratedMaps.h"
#include "tools/OptionCheck.h"
#include "util/TheGame.h"

namespace fs = std::filesystem;
using namespace ZEMT;

namespace {

// A start location counts as served by a base location this many build tiles from it
// (Chebyshev distance between the two top-left depot tiles).
constexpr int kStartReachTiles = 3;
// Walk tiles: the most a Voronoi vertex's radius may differ from its distance to the nearest
// obstacle segment.
constexpr double kRadiusTolerance = 0.1;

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

  // The skeleton: sites, Voronoi segments, arrangement vertices and edges after the insertion,
  // Voronoi vertices and edges after the pruning, the Voronoi vertices that the arrangement
  // made where pieces cross each other or an obstacle (no recorded radius), and the Voronoi
  // vertices left on an obstacle outline after the pruning.
  int sites = 0;
  int voronoiSegments = 0;
  int vertices = 0;
  int edges = 0;
  int skeletonVertices = 0;
  int skeletonEdges = 0;
  int crossings = 0;
  int onObstacles = 0;
  // The largest difference between a skeleton radius and the brute-force clearance.
  double worstRadiusError = 0.0;
  // Milliseconds: Delaunay graph, Voronoi pieces, arrangement (obstacles and pieces),
  // pruning, removal of the Voronoi edges.
  double skeletonMs[5] = {};

  // The region graph: region and chokepoint nodes after the node passes, then after merging;
  // the regions and chokepoints made.
  int regionNodes = 0;
  int chokepointNodes = 0;
  int regions = 0;
  int chokepoints = 0;
  // Regions with a concave outline that does not reach its centre's tile.
  int concaveCentresOutside = 0;
  // Milliseconds: region nodes, chokepoint nodes, merging, walls, result objects.
  double graphMs[5] = {};

  // Milliseconds: reachability and the per-tile maps, base-location properties.
  double resultMs[2] = {};

  double totalMs() const {
    double total = 0.0;
    for (double ms : this->ms) total += ms;
    for (double ms : skeletonMs) total += ms;
    for (double ms : graphMs) total += ms;
    for (double ms : resultMs) total += ms;
    return total;
  }
};

// The skeleton steps of the pipeline after the polygon filter, timed and checked.
void surveySkeleton(const std::vector<Polygon>& obstacles, Row& row) {
  std::vector<SiteSegment> sites;
  SegmentDelaunayGraph graph;
  std::vector<ExactSegment> segments;
  NearestObstacleMap nearest;
  RadiusMap radii;
  Arrangement arrangement;
  My_observer observer(arrangement);
  RegionGraph regionGraph(arrangement);

  Clock::time_point t = Clock::now();
  insertObstacleSites(obstacles, walkability.width(), walkability.height(), sites, graph);
  row.skeletonMs[0] = millisecondsSince(t);
  t = Clock::now();
  getVoronoiEdges(graph, segments, nearest, radii, obstacles);
  row.skeletonMs[1] = millisecondsSince(t);
  t = Clock::now();
  insertObstacles(arrangement, sites);
  markObstacles(arrangement);
  insertVoronoiSegments(arrangement, segments, obstacles);
  markVoronoi(arrangement);
  row.skeletonMs[2] = millisecondsSince(t);
  row.vertices = int(arrangement.number_of_vertices());
  row.edges = int(arrangement.number_of_edges());
  for (auto v = arrangement.vertices_begin(); v != arrangement.vertices_end(); ++v) {
    if (v->data().kind == kKindVoronoi && radii.find(v->point()) == radii.end()) ++row.crossings;
  }
  t = Clock::now();
  pruneVoronoiGraph(arrangement, radii,
                    [&](const ExactPoint& p) { return graph.clearanceAt(toDouble(p.x()), toDouble(p.y())); });
  row.skeletonMs[3] = millisecondsSince(t);

  row.sites = int(sites.size());
  row.voronoiSegments = int(segments.size());
  for (auto v = arrangement.vertices_begin(); v != arrangement.vertices_end(); ++v) {
    if (v->data().kind != kKindVoronoi) continue;
    ++row.skeletonVertices;
    const Arrangement::Halfedge_around_vertex_const_circulator first = v->incident_halfedges();
    for (auto h = first; !v->is_isolated(); ) {
      if (h->data() == Color::Obstacle) {
        ++row.onObstacles;
        break;
      }
      if (++h == first) break;
    }
    const double clearance = nearestSiteDistance(sites, toDouble(v->point().x()), toDouble(v->point().y()));
    row.worstRadiusError = std::max(row.worstRadiusError, std::abs(v->data().radius - clearance));
  }
  for (auto e = arrangement.edges_begin(); e != arrangement.edges_end(); ++e) {
    if (e->data() == Color::Voronoi) ++row.skeletonEdges;
  }
  if (row.worstRadiusError > kRadiusTolerance) row.problems += " radius-off";

  t = Clock::now();
  identifyRegionNodes(arrangement, regionGraph);
  row.graphMs[0] = millisecondsSince(t);
  t = Clock::now();
  identifyChokepointNodes(regionGraph, radii, nearest,
                          [&](const ExactPoint& p) { return nearestObstacleSides(sites, p); });
  row.graphMs[1] = millisecondsSince(t);
  row.regionNodes = int(regionGraph.regionNodes().size());
  row.chokepointNodes = int(regionGraph.chokepointNodes().size());
  t = Clock::now();
  mergeRegions(regionGraph);
  row.graphMs[2] = millisecondsSince(t);

  t = Clock::now();
  removeVoronoiEdges(arrangement);
  row.skeletonMs[4] = millisecondsSince(t);
  for (auto e = arrangement.edges_begin(); e != arrangement.edges_end(); ++e) {
    if (e->data() == Color::Voronoi) {
      row.problems += " voronoi-edge-left";
      break;
    }
  }
  for (auto v = arrangement.vertices_begin(); v != arrangement.vertices_end(); ++v) {
    if (v->data().kind == kKindVoronoi && v->is_isolated()) {
      row.problems += " voronoi-vertex-left";
      break;
    }
  }

  t = Clock::now();
  insertChokepointWalls(regionGraph, arrangement);
  row.graphMs[3] = millisecondsSince(t);
  t = Clock::now();
  NodeResults results;
  createRegions(regionGraph, results);
  createChokepoints(regionGraph, results);
  linkRegionsToChokepoints(regionGraph, results);
  row.graphMs[4] = millisecondsSince(t);
  row.regions = int(regions.size());
  row.chokepoints = int(chokepoints.size());
  const testing_support::RegionCheck check = testing_support::checkRegionsAndChokepoints();
  row.problems += check.problems;
  row.concaveCentresOutside = check.concaveCentresOutside;
  // Each region's outline holds its node's point.
  for (const auto& [node, region] : results.regionOf) {
    const BWAPI::Position p(int(toDouble(node->point.x()) * 8.0), int(toDouble(node->point.y()) * 8.0));
    if (!region->getPolygon().contains(p)) {
      row.problems += " node-outside";
      break;
    }
  }
}

// Saves the results just made to a file in `directory` and loads it as a later game would:
// the loader's problem with it, or nothing.
std::string fileProblem(const fs::path& directory) {
  const fs::path path = directory / "survey.data";
  std::string problem;
  if (!saveTerrainData(path.string())) {
    problem = " file-not-saved";
  } else if (std::string why; !loadTerrainData(path.string(), &why)) {
    problem = " file-refused(" + why.substr(path.string().size() + 2) + ")";
  }
  fs::remove(path);
  return problem;
}

Row survey(const std::string& name, Sim::MapData map, const fs::path& scratch) {
  Row row;
  row.map = name;
  Sim::SimGame game(std::move(map));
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
  surveySkeleton(obstacles, row);
  t = Clock::now();
  calculateReachabilityAndResultMaps();
  row.resultMs[0] = millisecondsSince(t);
  t = Clock::now();
  calculateBaseLocationProperties(baseLocations);
  row.resultMs[1] = millisecondsSince(t);
  row.problems += testing_support::checkBaseLocations();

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
  // Last, as it replaces the results with those loaded.
  row.problems += fileProblem(scratch);
  theGame = nullptr;
  resetTerrainResults();
  return row;
}

// The generator's maps cut up on purpose (tools/GeneratedMaps.h), one or two of each kind at
// the largest size.
std::vector<std::pair<std::string, Sim::MapData>> generatedMaps() {
  using Tools::TerrainKind;
  constexpr std::uint32_t kPercent = 10000;
  std::vector<std::pair<std::string, Sim::MapData>> maps;
  const auto add = [&](TerrainKind kind, std::uint32_t percent) {
    maps.emplace_back(std::string(Tools::terrainKindName(kind)) + "-256-" + std::to_string(percent),
                      Tools::generatedMap(kind, 256, percent * kPercent, 1));
  };
  const auto addWalls = [&](TerrainKind kind, Tools::WallPattern walls) {
    maps.emplace_back(std::string(Tools::terrainKindName(kind)) + "-256-s" + std::to_string(walls.spacing) + "-w" +
                          std::to_string(walls.width),
                      Tools::generatedWallMap(kind, 256, walls));
  };
  add(TerrainKind::Noise, 10);
  add(TerrainKind::Islands, 50);
  add(TerrainKind::Corridors, 70);
  add(TerrainKind::Pillars, 50);
  addWalls(TerrainKind::Diagonals, {8, 1});
  addWalls(TerrainKind::Diagonals, {16, 2});
  addWalls(TerrainKind::Spiral, {5, 2});
  addWalls(TerrainKind::Spiral, {6, 1});
  return maps;
}

constexpr const char* kUsage =
    "usage: orvandel-terrain-survey [--generated] [MAP-FILE | DIRECTORY]...\n"
    "Runs the terrain analysis's steps on each map (every *.map of a directory; by default the\n"
    "project's real maps; with --generated, the map generator's maps cut up on purpose, one or\n"
    "two of each kind at 256 x 256, besides any maps named), saves the results and loads them\n"
    "as a later game would, and prints tables of their figures and checks; exits with 1 when a\n"
    "map fails a check or cannot be read.\n";

std::vector<fs::path> mapFiles(int argc, char** argv, bool generated) {
  std::vector<fs::path> roots;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) != "--generated") roots.emplace_back(argv[i]);
  }
  if (roots.empty() && !generated) roots.emplace_back(fs::path(ORVANDEL_MAPS_DIR));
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

void printSkeletonTable(const std::vector<Row>& rows) {
  std::printf(
      "\n| map | size | sites | Voronoi segments | arrangement vertices / edges | skeleton vertices / edges | "
      "crossings | on obstacles | worst radius error | graph ms | Voronoi pieces ms | arrangement ms | pruning ms | removal ms | "
      "skeleton ms |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
  for (const Row& row : rows) {
    double total = 0.0;
    for (double ms : row.skeletonMs) total += ms;
    std::printf("| %s | %dx%d | %d | %d | %d / %d | %d / %d | %d | %d | %.3f | %.1f | %.1f | %.1f | %.1f | %.1f | %.1f |\n",
                row.map.c_str(), row.width, row.height, row.sites, row.voronoiSegments, row.vertices, row.edges,
                row.skeletonVertices, row.skeletonEdges, row.crossings, row.onObstacles, row.worstRadiusError, row.skeletonMs[0],
                row.skeletonMs[1], row.skeletonMs[2], row.skeletonMs[3], row.skeletonMs[4], total);
  }
}

}  // namespace

void printRegionTable(const std::vector<Row>& rows) {
  std::printf(
      "\n| map | region / chokepoint nodes | regions | chokepoints | region nodes ms | chokepoint nodes ms | "
      "merging ms | walls ms | result objects ms | these steps ms | concave regions off their centre | checks |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|\n");
  for (const Row& row : rows) {
    double total = 0.0;
    for (double ms : row.graphMs) total += ms;
    std::printf("| %s | %d / %d | %d | %d | %.1f | %.1f | %.1f | %.1f | %.1f | %.1f | %d | %s |\n", row.map.c_str(),
                row.regionNodes, row.chokepointNodes, row.regions, row.chokepoints, row.graphMs[0], row.graphMs[1],
                row.graphMs[2], row.graphMs[3], row.graphMs[4], total, row.concaveCentresOutside,
                row.problems.empty() ? "ok" : row.problems.c_str() + 1);
  }
}

void printResultTable(const std::vector<Row>& rows) {
  std::printf("\n| map | result maps ms | base-location properties ms | whole analysis ms |\n");
  std::printf("|---|---|---|---|\n");
  for (const Row& row : rows) {
    std::printf("| %s | %.1f | %.1f | %.1f |\n", row.map.c_str(), row.resultMs[0], row.resultMs[1], row.totalMs());
  }
}

int main(int argc, char** argv) {
  if (const std::optional<int> status =
          Tools::checkOptions("orvandel-terrain-survey", argc, argv, kUsage, {"--generated"}))
    return *status;
  bool generated = false;
  for (int i = 1; i < argc; ++i) generated = generated || std::string(argv[i]) == "--generated";
  std::string pattern = (fs::temp_directory_path() / "orvandel-terrain-survey-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    std::fprintf(stderr, "orvandel-terrain-survey: cannot make a scratch directory in %s\n",
                 fs::temp_directory_path().string().c_str());
    return 1;
  }
  const fs::path scratch(pattern);
  std::printf(
      "| map | size | starts | start offset | clusters | base locations | obstacle polygons (holes) | "
      "clusters ms | base build map ms | components ms | base locations ms | polygons ms | "
      "filter ms | total ms | checks |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
  int failures = 0;
  std::size_t surveyed = 0;
  std::vector<Row> rows;
  const auto report = [&](const Row& row) {
    double total = 0.0;
    for (double ms : row.ms) total += ms;
    std::printf(
        "| %s | %dx%d | %d | %d | %d | %d | %d (%d) | %.1f | %.1f | %.1f | %.1f | %.1f | %.1f | %.1f "
        "| %s |\n",
        row.map.c_str(), row.width, row.height, row.starts, row.startOffset, row.clusters, row.bases, row.polygons,
        row.holes, row.ms[0], row.ms[1], row.ms[2], row.ms[3], row.ms[4], row.ms[5], total,
        row.problems.empty() ? "ok" : row.problems.c_str() + 1);
    std::fflush(stdout);
    if (!row.problems.empty()) ++failures;
    rows.push_back(row);
  };
  for (const fs::path& file : mapFiles(argc, argv, generated)) {
    ++surveyed;
    try {
      report(survey(file.stem().string(), Sim::MapData::read(file.string()), scratch));
    } catch (const std::exception& e) {
      theGame = nullptr;
      std::printf("| %s | could not be read: %s |\n", file.stem().string().c_str(), e.what());
      ++failures;
    }
  }
  if (generated) {
    for (auto& [name, map] : generatedMaps()) {
      ++surveyed;
      report(survey(name, std::move(map), scratch));
    }
  }
  std::error_code ignored;
  fs::remove_all(scratch, ignored);
  printSkeletonTable(rows);
  printRegionTable(rows);
  printResultTable(rows);
  std::printf("%zu maps, %d failing\n", surveyed, failures);
  return failures == 0 ? 0 : 1;
}
