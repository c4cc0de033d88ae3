#include "terrain/ConnectedComponents.h"

#include "terrain/TerrainLog.h"

namespace ZEMT {

// Not built yet: no components and no obstacle polygons.

void labelConnectedComponents(const Grid2D<bool>& /*grid*/, Grid2D<ConnectedComponent*>& /*labels*/,
                              std::list<ConnectedComponent>& /*components*/) {}

void extractPolygons(const Grid2D<bool>& /*grid*/, const std::list<ConnectedComponent>& /*components*/,
                     std::vector<Polygon>& /*out*/) {
  terrainLog("Simplified polygons.");
}

}  // namespace ZEMT
