#pragma once

// Properties that every analysis's base locations must have once their resources are attached
// (after calculateBaseLocationProperties, or a load): no two depot sites (4 x 3 build tiles
// from the base location's tile) overlap, since no player could build both depots, and no
// mineral field or geyser belongs to two base locations. Used by the terrain tests and the
// survey tool.

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "host/TilePosition.h"
#include "terrain/BaseLocation.h"
#include "terrain/TerrainState.h"

namespace testing_support {

// Build tiles: a resource depot's footprint.
inline constexpr int kDepotWidthTiles = 4;
inline constexpr int kDepotHeightTiles = 3;

inline bool depotSitesOverlap(BWAPI::TilePosition a, BWAPI::TilePosition b) {
  return std::abs(a.x - b.x) < kDepotWidthTiles && std::abs(a.y - b.y) < kDepotHeightTiles;
}

// Each problem as " name"; empty when none.
inline std::string checkBaseLocations() {
  std::string problems;
  const auto note = [&](const char* problem) {
    if (problems.find(problem) == std::string::npos) problems += std::string(" ") + problem;
  };
  const std::vector<ZEMT::BaseLocation*> bases(ZEMT::baseLocations.begin(), ZEMT::baseLocations.end());
  std::set<BWAPI::Unit*> resources;
  for (std::size_t i = 0; i < bases.size(); ++i) {
    for (std::size_t j = i + 1; j < bases.size(); ++j) {
      if (depotSitesOverlap(bases[i]->getTilePosition(), bases[j]->getTilePosition())) note("depot-overlap");
    }
    for (BWAPI::Unit* mineral : bases[i]->getAllMinerals()) {
      if (!resources.insert(mineral).second) note("resource-shared");
    }
    for (BWAPI::Unit* geyser : bases[i]->getGeysers()) {
      if (!resources.insert(geyser).second) note("resource-shared");
    }
  }
  return problems;
}

}  // namespace testing_support
