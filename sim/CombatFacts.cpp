/*
 * Holds the fight tables built from the generated .def files, and the rules that turn a unit type
 * into its size and upgrades and one hit into shield and hit-point damage. Callers look up sizes
 * by type id and weapon facts by name, then pass the target's size, armour, shields and shield
 * armour to hitDamage for each hit. The upgrade functions choose by building, worker, race, flyer
 * and organic flags.
 */
#include "sim/CombatFacts.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace Sim {

using namespace BWAPI;

namespace {

// One entry per unit type id, in the order of UnitSizeTable.def; unitSize indexes it directly, so
// the assert below keeps its length equal to the id range.
constexpr UnitSize kSizes[] = {
#define UNIT_SIZE(name, size, left, top, right, bottom) UnitSize::size,
#include "sim/UnitSizeTable.def"
#undef UNIT_SIZE
};
static_assert(std::size(kSizes) == std::size_t(UnitTypeIds::None), "one size per unit type");

// Each row's name is the macro's first argument turned into a string, which is what weaponFacts
// compares against.
constexpr WeaponFacts kWeapons[] = {
#define WEAPON_FACTS(name, damageType, splash, inner, medium, outer, minRange, bonus) \
  {#name, DamageType::damageType, Splash::splash, inner, medium, outer, minRange, bonus},
#include "sim/WeaponTable.def"
#undef WEAPON_FACTS
};

// Half a point, the least damage a hit does to hit points.
constexpr int kLeastHit256 = 128;

// The Protoss units whose weapons and armour count as air units'.
bool protossAir(UnitType type) { return type.isFlyer(); }
// A weapon that only reaches touching units.
constexpr int kMeleeRangePx = 32;

}  // namespace

UnitSize unitSize(UnitType type) {
  int id = type.getID();
  // Ids outside the table, negative or from None upward, fall back to Independent, which takes no
  // damage.
  return id >= 0 && id < UnitTypeIds::None ? kSizes[id] : UnitSize::Independent;
}

const WeaponFacts* weaponFacts(const std::string& name) {
  // The empty name of a missing weapon returns null before the linear scan over every row.
  if (name.empty()) return nullptr;
  for (const WeaponFacts& facts : kWeapons)
    if (name == facts.name) return &facts;
  return nullptr;
}

const WeaponFacts& psionicStormFacts() {
  // Looked up by name once, on the first call, and kept for every later call.
  static const WeaponFacts* storm = weaponFacts("Psionic_Storm");
  return *storm;
}

int sizePercent(DamageType damageType, UnitSize size) {
  if (size == UnitSize::Independent) return 0;
  // Columns run Small, Medium, Large; Independent has already returned 0 above.
  int column = size == UnitSize::Small ? 0 : size == UnitSize::Medium ? 1 : 2;
  switch (damageType) {
    case DamageType::Explosive: return std::array{50, 75, 100}[column];
    case DamageType::Concussive: return std::array{100, 50, 25}[column];
    case DamageType::Normal:
    case DamageType::IgnoreArmor: return 100;
  }
  // Reached only for a value outside the enum's named cases.
  return 100;
}

UpgradeType weaponUpgrade(UnitType type) {
  if (type.isBuilding() || type.isWorker()) return UpgradeTypes::None;
  // Carriers fight through their Interceptors, which take the air weapons' upgrade; Scarabs
  // take their own.
  if (type == UnitTypes::Protoss_Interceptor) return UpgradeTypes::Protoss_Air_Weapons;
  if (type == UnitTypes::Protoss_Scarab) return UpgradeTypes::Scarab_Damage;
  Race race = type.getRace();
  if (race == Races::Protoss)
    return protossAir(type) ? UpgradeTypes::Protoss_Air_Weapons
                            : UpgradeTypes::Protoss_Ground_Weapons;
  if (race == Races::Terran) {
    if (type.isFlyer()) return UpgradeTypes::Terran_Ship_Weapons;
    return type.isOrganic() ? UpgradeTypes::Terran_Infantry_Weapons
                            : UpgradeTypes::Terran_Vehicle_Weapons;
  }
  if (race == Races::Zerg) {
    if (type.isFlyer()) return UpgradeTypes::Zerg_Flyer_Attacks;
    // Zerg ground units whose ground weapon reaches at most 32 px take the melee upgrade, all
    // others the missile one.
    return type.groundWeapon().maxRangePx <= kMeleeRangePx ? UpgradeTypes::Zerg_Melee_Attacks
                                                           : UpgradeTypes::Zerg_Missile_Attacks;
  }
  return UpgradeTypes::None;
}

UpgradeType armorUpgrade(UnitType type) {
  // Buildings get no armour upgrade, but workers do, unlike weaponUpgrade.
  if (type.isBuilding()) return UpgradeTypes::None;
  Race race = type.getRace();
  if (race == Races::Protoss)
    return protossAir(type) ? UpgradeTypes::Protoss_Air_Armor : UpgradeTypes::Protoss_Ground_Armor;
  if (race == Races::Terran) {
    if (type.isFlyer()) return UpgradeTypes::Terran_Ship_Plating;
    return type.isOrganic() ? UpgradeTypes::Terran_Infantry_Armor
                            : UpgradeTypes::Terran_Vehicle_Plating;
  }
  if (race == Races::Zerg)
    return type.isFlyer() ? UpgradeTypes::Zerg_Flyer_Carapace : UpgradeTypes::Zerg_Carapace;
  return UpgradeTypes::None;
}

UpgradeType shieldUpgrade(UnitType type) {
  // Any type with shields takes Plasma Shields, whatever its race.
  return type.maxShields() > 0 ? UpgradeTypes::Protoss_Plasma_Shields : UpgradeTypes::None;
}

RangeUpgrade rangeUpgrade(UnitType type, bool airWeapon) {
  if (type == UnitTypes::Protoss_Dragoon) return {UpgradeTypes::Singularity_Charge, 64};
  if (type == UnitTypes::Terran_Marine) return {UpgradeTypes::U_238_Shells, 32};
  if (type == UnitTypes::Zerg_Hydralisk) return {UpgradeTypes::Grooved_Spines, 32};
  // Only the Goliath's air weapon gains range; its ground weapon falls through to None and 0.
  if (type == UnitTypes::Terran_Goliath && airWeapon) return {UpgradeTypes::Charon_Boosters, 96};
  return {UpgradeTypes::None, 0};
}

HitDamage hitDamage(int damage, DamageType damageType, UnitSize size, int armor, int shields,
                    int shieldArmor) {
  HitDamage result;
  // Independent units and hits of no damage leave both fields zero.
  if (size == UnitSize::Independent || damage <= 0) return result;
  if (damageType == DamageType::IgnoreArmor) armor = shieldArmor = 0;
  // Shields absorb first, and a hit they cover fully leaves hit points untouched; otherwise the
  // remainder, already less shield armour, carries on to the unit's armour.
  if (shields > 0) {
    int onShields = std::max(damage - shieldArmor, 0);
    if (onShields <= shields) {
      result.shields = onShields;
      return result;
    }
    result.shields = shields;
    damage = onShields - shields;
  }
  // For example 20 Explosive damage against a Small unit with armour 1, 5 shields and shield
  // armour 0: shields take 5, 15 remains, (15 - 1) x 256 x 50 / 100 = 1792, seven points. When
  // armour exceeds the damage the product goes negative and the floor below raises it to half a
  // point.
  int through256 = (damage - armor) * 256 * sizePercent(damageType, size) / 100;
  result.hitPoints256 = std::max(through256, kLeastHit256);
  return result;
}

}  // namespace Sim
