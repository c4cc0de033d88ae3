/*
 * Builds one constant table of upgrade rows from UpgradeTypeTable.def and answers every
 * UpgradeType query from it. None and Unknown rows are appended, so an upgrade id indexes its row
 * directly. Names, the set of all upgrades and the name index are built once, on first use, into
 * function-local statics. whatsRequired is the only query that checks its argument, and it checks
 * against the row's own repeat count.
 */
#include "UpgradeType.h"

#include <map>
#include <vector>

#include "TypeName.h"
#include "UnitType.h"

namespace BWAPI {
namespace {

struct UpgradeTypeData {
  const char* name;
  int race;
  int mineralBase, mineralFactor, gasBase, gasFactor, timeBase, timeFactor, maxRepeats;
  int whatUpgrades;
  int required[3];  // per level 1 to 3
};

// Each required entry is a unit type id; the None and Unknown rows give None for every level.
constexpr UpgradeTypeData kTable[] = {
#define UPGRADE_TYPE(name, race, mBase, mFactor, gBase, gFactor, tBase, tFactor, repeats,  \
                     upgrader, req1, req2, req3)                                           \
  {#name,   Race::race##Id, mBase, mFactor, gBase, gFactor, tBase, tFactor, repeats,       \
   UnitTypeIds::upgrader, {UnitTypeIds::req1, UnitTypeIds::req2, UnitTypeIds::req3}},
#include "UpgradeTypeTable.def"
#undef UPGRADE_TYPE
    {"None", Race::NoneId, 0, 0, 0, 0, 0, 0, 0, UnitTypeIds::None,
     {UnitTypeIds::None, UnitTypeIds::None, UnitTypeIds::None}},
    {"Unknown", Race::UnknownId, 0, 0, 0, 0, 0, 0, 0, UnitTypeIds::None,
     {UnitTypeIds::None, UnitTypeIds::None, UnitTypeIds::None}},
};
// Keeps the rows aligned with UpgradeTypeIds, so kTable[id] is the row of upgrade id.
static_assert(std::size(kTable) == UpgradeTypeIds::Count);

// Unchecked, because UpgradeType clamps ids into range when it is constructed.
const UpgradeTypeData& row(int id) { return kTable[id]; }

}  // namespace

const std::string& UpgradeType::getName() const {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (const UpgradeTypeData& data : kTable) n.emplace_back(data.name);
    return n;
  }();
  return names[id_];
}

Race UpgradeType::getRace() const { return Race(row(id_).race); }
int UpgradeType::mineralPriceBase() const { return row(id_).mineralBase; }
int UpgradeType::mineralPriceFactor() const { return row(id_).mineralFactor; }
int UpgradeType::gasPriceBase() const { return row(id_).gasBase; }
int UpgradeType::gasPriceFactor() const { return row(id_).gasFactor; }
int UpgradeType::upgradeTimeBase() const { return row(id_).timeBase; }
int UpgradeType::upgradeTimeFactor() const { return row(id_).timeFactor; }
int UpgradeType::maxRepeats() const { return row(id_).maxRepeats; }
UnitType UpgradeType::whatUpgrades() const { return UnitType(row(id_).whatUpgrades); }

UnitType UpgradeType::whatsRequired(int level) const {
  // The level is checked against this upgrade's maxRepeats, not the array size. With maxRepeats 1,
  // level 2 gives None even though required[1] is stored. None and Unknown have maxRepeats 0, so
  // they always give None.
  if (level < 1 || level > maxRepeats()) return UnitTypes::None;
  return UnitType(row(id_).required[level - 1]);
}

namespace UpgradeTypes {

const std::set<UpgradeType>& allUpgradeTypes() {
  static const std::set<UpgradeType> all = [] {
    std::set<UpgradeType> s;
    for (int id = 0; id < UpgradeTypeIds::Count; ++id) s.insert(UpgradeType(id));
    return s;
  }();
  return all;
}

UpgradeType getUpgradeType(std::string name) {
  static const std::map<std::string, UpgradeType> byKey = [] {
    std::map<std::string, UpgradeType> m;
    // When two names produce the same key, emplace keeps the one seen first, which is the lower
    // id.
    for (UpgradeType type : allUpgradeTypes()) m.emplace(typeNameKey(type.getName()), type);
    return m;
  }();
  auto it = byKey.find(typeNameKey(name));
  return it == byKey.end() ? Unknown : it->second;
}

}  // namespace UpgradeTypes
}  // namespace BWAPI
