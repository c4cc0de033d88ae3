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

bool castable(const SimUnit& unit) {
  return unit.alive && !unit.type.isBuilding() && !unit.container;
}

}  // namespace

bool Spells::isCast(TechType tech) {
  return tech == TechTypes::Psionic_Storm || tech == TechTypes::Stasis_Field;
}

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
    if (motion_.toBox(caster, at.x, at.y, at.x, at.y, kCastRangePx) == Travel::Stuck)
      caster.becomeIdle();
    return;
  }
  caster.moving = false;
  TechType tech =
      caster.order == Orders::CastPsionicStorm ? TechTypes::Psionic_Storm : TechTypes::Stasis_Field;
  if (caster.owner->hasResearched(tech) && caster.energy >= tech.energyCost()) {
    caster.energy -= tech.energyCost();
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
  int maxEnergy = unit.type.maxEnergy();
  if (maxEnergy > 0 && unit.completed && unit.energy < maxEnergy && frame % kEnergyFrames == 0)
    ++unit.energy;
}

void Spells::advance(int frame) {
  std::erase_if(storms_,
                [frame](const Storm& storm) { return frame >= storm.castFrame + kStormFrames; });
  std::erase_if(lastStormHit_,
                [frame](const auto& entry) { return frame - entry.second >= kStormTickFrames; });
  const WeaponFacts& facts = psionicStormFacts();
  for (const Storm& storm : storms_) {
    int age = frame - storm.castFrame;
    bool hits = age % kStormTickFrames == 0 && age / kStormTickFrames < kStormHits;
    for (SimUnit* unit : combat_.unitsNear(storm.at, facts.outerRadiusPx)) {
      if (!castable(*unit) || unit->stasisFrames > 0) continue;
      unit->stormFrames = kUnderStormMarkFrames;
      // Storms do not stack: one hit per tick's time, whichever storm deals it.
      if (!hits || lastStormHit_.count(unit)) continue;
      lastStormHit_[unit] = frame;
      combat_.hit(*unit, kStormDamage, facts.damageType, nullptr, storm.caster);
    }
  }
}

void Spells::stasis(Position at) {
  for (SimUnit* unit : combat_.unitsNear(at, kStasisRadiusPx)) {
    if (!castable(*unit)) continue;
    unit->stasisFrames = kStasisFrames;
    unit->foe = nullptr;
    unit->moving = false;
  }
}

}  // namespace Sim
