#pragma once

#include <memory>

#include "host/TilePosition.h"
#include "host/UnitType.h"

namespace Arbitrator {
class BidEngine;
}
namespace BWAPI {
class Unit;
}
class BuildSiteFinder;
class ConstructionManager;
class MorphManager;
class ProductionManager;

// The one door through which units are ordered made. Owns the site finder and the three
// managers that make units, and routes each unit type to the manager that makes it:
// - the morph manager: a Zerg type whose producer is a building exactly when the type is one
//   (a Zergling from a Larva, a Lair from a Hatchery, a Sunken Colony from a Creep Colony);
// - the construction manager: every other building, add-ons and Drone-built buildings
//   included;
// - the production manager: every other unit.
class BuildDispatcher {
public:
  // Creates the site finder (the map must be known), then the construction, production and
  // morph managers, all bidding through the engine.
  explicit BuildDispatcher(Arbitrator::BidEngine* arbitrator);
  ~BuildDispatcher();
  BuildDispatcher(const BuildDispatcher&) = delete;
  BuildDispatcher& operator=(const BuildDispatcher&) = delete;

  // The managers' frame: construction, production, morph; then, in debug mode, a red box on
  // every reserved tile.
  void update();
  // Hands the type to the manager that makes it; whether it was accepted. None and Unknown
  // are refused. The tile (where a building's site search starts) and the priority of the
  // request (what construction asks for on the building's behalf goes at it) matter only to
  // construction, withoutAddon (a producer without an add-on) only to production.
  bool dispatch(BWAPI::UnitType type, bool withoutAddon, BWAPI::TilePosition tile,
                int priority = 0);
  // The own player's completed units of the type plus those its manager has queued or under
  // way.
  int countWithPending(BWAPI::UnitType type) const;
  // What the unit is making for the production or morph manager; None when neither holds it.
  BWAPI::UnitType currentProductOf(BWAPI::Unit* unit) const;

  BuildSiteFinder* siteFinder() const { return siteFinder_.get(); }
  ConstructionManager* construction() const { return construction_.get(); }
  ProductionManager* production() const { return production_.get(); }
  MorphManager* morph() const { return morph_.get(); }

  // Draws the reserved tiles in update; the module copies its debug flag here.
  bool debug = false;

private:
  std::unique_ptr<BuildSiteFinder> siteFinder_;
  Arbitrator::BidEngine* arbitrator;
  std::unique_ptr<ConstructionManager> construction_;
  std::unique_ptr<ProductionManager> production_;
  std::unique_ptr<MorphManager> morph_;
};
