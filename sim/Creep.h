#pragma once

#include <cstdint>
#include <vector>

#include "sim/MapData.h"

namespace Sim {

class SimUnit;

// Creep, per build tile. Every living Zerg building but the Extractor (and the Infested Command
// Center) keeps creep under its own footprint, from the moment the Drone starts to morph;
// a finished Hatchery, Lair or Hive spreads it over the buildable tiles whose centres lie
// within kHatcheryRadiusTiles of its centre, a finished Creep Colony (and the Sunken and Spore
// Colonies made from one) within kColonyRadiusTiles. Creep comes and goes at once with its
// source. Each tile counts the sources covering it, so a query costs one look-up.
class Creep {
public:
  explicit Creep(const MapData& map);

  // False off the map.
  bool has(int tileX, int tileY) const;
  // Brings the unit's creep up to date after it appeared, died, moved, changed type or finished.
  void update(const SimUnit& unit);

  static constexpr int kHatcheryRadiusTiles = 10;
  static constexpr int kColonyRadiusTiles = 6;

private:
  // The creep one unit keeps: its footprint (tiles, edges inclusive) and a disc around a
  // centre (pixels).
  struct Patch {
    int left = 0, top = 0, right = -1, bottom = -1;
    int centreX = 0, centreY = 0;
    int radiusTiles = 0;
    bool empty() const { return right < left && radiusTiles == 0; }
    bool operator==(const Patch&) const = default;
  };

  Patch wanted(const SimUnit& unit) const;
  void apply(const Patch& patch, int delta);

  const MapData& map_;
  std::vector<std::uint16_t> cover_;  // sources per tile, row-major
  std::vector<Patch> patches_;        // the patch each unit keeps now, by unit id
};

}  // namespace Sim
