#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <optional>
#include <unordered_map>
#include <vector>

#include "host/Position.h"
#include "sim/MapData.h"
#include "sim/WalkRect.h"

namespace Sim {

// A ground unit's box around its centre: pixels from the centre (its coordinates rounded
// down) to each edge, edges inclusive, so the box is left + right + 1 pixels wide. A point's
// reaches are all 0.
struct BoxReach {
  int left = 0, top = 0, right = 0, bottom = 0;

  int widthPx() const { return left + right + 1; }
  int heightPx() const { return top + bottom + 1; }
  bool operator==(const BoxReach&) const = default;
};

// Ground paths on the walk-tile grid (8 x 8 pixels). A walk tile is passable when the terrain is
// walkable and no building or resource stands on it. A unit's box may stand only where every
// walk tile under it is passable; units do not block one another here.
//
// Size classes: a box w x h pixels plans as a square of k x k walk tiles, k = the larger of
// w / 8 and h / 8 rounded up (a 23 x 23 box is of class 3, a 32 x 32 one of class 4, a point of
// class 1). A square of class k stands on a walk tile when the k x k tiles from it rightward
// and downward are all passable: the clearance grid holds, for every tile, the largest such k
// (up to kMaxSizeClass). A box of class k may thus pass a gap 8k pixels wide: a 32 x 32 box a
// gap of four walk tiles, nobody wider than 8 pixels a gap of one.
//
// Paths come from distance fields: one per goal and size class, made by a search outward from
// the goal over the squares of that class that stand (straight steps cost 2, diagonal 3; a
// diagonal step needs both squares beside it standing), kept in a small cache. A field is made
// again when an obstacle was added since (its paths may cross it); obstacles removed leave its
// paths passable, so it is made again then only for a unit it does not reach. A unit follows
// its field downhill, heading each time for the farthest point its box can reach in a
// straight line along the way, so it walks straight lines around corners rather than
// stepping tile by tile.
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

  // Walk tiles under a box of pixels (edges inclusive) that are not passable, those outside the
  // map among them, leaving out the tiles inside `ignore`. Costs a few look-ups (the first
  // query after the obstacles changed refreshes the clearance grids: a pass over the map).
  int blockedUnder(int left, int top, int right, int bottom, const WalkRect& ignore = {}) const;
  // Whether a box of pixels (edges inclusive) stands on passable walk tiles only.
  bool boxClear(int left, int top, int right, int bottom) const {
    return blockedUnder(left, top, right, bottom) == 0;
  }

  // Whether the straight segment between two points (pixels) crosses only passable walk tiles,
  // leaving out the tile it starts on and the tiles inside `ignore`. Costs one step per walk
  // tile crossed.
  bool lineClear(double ax, double ay, double bx, double by, const WalkRect& ignore = {}) const;
  // Whether a box with these reaches, its centre moved straight from (ax, ay) to (bx, by),
  // stays on passable walk tiles (leaving out those inside `ignore`) at every point but the
  // start. Judged a few pixels at a time, on the box spanning two neighbouring points, so it
  // may refuse a line that grazes a corner. Costs a few look-ups per 4 pixels.
  bool boxLineClear(const BoxReach& reach, double ax, double ay, double bx, double by,
                    const WalkRect& ignore = {}) const;

  // The point (pixels) a ground unit with these reaches, its centre at (x, y), should head for
  // next on its way to `goal`: the centre of a square of its size class, the box placed in the
  // middle of it, that touches the goal's tiles, or when none of those stands the nearest ring
  // of standing squares around them (up to kMaxGoalRings tiles out). A unit whose square does
  // not stand (a building went up where it is, or its box straddles a wall) first heads for
  // the best standing square close by. Nothing when the unit stands at the goal already, or
  // when the goal cannot be reached from where it stands. Costs a distance field the first
  // time a goal is asked for with the size class, and after obstacles were added; a few dozen
  // steps otherwise. When `onwardPx` is given it is set to the length of the way on from the
  // point to the goal (pixels, as the field measures it).
  std::optional<BWAPI::Position> nextWaypoint(double x, double y, const WalkRect& goal,
                                              const BoxReach& reach = {},
                                              int* onwardPx = nullptr);

  // The size class of a box with these reaches (see above): 1 to kMaxSizeClass.
  static int sizeClass(const BoxReach& reach);
  // The largest size class whose square stands on the walk tile (0 on a blocked tile or off
  // the map).
  int clearance(int walkX, int walkY) const;

  // Distance fields computed so far (each costs at most a pass over the whole grid, searched
  // only as far out as the units that ask need).
  std::uint64_t fieldsComputed() const { return fieldsComputed_; }

  static constexpr int kMaxGoalRings = 32;
  static constexpr int kMaxSizeClass = 8;

private:
  // A field is searched outward only as far as its queries need: its distances below
  // `searched` are final, and the search goes on from there when a query needs more.
  struct Field {
    std::vector<std::uint16_t> distance;  // padded grid, kUnreached where no path leads
    std::uint64_t blockVersion = 0;       // blockVersion_ and openVersion_ when it was made
    std::uint64_t openVersion = 0;
    int sizeClass = 1;
    std::array<std::vector<std::uint32_t>, 4> buckets;  // the search's queue, by distance % 4
    std::size_t pending = 0;                            // entries in the buckets
    int searched = 0;                                   // the next distance to take out
  };
  struct FieldKey {
    WalkRect goal;
    int sizeClass = 1;
    bool operator==(const FieldKey&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const FieldKey& key) const;
  };
  using FieldList = std::list<std::pair<FieldKey, Field>>;

  static constexpr std::uint16_t kUnreached = 0xFFFF;
  static constexpr std::size_t kAll = ~std::size_t(0);

  // Index into the padded grids: walk tile (x - 1, y - 1) is at (x, y); the border is blocked.
  std::size_t index(int paddedX, int paddedY) const {
    return std::size_t(paddedY) * std::size_t(stride_) + std::size_t(paddedX);
  }
  void adjust(const WalkRect& area, int delta);
  // Brings the clearance grid and the passable tiles' prefix sums up to the obstacles.
  void refreshClearance() const;
  Field& fieldFor(const FieldKey& key);
  // Starts the field's search afresh from the goal's seeds.
  void compute(Field& field, const FieldKey& key);
  // Searches on until the distance at the padded index is final (kAll: to the end).
  void grow(Field& field, std::size_t until);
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

  // Derived from passable_, refreshed when first asked after a change (version_ differs).
  mutable std::uint64_t clearanceVersion_ = 0;
  mutable std::vector<std::uint8_t> clearance_;  // padded: largest standing size class
  mutable std::vector<std::int32_t> passableSum_;  // (width_ + 1) x (height_ + 1) prefix sums

  FieldList fields_;  // most recently used first
  std::unordered_map<FieldKey, FieldList::iterator, KeyHash> fieldIndex_;
};

}  // namespace Sim
