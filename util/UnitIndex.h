#pragma once

#include <set>

#include "host/UnitType.h"

namespace BWAPI {
class Player;
class Unit;
}

// Files every unit the host shows by owner and by type, kept current by the module's unit
// callbacks. No component reads it back (the queries below are for inspection). Its data is
// process-wide, so registering all units needs no object (the module does so on frame 1 even
// in a replay, where none exists).
class UnitIndex {
public:
  // Starts the filing afresh and registers every unit of the game.
  UnitIndex();

  static void registerAllUnits();
  // A unit created or shown.
  static void addUnit(BWAPI::Unit* unit);
  // A unit hidden: its owner and type are refreshed, then it leaves the sets.
  static void removeUnit(BWAPI::Unit* unit);
  // A unit that morphed: it moves to the set of its new type.
  static void updateType(BWAPI::Unit* unit);
  // A unit that changed owner: it moves to the sets of its new owner.
  static void updateOwner(BWAPI::Unit* unit);

  // The units filed, in address order: all of them, those of an owner, those of an owner and
  // type (empty sets when none is filed).
  static const std::set<BWAPI::Unit*>& filedUnits();
  static const std::set<BWAPI::Unit*>& filedUnits(BWAPI::Player* owner);
  static const std::set<BWAPI::Unit*>& filedUnits(BWAPI::Player* owner, BWAPI::UnitType type);
};
