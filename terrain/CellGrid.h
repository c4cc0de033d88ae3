#pragma once

#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ZEMT {

// Items by square cells of one side, keyed by (x, y): the cells that the box of half-width
// `reach` around a point touches hold every item within `reach` of it in both coordinates.
template <class Item>
class CellGrid {
public:
  explicit CellGrid(double side) : side_(side) {}

  void add(double x, double y, Item item) { cells_[key(cellOf(x), cellOf(y))].push_back(std::move(item)); }

  // visit(item) for the items of the cells that the box around (x, y) touches, cell by cell
  // (x outer, y inner), each cell's items in the order added.
  template <class Visit>
  void forEachNear(double x, double y, double reach, Visit visit) const {
    const std::int64_t x1 = cellOf(x + reach), y0 = cellOf(y - reach), y1 = cellOf(y + reach);
    for (std::int64_t cx = cellOf(x - reach); cx <= x1; ++cx) {
      for (std::int64_t cy = y0; cy <= y1; ++cy) {
        const auto cell = cells_.find(key(cx, cy));
        if (cell == cells_.end()) continue;
        for (const Item& item : cell->second) visit(item);
      }
    }
  }

private:
  std::int64_t cellOf(double coordinate) const { return std::int64_t(std::floor(coordinate / side_)); }
  static std::uint64_t key(std::int64_t x, std::int64_t y) {
    return (std::uint64_t(x) << 32) ^ (std::uint64_t(y) & 0xffffffffULL);
  }

  double side_;
  std::unordered_map<std::uint64_t, std::vector<Item>> cells_;
};

}  // namespace ZEMT
