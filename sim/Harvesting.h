#pragma once

#include "host/Order.h"

namespace Sim {

class Locomotion;
class SimGame;
class SimUnit;

// Workers gathering minerals and gas.
//
// Minerals: the worker walks to its field (MoveToMinerals), waits while another worker mines
// it (WaitForMinerals), mines it (MiningMinerals, kMiningFrames), then carries up to 8
// minerals to the nearest completed resource depot of its owner (ReturnMinerals, the depot as
// its target), hands them in and walks back to the same field. A field that runs out is
// destroyed; its workers move on to the nearest field close by. Each leg of the round starts
// with kLegStartFrames standing (the real workers' turning about, speeding up and slowing
// down, which the motion here leaves out); with it one worker next to its depot earns about
// 0.045 minerals per frame, as in the real game.
//
// Gas: the worker walks to an own completed refinery (MoveToGas), waits while another worker
// is inside (WaitForGas), spends kGasFrames inside it (HarvestGas: the worker stays in the
// game, at the refinery's centre, and takes no commands), comes out with 8 gas (2 once the
// geyser is empty) and returns it like minerals (ReturnGas).
//
// The worker's target is the field or refinery while it goes there, waits and works, and the
// depot while it returns. isGatheringMinerals and isGatheringGas hold through the whole
// round. A worker given a resource while it carries cargo first takes the cargo home.
class Harvesting {
public:
  Harvesting(SimGame& game, Locomotion& motion) : game_(game), motion_(motion) {}

  // Orders: gather from a mineral field or an own refinery; take the cargo to a depot (then
  // go back to the resource last gathered, if any).
  void gather(SimUnit& worker, SimUnit& resource);
  void returnCargo(SimUnit& worker, SimUnit& depot);
  // One frame of a gathering order.
  void advance(SimUnit& worker);
  // The worker stops gathering (for another order, or it died): it lets go of the field it
  // mines, or comes out of the refinery it is in, empty-handed.
  void stop(SimUnit& worker);
  // Every worker inside the refinery comes out empty-handed and stands idle.
  void eject(SimUnit& refinery);

  static bool isGatherOrder(BWAPI::Order order);

  static constexpr int kMiningFrames = 80;
  static constexpr int kLegStartFrames = 35;
  static constexpr int kGasFrames = 37;
  static constexpr int kMineralsPerTrip = 8;
  static constexpr int kGasPerTrip = 8;
  static constexpr int kEmptyGeyserGasPerTrip = 2;

private:
  void setOrder(SimUnit& worker, BWAPI::Order order, SimUnit* target);
  void goTo(SimUnit& worker, SimUnit& resource, int startFrames = 0);
  void headHome(SimUnit& worker, int startFrames = 0);
  void deliver(SimUnit& worker);
  void startMining(SimUnit& worker, SimUnit& field);
  void enterRefinery(SimUnit& worker, SimUnit& refinery);
  void leaveRefinery(SimUnit& worker, SimUnit& refinery);
  void moveOnFrom(SimUnit& worker, const SimUnit& lostField);
  SimUnit* nearestDepot(const SimUnit& worker) const;
  bool isOwnRefinery(const SimUnit& worker, const SimUnit& resource) const;

  SimGame& game_;
  Locomotion& motion_;
};

}  // namespace Sim
