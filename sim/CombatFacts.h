#pragma once

#include <string>

#include "host/UnitType.h"
#include "host/UpgradeType.h"

namespace Sim {

// The game's facts that fights need beyond the host's type tables: unit sizes, what each
// weapon's damage does (WeaponTable.def and UnitSizeTable.def, generated from data/*.csv),
// which upgrades count for which unit, and the damage of one hit.

enum class UnitSize { Small, Medium, Large, Independent };
enum class DamageType { Normal, Explosive, Concussive, IgnoreArmor };
// None: the target only. RadialAll: every unit around the point of impact, the attacker's own
// too; RadialEnemy: the attacker's enemies only. Line: along the attack's line. Bounce: up to
// kBounceTargets more targets near the first, each for a third of the hit before.
enum class Splash { None, RadialAll, RadialEnemy, Line, Bounce };

struct WeaponFacts {
  const char* name;
  DamageType damageType;
  Splash splash;
  int innerRadiusPx;   // full damage within
  int mediumRadiusPx;  // half damage within
  int outerRadiusPx;   // a quarter within
  int minRangePx;      // targets closer than this cannot be hit
  int damageBonus;     // damage added per level of the weapon's upgrade, before the factor
};

inline constexpr int kBounceTargets = 2;

// The type's size; Independent for resources and spells (they take no weapon damage).
UnitSize unitSize(BWAPI::UnitType type);
// The facts of the weapon of that name (as the unit types' table names it); null for an
// unknown name or the empty name of a missing weapon.
const WeaponFacts* weaponFacts(const std::string& name);
// The facts of Psionic Storm's damage.
const WeaponFacts& psionicStormFacts();

// Percent of a hit's damage that reaches hit points of a unit of that size: Normal and
// Ignore_Armor 100; Explosive 50, 75, 100; Concussive 100, 50, 25 (Small, Medium, Large);
// 0 against Independent.
int sizePercent(DamageType damageType, UnitSize size);

// The upgrades that count for a unit: the one whose level times its weapon's damage bonus is
// added to each hit of the type's weapons, the one added to its armour, and to its shields'
// armour. UpgradeTypes::None when none does
// (buildings, workers and neutral units have no weapon or armour upgrade).
BWAPI::UpgradeType weaponUpgrade(BWAPI::UnitType type);
BWAPI::UpgradeType armorUpgrade(BWAPI::UnitType type);
BWAPI::UpgradeType shieldUpgrade(BWAPI::UnitType type);
// Pixels that the owner's researched upgrades add to a weapon's range (Singularity Charge,
// U-238 Shells, Grooved Spines, Charon Boosters): the upgrade and the pixels, or None and 0.
struct RangeUpgrade {
  BWAPI::UpgradeType upgrade;
  int extraPx;
};
RangeUpgrade rangeUpgrade(BWAPI::UnitType type, bool airWeapon);

// What one hit does to a unit: damage to its shields (whole points) and to its hit points
// (1/256 of a point). Shields take the hit less their armour first, whatever the size; what
// gets through loses the unit's armour (unless the damage ignores armour), is scaled by the
// size and is never below half a point.
struct HitDamage {
  int shields = 0;
  int hitPoints256 = 0;
};
HitDamage hitDamage(int damage, DamageType damageType, UnitSize size, int armor, int shields,
                    int shieldArmor);

}  // namespace Sim
