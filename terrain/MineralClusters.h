#pragma once

#include <set>
#include <vector>

#include "util/Grid2D.h"

namespace BWAPI {
class Unit;
}

namespace ZEMT {

class BaseLocation;

// The resources (mineral fields and geysers) of one group, in the order they were listed.
using MineralCluster = std::vector<BWAPI::Unit*>;

// Groups the resources by walking distance over `walkable` (walk tiles) and appends the
// clusters of more than three resources.
void findMineralClusters(const Grid2D<bool>& walkable, const std::set<BWAPI::Unit*>& minerals,
                         const std::set<BWAPI::Unit*>& geysers, std::vector<MineralCluster>& clusters);

// Sizes `out` to `buildable` (build tiles) and marks every tile on which a resource depot's
// top-left tile can stand: on buildable tiles, inside the map, clear of the clusters.
void calculateBaseBuildMap(const Grid2D<bool>& buildable, const std::vector<MineralCluster>& clusters,
                           Grid2D<bool>& out);

// Creates at most one base location per cluster, at the depot tile nearest by walking to all
// of its resources, and inserts it into `locations`.
void calculateBaseLocations(const Grid2D<bool>& walkable, const Grid2D<bool>& baseBuildMap,
                            const std::vector<MineralCluster>& clusters,
                            std::set<BaseLocation*>& locations);

}  // namespace ZEMT
