#pragma once

#include <set>

#include "host/TilePosition.h"
#include "terrain/BaseLocation.h"
#include "terrain/Chokepoint.h"
#include "terrain/Region.h"

namespace BWAPI {
class Player;
}

// The terrain analysis: the map divided into regions joined by chokepoints, and the base
// locations next to the mineral clusters.
namespace ZEMT {

// --- Entry points: once per game, in this order, before any component exists ---

// Copies the map from the host (sizes, walkability, buildability, resources, start
// locations, hash).
void captureMapInfo();
// Loads the map's data file when one of the current version exists and reads whole;
// otherwise analyses the map and saves the result (not when it found no region on walkable
// ground). Every earlier result is destroyed first. Each failure on the way (the terrain log
// cannot be written; the data file cannot be read, is of another version, does not load or
// cannot be saved) is shown once on the host's screen as well, with its reason.
void loadOrAnalyzeTerrain();

// --- Queries, valid after loadOrAnalyzeTerrain; results stay unchanged for the game ---

// Every region, chokepoint-joined or not, in creation order.
const std::set<Region*>& allRegions();
// Every base location, in creation order.
const std::set<BaseLocation*>& allBaseLocations();
// The base locations at the map's start locations.
const std::set<BaseLocation*>& allStartLocations();
// The base location of the player's start location; null for a null player, a player
// without a start location, or a start tile from which no base location is reachable.
BaseLocation* playerStartBase(BWAPI::Player* player);

// Per build tile, one array access each. A tile outside the map (TilePositions::None and
// ::Unknown included) answers null.
//
// The base location nearest to the tile by ground; null where none is reachable.
BaseLocation* baseLocationAtTile(BWAPI::TilePosition tile);
// The region whose outline contains the tile's centre; null for none.
Region* regionAt(int tileX, int tileY);
Region* regionAtTile(BWAPI::TilePosition tile);

}  // namespace ZEMT
