#pragma once

#include <compare>
#include <set>
#include <string>

#include "Race.h"

namespace BWAPI {

class UnitType;

// Ids of the techs, in table order (TechTypeTable.def), then None and Unknown.
namespace TechTypeIds {
enum : int {
#define TECH_TYPE(name, ...) name,
#include "TechTypeTable.def"
#undef TECH_TYPE
  None,
  Unknown,
  Count
};
}  // namespace TechTypeIds

// A tech (research or ability) of the host's table; None and Unknown answer zeros.
class TechType {
public:
  constexpr TechType() = default;
  // Ids outside the table give Unknown.
  constexpr explicit TechType(int id)
      : id_(id >= 0 && id < TechTypeIds::Count ? id : TechTypeIds::Unknown) {}

  constexpr int getID() const { return id_; }
  const std::string& getName() const;
  Race getRace() const;
  int mineralPrice() const;
  int gasPrice() const;
  int researchTime() const;  // frames
  int energyCost() const;    // energy per use
  // The building that researches it; None for a tech every unit has from the start.
  UnitType whatResearches() const;
  // A building needed besides the researching one (None if there is none).
  UnitType requiredUnit() const;
  // The unit types that use it.
  const std::set<UnitType>& whatUses() const;
  // False for techs that are available without research in a melee game.
  bool needsResearch() const;

  constexpr bool operator==(const TechType&) const = default;
  constexpr auto operator<=>(const TechType&) const = default;

private:
  int id_ = TechTypeIds::None;
};

namespace TechTypes {
#define TECH_TYPE(name, ...) inline constexpr TechType name{TechTypeIds::name};
#include "TechTypeTable.def"
#undef TECH_TYPE
inline constexpr TechType None{TechTypeIds::None};
inline constexpr TechType Unknown{TechTypeIds::Unknown};

// Every tech, None and Unknown included.
const std::set<TechType>& allTechTypes();
// Lookup by name: spaces become underscores, case is ignored; no match gives Unknown.
TechType getTechType(std::string name);
}  // namespace TechTypes

}  // namespace BWAPI
