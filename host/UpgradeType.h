#pragma once

#include <compare>
#include <set>
#include <string>

#include "Race.h"

namespace BWAPI {

class UnitType;

// Ids of the upgrades, in table order (UpgradeTypeTable.def), then None and Unknown.
namespace UpgradeTypeIds {
enum : int {
#define UPGRADE_TYPE(name, ...) name,
#include "UpgradeTypeTable.def"
#undef UPGRADE_TYPE
  None,
  Unknown,
  Count
};
}  // namespace UpgradeTypeIds

// An upgrade of the host's table. Level n (from 1) costs base + (n - 1) * factor in
// minerals, gas and frames. None and Unknown answer zeros.
class UpgradeType {
public:
  constexpr UpgradeType() = default;
  // Ids outside the table give Unknown.
  constexpr explicit UpgradeType(int id)
      : id_(id >= 0 && id < UpgradeTypeIds::Count ? id : UpgradeTypeIds::Unknown) {}

  constexpr int getID() const { return id_; }
  const std::string& getName() const;
  Race getRace() const;
  int mineralPriceBase() const;
  int mineralPriceFactor() const;
  int gasPriceBase() const;
  int gasPriceFactor() const;
  int upgradeTimeBase() const;    // frames
  int upgradeTimeFactor() const;  // frames
  int maxRepeats() const;
  UnitType whatUpgrades() const;
  // The building that must exist before `level` (1 to 3) can start; None if nothing beyond
  // the upgrading building, or for a level the upgrade does not have.
  UnitType whatsRequired(int level) const;

  constexpr bool operator==(const UpgradeType&) const = default;
  constexpr auto operator<=>(const UpgradeType&) const = default;

private:
  int id_ = UpgradeTypeIds::None;
};

namespace UpgradeTypes {
#define UPGRADE_TYPE(name, ...) inline constexpr UpgradeType name{UpgradeTypeIds::name};
#include "UpgradeTypeTable.def"
#undef UPGRADE_TYPE
inline constexpr UpgradeType None{UpgradeTypeIds::None};
inline constexpr UpgradeType Unknown{UpgradeTypeIds::Unknown};

// Every upgrade, None and Unknown included.
const std::set<UpgradeType>& allUpgradeTypes();
// Lookup by name: spaces become underscores, case is ignored; no match gives Unknown.
UpgradeType getUpgradeType(std::string name);
}  // namespace UpgradeTypes

}  // namespace BWAPI
