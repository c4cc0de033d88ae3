#pragma once

#include <cstdint>
#include <vector>

#include "host/Position.h"
#include "host/TilePosition.h"
#include "util/Grid2D.h"

// Dijkstra searches on 8-connected grids with integer step costs.
namespace ZEMT {

// Walk distances are in tenths of a walk tile: 10 per straight step, 14 per diagonal one.
inline constexpr int kWalkStraightStep = 10;
inline constexpr int kWalkDiagonalStep = 14;
// Ground distances are in pixel-like units: 32 per straight step, 45 per diagonal one.
inline constexpr int kGroundStraightStep = 32;
inline constexpr int kGroundDiagonalStep = 45;
// An unreached cell of a walk-distance grid, and of a ground-distance grid.
inline constexpr int kUnreachedWalk = -1;
inline constexpr double kUnreachedGround = -1.0;

// Walk distances from `start` (walk tiles) through the cells where `walkable` is true; the
// start itself is not tested. Every cell of `out` is overwritten; unreached cells hold -1.
// `out` is grown to the size of `walkable` when it is smaller. maxDist <= 0 measures the
// whole component; otherwise the search stops at the first cell farther than maxDist: cells
// up to maxDist hold their exact distance, cells just beyond it may hold a first value of at
// most maxDist + 14. A start outside `walkable` reaches nothing.
void walkDistanceMap(const Grid2D<bool>& walkable, BWAPI::Position start, int maxDist, Grid2D<int>& out);

// As walkDistanceMap, from the nearest cell of the w x h walk-tile rectangle whose top-left
// cell is `topLeft`, through rawWalkability; the map's size is the host's (theGame). Every
// rectangle cell inside the map is a source at distance 0, walkable or not; cells of the
// rectangle off the map are ignored. `out` is grown to 4W x 4H when it is smaller.
void walkDistanceMapFromRect(BWAPI::Position topLeft, int w, int h, int maxDist, Grid2D<int>& out);

// Ground distances over build tiles from `start` through tileWalkability (the start itself
// is not tested), with no bound. Sizes `out` to the host's map (W x H); unreached tiles hold
// -1.0, the others whole numbers. A start off the map reaches nothing.
void computeGroundDistances(BWAPI::TilePosition start, Grid2D<double>& out);
// The same on a map of width x height build tiles, without asking the host (with the host's
// size it gives what computeGroundDistances gives).
void groundDistancesOnMap(BWAPI::TilePosition start, int width, int height, Grid2D<double>& out);

// What groundDistancesOnMap(start, width, height, grid) gives at each target (-1.0 where
// unreached or off the map), found by a search that stops once every target's distance is final.
std::vector<double> groundDistancesAt(BWAPI::TilePosition start, int width, int height,
                                      const std::vector<BWAPI::TilePosition>& targets);

// What walkDistanceMap(walkable, start, 0, grid) gives at each target (-1 where unreached),
// found by a search that stops once every target's distance is final.
std::vector<int> walkDistancesAt(const Grid2D<bool>& walkable, BWAPI::Position start,
                                 const std::vector<BWAPI::Position>& targets);

// Whether the regions at both tiles (regionMap) exist and reach each other by ground.
bool tilesMutuallyReachable(BWAPI::TilePosition a, BWAPI::TilePosition b);

// Bounded walk searches one after another over one grid of passable walk tiles, each giving
// what walkDistanceMap (or walkDistanceMapFromRect) gives with the same bound: a search resets
// only the cells that the search before it reached, where those functions overwrite a whole
// grid every time.
class WalkSearchGrid {
public:
  // Searches through the true cells of `walkable`, which must outlive the object and stay
  // unchanged; nothing reached yet.
  explicit WalkSearchGrid(const Grid2D<bool>& walkable);

  // As walkDistanceMap(walkable, start, maxDist, grid); maxDist must be positive.
  void fromPoint(BWAPI::Position start, int maxDist);
  // As walkDistanceMapFromRect over `walkable` (rawWalkability there), whose size is the
  // map's; maxDist must be positive.
  void fromRectangle(BWAPI::Position topLeft, int w, int h, int maxDist);

  // The last search's distance at walk tile p: -1 where it did not reach, or off the grid.
  int distanceAt(BWAPI::Position p) const {
    if (p.x < 0 || p.y < 0 || p.x >= width_ || p.y >= height_) return -1;
    return distanceOnGrid(p.x, p.y);
  }
  // The same for a tile on the grid.
  int distanceOnGrid(int x, int y) const {
    const std::uint32_t d = cells_[std::size_t(x + 1) * stride_ + std::size_t(y + 1)];
    if (d == kOpenCell) return -1;
    const bool source = x >= sources_.x0 && x < sources_.x1 && y >= sources_.y0 && y < sources_.y1;
    return d == kBlockedCell && !source ? -1 : int(d);
  }

  // The smallest of the last search's distances over the tiles x0 <= x < x1, y0 <= y < y1
  // that lie on the grid, as distanceOnGrid gives them; -1 where it reached none of them.
  int nearestInBox(int x0, int y0, int x1, int y1) const;

  int width() const { return width_; }
  int height() const { return height_; }

  // A cell's content: its distance, or one of these where no search has entered it. A
  // blocked cell holds 0, which no step lowers; a source there holds 0 as well.
  static constexpr std::uint32_t kBlockedCell = 0;
  static constexpr std::uint32_t kOpenCell = 0xffffffffu;

private:
  void clearLastSearch();

  int width_;
  int height_;
  // The cells column by column, ringed by blocked cells: (width + 2) x (height + 2).
  std::size_t stride_;
  std::vector<std::uint32_t> cells_;
  // The last search's sources: cells x0 <= x < x1, y0 <= y < y1.
  struct Sources {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  } sources_;
  // The cells the last search entered that were open before, as indices into cells_.
  std::vector<std::uint32_t> entered_;
  // The buckets of the searches' queue, kept for the next search.
  std::vector<std::vector<std::uint32_t>> queueBuckets_;
};

}  // namespace ZEMT
