#pragma once

#include "host/TilePosition.h"
#include "host/UnitType.h"
#include "sim/MapData.h"

namespace testing_support {

// A map of 32 x 16 build tiles: two rooms joined by a gap in a wall, a block of rock in the
// right one, and a start location with a mineral line and a geyser in each; a small analysis
// with regions, a chokepoint and base locations.
inline Sim::MapData twoRoomMap() {
  const int width = 32;
  const int height = 16;
  Sim::MapData map = Sim::MapData::grid(width, height);
  map.name = "Two Rooms";
  map.hash = 0xC0FFEE01u;
  const int walkWidth = 4 * width;
  const int walkHeight = 4 * height;
  auto block = [&](int x0, int y0, int x1, int y1) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) map.walkable[std::size_t(y) * walkWidth + x] = 0;
  };
  const int wallX = walkWidth / 2 - 4;
  block(wallX, 0, wallX + 7, walkHeight / 2 - 5);
  block(wallX, walkHeight / 2 + 4, wallX + 7, walkHeight - 1);
  block(wallX + 20, 8, wallX + 43, 31);
  map.startLocations = {{3, height - 5}, {width - 7, height - 5}};
  for (BWAPI::TilePosition start : map.startLocations) {
    for (int i = 0; i < 4; ++i)
      map.resources.push_back({BWAPI::UnitTypes::Resource_Mineral_Field, {start.x + 2 * i - 2, start.y - 4}, 1500});
    const int geyserX = start.x < width / 2 ? start.x + 5 : start.x - 6;
    map.resources.push_back({BWAPI::UnitTypes::Resource_Vespene_Geyser, {geyserX, start.y}, 5000});
  }
  return map;
}

}  // namespace testing_support
