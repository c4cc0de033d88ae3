#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "host/Position.h"

class Polygon;

namespace ZEMT {

// Answers, for many points, whether a point lies in one of a list of obstacle polygons, as
// isInsideAnyPolygon does: the walk tile (x, y), each truncated toward zero, inside or on the
// outline of a polygon and in none of its holes. Skips the polygons whose outline's bounding
// box misses the tile and remembers every tile it has answered. The polygons must outlive it
// and stay unchanged.
class ObstacleTiles {
public:
  explicit ObstacleTiles(const std::vector<Polygon>& polygons);

  bool contains(double x, double y) const;

private:
  struct Box {
    int x0, y0, x1, y1;
  };

  bool containsTile(BWAPI::Position tile) const;

  const std::vector<Polygon>& polygons_;
  std::vector<Box> boxes_;
  mutable std::unordered_map<std::uint64_t, bool> answered_;
};

}  // namespace ZEMT
