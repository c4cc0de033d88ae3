#include "terrain/ConnectedComponents.h"

#include <algorithm>
#include <vector>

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
  const int width = grid.width();
  const int height = grid.height();
  const auto open = [&](int x, int y) { return grid.column(x)[y] == value && labels.column(x)[y] == nullptr; };
  // Span by span: a seed's column is filled up and down as far as it goes, and the cells of
  // the columns beside it that touch the span (diagonally too with eight neighbours) seed
  // further spans. The cells labelled do not depend on the order they are reached in.
  std::vector<BWAPI::Position> seeds;
  if (labels.column(startX)[startY] == nullptr) seeds.emplace_back(startX, startY);
  const int reach = mode == kFourNeighbours ? 0 : 1;
  while (!seeds.empty()) {
    const BWAPI::Position seed = seeds.back();
    seeds.pop_back();
    if (labels.column(seed.x)[seed.y] != nullptr) continue;
    int top = seed.y;
    int bottom = seed.y;
    while (top > 0 && open(seed.x, top - 1)) --top;
    while (bottom < height - 1 && open(seed.x, bottom + 1)) ++bottom;
    ConnectedComponent** cells = labels.column(seed.x);
    for (int y = top; y <= bottom; ++y) cells[y] = component;
    if (seed.x < component->topLeftX || (seed.x == component->topLeftX && top < component->topLeftY)) {
      component->topLeftX = seed.x;
      component->topLeftY = top;
    }
    for (int x = seed.x - 1; x <= seed.x + 1; x += 2) {
      if (x < 0 || x >= width) continue;
      const int from = std::max(top - reach, 0);
      const int to = std::min(bottom + reach, height - 1);
      for (int y = from; y <= to; ++y) {
        if (!open(x, y)) continue;
        seeds.emplace_back(x, y);
        while (y < to && open(x, y + 1)) ++y;  // one seed per run of open cells
      }
    }
  }
}

}  // namespace ZEMT
