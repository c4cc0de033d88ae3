#pragma once

#include <set>

#include "host/Position.h"
#include "host/TilePosition.h"

namespace BWAPI {
class Unit;
}

namespace ZEMT {

class Region;

// A base location: the site of a resource depot (4 x 3 build tiles) next to a mineral
// cluster. Read-only for the bot but for the refresh done by getMinerals; made and destroyed
// only by the terrain analysis or its data file (never delete one). Compared by address.
class BaseLocation {
public:
  // Centre of the depot site in pixels.
  virtual BWAPI::Position getPosition() const = 0;
  // Top-left build tile of the depot site.
  virtual BWAPI::TilePosition getTilePosition() const = 0;
  // The region that contains its position; null when none does.
  virtual Region* getRegion() const = 0;
  // Resources left in every attached mineral field (mined-out ones included) / geyser.
  virtual int getMineralAmount() const = 0;
  virtual int getGasAmount() const = 0;
  // The attached mineral fields that the host reports as existing; refreshed by each call,
  // and kept as it is until the next one.
  virtual const std::set<BWAPI::Unit*>& getMinerals() = 0;
  // Every attached mineral field, mined out or not.
  virtual const std::set<BWAPI::Unit*>& getAllMinerals() const = 0;
  virtual const std::set<BWAPI::Unit*>& getGeysers() const = 0;
  // Ground distance in pixels: 0.0 to itself, -1.0 when `other` cannot be reached by ground
  // or is no base location of the same run.
  virtual double getGroundDistance(BaseLocation* other) const = 0;
  // Straight-line distance in pixels between the positions; -1.0 for an unknown `other`.
  virtual double getAirDistance(BaseLocation* other) const = 0;
  // No other base location can be reached by ground.
  virtual bool isIsland() const = 0;
  virtual bool hasNoGeysers() const = 0;
  // One of the map's start locations lies at it.
  virtual bool isStartLocation() const = 0;

protected:
  // Destroyed only as its implementation class.
  ~BaseLocation() = default;
};

}  // namespace ZEMT
