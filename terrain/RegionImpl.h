#pragma once

#include <cstddef>
#include <set>

#include "terrain/Region.h"

namespace ZEMT {

// The one implementation of Region. The analysis and the data-file loader fill its fields;
// objects live in the result arena (see ResultArena.h), so their addresses follow
// their creation order.
class RegionImpl final : public Region {
public:
  // Empty polygon, centre (0, 0), empty sets.
  RegionImpl();
  // The given polygon (outline and holes); the centre is its centroid.
  explicit RegionImpl(const Polygon& polygon);

  const Polygon& getPolygon() const override;
  const BWAPI::Position& getCenter() const override;
  const std::set<Chokepoint*>& getChokepoints() const override;
  const std::set<BaseLocation*>& getBaseLocations() const override;
  bool isReachable(Region* other) const override;
  const std::set<Region*>& getReachableRegions() const override;

  static void* operator new(std::size_t bytes);
  static void operator delete(void* block, std::size_t bytes) noexcept;

  // Outline in pixels.
  Polygon polygon;
  // Centre in pixels.
  BWAPI::Position center{0, 0};
  std::set<Chokepoint*> chokepoints;
  std::set<BaseLocation*> baseLocations;
  // Every region reachable by ground, itself included.
  std::set<Region*> reachableRegions;
};

}  // namespace ZEMT
