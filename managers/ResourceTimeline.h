#pragma once

#include <map>
#include <utility>

// What the planner can spend: the resources in hand now and the income expected per frame.
struct ResourceBalance {
  int nowFrame = 0;
  double minerals = 0.0;  // gathered minus what the planner has spent
  double gas = 0.0;
  double mineralsPerFrame = 0.0;
  double gasPerFrame = 0.0;
};

// The prices of tasks not yet started, reserved at the frames they are expected to start.
// Rebuilt by the planner every frame in the order of its schedule, so each task's test sees
// the reservations of every task before it.
class ResourceTimeline {
public:
  // (minerals, gas) reserved at each frame.
  using Entries = std::map<int, std::pair<int, int>>;

  void clear() { entries_.clear(); }
  // Adds a price to the entry of the frame.
  void reserve(int frame, int minerals, int gas);
  // Whether a price spent at the frame leaves the balance short nowhere: at every reserved
  // frame (before the frame too) the balance less every price reserved up to it, the new one
  // included from its frame on, plus the income since now, stays at 0 or above. A resource
  // the price does not use may be short without refusing it. Changes nothing.
  bool isAffordableAt(int frame, int minerals, int gas, const ResourceBalance& balance) const;

  const Entries& entries() const { return entries_; }

private:
  Entries entries_;
};
