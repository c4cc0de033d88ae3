/*
 * Builds the tech table from TechTypeTable.def plus None and Unknown rows, in the same order as
 * the TechTypeIds enum built from the same file, and serves each TechType query by indexing that
 * table with id_. Names, user sets, the set of all techs and the name lookup map are each built
 * once on first use.
 */
#include "TechType.h"

#include <array>
#include <map>
#include <vector>

#include "TypeName.h"
#include "UnitType.h"

namespace BWAPI {
namespace {

struct TechTypeData {
  const char* name;
  int race;
  int mineralPrice, gasPrice, researchTime, energyCost;
  int whatResearches, requiredUnit;
  bool needsResearch;
  std::array<int, 8> users;  // unit type ids, None after the last
};

// Fills all eight slots with None, then stores the given ids from slot 0 in argument order; the
// comma fold runs left to right, so userList(a, b) gives a, b, None and so on.
template <class... Ids>
constexpr std::array<int, 8> userList(Ids... ids) {
  static_assert(sizeof...(ids) <= 8);
  std::array<int, 8> users{};
  users.fill(UnitTypeIds::None);
  int i = 0;
  ((users[i++] = ids), ...);
  return users;
}

constexpr TechTypeData kTable[] = {
#define USER(type) UnitTypeIds::type
#define TECH_TYPE(name, race, minerals, gas, time, energy, researcher, required, needed, ...) \
  {#name, Race::race##Id, minerals, gas, time, energy, UnitTypeIds::researcher,              \
   UnitTypeIds::required, needed, userList(__VA_ARGS__)},
#include "TechTypeTable.def"
#undef TECH_TYPE
#undef USER
    {"None", Race::NoneId, 0, 0, 0, 0, UnitTypeIds::None, UnitTypeIds::None, false, userList()},
    {"Unknown", Race::UnknownId, 0, 0, 0, 0, UnitTypeIds::None, UnitTypeIds::None, false,
     userList()},
};
// Fails the build if the def file and the enum ever disagree in row count, since ids index kTable
// directly.
static_assert(std::size(kTable) == TechTypeIds::Count);

// There is no bounds check here because TechType's constructor already clamps id_ to a valid row.
const TechTypeData& row(int id) { return kTable[id]; }

}  // namespace

const std::string& TechType::getName() const {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (const TechTypeData& data : kTable) n.emplace_back(data.name);
    return n;
  }();
  return names[id_];
}

Race TechType::getRace() const { return Race(row(id_).race); }
int TechType::mineralPrice() const { return row(id_).mineralPrice; }
int TechType::gasPrice() const { return row(id_).gasPrice; }
int TechType::researchTime() const { return row(id_).researchTime; }
int TechType::energyCost() const { return row(id_).energyCost; }
UnitType TechType::whatResearches() const { return UnitType(row(id_).whatResearches); }
UnitType TechType::requiredUnit() const { return UnitType(row(id_).requiredUnit); }
bool TechType::needsResearch() const { return row(id_).needsResearch; }

const std::set<UnitType>& TechType::whatUses() const {
  static const std::vector<std::set<UnitType>> uses = [] {
    std::vector<std::set<UnitType>> all;
    for (const TechTypeData& data : kTable) {
      std::set<UnitType>& users = all.emplace_back();
      // The None padding is dropped, so a tech with no users gets an empty set.
      for (int id : data.users)
        if (id != UnitTypeIds::None) users.insert(UnitType(id));
    }
    return all;
  }();
  return uses[id_];
}

namespace TechTypes {

const std::set<TechType>& allTechTypes() {
  static const std::set<TechType> all = [] {
    std::set<TechType> s;
    for (int id = 0; id < TechTypeIds::Count; ++id) s.insert(TechType(id));
    return s;
  }();
  return all;
}

TechType getTechType(std::string name) {
  static const std::map<std::string, TechType> byKey = [] {
    std::map<std::string, TechType> m;
    // emplace keeps the first tech on a repeated key.
    for (TechType type : allTechTypes()) m.emplace(typeNameKey(type.getName()), type);
    return m;
  }();
  auto it = byKey.find(typeNameKey(name));
  return it == byKey.end() ? Unknown : it->second;
}

}  // namespace TechTypes
}  // namespace BWAPI
