#pragma once

#include <cstdint>
#include <list>
#include <optional>
#include <unordered_map>
#include <vector>

#include "host/Position.h"
#include "sim/MapData.h"
#include "sim/WalkRect.h"

namespace Sim {

// Ground paths on the walk-tile grid (8 x 8 pixels). A walk tile is passable when the terrain is
// walkable and no building or resource stands on it. Units are points here: a path may pass
// any gap one walk tile wide, and units do not block one another.
//
// Paths come from distance fields: one per goal, made by a search outward from the goal over
// the whole grid (straight steps cost 2, diagonal 3; a diagonal step needs both sides free),
// kept in a small cache. A field is made again when an obstacle was added since (its paths
// may cross it); obstacles removed leave its paths passable, so it is made again then only
// for a unit it does not reach. A unit follows its field downhill, heading each time for the
// farthest point it can see along the way, so it walks straight lines around corners rather
// than stepping tile by tile.
class PathFinder {
public:
  explicit PathFinder(const MapData& map);

  int width() const { return width_; }    // walk tiles
  int height() const { return height_; }  // walk tiles

  // Obstacles. Blocks are counted, so footprints may overlap; parts outside the map are ignored.
  void block(const WalkRect& area);
  void unblock(const WalkRect& area);
  // False outside the map.
  bool passable(int walkX, int walkY) const {
    return walkX >= 0 && walkY >= 0 && walkX < width_ && walkY < height_ &&
           passable_[index(walkX + 1, walkY + 1)] != 0;
  }
  // Grows with every change of the obstacles: a plan made under an older version is stale.
  std::uint64_t version() const { return version_; }

  // Whether the straight segment between two points (pixels) crosses only passable walk tiles,
  // leaving out the tile it starts on and the tiles inside `ignore`. Costs one step per walk
  // tile crossed.
  bool lineClear(double ax, double ay, double bx, double by, const WalkRect& ignore = {}) const;

  // The point (pixels, a walk tile's centre) a ground unit at (x, y) should head for next on its
  // way to `goal`: the goal's passable tiles, or when it has none the nearest ring of passable
  // tiles around it (up to kMaxGoalRings tiles out). A unit on a blocked tile first steps to
  // the best open tile close by. Nothing when the unit stands at the goal already, or when the
  // goal cannot be reached from where it stands. Costs a distance field the first time a goal
  // is asked for, and after obstacles were added; a few dozen steps otherwise.
  std::optional<BWAPI::Position> nextWaypoint(double x, double y, const WalkRect& goal);

  // Distance fields computed so far (each costs a pass over the whole grid).
  std::uint64_t fieldsComputed() const { return fieldsComputed_; }

  static constexpr int kMaxGoalRings = 32;

private:
  struct Field {
    std::vector<std::uint16_t> distance;  // padded grid, kUnreached where no path leads
    std::uint64_t blockVersion = 0;       // blockVersion_ and openVersion_ when it was made
    std::uint64_t openVersion = 0;
  };
  struct RectHash {
    std::size_t operator()(const WalkRect& r) const;
  };
  using FieldList = std::list<std::pair<WalkRect, Field>>;

  static constexpr std::uint16_t kUnreached = 0xFFFF;

  // Index into the padded grids: walk tile (x - 1, y - 1) is at (x, y); the border is blocked.
  std::size_t index(int paddedX, int paddedY) const {
    return std::size_t(paddedY) * std::size_t(stride_) + std::size_t(paddedX);
  }
  void adjust(const WalkRect& area, int delta);
  Field& fieldFor(const WalkRect& goal);
  void compute(Field& field, const WalkRect& goal);
  bool blockedForLine(int walkX, int walkY, const WalkRect& ignore) const;

  int width_;
  int height_;
  int stride_;                             // width_ + 2
  std::vector<std::uint8_t> walkable_;     // terrain, padded
  std::vector<std::uint16_t> blockCount_;  // buildings and resources per tile, padded
  std::vector<std::uint8_t> passable_;     // walkable and unblocked, padded
  std::uint64_t version_ = 1;              // grows with every change
  std::uint64_t blockVersion_ = 1;         // grows when obstacles are added
  std::uint64_t openVersion_ = 1;          // grows when obstacles are removed
  std::uint64_t fieldsComputed_ = 0;

  FieldList fields_;  // most recently used first
  std::unordered_map<WalkRect, FieldList::iterator, RectHash> fieldIndex_;
};

}  // namespace Sim
