#include "terrain/TerrainAnalysis.h"

#include <iostream>
#include <list>
#include <memory>
#include <vector>

#include "terrain/ChokepointWalls.h"
#include "terrain/ConnectedComponents.h"
#include "terrain/MineralClusters.h"
#include "terrain/ObstaclePolygons.h"
#include "terrain/ObstacleTiles.h"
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

// What one analysis hands from step to step; released when the analysis returns.
struct AnalysisRun {
  std::vector<MineralCluster> clusters;
  // Build tiles; sized by its step.
  Grid2D<bool> baseBuildMap{1, 1};
  // Walk tiles.
  Grid2D<ConnectedComponent*> componentLabels{0, 0};
  std::list<ConnectedComponent> components;
  // Walk tiles, with holes; the filtered list once the obstacles are kept.
  std::vector<Polygon> obstaclePolygons;
  // The walk tiles inside the kept obstacles.
  std::unique_ptr<ObstacleTiles> obstacleTiles;
  // The border sides and the obstacles' edges, in insertion order.
  std::vector<SiteSegment> sites;
  std::unique_ptr<SegmentDelaunayGraph> voronoiGraph;
  // The skeleton's pieces and what is known of their end points.
  std::vector<ExactSegment> voronoiSegments;
  NearestObstacleMap nearestObstacleMap;
  RadiusMap radiusMap;
  // Declared after the arrangement: the observer goes first, and the region graph, with its
  // point location on the arrangement, before both.
  std::unique_ptr<Arrangement> arrangement;
  std::unique_ptr<My_observer> observer;
  std::unique_ptr<RegionGraph> regionGraph;
  // The regions and chokepoints made for the graph's nodes.
  NodeResults nodeResults;
};

void findClusters(AnalysisRun& run) {
  findMineralClusters(walkability, clusterMinerals, staticGeysers, run.clusters);
  terrainLog("Found %d mineral clusters.", int(run.clusters.size()));
}

void markBaseBuildTiles(AnalysisRun& run) {
  calculateBaseBuildMap(buildability, run.clusters, run.baseBuildMap);
  terrainLog("Calculated base build map.");
}

void labelComponents(AnalysisRun& run) {
  labelConnectedComponents(walkability, run.componentLabels, run.components);
  terrainLog("Calculated connected components.");
}

void placeBaseLocations(AnalysisRun& run) {
  calculateBaseLocations(walkability, run.baseBuildMap, run.clusters, baseLocations);
  terrainLog("Calculated base locations.");
}

void extractObstacles(AnalysisRun& run) {
  extractPolygons(walkability, run.components, run.obstaclePolygons);
  terrainLog("Extracted polygons.");
}

// Small obstacles away from the border go (terrain cut up finer than the skeleton can bear is
// coarsened first); the rest become results, in list order.
void keepObstacles(AnalysisRun& run) {
  const int scale = filterObstaclePolygons(run.obstaclePolygons, walkability.width(), walkability.height());
  if (scale > 1) {
    terrainLog("Coarsened the obstacles to a scale of %d walk tiles: %zu sites.", scale,
               skeletonSiteCount(run.obstaclePolygons));
  }
  for (const Polygon& obstacle : run.obstaclePolygons) addObstaclePolygon(obstacle);
  run.obstacleTiles = std::make_unique<ObstacleTiles>(run.obstaclePolygons);
}

void createVoronoiDiagram(AnalysisRun& run) {
  run.voronoiGraph = std::make_unique<SegmentDelaunayGraph>();
  insertObstacleSites(run.obstaclePolygons, walkability.width(), walkability.height(), run.sites, *run.voronoiGraph);
  terrainLog("Created voronoi diagram.");
  std::cout << "\n\n" << std::flush;
  terrainLog("Verified voronoi diagram.");
}

void readVoronoiEdges(AnalysisRun& run) {
  getVoronoiEdges(*run.voronoiGraph, run.voronoiSegments, run.nearestObstacleMap, run.radiusMap, *run.obstacleTiles);
  terrainLog("Got voronoi edges.");
}

// The arrangement with its observer and region graph, the obstacles in it, coloured.
void arrangeObstacles(AnalysisRun& run) {
  run.arrangement = std::make_unique<Arrangement>();
  run.observer = std::make_unique<My_observer>(*run.arrangement);
  run.regionGraph = std::make_unique<RegionGraph>(*run.arrangement);
  insertObstacles(*run.arrangement, run.sites);
  terrainLog("Inserted polygons into arrangement.");
  markObstacles(*run.arrangement);
}

void arrangeSkeleton(AnalysisRun& run) {
  insertVoronoiSegments(*run.arrangement, run.voronoiSegments, *run.obstacleTiles);
  terrainLog("Added voronoi edges.");
  markVoronoi(*run.arrangement);
}

// Pruned skeleton, region and chokepoint nodes, merged regions, walls.
void buildRegionGraph(AnalysisRun& run) {
  const SegmentDelaunayGraph& graph = *run.voronoiGraph;
  pruneVoronoiGraph(*run.arrangement, run.radiusMap,
                    [&](const ExactPoint& p) { return graph.clearanceAt(toDouble(p.x()), toDouble(p.y())); });
  identifyRegionNodes(*run.arrangement, *run.regionGraph);
  const std::vector<SiteSegment>& sites = run.sites;
  identifyChokepointNodes(*run.regionGraph, run.radiusMap, run.nearestObstacleMap,
                          [&](const ExactPoint& p) { return nearestObstacleSides(sites, p); });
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
}

void completeResults() {
  calculateReachabilityAndResultMaps();
  calculateBaseLocationProperties(baseLocations);
  terrainLog("Calculated base location properties.");
  terrainLog("Created result sets.");
}

}  // namespace

void runTerrainAnalysis() {
  resetTerrainResults();
  AnalysisRun run;
  findClusters(run);
  markBaseBuildTiles(run);
  labelComponents(run);
  placeBaseLocations(run);
  extractObstacles(run);
  keepObstacles(run);
  createVoronoiDiagram(run);
  readVoronoiEdges(run);
  arrangeObstacles(run);
  arrangeSkeleton(run);
  buildRegionGraph(run);
  makeRegions(run);
  makeChokepoints(run);
  completeResults();
}

}  // namespace ZEMT
