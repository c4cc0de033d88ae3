/*
 * Converts tiles to top-left pixels, turning (2, 3) into (64, 96), and measures distance with
 * hypot.
 */
#include "Position.h"

#include <cmath>

#include "TilePosition.h"

namespace BWAPI {

Position::Position(const TilePosition& tile) : x(tile.x * 32), y(tile.y * 32) {}

double Position::getDistance(const Position& other) const {
  return std::hypot(double(x - other.x), double(y - other.y));
}

}  // namespace BWAPI
