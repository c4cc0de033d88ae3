#include "terrain/MineralClusters.h"

namespace ZEMT {

// Not built yet: no clusters, no base build map, no base locations.

void findMineralClusters(const Grid2D<bool>& /*walkable*/,
                         const std::set<BWAPI::Unit*>& /*minerals*/,
                         const std::set<BWAPI::Unit*>& /*geysers*/,
                         std::vector<MineralCluster>& /*clusters*/) {}

void calculateBaseBuildMap(const Grid2D<bool>& /*buildable*/,
                           const std::vector<MineralCluster>& /*clusters*/, Grid2D<bool>& /*out*/) {}

void calculateBaseLocations(const Grid2D<bool>& /*walkable*/, const Grid2D<bool>& /*baseBuildMap*/,
                            const std::vector<MineralCluster>& /*clusters*/,
                            std::set<BaseLocation*>& /*locations*/) {}

}  // namespace ZEMT
