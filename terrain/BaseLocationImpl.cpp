#include "terrain/BaseLocationImpl.h"

#include "host/Unit.h"
#include "terrain/ResultArena.h"
#include "terrain/TileGeometry.h"

namespace ZEMT {

namespace {

int resourcesLeft(const std::set<BWAPI::Unit*>& units) {
  int sum = 0;
  for (BWAPI::Unit* unit : units) sum += unit->getResources();
  return sum;
}

double distanceOrUnknown(const std::map<BaseLocation*, double>& distances, BaseLocation* other) {
  const auto found = distances.find(other);
  return found == distances.end() ? -1.0 : found->second;
}

}  // namespace

BaseLocationImpl::BaseLocationImpl() = default;

BaseLocationImpl::BaseLocationImpl(BWAPI::TilePosition tile)
    : tilePosition(tile), position(tile.x * kTilePixels + kDepotCentreOffsetPx.x, tile.y * kTilePixels + kDepotCentreOffsetPx.y) {}

BWAPI::Position BaseLocationImpl::getPosition() const { return position; }

BWAPI::TilePosition BaseLocationImpl::getTilePosition() const { return tilePosition; }

Region* BaseLocationImpl::getRegion() const { return region; }

int BaseLocationImpl::getMineralAmount() const { return resourcesLeft(minerals); }

int BaseLocationImpl::getGasAmount() const { return resourcesLeft(geysers); }

const std::set<BWAPI::Unit*>& BaseLocationImpl::getMinerals() {
  std::erase_if(currentMinerals, [](BWAPI::Unit* unit) { return !unit->exists(); });
  for (BWAPI::Unit* unit : minerals) {
    if (unit->exists()) currentMinerals.insert(unit);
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
