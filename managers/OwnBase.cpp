#include "managers/OwnBase.h"

#include "managers/FieldReach.h"
#include "terrain/BaseLocation.h"
#include "util/UnitSet.h"

std::set<BWAPI::Unit*> OwnBase::getMinerals() const {
  const std::set<BWAPI::Unit*> near = filterUnitsInRadius(
      getUnitsOfType(BWAPI::UnitTypes::Resource_Mineral_Field), kMineralRadiusPx,
      location->getPosition());
  return reachableFields(location->getTilePosition(), near, kMineralWalkWindowPx);
}

std::set<BWAPI::Unit*> OwnBase::getGeysers() const { return location->getGeysers(); }
