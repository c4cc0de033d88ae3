#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "Race.h"

namespace BWAPI {

class TechType;

// Ids of the unit types, in table order (UnitTypeTable.def), then None and Unknown.
namespace UnitTypeIds {
enum : int {
#define UNIT_TYPE(name, ...) name,
#include "UnitTypeTable.def"
#undef UNIT_TYPE
  None,
  Unknown,
  Count
};
}  // namespace UnitTypeIds

// What the simulation and the bot ask of a unit type in their innermost loops, by type id,
// read inline by UnitType's queries: the flag bits (bit n is UnitType::Flag n) and the size.
namespace Detail {
struct UnitTypeHotFacts {
  unsigned flags;
  int tileWidth, tileHeight;
};
extern const std::array<UnitTypeHotFacts, UnitTypeIds::Count> kUnitTypeHotFacts;
}  // namespace Detail

// One weapon of a unit type. An empty name means the type has no such weapon.
struct Weapon {
  const char* name;
  int damage;        // one hit, before the factor and upgrades
  int damageFactor;
  int maxHits;       // hits per attack
  int cooldownFrames;
  int maxRangePx;

  bool exists() const { return name[0] != '\0'; }
};

// A unit type of the host's table. Every query also answers for None and Unknown (zeros,
// no flags, None producer), so code may iterate over all types without care.
class UnitType {
public:
  constexpr UnitType() = default;
  // Ids outside the table give Unknown.
  constexpr explicit UnitType(int id)
      : id_(id >= 0 && id < UnitTypeIds::Count ? id : UnitTypeIds::Unknown) {}

  constexpr int getID() const { return id_; }
  const std::string& getName() const;
  Race getRace() const;

  // The type that makes this one and how many of it are used (2 High Templar for an Archon);
  // (None, 0) when nothing makes it.
  std::pair<UnitType, int> whatBuilds() const;
  // Units that must exist before this one can be made, the producer included, with counts.
  const std::map<UnitType, int>& requiredUnits() const;
  TechType requiredTech() const;

  int mineralPrice() const;
  int gasPrice() const;
  int buildTime() const;       // frames
  int supplyRequired() const;  // half units
  int supplyProvided() const;  // half units
  int tileWidth() const { return Detail::kUnitTypeHotFacts[std::size_t(id_)].tileWidth; }
  int tileHeight() const { return Detail::kUnitTypeHotFacts[std::size_t(id_)].tileHeight; }

  int maxHitPoints() const;
  int maxShields() const;
  int maxEnergy() const;
  int armor() const;
  double topSpeed() const;  // pixels per frame
  int sightRange() const;   // pixels
  int seekRange() const;    // pixels
  const Weapon& groundWeapon() const;
  const Weapon& airWeapon() const;

  // The 25 type flags, in the order of the unit filter codes 43 to 67.
  enum Flag : int {
    CanProduce, CanAttack, CanMove, IsFlyer, RegeneratesHitPoints, IsSpellcaster,
    IsPermanentlyCloaked, IsInvincible, IsOrganic, IsMechanical, IsRobotic, IsDetector,
    IsResourceContainer, IsResourceDepot, IsRefinery, IsWorker, RequiresPower, RequiresCreep,
    SpawnsTwoPerEgg, IsBurrowable, IsCloakable, IsBuilding, IsAddon, CanLiftOff, IsNeutral,
    FlagCount
  };
  bool hasFlag(Flag flag) const {
    return Detail::kUnitTypeHotFacts[std::size_t(id_)].flags >> flag & 1u;
  }

  bool canProduce() const { return hasFlag(CanProduce); }
  bool canAttack() const { return hasFlag(CanAttack); }
  bool canMove() const { return hasFlag(CanMove); }
  bool isFlyer() const { return hasFlag(IsFlyer); }
  bool regeneratesHitPoints() const { return hasFlag(RegeneratesHitPoints); }
  bool isSpellcaster() const { return hasFlag(IsSpellcaster); }
  bool isPermanentlyCloaked() const { return hasFlag(IsPermanentlyCloaked); }
  bool isInvincible() const { return hasFlag(IsInvincible); }
  bool isOrganic() const { return hasFlag(IsOrganic); }
  bool isMechanical() const { return hasFlag(IsMechanical); }
  bool isRobotic() const { return hasFlag(IsRobotic); }
  bool isDetector() const { return hasFlag(IsDetector); }
  bool isResourceContainer() const { return hasFlag(IsResourceContainer); }
  bool isResourceDepot() const { return hasFlag(IsResourceDepot); }
  bool isRefinery() const { return hasFlag(IsRefinery); }
  bool isWorker() const { return hasFlag(IsWorker); }
  bool requiresPower() const { return hasFlag(RequiresPower); }
  bool requiresCreep() const { return hasFlag(RequiresCreep); }
  bool spawnsTwoPerEgg() const { return hasFlag(SpawnsTwoPerEgg); }
  bool isBurrowable() const { return hasFlag(IsBurrowable); }
  bool isCloakable() const { return hasFlag(IsCloakable); }
  bool isBuilding() const { return hasFlag(IsBuilding); }
  bool isAddon() const { return hasFlag(IsAddon); }
  bool canLiftOff() const { return hasFlag(CanLiftOff); }
  bool isNeutral() const { return hasFlag(IsNeutral); }

  constexpr bool operator==(const UnitType&) const = default;
  constexpr auto operator<=>(const UnitType&) const = default;

private:
  int id_ = UnitTypeIds::None;
};

namespace UnitTypes {
#define UNIT_TYPE(name, ...) inline constexpr UnitType name{UnitTypeIds::name};
#include "UnitTypeTable.def"
#undef UNIT_TYPE
inline constexpr UnitType None{UnitTypeIds::None};
inline constexpr UnitType Unknown{UnitTypeIds::Unknown};

// Every unit type, None and Unknown included.
const std::set<UnitType>& allUnitTypes();
// Lookup by name: spaces become underscores, case is ignored; no match gives Unknown.
UnitType getUnitType(std::string name);
}  // namespace UnitTypes

}  // namespace BWAPI
