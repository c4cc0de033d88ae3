/*
 * Keeps process-wide maps from each unit to its last known owner and type, and sets of units by
 * owner, by owner and type, and overall, which UnitIndex's static methods change on host events.
 * The stored owner and type locate a unit's current sets, so eraseFromTypeSet must run before
 * refresh overwrites them, and insertion after it.
 */
#include "util/UnitIndex.h"

#include <map>
#include <set>

#include "host/BWAPI.h"
#include "util/TheGame.h"

namespace {

std::map<BWAPI::Unit*, BWAPI::Player*> unitOwner;
std::map<BWAPI::Unit*, BWAPI::UnitType> unitType;
// operator[] creates empty inner maps and sets, so an owner seen once keeps an entry after its
// units leave.
std::map<BWAPI::Player*, std::map<BWAPI::UnitType, std::set<BWAPI::Unit*>>> unitsByPlayerAndType;
std::map<BWAPI::Player*, std::set<BWAPI::Unit*>> unitsByPlayer;
std::set<BWAPI::Unit*> allUnits;

void refresh(BWAPI::Unit* unit) {
  unitOwner[unit] = unit->getPlayer();
  unitType[unit] = unit->getType();
}

void eraseFromTypeSet(BWAPI::Unit* unit) {
  unitsByPlayerAndType[unitOwner[unit]][unitType[unit]].erase(unit);
}

void insertIntoTypeSet(BWAPI::Unit* unit) {
  unitsByPlayerAndType[unitOwner[unit]][unitType[unit]].insert(unit);
}

}  // namespace

UnitIndex::UnitIndex() {
  // Pointers of an earlier game in this process may be reused by this one.
  unitOwner.clear();
  unitType.clear();
  unitsByPlayerAndType.clear();
  unitsByPlayer.clear();
  allUnits.clear();
  registerAllUnits();
}

void UnitIndex::registerAllUnits() {
  for (BWAPI::Unit* unit : theGame->getAllUnits()) addUnit(unit);
}

void UnitIndex::addUnit(BWAPI::Unit* unit) {
  refresh(unit);
  insertIntoTypeSet(unit);
  unitsByPlayer[unitOwner[unit]].insert(unit);
  allUnits.insert(unit);
}

void UnitIndex::removeUnit(BWAPI::Unit* unit) {
  // Refreshed before erasing, so the unit leaves the sets of its present owner and type.
  refresh(unit);
  eraseFromTypeSet(unit);
  unitsByPlayer[unitOwner[unit]].erase(unit);
  allUnits.erase(unit);
}

void UnitIndex::updateType(BWAPI::Unit* unit) {
  eraseFromTypeSet(unit);
  refresh(unit);
  insertIntoTypeSet(unit);
}

void UnitIndex::updateOwner(BWAPI::Unit* unit) {
  // Leaves the old owner's sets through the stored owner before refresh replaces it.
  eraseFromTypeSet(unit);
  unitsByPlayer[unitOwner[unit]].erase(unit);
  refresh(unit);
  insertIntoTypeSet(unit);
  unitsByPlayer[unitOwner[unit]].insert(unit);
}

const std::set<BWAPI::Unit*>& UnitIndex::filedUnits() { return allUnits; }

const std::set<BWAPI::Unit*>& UnitIndex::filedUnits(BWAPI::Player* owner) {
  // A static empty set, so the returned reference stays valid.
  static const std::set<BWAPI::Unit*> kNone;
  auto it = unitsByPlayer.find(owner);
  return it == unitsByPlayer.end() ? kNone : it->second;
}

const std::set<BWAPI::Unit*>& UnitIndex::filedUnits(BWAPI::Player* owner, BWAPI::UnitType type) {
  static const std::set<BWAPI::Unit*> kNone;
  auto byOwner = unitsByPlayerAndType.find(owner);
  if (byOwner == unitsByPlayerAndType.end()) return kNone;
  auto byType = byOwner->second.find(type);
  return byType == byOwner->second.end() ? kNone : byType->second;
}
