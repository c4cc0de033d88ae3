#pragma once

#include <list>
#include <map>
#include <set>

#include "managers/OwnBase.h"
#include "util/RecordArena.h"

namespace BWAPI {
class Player;
class Unit;
}
namespace ZEMT {
class BaseLocation;
}
class BuildPlanner;
class FrontierTracker;

// The player's own bases: one OwnBase per terrain base location that the player holds or is
// expanding to.
//
// Each update adopts an own resource depot for every base that has none and is not ready yet,
// marks a base ready once its depot is finished or nearly so, and files a base for every base
// location on whose tile an own depot stands that no record knows (such as the start base, also
// when the analysis put its depot site a tile off the start location).
// expand claims the free base location nearest to the start base by ground and asks the
// planner for a depot there. A base leaves when its depot is destroyed finished, or after the
// base became ready; an unfinished depot of a base not ready yet only leaves the base without
// a depot (a later update adopts the next one). Every base added or removed is passed on to
// the frontier, which recomputes its sides.
//
// The registry owns every record it made, linked or not, until it is destroyed.
class BaseRegistry {
public:
  // A depot within this many pixels of a base location's position is adopted for its base.
  static constexpr double kDepotAdoptRadiusPx = 400.0;
  // A depot with fewer frames of construction left than this makes its base ready.
  static constexpr int kReadyRemainingFrames = 250;
  // An own depot whose top-left tile lies this many tiles or fewer from a base location's
  // depot site (in x and in y) files a base there, as one on the site's tile does.
  static constexpr int kDepotOffTiles = 1;

  // Empty; planner and frontier stay null until the module wires them.
  BaseRegistry() = default;
  BaseRegistry(const BaseRegistry&) = delete;
  BaseRegistry& operator=(const BaseRegistry&) = delete;

  // Per frame: depots adopted, bases made ready, bases filed around own depots.
  void update();
  // Claims the free base location nearest to the own start base by ground distance (the
  // earlier one in set order on a tie; the start base itself and unreachable ones never) and
  // requests one resource depot of the own race at its tile at the priority. Nothing happens
  // without a planner, without an own start base or without a free reachable base location.
  void expand(int priority);
  // Files a new base (no depot, not ready) at the base location and recomputes the frontier.
  // A base location that already has a base keeps it, and it is returned.
  OwnBase* addBase(ZEMT::BaseLocation* location);
  // A destroyed unit: when it is the depot of a base, the base is removed if its depot was
  // finished or the base was ready, and otherwise only loses its depot. Other units and
  // null are ignored.
  void dropUnit(BWAPI::Unit* unit);

  // The ready bases, in address order (a copy).
  std::set<OwnBase*> readyBases() const;
  // The base filed at the base location; null when there is none.
  OwnBase* getOwnBase(ZEMT::BaseLocation* location) const;

  const std::set<OwnBase*>& bases() const { return bases_; }
  const std::map<ZEMT::BaseLocation*, OwnBase*>& basesByLocation() const {
    return basesByLocation_;
  }

  // Wired by the module; neither is owned.
  BuildPlanner* planner = nullptr;
  FrontierTracker* frontier = nullptr;

private:
  // Adopts a depot for a base that has none, or looks after the one it has.
  void tendDepot(OwnBase& base);
  // The first own depot (lowest address) within reach of the base that no other base holds;
  // null when there is none.
  BWAPI::Unit* findDepot(const OwnBase& base) const;
  // Files bases at base locations without one where an own depot stands on the tile, or one
  // tile off it.
  void findUnknownBases();
  // An own depot stands on the base location's tile, or with its own tile at most
  // kDepotOffTiles from it.
  static bool ownDepotAt(const ZEMT::BaseLocation* location, const BWAPI::Player* self);
  void removeBase(OwnBase* base);

  std::map<ZEMT::BaseLocation*, OwnBase*> basesByLocation_;
  std::set<OwnBase*> bases_;
  // Every record made, linked or not; addresses stay valid until the registry goes and follow
  // creation order (bases are keyed by address).
  std::list<OwnBase, RecordAllocator<OwnBase>> records;
};
