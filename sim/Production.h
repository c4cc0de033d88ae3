#pragma once

#include "host/Position.h"
#include "host/UnitType.h"

namespace Sim {

class SimGame;
class SimUnit;

// Training. A train order charges the price at once and queues the type (up to
// kQueueLength). The head of the queue is in production: it exists as an incomplete unit of
// its owner (onUnitCreate when it starts), inside its producer (not on any tile), the
// producer's getBuildUnit, its getRemainingBuildTime counting down with the producer's
// getRemainingTrainTime. When it is done it steps out next to the producer, complete, and
// walks to the rally point if one is set; the next type starts. The supply of every queued
// type counts from the order on. Cancelling refunds the price; the product of a cancelled
// head is destroyed (onUnitDestroy). A producer that dies takes its product with it.
//
// Carriers train Interceptors and Reavers Scarabs the same way, but those are no units here:
// the counts rise when they are done, up to the capacity (more with the capacity upgrades).
class Production {
public:
  explicit Production(SimGame& game) : game_(game) {}

  void train(SimUnit& producer, BWAPI::UnitType type);
  // Slot -2 is the last entry.
  void cancelTrain(SimUnit& producer, int slot);
  // One frame of the producer's queue.
  void advance(SimUnit& producer);
  // Before a unit dies: a product leaves its producer's queue, a producer's product dies with
  // it.
  void unitLost(SimUnit& unit);

  // Interceptors or Scarabs the unit holds and has in its queue, and how many it can hold.
  static int ammunition(const SimUnit& unit);
  static int ammunitionCapacity(const SimUnit& unit);
  static bool isAmmunition(BWAPI::UnitType type);

  static constexpr int kQueueLength = 5;

private:
  void startNext(SimUnit& producer);
  void finish(SimUnit& producer);
  BWAPI::Position exitPoint(const SimUnit& producer, BWAPI::UnitType type) const;

  SimGame& game_;
};

}  // namespace Sim
