#pragma once

#include <compare>

namespace BWAPI {

class TilePosition;

// A point on the map in pixels.
class Position {
public:
  int x = 0;
  int y = 0;

  constexpr Position() = default;
  constexpr Position(int x, int y) : x(x), y(y) {}
  // The top-left pixel of a build tile.
  explicit Position(const TilePosition& tile);

  // Euclidean distance in pixels.
  double getDistance(const Position& other) const;

  constexpr bool operator==(const Position&) const = default;
  // Ordered by x, then y.
  constexpr auto operator<=>(const Position&) const = default;
  constexpr Position operator+(const Position& o) const { return {x + o.x, y + o.y}; }
  constexpr Position operator-(const Position& o) const { return {x - o.x, y - o.y}; }
};

// Points that lie outside every map and mean "no point".
namespace Positions {
inline constexpr Position None{100000, 100001};
inline constexpr Position Unknown{100000, 100002};
}  // namespace Positions

}  // namespace BWAPI
