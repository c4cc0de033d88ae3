#include "arbitrator/BidEngine.h"

#include <cassert>
#include <cmath>

#include "util/ModuleLog.h"

namespace Arbitrator {

bool BidEngine::setBid(UnitController* c, BWAPI::Unit* u, double bid) {
  if (c == nullptr || u == nullptr || std::isnan(bid)) {
    return false;
  }
  BidHeap& heap = bids[u];
  if (heap.contains(c) && bid > heap.get(c)) {
    const bool outsideOffer = inOffer && offeredNow.count(u) == 0;
    if (inRevoke || outsideOffer) {
      return false;
    }
  }
  heap.set(c, bid);
  updated.insert(u);
  return true;
}

bool BidEngine::setBid(UnitController* c, std::set<BWAPI::Unit*> units, double bid) {
  bool any = false;
  for (BWAPI::Unit* u : units) {
    any = setBid(c, u, bid) || any;
  }
  return any;
}

bool BidEngine::removeBid(UnitController* c, BWAPI::Unit* u) {
  if (c == nullptr || u == nullptr) {
    return false;
  }
  if (bids[u].erase(c)) {
    updated.insert(u);
  }
  return true;
}

bool BidEngine::accept(UnitController* c, BWAPI::Unit* u) {
  if (c == nullptr || u == nullptr || !inOffer || highestBidder(u) != c) {
    return false;
  }
  unanswered.erase(u);
  auto it = owner.find(u);
  if (it != owner.end() && it->second != nullptr && it->second != c) {
    UnitController* previous = it->second;
    const double winningBid = bids[u].top().second;
    // The previous owner may lower or withdraw bids here, but not raise them, and may not
    // answer anything: no offer is open while it is told.
    inOffer = false;
    inRevoke = true;
    previous->onRevoke(u, winningBid);
    inRevoke = false;
    inOffer = true;
  }
  owner[u] = c;
  return true;
}

bool BidEngine::decline(UnitController* c, BWAPI::Unit* u, double newBid) {
  if (c == nullptr || u == nullptr || !inOffer || highestBidder(u) != c) {
    return false;
  }
  updated.insert(u);
  unanswered.erase(u);
  BidHeap& heap = bids[u];
  // A decline only lowers or withdraws (a NaN counts as not lower).
  if (!(newBid < heap.get(c))) {
    newBid = 0;
  }
  offeredNow.erase(u);
  if (newBid != 0) {
    heap.set(c, newBid);
  } else {
    heap.erase(c);
  }
  return true;
}

void BidEngine::onRemoveObject(BWAPI::Unit* u) {
  bids.erase(u);
  owner.erase(u);
  updated.erase(u);
  offeredNow.erase(u);
  unanswered.erase(u);
}

bool BidEngine::hasBid(BWAPI::Unit* u) const { return bids.find(u) != bids.end(); }

std::list<std::pair<UnitController*, double>> BidEngine::getAllBidders(BWAPI::Unit* u) const {
  std::list<std::pair<UnitController*, double>> result;
  auto it = bids.find(u);
  if (it == bids.end()) {
    return result;
  }
  BidHeap heap = it->second;
  while (!heap.empty()) {
    result.push_back(heap.top());
    heap.pop();
  }
  return result;
}

void BidEngine::update() {
  if (inUpdate) {
    writeLog("BidEngine::update called from a controller during an update; ignored\n");
    return;
  }
  inUpdate = true;
  // Another pass follows a pass that made an offer.
  for (int passes = 1; runPass(); ++passes) {
    if (passes == kMaxOfferPasses && !updated.empty()) {
      writeLog("BidEngine::update stopped after %d offer passes; %zu changed units wait for "
               "the next frame\n",
               passes, updated.size());
      break;
    }
  }
  inUpdate = false;
}

UnitController* BidEngine::highestBidder(BWAPI::Unit* u) {
  const BidHeap& heap = bids[u];
  return heap.empty() ? nullptr : heap.top().first;
}

bool BidEngine::runPass() {
  std::map<UnitController*, std::set<BWAPI::Unit*>> offers;
  offeredNow.clear();
  // Take the changed units first: bids placed from the revocations below are kept for the
  // next pass (or the next update, when this pass offers nothing).
  std::set<BWAPI::Unit*> changed;
  changed.swap(updated);
  for (BWAPI::Unit* u : changed) {
    UnitController* top = highestBidder(u);
    auto it = owner.find(u);
    if (top == nullptr) {
      if (it != owner.end()) {
        if (UnitController* previous = it->second) {
          previous->onRevoke(u, 0);
        }
        owner.erase(u);
      }
      continue;
    }
    if (it == owner.end() || it->second != top) {
      offers[top].insert(u);
    }
  }
  for (const auto& [c, units] : offers) {
    makeOffer(c, units);
  }
  return !offers.empty();
}

void BidEngine::makeOffer(UnitController* c, const std::set<BWAPI::Unit*>& units) {
  assert(!inOffer && !inRevoke);
  offeredNow = units;
  unanswered = units;
  inOffer = true;
  c->onOffer(units);
  // decline skips the units on which c is no longer the highest bidder.
  const std::set<BWAPI::Unit*> left = unanswered;
  for (BWAPI::Unit* u : left) {
    decline(c, u, 0);
  }
  inOffer = false;
}

}  // namespace Arbitrator
