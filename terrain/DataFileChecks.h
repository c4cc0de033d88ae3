#pragma once

#include <cstdint>
#include <string>

// What a terrain data file may hold on the current map, and whether the results loaded from
// it fit that map. Both read the map inputs of captureMapInfo; a file that fails is refused
// and the map analysed again.
namespace ZEMT {

// The most objects of each kind an analysis of the current map can make: a base location per
// group of at least four resources (and, for more than real maps hold, per mineral cluster
// with a depot site: possibleBaseLocations); a region per 64 build tiles (at least 64
// regions), far above what real maps have (under one per 400 tiles); a chokepoint per pair of
// regions that touch in the plane, at most twice the regions plus the obstacles. The obstacle
// polygons an analysis keeps give the Voronoi step at most kMaxSkeletonSites sites, the
// border's four among them, one per point of their outlines and holes: so at most that many
// points in all, and as many polygons (each has a point). The regions' outlines walk the faces
// that those sites, the chokepoint walls and their crossings make, and regions may share parts
// of a face: at most 16 points per site in all (real maps have about one, maps cut up on
// purpose up to four). Counts beyond these are refused before anything is made for them.
struct DataFileLimits {
  int baseLocations = 0;
  int regions = 0;
  int chokepoints = 0;
  int polygons = 0;
  // All obstacle outlines and holes together.
  std::int64_t obstaclePoints = 0;
  // All region outlines together.
  std::int64_t regionPoints = 0;

  // The chokepoints that `regions` regions and `polygons` polygons allow.
  int chokepointsFor(int regions, int polygons) const;
};

DataFileLimits dataFileLimits();

// The most base locations an analysis of the current map can make, found as the analysis
// finds them: its mineral clusters with a depot tile in reach (countClustersWithDepotTiles).
// Costs about as much as the analysis's first two steps; asked only of counts that would cost
// more than that to load.
int possibleBaseLocations();

// Checks the results that were just loaded, resources attached, against the map in front of
// them, after the reader has checked them against themselves. Empty when they fit; otherwise
// the first misfit found, in words. In this order:
// - every base location's depot site is buildable, no two overlap (as the analysis never
//   makes them), and each has at least one mineral field or geyser within reach;
// - every point of an obstacle polygon's outline is unwalkable ground on its edge (beside
//   walkable ground or the map's border) and every point of its holes' outlines walkable ground
//   beside unwalkable ground, as the analysis traces them (walkability, walk tiles);
// - each chokepoint's sides lie on an obstacle polygon's outline (or a hole's) or on the map's
//   border, as the analysis finds them, up to a walk tile;
// - every point of a region's outline lies there too, or is a chokepoint's own point, where
//   its walls meet: as far from its two sides as from the nearest obstacle (up to rounding);
// - the reachable regions, the four per-tile maps and every base location's distances, island
//   and start-location flags and region are what the analysis's last steps make of the loaded
//   regions, chokepoints, base locations and polygons on this map (distances to the 6
//   significant digits the file keeps);
// - few of the tiles that the regions mark lie inside obstacle polygons, all regions together,
//   but for the obstacles that the marking region's outline encloses whole (its face's
//   holes, which the outline, the face's outer boundary, covers); outlines meet.
// The results stay as loaded. Needs theGame.
std::string misfitWithMap();

}  // namespace ZEMT
