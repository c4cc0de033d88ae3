#pragma once

#include "host/UnitType.h"

namespace BWAPI {
class Unit;
}

// Whether the own player can make `type` now, with `builder` as the producer.
//
// With a builder: it must be the own player's, of the type's producer type, have room for
// another Interceptor or Scarab when it is a Carrier or Reaver, and carry the add-on the type
// needs when that add-on is made by the same producer type. Always: every required unit is
// completed in the required number (a Lair or Hive stands in for a Hatchery, a Hive for a
// Lair, each compared on its own) and the required tech is researched. A null builder skips
// the builder and add-on tests. False when there is no own player (a replay).
bool canProduceWith(BWAPI::Unit* builder, BWAPI::UnitType type);
