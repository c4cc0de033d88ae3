/*
 * Times each step of the terrain analysis on the real map "fortress", and the whole analysis, with
 * the results of the earlier steps built once in a CapturedMap that every step benchmark reads.
 * The analysis inputs are globals (walkability, buildability, clusterMinerals, staticGeysers,
 * startTiles) that captureMapInfo fills from theGame. Benchmarks whose steps write the global
 * results call resetTerrainResults, with the timer paused, before the next iteration. Skeleton and
 * region-graph benchmarks rebuild their arrangement fresh each iteration and run the earlier
 * stages untimed. The crowded and walled map benchmarks point theGame at their own game for a
 * while, then recapture the real map's inputs.
 */
#include <benchmark/benchmark.h>

#include <filesystem>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "sim/MapData.h"
#include "sim/SimGame.h"
#include "terrain/ChokepointWalls.h"
#include "terrain/ConnectedComponents.h"
#include "terrain/DistanceMaps.h"
#include "terrain/MineralClusters.h"
#include "terrain/ObstaclePolygons.h"
#include "terrain/Polygon.h"
#include "terrain/RegionGraph.h"
#include "terrain/RegionMerging.h"
#include "terrain/RegionNodes.h"
#include "terrain/RegionResults.h"
#include "terrain/SegmentDelaunayGraph.h"
#include "terrain/Terrain.h"
#include "terrain/TerrainAnalysis.h"
#include "terrain/TerrainArrangement.h"
#include "terrain/TerrainState.h"
#include "terrain/VoronoiEdges.h"
#include "util/Grid2D.h"
#include "util/TheGame.h"
#include "tests/support/CrowdedMaps.h"
#include "tools/GeneratedMaps.h"

using namespace ZEMT;

namespace {

// The terrain analysis's steps on a real 128 x 128 map (four players), each timed with the
// results of the steps before it in place, and the whole analysis.
const char* const kMapName = "fortress";

// Each field holds one step's output, in pipeline order, so that a benchmark of any step can start
// from the outputs of the steps before it.
struct CapturedMap {
  std::unique_ptr<Sim::SimGame> game;
  std::vector<MineralCluster> clusters;
  Grid2D<bool> baseBuildMap{1, 1};
  Grid2D<ConnectedComponent*> labels{0, 0};
  std::list<ConnectedComponent> components;
  std::vector<Polygon> obstacles;
  // After the polygon filter, and the skeleton's inputs made from them.
  std::vector<Polygon> keptObstacles;
  std::vector<SiteSegment> sites;
  std::unique_ptr<SegmentDelaunayGraph> graph;
  std::vector<ExactSegment> voronoiSegments;
  // nearest and radii are filled by getVoronoiEdges; pruning and the chokepoint node pass read
  // them later.
  NearestObstacleMap nearest;
  RadiusMap radii;
};

// The map captured once, with every step run once; null when the map cannot be read.
CapturedMap* capturedMap() {
  // A function-local static, built on the first call only; if the map file is missing it stays
  // null, and later calls return null without trying again.
  static std::unique_ptr<CapturedMap> map = [] {
    const std::string path = std::string(ORVANDEL_MAPS_DIR) + "/" + kMapName + ".map";
    if (!std::filesystem::exists(path)) return std::unique_ptr<CapturedMap>();
    auto captured = std::make_unique<CapturedMap>();
    // Built from the map data alone, with default options and no start(); the steps need only the
    // map that captureMapInfo reads through theGame.
    captured->game = std::make_unique<Sim::SimGame>(Sim::MapData::read(path));
    // theGame must point at this game before captureMapInfo, which fills the globals the calls
    // below read.
    theGame = captured->game.get();
    captureMapInfo();
    // Each call consumes the outputs of the ones before it, so their order is the pipeline's
    // order. calculateBaseLocations is left out because it writes the global baseLocations.
    findMineralClusters(walkability, clusterMinerals, staticGeysers, captured->clusters);
    calculateBaseBuildMap(buildability, captured->clusters, captured->baseBuildMap);
    labelConnectedComponents(walkability, captured->labels, captured->components);
    extractPolygons(walkability, captured->components, captured->obstacles);
    // The unfiltered polygons stay in obstacles because BM_PolygonFilter starts from them; the
    // filtered copy feeds the skeleton steps.
    captured->keptObstacles = captured->obstacles;
    filterObstaclePolygons(captured->keptObstacles, walkability.width(), walkability.height());
    captured->graph = std::make_unique<SegmentDelaunayGraph>();
    // Both sites and graph are outputs: the graph feeds getVoronoiEdges and clearance queries, and
    // the sites feed the arrangement insertions and chokepoint sides.
    insertObstacleSites(captured->keptObstacles, walkability.width(), walkability.height(), captured->sites,
                        *captured->graph);
    getVoronoiEdges(*captured->graph, captured->voronoiSegments, captured->nearest, captured->radii,
                    captured->keptObstacles);
    return captured;
  }();
  return map.get();
}

// Declares a local named map in the calling benchmark, which the rest of its body uses, and ends
// the benchmark with an error when the real map could not be read.
#define REQUIRE_MAP(state)                                \
  CapturedMap* map = capturedMap();                       \
  if (map == nullptr) {                                   \
    (state).SkipWithError("the real map is not there"); \
    return;                                               \
  }

void BM_MineralClusters(benchmark::State& state) {
  REQUIRE_MAP(state);
  for (auto _ : state) {
    // A new vector each iteration, so every search starts from empty output and its freeing is
    // timed with it.
    std::vector<MineralCluster> clusters;
    findMineralClusters(walkability, clusterMinerals, staticGeysers, clusters);
    benchmark::DoNotOptimize(clusters.data());
  }
}
BENCHMARK(BM_MineralClusters)->Unit(benchmark::kMillisecond);

void BM_BaseBuildMap(benchmark::State& state) {
  REQUIRE_MAP(state);
  // The output grid is reused across iterations; ClobberMemory keeps the writes into it from being
  // optimised away.
  Grid2D<bool> out(1, 1);
  for (auto _ : state) {
    calculateBaseBuildMap(buildability, map->clusters, out);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BaseBuildMap)->Unit(benchmark::kMillisecond);

void BM_ConnectedComponents(benchmark::State& state) {
  REQUIRE_MAP(state);
  // labels and components persist across iterations, so from the second run on the call receives
  // the previous run's contents.
  Grid2D<ConnectedComponent*> labels(0, 0);
  std::list<ConnectedComponent> components;
  for (auto _ : state) {
    labelConnectedComponents(walkability, labels, components);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ConnectedComponents)->Unit(benchmark::kMillisecond);

void BM_BaseLocations(benchmark::State& state) {
  REQUIRE_MAP(state);
  for (auto _ : state) {
    calculateBaseLocations(walkability, map->baseBuildMap, map->clusters, baseLocations);
    // calculateBaseLocations appends to the global baseLocations; the reset, outside the timing,
    // hands the next iteration empty results.
    state.PauseTiming();
    resetTerrainResults();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BaseLocations)->Unit(benchmark::kMillisecond);

void BM_ObstaclePolygons(benchmark::State& state) {
  REQUIRE_MAP(state);
  for (auto _ : state) {
    std::vector<Polygon> obstacles;
    extractPolygons(walkability, map->components, obstacles);
    benchmark::DoNotOptimize(obstacles.data());
  }
}
BENCHMARK(BM_ObstaclePolygons)->Unit(benchmark::kMillisecond);

void BM_PolygonFilter(benchmark::State& state) {
  REQUIRE_MAP(state);
  for (auto _ : state) {
    state.PauseTiming();
    // filterObstaclePolygons changes the vector it is given, so each iteration filters a fresh,
    // untimed copy of the unfiltered polygons.
    std::vector<Polygon> obstacles = map->obstacles;
    state.ResumeTiming();
    filterObstaclePolygons(obstacles, walkability.width(), walkability.height());
    benchmark::DoNotOptimize(obstacles.data());
  }
}
BENCHMARK(BM_PolygonFilter)->Unit(benchmark::kMicrosecond);

// All the steps above in the pipeline's order, from the captured map.
void BM_StepsTogether(benchmark::State& state) {
  REQUIRE_MAP(state);
  for (auto _ : state) {
    std::vector<MineralCluster> clusters;
    Grid2D<bool> baseBuildMap(1, 1);
    Grid2D<ConnectedComponent*> labels(0, 0);
    std::list<ConnectedComponent> components;
    std::vector<Polygon> obstacles;
    // Same calls as the capture, but into local containers and into the global baseLocations,
    // which the paused reset clears.
    findMineralClusters(walkability, clusterMinerals, staticGeysers, clusters);
    calculateBaseBuildMap(buildability, clusters, baseBuildMap);
    labelConnectedComponents(walkability, labels, components);
    calculateBaseLocations(walkability, baseBuildMap, clusters, baseLocations);
    extractPolygons(walkability, components, obstacles);
    filterObstaclePolygons(obstacles, walkability.width(), walkability.height());
    state.PauseTiming();
    resetTerrainResults();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StepsTogether)->Unit(benchmark::kMillisecond);

// The skeleton's steps.
void BM_SegmentDelaunayGraph(benchmark::State& state) {
  REQUIRE_MAP(state);
  for (auto _ : state) {
    std::vector<SiteSegment> sites;
    // Local to the iteration, so the graph's destruction is timed too.
    SegmentDelaunayGraph graph;
    insertObstacleSites(map->keptObstacles, walkability.width(), walkability.height(), sites, graph);
    benchmark::DoNotOptimize(graph.numberOfVertices());
  }
}
BENCHMARK(BM_SegmentDelaunayGraph)->Unit(benchmark::kMillisecond);

void BM_VoronoiEdges(benchmark::State& state) {
  REQUIRE_MAP(state);
  for (auto _ : state) {
    std::vector<ExactSegment> segments;
    NearestObstacleMap nearest;
    RadiusMap radii;
    getVoronoiEdges(*map->graph, segments, nearest, radii, map->keptObstacles);
    benchmark::DoNotOptimize(segments.data());
  }
}
BENCHMARK(BM_VoronoiEdges)->Unit(benchmark::kMillisecond);

// The arrangement of the obstacles and the Voronoi segments, coloured. Arg 1: every segment
// through CGAL::insert (the same arrangement, built the slow way).
void BM_Arrangement(benchmark::State& state) {
  REQUIRE_MAP(state);
  // Arg 1 selects the ByZone insertions of obstacles and Voronoi segments; arg 0 the plain ones.
  const bool byZone = state.range(0) == 1;
  for (auto _ : state) {
    auto arrangement = std::make_unique<Arrangement>();
    // The observer refers to the arrangement, so it is made after it and released before it; the
    // paused teardown below keeps that order.
    auto observer = std::make_unique<My_observer>(*arrangement);
    if (byZone) {
      insertObstaclesByZone(*arrangement, map->sites);
    } else {
      insertObstacles(*arrangement, map->sites);
    }
    markObstacles(*arrangement);
    if (byZone) {
      insertVoronoiSegmentsByZone(*arrangement, map->voronoiSegments, map->keptObstacles);
    } else {
      insertVoronoiSegments(*arrangement, map->voronoiSegments, map->keptObstacles);
    }
    markVoronoi(*arrangement);
    benchmark::DoNotOptimize(arrangement->number_of_edges());
    state.PauseTiming();
    observer.reset();
    arrangement.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Arrangement)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Skeleton passes on a fresh coloured arrangement each time. Arg 1: the passes in their plain
// form, rescanning after every removal.
struct FreshArrangement {
  // Members are built in declaration order: the arrangement exists before its observer attaches
  // and is destroyed after it.
  Arrangement arrangement;
  My_observer observer{arrangement};
  explicit FreshArrangement(const CapturedMap& map) {
    insertObstacles(arrangement, map.sites);
    markObstacles(arrangement);
    insertVoronoiSegments(arrangement, map.voronoiSegments, map.keptObstacles);
    markVoronoi(arrangement);
  }
};

// The lambda holds a raw pointer to the captured graph, which lives in the static CapturedMap
// until the program ends.
ClearanceQuery clearanceOf(const CapturedMap& map) {
  const SegmentDelaunayGraph* graph = map.graph.get();
  return [graph](const ExactPoint& p) { return graph->clearanceAt(toDouble(p.x()), toDouble(p.y())); };
}

void BM_PruneVoronoiGraph(benchmark::State& state) {
  REQUIRE_MAP(state);
  // Arg 1 runs the ByRescans forms of the pass.
  const bool byRescans = state.range(0) == 1;
  for (auto _ : state) {
    state.PauseTiming();
    auto fresh = std::make_unique<FreshArrangement>(*map);
    state.ResumeTiming();
    if (byRescans) {
      pruneVoronoiGraphByRescans(fresh->arrangement, map->radii, clearanceOf(*map));
    } else {
      pruneVoronoiGraph(fresh->arrangement, map->radii, clearanceOf(*map));
    }
    state.PauseTiming();
    fresh.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PruneVoronoiGraph)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_RemoveVoronoiEdges(benchmark::State& state) {
  REQUIRE_MAP(state);
  const bool byRescans = state.range(0) == 1;
  for (auto _ : state) {
    state.PauseTiming();
    auto fresh = std::make_unique<FreshArrangement>(*map);
    // Pruning is untimed here, so only edge removal on an already pruned skeleton is measured.
    pruneVoronoiGraph(fresh->arrangement, map->radii, clearanceOf(*map));
    state.ResumeTiming();
    if (byRescans) {
      removeVoronoiEdgesByRescans(fresh->arrangement);
    } else {
      removeVoronoiEdges(fresh->arrangement);
    }
    state.PauseTiming();
    fresh.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RemoveVoronoiEdges)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Graph, Voronoi pieces, arrangement and pruning together, from the filtered polygons.
void BM_SkeletonTogether(benchmark::State& state) {
  REQUIRE_MAP(state);
  for (auto _ : state) {
    std::vector<SiteSegment> sites;
    SegmentDelaunayGraph graph;
    insertObstacleSites(map->keptObstacles, walkability.width(), walkability.height(), sites, graph);
    std::vector<ExactSegment> segments;
    NearestObstacleMap nearest;
    RadiusMap radii;
    getVoronoiEdges(graph, segments, nearest, radii, map->keptObstacles);
    auto arrangement = std::make_unique<Arrangement>();
    auto observer = std::make_unique<My_observer>(*arrangement);
    insertObstacles(*arrangement, sites);
    markObstacles(*arrangement);
    insertVoronoiSegments(*arrangement, segments, map->keptObstacles);
    markVoronoi(*arrangement);
    // The clearance query captures this iteration's local graph by reference and is used only
    // within the iteration.
    pruneVoronoiGraph(*arrangement, radii,
                      [&](const ExactPoint& p) { return graph.clearanceAt(toDouble(p.x()), toDouble(p.y())); });
    state.PauseTiming();
    observer.reset();
    arrangement.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SkeletonTogether)->Unit(benchmark::kMillisecond);

// The region graph's steps, each on a fresh pruned skeleton with the steps before it done
// outside the timing.
struct GraphStage {
  Arrangement arrangement;
  My_observer observer{arrangement};
  RegionGraph graph{arrangement};
  // A reference to the captured map, which must outlive the stage; the constructor body reads it
  // for sites, segments and radii.
  const CapturedMap& map;

  // Leaves the stage at a pruned, coloured skeleton with an empty region graph; the methods below
  // must run in the order identifyNodes, merge, wall.
  explicit GraphStage(const CapturedMap& captured) : map(captured) {
    insertObstacles(arrangement, map.sites);
    markObstacles(arrangement);
    insertVoronoiSegments(arrangement, map.voronoiSegments, map.keptObstacles);
    markVoronoi(arrangement);
    pruneVoronoiGraph(arrangement, map.radii, clearanceOf(map));
  }
  void identifyNodes() {
    identifyRegionNodes(arrangement, graph);
    const std::vector<SiteSegment>& sites = map.sites;
    // Chokepoint nodes come after region nodes, and each asks for the nearest obstacle sides among
    // the captured sites.
    identifyChokepointNodes(graph, map.radii, map.nearest,
                            [&sites](const ExactPoint& p) { return nearestObstacleSides(sites, p); });
  }
  void merge() { mergeRegions(graph); }
  void wall() {
    // Voronoi edges are removed before the chokepoint walls go in.
    removeVoronoiEdges(arrangement);
    insertChokepointWalls(graph, arrangement);
  }
};

// Step 0: the two node passes; 1: merging; 2: the walls; 3: the regions and chokepoints.
void BM_RegionGraphStep(benchmark::State& state) {
  REQUIRE_MAP(state);
  const int step = int(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto stage = std::make_unique<GraphStage>(*map);
    // The steps before the measured one run untimed: for step 2, identifyNodes and merge run here,
    // and wall is then timed below.
    if (step > 0) stage->identifyNodes();
    if (step > 1) stage->merge();
    if (step > 2) stage->wall();
    state.ResumeTiming();
    NodeResults results;
    switch (step) {
      case 0: stage->identifyNodes(); break;
      case 1: stage->merge(); break;
      case 2: stage->wall(); break;
      // Taken only for step 3, the last value of DenseRange(0, 3).
      default:
        createRegions(stage->graph, results);
        createChokepoints(stage->graph, results);
        linkRegionsToChokepoints(stage->graph, results);
        break;
    }
    state.PauseTiming();
    // Clears the global results the region and chokepoint calls left, so the next iteration starts
    // empty.
    resetTerrainResults();
    stage.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RegionGraphStep)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// The whole analysis of the map, from the captured inputs to the linked results.
void BM_WholeAnalysis(benchmark::State& state) {
  REQUIRE_MAP(state);
  for (auto _ : state) runTerrainAnalysis();
  // Reset once, after all iterations, so the benchmarks that follow see empty results.
  resetTerrainResults();
}
BENCHMARK(BM_WholeAnalysis)->Unit(benchmark::kMillisecond);

// The whole analysis of maps of the largest size crowded with resources (tests/support/
// CrowdedMaps.h). Arg 0: 9,600 mineral fields in one field; 1: 9,600 in walled cells of 13
// tiles; 2: 2,500 in 625 walled cells of 10 tiles, a base location in each.
void BM_CrowdedMapAnalysis(benchmark::State& state) {
  const int layout = int(state.range(0));
  Sim::SimGame game(layout == 0   ? testing_support::crowdedField(9600)
                    : layout == 1 ? testing_support::crowdedCells(9600, 13)
                                  : testing_support::crowdedCells(2500, 10, 4));
  // The previous game is kept so theGame can be restored once the crowded map is done.
  BWAPI::Game* const previous = theGame;
  theGame = &game;
  captureMapInfo();
  for (auto _ : state) runTerrainAnalysis();
  state.counters["bases"] = double(baseLocations.size());
  state.counters["regions"] = double(regions.size());
  resetTerrainResults();
  theGame = previous;
  // If the captured map was never built, this call builds it now, which points theGame at the real
  // game and captures its inputs itself.
  if (capturedMap() != nullptr) captureMapInfo();  // the real map's inputs again
}
BENCHMARK(BM_CrowdedMapAnalysis)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The whole analysis of maps of the largest size walled on purpose (tools/GeneratedMaps.h):
// thin walls across the whole map, diagonally, every 8 (arg 0) or 16 (arg 1) walk tiles, and
// a square spiral wall whose arms are 6 walk tiles apart (arg 2).
void BM_WallMapAnalysis(benchmark::State& state) {
  const int layout = int(state.range(0));
  // Layout 2 is the spiral with arms 6 walk tiles apart; layouts 0 and 1 are diagonal walls every
  // 8 or 16 walk tiles, all on a 256-tile map.
  Sim::SimGame game(layout == 2 ? Tools::generatedWallMap(Tools::TerrainKind::Spiral, 256, {6, 1})
                                : Tools::generatedWallMap(Tools::TerrainKind::Diagonals, 256, {layout == 0 ? 8 : 16, 1}));
  BWAPI::Game* const previous = theGame;
  theGame = &game;
  captureMapInfo();
  for (auto _ : state) runTerrainAnalysis();
  state.counters["regions"] = double(regions.size());
  resetTerrainResults();
  theGame = previous;
  if (capturedMap() != nullptr) captureMapInfo();  // the real map's inputs again
}
BENCHMARK(BM_WallMapAnalysis)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The searches that later steps repeat: one bounded walk search around a resource (as the
// cluster and base-location steps make for every resource) and one whole-map ground search
// (as the result maps make for every base location and chokepoint).
void BM_WalkDistanceMapBounded(benchmark::State& state) {
  REQUIRE_MAP(state);
  Grid2D<int> out(walkability.width(), walkability.height());
  // The search starts at the walk position of the first resource in the first mineral cluster.
  const BWAPI::Position start = resourceWalkPosition(map->clusters.front().front());
  for (auto _ : state) {
    // The range argument, 400 or 480, bounds the search; the whole-map benchmark below passes 0.
    walkDistanceMap(walkability, start, int(state.range(0)), out);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_WalkDistanceMapBounded)->Arg(400)->Arg(480)->Unit(benchmark::kMicrosecond);

void BM_WalkDistanceMapWholeMap(benchmark::State& state) {
  REQUIRE_MAP(state);
  Grid2D<int> out(walkability.width(), walkability.height());
  const BWAPI::Position start = resourceWalkPosition(map->clusters.front().front());
  for (auto _ : state) {
    walkDistanceMap(walkability, start, 0, out);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_WalkDistanceMapWholeMap)->Unit(benchmark::kMillisecond);

void BM_GroundDistances(benchmark::State& state) {
  REQUIRE_MAP(state);
  Grid2D<double> out(0, 0);
  // One tile right and one down from the first start tile that captureMapInfo collected.
  const BWAPI::TilePosition start = *startTiles.begin() + BWAPI::TilePosition(1, 1);
  for (auto _ : state) {
    computeGroundDistances(start, out);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_GroundDistances)->Unit(benchmark::kMicrosecond);

}  // namespace
