/*
 * Carries out Zerg morphs. begin charges the price, takes a larva off its hatchery's list and
 * turns the unit into its shell type, keeping the product in morphTarget. advance counts the build
 * frames down, and finish then either completes a building in place or gives a unit its product
 * type, full hit points and a free spot. For a product that spawns two per egg, hatchTwin adds a
 * second unit beside the first.
 */
#include "sim/Morphing.h"

#include "sim/Larvae.h"
#include "sim/SimGame.h"
#include "sim/SimPlayer.h"
#include "sim/SimUnit.h"
#include "sim/Spells.h"

namespace Sim {

using namespace BWAPI;

namespace {

// Pixels between a pair hatched from one egg.
constexpr int kTwinOffsetPx = 12;
// Pixels from its egg within which a hatched unit finds room.
constexpr int kHatchRoomPx = 64;

}  // namespace

bool Morphing::isMorph(UnitType type) {
  // A type with no Zerg producer, a unit built from an Infested Command Center, or a building made
  // by a unit (a Drone's) is no morph.
  UnitType source = type.whatBuilds().first;
  return type.getRace() == Races::Zerg && source != UnitTypes::None &&
         source != UnitTypes::Zerg_Infested_Command_Center &&
         source.isBuilding() == type.isBuilding();
}

int Morphing::supplyNeeded(UnitType type) {
  int need = type.supplyRequired() * (type.spawnsTwoPerEgg() ? 2 : 1);
  UnitType source = type.whatBuilds().first;
  // A unit that morphs from another unit pays only the difference: a product needing 4 from a
  // source of 2 needs 2. A larva's products pay in full, twice over for a pair.
  if (isMorph(type) && !type.isBuilding() && source != UnitTypes::Zerg_Larva)
    need -= source.supplyRequired();
  return need;
}

UnitType Morphing::shellOf(UnitType source, UnitType type) {
  if (type.isBuilding()) return type;
  if (source == UnitTypes::Zerg_Hydralisk) return UnitTypes::Zerg_Lurker_Egg;
  if (source == UnitTypes::Zerg_Mutalisk) return UnitTypes::Zerg_Cocoon;
  return UnitTypes::Zerg_Egg;
}

void Morphing::begin(SimUnit& unit, UnitType type) {
  SimPlayer& owner = *unit.owner;
  owner.mineralCount -= type.mineralPrice();
  owner.gasCount -= type.gasPrice();
  game_.interrupt(unit);
  if (unit.hatchery) {
    unit.hatchery->larvae.erase(&unit);
    unit.hatchery = nullptr;
  }
  // Read before setType turns the unit into its shell.
  bool building = unit.type.isBuilding();
  UnitType shell = shellOf(unit.type, type);
  unit.morphTarget = type;
  unit.morphFromBuilding = building;
  unit.morphing = true;
  unit.completed = false;
  unit.remainingBuildFrames = type.buildTime();
  unit.becomeIdle();
  unit.order = building ? Orders::ZergBuildingMorph : Orders::ZergUnitMorph;
  game_.setType(&unit, shell);
  // A building keeps its hit points while it morphs; a unit takes the shell's and loses its
  // energy.
  if (!building) {
    unit.hitPoints = shell.maxHitPoints();
    unit.energy = 0;
  }
}

void Morphing::advance(SimUnit& unit) {
  if (unit.remainingBuildFrames > 0 && --unit.remainingBuildFrames > 0) return;
  finish(unit);
}

void Morphing::finish(SimUnit& unit) {
  // A building took its target type at begin already, so the type it has is the product.
  UnitType product = unit.morphTarget == UnitTypes::None ? unit.type : unit.morphTarget;
  unit.morphing = false;
  unit.morphFromBuilding = false;
  unit.morphTarget = UnitTypes::None;
  unit.completed = true;
  unit.remainingBuildFrames = 0;
  if (unit.type.isBuilding()) {
    // A building morphed in place; a new Hatchery starts its larva clock.
    unit.becomeIdle();
    // A Hatchery kind whose larva clock is still running keeps that clock.
    if (Larvae::isHatcheryKind(unit.type) && unit.remainingTrainFrames <= 0)
      unit.remainingTrainFrames = Larvae::kSpawnFrames;
    game_.updateFootprint(unit);
    return;
  }
  game_.setType(&unit, product);
  unit.hitPoints = product.maxHitPoints();
  unit.shields = product.maxShields();
  unit.energy = product.isSpellcaster() ? Spells::maxEnergy(unit) / 4 : 0;
  unit.becomeIdle();
  makeRoom(unit, Position(int(unit.x), int(unit.y)));
  // The twin is placed after the first unit has found its room.
  if (product.spawnsTwoPerEgg()) hatchTwin(unit);
}

void Morphing::hatchTwin(const SimUnit& unit) {
  Position at(int(unit.x) + kTwinOffsetPx, int(unit.y));
  // A ground twin goes 12 pixels to the right, else to the left, else onto the egg's own spot,
  // judged by whether the walk tile under the point is passable.
  if (!unit.flies() && !game_.paths().passable(at.x / 8, at.y / 8))
    at = Position(int(unit.x) - kTwinOffsetPx, int(unit.y));
  if (!unit.flies() && !game_.paths().passable(at.x / 8, at.y / 8)) at = unit.getPosition();
  SimUnit* twin = game_.spawnAt(unit.owner, unit.type, at);
  // Beside its egg, where it has room.
  if (twin) makeRoom(*twin, at);
}

void Morphing::makeRoom(SimUnit& unit, Position at) {
  // Flying units are not moved.
  if (unit.flies()) return;
  Position room = game_.crowd().freePlaceNear(unit, at, kHatchRoomPx);
  unit.x = room.x;
  unit.y = room.y;
  game_.crowd().moved(unit);
}

}  // namespace Sim
