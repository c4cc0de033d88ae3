#pragma once

#include <cstddef>
#include <set>
#include <vector>

#include "host/Position.h"
#include "util/Grid2D.h"

namespace BWAPI {
class Unit;
}

namespace ZEMT {

class BaseLocation;

// The resources (mineral fields and geysers) of one group, in the order they were listed.
using MineralCluster = std::vector<BWAPI::Unit*>;

// The centre of a static resource in walk tiles, from its initial tile and type: a geyser
// (4 x 2 build tiles) at 4 * tile + (8, 4), anything else (a mineral field, 2 x 1) at
// 4 * tile + (4, 2).
BWAPI::Position resourceWalkPosition(const BWAPI::Unit* resource);

// Groups the minerals, then the geysers, by walking distance over `walkable` (walk tiles):
// two resources join when one reaches the other within 24 walk tiles (36 when either is a
// geyser), and joining is transitive. Appends the groups of more than three resources, in
// the order of their first member; each keeps its resources in listed order.
void findMineralClusters(const Grid2D<bool>& walkable, const std::set<BWAPI::Unit*>& minerals,
                         const std::set<BWAPI::Unit*>& geysers, std::vector<MineralCluster>& clusters);

// Sizes `out` to `buildable` (build tiles) and marks every tile on which a resource depot's
// top-left tile can stand: its 4 x 3 tiles buildable and inside the map, clear of the boxes
// around the clusters' resources.
void calculateBaseBuildMap(const Grid2D<bool>& buildable, const std::vector<MineralCluster>& clusters,
                           Grid2D<bool>& out);

// For each cluster, in order, the depot tile of `baseBuildMap` (build tiles) within 12 tiles
// of its resources that is nearest by walking over `walkable` to all of them (ties: smaller
// x, then smaller y) becomes a new base location in `locations`. A cluster whose best tile
// scores no better than 0.0 gets none, and so does one whose depot there would overlap the
// depot site of a base location already in `locations`: that one serves both clusters.
void calculateBaseLocations(const Grid2D<bool>& walkable, const Grid2D<bool>& baseBuildMap,
                            const std::vector<MineralCluster>& clusters, std::set<BaseLocation*>& locations);

// The clusters that calculateBaseLocations could make a base location for: those with a tile
// of `baseBuildMap` within 12 build tiles of one of their resources. No analysis makes more
// base locations (some of these clusters may still find no site, or one taken already).
std::size_t countClustersWithDepotTiles(const Grid2D<bool>& baseBuildMap, const std::vector<MineralCluster>& clusters);

}  // namespace ZEMT
