#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace Sim {

class SimUnit;

// Units filed by their centre in square cells over the map, each cell in filing order: the
// look-up of the units near a box. Cells are cellPx pixels wide; a point off the map is filed
// in the nearest cell.
class UnitGrid {
public:
  UnitGrid(int mapWidthPx, int mapHeightPx, int cellPx);

  void clear();
  // The cell of the point (pixels).
  int cellOf(double x, double y) const;
  // Files the unit last in the cell.
  void add(SimUnit& unit, int cell);
  // Takes the unit out of the cell it was filed in, keeping the others' order, so that what a
  // look-up finds first does not depend on removals.
  void remove(const SimUnit& unit, int cell);

  // Calls visit(unit) for each unit filed in the cells that the box (pixels, edges inclusive)
  // grown by marginPx each way touches, row after row, each cell in filing order, until a call
  // returns true. Whether one did. The margin is the most that a unit's box reaches beyond its
  // centre, so that every unit whose box may meet the given one is visited.
  template <class Visit>
  bool findIn(int left, int top, int right, int bottom, int marginPx, Visit&& visit) const {
    int x0 = std::clamp((left - marginPx) / cellPx_, 0, wide_ - 1);
    int x1 = std::clamp((right + marginPx) / cellPx_, 0, wide_ - 1);
    int y0 = std::clamp((top - marginPx) / cellPx_, 0, high_ - 1);
    int y1 = std::clamp((bottom + marginPx) / cellPx_, 0, high_ - 1);
    for (int cy = y0; cy <= y1; ++cy)
      for (int cx = x0; cx <= x1; ++cx)
        for (SimUnit* unit : cells_[std::size_t(cy) * std::size_t(wide_) + std::size_t(cx)])
          if (visit(*unit)) return true;
    return false;
  }

private:
  int cellPx_;
  int wide_, high_;  // cells
  std::vector<std::vector<SimUnit*>> cells_;
};

}  // namespace Sim
