#pragma once

#include <list>
#include <map>
#include <set>
#include <string>

#include "arbitrator/BidEngine.h"
#include "host/Position.h"

namespace BWAPI {
class Unit;
}
namespace ZEMT {
class BaseLocation;
}

// What the scout manager keeps for one scout.
struct ScoutRecord {
  // The start location the scout was last sent to, in pixels; (0, 0) before its first.
  BWAPI::Position target{0, 0};
  // ScoutManager::kHeading while on its way to target, ScoutManager::kWaiting otherwise.
  int state = 0;
};

// An order in which to visit base locations, and its summed ground distance in pixels.
struct ScoutTour {
  std::list<ZEMT::BaseLocation*> locations;
  double length = 0.0;
};

// Up to this many locations, the tours below are searched in full.
inline constexpr int kMaxExactTourLocations = 12;

// The chain of base locations built by trying each one first, in set order, in front of the
// chain so built for the others: it keeps the first one whose ground distance to that chain's
// first location plus the chain's length is strictly smallest. Empty for no locations, length
// 0 for one. Ground distances are those between the locations themselves, so every pair
// should be reachable by ground.
//
// Cost: exponential in the number of locations up to kMaxExactTourLocations (the chains of
// every subset are kept once); above that the chain goes greedily, each next location the
// nearest by ground to the one before (the earlier in set order on a tie), starting with the
// set's first, and the module log says so.
ScoutTour shortestPath(std::set<ZEMT::BaseLocation*> locations);
// The same chain for a tour that leaves the own start base (ZEMT::playerStartBase of the own
// player): the start base is taken out of the set, and each candidate first location also
// counts its ground distance from the start base. Without a start base that distance counts 0.
// Above kMaxExactTourLocations the greedy chain starts at the location nearest to the start
// base.
ScoutTour scoutingTour(std::set<ZEMT::BaseLocation*> locations);

// Looks for the enemy at the map's other start locations.
//
// Words used here:
// - target: the position (pixels) of a start location not yet given to a scout; targets are
//   listed in the order of the scouting tour from the own start base, made once at
//   construction from the start locations reachable by ground;
// - scout: a worker or Zerg Overlord that the manager owns; it heads for one target at a
//   time and waits once there (or when no target is left).
//
// While it has fewer scouts than wantedScouts, every update bids kScoutBid on every completed
// own worker and Overlord that carries nothing and gathers no gas; offered ones become scouts
// while there is room, Overlords before workers. A surplus of scouts is let go lowest address
// first: the manager withdraws its bid, and the target of a released scout is lost. Each
// waiting scout takes the target nearest to it (straight line) and is sent there; a target
// comes within the scout's sight range strictly: it counts as scouted. A scout lost on its
// way (outbid or destroyed) puts its target back at the end of the list.
//
// Units are host objects used as identities; every ordered container iterates in address
// order. Nothing is owned but the containers.
class ScoutManager : public Arbitrator::UnitController {
public:
  // Bid on every candidate while scouts are missing.
  static constexpr double kScoutBid = 30.0;
  // ScoutRecord::state values.
  static constexpr int kWaiting = 0;
  static constexpr int kHeading = 1;
  // Debug marks: radius of the circle drawn at a scout, in pixels.
  static constexpr int kScoutMarkRadiusPx = 6;

  // Orders the other start locations into the tour from the own start base. Without an own
  // start base the manager has no targets; a start location that cannot be reached by ground
  // from it is never a target.
  explicit ScoutManager(Arbitrator::BidEngine* arbitrator);
  ScoutManager(const ScoutManager&) = delete;
  ScoutManager& operator=(const ScoutManager&) = delete;

  // Arbitrator::UnitController. Scouts already held are accepted again; Overlords, then
  // workers, become scouts while fewer than wantedScouts are held; every other offered unit is
  // declined with 0.
  void onOffer(std::set<BWAPI::Unit*> units) override;
  // Forgets the scout (dropUnit); the bid is not used.
  void onRevoke(BWAPI::Unit* unit, double bid) override;
  std::string getName() const override;       // "Scout Manager"
  std::string getShortName() const override;  // "Scout"
  // Bids while scouts are missing, or lets the surplus go; then arrivals and new errands;
  // with debug on, the errands are drawn.
  void update() override;

  // A scout that is gone or taken is forgotten; the target it was heading for and had not
  // reached goes back to the end of the targets. Any other unit (and null) is ignored.
  void dropUnit(BWAPI::Unit* unit);

  // --- State, for inspection.
  const std::map<BWAPI::Unit*, ScoutRecord>& scouts() const { return scouts_; }
  // Targets not yet given to a scout, in their order.
  const std::list<BWAPI::Position>& targets() const { return targets_; }
  // Targets that a scout reached, ordered by x, then y.
  const std::set<BWAPI::Position>& scoutedPositions() const { return scoutedPositions_; }
  // The own start base; null when the own player has none.
  ZEMT::BaseLocation* home() const { return home_; }

  // --- Written by the strategy script and the "debug" text command.
  // Scouts to hold; 0 (or less) lets every scout go.
  int wantedScouts = 0;
  // Prints each decision and draws each errand.
  bool debug = false;

private:
  void bidForScouts(double bid);
  void addScout(BWAPI::Unit* unit);
  bool hasRoom() const { return int(scouts_.size()) < wantedScouts; }
  // Counts arrivals, then sends each waiting scout to its nearest target.
  void moveScouts();
  void drawDebug();

  std::map<BWAPI::Unit*, ScoutRecord> scouts_;
  Arbitrator::BidEngine* arbitrator;
  std::list<BWAPI::Position> targets_;
  std::set<BWAPI::Position> scoutedPositions_;
  ZEMT::BaseLocation* home_ = nullptr;
};
