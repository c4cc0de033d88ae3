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

// Bounded walk searches one after another on one grid, each giving what walkDistanceMap (or
// walkDistanceMapFromRect) gives with the same bound: a search resets only the cells that the
// search before it reached, where those functions overwrite the whole grid every time.
class WalkSearchGrid {
public:
  // width x height walk tiles, all unreached.
  WalkSearchGrid(int width, int height);

  // As walkDistanceMap(walkable, start, maxDist, grid); maxDist must be positive and
  // `walkable` of the grid's size.
  void fromPoint(const Grid2D<bool>& walkable, BWAPI::Position start, int maxDist);
  // As walkDistanceMapFromRect over `walkable` (rawWalkability there), whose size is the
  // map's and the grid's; maxDist must be positive.
  void fromRectangle(const Grid2D<bool>& walkable, BWAPI::Position topLeft, int w, int h, int maxDist);

  // The last search's distances; cells it did not reach hold -1.
  const Grid2D<int>& distances() const { return grid_; }

private:
  void clearLastSearch();

  Grid2D<int> grid_;
  // The cells the last search gave a distance, each x << 16 | y.
  std::vector<std::uint32_t> entered_;
};

}  // namespace ZEMT
