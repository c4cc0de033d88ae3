/*
 * Maps pixels to tiles by division by 32, turning (70, 31) into (2, 0), and measures hypot
 * distance.
 */
#include "TilePosition.h"

#include <cmath>

#include "Position.h"

namespace BWAPI {

TilePosition::TilePosition(const Position& pixel) : x(pixel.x / 32), y(pixel.y / 32) {}

double TilePosition::getDistance(const TilePosition& other) const {
  return std::hypot(double(x - other.x), double(y - other.y));
}

}  // namespace BWAPI
