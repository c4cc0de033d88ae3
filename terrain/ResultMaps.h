#pragma once

#include <map>
#include <set>
#include <vector>

// The last steps of an analysis: what the bot's queries read, completed from the regions,
// chokepoints, base locations and obstacle polygons. attachResourcesToBaseLocations also
// runs after every load of a data file, which stores no resources.
namespace ZEMT {

class BaseLocation;
class Region;

// Gives every region its set of regions reachable by ground (joined through any chain of
// chokepoints, itself included) and fills the four per-tile maps: regionMap (the first region
// in set order whose outline holds the tile's centre pixel), polygonMap (the first obstacle
// polygon holding the tile's centre, else the one with the nearest boundary, the earlier on a
// tie), baseLocationMap and chokepointMap (the object nearest by ground distance, the earlier
// on a tie, null where none is reachable). Cells outside any of the maps' common size are left
// alone. Needs theGame (the ground searches ask it the map's size).
void calculateReachabilityAndResultMaps();

// The parts of calculateReachabilityAndResultMaps, each on its own: the reachable-region sets,
// and each map in full.
void joinReachableRegions();
void fillRegionMap();
void fillPolygonMap();
void fillBaseLocationMap();
void fillChokepointMap();

// Attaches the resources to every base location (attachResourcesToBaseLocations) and sets its
// ground and air distances to every base location (pixels; ground -1.0 where unreachable, 0.0
// to itself; measured from build tile to build tile, or over walk tiles where the build tiles
// leave no way but the regions join both ends), its island flag (no other base location
// reachable by ground, through the regions or the build tiles), its start-location
// flag (a start location's depot centre less than 320 pixels from its position; such base
// locations go into startBaseLocations) and its region (the first region in set order whose
// outline holds its position; null for none, and then in no region's set). Call after
// calculateReachabilityAndResultMaps. Every element must be a BaseLocationImpl.
void calculateBaseLocationProperties(const std::set<BaseLocation*>& locations);

// calculateReachabilityAndResultMaps, then calculateBaseLocationProperties(baseLocations):
// what the analysis's last step makes, made again after a load to check it. Needs theGame.
void calculateDerivedResults();

// Attaches every static geyser and mineral field whose centre lies within a walk distance of
// 400 (40 walk tiles) of a base location's depot site over rawWalkability to the base location
// whose depot site is nearest (the earlier in set order on a tie): a resource belongs to one
// base location at most. Adds to what the base locations have. Needs theGame. Every element
// must be a BaseLocationImpl.
void attachResourcesToBaseLocations(const std::set<BaseLocation*>& locations);

// The root of `region` in a union-find forest kept as a map from each region to its parent,
// with path compression; a region without an entry becomes its own root.
Region* unionFindGet(std::map<Region*, Region*>& parents, Region* region);

}  // namespace ZEMT
