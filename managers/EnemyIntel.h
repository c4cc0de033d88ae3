#pragma once

#include <map>
#include <set>

#include "host/Position.h"

namespace BWAPI {
class Unit;
}
namespace ZEMT {
class BaseLocation;
}

// What the player last saw of one unit.
struct SightingRecord {
  // Where the unit was when it was last hidden or destroyed, in pixels; Unknown until then.
  BWAPI::Position lastPosition = BWAPI::Positions::Unknown;
  // Believed to exist: set when shown, cleared when destroyed, kept through hiding.
  bool present = false;
};

// Remembers what the player has seen of other units after they vanish from sight: the last
// known position and presence of every unit that the unit callbacks name, and the base
// locations at which an enemy resource depot was seen and not seen destroyed. Fed by the
// unit callbacks only; it has no per-frame work.
//
// Units and base locations are used as identities; every container iterates in address
// order. A record, once made, is never removed.
class EnemyIntel {
public:
  EnemyIntel() = default;
  EnemyIntel(const EnemyIntel&) = delete;
  EnemyIntel& operator=(const EnemyIntel&) = delete;

  // The unit was created or came into sight: it is present. An enemy resource depot also
  // marks the base location of its tile as an enemy base (the base location nearest to the
  // tile by ground; nothing when the tile has none), replacing an earlier depot recorded
  // there. A null unit is ignored.
  void noteShown(BWAPI::Unit* unit);
  // The unit went out of sight: its position now is remembered; its presence is kept.
  void noteHidden(BWAPI::Unit* unit);
  // The unit was destroyed: not present, its position now is remembered. A recorded enemy
  // depot gives up every base location at which it is the recorded one; a depot replaced there
  // by a later one gives up nothing.
  void noteDestroyed(BWAPI::Unit* unit);

  // Where the unit is while it exists; else where it was when last hidden or destroyed
  // (Unknown when it vanished without either); None for a unit never named by a callback.
  BWAPI::Position lastKnownPosition(BWAPI::Unit* unit) const;
  // True while the unit exists; else its record's presence; false without a record.
  bool isKnownPresent(BWAPI::Unit* unit) const;

  const std::map<BWAPI::Unit*, SightingRecord>& sightings() const { return sightings_; }
  // The base locations with an enemy depot seen and not seen destroyed.
  const std::set<ZEMT::BaseLocation*>& enemyBases() const { return enemyBases_; }
  // The enemy depot last seen at each of those base locations.
  const std::map<ZEMT::BaseLocation*, BWAPI::Unit*>& enemyDepots() const { return enemyDepots_; }

private:
  // Whether the unit belongs to an enemy of the own player and is a resource depot.
  static bool isEnemyDepot(const BWAPI::Unit* unit);

  std::map<BWAPI::Unit*, SightingRecord> sightings_;
  std::set<ZEMT::BaseLocation*> enemyBases_;
  std::map<ZEMT::BaseLocation*, BWAPI::Unit*> enemyDepots_;
};
