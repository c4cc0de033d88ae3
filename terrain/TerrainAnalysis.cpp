#include "terrain/TerrainAnalysis.h"

#include <functional>
#include <future>
#include <iostream>
#include <list>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "terrain/AnalysisThreads.h"
#include "terrain/ChokepointWalls.h"
#include "terrain/ConnectedComponents.h"
#include "terrain/MineralClusters.h"
#include "terrain/ObstaclePolygons.h"
#include "terrain/Polygon.h"
#include "terrain/RegionGraph.h"
#include "terrain/RegionMerging.h"
#include "terrain/RegionNodes.h"
#include "terrain/RegionResults.h"
#include "terrain/ResultMaps.h"
#include "terrain/SegmentDelaunayGraph.h"
#include "terrain/TerrainArrangement.h"
#include "terrain/TerrainLog.h"
#include "terrain/TerrainState.h"
#include "terrain/VoronoiEdges.h"
#include "util/Grid2D.h"

namespace ZEMT {

namespace {

// The threads of the analysis (at most analysisThreads() at a time): the host's; from two, one
// making the obstacles and the skeleton and, later, one releasing what is no longer needed;
// from three, one recording the skeleton's ends while it is read; from four, helpers for the
// base locations' searches made meanwhile.
constexpr unsigned kThreadsToRecordEnds = 3;
// The threads busy with the skeleton while the base locations are searched: reading it and
// recording its ends.
constexpr unsigned kSkeletonThreads = 2;

// What one analysis hands from step to step; released when the analysis returns.
struct AnalysisRun {
  std::vector<MineralCluster> clusters;
  // Build tiles; sized by its step.
  Grid2D<bool> baseBuildMap{1, 1};
  // Walk tiles.
  Grid2D<ConnectedComponent*> componentLabels{0, 0};
  std::list<ConnectedComponent> components;
  // Walk tiles, with holes; the filtered list once the obstacles are traced.
  std::vector<Polygon> obstaclePolygons;
  // The scale the filter coarsened them to (walk tiles); 1 when it did not.
  int obstacleScale = 1;
  // The border sides and the obstacles' edges, in insertion order.
  std::vector<SiteSegment> sites;
  std::unique_ptr<SegmentDelaunayGraph> voronoiGraph;
  // The skeleton's pieces and what is known of their end points.
  std::vector<ExactSegment> voronoiSegments;
  // The Voronoi segments, handed to the thread that puts them into the arrangement as they
  // are read. Their end points are exact numbers made from doubles (or their exact
  // midpoints), whose approximations never change, so both threads may read them meanwhile.
  WorkChannel<ExactSegment> segmentsRead;
  NearestObstacleMap nearestObstacleMap;
  RadiusMap radiusMap;
  // Declared after the arrangement: the observer goes first, and the region graph, with its
  // point location on the arrangement, before both.
  std::unique_ptr<Arrangement> arrangement;
  std::unique_ptr<My_observer> observer;
  std::unique_ptr<RegionGraph> regionGraph;
  // The regions and chokepoints made for the graph's nodes.
  NodeResults nodeResults;
  // The base locations' ground searches, made before the regions exist.
  std::unique_ptr<BaseLocationSearches> baseSearches;
  // Objects that are no longer needed, destroyed in turn on a thread of their own meanwhile;
  // waited for before the analysis returns (declared last: waited for first).
  WorkChannel<std::function<void()>> releases;
  std::unique_ptr<BackgroundWork> releasing;
  ~AnalysisRun() { releases.close(); }
};

// Moves the object's content into a temporary that goes at once.
template <class T>
void destroyNow(T& object) {
  [[maybe_unused]] const T gone = std::move(object);
}

// Destroys the objects, in the order given, on the releasing thread while the analysis goes on
// (here, with one thread). Nothing else may use them any more; what they share with objects
// still in use (exact numbers) is counted atomically.
template <class... Objects>
void releaseMeanwhile(AnalysisRun& run, Objects... objects) {
  auto held = std::make_shared<std::tuple<Objects...>>(std::move(objects)...);
  std::function<void()> release = [held] { std::apply([](auto&... object) { (destroyNow(object), ...); }, *held); };
  if (!run.releasing) {
    run.releasing = BackgroundWork::onThreadOnly([&releases = run.releases] {
      std::vector<std::function<void()>> due;
      while (releases.receive(due)) {
        for (std::function<void()>& release : due) release();
      }
    });
  }
  if (run.releasing) {
    run.releases.send(std::move(release));
  } else {
    release();
  }
}

// --- The obstacles and the skeleton's inputs, on a thread of their own ---

// Components, obstacle polygons (filtered) and the Voronoi diagram with its pieces. Reads only
// walkability; `traced` is set once the filtered polygons are in place, which the host's
// thread then reads alongside.
void traceObstaclesAndSkeleton(AnalysisRun& run, std::promise<void>& traced) {
  try {
    labelConnectedComponents(walkability, run.componentLabels, run.components);
    traceObstaclePolygons(walkability, run.components, run.obstaclePolygons);
    run.obstacleScale = filterObstaclePolygons(run.obstaclePolygons, walkability.width(), walkability.height());
    traced.set_value();
  } catch (...) {
    traced.set_exception(std::current_exception());
    run.segmentsRead.close();
    throw;
  }
  // The channel closes when the reading ends, however it ends.
  const std::unique_ptr<WorkChannel<ExactSegment>, void (*)(WorkChannel<ExactSegment>*)> closing(
      &run.segmentsRead, [](WorkChannel<ExactSegment>* channel) { channel->close(); });
  run.voronoiGraph = std::make_unique<SegmentDelaunayGraph>();
  std::vector<SiteSegment> inserted;
  insertObstacleSites(run.obstaclePolygons, walkability.width(), walkability.height(), inserted, *run.voronoiGraph);
  // With three threads or more, one records the pieces' ends while this one reads on.
  getVoronoiEdges(*run.voronoiGraph, run.voronoiSegments, run.nearestObstacleMap, run.radiusMap, run.obstaclePolygons,
                  [&](const ExactSegment& segment) { run.segmentsRead.send(segment); },
                  analysisThreads() >= kThreadsToRecordEnds ? RecordEnds::Meanwhile : RecordEnds::Here);
}

// --- On the host's thread ---

void placeBaseLocationsOfClusters(AnalysisRun& run) {
  findMineralClusters(walkability, clusterMinerals, staticGeysers, run.clusters);
  calculateBaseBuildMap(buildability, run.clusters, run.baseBuildMap);
  calculateBaseLocations(walkability, run.baseBuildMap, run.clusters, baseLocations);
}

// The log lines of the steps up to the polygons, in the pipeline's order.
void logFirstSteps(const AnalysisRun& run) {
  terrainLog("Found %d mineral clusters.", int(run.clusters.size()));
  terrainLog("Calculated base build map.");
  terrainLog("Calculated connected components.");
  terrainLog("Calculated base locations.");
  terrainLog("Simplified polygons.");
  terrainLog("Extracted polygons.");
  if (run.obstacleScale > 1) {
    terrainLog("Coarsened the obstacles to a scale of %d walk tiles: %zu sites.", run.obstacleScale,
               skeletonSiteCount(run.obstaclePolygons));
  }
}

// The kept obstacles become results, in list order.
void keepObstacles(AnalysisRun& run) {
  for (const Polygon& obstacle : run.obstaclePolygons) addObstaclePolygon(obstacle);
}

// The arrangement with the obstacles in it, coloured.
void arrangeObstacles(AnalysisRun& run) {
  run.sites = obstacleSites(run.obstaclePolygons, walkability.width(), walkability.height());
  run.arrangement = std::make_unique<Arrangement>();
  run.observer = std::make_unique<My_observer>(*run.arrangement);
  run.regionGraph = std::make_unique<RegionGraph>(*run.arrangement);
  insertObstacles(*run.arrangement, run.sites);
  markObstacles(*run.arrangement);
}

// The results that need neither regions nor chokepoints.
void completeEarlyResults(AnalysisRun& run) {
  fillPolygonMap();
  fillBaseLocationMap();
  attachResourcesToBaseLocations(baseLocations);
  // The threads that neither read nor record the skeleton meanwhile.
  const unsigned spare = analysisThreads() > kSkeletonThreads ? analysisThreads() - kSkeletonThreads : 1;
  run.baseSearches = std::make_unique<BaseLocationSearches>(baseLocations, spare);
}

void logSkeletonSteps() {
  terrainLog("Created voronoi diagram.");
  std::cout << "\n\n" << std::flush;
  terrainLog("Verified voronoi diagram.");
  terrainLog("Got voronoi edges.");
  terrainLog("Inserted polygons into arrangement.");
}

// The Voronoi pieces into the arrangement as they are read, in their order.
void arrangeSkeleton(AnalysisRun& run) {
  VoronoiSegmentInserter inserter(*run.arrangement, run.obstaclePolygons, walkability.width(), walkability.height());
  std::vector<ExactSegment> arrived;
  while (run.segmentsRead.receive(arrived)) {
    for (const ExactSegment& segment : arrived) inserter.insert(segment);
  }
}

void colourSkeleton(AnalysisRun& run) {
  terrainLog("Added voronoi edges.");
  markVoronoi(*run.arrangement);
}

// Pruned skeleton, region and chokepoint nodes, merged regions, walls.
void buildRegionGraph(AnalysisRun& run) {
  const SegmentDelaunayGraph& graph = *run.voronoiGraph;
  pruneVoronoiGraph(*run.arrangement, run.radiusMap,
                    [&](const ExactPoint& p) { return graph.clearanceAt(toDouble(p.x()), toDouble(p.y())); });
  releaseMeanwhile(run, std::move(run.voronoiGraph), std::move(run.voronoiSegments));
  identifyRegionNodes(*run.arrangement, *run.regionGraph);
  const std::vector<SiteSegment>& sites = run.sites;
  identifyChokepointNodes(*run.regionGraph, run.radiusMap, run.nearestObstacleMap,
                          [&](const ExactPoint& p) { return nearestObstacleSides(sites, p); });
  releaseMeanwhile(run, std::move(run.radiusMap), std::move(run.nearestObstacleMap));
  mergeRegions(*run.regionGraph);
  terrainLog("Merged regions.");
  removeVoronoiEdges(*run.arrangement);
  terrainLog("Removed voronoi edges.");
  insertChokepointWalls(*run.regionGraph, *run.arrangement);
  terrainLog("Finding regions.");
}

// One region per region node, outlined by its arrangement face.
void makeRegions(AnalysisRun& run) {
  createRegions(*run.regionGraph, run.nodeResults);
  terrainLog("Finding chokepoints and linking them to regions.");
}

// One chokepoint per chokepoint node, then each region's chokepoints.
void makeChokepoints(AnalysisRun& run) {
  createChokepoints(*run.regionGraph, run.nodeResults);
  terrainLog("Linking regions to chokepoints.");
  linkRegionsToChokepoints(*run.regionGraph, run.nodeResults);
  // The region graph first: its point location watches the arrangement.
  releaseMeanwhile(run, std::move(run.regionGraph), std::move(run.observer), std::move(run.arrangement),
                   std::move(run.nodeResults));
}

void completeResults(const AnalysisRun& run) {
  joinReachableRegions();
  fillRegionMap();
  fillChokepointMap();
  completeBaseLocations(baseLocations, *run.baseSearches);
  terrainLog("Calculated base location properties.");
  terrainLog("Created result sets.");
}

void joinReleases(AnalysisRun& run) {
  run.releases.close();
  if (run.releasing) run.releasing->join();
}

}  // namespace

// The obstacles and the skeleton's inputs are made on another thread (when there is more than
// one) while this one places the base locations and, once the obstacles are traced, puts them
// into the arrangement, fills the results that need no regions and puts the Voronoi segments
// into the arrangement as they are read. Every log line and every result object is made here,
// in the pipeline's order.
void runTerrainAnalysis() {
  resetTerrainResults();
  AnalysisRun run;
  std::promise<void> traced;
  std::future<void> obstaclesTraced = traced.get_future();
  BackgroundWork skeleton([&] { traceObstaclesAndSkeleton(run, traced); });
  placeBaseLocationsOfClusters(run);
  obstaclesTraced.get();
  logFirstSteps(run);
  keepObstacles(run);
  arrangeObstacles(run);
  completeEarlyResults(run);
  arrangeSkeleton(run);
  skeleton.join();
  logSkeletonSteps();
  colourSkeleton(run);
  buildRegionGraph(run);
  makeRegions(run);
  makeChokepoints(run);
  completeResults(run);
  joinReleases(run);
}

}  // namespace ZEMT
