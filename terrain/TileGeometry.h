#pragma once

#include "host/Position.h"

// The map's grids as the terrain reads them: build tiles of 32 x 32 pixels, each of 4 x 4 walk
// tiles of 8 x 8 pixels; and the site of a resource depot, whose footprint is the same for
// every race (Nexus, Command Center, Hatchery).
namespace ZEMT {

// Pixels per build tile and per walk tile, along each axis.
inline constexpr int kTilePixels = 32;
inline constexpr int kWalkPixels = 8;
// Walk tiles per build tile, along each axis.
inline constexpr int kWalkPerTile = kTilePixels / kWalkPixels;
// A resource depot's footprint in build tiles.
inline constexpr int kDepotWidthTiles = 4;
inline constexpr int kDepotHeightTiles = 3;
// A depot's centre pixel seen from its top-left tile's corner: (64, 48).
inline constexpr BWAPI::Position kDepotCentreOffsetPx{kDepotWidthTiles * kTilePixels / 2,
                                                      kDepotHeightTiles * kTilePixels / 2};

}  // namespace ZEMT
