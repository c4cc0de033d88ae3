#pragma once

#include <cstddef>
#include <set>
#include <string>

#include "util/RecordArena.h"

namespace Arbitrator {

// A bidder in the bid engine: it states by bids how much it wants objects (units), is offered
// the objects on which it is the highest bidder, and is told when it loses one it owns.
template <class T, class BidType>
class Controller {
public:
  // Virtual: a controller deleted by any pointer to it, this interface's included, runs its
  // own class's destructor and hands the sized operator delete below its own size, which the
  // record arena frees by. (The managers are polymorphic and not final: deleting one without
  // it would also be a -Wdelete-non-virtual-dtor warning.)
  virtual ~Controller() = default;

  // Controllers are keyed by address (offers go out in that order; of equal bids, the one the
  // unit's heap holds on top wins, which depends on the order the bids came in), so they are
  // made in creation order (RecordArena.h).
  static void* operator new(std::size_t bytes) { return allocateRecord(bytes); }
  static void operator delete(void* block, std::size_t bytes) noexcept { freeRecord(block, bytes); }

  // The objects offered to this controller. Answer each with BidEngine::accept or
  // BidEngine::decline before returning; an object left unanswered is declined for it with
  // a bid of 0 (its bid is withdrawn).
  virtual void onOffer(std::set<T> objects) = 0;

  // The object is no longer this controller's. bid is the winning bid of the controller that
  // took it, or 0 when nobody bids on it any more.
  virtual void onRevoke(T object, BidType bid) = 0;

  // Display name.
  virtual std::string getName() const = 0;

  // Short name for the bid overlay: the first three characters of getName(), or "???" when
  // the name is shorter than that.
  virtual std::string getShortName() const {
    const std::string name = getName();
    return name.size() < 3 ? std::string("???") : name.substr(0, 3);
  }

  // The controller's per-frame work; called by its owner, never by the bid engine.
  virtual void update() = 0;
};

}  // namespace Arbitrator
