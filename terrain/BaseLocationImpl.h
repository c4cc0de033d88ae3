#pragma once

#include <cstddef>
#include <map>
#include <set>

#include "terrain/BaseLocation.h"

namespace ZEMT {

// The one implementation of BaseLocation. Objects live in the result arena (see
// ResultArena.h), so their addresses follow their creation order.
class BaseLocationImpl final : public BaseLocation {
public:
  // Null region, both flags false, empty sets and maps, positions (0, 0).
  BaseLocationImpl();
  // The depot site with its top-left build tile at `tile`; position is its centre pixel,
  // tile * 32 + (64, 48).
  explicit BaseLocationImpl(BWAPI::TilePosition tile);

  BWAPI::Position getPosition() const override;
  BWAPI::TilePosition getTilePosition() const override;
  Region* getRegion() const override;
  int getMineralAmount() const override;
  int getGasAmount() const override;
  const std::set<BWAPI::Unit*>& getMinerals() override;
  const std::set<BWAPI::Unit*>& getAllMinerals() const override;
  const std::set<BWAPI::Unit*>& getGeysers() const override;
  double getGroundDistance(BaseLocation* other) const override;
  double getAirDistance(BaseLocation* other) const override;
  bool isIsland() const override;
  bool hasNoGeysers() const override;
  bool isStartLocation() const override;

  static void* operator new(std::size_t bytes);
  static void operator delete(void* block, std::size_t bytes) noexcept;

  // The region whose polygon contains position; null when none does.
  Region* region = nullptr;
  bool island = false;
  bool startLocation = false;
  // The host's static resource units attached to it.
  std::set<BWAPI::Unit*> geysers;
  std::set<BWAPI::Unit*> minerals;
  // The attached mineral fields that existed at the last getMinerals call.
  std::set<BWAPI::Unit*> currentMinerals;
  // Pixels; ground -1.0 where unreachable.
  std::map<BaseLocation*, double> groundDistances;
  std::map<BaseLocation*, double> airDistances;
  BWAPI::TilePosition tilePosition{0, 0};
  BWAPI::Position position{0, 0};
};

}  // namespace ZEMT
