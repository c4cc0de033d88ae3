#include "managers/QueuedBuildings.h"

#include "managers/BuildSiteFinder.h"

namespace {

// A lifted building lands at the first site from the tile below its own.
constexpr BWAPI::TilePosition kLandingSeedOffset{0, 1};

}  // namespace

void landLiftedBuilding(BWAPI::Unit* building, BuildSiteFinder* siteFinder) {
  if (!building->isIdle() || !siteFinder) return;
  const BWAPI::TilePosition site = siteFinder->findPlacementNear(
      building->getTilePosition() + kLandingSeedOffset, building->getType());
  if (site != BWAPI::TilePositions::None) building->land(site);
}
