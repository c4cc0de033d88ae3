#pragma once

#include <set>

#include "host/TilePosition.h"

namespace BWAPI {
class Unit;
}

// Which mineral fields a worker can walk to from a resource depot's site, on the walk-tile
// grid (8 x 8 pixels): a walk tile is passable when the host calls it walkable and no
// grounded building, mineral field or geyser covers it; steps go to the 8 neighbours, a
// diagonal one only when both tiles beside it are passable too. A field is reached when a
// passable tile next to its footprint is reached from the tiles around the depot's
// footprint (4 x 3 build tiles at depotTile), within windowPx pixels of the depot's centre.
// A field sealed behind others, or in a pocket, is not reached; nor is one that lies only
// farther round than the window.
//
// Costs one flood over the window's walk tiles (about (windowPx / 4)^2) plus a pass over the
// game's units; nothing is kept between calls.
std::set<BWAPI::Unit*> reachableFields(BWAPI::TilePosition depotTile,
                                       const std::set<BWAPI::Unit*>& fields, int windowPx);
