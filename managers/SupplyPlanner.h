#pragma once

class BuildDispatcher;
class BuildPlanner;

// The own supply: what it will be once everything planned stands, and from which frame it
// reaches an amount. Supply is in the host's half units (a Zealot needs 4, a Pylon gives 16).
//
// The module creates it with every field zero and then wires the dispatcher and the planner.
class SupplyPlanner {
public:
  // The supply total once everything planned is built: Supply Depots, Pylons and Overlords
  // as the planner counts them (existing, pending and requested; none without a planner),
  // plus the own resource depots that stand, finished or not.
  int plannedSupply() const;
  // The first frame at which the own supply total reaches amountHalf: now when it already
  // does; else the frame at which the own supply providers under construction bring it
  // there; -1 when even all of them are not enough. Planned providers not yet begun do not
  // count.
  int supplyReadyFrame(int amountHalf) const;

  BuildDispatcher* dispatcher = nullptr;  // wired by the module; not consulted
  BuildPlanner* planner = nullptr;        // wired by the module
  int lastCheckFrame = 0;                 // frame of the last supply check
};
