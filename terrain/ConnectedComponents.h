#pragma once

#include <cstdint>
#include <list>
#include <vector>

#include "terrain/Polygon.h"
#include "util/Grid2D.h"

namespace ZEMT {

// A set of walk tiles of one value joined by neighbourhood: unwalkable tiles through all
// eight neighbours, walkable ones through the four orthogonal ones.
struct ConnectedComponent {
  // Its first cell in scan order (x outer, y inner), in walk tiles.
  double topLeftX = 10000.0;
  double topLeftY = 10000.0;
  // 1 walkable, 0 unwalkable.
  std::uint8_t value = 0;
  // 1 for the first component, then counting up.
  std::int32_t id = 0;
};

// Splits `grid` (walk tiles) into components, in scan order; `labels` gets each cell's
// component. The list keeps its elements in place, since the labels point at them.
void labelConnectedComponents(const Grid2D<bool>& grid, Grid2D<ConnectedComponent*>& labels,
                              std::list<ConnectedComponent>& components);

// Traces the components' outlines and appends the obstacle polygons (walk tiles), with the
// large walkable islands inside them as holes, simplified. Logs "Simplified polygons.".
void extractPolygons(const Grid2D<bool>& grid, const std::list<ConnectedComponent>& components,
                     std::vector<Polygon>& out);

}  // namespace ZEMT
