/*
 * Builds the cell array, maps points to cells by clamping, and files units into cells and out of
 * them again.
 */
#include "sim/UnitGrid.h"

#include <cassert>

namespace Sim {

// Cell counts round up and never drop below one: a 100-pixel-wide map with 32-pixel cells has 4
// columns.
UnitGrid::UnitGrid(int mapWidthPx, int mapHeightPx, int cellPx)
    : cellPx_(cellPx),
      wide_(std::max((mapWidthPx + cellPx - 1) / cellPx, 1)),
      high_(std::max((mapHeightPx + cellPx - 1) / cellPx, 1)),
      cells_(std::size_t(wide_) * std::size_t(high_)) {}

void UnitGrid::clear() {
  for (auto& cell : cells_) cell.clear();
}

int UnitGrid::cellOf(double x, double y) const {
  // Points left of or above the map fall into the first row or column, and points beyond its far
  // edge fall into the last.
  int cx = std::clamp(int(x) / cellPx_, 0, wide_ - 1);
  int cy = std::clamp(int(y) / cellPx_, 0, high_ - 1);
  return cy * wide_ + cx;
}

void UnitGrid::add(SimUnit& unit, int cell) { cells_[std::size_t(cell)].push_back(&unit); }

void UnitGrid::remove(const SimUnit& unit, int cell) {
  std::vector<SimUnit*>& units = cells_[std::size_t(cell)];
  // The unit must be filed in that cell; the search is linear and erase keeps the rest in order.
  auto filed = std::find(units.begin(), units.end(), &unit);
  assert(filed != units.end());
  units.erase(filed);
}

}  // namespace Sim
