/*
 * Answers the base-location queries from fields that the terrain analysis fills in: resource sums
 * over the attached unit sets, distances looked up in per-base maps, and stored flags. getMinerals
 * keeps currentMinerals as the part of the attached fields that the host reports as existing,
 * updating it in place on each call. Objects are allocated and freed through the result arena by
 * the class's own operator new and delete.
 */
#include "terrain/BaseLocationImpl.h"

#include <iterator>

#include "host/Unit.h"
#include "terrain/ResultArena.h"
#include "terrain/TileGeometry.h"

namespace ZEMT {

namespace {

int resourcesLeft(const std::set<BWAPI::Unit*>& units) {
  int sum = 0;
  // A field that is mined out still adds whatever getResources reports for it.
  for (BWAPI::Unit* unit : units) sum += unit->getResources();
  return sum;
}

// Any base missing from the map, including one from another run, gives -1.0.
double distanceOrUnknown(const std::map<BaseLocation*, double>& distances, BaseLocation* other) {
  const auto found = distances.find(other);
  return found == distances.end() ? -1.0 : found->second;
}

}  // namespace

BaseLocationImpl::BaseLocationImpl() = default;

// Example: tile (10, 5) gives position (10 * 32 + 64, 5 * 32 + 48) = (384, 208).
BaseLocationImpl::BaseLocationImpl(BWAPI::TilePosition tile)
    : tilePosition(tile), position(tile.x * kTilePixels + kDepotCentreOffsetPx.x, tile.y * kTilePixels + kDepotCentreOffsetPx.y) {}

BWAPI::Position BaseLocationImpl::getPosition() const { return position; }

BWAPI::TilePosition BaseLocationImpl::getTilePosition() const { return tilePosition; }

Region* BaseLocationImpl::getRegion() const { return region; }

int BaseLocationImpl::getMineralAmount() const { return resourcesLeft(minerals); }

int BaseLocationImpl::getGasAmount() const { return resourcesLeft(geysers); }

const std::set<BWAPI::Unit*>& BaseLocationImpl::getMinerals() {
  // The current fields are some of the attached ones, both in address order: one walk through
  // both takes out the fields gone and puts in those that came back, each asked once.
  auto current = currentMinerals.begin();
  for (BWAPI::Unit* unit : minerals) {
    // Both sets are ordered by address and currentMinerals only holds attached fields, so current
    // always points at the first listed field not yet passed.
    const bool listed = current != currentMinerals.end() && *current == unit;
    if (unit->exists())
      current = listed ? std::next(current) : std::next(currentMinerals.insert(current, unit));
    else if (listed)
      current = currentMinerals.erase(current);
  }
  return currentMinerals;
}

const std::set<BWAPI::Unit*>& BaseLocationImpl::getAllMinerals() const { return minerals; }

const std::set<BWAPI::Unit*>& BaseLocationImpl::getGeysers() const { return geysers; }

double BaseLocationImpl::getGroundDistance(BaseLocation* other) const {
  return distanceOrUnknown(groundDistances, other);
}

double BaseLocationImpl::getAirDistance(BaseLocation* other) const {
  return distanceOrUnknown(airDistances, other);
}

bool BaseLocationImpl::isIsland() const { return island; }

bool BaseLocationImpl::hasNoGeysers() const { return geysers.empty(); }

bool BaseLocationImpl::isStartLocation() const { return startLocation; }

void* BaseLocationImpl::operator new(std::size_t bytes) { return resultArena().allocate(bytes); }

void BaseLocationImpl::operator delete(void* block, std::size_t bytes) noexcept {
  resultArena().deallocate(block, bytes);
}

}  // namespace ZEMT
