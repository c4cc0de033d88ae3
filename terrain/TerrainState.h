#pragma once

#include <set>

#include "host/TilePosition.h"
#include "util/Grid2D.h"

class Polygon;

namespace BWAPI {
class Unit;
}

namespace ZEMT {

class BaseLocation;
class Chokepoint;
class Region;

// The terrain's process-wide state: the map as captured from the host, and the results of
// the last analysis or load. Units: build tiles (W x H per map) and walk tiles of 8 pixels
// (4W x 4H); every grid is addressed as cell (x, y).

// --- Map inputs, filled by captureMapInfo ---

// W and H, the map's size in build tiles.
extern int mapWidth;
extern int mapHeight;
// The host's map hash made non-negative; the one value without a positive counterpart,
// -2147483648, stays as it is. Names the data file.
extern int mapHash;
// The start locations' top-left depot tiles.
extern std::set<BWAPI::TilePosition> startTiles;
// Per build tile: buildable; walkable in all of its 16 walk tiles.
extern Grid2D<bool> buildability;
extern Grid2D<bool> tileWalkability;
// Per walk tile: the host's walkability, and that eroded by one walk tile (true only when
// the whole 3 x 3 block around the cell, clipped at the map edge, is walkable).
extern Grid2D<bool> rawWalkability;
extern Grid2D<bool> walkability;
// The host's static mineral fields; those of them that started with more than 200 minerals
// (the ones that form clusters); the host's static geysers.
extern std::set<BWAPI::Unit*> staticMinerals;
extern std::set<BWAPI::Unit*> clusterMinerals;
extern std::set<BWAPI::Unit*> staticGeysers;

// --- Results, filled by an analysis or a load ---

// The sets own their objects (startBaseLocations shares those of baseLocations) and iterate
// them in address order, which is their creation order. Never delete one of them:
// resetTerrainResults does.
extern std::set<Region*> regions;
extern std::set<Chokepoint*> chokepoints;
extern std::set<BaseLocation*> baseLocations;
extern std::set<BaseLocation*> startBaseLocations;
// The obstacle polygons that the analysis keeps, in walk tiles. Made with addObstaclePolygon.
extern std::set<Polygon*> polygons;

// Per build tile (W x H), borrowed pointers, null for none: the region containing the tile's
// centre pixel; the chokepoint and the base location nearest by ground; the obstacle polygon
// containing the tile's centre, else the one whose boundary is nearest.
extern Grid2D<Region*> regionMap;
extern Grid2D<Chokepoint*> chokepointMap;
extern Grid2D<BaseLocation*> baseLocationMap;
extern Grid2D<Polygon*> polygonMap;

// Destroys every result object of an earlier run (each as its implementation class), empties
// the five result sets and nulls every cell of the per-tile maps (their size is kept).
void resetTerrainResults();

// A copy of `polygon` (outline and holes) that polygons owns; inserted and returned.
Polygon* addObstaclePolygon(const Polygon& polygon);

}  // namespace ZEMT
