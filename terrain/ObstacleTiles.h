#pragma once

#include <vector>

#include "util/Grid2D.h"

class Polygon;

namespace ZEMT {

// Answers, for many points, whether a point lies in one of a list of obstacle polygons, as
// isInsideAnyPolygon does: the walk tile (x, y), each truncated toward zero, inside or on the
// outline of a polygon and in none of its holes. Every tile of the box round the polygons is
// answered once, when the object is made (LatticeContainment); a tile outside that box lies
// in none. Polygons spread wider than any map are asked tile by tile instead. The polygons
// must outlive the object and stay unchanged.
class ObstacleTiles {
public:
  explicit ObstacleTiles(const std::vector<Polygon>& polygons);

  bool contains(double x, double y) const;

private:
  const std::vector<Polygon>& polygons_;
  bool tileByTile_ = false;
  // The box's corner and its tiles, true where a polygon holds the tile.
  int x0_ = 0;
  int y0_ = 0;
  Grid2D<bool> inside_{0, 0};
};

}  // namespace ZEMT
