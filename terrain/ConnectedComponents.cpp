#include "terrain/ConnectedComponents.h"

#include <algorithm>
#include <deque>

#include "host/Position.h"

namespace ZEMT {

void labelConnectedComponents(const Grid2D<bool>& grid, Grid2D<ConnectedComponent*>& labels,
                              std::list<ConnectedComponent>& components) {
  components.clear();
  labels.resize(grid.width(), grid.height());
  labels.fill(nullptr);
  std::int32_t nextId = 1;
  for (int x = 0; x < grid.width(); ++x) {
    for (int y = 0; y < grid.height(); ++y) {
      if (labels.column(x)[y] != nullptr) continue;
      ConnectedComponent& component = components.emplace_back();
      component.id = nextId++;
      component.value = grid.column(x)[y] ? 1 : 0;
      component.topLeftX = x;
      component.topLeftY = y;
      floodFillComponent(grid, x, y, &component, component.value == 0 ? kEightNeighbours : kFourNeighbours,
                         labels);
    }
  }
}

void floodFillComponent(const Grid2D<bool>& grid, int startX, int startY, ConnectedComponent* component,
                        int mode, Grid2D<ConnectedComponent*>& labels) {
  if (component == nullptr) return;
  if (startX < 0 || startY < 0 || startX >= grid.width() || startY >= grid.height()) return;
  const bool value = component->value != 0;
  // Breadth first; a cell is labelled when it is queued, so it is queued once.
  std::deque<BWAPI::Position> queue;
  if (labels.column(startX)[startY] == nullptr) {
    labels.column(startX)[startY] = component;
    queue.emplace_back(startX, startY);
  }
  while (!queue.empty()) {
    const BWAPI::Position c = queue.front();
    queue.pop_front();
    if (c.x < component->topLeftX || (c.x == component->topLeftX && c.y < component->topLeftY)) {
      component->topLeftX = c.x;
      component->topLeftY = c.y;
    }
    for (int x = std::max(c.x - 1, 0); x <= std::min(c.x + 1, grid.width() - 1); ++x) {
      for (int y = std::max(c.y - 1, 0); y <= std::min(c.y + 1, grid.height() - 1); ++y) {
        if (mode == kFourNeighbours && x != c.x && y != c.y) continue;
        if (grid.column(x)[y] != value || labels.column(x)[y] != nullptr) continue;
        labels.column(x)[y] = component;
        queue.emplace_back(x, y);
      }
    }
  }
}

}  // namespace ZEMT
