#pragma once

#include "host/Position.h"
#include "host/UnitType.h"

namespace Sim {

class SimGame;
class SimUnit;

// Zerg morphs: a unit turns into another as the same Unit*, isMorphing and not completed
// until it is done, its remaining build time counting down from the new type's build time.
//
// - A larva becomes an Egg, a Hydralisk a Lurker Egg, a Mutalisk a Cocoon (onUnitMorph), and
//   that hatches into the ordered type (onUnitMorph again), complete and idle where the egg
//   lay, or at the nearest place where its box has room; a Zergling or Scourge egg brings a
//   second unit beside it (onUnitCreate). An egg counts its product's supply.
// - A building (a Hatchery into a Lair, a Lair into a Hive, a Spire into a Greater Spire, a
//   Creep Colony into a Sunken or Spore Colony) takes the new type at once (onUnitMorph) and
//   works on as its old kind meanwhile (SimUnit::operational).
// - A Drone that builds has become its building when it reaches the site (Construction); the
//   building finishes here.
// The price is charged when the order is carried out; nothing is refunded when the unit dies.
class Morphing {
public:
  explicit Morphing(SimGame& game) : game_(game) {}

  // The unit starts to morph into the type.
  void begin(SimUnit& unit, BWAPI::UnitType type);
  // One frame of a morphing unit.
  void advance(SimUnit& unit);

  // A Zerg type made by morphing its producer: a larva's products, Lurker, Guardian and
  // Devourer, and the buildings made from buildings.
  static bool isMorph(BWAPI::UnitType type);
  // Half supply the morph takes: a pair's for a Zergling or Scourge egg, the difference for a
  // unit that morphs into another.
  static int supplyNeeded(BWAPI::UnitType type);
  // The type a unit has while it morphs into a unit of the type: an Egg, a Lurker Egg or a
  // Cocoon; buildings keep the target type.
  static BWAPI::UnitType shellOf(BWAPI::UnitType source, BWAPI::UnitType type);

private:
  void finish(SimUnit& unit);
  void hatchTwin(const SimUnit& unit);
  // Moves a hatched ground unit to the nearest place to `at` where it has room.
  void makeRoom(SimUnit& unit, BWAPI::Position at);

  SimGame& game_;
};

}  // namespace Sim
