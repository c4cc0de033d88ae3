/*
 * Builds a walk-tile passability grid over a window round the depot, blocks the footprints of
 * grounded buildings and resources, floods from the ring round the depot's footprint, then keeps
 * the fields whose own ring was reached. Flood stores its passable and reached flags in
 * window-local arrays indexed by Window::cell; blocking must come before fillFromAround, and
 * reachesAround only reads what the flood left.
 */
#include "managers/FieldReach.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <vector>

#include "host/Game.h"
#include "host/Unit.h"
#include "host/UnitType.h"
#include "terrain/TileGeometry.h"
#include "util/TheGame.h"

namespace {

using ZEMT::kWalkPerTile;
using ZEMT::kWalkPixels;
// A resource depot's footprint is the same for every race.
constexpr BWAPI::UnitType kDepotType = BWAPI::UnitTypes::Protoss_Nexus;

// The walk tiles of a window of the map, x0 .. x1 - 1 and y0 .. y1 - 1, clipped to the map.
struct Window {
  int x0, y0, x1, y1;

  int width() const { return x1 - x0; }
  int height() const { return y1 - y0; }
  bool contains(int x, int y) const { return x >= x0 && y >= y0 && x < x1 && y < y1; }
  // Row-major from the window's corner: with x0 10, y0 20 and width 40, tile (13, 22) is cell 2 *
  // 40 + 3 = 83; the tile must lie inside the window.
  std::size_t cell(int x, int y) const {
    return std::size_t(y - y0) * std::size_t(width()) + std::size_t(x - x0);
  }
};

// A footprint in walk tiles: x0 .. x1 - 1, y0 .. y1 - 1.
struct WalkBox {
  int x0, y0, x1, y1;
};

WalkBox footprintAt(BWAPI::TilePosition tile, BWAPI::UnitType type) {
  return {tile.x * kWalkPerTile, tile.y * kWalkPerTile, (tile.x + type.tileWidth()) * kWalkPerTile,
          (tile.y + type.tileHeight()) * kWalkPerTile};
}

WalkBox footprintOf(const BWAPI::Unit* unit) {
  return footprintAt(unit->getTilePosition(), unit->getType());
}

class Flood {
public:
  Flood(const Window& window) : window_(window), passable_(cells(), 0), reached_(cells(), 0) {
    for (int y = window.y0; y < window.y1; ++y)
      for (int x = window.x0; x < window.x1; ++x)
        passable_[window.cell(x, y)] = theGame->isWalkable(x, y) ? 1 : 0;
  }

  // Clipped to the window, so a footprint across its edge blocks only its inside part.
  void block(const WalkBox& box) {
    for (int y = std::max(box.y0, window_.y0); y < std::min(box.y1, window_.y1); ++y)
      for (int x = std::max(box.x0, window_.x0); x < std::min(box.x1, window_.x1); ++x)
        passable_[window_.cell(x, y)] = 0;
  }

  // Floods from the passable tiles on the ring just outside the box.
  void fillFromAround(const WalkBox& box) {
    // A seed is marked when it is queued, so no tile enters the queue twice.
    forRing(box, [this](int x, int y) {
      if (passable(x, y) && !reached_[window_.cell(x, y)]) {
        reached_[window_.cell(x, y)] = 1;
        queue_.push_back({x, y});
      }
    });
    while (!queue_.empty()) {
      const auto [x, y] = queue_.front();
      queue_.pop_front();
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          if ((dx == 0 && dy == 0) || !passable(x + dx, y + dy)) continue;
          // No corner cutting: stepping to (x+1, y+1) needs both (x+1, y) and (x, y+1) passable,
          // so two blocked tiles touching diagonally seal the gap.
          if (dx != 0 && dy != 0 && !(passable(x + dx, y) && passable(x, y + dy))) continue;
          std::uint8_t& seen = reached_[window_.cell(x + dx, y + dy)];
          if (seen) continue;
          seen = 1;
          queue_.push_back({x + dx, y + dy});
        }
      }
    }
  }

  // A reached tile lies on the ring just outside the box.
  bool reachesAround(const WalkBox& box) const {
    bool any = false;
    forRing(box, [&](int x, int y) { any = any || reached_[window_.cell(x, y)]; });
    return any;
  }

private:
  struct Tile {
    int x, y;
  };

  std::size_t cells() const { return std::size_t(window_.width()) * std::size_t(window_.height()); }
  bool passable(int x, int y) const {
    return window_.contains(x, y) && passable_[window_.cell(x, y)];
  }
  // Calls visit(x, y) for the tiles of the window on the ring one tile outside the box.
  template <class Visit>
  void forRing(const WalkBox& box, Visit visit) const {
    for (int y = box.y0 - 1; y <= box.y1; ++y)
      for (int x = box.x0 - 1; x <= box.x1; ++x) {
        // The ring runs from x0 - 1 to x1 and from y0 - 1 to y1, corners included: a box 2 wide
        // and 1 high gives a 4 x 3 area with 10 ring tiles.
        const bool onRing = x == box.x0 - 1 || x == box.x1 || y == box.y0 - 1 || y == box.y1;
        if (onRing && window_.contains(x, y)) visit(x, y);
      }
  }

  Window window_;
  std::vector<std::uint8_t> passable_;
  std::vector<std::uint8_t> reached_;
  std::deque<Tile> queue_;
};

}  // namespace

std::set<BWAPI::Unit*> reachableFields(BWAPI::TilePosition depotTile,
                                       const std::set<BWAPI::Unit*>& fields, int windowPx) {
  std::set<BWAPI::Unit*> reached;
  if (!theGame || fields.empty()) return reached;
  const WalkBox depot = footprintAt(depotTile, kDepotType);
  // Walk tiles on either side of the centre, truncated: 480 pixels at 8 pixels a walk tile give
  // 60, so the window is at most 120 x 120 before clipping.
  const int reach = windowPx / kWalkPixels;
  const int centreX = (depot.x0 + depot.x1) / 2;
  const int centreY = (depot.y0 + depot.y1) / 2;
  const Window window{std::max(centreX - reach, 0), std::max(centreY - reach, 0),
                      std::min(centreX + reach, theGame->mapWidth() * kWalkPerTile),
                      std::min(centreY + reach, theGame->mapHeight() * kWalkPerTile)};
  if (window.width() <= 0 || window.height() <= 0) return reached;

  Flood flood(window);
  for (const BWAPI::Unit* unit : theGame->getAllUnits()) {
    const BWAPI::UnitType type = unit->getType();
    // Lifted buildings do not block, and units that are not buildings never do; the fields
    // themselves block, which is why a field counts by its ring.
    if (!(type.isBuilding() || type.isResourceContainer()) || unit->isLifted()) continue;
    const WalkBox box = footprintOf(unit);
    if (box.x1 > window.x0 && box.x0 < window.x1 && box.y1 > window.y0 && box.y0 < window.y1)
      flood.block(box);
  }
  flood.fillFromAround(depot);
  for (BWAPI::Unit* field : fields)
    if (flood.reachesAround(footprintOf(field))) reached.insert(field);
  return reached;
}
