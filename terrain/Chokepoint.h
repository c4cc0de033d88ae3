#pragma once

#include <utility>

#include "host/Position.h"

namespace ZEMT {

class Region;

// A chokepoint: the narrow passage between two regions. Read-only for the bot; made and
// destroyed only by the terrain analysis or its data file (never delete one). Compared by
// address.
class Chokepoint {
public:
  // The two regions it joins.
  virtual const std::pair<Region*, Region*>& getRegions() const = 0;
  // The two ends of the passage, on the obstacles at either side, in pixels.
  virtual const std::pair<BWAPI::Position, BWAPI::Position>& getSides() const = 0;
  // Midpoint of the sides, in pixels.
  virtual BWAPI::Position getCenter() const = 0;
  // Distance between the sides, in pixels.
  virtual double getWidth() const = 0;

protected:
  // Destroyed only as its implementation class.
  ~Chokepoint() = default;
};

}  // namespace ZEMT
