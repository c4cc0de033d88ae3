#pragma once

#include "host/UnitType.h"

class BuildDispatcher;
class BuildPlanner;

// The own supply: keeps it ahead of what the producers could use soon, tells what it will be
// once everything planned stands, and from which frame it reaches an amount. Supply is in the
// host's half units (a Zealot needs 4, a Pylon gives 16).
//
// The module creates it with every field zero and then wires the dispatcher and the planner.
class SupplyPlanner {
public:
  // Frames between two supply checks: a check runs when more than 25 frames have passed.
  static constexpr int kCheckIntervalFrames = 26;
  // Priority of the supply providers it asks for: above every other request.
  static constexpr int kProviderPriority = 1000;
  // The host's supply cap: no unit is planned that would take the supply used beyond it.
  static constexpr int kMaxSupplyHalf = 400;

  // Every 26 frames: the need is, over the planner's slots of its last replan, the most
  // supply each slot could start taking within twice the provider's build time
  // (supplyNeedOf); when the planned supply does not exceed the supply used plus that need,
  // one more provider of the own race is requested at the own start location. A request raises the planned supply at once, so one
  // shortage brings one provider. Without a planner or an own race with a provider it does
  // nothing.
  void update();
  // What a slot of slotType that starts the type may take in supply (half units) before a
  // provider of providerBuildFrames could be done: the type's supply, doubled when it
  // spawns two per egg, and doubled again when it builds faster than the provider and the
  // slot is not Zerg (a second one could follow).
  static int supplyNeedOf(BWAPI::UnitType type, BWAPI::UnitType slotType,
                          int providerBuildFrames);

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
