#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "arbitrator/BidEngine.h"

namespace BWAPI {
class Unit;
}
namespace ZEMT {
class Chokepoint;
}
class FrontierTracker;

// Posts the player's idle combat units at the own border chokepoints of the frontier.
//
// Words used here:
// - defender: a unit the manager owns; it bids kDefenderBid on every completed own unit that is
//   neither a worker nor a building nor a Zerg Egg or Larva, so it holds what no other manager
//   wants more;
// - post: the centre of a border chokepoint, to which a defender is sent by attack-move.
//
// Each update sends the defenders not yet posted to the posts in turn, starting from the first
// post of the list on every update; when the border chokepoints have changed since the last
// update, every defender is posted anew, spread over the new list. Without a border chokepoint
// nobody is posted and the defenders stay where they are. The module updates it only while the
// army has no attack target; meanwhile it keeps its defenders and gives no orders.
//
// Units and chokepoints are used as identities; every ordered container iterates in address
// order. Nothing is owned but the containers.
class DefenseManager : public Arbitrator::UnitController {
public:
  // Bid on every candidate, every update.
  static constexpr double kDefenderBid = 20.0;
  // Values of a defender's posted flag.
  static constexpr int kUnposted = 0;
  static constexpr int kPosted = 1;

  // No defenders, no frontier.
  explicit DefenseManager(Arbitrator::BidEngine* arbitrator);
  DefenseManager(const DefenseManager&) = delete;
  DefenseManager& operator=(const DefenseManager&) = delete;

  // Arbitrator::UnitController. Every offered unit is accepted; a new one joins the
  // defenders unposted.
  void onOffer(std::set<BWAPI::Unit*> units) override;
  // The unit leaves the defenders; the bid is not used.
  void onRevoke(BWAPI::Unit* unit, double bid) override;
  std::string getName() const override;       // "Defense Manager"
  std::string getShortName() const override;  // "Def"
  // Bids, then the posts.
  void update() override;

  // The border chokepoints as they stood at the last change, and the same in a list.
  const std::set<ZEMT::Chokepoint*>& seenChokepoints() const { return seenChokepoints_; }
  const std::vector<ZEMT::Chokepoint*>& chokepointList() const { return chokepointList_; }

  // Wired by the module; not owned. Without it there is no border chokepoint.
  FrontierTracker* frontier = nullptr;
  // Each defender and its posted flag (kUnposted or kPosted). The module erases a destroyed
  // unit from it directly.
  std::map<BWAPI::Unit*, int> defenders;

private:
  void placeBids();

  Arbitrator::BidEngine* arbitrator;
  std::set<ZEMT::Chokepoint*> seenChokepoints_;
  std::vector<ZEMT::Chokepoint*> chokepointList_;
};
