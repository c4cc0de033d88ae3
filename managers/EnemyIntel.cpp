/*
 * Updates per-unit sighting records and an enemy depot per base location from the show, hide and
 * destroy callbacks; the queries read the live unit while it exists and fall back to its record
 * after that.
 */
#include "managers/EnemyIntel.h"

#include "host/Game.h"
#include "host/Player.h"
#include "host/Unit.h"
#include "terrain/Terrain.h"
#include "util/TheGame.h"

void EnemyIntel::noteShown(BWAPI::Unit* unit) {
  if (!unit) return;
  sightings_[unit].present = true;
  if (!isEnemyDepot(unit)) return;
  ZEMT::BaseLocation* location = ZEMT::baseLocationAtTile(unit->getTilePosition());
  if (!location) return;
  enemyBases_.insert(location);
  // Overwriting drops the earlier depot's entry, so that depot's later destruction frees nothing
  // here.
  enemyDepots_[location] = unit;
}

void EnemyIntel::noteHidden(BWAPI::Unit* unit) {
  if (!unit) return;
  // operator[] makes a record when none exists, so a unit hidden before it was ever shown gets one
  // with present false.
  sightings_[unit].lastPosition = unit->getPosition();
}

void EnemyIntel::noteDestroyed(BWAPI::Unit* unit) {
  if (!unit) return;
  SightingRecord& record = sightings_[unit];
  record.present = false;
  record.lastPosition = unit->getPosition();
  if (!isEnemyDepot(unit)) return;
  // Searched by the depot rather than by its tile now: a Terran depot may have flown away
  // from the base location at which it was recorded.
  for (auto it = enemyDepots_.begin(); it != enemyDepots_.end();) {
    if (it->second == unit) {
      enemyBases_.erase(it->first);
      // erase returns the next iterator; every location recorded with this depot is given up.
      it = enemyDepots_.erase(it);
    } else {
      ++it;
    }
  }
}

BWAPI::Position EnemyIntel::lastKnownPosition(BWAPI::Unit* unit) const {
  if (!unit) return BWAPI::Positions::None;
  if (unit->exists()) return unit->getPosition();
  auto it = sightings_.find(unit);
  return it == sightings_.end() ? BWAPI::Positions::None : it->second.lastPosition;
}

bool EnemyIntel::isKnownPresent(BWAPI::Unit* unit) const {
  if (!unit) return false;
  if (unit->exists()) return true;
  auto it = sightings_.find(unit);
  return it != sightings_.end() && it->second.present;
}

bool EnemyIntel::isEnemyDepot(const BWAPI::Unit* unit) {
  const BWAPI::Player* self = theGame->self();
  return self && self->isEnemy(unit->getPlayer()) && unit->getType().isResourceDepot();
}
