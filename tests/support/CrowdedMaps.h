#pragma once

// Legal maps of the largest size crowded with resources, made to find the steps of the
// terrain analysis that grow too fast: every resource and start location on the map, no two
// footprints overlapping, start depot sites clear of resources. Used by the terrain tests and
// benchmarks.

#include <cstddef>

#include "host/UnitType.h"
#include "sim/MapData.h"

namespace testing_support {

inline constexpr int kCrowdedMapTiles = 256;

// One field of mineral fields over the top of an open map, rows two tiles apart and fields
// three tiles apart in a row (one cluster of them all), and two start locations below it.
inline Sim::MapData crowdedField(int mineralFields) {
  Sim::MapData map = Sim::MapData::grid(kCrowdedMapTiles, kCrowdedMapTiles);
  map.name = "Crowded Field";
  map.startLocations = {{20, 240}, {200, 240}};
  int placed = 0;
  for (int y = 0; y < 228 && placed < mineralFields; y += 2) {
    for (int x = 0; x + 1 < kCrowdedMapTiles && placed < mineralFields; x += 3, ++placed) {
      map.resources.push_back({BWAPI::UnitTypes::Resource_Mineral_Field, {x, y}, 1500});
    }
  }
  return map;
}

// Square cells of `cellTiles` build tiles walled off from each other by one unwalkable,
// unbuildable tile, each holding up to `perCell` mineral fields side by side in its first
// rows (0: as many as fit above its last eight rows), until `mineralFields` are placed; the
// two start locations stand in the first two cells' last rows.
inline Sim::MapData crowdedCells(int mineralFields, int cellTiles, int perCell = 0) {
  Sim::MapData map = Sim::MapData::grid(kCrowdedMapTiles, kCrowdedMapTiles);
  map.name = "Crowded Cells";
  const int walkSide = 4 * kCrowdedMapTiles;
  for (int wall = 0; wall < kCrowdedMapTiles; wall += cellTiles) {
    for (int i = 0; i < walkSide; ++i) {
      for (int k = 0; k < 4; ++k) {
        map.walkable[std::size_t(4 * wall + k) * walkSide + i] = 0;
        map.walkable[std::size_t(i) * walkSide + 4 * wall + k] = 0;
      }
    }
    for (int i = 0; i < kCrowdedMapTiles; ++i) {
      map.buildable[std::size_t(wall) * kCrowdedMapTiles + i] = 0;
      map.buildable[std::size_t(i) * kCrowdedMapTiles + wall] = 0;
    }
  }
  const int rows = perCell > 0 ? 1 : cellTiles - 8;
  int placed = 0;
  for (int cellY = 0; (cellY + 1) * cellTiles <= kCrowdedMapTiles; ++cellY) {
    for (int cellX = 0; (cellX + 1) * cellTiles <= kCrowdedMapTiles; ++cellX) {
      const int x0 = cellX * cellTiles + 1;
      const int y0 = cellY * cellTiles + 1;
      if (cellX == cellY && cellX < 2) map.startLocations.push_back({x0 + 2, y0 + cellTiles - 5});
      for (int y = y0; y < y0 + rows && placed < mineralFields; ++y) {
        int inRow = 0;
        for (int x = x0; x + 1 < x0 + cellTiles - 1 && placed < mineralFields && (perCell == 0 || inRow < perCell);
             x += 2, ++inRow, ++placed) {
          map.resources.push_back({BWAPI::UnitTypes::Resource_Mineral_Field, {x, y}, 1500});
        }
      }
    }
  }
  return map;
}

}  // namespace testing_support
