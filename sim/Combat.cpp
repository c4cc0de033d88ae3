/*
 * Resolves fighting for the SimGame. beginFrame files every living, uncontained, non-neutral unit
 * by its centre in a grid; every later search in the frame reads only that grid and frame_. The
 * order handlers attackUnit, fightOnTheWay and guard pick a foe through engage and acquire. strike
 * then either closes in through Locomotion or fires once the cooldown is zero. fire applies hits
 * and then splash or bounce damage. hit turns damage into lost shields, hit points and fractional
 * damage in 256ths, kills through die and lets the victim answer.
 */
#include "sim/Combat.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "sim/Locomotion.h"
#include "sim/SimGame.h"
#include "sim/SimPlayer.h"
#include "sim/SimUnit.h"
#include "sim/UnitArena.h"
#include "sim/Vision.h"

namespace Sim {

using namespace BWAPI;

namespace {

// Units are filed by their centre in squares of this many pixels.
constexpr int kCellPx = 256;
// Pixels from a unit's centre to the farthest edge of its box, at most.
constexpr int kMostReachPx = 128;
// A Zergling's cooldown with Adrenal Glands.
constexpr int kAdrenalZerglingCooldownFrames = 6;

// UpgradeTypes::None means no upgrade applies, giving level 0 without asking the player.
int upgradeLevel(const SimPlayer& player, UpgradeType upgrade) {
  return upgrade == UpgradeTypes::None ? 0 : player.getUpgradeLevel(upgrade);
}

const WeaponFacts* factsOf(const Weapon& weapon) {
  return weapon.exists() ? weaponFacts(weapon.name) : nullptr;
}

// 0: armed units (the threats); 1: other units; 2: buildings without a weapon.
constexpr int kKinds = 3;
int targetKind(const SimUnit& unit) {
  UnitType type = unit.type;
  // Carrier and Reaver count as armed although their own types carry no weapon. Armed workers
  // still fall to kind 1, and armed buildings to kind 0.
  bool armed = type.groundWeapon().exists() || type.airWeapon().exists() ||
               type == UnitTypes::Protoss_Carrier || type == UnitTypes::Protoss_Reaver;
  if (armed && !type.isWorker()) return 0;
  return type.isBuilding() ? 2 : 1;
}

double distanceBetween(const SimUnit& a, const SimUnit& b) {
  return a.distanceToBox(b.left(), b.top(), b.right(), b.bottom());
}

// Pixels from the point (px, py) to the segment from (ax, ay) to (bx, by).
double distanceToSegment(double px, double py, double ax, double ay, double bx, double by) {
  // The point is projected onto the segment and the projection clamped to its ends. A zero-length
  // segment is treated as the point a. For example, (5, 5) against (0, 0) to (10, 0) gives t 0.5
  // and distance 5.
  double dx = bx - ax, dy = by - ay;
  double lengthSquared = dx * dx + dy * dy;
  double t = lengthSquared > 0
                 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / lengthSquared, 0.0, 1.0)
                 : 0.0;
  return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

}  // namespace

// The grid spans the map in pixels, 32 per build tile, in 256-pixel cells.
Combat::Combat(SimGame& game, Locomotion& motion, const MapData& map)
    : game_(game),
      motion_(motion),
      grid_(map.width * 32, map.height * 32, kCellPx),
      groundFacts_(UnitTypeIds::Count),
      airFacts_(UnitTypeIds::Count) {
  // Each type's ground and air weapon facts are looked up once here and indexed by type id; a type
  // without that weapon gets null.
  for (int id = 0; id < UnitTypeIds::Count; ++id) {
    groundFacts_[std::size_t(id)] = factsOf(UnitType(id).groundWeapon());
    airFacts_[std::size_t(id)] = factsOf(UnitType(id).airWeapon());
  }
}

// --- Per frame -------------------------------------------------------------------------------

void Combat::beginFrame(const UnitArena& arena, int frame) {
  frame_ = frame;
  grid_.clear();
  for (std::size_t i = 0; i < arena.size(); ++i) {
    SimUnit* unit = arena.at(i);
    // Neutral units are never filed, so no search this frame finds them as targets, splash victims
    // or bounce targets.
    if (!unit->alive || unit->container || unit->owner->neutral) continue;
    grid_.add(*unit, grid_.cellOf(unit->x, unit->y));
  }
}

void Combat::tick(SimUnit& unit) const {
  // Cooldowns count down even on unfinished units; regeneration waits for completion.
  if (unit.groundCooldownFrames > 0) --unit.groundCooldownFrames;
  if (unit.airCooldownFrames > 0) --unit.airCooldownFrames;
  if (!unit.completed) return;
  // One shield point comes back on each frame that is a multiple of kShieldRegenFrames, counted
  // from the frame given to beginFrame.
  if (unit.shields < unit.type.maxShields() && frame_ % kShieldRegenFrames == 0) ++unit.shields;
  if (unit.type.regeneratesHitPoints() && frame_ % kZergRegenFrames == 0 &&
      (unit.hitPoints < unit.type.maxHitPoints() || unit.damageFraction256 > 0)) {
    // A regeneration step first clears the fractional damage and only the next one adds a point.
    // So 10 hit points with fraction 100 stay at 10 for one step.
    if (unit.damageFraction256 > 0)
      unit.damageFraction256 = 0;
    else
      ++unit.hitPoints;
  }
}

template <class Visit>
void Combat::forEachNear(int left, int top, int right, int bottom, Visit&& visit) const {
  // Units are filed by centre, so the rectangle is widened by kMostReachPx to find units whose
  // boxes reach into it.
  grid_.findIn(left, top, right, bottom, kMostReachPx, [&](SimUnit& unit) {
    if (unit.alive && !unit.container) visit(unit);
    return false;
  });
}

std::vector<SimUnit*> Combat::unitsNear(Position point, int radiusPx) const {
  std::vector<SimUnit*> near;
  forEachNear(point.x - radiusPx, point.y - radiusPx, point.x + radiusPx, point.y + radiusPx,
              [&](SimUnit& unit) {
                // The rectangle is only a coarse filter; this distance test keeps the units within
                // the radius.
                if (unit.getDistanceToPosition(point) <= radiusPx) near.push_back(&unit);
              });
  return near;
}

// --- Orders ----------------------------------------------------------------------------------

void Combat::attackUnit(SimUnit& unit) {
  SimUnit* target = unit.target ? game_.simUnit(unit.target) : nullptr;
  // A target that is gone, or no longer seen or detected by the owner, ends the order.
  if (!target || !targetable(*unit.owner, *target)) {
    unit.becomeIdle();
    return;
  }
  // The target position follows the target's centre on every call.
  unit.targetPosition = Position(int(target->x), int(target->y));
  bool mobile = unit.type.canMove() && !unit.sieged;
  if (!canFight(unit)) {
    // No way to hurt it (a unit without weapons, say): keep close to it.
    if (!mobile || motion_.toUnit(unit, *target, kFollowRangePx) == Travel::Stuck)
      unit.becomeIdle();
    return;
  }
  Attack attack = attackOn(unit, *target);
  if (!attack.weapon) {
    // The target is in a layer this unit cannot hit, so the unit keeps within seek range.
    int range = std::max(unit.type.seekRange(), kFollowRangePx);
    if (!mobile || motion_.toUnit(unit, *target, range) == Travel::Stuck) unit.becomeIdle();
    return;
  }
  if (!strike(unit, *target, attack, mobile)) unit.becomeIdle();
}

bool Combat::fightOnTheWay(SimUnit& unit) {
  if (!canFight(unit)) {
    unit.foe = nullptr;
    return false;
  }
  return engage(unit, unit.type.canMove() && !unit.sieged);
}

void Combat::guard(SimUnit& unit) {
  // A worker on PlayerGuard is idle and never fights here.
  bool idleWorker = unit.type.isWorker() && unit.order == Orders::PlayerGuard;
  if (idleWorker || !canFight(unit)) {
    unit.foe = nullptr;
    unit.moving = false;
    return;
  }
  // Only an idle guard may move to chase; holding or other orders fight where they stand.
  bool mayChase = unit.order == Orders::PlayerGuard && unit.type.canMove() && !unit.sieged;
  if (!engage(unit, mayChase)) unit.moving = false;
}

bool Combat::engage(SimUnit& unit, bool mayChase) {
  int range = reachPx(unit);
  if (mayChase) range = std::max(range, unit.type.seekRange());
  // An attacker it answers is chased wherever it stands.
  int keepPx = unit.answering && mayChase ? std::numeric_limits<int>::max()
                                          : range + (mayChase ? kLeashPx : 0);
  if (unit.foe && !keepsFoe(unit, *unit.foe, keepPx)) unit.foe = nullptr;
  // A chase that gets no nearer (its way is blocked) turns to an enemy the unit can hit where
  // it stands.
  if (unit.foe && mayChase && unit.chaseStallFrames >= kBlockedTurnFrames) {
    if (SimUnit* inReach = acquire(unit, range, true)) {
      unit.foe = inReach;
      unit.answering = false;
      unit.chaseStallFrames = 0;
    }
  }
  // Adding the id staggers searches, so each unit looks for a foe once every kAcquirePeriodFrames
  // frames, on its own frames.
  if (!unit.foe && (frame_ + unit.id) % kAcquirePeriodFrames == 0) {
    unit.foe = acquire(unit, range, false);
    unit.answering = false;
    unit.chaseStallFrames = 0;
  }
  if (!unit.foe) return false;
  // A strike that can neither fire nor close in drops the foe, so a new one may be sought.
  if (!strike(unit, *unit.foe, attackOn(unit, *unit.foe), mayChase)) {
    unit.foe = nullptr;
    return false;
  }
  return true;
}

bool Combat::keepsFoe(const SimUnit& unit, const SimUnit& foe, int rangePx) const {
  return targetable(*unit.owner, foe) && attackOn(unit, foe).weapon &&
         aimAt(unit, foe).distance <= rangePx;
}

SimUnit* Combat::acquire(const SimUnit& unit, int rangePx, bool hitNowOnly) const {
  SimUnit* best = nullptr;
  int bestRank = std::numeric_limits<int>::max();
  double bestDistance = std::numeric_limits<double>::max();
  // The search rectangle is the unit's box grown by the range on every side.
  forEachNear(unit.left() - rangePx, unit.top() - rangePx, unit.right() + rangePx,
              unit.bottom() + rangePx, [&](SimUnit& other) {
                if (!unit.owner->isEnemy(other.owner) || !targetable(*unit.owner, other)) return;
                double distance = aimAt(unit, other).distance;
                if (distance > rangePx) return;
                Attack attack = attackOn(unit, other);
                // A target inside the weapon's minimum range is skipped.
                if (!attack.weapon || distance < attack.minRangePx) return;
                bool hitNow = distance <= attack.rangePx;
                if (hitNowOnly && !hitNow) return;
                int kind = targetKind(other);
                // Buildings without a weapon last; before them, what it can hit where it
                // stands.
                int rank = kind == 2 ? 2 * kKinds : (hitNow ? 0 : kKinds) + kind;
                if (rank > bestRank || (rank == bestRank && distance >= bestDistance)) return;
                best = &other, bestRank = rank, bestDistance = distance;
              });
  return best;
}

// Closes in on the target or attacks it; false when it can do neither (inside the minimum
// range, or out of range without chasing).
bool Combat::strike(SimUnit& unit, SimUnit& target, const Attack& attack, bool mayChase) {
  if (!attack.weapon) return false;
  Aim aim = aimAt(unit, target);
  // Inside the minimum range the unit can neither fire nor back off here, so the caller drops the
  // target.
  if (aim.distance < attack.minRangePx) return false;
  if (aim.distance <= attack.rangePx) {
    unit.moving = false;
    int cooldown = attack.air ? unit.airCooldownFrames : unit.groundCooldownFrames;
    // With the Carrier's interceptors in front, the shot hits an interceptor, not the Carrier. The
    // cooldown is set here because fire is not called.
    if (cooldown == 0 && aim.interceptors) {
      (attack.air ? unit.airCooldownFrames : unit.groundCooldownFrames) = attack.cooldownFrames;
      hitInterceptor(target, attack);
    } else if (cooldown == 0) {
      fire(unit, target, attack);
    }
    // A unit within range is not stalled, whatever its chase did before.
    unit.chaseStallFrames = 0;
    return true;
  }
  if (!mayChase) return false;
  // aim.at may be the unit the Carrier's interceptors swarm, so the chase heads for whichever of
  // the two was nearer.
  if (motion_.toUnit(unit, *aim.at, attack.rangePx) == Travel::Stuck) return false;
  // The distance after toUnit is compared with the distance measured before it; no gain counts as
  // a stalled frame.
  if (distanceBetween(unit, *aim.at) < aim.distance)
    unit.chaseStallFrames = 0;
  else
    ++unit.chaseStallFrames;
  return true;
}

Combat::Aim Combat::aimAt(const SimUnit& attacker, const SimUnit& target) const {
  Aim aim{&target, false, distanceBetween(attacker, target)};
  const SimUnit* swarm = target.swarmTarget;
  // Interceptors stand in front only while the Carrier has some, its swarm target lives, the swarm
  // has not expired, and the attacker has an air weapon.
  if (target.type != UnitTypes::Protoss_Carrier || target.interceptorCount <= 0 || !swarm ||
      !swarm->alive || frame_ > target.swarmUntilFrame || !attacker.type.airWeapon().exists())
    return aim;
  double toSwarm = distanceBetween(attacker, *swarm);
  // For example, a Carrier 300 pixels away swarming a unit 100 pixels away gives distance 100 and
  // interceptors true.
  if (toSwarm < aim.distance) aim = {swarm, true, toSwarm};
  return aim;
}

// The Interceptor in front takes one attack; destroyed, the Carrier has one fewer.
void Combat::hitInterceptor(SimUnit& carrier, const Attack& attack) {
  const SimPlayer& owner = *carrier.owner;
  int armor = upgradeLevel(owner, UpgradeTypes::Protoss_Air_Armor);
  int shieldArmor = upgradeLevel(owner, UpgradeTypes::Protoss_Plasma_Shields);
  DamageType damageType = attack.facts ? attack.facts->damageType : DamageType::Normal;
  UnitSize size = unitSize(UnitTypes::Protoss_Interceptor);
  // Each hit of one attack may reach a fresh interceptor, which starts at full hit points and
  // shields. The loop ends early when none are left.
  for (int i = 0; i < attack.hits && carrier.interceptorCount > 0; ++i) {
    if (carrier.interceptorHitPoints <= 0) {
      carrier.interceptorHitPoints = kInterceptorHitPoints;
      carrier.interceptorShields = kInterceptorShields;
    }
    HitDamage taken = hitDamage(attack.damage, damageType, size, armor, carrier.interceptorShields,
                                shieldArmor);
    carrier.interceptorShields -= taken.shields;
    // Damage in 256ths rounds up to whole hit points, so anything from 1 to 256 costs one point.
    carrier.interceptorHitPoints -= (taken.hitPoints256 + 255) / 256;
    if (carrier.interceptorHitPoints <= 0) {
      --carrier.interceptorCount;
      carrier.interceptorHitPoints = 0;
    }
  }
}

// --- Attacks ---------------------------------------------------------------------------------

bool Combat::canFight(const SimUnit& unit) const {
  if (!unit.alive || !unit.completed || unit.container || unit.stasisFrames > 0 || unit.morphing ||
      unit.lifted || !unit.powered)
    return false;
  // A tank that is sieging or unsieging cannot fire.
  if (unit.order == Orders::Sieging || unit.order == Orders::Unsieging) return false;
  UnitType type = unit.type;
  if (type == UnitTypes::Protoss_Carrier) return unit.interceptorCount > 0;
  if (type == UnitTypes::Protoss_Reaver) return unit.scarabCount > 0;
  return type.groundWeapon().exists() || type.airWeapon().exists();
}

// Pixels from which the unit can attack something.
int Combat::reachPx(const SimUnit& unit) const {
  UnitType type = unit.type;
  // Carrier and Reaver fight at their seek range, not through a weapon range.
  if (type == UnitTypes::Protoss_Carrier || type == UnitTypes::Protoss_Reaver)
    return type.seekRange();
  int reach = 0;
  for (bool air : {false, true}) {
    const Weapon& weapon = air ? type.airWeapon() : type.groundWeapon();
    if (!weapon.exists()) continue;
    RangeUpgrade upgrade = rangeUpgrade(type, air);
    // Only whether the range upgrade is researched matters; a higher level adds no more than
    // extraPx.
    int extra = upgradeLevel(*unit.owner, upgrade.upgrade) > 0 ? upgrade.extraPx : 0;
    reach = std::max(reach, weapon.maxRangePx + extra);
  }
  return reach;
}

Combat::Attack Combat::attackOn(const SimUnit& attacker, const SimUnit& target) const {
  Attack attack;
  // The weapon is chosen by the target's layer: air if it flies, otherwise ground.
  bool air = target.flies();
  UnitType type = attacker.type;
  UnitType firing = type;  // the type whose weapon fires
  if (type == UnitTypes::Protoss_Carrier) {
    if (attacker.interceptorCount <= 0) return attack;
    firing = UnitTypes::Protoss_Interceptor;
  } else if (type == UnitTypes::Protoss_Reaver) {
    // A Reaver cannot hit air, and without scarabs it cannot hit anything.
    if (air || attacker.scarabCount <= 0) return attack;
    firing = UnitTypes::Protoss_Scarab;
  }
  const Weapon& weapon = air ? firing.airWeapon() : firing.groundWeapon();
  if (!weapon.exists()) return attack;
  attack.weapon = &weapon;
  attack.facts = (air ? airFacts_ : groundFacts_)[std::size_t(firing.getID())];
  attack.air = air;
  int bonus = attack.facts ? attack.facts->damageBonus : 0;
  // Damage is (base + upgrade level × bonus) × damageFactor. For example, base 6, level 2, bonus 1
  // and factor 1 give 8.
  attack.damage = (weapon.damage + upgradeLevel(*attacker.owner, weaponUpgrade(firing)) * bonus) *
                  weapon.damageFactor;
  attack.minRangePx = attack.facts ? attack.facts->minRangePx : 0;
  if (type == UnitTypes::Protoss_Carrier) {
    // One hit per interceptor, so 8 interceptors strike 8 times per volley.
    attack.hits = attacker.interceptorCount;
    attack.rangePx = type.seekRange();
    attack.cooldownFrames = kCarrierVolleyFrames;
  } else if (type == UnitTypes::Protoss_Reaver) {
    attack.hits = weapon.maxHits;
    attack.rangePx = type.seekRange();
    attack.cooldownFrames = kReaverReloadFrames;
    attack.scarab = true;
  } else {
    RangeUpgrade upgrade = rangeUpgrade(type, air);
    int extra = upgradeLevel(*attacker.owner, upgrade.upgrade) > 0 ? upgrade.extraPx : 0;
    attack.hits = weapon.maxHits;
    attack.rangePx = weapon.maxRangePx + extra;
    attack.cooldownFrames = weapon.cooldownFrames;
    if (type == UnitTypes::Zerg_Zergling &&
        upgradeLevel(*attacker.owner, UpgradeTypes::Adrenal_Glands) > 0)
      attack.cooldownFrames = kAdrenalZerglingCooldownFrames;
  }
  return attack;
}

void Combat::fire(SimUnit& attacker, SimUnit& target, const Attack& attack) {
  (attack.air ? attacker.airCooldownFrames : attacker.groundCooldownFrames) = attack.cooldownFrames;
  if (attacker.type == UnitTypes::Protoss_Carrier) {
    // Where the Carrier's interceptors swarm is remembered for kSwarmFrames; aimAt reads it.
    attacker.swarmTarget = &target;
    attacker.swarmUntilFrame = frame_ + kSwarmFrames;
  }
  if (attack.scarab) --attacker.scarabCount;
  DamageType damageType = attack.facts ? attack.facts->damageType : DamageType::Normal;
  // Hits stop once the target dies; splash and bounce still follow.
  for (int i = 0; i < attack.hits && target.alive; ++i)
    hit(target, attack.damage, damageType, &attacker, attacker.owner);
  // Without facts no splash kind is known, so only the direct hits apply.
  if (!attack.facts) return;
  switch (attack.facts->splash) {
    case Splash::RadialAll:
    case Splash::RadialEnemy:
    case Splash::Line: splash(attacker, target, attack); break;
    case Splash::Bounce: bounce(attacker, target, attack); break;
    case Splash::None: break;
  }
}

// The units around the target (a line from the attacker through it, for a Line weapon) take
// their share of every hit: all within the inner radius, half within the medium, a quarter
// within the outer. Splash stays in the target's layer (ground or air).
void Combat::splash(SimUnit& attacker, const SimUnit& target, const Attack& attack) {
  const WeaponFacts& facts = *attack.facts;
  bool line = facts.splash == Splash::Line;
  bool enemiesOnly = facts.splash != Splash::RadialAll;
  Position impact(int(target.x), int(target.y));
  // A line runs from the attacker through the target to the weapon's range.
  double length = std::max(std::hypot(target.x - attacker.x, target.y - attacker.y), 1.0);
  double reach = attack.rangePx + facts.outerRadiusPx;
  // The line's end lies range plus outer radius from the attacker, along the direction to the
  // target.
  double endX = attacker.x + (target.x - attacker.x) / length * reach;
  double endY = attacker.y + (target.y - attacker.y) / length * reach;
  int searchPx = facts.outerRadiusPx;
  if (line) {
    // A line searches around the midpoint of the segment, with half its length plus the outer
    // radius, which covers the band around the whole segment.
    impact = Position(int((attacker.x + endX) / 2), int((attacker.y + endY) / 2));
    searchPx = int(reach / 2) + facts.outerRadiusPx;
  }
  for (SimUnit* victim : unitsNear(impact, searchPx)) {
    // The attacker and the main target are skipped, as is any unit in the other layer. RadialAll
    // also hits the attacker's own units.
    if (victim == &attacker || victim == &target || victim->flies() != target.flies()) continue;
    if (enemiesOnly && !attacker.owner->isEnemy(victim->owner)) continue;
    double distance =
        line ? distanceToSegment(victim->x, victim->y, attacker.x, attacker.y, endX, endY)
             : victim->getDistanceToPosition(impact);
    // For example, radii 10, 25 and 40 with a distance of 30 give 25 percent.
    int percent = distance <= facts.innerRadiusPx    ? 100
                  : distance <= facts.mediumRadiusPx ? 50
                  : distance <= facts.outerRadiusPx  ? 25
                                                     : 0;
    if (percent == 0) continue;
    DamageType damageType = facts.damageType;
    for (int i = 0; i < attack.hits && victim->alive; ++i)
      hit(*victim, attack.damage * percent / 100, damageType, &attacker, attacker.owner);
  }
}

// Up to kBounceTargets more enemies near the last one hit, each taking a third of the hit
// before.
void Combat::bounce(SimUnit& attacker, const SimUnit& target, const Attack& attack) {
  std::vector<const SimUnit*> struck{&target};
  const SimUnit* last = &target;
  int damage = attack.damage;
  for (int b = 0; b < kBounceTargets; ++b) {
    // Damage divides by three before each bounce, 30 then 10 then 3, and the chain stops once it
    // reaches 0.
    damage /= 3;
    SimUnit* next = nullptr;
    double nearest = kBounceRadiusPx + 1.0;
    forEachNear(last->left() - kBounceRadiusPx, last->top() - kBounceRadiusPx,
                last->right() + kBounceRadiusPx, last->bottom() + kBounceRadiusPx,
                [&](SimUnit& other) {
                  // No unit is struck twice in one chain.
                  if (std::find(struck.begin(), struck.end(), &other) != struck.end()) return;
                  if (!attacker.owner->isEnemy(other.owner) || other.flies() != target.flies() ||
                      !targetable(*attacker.owner, other))
                    return;
                  double distance = distanceBetween(*last, other);
                  if (distance < nearest) next = &other, nearest = distance;
                });
    if (!next || damage <= 0) return;
    for (int i = 0; i < attack.hits && next->alive; ++i)
      hit(*next, damage, attack.facts->damageType, &attacker, attacker.owner);
    struck.push_back(next);
    last = next;
  }
}

// --- Damage ----------------------------------------------------------------------------------

void Combat::hit(SimUnit& victim, int damage, DamageType damageType, SimUnit* attacker,
                 SimPlayer* source) {
  if (!victim.alive || victim.container || victim.stasisFrames > 0 || victim.type.isInvincible())
    return;
  // Armor is the type's own plus its armor upgrade level; shield armor comes from the shield
  // upgrade.
  int armor = victim.type.armor() + upgradeLevel(*victim.owner, armorUpgrade(victim.type));
  int shieldArmor = upgradeLevel(*victim.owner, shieldUpgrade(victim.type));
  HitDamage taken =
      hitDamage(damage, damageType, unitSize(victim.type), armor, victim.shields, shieldArmor);
  victim.shields -= taken.shields;
  if (taken.hitPoints256 > 0) {
    // hitPoints counts whole points, with damageFraction256 already lost from the top one. For
    // example, 10 points, fraction 0 and 300 taken leave 2260. That gives 9 points, since (2260 +
    // 255) / 256 = 9, and fraction 9 × 256 − 2260 = 44.
    int left256 = victim.hitPoints * 256 - victim.damageFraction256 - taken.hitPoints256;
    if (left256 <= 0) {
      die(victim, attacker, source);
      return;
    }
    victim.hitPoints = (left256 + 255) / 256;
    victim.damageFraction256 = victim.hitPoints * 256 - left256;
  }
  // The victim answers even when only its shields took the hit.
  if (attacker) answer(victim, *attacker);
}

void Combat::die(SimUnit& victim, SimUnit* attacker, SimPlayer* source) {
  if (!victim.owner->neutral) ++victim.owner->unitsLost;
  // Kills of a unit's own units are not counted.
  if (source && source != victim.owner) ++source->unitsKilled;
  if (attacker && attacker != &victim) ++attacker->kills;
  victim.hitPoints = 0;
  victim.damageFraction256 = 0;
  game_.kill(&victim);
}

// An idle, holding or attack-moving unit that is free turns on an enemy that hits it, when it
// can hit back.
void Combat::answer(SimUnit& victim, SimUnit& attacker) const {
  if (victim.foe || !victim.alive || victim.type.isWorker()) return;
  Order order = victim.order;
  // A building with no order also counts as free to answer.
  bool free = order == Orders::PlayerGuard || order == Orders::HoldPosition ||
              order == Orders::AttackMove || order == Orders::Patrol ||
              (order == Orders::Nothing && victim.type.isBuilding());
  if (!free || !canFight(victim) || !victim.owner->isEnemy(attacker.owner) ||
      !targetable(*victim.owner, attacker) || !attackOn(victim, attacker).weapon)
    return;
  victim.foe = &attacker;
  victim.answering = true;
  victim.chaseStallFrames = 0;
}

// Depends only on the player and the unit. A player's own units are always targetable; others must
// be in the player's sight and, when cloaked, detected by it.
bool Combat::targetable(const SimPlayer& player, const SimUnit& unit) {
  if (!unit.alive || unit.container || unit.stasisFrames > 0 || unit.type.isInvincible() ||
      player.neutral)
    return false;
  if (unit.owner == &player) return true;
  std::uint8_t bit = Vision::bit(player.id);
  return (unit.seenBy & bit) && (!unit.cloaked() || (unit.detectedBy & bit));
}

}  // namespace Sim
