#pragma once

namespace ZEMT {

// The steps of captureMapInfo, reading the host through theGame.

// Sizes and fills the four walkability and buildability grids from the host, then sizes the
// four per-tile result maps to the map and nulls them. Needs mapWidth and mapHeight.
void readMapGrids();
// Copies the host's static minerals and geysers; clusterMinerals gets the minerals that
// started with more than 200.
void readMapResources();

// The map hash as the data file's name uses it: its absolute value, except that
// -2147483648, which has none in an int, stays as it is.
int absoluteMapHash(int hash);

}  // namespace ZEMT
