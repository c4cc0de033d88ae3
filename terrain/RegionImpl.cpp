/*
 * Implements Region's accessors as plain reads of the public fields, and routes every RegionImpl
 * made with new through the result arena for both allocation and release.
 */
#include "terrain/RegionImpl.h"

#include "terrain/ResultArena.h"

namespace ZEMT {

RegionImpl::RegionImpl() = default;

// The centre is worked out once here; changing `polygon` later does not move `center`.
RegionImpl::RegionImpl(const Polygon& polygon) : polygon(polygon), center(polygon.centroid()) {}

const Polygon& RegionImpl::getPolygon() const { return polygon; }

const BWAPI::Position& RegionImpl::getCenter() const { return center; }

const std::set<Chokepoint*>& RegionImpl::getChokepoints() const { return chokepoints; }

const std::set<BaseLocation*>& RegionImpl::getBaseLocations() const { return baseLocations; }

bool RegionImpl::isReachable(Region* other) const { return reachableRegions.count(other) != 0; }

const std::set<Region*>& RegionImpl::getReachableRegions() const { return reachableRegions; }

void* RegionImpl::operator new(std::size_t bytes) { return resultArena().allocate(bytes); }

// The sized form gives the arena back the same byte count it handed out.
void RegionImpl::operator delete(void* block, std::size_t bytes) noexcept {
  resultArena().deallocate(block, bytes);
}

}  // namespace ZEMT
