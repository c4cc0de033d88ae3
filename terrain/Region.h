#pragma once

#include <set>

#include "host/Position.h"
#include "terrain/Polygon.h"

namespace ZEMT {

class BaseLocation;
class Chokepoint;

// A region: a walkable area bounded by obstacles and by the walls across its chokepoints.
// Read-only for the bot; made and destroyed only by the terrain analysis or its data file
// (never delete one). Compared by address.
class Region {
public:
  // Outline in pixels, without holes.
  virtual const Polygon& getPolygon() const = 0;
  // Centre in pixels.
  virtual const BWAPI::Position& getCenter() const = 0;
  // The chokepoints on its border.
  virtual const std::set<Chokepoint*>& getChokepoints() const = 0;
  // The base locations whose position lies in it.
  virtual const std::set<BaseLocation*>& getBaseLocations() const = 0;
  // Whether `other` can be reached by ground (a region reaches itself; null is never reached).
  virtual bool isReachable(Region* other) const = 0;
  // Every region reachable by ground, itself included.
  virtual const std::set<Region*>& getReachableRegions() const = 0;

protected:
  // Destroyed only as its implementation class.
  ~Region() = default;
};

}  // namespace ZEMT
