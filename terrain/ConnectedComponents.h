#pragma once

#include <cstdint>
#include <list>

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

// Flood-fill modes: which neighbours of a cell join it.
inline constexpr int kFourNeighbours = 0;
inline constexpr int kEightNeighbours = 2;

// Splits `grid` (walk tiles) into components, in scan order; `labels` is sized to the grid
// and gets each cell's component. The list keeps its elements in place, since the labels
// point at them.
void labelConnectedComponents(const Grid2D<bool>& grid, Grid2D<ConnectedComponent*>& labels,
                              std::list<ConnectedComponent>& components);

// Labels with `component` every unlabelled cell of the component's value that `start`
// reaches through the neighbours of `mode` (kFourNeighbours or kEightNeighbours), moving the
// component's top-left point to the smallest cell (x, then y) it fills. `labels` must have
// the grid's size. Nothing for a null component or a start off the grid.
void floodFillComponent(const Grid2D<bool>& grid, int startX, int startY, ConnectedComponent* component,
                        int mode, Grid2D<ConnectedComponent*>& labels);

}  // namespace ZEMT
