/*
 * Runs the two point-targeted spells, Psionic Storm and Stasis Field, and the energy clock of
 * every unit. order() only sets a caster's order and target point; advanceCaster then moves the
 * caster in through Locomotion each frame until the point is in range, spends the energy, and
 * either records a storm or freezes the units there at once. advance(), once per frame, drops
 * expired storms, marks the units under each live storm and deals storm damage through Combat.
 * lastStormHit_ limits each unit to one hit per tick interval across overlapping storms. tick()
 * runs each unit's countdowns and energy regeneration.
 */
#include "sim/Spells.h"

#include <algorithm>

#include "sim/Combat.h"
#include "sim/CombatFacts.h"
#include "sim/Locomotion.h"
#include "sim/SimPlayer.h"
#include "sim/SimUnit.h"

namespace Sim {

using namespace BWAPI;

namespace {

// Frames that a unit under a storm stays isUnderStorm after the frame it was found in one.
constexpr int kUnderStormMarkFrames = 2;

// Decides which units a storm or stasis field can catch: only living units that are not buildings
// and are not inside a container.
bool castable(const SimUnit& unit) {
  return unit.alive && !unit.type.isBuilding() && !unit.container;
}

// The upgrade that gives the type more energy, or None.
UpgradeType energyUpgrade(UnitType type) {
  if (type == UnitTypes::Protoss_High_Templar) return UpgradeTypes::Khaydarin_Amulet;
  if (type == UnitTypes::Protoss_Arbiter) return UpgradeTypes::Khaydarin_Core;
  if (type == UnitTypes::Protoss_Dark_Archon) return UpgradeTypes::Argus_Talisman;
  if (type == UnitTypes::Protoss_Corsair) return UpgradeTypes::Argus_Jewel;
  if (type == UnitTypes::Terran_Ghost) return UpgradeTypes::Moebius_Reactor;
  if (type == UnitTypes::Terran_Medic) return UpgradeTypes::Caduceus_Reactor;
  if (type == UnitTypes::Terran_Science_Vessel) return UpgradeTypes::Titan_Reactor;
  if (type == UnitTypes::Terran_Wraith) return UpgradeTypes::Apollo_Reactor;
  if (type == UnitTypes::Terran_Battlecruiser) return UpgradeTypes::Colossus_Reactor;
  if (type == UnitTypes::Zerg_Queen) return UpgradeTypes::Gamete_Meiosis;
  if (type == UnitTypes::Zerg_Defiler) return UpgradeTypes::Metasynaptic_Node;
  return UpgradeTypes::None;
}

}  // namespace

// The bonus applies only to types that have energy and an upgrade in the table, once the owner's
// level is above 0; a type maximum of 200, say, becomes 250.
int Spells::maxEnergy(const SimUnit& unit) {
  int most = unit.type.maxEnergy();
  UpgradeType upgrade = energyUpgrade(unit.type);
  if (most > 0 && upgrade != UpgradeTypes::None && unit.owner->getUpgradeLevel(upgrade) > 0)
    most += kEnergyUpgradePoints;
  return most;
}

bool Spells::isCast(TechType tech) {
  return tech == TechTypes::Psionic_Storm || tech == TechTypes::Stasis_Field;
}

// Any tech other than Psionic Storm gets CastStasisField. The unit target and foe are cleared, so
// only targetPosition drives advanceCaster.
void Spells::order(SimUnit& caster, TechType tech, Position at) {
  caster.order =
      tech == TechTypes::Psionic_Storm ? Orders::CastPsionicStorm : Orders::CastStasisField;
  caster.target = nullptr;
  caster.foe = nullptr;
  caster.targetPosition = at;
}

void Spells::advanceCaster(SimUnit& caster, int frame) {
  Position at = caster.targetPosition;
  if (caster.getDistanceToPosition(at) > kCastRangePx) {
    // toBox counts the pixels strictly between the caster's box and the point's own pixel:
    // one fewer than the caster's distance to the point.
    if (motion_.toBox(caster, at.x, at.y, at.x, at.y, kCastRangePx - 1) == Travel::Stuck)
      caster.becomeIdle();
    // Out of range, this frame ends here; the cast is tried again on a later frame.
    return;
  }
  // Within range the caster stops, and it becomes idle below whether or not the cast went through.
  caster.moving = false;
  TechType tech =
      caster.order == Orders::CastPsionicStorm ? TechTypes::Psionic_Storm : TechTypes::Stasis_Field;
  // Tech and energy are checked only on arrival, so losing either on the way ends the order with
  // no effect. The tech is read back from the order because order() stored nothing else.
  if (caster.owner->hasResearched(tech) && caster.energy >= tech.energyCost()) {
    caster.energy -= tech.energyCost();
    // A storm is only recorded here and does its damage in advance(); stasis takes effect at once.
    if (tech == TechTypes::Psionic_Storm)
      storms_.push_back({at, frame, caster.owner});
    else
      stasis(at);
  }
  caster.becomeIdle();
}

void Spells::tick(SimUnit& unit, int frame) const {
  if (unit.stormFrames > 0) --unit.stormFrames;
  if (unit.stasisFrames > 0) --unit.stasisFrames;
  int maxEnergy = Spells::maxEnergy(unit);
  // Energy grows only on frames that are multiples of kEnergyFrames, so all units gain together. A
  // unit at 0 has 1 at frame 32 and 2 at frame 64.
  if (maxEnergy > 0 && unit.completed && unit.energy < maxEnergy && frame % kEnergyFrames == 0)
    ++unit.energy;
}

void Spells::advance(int frame) {
  std::erase_if(storms_,
                [frame](const Storm& storm) { return frame >= storm.castFrame + kStormFrames; });
  // Entries older than one tick interval are dropped before any hits. A unit hit at frame 100 can
  // be hit again at frame 108.
  std::erase_if(lastStormHit_,
                [frame](const auto& entry) { return frame - entry.second >= kStormTickFrames; });
  const WeaponFacts& facts = psionicStormFacts();
  for (const Storm& storm : storms_) {
    int age = frame - storm.castFrame;
    // With 8 hits every 8 frames, hits land at ages 0, 8, …, 56. From age 57 to 71 the storm still
    // marks units but deals no damage; at age 72 it is erased.
    bool hits = age % kStormTickFrames == 0 && age / kStormTickFrames < kStormHits;
    for (SimUnit* unit : combat_.unitsNear(storm.at, facts.outerRadiusPx)) {
      // Stasised units are neither marked nor hit.
      if (!castable(*unit) || unit->stasisFrames > 0) continue;
      unit->stormFrames = kUnderStormMarkFrames;
      // Storms do not stack: one hit per tick's time, whichever storm deals it.
      if (!hits || lastStormHit_.count(unit)) continue;
      lastStormHit_[unit] = frame;
      // The kill is credited to the storm's owner, with no attacking unit.
      combat_.hit(*unit, kStormDamage, facts.damageType, nullptr, storm.caster);
    }
  }
}

// Reapplying stasis to a unit already frozen resets its timer to the full kStasisFrames.
void Spells::stasis(Position at) {
  for (SimUnit* unit : combat_.unitsNear(at, kStasisRadiusPx)) {
    if (!castable(*unit)) continue;
    unit->stasisFrames = kStasisFrames;
    unit->foe = nullptr;
    unit->moving = false;
  }
}

}  // namespace Sim
