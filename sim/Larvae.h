#pragma once

#include "host/Position.h"
#include "host/UnitType.h"

namespace Sim {

class SimGame;
class SimUnit;

// Larvae. Every Hatchery, Lair and Hive that is finished (or morphing into the next kind) keeps
// a larva clock of kSpawnFrames, its getRemainingTrainTime: each time it runs out a new larva
// appears by the Hatchery's lower edge (onUnitCreate), unless the Hatchery has kMaxLarvae
// already; then the clock starts again. Larvae cannot move. A larva told to morph (or to train,
// or a Hatchery told to train what larvae make, which takes its first larva that can) becomes an
// egg through Morphing and leaves its Hatchery's getLarva. The larvae of a Hatchery that dies
// die with it.
class Larvae {
public:
  explicit Larvae(SimGame& game) : game_(game) {}

  // One frame of the unit's larva clock; nothing for a unit that makes no larvae.
  void advance(SimUnit& hatchery);
  // A new larva of the Hatchery, at the first free place by it. Null when the unit limit is hit.
  SimUnit* spawn(SimUnit& hatchery);
  // The larva that would take a train or morph order to the type given to the unit: the unit
  // itself when it is a larva that can, else the Hatchery's first larva that can; null if none.
  SimUnit* larvaFor(SimUnit& unit, BWAPI::UnitType type) const;
  // Before a unit dies: a larva leaves its Hatchery; a Hatchery's larvae die.
  void unitLost(SimUnit& unit);

  static bool makesLarvae(const SimUnit& unit);
  static bool isHatcheryKind(BWAPI::UnitType type);

  static constexpr int kSpawnFrames = 342;
  static constexpr int kMaxLarvae = 3;

private:
  BWAPI::Position freePlace(const SimUnit& hatchery) const;

  SimGame& game_;
};

}  // namespace Sim
