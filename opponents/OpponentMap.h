#pragma once

#include <vector>

#include "host/Position.h"
#include "host/TilePosition.h"
#include "host/UnitType.h"

namespace BWAPI {
class Game;
class Unit;
}  // namespace BWAPI

namespace Sim {

// What a scripted opponent works out about the map from what a module is given: walking
// distances from its start over the walk tiles, and the base locations around the static
// mineral fields.
class OpponentMap {
public:
  struct Base {
    BWAPI::Position centre;  // of its resources
    BWAPI::TilePosition start = BWAPI::TilePositions::None;  // the start location it holds
  };

  // Measures from the depot at `start`.
  void analyse(const BWAPI::Game& game, BWAPI::TilePosition start);
  // Pixels to walk from the start to the point (to the nearest walkable spot near it); -1
  // when it cannot be reached.
  int walkDistance(BWAPI::Position target) const;
  const std::vector<Base>& bases() const { return bases_; }
  // The reachable base without a start location nearest to walk to; null if none.
  const Base* nearestExpansion() const;
  // The depot site of the base nearest its resources where the builder may build now; None
  // when there is none.
  static BWAPI::TilePosition depotSite(const BWAPI::Game& game, const BWAPI::Unit* builder,
                                       const Base& base, BWAPI::UnitType depot);

private:
  void measureWalks(const BWAPI::Game& game, BWAPI::TilePosition start);
  void findBases(const BWAPI::Game& game);

  int walkWidth_ = 0;
  int walkHeight_ = 0;
  std::vector<int> steps_;  // walk tiles from the start, -1 unreached
  std::vector<Base> bases_;
};

}  // namespace Sim
