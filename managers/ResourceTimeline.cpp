/*
 * Keeps per-frame reservations of minerals and gas and tests a new price against them by replaying
 * every reservation in frame order over the current balance plus the income gathered by each
 * entry's frame.
 */
#include "managers/ResourceTimeline.h"

void ResourceTimeline::reserve(int frame, int minerals, int gas) {
  std::pair<int, int>& entry = entries_[frame];
  entry.first += minerals;
  entry.second += gas;
}

bool ResourceTimeline::isAffordableAt(int frame, int minerals, int gas,
                                      const ResourceBalance& balance) const {
  double mineralsLeft = balance.minerals;
  double gasLeft = balance.gas;
  bool mineralsShort = false;
  bool gasShort = false;
  auto spend = [&](int at, int m, int g) {
    mineralsLeft -= m;
    gasLeft -= g;
    const int dt = at - balance.nowFrame;
    if (mineralsLeft + balance.mineralsPerFrame * dt < 0) mineralsShort = true;
    if (gasLeft + balance.gasPerFrame * dt < 0) gasShort = true;
  };

  bool spent = false;
  for (const auto& [at, price] : entries_) {
    // The new price is spent once, at the first reservation at or after its frame. At an equal
    // frame it is merged into that entry, so both are tested at the same income. With no such
    // entry, it is spent after the loop.
    if (!spent && frame <= at) {
      spent = true;
      if (frame == at) {
        spend(at, price.first + minerals, price.second + gas);
        continue;
      }
      spend(frame, minerals, gas);
    }
    spend(at, price.first, price.second);
  }
  if (!spent) spend(frame, minerals, gas);

  return !((mineralsShort && minerals != 0) || (gasShort && gas != 0));
}
