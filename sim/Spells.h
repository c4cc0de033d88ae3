#pragma once

#include <map>
#include <vector>

#include "host/Position.h"
#include "host/TechType.h"

namespace Sim {

class Combat;
class Locomotion;
class SimPlayer;
class SimUnit;

// The spells the bot casts, and energy.
//
// useTechAtPosition with Psionic Storm (order CastPsionicStorm) or Stasis Field
// (CastStasisField) sends the caster towards the point until the point lies within
// kCastRangePx of its box; there, when its owner still has the tech and it still has the
// energy, the energy is spent and the spell takes effect; then the caster is idle.
// - Psionic Storm: for kStormFrames the units within Psionic_Storm's radius (48 pixels, box
//   distance) of the point, every player's but no buildings, are under the storm
//   (isUnderStorm), and every kStormTickFrames from the cast on, kStormHits times, each takes
//   a hit of kStormDamage that ignores armour (Psionic_Storm's facts); storms do not stack: a
//   unit takes at most one storm hit in kStormTickFrames.
// - Stasis Field: the units within kStasisRadiusPx of the point (buildings excepted) are frozen
//   for kStasisFrames: they do nothing (their orders, weapons and production wait), take no
//   damage and cannot be targeted (isStasised, getStasisTimer counting down).
// Energy: a completed unit with energy gains a point every kEnergyFrames up to its maximum:
// its type's, and kEnergyUpgradePoints more once its owner has the type's energy upgrade
// (Khaydarin Amulet for High Templar, say). A caster starts with a quarter of its maximum.
class Spells {
 public:
  Spells(Locomotion& motion, Combat& combat) : motion_(motion), combat_(combat) {}

  // The unit's most energy, with its owner's upgrade.
  static int maxEnergy(const SimUnit& unit);
  // Whether the spell is one cast here.
  static bool isCast(BWAPI::TechType tech);
  // Gives the caster the order to cast the spell at the point.
  static void order(SimUnit& caster, BWAPI::TechType tech, BWAPI::Position at);
  // One frame of a CastPsionicStorm or CastStasisField order.
  void advanceCaster(SimUnit& caster, int frame);
  // The unit's clocks: energy, stasis and storm.
  void tick(SimUnit& unit, int frame) const;
  // One frame of the storms raging.
  void advance(int frame);

  static constexpr int kCastRangePx = 9 * 32;
  static constexpr int kEnergyFrames = 32;
  static constexpr int kEnergyUpgradePoints = 50;
  static constexpr int kStormFrames = 72;
  static constexpr int kStormTickFrames = 8;
  static constexpr int kStormHits = 8;
  static constexpr int kStormDamage = 14;
  static constexpr int kStasisFrames = 30 * 24;  // 30 seconds of game time
  static constexpr int kStasisRadiusPx = 48;

 private:
  struct Storm {
    BWAPI::Position at;
    int castFrame;
    SimPlayer* caster;  // its owner, credited with the kills
  };

  void stasis(BWAPI::Position at);

  Locomotion& motion_;
  Combat& combat_;
  std::vector<Storm> storms_;
  std::map<const SimUnit*, int> lastStormHit_;  // frame of each unit's last storm hit
};

}  // namespace Sim
