#include "managers/ScoutManager.h"

#include <cstdint>
#include <iterator>
#include <vector>

#include "host/Color.h"
#include "host/Game.h"
#include "host/Player.h"
#include "host/Unit.h"
#include "host/UnitType.h"
#include "terrain/BaseLocation.h"
#include "terrain/Terrain.h"
#include "util/ModuleLog.h"
#include "util/TheGame.h"
#include "util/UnitSet.h"

namespace {

constexpr BWAPI::Color kDebugColor = BWAPI::Colors::Yellow;

using Location = ZEMT::BaseLocation*;
using LocationSet = std::set<Location>;

// The own player's start base; null without a game, a player or a start base.
Location ownStartBase() { return theGame ? ZEMT::playerStartBase(theGame->self()) : nullptr; }

// The chains of every subset of up to kMaxExactTourLocations locations, indexed by bit mask
// over the locations in set order: for each subset its first location and its length, as the
// recursive definition in the header gives them. Subsets are met after all of their own
// subsets, since those are smaller masks.
class ChainTable {
public:
  explicit ChainTable(const std::vector<Location>& locations)
      : locations_(locations),
        first_(std::size_t(1) << locations.size(), -1),
        length_(first_.size(), 0.0) {
    for (std::uint32_t mask = 1; mask < first_.size(); ++mask) {
      if ((mask & (mask - 1)) == 0) {
        first_[mask] = lowestBit(mask);
        continue;
      }
      for (int b = 0; b < int(locations_.size()); ++b) {
        if (!(mask & bit(b))) continue;
        const double c = costWith(b, mask);
        if (first_[mask] < 0 || c < length_[mask]) {
          first_[mask] = b;
          length_[mask] = c;
        }
      }
    }
  }

  static std::uint32_t bit(int index) { return std::uint32_t(1) << index; }
  std::uint32_t all() const { return std::uint32_t(first_.size() - 1); }
  double length(std::uint32_t mask) const { return length_[mask]; }
  Location first(std::uint32_t mask) const { return locations_[first_[mask]]; }

  // b's ground distance to the first location of the rest's chain plus the rest's length.
  double costWith(int b, std::uint32_t mask) const {
    const std::uint32_t rest = mask & ~bit(b);
    return locations_[b]->getGroundDistance(first(rest)) + length_[rest];
  }
  // The chain of the subset, first to last.
  std::list<Location> chain(std::uint32_t mask) const {
    std::list<Location> out;
    while (mask) {
      const int b = first_[mask];
      out.push_back(locations_[b]);
      mask &= ~bit(b);
    }
    return out;
  }

private:
  static int lowestBit(std::uint32_t mask) {
    int index = 0;
    while (!(mask & bit(index))) ++index;
    return index;
  }

  const std::vector<Location>& locations_;
  std::vector<int> first_;
  std::vector<double> length_;
};

// Ground distance ranked for the greedy chain: unreachable (negative) after every reachable.
bool nearer(double candidate, double best) {
  if (candidate < 0.0) return false;
  return best < 0.0 || candidate < best;
}

// Greedy chain over the locations from `start` (one of them): each next location is the
// nearest by ground to the one before, the earlier in set order on a tie.
ScoutTour greedyChain(std::vector<Location> locations, Location start) {
  ScoutTour tour;
  Location at = start;
  std::erase(locations, start);
  tour.locations.push_back(start);
  while (!locations.empty()) {
    auto best = locations.begin();
    for (auto it = std::next(best); it != locations.end(); ++it)
      if (nearer(at->getGroundDistance(*it), at->getGroundDistance(*best))) best = it;
    tour.length += at->getGroundDistance(*best);
    at = *best;
    tour.locations.push_back(at);
    locations.erase(best);
  }
  return tour;
}

// Notes in the module log that a chain was made greedily.
void logGreedy(const char* what, std::size_t locations) {
  writeLog("%s: %zu locations, more than %d: chained greedily\n", what, locations,
           kMaxExactTourLocations);
}

// Ground distance from the start base; 0 without one.
double fromStart(Location start, Location to) { return start ? start->getGroundDistance(to) : 0.0; }

}  // namespace

ScoutTour shortestPath(LocationSet locations) {
  if (locations.empty()) return {};
  const std::vector<Location> ordered(locations.begin(), locations.end());
  if (int(ordered.size()) > kMaxExactTourLocations) {
    logGreedy("shortestPath", ordered.size());
    return greedyChain(ordered, ordered.front());
  }
  const ChainTable table(ordered);
  return {table.chain(table.all()), table.length(table.all())};
}

ScoutTour scoutingTour(LocationSet locations) {
  if (locations.empty()) return {};
  const Location start = ownStartBase();
  locations.erase(start);
  if (locations.empty()) return {};
  if (locations.size() == 1) return {{*locations.begin()}, 0.0};

  const std::vector<Location> ordered(locations.begin(), locations.end());
  if (int(ordered.size()) > kMaxExactTourLocations) {
    logGreedy("scoutingTour", ordered.size());
    Location first = ordered.front();
    for (Location location : ordered)
      if (nearer(fromStart(start, location), fromStart(start, first))) first = location;
    ScoutTour tour = greedyChain(ordered, first);
    tour.length += fromStart(start, first);
    return tour;
  }

  const ChainTable table(ordered);
  const std::uint32_t all = table.all();
  int best = -1;
  double bestLength = 0.0;
  for (int b = 0; b < int(ordered.size()); ++b) {
    const std::uint32_t rest = all & ~ChainTable::bit(b);
    // The same sum, in the same order, as the chains use, with the start base's distance.
    const double c = ordered[b]->getGroundDistance(table.first(rest)) +
                     fromStart(start, ordered[b]) + table.length(rest);
    if (best < 0 || c < bestLength) {
      best = b;
      bestLength = c;
    }
  }
  ScoutTour tour{table.chain(all & ~ChainTable::bit(best)), bestLength};
  tour.locations.push_front(ordered[best]);
  return tour;
}

ScoutManager::ScoutManager(Arbitrator::BidEngine* arbitrator)
    : arbitrator(arbitrator), home_(ownStartBase()) {
  if (!home_) return;
  LocationSet others;
  for (Location location : ZEMT::allStartLocations())
    if (location != home_ && home_->getGroundDistance(location) > 0.0) others.insert(location);
  for (Location location : scoutingTour(others).locations)
    targets_.push_back(location->getPosition());
}

std::string ScoutManager::getName() const { return "Scout Manager"; }

std::string ScoutManager::getShortName() const { return "Scout"; }

void ScoutManager::onRevoke(BWAPI::Unit* unit, double) { dropUnit(unit); }

void ScoutManager::onOffer(std::set<BWAPI::Unit*> units) {
  // Overlords first, so that they are preferred to workers offered in the same pass.
  for (auto it = units.begin(); it != units.end();) {
    BWAPI::Unit* unit = *it;
    const bool overlord = unit->getType() == BWAPI::UnitTypes::Zerg_Overlord;
    if (scouts_.count(unit) || (overlord && hasRoom())) {
      if (arbitrator->accept(this, unit)) addScout(unit);
      it = units.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = units.begin(); it != units.end();) {
    BWAPI::Unit* unit = *it;
    if (scouts_.count(unit) || (unit->getType().isWorker() && hasRoom())) {
      if (arbitrator->accept(this, unit)) addScout(unit);
      it = units.erase(it);
    } else {
      ++it;
    }
  }
  for (BWAPI::Unit* unit : units) arbitrator->decline(this, unit, 0.0);
}

void ScoutManager::addScout(BWAPI::Unit* unit) { scouts_.emplace(unit, ScoutRecord{}); }

void ScoutManager::dropUnit(BWAPI::Unit* unit) {
  auto it = scouts_.find(unit);
  if (it == scouts_.end()) return;
  const ScoutRecord& record = it->second;
  if (record.state == kHeading && !scoutedPositions_.count(record.target)) {
    targets_.push_back(record.target);
    if (debug) theGame->printf("Reassigning (%d,%d)", record.target.x, record.target.y);
  }
  scouts_.erase(it);
}

void ScoutManager::update() {
  if (hasRoom()) {
    bidForScouts(kScoutBid);
  } else {
    // The surplus goes, lowest address first. The bid is withdrawn rather than left at 0: a
    // unit that nobody else wants is then given up by the engine instead of staying owned
    // here, untracked and out of reach of later bids.
    while (int(scouts_.size()) > wantedScouts && !scouts_.empty()) {
      arbitrator->removeBid(this, scouts_.begin()->first);
      scouts_.erase(scouts_.begin());
    }
  }
  moveScouts();
  if (debug) drawDebug();
}

void ScoutManager::bidForScouts(double bid) {
  const UnitSet candidates = filterUnitsNotCarryingOrGatheringGas(filterUnits(
      filterUnitsEither(getOwnUnits(), UnitFilterCode::IsWorker, UnitFilterCode::Zerg_Overlord),
      UnitFilterCode::IsCompleted));
  arbitrator->setBid(this, candidates, bid);
}

void ScoutManager::moveScouts() {
  for (auto& [scout, record] : scouts_) {
    if (record.state != kHeading) continue;
    if (!(scout->getPosition().getDistance(record.target) < scout->getType().sightRange()))
      continue;
    targets_.remove(record.target);
    scoutedPositions_.insert(record.target);
    record.state = kWaiting;
    if (debug) theGame->printf("Sucessfully scouted (%d,%d)", record.target.x, record.target.y);
  }

  for (auto& [scout, record] : scouts_) {
    if (targets_.empty()) break;
    if (record.state != kWaiting) continue;
    const BWAPI::Position at = scout->getPosition();
    auto nearest = targets_.begin();
    for (auto it = targets_.begin(); it != targets_.end(); ++it)
      if (at.getDistance(*it) <= at.getDistance(*nearest)) nearest = it;  // later wins ties
    const BWAPI::Position target = *nearest;
    record.state = kHeading;
    record.target = target;
    scout->rightClickPosition(target);
    targets_.remove(target);
    if (debug) theGame->printf("Scouting (%d,%d)", target.x, target.y);
  }
}

void ScoutManager::drawDebug() {
  for (const auto& [scout, record] : scouts_) {
    if (record.state != kHeading) continue;
    const BWAPI::Position at = scout->getPosition();
    theGame->drawLineMap(at.x, at.y, record.target.x, record.target.y, kDebugColor);
    theGame->drawCircleMap(at.x, at.y, kScoutMarkRadiusPx, kDebugColor, false);
    theGame->drawCircleMap(record.target.x, record.target.y, scout->getType().sightRange(),
                           kDebugColor, false);
  }
}
