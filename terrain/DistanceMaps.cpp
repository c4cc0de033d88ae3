#include "terrain/DistanceMaps.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstddef>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "host/Game.h"
#include "terrain/Region.h"
#include "terrain/Terrain.h"
#include "terrain/TerrainState.h"
#include "util/TheGame.h"

namespace ZEMT {

namespace {

// Cell (x, y) of a grid, false outside it.
bool cellIsTrue(const Grid2D<bool>& grid, int x, int y) {
  return x >= 0 && y >= 0 && x < grid.width() && y < grid.height() && grid.column(x)[y];
}

bool onGrid(BWAPI::Position p, int width, int height) {
  return p.x >= 0 && p.y >= 0 && p.x < width && p.y < height;
}

// Grows `out` to at least width x height cells (its content is overwritten anyway).
template <class T>
void growTo(Grid2D<T>& out, int width, int height) {
  if (out.width() < width || out.height() < height) {
    out.resize(std::max(out.width(), width), std::max(out.height(), height));
  }
}

// A grid's cells as one array: a Grid2D's columns lie one after another.
template <class T>
T* cellsOf(Grid2D<T>& grid) {
  return grid.width() > 0 ? grid.column(0) : nullptr;
}
template <class T>
const T* cellsOf(const Grid2D<T>& grid) {
  return grid.width() > 0 ? grid.column(0) : nullptr;
}

// The passable cells of a search over width x height cells, stored as a Grid2D of that size
// stores them: `grid`'s own cells when it has that size, else a copy read through cellIsTrue.
class PassableCells {
public:
  PassableCells(const Grid2D<bool>& grid, int width, int height) {
    if (grid.width() == width && grid.height() == height) {
      cells_ = cellsOf(grid);
      return;
    }
    copy_ = std::make_unique<bool[]>(std::size_t(width) * std::size_t(height));
    for (int x = 0; x < width; ++x) {
      for (int y = 0; y < height; ++y) copy_[std::size_t(x) * std::size_t(height) + std::size_t(y)] = cellIsTrue(grid, x, y);
    }
    cells_ = copy_.get();
  }

  const bool* cells() const { return cells_; }

private:
  std::unique_ptr<bool[]> copy_;
  const bool* cells_ = nullptr;
};

// A cell of a search: x in the high half, y in the low half, so that each neighbour of a cell
// off the grid's edge lies a fixed amount away.
using Cell = std::uint32_t;
constexpr int kCellShift = 16;
constexpr int kMaxSearchSide = 1 << kCellShift;

Cell cellAt(int x, int y) { return (Cell(x) << kCellShift) | Cell(y); }
int xOf(Cell cell) { return int(cell >> kCellShift); }
int yOf(Cell cell) { return int(cell & Cell(kMaxSearchSide - 1)); }

// The grids of one search, stored column by column as a Grid2D stores them: cell (x, y) at
// x * height + y. A distance of -1 marks a cell that the search has not entered.
struct SearchArea {
  int width = 0;
  int height = 0;
  int* distance = nullptr;
  const bool* passable = nullptr;

  SearchArea(int width, int height, int* distance, const bool* passable)
      : width(width), height(height), distance(distance), passable(passable) {
    assert(width < kMaxSearchSide && height < kMaxSearchSide);
  }
  std::size_t indexOf(int x, int y) const { return std::size_t(x) * std::size_t(height) + std::size_t(y); }
  std::size_t indexOf(Cell cell) const { return indexOf(xOf(cell), yOf(cell)); }
};

// The queue of a Dijkstra search: one bucket of cells per pending distance. Since a step costs
// at least 1 and at most `maxStep`, pending distances lie within maxStep of the smallest one,
// so a ring of more than maxStep buckets, used in turn, holds them all, and the next distance
// is found by stepping forward from the last. A cell whose distance is lowered is filed again
// under the lower one; its older entry is skipped when its bucket comes up.
class BucketQueue {
public:
  explicit BucketQueue(int maxStep) : BucketQueue(maxStep, {}) {}
  // The same on the buckets of an earlier queue, emptied, which keep what they have allocated.
  BucketQueue(int maxStep, std::vector<std::vector<Cell>> buckets) : buckets_(std::move(buckets)) {
    for (std::vector<Cell>& bucket : buckets_) bucket.clear();
    buckets_.resize(std::bit_ceil(std::size_t(maxStep) + 1));
    mask_ = buckets_.size() - 1;
  }
  // The buckets, for a later queue.
  std::vector<std::vector<Cell>> takeBuckets() { return std::move(buckets_); }

  void add(Cell cell, int distance) {
    buckets_[slot(distance)].push_back(cell);
    ++pending_;
  }

  // Moves to the smallest pending distance; false when nothing is pending or that distance
  // lies beyond maxDist (> 0).
  bool advance(int maxDist) {
    if (pending_ == 0) return false;
    while (buckets_[slot(current_)].empty()) ++current_;
    return maxDist <= 0 || current_ <= maxDist;
  }
  int current() const { return current_; }
  // The cells filed at the current distance; expanding them adds only to other buckets.
  const std::vector<Cell>& currentCells() const { return buckets_[slot(current_)]; }
  // Drops the current cells and moves past their distance.
  void finishCurrent() {
    std::vector<Cell>& bucket = buckets_[slot(current_)];
    pending_ -= bucket.size();
    bucket.clear();
    ++current_;
  }

  // Every cell at a distance below this has been expanded at its final distance.
  int settledBelow() const { return current_; }

  // The bucket of a later distance (within maxStep of the current one), to file cells into
  // directly; then count the cells filed there.
  std::vector<Cell>& bucketOf(int distance) { return buckets_[slot(distance)]; }
  void countFiled(std::size_t filed) { pending_ += filed; }

private:
  std::size_t slot(int distance) const { return std::size_t(distance) & mask_; }

  std::vector<std::vector<Cell>> buckets_;
  std::size_t mask_ = 0;
  std::size_t pending_ = 0;
  // No pending distance is smaller.
  int current_ = 0;
};

// Runs the search from the sources already in `queue` (and in the area's distances, every other
// cell at -1). A cell is entered only when it is passable, except that a shorter path to a cell
// already entered lowers it. Stops after the first distance beyond maxDist (> 0).
//
// Every cell up to maxDist (or every reachable cell when maxDist <= 0) is expanded exactly
// once, at its final distance, and the cells beyond hold the best one-step extension of the
// expanded ones: the distances do not depend on the order among cells at equal distances.
void runSearch(BucketQueue& queue, const SearchArea& area, int straightStep, int diagonalStep, int maxDist) {
  // The eight neighbours of a cell off the grid's edge: offsets in storage and as cells.
  struct Neighbour {
    std::ptrdiff_t index;
    Cell cell;
    int step;
  };
  std::array<Neighbour, 8> neighbours{};
  std::size_t k = 0;
  for (int dx = -1; dx <= 1; ++dx) {
    for (int dy = -1; dy <= 1; ++dy) {
      if (dx == 0 && dy == 0) continue;
      neighbours[k++] = {std::ptrdiff_t(dx) * area.height + dy, (Cell(dx) << kCellShift) + Cell(dy),
                         dx != 0 && dy != 0 ? diagonalStep : straightStep};
    }
  }
  int* const distance = area.distance;
  const auto relax = [&](std::size_t index, Cell cell, int next) {
    const int old = distance[index];
    if (unsigned(next) >= unsigned(old)) return;  // -1, not entered, compares as the largest
    if (old == kUnreachedWalk && !area.passable[index]) return;
    distance[index] = next;
    queue.add(cell, next);
  };
  while (queue.advance(maxDist)) {
    const int value = queue.current();
    for (const Cell cell : queue.currentCells()) {
      const int x = xOf(cell);
      const int y = yOf(cell);
      const std::size_t index = area.indexOf(x, y);
      if (distance[index] != value) continue;
      if (x > 0 && y > 0 && x < area.width - 1 && y < area.height - 1) {
        for (const Neighbour& n : neighbours) relax(std::size_t(std::ptrdiff_t(index) + n.index), cell + n.cell, value + n.step);
        continue;
      }
      for (int nx = std::max(x - 1, 0); nx <= std::min(x + 1, area.width - 1); ++nx) {
        for (int ny = std::max(y - 1, 0); ny <= std::min(y + 1, area.height - 1); ++ny) {
          if (nx == x && ny == y) continue;
          relax(area.indexOf(nx, ny), cellAt(nx, ny), value + (nx != x && ny != y ? diagonalStep : straightStep));
        }
      }
    }
    queue.finishCurrent();
  }
}

// The search from one cell (not tested for passability) through the area, whose distances
// are all -1: bounded by maxDist when it is positive, else through the whole component. A start
// outside the area reaches nothing.
void searchFromPoint(const SearchArea& area, BWAPI::Position start, int straightStep, int diagonalStep, int maxDist) {
  if (!onGrid(start, area.width, area.height)) return;
  BucketQueue queue(diagonalStep);
  queue.add(cellAt(start.x, start.y), 0);
  area.distance[area.indexOf(start.x, start.y)] = 0;
  runSearch(queue, area, straightStep, diagonalStep, maxDist);
}

// --- Searches on cells ringed by blocked ones ---
//
// Cells column by column with a ring of blocked cells round the grid, each holding its
// distance, WalkSearchGrid::kOpenCell where a search may enter it and none has, or
// WalkSearchGrid::kBlockedCell (0), which no step lowers, where none may: every cell's eight
// neighbours lie at fixed offsets, and a step tests neither the grid's edge nor passability.

constexpr std::uint32_t kOpenCell = WalkSearchGrid::kOpenCell;
constexpr std::uint32_t kBlockedCell = WalkSearchGrid::kBlockedCell;

// The cells of a width x height grid, ringed: open where passable(x, y) holds.
template <class Passable>
std::vector<std::uint32_t> ringedCells(Passable passable, int width, int height) {
  const std::size_t stride = std::size_t(height) + 2;
  std::vector<std::uint32_t> cells((std::size_t(width) + 2) * stride, kBlockedCell);
  for (int x = 0; x < width; ++x) {
    std::uint32_t* column = cells.data() + std::size_t(x + 1) * stride + 1;
    for (int y = 0; y < height; ++y) {
      if (passable(x, y)) column[y] = kOpenCell;
    }
  }
  return cells;
}

// The same for the true cells of a grid of that size, a column at a time.
std::vector<std::uint32_t> ringedCells(const Grid2D<bool>& passable, int width, int height) {
  assert(passable.width() == width && passable.height() == height);
  const std::size_t stride = std::size_t(height) + 2;
  std::vector<std::uint32_t> cells((std::size_t(width) + 2) * stride, kBlockedCell);
  for (int x = 0; x < width; ++x) {
    const bool* from = passable.column(x);
    std::uint32_t* column = cells.data() + std::size_t(x + 1) * stride + 1;
    for (int y = 0; y < height; ++y) column[y] = from[y] ? kOpenCell : kBlockedCell;
  }
  return cells;
}

std::size_t ringedIndex(std::size_t stride, int x, int y) { return std::size_t(x + 1) * stride + std::size_t(y + 1); }

// Runs the search from the sources already in `queue` (and in the cells), as runSearch does:
// stops after the first distance beyond maxDist (> 0; otherwise it runs to the end), or once
// done(settledBelow) holds. Every cell entered that was open is added to `entered` when given.
// The cells of one distance file their straight neighbours under one later distance and their
// diagonal ones under another, each bucket other than the one being read.
template <class Done>
void runRingedSearch(BucketQueue& queue, std::uint32_t* cells, std::size_t stride, int straightStep, int diagonalStep,
                     int maxDist, std::vector<std::uint32_t>* entered, Done done) {
  const std::ptrdiff_t column = std::ptrdiff_t(stride);
  const std::array<std::ptrdiff_t, 4> straight{-column, -1, 1, column};
  const std::array<std::ptrdiff_t, 4> diagonal{-column - 1, -column + 1, column - 1, column + 1};
  while (!done(queue.settledBelow()) && queue.advance(maxDist)) {
    const std::uint32_t value = std::uint32_t(queue.current());
    const std::uint32_t straightDistance = value + std::uint32_t(straightStep);
    const std::uint32_t diagonalDistance = value + std::uint32_t(diagonalStep);
    std::vector<Cell>& straightBucket = queue.bucketOf(int(straightDistance));
    std::vector<Cell>& diagonalBucket = queue.bucketOf(int(diagonalDistance));
    assert(&straightBucket != &diagonalBucket && &straightBucket != &queue.currentCells() &&
           &diagonalBucket != &queue.currentCells());
    const std::size_t before = straightBucket.size() + diagonalBucket.size();
    const auto lower = [&](std::uint32_t* cell, std::uint32_t next, std::uint32_t distance, std::vector<Cell>& bucket) {
      if (distance >= *cell) return;
      if (entered != nullptr && *cell == kOpenCell) entered->push_back(next);
      *cell = distance;
      bucket.push_back(Cell(next));
    };
    for (const Cell cell : queue.currentCells()) {
      if (cells[cell] != value) continue;
      for (const std::ptrdiff_t offset : straight) {
        const std::uint32_t next = std::uint32_t(std::ptrdiff_t(cell) + offset);
        lower(cells + next, next, straightDistance, straightBucket);
      }
      for (const std::ptrdiff_t offset : diagonal) {
        const std::uint32_t next = std::uint32_t(std::ptrdiff_t(cell) + offset);
        lower(cells + next, next, diagonalDistance, diagonalBucket);
      }
    }
    queue.countFiled(straightBucket.size() + diagonalBucket.size() - before);
    queue.finishCurrent();
  }
}

bool neverDone(int) { return false; }

// What searchFromPoint with no bound gives at each target (-1 where unreached or off the
// grid), found by a search that stops once every target's distance is final. `passable` is
// a test passable(x, y) or a grid of width x height cells.
template <class Passable>
std::vector<int> distancesAtTargets(const Passable& passable, int width, int height, BWAPI::Position start,
                                    int straightStep, int diagonalStep, const std::vector<BWAPI::Position>& targets) {
  std::vector<int> distances(targets.size(), kUnreachedWalk);
  if (!onGrid(start, width, height)) return distances;
  const std::size_t stride = std::size_t(height) + 2;
  std::vector<std::uint32_t> cells = ringedCells(passable, width, height);
  const std::size_t startIndex = ringedIndex(stride, start.x, start.y);
  cells[startIndex] = 0;  // the start, passable or not
  // A blocked target other than the start is never reached.
  std::vector<std::size_t> pending;
  for (const BWAPI::Position& t : targets) {
    if (!onGrid(t, width, height)) continue;
    const std::size_t index = ringedIndex(stride, t.x, t.y);
    if (cells[index] != kBlockedCell || index == startIndex) pending.push_back(index);
  }
  // A target is final once every distance up to its own has been expanded.
  const auto allSettled = [&](int settledBelow) {
    std::erase_if(pending, [&](std::size_t index) { return cells[index] < std::uint32_t(settledBelow); });
    return pending.empty();
  };
  BucketQueue queue(diagonalStep);
  queue.add(Cell(startIndex), 0);
  runRingedSearch(queue, cells.data(), stride, straightStep, diagonalStep, 0, nullptr, allSettled);
  for (std::size_t i = 0; i < targets.size(); ++i) {
    const BWAPI::Position& t = targets[i];
    if (!onGrid(t, width, height)) continue;
    const std::size_t index = ringedIndex(stride, t.x, t.y);
    const std::uint32_t d = cells[index];
    if (d != kOpenCell && (d != kBlockedCell || index == startIndex)) distances[i] = int(d);
  }
  return distances;
}

// The sources of a search from a rectangle of cells, clipped to the area.
void addRectangle(BucketQueue& queue, const SearchArea& area, BWAPI::Position topLeft, int w, int h) {
  for (int x = std::max(topLeft.x, 0); x < std::min(topLeft.x + w, area.width); ++x) {
    for (int y = std::max(topLeft.y, 0); y < std::min(topLeft.y + h, area.height); ++y) {
      queue.add(cellAt(x, y), 0);
      area.distance[area.indexOf(x, y)] = 0;
    }
  }
}

// Runs search(distances) on width x height distances, all -1, and leaves them in `out`, grown
// to at least that size, every other cell of it -1.
template <class Search>
void searchInto(Grid2D<int>& out, int width, int height, Search search) {
  growTo(out, width, height);
  out.fill(kUnreachedWalk);
  if (out.width() == width && out.height() == height) {
    search(cellsOf(out));
    return;
  }
  Grid2D<int> exact(width, height);
  exact.fill(kUnreachedWalk);
  search(cellsOf(exact));
  for (int x = 0; x < width; ++x) std::copy_n(exact.column(x), height, out.column(x));
}

// The ground search from `start` over width x height build tiles through tileWalkability into
// `distance` (sized to that).
void groundSearch(BWAPI::TilePosition start, int width, int height, Grid2D<int>& distance) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  distance.resize(width, height);
  distance.fill(kUnreachedWalk);
  const PassableCells passable(tileWalkability, width, height);
  searchFromPoint(SearchArea(width, height, cellsOf(distance), passable.cells()), BWAPI::Position(start.x, start.y),
                  kGroundStraightStep, kGroundDiagonalStep, 0);
}

}  // namespace

void walkDistanceMap(const Grid2D<bool>& walkable, BWAPI::Position start, int maxDist, Grid2D<int>& out) {
  const int width = walkable.width();
  const int height = walkable.height();
  const PassableCells passable(walkable, width, height);
  searchInto(out, width, height, [&](int* distance) {
    searchFromPoint(SearchArea(width, height, distance, passable.cells()), start, kWalkStraightStep,
                    kWalkDiagonalStep, maxDist);
  });
}

void walkDistanceMapFromRect(BWAPI::Position topLeft, int w, int h, int maxDist, Grid2D<int>& out) {
  assert(theGame != nullptr);
  const int width = 4 * std::max(theGame->mapWidth(), 0);
  const int height = 4 * std::max(theGame->mapHeight(), 0);
  const PassableCells passable(rawWalkability, width, height);
  searchInto(out, width, height, [&](int* distance) {
    const SearchArea area(width, height, distance, passable.cells());
    BucketQueue queue(kWalkDiagonalStep);
    addRectangle(queue, area, topLeft, w, h);
    runSearch(queue, area, kWalkStraightStep, kWalkDiagonalStep, maxDist);
  });
}

void computeGroundDistances(BWAPI::TilePosition start, Grid2D<double>& out) {
  assert(theGame != nullptr);
  groundDistancesOnMap(start, theGame->mapWidth(), theGame->mapHeight(), out);
}

void groundDistancesOnMap(BWAPI::TilePosition start, int width, int height, Grid2D<double>& out) {
  Grid2D<int> distance(0, 0);
  groundSearch(start, width, height, distance);
  out.resize(distance.width(), distance.height());
  for (int x = 0; x < distance.width(); ++x) {
    std::transform(distance.column(x), distance.column(x) + distance.height(), out.column(x),
                   [](int d) { return d == kUnreachedWalk ? kUnreachedGround : double(d); });
  }
}

std::vector<double> groundDistancesAt(BWAPI::TilePosition start, int width, int height,
                                      const std::vector<BWAPI::TilePosition>& targets) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  std::vector<BWAPI::Position> cells;
  for (const BWAPI::TilePosition& t : targets) cells.emplace_back(t.x, t.y);
  const BWAPI::Position from(start.x, start.y);
  const bool wholeGrid = tileWalkability.width() == width && tileWalkability.height() == height;
  const auto passable = [](int x, int y) { return cellIsTrue(tileWalkability, x, y); };
  const std::vector<int> found =
      wholeGrid ? distancesAtTargets(tileWalkability, width, height, from, kGroundStraightStep, kGroundDiagonalStep,
                                     cells)
                : distancesAtTargets(passable, width, height, from, kGroundStraightStep, kGroundDiagonalStep, cells);
  std::vector<double> distances;
  for (const int d : found) distances.push_back(d == kUnreachedWalk ? kUnreachedGround : double(d));
  return distances;
}

WalkSearchGrid::WalkSearchGrid(const Grid2D<bool>& walkable)
    : width_(walkable.width()),
      height_(walkable.height()),
      stride_(std::size_t(walkable.height()) + 2),
      cells_(ringedCells(walkable, walkable.width(), walkable.height())) {
  assert(width_ < kMaxSearchSide && height_ < kMaxSearchSide);
}

void WalkSearchGrid::clearLastSearch() {
  for (const std::uint32_t index : entered_) cells_[index] = kOpenCell;
  entered_.clear();
  sources_ = {};
}

void WalkSearchGrid::fromPoint(BWAPI::Position start, int maxDist) {
  assert(maxDist > 0);
  fromRectangle(start, 1, 1, maxDist);
}

void WalkSearchGrid::fromRectangle(BWAPI::Position topLeft, int w, int h, int maxDist) {
  assert(maxDist > 0);
  clearLastSearch();
  sources_ = {std::max(topLeft.x, 0), std::max(topLeft.y, 0), std::min(topLeft.x + w, width_),
              std::min(topLeft.y + h, height_)};
  BucketQueue queue(kWalkDiagonalStep, std::move(queueBuckets_));
  for (int x = sources_.x0; x < sources_.x1; ++x) {
    for (int y = sources_.y0; y < sources_.y1; ++y) {
      const std::size_t index = ringedIndex(stride_, x, y);
      if (cells_[index] == kOpenCell) entered_.push_back(std::uint32_t(index));
      cells_[index] = 0;
      queue.add(Cell(index), 0);
    }
  }
  runRingedSearch(queue, cells_.data(), stride_, kWalkStraightStep, kWalkDiagonalStep, maxDist, &entered_, neverDone);
  queueBuckets_ = queue.takeBuckets();
}

int WalkSearchGrid::nearestInBox(int x0, int y0, int x1, int y1) const {
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, width_);
  y1 = std::min(y1, height_);
  std::uint32_t best = kOpenCell;
  for (int x = x0; x < x1; ++x) {
    const std::uint32_t* column = cells_.data() + ringedIndex(stride_, x, 0);
    for (int y = y0; y < y1; ++y) {
      const std::uint32_t d = column[y];
      // 0 is a source or a blocked cell, which counts only as a source.
      if (d == kBlockedCell && !(x >= sources_.x0 && x < sources_.x1 && y >= sources_.y0 && y < sources_.y1)) continue;
      best = std::min(best, d);
    }
  }
  return best == kOpenCell ? -1 : int(best);
}

std::vector<int> walkDistancesAt(const Grid2D<bool>& walkable, BWAPI::Position start,
                                 const std::vector<BWAPI::Position>& targets) {
  return distancesAtTargets(walkable, walkable.width(), walkable.height(),
                            start, kWalkStraightStep, kWalkDiagonalStep, targets);
}

bool tilesMutuallyReachable(BWAPI::TilePosition a, BWAPI::TilePosition b) {
  Region* regionA = regionAtTile(a);
  if (regionA == nullptr) return false;
  Region* regionB = regionAtTile(b);
  if (regionB == nullptr) return false;
  return regionA->isReachable(regionB);
}

}  // namespace ZEMT
