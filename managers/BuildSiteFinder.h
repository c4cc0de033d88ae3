#pragma once

#include "host/TilePosition.h"
#include "host/UnitType.h"
#include "util/Grid2D.h"

// Chooses where buildings go and remembers the build tiles promised to planned buildings.
//
// A site is the top-left build tile of a building's footprint. A site passes when the host
// allows the building there, none of its footprint is reserved, and a margin of
// `buildDistance` tiles around it is buildable, unreserved and free of grounded buildings.
// The four types that take an add-on (Command Center, Factory, Starport, Science Facility)
// count two tiles wider, keeping room for the add-on on their right.
//
// All coordinates are build tiles. Every host call goes through theGame; the map size is read
// once, at construction (after the map is known).
class BuildSiteFinder {
public:
  // Sizes the reserved-tile map to the map, every tile free; build distance 1.
  BuildSiteFinder();

  // The host allows the type at the tile (no particular builder) and no tile of its
  // footprint is reserved. A footprint reaching off the map fails.
  bool canPlaceAt(BWAPI::UnitType type, BWAPI::TilePosition tile) const;

  // The full test: canPlaceAt, the widened footprint inside the map's right edge, the margin
  // (skipped for refineries, which stand on a geyser) and no grounded add-on-capable building
  // whose add-on would grow into the margin from the left.
  bool canPlaceWithSpace(BWAPI::TilePosition tile, BWAPI::UnitType type) const;

  // The first site that passes canPlaceWithSpace on a square spiral around the seed (the
  // seed first, then (x, y+1), (x+1, y+1), (x+1, y), ...), or TilePositions::None. The
  // spiral's legs grow 1, 1, 2, 2, ... while shorter than the map width; sites off the map
  // are stepped over. Costs at most width x (width - 1) site tests; each tile's host queries
  // are asked once per search; the host is asked about a type that needs power only near a
  // completed own Pylon, and about a refinery only on a geyser.
  BWAPI::TilePosition findPlacementNear(BWAPI::TilePosition seed, BWAPI::UnitType type) const;

  // Ground that a Pylon would make a site for a building that needs power: a site for the
  // building and a site for the Pylon. Both None when there is none.
  struct PoweredGround {
    BWAPI::TilePosition pylon = BWAPI::TilePositions::None;
    BWAPI::TilePosition site = BWAPI::TilePositions::None;
  };
  // The first site on the square spiral around the seed (as findPlacementNear) where the
  // type would pass canPlaceWithSpace were it powered: its footprint on the map, buildable and
  // free of creep, and its margin as canPlaceWithSpace tests it (the host is not asked about
  // the type, which it would refuse unpowered); with the nearest Pylon site that passes
  // canPlaceWithSpace, keeps the build distance from the site (and the site from it), and
  // whose power field surely holds the site's centre (kSurePowerXPx, kSurePowerYPx). Costs a
  // spiral search with the Pylon sites tried only at the sites that fit.
  PoweredGround findPoweredGround(BWAPI::TilePosition seed, BWAPI::UnitType type) const;
  // A Pylon's power field surely holds a point this far from its centre in x and y at once
  // (pixels): the game powers about 8 tiles to either side and 5 above and below.
  static constexpr int kSurePowerXPx = 5 * 32;
  static constexpr int kSurePowerYPx = 3 * 32;

  // The host calls the tile buildable and no grounded building stands on it (lifted
  // buildings do not block). False off the map.
  bool isTileBuildable(int x, int y) const;

  // Set or clear the tiles x .. x + width - 1, y .. y + height - 1; tiles off the map are
  // skipped (so the None tile changes nothing). Not counted: freeing clears a tile whoever
  // reserved it.
  void reserveArea(BWAPI::TilePosition tile, int width, int height);
  void freeArea(BWAPI::TilePosition tile, int width, int height);

  // The reserved-tile map: one cell per build tile of the map, true when reserved.
  const Grid2D<bool>& reserved() const { return reserved_; }
  // False off the map.
  bool isReserved(int x, int y) const;

  // Width in tiles of the margin around a new building; read at every test, so a change
  // takes effect at once. Negative values count as 0.
  int buildDistance = 1;

private:
  class Search;

  void setArea(BWAPI::TilePosition tile, int width, int height, bool value);
  bool onMap(int x, int y) const;

  Grid2D<bool> reserved_;
};
