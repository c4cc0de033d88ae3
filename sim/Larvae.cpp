/*
 * Keeps each hatchery's larva clock in remainingTrainFrames, spawns larvae into free places beside
 * the hatchery, picks a larva for train or morph orders, and unlinks larvae and hatcheries when
 * either is lost. spawn and unitLost keep the hatchery's larvae set and each larva's hatchery
 * pointer in step.
 */
#include "sim/Larvae.h"

#include <vector>

#include "sim/SimGame.h"
#include "sim/SimUnit.h"
#include "sim/UnitBox.h"

namespace Sim {

using namespace BWAPI;

bool Larvae::isHatcheryKind(UnitType type) {
  return type == UnitTypes::Zerg_Hatchery || type == UnitTypes::Zerg_Lair ||
         type == UnitTypes::Zerg_Hive;
}

bool Larvae::makesLarvae(const SimUnit& unit) {
  return unit.alive && isHatcheryKind(unit.type) && unit.operational();
}

void Larvae::advance(SimUnit& hatchery) {
  if (!makesLarvae(hatchery)) return;
  // A clock at 0, whether new or just finished, restarts at 342. Counting that frame, the next
  // larva comes after 342 calls.
  if (hatchery.remainingTrainFrames <= 0) hatchery.remainingTrainFrames = kSpawnFrames;
  if (--hatchery.remainingTrainFrames > 0) return;
  // At the cap the clock still restarts, so no larva is banked.
  if (int(hatchery.larvae.size()) < kMaxLarvae) spawn(hatchery);
  hatchery.remainingTrainFrames = kSpawnFrames;
}

SimUnit* Larvae::spawn(SimUnit& hatchery) {
  SimUnit* larva = game_.spawnAt(hatchery.owner, UnitTypes::Zerg_Larva, freePlace(hatchery));
  if (!larva) return nullptr;
  larva->hatchery = &hatchery;
  hatchery.larvae.insert(larva);
  return larva;
}

Position Larvae::freePlace(const SimUnit& hatchery) const {
  // Along the lower edge, then the upper one: the first open place no larva of it takes. The
  // places are an egg's box apart, and that box clear of the Hatchery.
  const UnitBox egg = unitBox(UnitTypes::Zerg_Egg);
  std::vector<Position> places;
  // Six places: three columns (x minus one egg width, x, x plus one egg width) on the row below
  // the hatchery, then the same on the row above.
  for (int row : {hatchery.bottom() + egg.top + 1, hatchery.top() - egg.bottom - 1})
    for (int i = -1; i <= 1; ++i) places.emplace_back(int(hatchery.x) + i * egg.widthPx(), row);
  for (const Position& place : places) {
    if (!game_.paths().passable(place.x / 8, place.y / 8)) continue;
    bool taken = false;
    // A place counts as taken only when a larva stands exactly on it.
    for (Unit* larva : hatchery.larvae) taken |= larva->getPosition() == place;
    if (!taken) return place;
  }
  // When all six places are blocked or taken, the first place below the hatchery is used.
  return places.front();
}

SimUnit* Larvae::larvaFor(SimUnit& unit, UnitType type) const {
  // A larva answers for itself. A hatchery tries its larvae in set order.
  if (unit.type == UnitTypes::Zerg_Larva) return game_.canMake(&unit, type) ? &unit : nullptr;
  if (!isHatcheryKind(unit.type)) return nullptr;
  for (Unit* larva : unit.larvae)
    if (game_.canMake(larva, type)) return game_.simUnit(larva);
  return nullptr;
}

void Larvae::unitLost(SimUnit& unit) {
  if (unit.hatchery) {
    unit.hatchery->larvae.erase(&unit);
    unit.hatchery = nullptr;
  }
  std::set<Unit*> orphans;
  // The set is emptied before the loop, so the set being walked cannot change during the kills.
  // Each larva's hatchery pointer is cleared first, so its death finds no hatchery to look back
  // to.
  orphans.swap(unit.larvae);
  for (Unit* larva : orphans) {
    game_.simUnit(larva)->hatchery = nullptr;
    game_.kill(larva);
  }
}

}  // namespace Sim
