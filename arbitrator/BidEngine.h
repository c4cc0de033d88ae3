#pragma once

#include <list>
#include <map>
#include <set>
#include <utility>

#include "arbitrator/Controller.h"
#include "util/IndexedHeap.h"

namespace BWAPI {
class Unit;
}

namespace Arbitrator {

// The controllers that bid on the player's units.
using UnitController = Controller<BWAPI::Unit*, double>;

// Shares the player's units among controllers by bids. Once per frame (update) each unit
// whose bids changed is offered to its highest bidder, unless that bidder already owns it;
// the bidder accepts (becomes the owner, the previous owner gets onRevoke with the winning
// bid) or declines (lowers or withdraws its bid, and the unit goes down the list). A unit that
// nobody bids on any more is taken from its owner (onRevoke with 0).
//
// Units are opaque keys: the engine never dereferences them, orders them or looks at the game.
// Every set and map is ordered by pointer value, so passes visit units and controllers in
// address order. Equal highest bids go to whichever bid the unit's heap holds on top.
//
// Controllers may call setBid, removeBid, accept and decline from inside onOffer and onRevoke:
// - during an offer (onOffer running), a controller may raise a bid only on a unit of that
//   offer; accept and decline work only while an offer is open;
// - while accept runs the previous owner's onRevoke, no bid may be raised and no offer is open.
// A first bid, and lowering a bid, are never refused. Every refusal is false with no change.
class BidEngine {
public:
  // Passes of one update after which the remaining changed units wait for the next frame. A
  // unit goes down its list of bidders one pass at a time, so sound controllers stay far
  // below this; reaching it means a controller declines and bids again without end.
  static constexpr int kMaxOfferPasses = 100;

  // c's bid on u becomes bid. False for null arguments, a NaN bid, or a raise that the rules
  // above refuse.
  bool setBid(UnitController* c, BWAPI::Unit* u, double bid);
  // setBid for each unit, in order; true when any call was true.
  bool setBid(UnitController* c, std::set<BWAPI::Unit*> units, double bid);
  // Erases c's bid on u; true also when there was none. False only for null arguments.
  bool removeBid(UnitController* c, BWAPI::Unit* u);

  // Inside onOffer: c takes u. Refused unless an offer is open and c is u's highest bidder.
  // The previous owner, if any other, gets onRevoke(u, u's highest bid) before this returns.
  // c may still raise its bid on u during this offer. Accepting a unit c already owns is true
  // and calls nobody.
  bool accept(UnitController* c, BWAPI::Unit* u);
  // Inside onOffer: c lets u go down the list. Refused unless an offer is open and c is u's
  // highest bidder. A newBid not below c's current bid counts as 0; a non-zero newBid replaces
  // c's bid, 0 erases it. u leaves the current offer.
  bool decline(UnitController* c, BWAPI::Unit* u, double newBid);

  // The unit left the game: its bids, owner and pending change are forgotten; nobody is told.
  void onRemoveObject(BWAPI::Unit* u);

  // True when u was ever bid on or looked up since it last left the game, even with no bids.
  bool hasBid(BWAPI::Unit* u) const;
  // Every bid on u, highest first; empty when u has no entry.
  std::list<std::pair<UnitController*, double>> getAllBidders(BWAPI::Unit* u) const;

  // The offer passes of this frame; see the class comment. Calls from inside a controller's
  // callback during an update are ignored.
  void update();

private:
  using BidHeap = IndexedHeap<UnitController*, double>;

  // The highest bidder on u (looking u up), or null when u has no bid.
  UnitController* highestBidder(BWAPI::Unit* u);
  // One offer pass over the units changed since the last one; whether it made an offer.
  bool runPass();
  // Offers units to c and declines for it the ones it leaves unanswered.
  void makeOffer(UnitController* c, const std::set<BWAPI::Unit*>& units);

  std::map<BWAPI::Unit*, BidHeap> bids;
  std::map<BWAPI::Unit*, UnitController*> owner;
  std::set<BWAPI::Unit*> updated;
  std::set<BWAPI::Unit*> offeredNow;
  std::set<BWAPI::Unit*> unanswered;
  bool inOffer = false;
  bool inRevoke = false;
  bool inUpdate = false;
};

}  // namespace Arbitrator
