#pragma once

#include <compare>

namespace BWAPI {

class Position;

// A build tile: 32 x 32 pixels.
class TilePosition {
public:
  int x = 0;
  int y = 0;

  constexpr TilePosition() = default;
  constexpr TilePosition(int x, int y) : x(x), y(y) {}
  // The tile that holds a pixel (pixel coordinates divided by 32).
  explicit TilePosition(const Position& pixel);

  // Euclidean distance in build tiles.
  double getDistance(const TilePosition& other) const;

  constexpr bool operator==(const TilePosition&) const = default;
  // Ordered by x, then y.
  constexpr auto operator<=>(const TilePosition&) const = default;
  constexpr TilePosition operator+(const TilePosition& o) const { return {x + o.x, y + o.y}; }
  constexpr TilePosition operator-(const TilePosition& o) const { return {x - o.x, y - o.y}; }
};

// Tiles that lie outside every map and mean "no tile".
namespace TilePositions {
inline constexpr TilePosition None{1000, 1001};
inline constexpr TilePosition Unknown{1000, 1002};
}  // namespace TilePositions

}  // namespace BWAPI
