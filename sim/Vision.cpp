/*
 * Computes, from the unit arena, which players see each unit, and tracks per-tile sight, detection
 * and Arbiter cloaking. Each update first adjusts per-tile seer counts by redrawing only the sight
 * discs that changed. It then marks units in a friendly cloaking field and collects detectors.
 * Finally it derives each living unit's seer mask, records the changes as turns, and keeps the
 * shown sets and last sightings in step. version_ grows whenever sight or the shown sets change,
 * and that invalidates the filtered sets cached by shownAmong.
 */
#include "sim/Vision.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "sim/SimPlayer.h"
#include "sim/SimUnit.h"
#include "sim/UnitArena.h"

namespace Sim {

namespace {

// The mask sets one bit for each viewer; with 3 viewers it would be 0b111.
constexpr std::uint8_t kEveryViewer = (1u << Vision::kViewers) - 1;

// Gives -1 for null or neutral owners and for ids beyond the viewer slots; such owners get no
// sight disc and no detectors.
int viewerOf(const SimPlayer* player) {
  return player && !player->neutral && player->id < Vision::kViewers ? player->id : -1;
}

// Pixels within which the detector finds cloaked units.
int detectionRangePx(const SimUnit& detector) {
  // Buildings detect within a fixed range; other detectors use their sight range.
  return detector.type.isBuilding() ? Vision::kBuildingDetectionPx : detector.type.sightRange();
}

}  // namespace

Vision::Vision(const MapData& map, bool enabled)
    : width_(map.width), height_(map.height), enabled_(enabled) {
  for (int v = 0; v < kViewers; ++v) {
    seers_[v].assign(std::size_t(width_) * height_, 0);
    explored_[v].assign(std::size_t(width_) * height_, 0);
  }
}

// The order of steps matters. Seer counts are updated first because seersOf reads them through
// inSight. Detectors are collected before the loop because detectorsOf reads them.
const std::vector<Vision::Turn>& Vision::update(const UnitArena& arena) {
  updateSight(arena);
  cloakByArbiters(arena);
  findDetectors(arena);
  turns_.clear();
  for (std::size_t i = 0; i < arena.size(); ++i) {
    SimUnit& unit = *arena.at(i);
    if (!unit.alive) continue;
    // detectedBy is set before seersOf, which reads it for cloaked units.
    unit.detectedBy = unit.cloaked() ? detectorsOf(unit) : 0;
    std::uint8_t now = seersOf(unit);
    if (now != unit.seenBy) {
      // A turn holds the bits lost and the bits gained: seenBy 0b011 and now 0b110 give lost 0b001
      // and gained 0b100.
      turns_.push_back({&unit, std::uint8_t(unit.seenBy & ~now), std::uint8_t(now & ~unit.seenBy)});
      setSeers(unit, now);
    }
    // A unit that went out of sight keeps the sighting of the last update that saw it.
    noteSightings(unit);
  }
  ++version_;
  // The cache is bounded by clearing it whole once it passes the limit; entries are rebuilt on
  // demand.
  if (shownOnTile_.size() > kShownTileCacheLimit) shownOnTile_.clear();
  return turns_;
}

// Re-adds a living unit to the shown sets of the viewers in its current seenBy, without
// recomputing seenBy.
void Vision::enter(SimUnit& unit) {
  if (!unit.alive) return;
  for (int v = 0; v < kViewers; ++v) {
    if (!(unit.seenBy & bit(v))) continue;
    shown_[v].insert(&unit);
    unit.owner->shown[v].insert(&unit);
  }
  ++version_;
}

// Removes the unit from every viewer's sets whatever its seenBy, which it leaves unchanged.
void Vision::leave(SimUnit& unit) {
  for (int v = 0; v < kViewers; ++v) {
    shown_[v].erase(&unit);
    unit.owner->shown[v].erase(&unit);
  }
  ++version_;
}

// Only viewers whose bit changes touch the sets, so calling with an unchanged mask does nothing
// but store it.
void Vision::setSeers(SimUnit& unit, std::uint8_t seers) {
  for (int v = 0; v < kViewers; ++v) {
    bool was = unit.seenBy & bit(v), now = seers & bit(v);
    if (was == now) continue;
    if (now) {
      shown_[v].insert(&unit);
      unit.owner->shown[v].insert(&unit);
    } else {
      shown_[v].erase(&unit);
      unit.owner->shown[v].erase(&unit);
    }
  }
  unit.seenBy = seers;
}

void Vision::noteSightings(SimUnit& unit) {
  if (!unit.alive) return;
  for (int v = 0; v < kViewers; ++v)
    if (unit.seenBy & bit(v))
      unit.lastSeen[std::size_t(v)] = {true, BWAPI::Position(int(unit.x), int(unit.y)), unit.type,
                                        unit.owner};
}

// When every unit is seen by the viewer, the given set itself is returned and nothing is copied.
// Otherwise a filtered copy is cached per viewer and tile key and rebuilt only after version_
// moves.
const std::set<BWAPI::Unit*>& Vision::shownAmong(int viewer, std::size_t tileKey,
                                                 const std::set<BWAPI::Unit*>& units) const {
  auto seen = [viewer](BWAPI::Unit* u) {
    return (static_cast<SimUnit*>(u)->seenBy & bit(viewer)) != 0;
  };
  if (std::all_of(units.begin(), units.end(), seen)) return units;
  // Kept until the sight or the tiles change, so a caller may go on iterating it meanwhile.
  auto& [version, shown] = shownOnTile_[{viewer, tileKey}];
  if (version != version_) {
    version = version_;
    shown.clear();
    std::copy_if(units.begin(), units.end(), std::inserter(shown, shown.end()), seen);
  }
  return shown;
}

// An owner always sees its own unit. Neutral units, or any unit with vision disabled, are seen by
// all viewers. A unit in a container is seen only by its owner. Any other viewer needs a tile
// under the unit's box in sight, and for a cloaked unit also detection.
std::uint8_t Vision::seersOf(const SimUnit& unit) const {
  if (!unit.alive || unit.forcedHidden) return 0;
  int owner = viewerOf(unit.owner);
  if (unit.owner->neutral || !enabled_) return kEveryViewer;
  std::uint8_t seers = owner >= 0 ? bit(owner) : 0;
  if (unit.container) return seers;
  bool cloaked = unit.cloaked();
  for (int v = 0; v < kViewers; ++v) {
    if (v == owner || !inSight(v, unit)) continue;
    if (!cloaked || (unit.detectedBy & bit(v))) seers |= bit(v);
  }
  return seers;
}

bool Vision::isVisible(int viewer, int tileX, int tileY) const {
  if (viewer < 0 || viewer >= kViewers || tileX < 0 || tileY < 0 || tileX >= width_ ||
      tileY >= height_)
    return false;
  // With vision disabled, every in-bounds tile counts as visible.
  return !enabled_ || seers_[viewer][index(tileX, tileY)] > 0;
}

bool Vision::isExplored(int viewer, int tileX, int tileY) const {
  if (viewer < 0 || viewer >= kViewers || tileX < 0 || tileY < 0 || tileX >= width_ ||
      tileY >= height_)
    return false;
  return !enabled_ || explored_[viewer][index(tileX, tileY)] != 0;
}

// Dead units, units of non-viewer owners and units in a container get the default Disc. Otherwise
// the centre tile is clamped onto the map.
Vision::Disc Vision::discOf(const SimUnit& unit) const {
  Disc disc;
  int viewer = viewerOf(unit.owner);
  if (!unit.alive || viewer < 0 || unit.container) return disc;
  disc.viewer = viewer;
  disc.tileX = std::clamp(int(unit.x) / 32, 0, width_ - 1);
  disc.tileY = std::clamp(int(unit.y) / 32, 0, height_ - 1);
  disc.radius = std::max(unit.type.sightRange(), 0);
  return disc;
}

// Half widths, in tiles, of the disc's rows from -R to R tiles (R = radius / 32): the tiles
// whose centres lie within `radius` pixels of the middle tile's centre.
const std::vector<int>& Vision::spans(int radius) {
  auto found = spans_.find(radius);
  if (found != spans_.end()) return found->second;
  std::vector<int> halfWidths;
  // Radius 100 gives reach 3.125, so 3 rows each way; row ±3 gets half width int(sqrt(9.766 − 9))
  // = 0, a single tile. Radius 224 gives reach 7 and half widths 7 in the middle and 0 at the
  // ends. The result is cached per radius.
  double reach = radius / 32.0;
  int rows = int(reach);
  for (int dy = -rows; dy <= rows; ++dy)
    halfWidths.push_back(int(std::sqrt(reach * reach - double(dy) * dy)));
  return spans_.emplace(radius, std::move(halfWidths)).first->second;
}

void Vision::addDisc(const Disc& disc, int delta) {
  if (disc.radius < 0) return;
  const std::vector<int>& halfWidths = spans(disc.radius);
  // The list holds 2R + 1 rows, so halving its size recovers R.
  int rows = int(halfWidths.size()) / 2;
  std::vector<std::uint16_t>& seers = seers_[disc.viewer];
  std::vector<std::uint8_t>& explored = explored_[disc.viewer];
  for (int dy = -rows; dy <= rows; ++dy) {
    int y = disc.tileY + dy;
    if (y < 0 || y >= height_) continue;
    int half = halfWidths[std::size_t(dy + rows)];
    int x0 = std::max(disc.tileX - half, 0), x1 = std::min(disc.tileX + half, width_ - 1);
    std::size_t row = index(0, y);
    for (int x = x0; x <= x1; ++x) {
      // Counts rather than flags let overlapping discs add up: a tile stays visible until every
      // disc covering it is removed. explored is only ever set.
      seers[row + x] = std::uint16_t(seers[row + x] + delta);
      if (delta > 0) explored[row + x] = 1;
    }
  }
}

// discs_ is indexed like the arena, and new slots start as the default Disc. Only changed discs
// are redrawn, the old one subtracted before the new one is added.
void Vision::updateSight(const UnitArena& arena) {
  discs_.resize(arena.size());
  for (std::size_t i = 0; i < arena.size(); ++i) {
    Disc wanted = discOf(*arena.at(i));
    if (wanted == discs_[i]) continue;
    addDisc(discs_[i], -1);
    addDisc(wanted, +1);
    discs_[i] = wanted;
  }
}

// Every unit's flag is reset each update. Only alive, completed, uncontained and unstasised
// Arbiters project a field, and only onto their owner's non-building, non-Arbiter units within
// kCloakingFieldPx of their box.
void Vision::cloakByArbiters(const UnitArena& arena) {
  arbiters_.clear();
  for (std::size_t i = 0; i < arena.size(); ++i) {
    SimUnit& unit = *arena.at(i);
    unit.inCloakingField = false;
    if (unit.alive && unit.completed && !unit.container && unit.stasisFrames == 0 &&
        unit.type == BWAPI::UnitTypes::Protoss_Arbiter)
      arbiters_.push_back(&unit);
  }
  // With no Arbiter, every flag stays false.
  if (arbiters_.empty()) return;
  for (std::size_t i = 0; i < arena.size(); ++i) {
    SimUnit& unit = *arena.at(i);
    if (!unit.alive || unit.container || unit.type.isBuilding() ||
        unit.type == BWAPI::UnitTypes::Protoss_Arbiter || unit.owner->neutral)
      continue;
    for (const SimUnit* arbiter : arbiters_) {
      if (arbiter->owner == unit.owner &&
          arbiter->distanceToBox(unit.left(), unit.top(), unit.right(), unit.bottom()) <=
              kCloakingFieldPx) {
        unit.inCloakingField = true;
        break;
      }
    }
  }
}

void Vision::findDetectors(const UnitArena& arena) {
  for (auto& detectors : detectors_) detectors.clear();
  for (std::size_t i = 0; i < arena.size(); ++i) {
    const SimUnit& unit = *arena.at(i);
    int viewer = viewerOf(unit.owner);
    // A detector counts only when completed, powered, not in a container and owned by a viewer.
    if (viewer < 0 || !unit.alive || !unit.completed || unit.container || !unit.type.isDetector() ||
        !unit.powered)
      continue;
    detectors_[viewer].push_back(&unit);
  }
}

// Sets the bit of each viewer that has any detector within range of the unit's box, stopping at
// that viewer's first match.
std::uint8_t Vision::detectorsOf(const SimUnit& unit) const {
  std::uint8_t mask = 0;
  for (int v = 0; v < kViewers; ++v) {
    for (const SimUnit* detector : detectors_[v]) {
      if (detector->distanceToBox(unit.left(), unit.top(), unit.right(), unit.bottom()) <=
          detectionRangePx(*detector)) {
        mask |= bit(v);
        break;
      }
    }
  }
  return mask;
}

// The unit is in sight when any tile under its box, clamped to the map, has a positive seer count.
bool Vision::inSight(int viewer, const SimUnit& unit) const {
  const std::vector<std::uint16_t>& seers = seers_[viewer];
  int x0 = std::max(unit.left() / 32, 0), x1 = std::min(unit.right() / 32, width_ - 1);
  int y0 = std::max(unit.top() / 32, 0), y1 = std::min(unit.bottom() / 32, height_ - 1);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      if (seers[index(x, y)] > 0) return true;
  return false;
}

}  // namespace Sim
