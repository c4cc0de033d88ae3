#include "terrain/DistanceMaps.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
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

// Grows `out` to at least width x height cells (its content is overwritten anyway).
template <class T>
void growTo(Grid2D<T>& out, int width, int height) {
  if (out.width() < width || out.height() < height) {
    out.resize(std::max(out.width(), width), std::max(out.height(), height));
  }
}

// The Dijkstra search shared by the maps, on a queue of buckets: one bucket of cells per
// pending distance. Since a step costs at least 1 and at most `maxStep`, pending distances lie
// within maxStep of the smallest one, so maxStep + 1 buckets, used in turn, hold them all, and
// the next distance is found by stepping forward from the last. A cell whose distance is
// lowered is filed again under the lower one; its older entry is skipped when its bucket comes
// up.
//
// Every cell up to maxDist (or every reachable cell when maxDist <= 0) is expanded exactly
// once, at its final distance, and the cells beyond hold the best one-step extension of the
// expanded ones: the grid does not depend on the order among cells at equal distances.
template <class Key, class T>
class BucketQueue {
public:
  explicit BucketQueue(int maxStep) : buckets(std::size_t(maxStep) + 1) {}

  void add(Key cell, int distance) {
    buckets[slot(distance)].push_back(cell);
    ++pending;
  }

  // Calls expand(cell, distance) for every cell filed at the smallest pending distance whose
  // grid value still is that distance; false when nothing is pending or the smallest pending
  // distance is beyond maxDist (> 0).
  template <class Expand>
  bool expandNearest(const Grid2D<T>& out, int maxDist, Expand expand) {
    if (pending == 0) return false;
    while (buckets[slot(current)].empty()) ++current;
    if (maxDist > 0 && current > maxDist) return false;
    // Expanding adds only to other buckets: a step costs at least 1 and at most maxStep.
    std::vector<Key>& bucket = buckets[slot(current)];
    pending -= bucket.size();
    for (const Key& cell : bucket) {
      if (out.column(cell.x)[cell.y] == T(current)) expand(cell, current);
    }
    bucket.clear();
    ++current;
    return true;
  }

  // Every cell at a distance below this has been expanded at its final distance.
  int settledBelow() const { return current; }

private:
  std::size_t slot(int distance) const { return std::size_t(distance) % buckets.size(); }

  std::vector<std::vector<Key>> buckets;
  std::size_t pending = 0;
  // No pending distance is smaller.
  int current = 0;
};

// Runs the search from the sources already in `queue` (and in `out` at distance 0; every other
// cell holds `unreached`). Neighbours are taken within width x height; a cell is entered only
// when it is `passable`, except that a shorter path to a cell already entered lowers it. Every
// cell entered is added to `entered` when it is given.
template <class Key, class T, class Passable, class Done = bool (*)(int)>
void runSearch(BucketQueue<Key, T>& queue, Grid2D<T>& out, T unreached, int width, int height,
               Passable passable, int straightStep, int diagonalStep, int maxDist, std::vector<Key>* entered,
               Done done = [](int) { return false; }) {
  const auto expand = [&](const Key& cell, int value) {
    const int xLow = std::max(cell.x - 1, 0);
    const int xHigh = std::min(cell.x + 1, width - 1);
    const int yLow = std::max(cell.y - 1, 0);
    const int yHigh = std::min(cell.y + 1, height - 1);
    for (int x = xLow; x <= xHigh; ++x) {
      T* column = out.column(x);
      for (int y = yLow; y <= yHigh; ++y) {
        const bool diagonal = x != cell.x && y != cell.y;
        const int next = value + (diagonal ? diagonalStep : straightStep);
        if (next < column[y]) {
          column[y] = T(next);
          queue.add(Key(x, y), next);
        } else if (column[y] == unreached && passable(x, y)) {
          column[y] = T(next);
          queue.add(Key(x, y), next);
          if (entered != nullptr) entered->push_back(Key(x, y));
        }
      }
    }
  };
  while (queue.expandNearest(out, maxDist, expand) && !done(queue.settledBelow())) {
  }
}

// The sources of a search from a rectangle of walk tiles, clipped to width x height.
void addRectangle(BucketQueue<BWAPI::Position, int>& queue, Grid2D<int>& out, BWAPI::Position topLeft, int w, int h,
                  int width, int height, std::vector<BWAPI::Position>* entered) {
  for (int x = std::max(topLeft.x, 0); x < std::min(topLeft.x + w, width); ++x) {
    for (int y = std::max(topLeft.y, 0); y < std::min(topLeft.y + h, height); ++y) {
      queue.add(BWAPI::Position(x, y), 0);
      if (entered != nullptr && out.column(x)[y] == kUnreachedWalk) entered->emplace_back(x, y);
      out.column(x)[y] = 0;
    }
  }
}

}  // namespace

void walkDistanceMap(const Grid2D<bool>& walkable, BWAPI::Position start, int maxDist, Grid2D<int>& out) {
  growTo(out, walkable.width(), walkable.height());
  out.fill(kUnreachedWalk);
  if (start.x < 0 || start.y < 0 || start.x >= walkable.width() || start.y >= walkable.height()) return;

  BucketQueue<BWAPI::Position, int> queue(kWalkDiagonalStep);
  queue.add(start, 0);
  out.column(start.x)[start.y] = 0;
  runSearch(
      queue, out, kUnreachedWalk, walkable.width(), walkable.height(),
      [&](int x, int y) { return walkable.column(x)[y]; }, kWalkStraightStep, kWalkDiagonalStep, maxDist,
      static_cast<std::vector<BWAPI::Position>*>(nullptr));
}

void walkDistanceMapFromRect(BWAPI::Position topLeft, int w, int h, int maxDist, Grid2D<int>& out) {
  assert(theGame != nullptr);
  const int width = 4 * std::max(theGame->mapWidth(), 0);
  const int height = 4 * std::max(theGame->mapHeight(), 0);
  growTo(out, width, height);
  out.fill(kUnreachedWalk);

  BucketQueue<BWAPI::Position, int> queue(kWalkDiagonalStep);
  addRectangle(queue, out, topLeft, w, h, width, height, nullptr);
  runSearch(
      queue, out, kUnreachedWalk, width, height,
      [](int x, int y) { return cellIsTrue(rawWalkability, x, y); }, kWalkStraightStep, kWalkDiagonalStep,
      maxDist, static_cast<std::vector<BWAPI::Position>*>(nullptr));
}

void computeGroundDistances(BWAPI::TilePosition start, Grid2D<double>& out) {
  assert(theGame != nullptr);
  groundDistancesOnMap(start, theGame->mapWidth(), theGame->mapHeight(), out);
}

void groundDistancesOnMap(BWAPI::TilePosition start, int width, int height, Grid2D<double>& out) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  out.resize(width, height);
  out.fill(kUnreachedGround);
  if (start.x < 0 || start.y < 0 || start.x >= width || start.y >= height) return;

  BucketQueue<BWAPI::TilePosition, double> queue(kGroundDiagonalStep);
  queue.add(start, 0);
  out.column(start.x)[start.y] = 0.0;
  runSearch(
      queue, out, kUnreachedGround, width, height,
      [](int x, int y) { return cellIsTrue(tileWalkability, x, y); }, kGroundStraightStep,
      kGroundDiagonalStep, 0, static_cast<std::vector<BWAPI::TilePosition>*>(nullptr));
}

WalkSearchGrid::WalkSearchGrid(int width, int height) : grid_(width, height) { grid_.fill(kUnreachedWalk); }

void WalkSearchGrid::clearLastSearch() {
  for (const BWAPI::Position& cell : entered_) grid_.column(cell.x)[cell.y] = kUnreachedWalk;
  entered_.clear();
}

void WalkSearchGrid::fromPoint(const Grid2D<bool>& walkable, BWAPI::Position start, int maxDist) {
  assert(maxDist > 0 && walkable.width() <= grid_.width() && walkable.height() <= grid_.height());
  clearLastSearch();
  if (start.x < 0 || start.y < 0 || start.x >= walkable.width() || start.y >= walkable.height()) return;
  BucketQueue<BWAPI::Position, int> queue(kWalkDiagonalStep);
  queue.add(start, 0);
  grid_.column(start.x)[start.y] = 0;
  entered_.push_back(start);
  runSearch(
      queue, grid_, kUnreachedWalk, walkable.width(), walkable.height(),
      [&](int x, int y) { return walkable.column(x)[y]; }, kWalkStraightStep, kWalkDiagonalStep, maxDist, &entered_);
}

void WalkSearchGrid::fromRectangle(const Grid2D<bool>& walkable, BWAPI::Position topLeft, int w, int h, int maxDist) {
  assert(maxDist > 0 && walkable.width() <= grid_.width() && walkable.height() <= grid_.height());
  clearLastSearch();
  BucketQueue<BWAPI::Position, int> queue(kWalkDiagonalStep);
  addRectangle(queue, grid_, topLeft, w, h, walkable.width(), walkable.height(), &entered_);
  runSearch(
      queue, grid_, kUnreachedWalk, walkable.width(), walkable.height(),
      [&](int x, int y) { return walkable.column(x)[y]; }, kWalkStraightStep, kWalkDiagonalStep, maxDist, &entered_);
}

std::vector<int> walkDistancesAt(const Grid2D<bool>& walkable, BWAPI::Position start,
                                 const std::vector<BWAPI::Position>& targets) {
  Grid2D<int> out(walkable.width(), walkable.height());
  out.fill(kUnreachedWalk);
  const auto at = [&](BWAPI::Position p) {
    return p.x < 0 || p.y < 0 || p.x >= out.width() || p.y >= out.height() ? kUnreachedWalk : out.column(p.x)[p.y];
  };
  if (start.x >= 0 && start.y >= 0 && start.x < walkable.width() && start.y < walkable.height()) {
    BucketQueue<BWAPI::Position, int> queue(kWalkDiagonalStep);
    queue.add(start, 0);
    out.column(start.x)[start.y] = 0;
    // A target is final once every distance up to its own has been expanded.
    const auto allSettled = [&](int settledBelow) {
      return std::all_of(targets.begin(), targets.end(), [&](BWAPI::Position t) {
        const int d = at(t);
        return d != kUnreachedWalk && d < settledBelow;
      });
    };
    runSearch(
        queue, out, kUnreachedWalk, walkable.width(), walkable.height(),
        [&](int x, int y) { return walkable.column(x)[y]; }, kWalkStraightStep, kWalkDiagonalStep, 0,
        static_cast<std::vector<BWAPI::Position>*>(nullptr), allSettled);
  }
  std::vector<int> distances;
  for (const BWAPI::Position& t : targets) distances.push_back(at(t));
  return distances;
}

bool tilesMutuallyReachable(BWAPI::TilePosition a, BWAPI::TilePosition b) {
  Region* regionA = regionAtTile(a);
  if (regionA == nullptr) return false;
  Region* regionB = regionAtTile(b);
  if (regionB == nullptr) return false;
  return regionA->isReachable(regionB);
}

}  // namespace ZEMT
