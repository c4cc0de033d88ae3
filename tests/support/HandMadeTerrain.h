#pragma once

// Terrain results made by hand for the tests of the components that read them: regions,
// chokepoints and base locations made one at a time, ground distances set pair by pair and a
// per-tile base-location map, in place of an analysis.

#include <cstdlib>
#include <utility>

#include "terrain/BaseLocationImpl.h"
#include "terrain/ChokepointImpl.h"
#include "terrain/RegionImpl.h"
#include "terrain/TerrainState.h"

namespace testing_support {

// Owns the terrain's result sets while it lives: made empty, with per-tile maps of the map's
// size holding null, and emptied again when destroyed. Objects are made in address order.
class HandMadeTerrain {
public:
  HandMadeTerrain(int widthTiles, int heightTiles) {
    ZEMT::resetTerrainResults();
    ZEMT::regionMap.resize(widthTiles, heightTiles);
    ZEMT::chokepointMap.resize(widthTiles, heightTiles);
    ZEMT::baseLocationMap.resize(widthTiles, heightTiles);
    ZEMT::polygonMap.resize(widthTiles, heightTiles);
    ZEMT::resetTerrainResults();  // nulls every cell
  }
  ~HandMadeTerrain() {
    ZEMT::resetTerrainResults();
    ZEMT::regionMap.resize(0, 0);
    ZEMT::chokepointMap.resize(0, 0);
    ZEMT::baseLocationMap.resize(0, 0);
    ZEMT::polygonMap.resize(0, 0);
  }
  HandMadeTerrain(const HandMadeTerrain&) = delete;
  HandMadeTerrain& operator=(const HandMadeTerrain&) = delete;

  ZEMT::RegionImpl* region() {
    auto* region = new ZEMT::RegionImpl();
    ZEMT::regions.insert(region);
    return region;
  }

  // A chokepoint joining two regions, on the chokepoint list of both; sides in pixels.
  ZEMT::ChokepointImpl* chokepoint(ZEMT::RegionImpl* a, ZEMT::RegionImpl* b,
                                   BWAPI::Position side1 = {0, 0},
                                   BWAPI::Position side2 = {0, 0}) {
    auto* chokepoint = new ZEMT::ChokepointImpl({a, b}, {side1, side2});
    ZEMT::chokepoints.insert(chokepoint);
    a->chokepoints.insert(chokepoint);
    b->chokepoints.insert(chokepoint);
    return chokepoint;
  }

  // A base location at the depot tile, in the region (null: none), 0 away from itself.
  ZEMT::BaseLocationImpl* baseLocation(BWAPI::TilePosition tile,
                                       ZEMT::RegionImpl* region = nullptr) {
    auto* base = new ZEMT::BaseLocationImpl(tile);
    base->region = region;
    if (region) region->baseLocations.insert(base);
    base->groundDistances[base] = 0.0;
    base->airDistances[base] = 0.0;
    ZEMT::baseLocations.insert(base);
    return base;
  }

  // The ground distance between two base locations, both ways (-1: unreachable).
  static void setGroundDistance(ZEMT::BaseLocationImpl* a, ZEMT::BaseLocationImpl* b,
                                double pixels) {
    a->groundDistances[b] = pixels;
    b->groundDistances[a] = pixels;
  }

  // Every tile of the base-location map to the nearest base location by tile distance (the
  // earlier one on a tie).
  static void assignTilesToNearestBase() {
    for (int x = 0; x < ZEMT::baseLocationMap.width(); ++x) {
      for (int y = 0; y < ZEMT::baseLocationMap.height(); ++y) {
        ZEMT::BaseLocation* nearest = nullptr;
        long best = 0;
        for (ZEMT::BaseLocation* base : ZEMT::baseLocations) {
          const BWAPI::TilePosition t = base->getTilePosition();
          const long d = long(t.x - x) * (t.x - x) + long(t.y - y) * (t.y - y);
          if (!nearest || d < best) {
            nearest = base;
            best = d;
          }
        }
        ZEMT::baseLocationMap.column(x)[y] = nearest;
      }
    }
  }

  // The base-location map's cells of a rectangle of tiles (inclusive) to the base location.
  static void assignTiles(int x0, int y0, int x1, int y1, ZEMT::BaseLocation* base) {
    for (int x = x0; x <= x1; ++x)
      for (int y = y0; y <= y1; ++y) ZEMT::baseLocationMap.column(x)[y] = base;
  }
};

}  // namespace testing_support
