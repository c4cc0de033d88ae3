#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <memory>
#include <utility>

// A width x height array of cells, stored column by column: cell (x, y) is column(x)[y] and
// lies at position x * height + y of the storage. x runs over 0..width-1, y over 0..height-1.
//
// The grid either owns its cells (it allocated them) or borrows storage that the caller keeps
// alive and frees; the column table is always its own. Cells are not initialised by
// construction or by a resize to another size: fill sets them. Negative sizes are taken as 0.
//
// Not copyable (the cells would be freed twice); a move hands the storage over and leaves the
// source an empty 0 x 0 grid.
template <class T>
class Grid2D {
public:
  // With data null the grid allocates width x height cells of its own; otherwise it works on
  // the given storage, which must hold at least width x height cells, and never frees it.
  Grid2D(int width, int height, T* data = nullptr)
      : ownsData(data == nullptr), width_(std::max(width, 0)), height_(std::max(height, 0)) {
    std::unique_ptr<T[]> ownCells(ownsData ? new T[cellCount()] : nullptr);
    T* cells = ownsData ? ownCells.get() : data;
    columns = makeColumns(cells, width_, height_);
    this->data = cells;
    ownCells.release();
  }

  ~Grid2D() { release(); }

  Grid2D(const Grid2D&) = delete;
  Grid2D& operator=(const Grid2D&) = delete;

  Grid2D(Grid2D&& other) noexcept
      : ownsData(other.ownsData),
        width_(other.width_),
        height_(other.height_),
        data(other.data),
        columns(other.columns) {
    other.forget();
  }

  Grid2D& operator=(Grid2D&& other) noexcept {
    if (this != &other) {
      release();
      ownsData = other.ownsData;
      width_ = other.width_;
      height_ = other.height_;
      data = other.data;
      columns = other.columns;
      other.forget();
    }
    return *this;
  }

  // Keeps every cell when both sizes are unchanged. Otherwise the old cells are dropped (freed
  // when owned, left alone when borrowed) and the grid owns new, uninitialised cells.
  void resize(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == width_ && height == height_) {
      return;
    }
    std::unique_ptr<T[]> newData(
        new T[static_cast<std::size_t>(width) * static_cast<std::size_t>(height)]);
    T** newColumns = makeColumns(newData.get(), width, height);
    release();
    ownsData = true;
    setWidth(width);
    setHeight(height);
    data = newData.release();
    columns = newColumns;
  }

  int width() const { return width_; }
  int height() const { return height_; }

  // The cells of column x: element y is cell (x, y). x must lie in 0..width-1; y is not checked.
  T* column(int x) {
    assert(x >= 0 && x < width_);
    return columns[x];
  }
  const T* column(int x) const {
    assert(x >= 0 && x < width_);
    return columns[x];
  }

  // Sets every cell to value.
  void fill(const T& value) { std::fill_n(data, cellCount(), value); }

private:
  // Store the size only; the storage must be made to match by the caller (constructor, resize).
  void setWidth(int width) { width_ = width; }
  void setHeight(int height) { height_ = height; }

  std::size_t cellCount() const {
    return static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
  }

  // A new column table over width x height cells starting at cells.
  static T** makeColumns(T* cells, int width, int height) {
    T** table = new T*[static_cast<std::size_t>(width)];
    for (int x = 0; x < width; ++x) {
      table[x] = cells + static_cast<std::size_t>(x) * static_cast<std::size_t>(height);
    }
    return table;
  }

  // Frees the column table and, when owned, the cells.
  void release() {
    delete[] columns;
    if (ownsData) {
      delete[] data;
    }
    columns = nullptr;
    data = nullptr;
  }

  // Leaves this grid empty without freeing anything (its storage was handed over).
  void forget() {
    ownsData = false;
    width_ = 0;
    height_ = 0;
    data = nullptr;
    columns = nullptr;
  }

  bool ownsData;
  int width_;
  int height_;
  T* data = nullptr;
  T** columns = nullptr;
};
