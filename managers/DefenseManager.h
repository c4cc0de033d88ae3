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
// army has no attack target; meanwhile it keeps its defenders and gives no posts.
//
// The bases are defended on every frame, rally point or not (defendBases): a threat is an
// armed enemy unit, not a worker nor a building, within kThreatRadiusPx of an own building.
// While there is one, every kDefendPeriod frames each idle own unit that can attack (busy
// units, attackers and units already fighting are left alone) attack-moves to the threat
// nearest to it. Once a period finds no threat left, the defenders that went are posted anew
// by the next update; the others go back to the rally point with the idle army.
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
  // An armed enemy this near an own building threatens the base.
  static constexpr double kThreatRadiusPx = 320.0;
  // The idle units are sent against the threats on these frames.
  static constexpr int kDefendPeriod = 24;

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
  // Sends the idle own combat units against the enemies at the own buildings (see above).
  void defendBases();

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
  // The units sent against a threat since the bases were last safe; only compared, never
  // used, so a unit destroyed meanwhile does no harm.
  std::set<BWAPI::Unit*> responders_;
};
