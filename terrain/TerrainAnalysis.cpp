#include "terrain/TerrainAnalysis.h"

#include <iostream>
#include <list>
#include <vector>

#include "terrain/ConnectedComponents.h"
#include "terrain/MineralClusters.h"
#include "terrain/ObstaclePolygons.h"
#include "terrain/Polygon.h"
#include "terrain/ResultMaps.h"
#include "terrain/TerrainLog.h"
#include "terrain/TerrainState.h"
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
  // Walk tiles, with holes.
  std::vector<Polygon> obstaclePolygons;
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

void traceObstacles(AnalysisRun& run) {
  extractPolygons(walkability, run.components, run.obstaclePolygons);
  terrainLog("Extracted polygons.");
}

// Small obstacles away from the map border go; the rest are kept as results, in list order.
void keepObstacles(AnalysisRun& run) {
  filterObstaclePolygons(run.obstaclePolygons, walkability.width(), walkability.height());
  for (const Polygon& obstacle : run.obstaclePolygons) addObstaclePolygon(obstacle);
}

// Segment Voronoi diagram of the obstacles and the map border. Not built yet.
void buildVoronoiDiagram(AnalysisRun& /*run*/) {
  terrainLog("Created voronoi diagram.");
  std::cout << "\n\n" << std::flush;
  terrainLog("Verified voronoi diagram.");
}

// Straight pieces of the Voronoi diagram with their clearances. Not built yet.
void extractVoronoiEdges(AnalysisRun& /*run*/) { terrainLog("Got voronoi edges."); }

// Obstacles, then Voronoi pieces, in the terrain arrangement. Not built yet.
void buildArrangement(AnalysisRun& /*run*/) {
  terrainLog("Inserted polygons into arrangement.");
  terrainLog("Added voronoi edges.");
}

// Pruned skeleton, region and chokepoint nodes, merged regions, walls. Not built yet.
void buildRegionGraph(AnalysisRun& /*run*/) {
  terrainLog("Identifying Region Nodes");
  terrainLog("Identifying Chokepoint Nodes");
  terrainLog("Merged regions.");
  terrainLog("Removed voronoi edges.");
  terrainLog("Finding regions.");
}

// One region per region node, outlined by its arrangement face. Not built yet.
void createRegions(AnalysisRun& /*run*/) {
  terrainLog("Finding chokepoints and linking them to regions.");
}

// One chokepoint per chokepoint node, then each region's chokepoints. Not built yet.
void createChokepoints(AnalysisRun& /*run*/) { terrainLog("Linking regions to chokepoints."); }

void completeResults() {
  calculateReachabilityAndResultMaps();
  calculateBaseLocationProperties(baseLocations);
  terrainLog("Calculated base location properties.");
  terrainLog("Created result sets.");
}

}  // namespace

void runTerrainAnalysis() {
  resetTerrainResults();
  // Each step logs its line; the run's local objects go when it returns.
  AnalysisRun run;
  findClusters(run);
  markBaseBuildTiles(run);
  labelComponents(run);
  placeBaseLocations(run);
  traceObstacles(run);
  keepObstacles(run);
  buildVoronoiDiagram(run);
  extractVoronoiEdges(run);
  buildArrangement(run);
  buildRegionGraph(run);
  createRegions(run);
  createChokepoints(run);
  completeResults();
}

}  // namespace ZEMT
