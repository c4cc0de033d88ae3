#include "managers/OwnBase.h"

#include "terrain/BaseLocation.h"
#include "util/UnitSet.h"

std::set<BWAPI::Unit*> OwnBase::getMinerals() const {
  return filterUnitsInRadius(getUnitsOfType(BWAPI::UnitTypes::Resource_Mineral_Field),
                             kMineralRadiusPx, location->getPosition());
}

std::set<BWAPI::Unit*> OwnBase::getGeysers() const { return location->getGeysers(); }
