#pragma once

namespace Sim {

class SimGame;
class SimUnit;

// Siege Tanks setting up and packing up.
//
// siege() on a Tank Mode tank whose owner has Tank_Siege_Mode: kTransitionFrames of setting up
// (order Sieging, taking no commands and not fighting), then the same Unit* is a Siege Mode
// tank (onUnitMorph), isSieged and idle: it cannot move, and it fires the Arclite Shock Cannon
// with its minimum range and splash. unsiege() takes it back the same way (order Unsieging).
class SiegeMode {
 public:
  explicit SiegeMode(SimGame& game) : game_(game) {}

  void siege(SimUnit& tank);
  void unsiege(SimUnit& tank);
  // One frame of a Sieging or Unsieging order.
  void advance(SimUnit& tank);
  // Setting up or packing up: the tank takes no commands.
  static bool busy(const SimUnit& tank);

  static constexpr int kTransitionFrames = 48;

 private:
  SimGame& game_;
};

}  // namespace Sim
