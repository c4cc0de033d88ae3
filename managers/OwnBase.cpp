/*
 * Narrows the mineral fields near the base location to those a worker can walk to, caching the
 * answer.
 */
#include "managers/OwnBase.h"

#include "host/Game.h"
#include "managers/FieldReach.h"
#include "terrain/BaseLocation.h"
#include "util/TheGame.h"
#include "util/UnitSet.h"

std::set<BWAPI::Unit*> OwnBase::getMinerals() const {
  std::set<BWAPI::Unit*> near = filterUnitsInRadius(
      getUnitsOfType(BWAPI::UnitTypes::Resource_Mineral_Field), kMineralRadiusPx,
      location->getPosition());
  const int frame = theGame->getFrameCount();
  // Recomputed on the first call, once kReachableKeptFrames have passed (cached at frame 1000,
  // again from 1480), if the frame count went back, or when the nearby fields change.
  if (cachedFrame < 0 || frame - cachedFrame >= kReachableKeptFrames || frame < cachedFrame ||
      near != cachedNear) {
    cachedReachable = reachableFields(location->getTilePosition(), near, kMineralWalkWindowPx);
    cachedNear = std::move(near);
    cachedFrame = frame;
  }
  return cachedReachable;
}

std::set<BWAPI::Unit*> OwnBase::getGeysers() const { return location->getGeysers(); }
