#pragma once

#include <set>

namespace BWAPI {
class Unit;
}
namespace ZEMT {
class BaseLocation;
}

// One of the player's own bases: a terrain base location that the player holds or is
// expanding to. Made, changed and owned only by BaseRegistry; a record the registry unlinks
// stays valid until the registry is destroyed, so other components may keep its address.
struct OwnBase {
  // Mineral fields within this many pixels of the base location's position count as its own.
  static constexpr double kMineralRadiusPx = 300.0;
  // How far round (pixels from the depot's centre) a worker may walk to reach one of them.
  static constexpr int kMineralWalkWindowPx = 480;
  // The fields found reachable are kept this many frames (while the fields near the base
  // stay the same): new buildings change the ground rarely.
  static constexpr int kReachableKeptFrames = 480;

  explicit OwnBase(ZEMT::BaseLocation* location) : location(location) {}

  // Every mineral field of the game, whoever owns it, at most kMineralRadiusPx from the base
  // location's position (measured by the host from the field), that a worker can walk to from
  // the depot's site (reachableFields, within kMineralWalkWindowPx, found again every
  // kReachableKeptFrames or when the fields near the base change); fields that stand by
  // another base location count too, fields sealed behind others do not.
  std::set<BWAPI::Unit*> getMinerals() const;
  // The base location's geysers.
  std::set<BWAPI::Unit*> getGeysers() const;

  ZEMT::BaseLocation* location;
  // The own resource depot adopted for the base; null until one is found.
  BWAPI::Unit* depot = nullptr;
  // Set once the depot is finished or nearly so; never cleared.
  bool ready = false;

private:
  // getMinerals' last answer: the fields near the base then, those reachable, and when.
  mutable std::set<BWAPI::Unit*> cachedNear;
  mutable std::set<BWAPI::Unit*> cachedReachable;
  mutable int cachedFrame = -1;
};
