#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "sim/MapData.h"

namespace BWAPI {
class Unit;
}

namespace Sim {

class SimUnit;
class UnitArena;

// Who sees what. A viewer is a player that has a module's view of the game: self (id 0) and
// enemy (id 1); a viewer mask holds bit 1 << id for each. The neutral player sees nothing.
//
// Sight: each living unit of a viewer that stands on the map (not inside another unit) sees the
// build tiles whose centres lie within its type's sight range of its own tile's centre; there
// is no ground height, so nothing blocks sight. A tile once seen stays explored.
//
// A viewer sees its own units (also inside a producer or refinery) and every neutral unit.
// It sees another player's unit while one of the tiles under the unit's bounding box is in its
// sight and the unit stands on the map; a cloaked unit only while one of the viewer's
// detectors also has it in range. Cloaked are Dark Templar and Observers, and the units (not
// buildings, not Arbiters) within kCloakingFieldPx of a completed Arbiter of their owner's that
// is not in stasis (its cloaking field). A unit hidden by the test interface is seen by nobody.
// With vision off every player sees every living unit.
//
// Detectors: completed units of a detector type on the map (Observer, Overlord, Science
// Vessel) detect within their sight range, detector buildings (Photon Cannon, Missile Turret,
// Spore Colony) within kBuildingDetectionPx; distances follow the host's rule (pixels between
// the two bounding boxes).
//
// Vision also keeps, for each viewer, the living units it sees (SimGame's answers in that
// viewer's view), and how it saw each unit at the last update that found it in sight
// (SimUnit::lastSeen).
class Vision {
 public:
  static constexpr int kViewers = 2;
  static constexpr int kBuildingDetectionPx = 7 * 32;
  static constexpr int kCloakingFieldPx = 5 * 32;

  Vision(const MapData& map, bool enabled);

  bool enabled() const { return enabled_; }
  static std::uint8_t bit(int viewer) { return std::uint8_t(1u << viewer); }

  // A unit that went out of the sight of the viewers in `lost`, or into that of `gained`.
  struct Turn {
    SimUnit* unit;
    std::uint8_t lost;
    std::uint8_t gained;
  };
  // Brings every unit's sight up to date: each living unit's detectedBy and seenBy masks, the
  // viewers' sets and their sightings follow. Returns the units that turned (valid until the
  // next update). Costs a pass over the units plus the tiles of the sight discs that moved.
  const std::vector<Turn>& update(const UnitArena& arena);

  // A living unit joins the sets of the viewers in its seenBy mask, or leaves every set (it
  // died, or changes owner).
  void enter(SimUnit& unit);
  void leave(SimUnit& unit);
  // The living units the viewer sees.
  const std::set<BWAPI::Unit*>& shownTo(int viewer) const { return shown_[viewer]; }
  // The viewer's share of a tile's units: `units` itself when the viewer sees them all, else
  // a set kept until the sight or the tiles change (`tileKey` names the tile).
  const std::set<BWAPI::Unit*>& shownAmong(int viewer, std::size_t tileKey,
                                           const std::set<BWAPI::Unit*>& units) const;
  // The tiles' units changed: the viewers' shares of them are made again when asked.
  void tilesChanged() const { ++version_; }
  // How each viewer that sees the unit sees it now.
  static void noteSightings(SimUnit& unit);

  // The viewers that see the unit with the sight of the last update (a unit just made).
  std::uint8_t seersOf(const SimUnit& unit) const;

  // Whether the viewer sees or has seen the build tile; false off the map or for a viewer
  // that is no player's. With vision off every tile is visible and explored.
  bool isVisible(int viewer, int tileX, int tileY) const;
  bool isExplored(int viewer, int tileX, int tileY) const;

 private:
  // The disc a unit adds to its owner's sight; radius -1 when it adds none.
  struct Disc {
    int viewer = -1;
    int tileX = 0, tileY = 0;
    int radius = -1;
    bool operator==(const Disc&) const = default;
  };

  void setSeers(SimUnit& unit, std::uint8_t seers);
  Disc discOf(const SimUnit& unit) const;
  void addDisc(const Disc& disc, int delta);
  const std::vector<int>& spans(int radius);
  void updateSight(const UnitArena& arena);
  void cloakByArbiters(const UnitArena& arena);
  void findDetectors(const UnitArena& arena);
  std::uint8_t detectorsOf(const SimUnit& unit) const;
  bool inSight(int viewer, const SimUnit& unit) const;
  std::size_t index(int tileX, int tileY) const { return std::size_t(tileY) * width_ + tileX; }

  std::vector<const SimUnit*> arbiters_;  // this update's, for the cloaking fields
  int width_, height_;
  bool enabled_;
  std::vector<std::uint16_t> seers_[kViewers];  // sight discs covering each tile
  std::vector<std::uint8_t> explored_[kViewers];
  std::vector<Disc> discs_;                // by unit id: the disc each unit added
  std::map<int, std::vector<int>> spans_;  // by radius: half widths of the disc's rows
  std::vector<const SimUnit*> detectors_[kViewers];
  std::vector<Turn> turns_;
  std::set<BWAPI::Unit*> shown_[kViewers];
  // The viewers' shares of tiles' units, by viewer and tile, with the version they were made
  // under; the version grows whenever the sight or the tiles' units change.
  mutable std::map<std::pair<int, std::size_t>, std::pair<std::uint64_t, std::set<BWAPI::Unit*>>>
      shownOnTile_;
  mutable std::uint64_t version_ = 0;
  static constexpr std::size_t kShownTileCacheLimit = 4096;
};

}  // namespace Sim
