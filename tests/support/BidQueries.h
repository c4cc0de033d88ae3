#pragma once

#include "arbitrator/BidEngine.h"
#include "host/BWAPI.h"

namespace testing_support {

// The controller's bid on the unit, or -1 when it has none.
inline double bidOf(const Arbitrator::BidEngine& engine,
                    const Arbitrator::UnitController* controller, BWAPI::Unit* unit) {
  for (const auto& [bidder, bid] : engine.getAllBidders(unit))
    if (bidder == controller) return bid;
  return -1.0;
}

}  // namespace testing_support
