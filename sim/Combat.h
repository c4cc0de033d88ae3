#pragma once

#include <vector>

#include "host/Position.h"
#include "host/UnitType.h"
#include "sim/CombatFacts.h"
#include "sim/MapData.h"
#include "sim/UnitGrid.h"

namespace Sim {

class Locomotion;
class SimGame;
class SimPlayer;
class SimUnit;
class UnitArena;

// Fights, from the game's facts (CombatFacts): weapons, damage, acquiring targets, answering
// attacks, regeneration and deaths.
//
// A unit fights with the weapon for its target's layer (the air weapon against flyers and
// lifted buildings, the ground weapon otherwise) from at most the weapon's range (plus the
// owner's range upgrades) and at least its minimum range, one attack per cooldown (a Zergling's
// shortened by Adrenal Glands). An attack is the weapon's hits, each (damage + the owner's
// level of the weapon's upgrade x the weapon's own bonus) x factor, taken by the target as
// hitDamage says (armour plus the target owner's armour upgrade level, shield armour the
// Plasma Shields level), with the weapon's splash around the target in the target's layer.
// Damage lands at once (no missile flies). Carriers attack through their Interceptors: every
// kCarrierVolleyFrames, one Pulse Cannon hit per Interceptor, from the Carrier's seek range;
// the Interceptors then swarm around their target for kSwarmFrames, where enemies that can
// hit air shoot them down (kInterceptorHitPoints and shields each; the Carrier loses one per
// Interceptor destroyed). Reavers fire one Scarab (used up) every kReaverReloadFrames, also
// from their seek range.
//
// What a unit fights: the unit an AttackUnit order names, chased while its owner can target
// it (it turns to no other); under AttackMove and Patrol, and while idle (PlayerGuard), what
// it acquires: every kAcquirePeriodFrames it picks the best target within its seek range (or
// weapon range, when larger) and chases it until the target is kLeashPx beyond that; under
// HoldPosition, and for buildings with a weapon, what comes within weapon range, without
// moving. Idle workers acquire nothing; workers fight when ordered to. Best: of the enemies
// but buildings without a weapon, those it can hit where it stands (within weapon range)
// first, then the others; buildings without a weapon last; within each, armed units (not
// workers) before the others, the nearest first. A chase that has got no nearer to its foe
// for kBlockedTurnFrames (its way is blocked by other units) turns to the best enemy it can
// hit where it stands, if there is one. A unit hit while idle, holding or under AttackMove
// answers its attacker when it can hit it (workers do not); a unit that may chase goes after
// it wherever it stands, as long as its owner can target it.
//
// A player targets a unit that it sees and, when the unit is cloaked, detects (Vision); never
// a unit in stasis, inside another unit, or invincible.
//
// Regeneration: shields gain a point every kShieldRegenFrames, Zerg hit points every
// kZergRegenFrames. At no hit points a unit dies (SimGame::kill); the units a player loses and
// kills this way are counted on its SimPlayer.
class Combat {
 public:
  Combat(SimGame& game, Locomotion& motion, const MapData& map);

  // Before the units' step: files the units on the map by area.
  void beginFrame(const UnitArena& arena, int frame);
  // The unit's clocks: weapon cooldowns and regeneration.
  void tick(SimUnit& unit) const;

  // One frame of an AttackUnit order.
  void attackUnit(SimUnit& unit);
  // Under AttackMove or Patrol: fights what it meets; true when it fought or closed in on a
  // target this frame (its way on waits).
  bool fightOnTheWay(SimUnit& unit);
  // Idle, holding or a building with a weapon: fights what comes near.
  void guard(SimUnit& unit);

  // One hit of `damage` points of the type to the unit, from the attacker's player (null for
  // none); a unit brought to no hit points dies.
  void hit(SimUnit& victim, int damage, DamageType damageType, SimUnit* attacker,
           SimPlayer* source);
  // Units standing on the map (not inside another unit) whose box lies within radiusPx of
  // the point; buildings and units of every player but the neutral one.
  std::vector<SimUnit*> unitsNear(BWAPI::Position point, int radiusPx) const;

  // Whether the player can target the unit (see above).
  static bool targetable(const SimPlayer& player, const SimUnit& unit);

  static constexpr int kAcquirePeriodFrames = 8;
  static constexpr int kLeashPx = 64;
  // Pixels between a following unit's box and its target's at which it stops closing in (a
  // Follow order, or a unit with no weapon against its target).
  static constexpr int kFollowRangePx = 32;
  // Frames a chase may stand blocked before the unit turns to an enemy it can hit now.
  static constexpr int kBlockedTurnFrames = 4;
  static constexpr int kCarrierVolleyFrames = 30;
  static constexpr int kReaverReloadFrames = 60;
  static constexpr int kShieldRegenFrames = 37;  // about 7/256 of a point per frame
  static constexpr int kZergRegenFrames = 64;    // 4/256 of a point per frame
  static constexpr int kBounceRadiusPx = 96;
  static constexpr int kSwarmFrames = 2 * kCarrierVolleyFrames;
  static constexpr int kInterceptorHitPoints = 40;
  static constexpr int kInterceptorShields = 40;

 private:
  // What the attacker does to the target with one attack; weapon null when it cannot hit it.
  struct Attack {
    const BWAPI::Weapon* weapon = nullptr;
    const WeaponFacts* facts = nullptr;
    int damage = 0;  // one hit, with the upgrade and the factor
    int hits = 0;
    int rangePx = 0;
    int minRangePx = 0;
    int cooldownFrames = 0;
    bool air = false;     // the air weapon's cooldown runs
    bool scarab = false;  // uses up a Scarab
  };

  // Where the attacker hits the target: its box, or for a Carrier whose Interceptors are
  // out, their swarm around the unit they attack, whichever is nearer.
  struct Aim {
    const SimUnit* at = nullptr;  // the unit whose box is aimed at
    bool interceptors = false;
    double distance = 0;
  };

  Attack attackOn(const SimUnit& attacker, const SimUnit& target) const;
  Aim aimAt(const SimUnit& attacker, const SimUnit& target) const;
  void hitInterceptor(SimUnit& carrier, const Attack& attack);
  bool canFight(const SimUnit& unit) const;
  int reachPx(const SimUnit& unit) const;
  bool engage(SimUnit& unit, bool mayChase);
  bool keepsFoe(const SimUnit& unit, const SimUnit& foe, int rangePx) const;
  // The best enemy to fight within rangePx (see above); with hitNowOnly, of those it can hit
  // where it stands. Null when there is none.
  SimUnit* acquire(const SimUnit& unit, int rangePx, bool hitNowOnly) const;
  bool strike(SimUnit& unit, SimUnit& target, const Attack& attack, bool mayChase);
  void fire(SimUnit& attacker, SimUnit& target, const Attack& attack);
  void splash(SimUnit& attacker, const SimUnit& target, const Attack& attack);
  void bounce(SimUnit& attacker, const SimUnit& target, const Attack& attack);
  void answer(SimUnit& victim, SimUnit& attacker) const;
  void die(SimUnit& victim, SimUnit* attacker, SimPlayer* source);
  template <class Visit>
  void forEachNear(int left, int top, int right, int bottom, Visit&& visit) const;

  SimGame& game_;
  Locomotion& motion_;
  int frame_ = 0;
  UnitGrid grid_;                                // units on the map by area, this frame
  std::vector<const WeaponFacts*> groundFacts_;  // by unit type id
  std::vector<const WeaponFacts*> airFacts_;
};

}  // namespace Sim
