/*
 * Builds one constant table of unit type rows from UnitTypeTable.def and answers every UnitType
 * query by reading it. None and Unknown rows are appended after the .def entries, so a type id
 * indexes its own row directly. Flags and tile size are also copied into the hot-facts array that
 * the header's inline queries read. Names, required-unit maps, the set of all types and the name
 * index are built on first use into function-local statics and returned by reference from then on.
 */
#include "UnitType.h"

#include <array>
#include <vector>

#include "TechType.h"
#include "TypeName.h"

namespace BWAPI {
namespace {

struct Requirement {
  int type;
  int count;
};

struct UnitTypeData {
  const char* name;
  int race;
  int mineralPrice, gasPrice, buildTime, supplyRequired, supplyProvided, tileWidth, tileHeight;
  int whatBuilds, whatBuildsCount, requiredTech;
  int maxHitPoints, maxShields, armor;
  double topSpeed;
  int sightRange, seekRange, maxEnergy;
  Weapon groundWeapon, airWeapon;
  unsigned flags;
  std::array<Requirement, 4> requiredUnits;  // ends at the first entry of count 0
};

// A bit string of '0' and '1' in flag order to a bit set.
constexpr unsigned flagBits(const char (&text)[UnitType::FlagCount + 1]) {
  // Only '1' sets a bit, and character i maps to bit i: "101" followed by zeros gives 1 + 4 = 5.
  // Because of the parameter's array size, a string of any length other than FlagCount does not
  // compile.
  unsigned bits = 0;
  for (int i = 0; i < UnitType::FlagCount; ++i)
    if (text[i] == '1') bits |= 1u << i;
  return bits;
}

// Its empty name makes Weapon::exists report false, which the None and Unknown rows rely on.
constexpr Weapon kNoWeapon{"", 0, 0, 0, 0, 0};

// Rows follow UnitTypeIds order, the .def entries in turn and then None and Unknown, so kTable[id]
// is the row of type id. Requirement slots a row does not list are value-initialized to count 0.
constexpr UnitTypeData kTable[] = {
#define WEAPON(name, damage, factor, hits, cooldown, range) \
  Weapon { name, damage, factor, hits, cooldown, range }
#define REQ(type, count) Requirement{UnitTypeIds::type, count}
#define UNIT_TYPE(name, race, minerals, gas, time, supplyReq, supplyProv, w, h, builder,         \
                  builderCount, tech, hp, shields, armor, speed, sight, seek, energy, ground, air, \
                  flags, ...)                                                                    \
  {#name, Race::race##Id, minerals, gas, time, supplyReq, supplyProv, w, h,                     \
   UnitTypeIds::builder, builderCount, TechTypeIds::tech, hp, shields, armor, speed, sight,     \
   seek, energy, ground, air, flagBits(flags), {{__VA_ARGS__}}},
#include "UnitTypeTable.def"
#undef UNIT_TYPE
#undef REQ
#undef WEAPON
    {"None", Race::NoneId, 0, 0, 0, 0, 0, 0, 0, UnitTypeIds::None, 0, TechTypeIds::None, 0, 0, 0,
     0.0, 0, 0, 0, kNoWeapon, kNoWeapon, 0, {}},
    {"Unknown", Race::UnknownId, 0, 0, 0, 0, 0, 0, 0, UnitTypeIds::None, 0, TechTypeIds::None, 0,
     0, 0, 0.0, 0, 0, 0, kNoWeapon, kNoWeapon, 0, {}},
};
// Catches a row added or lost relative to the id enum, which would shift every lookup by one.
static_assert(std::size(kTable) == UnitTypeIds::Count);

// There is no bounds check, because UnitType's constructor already maps out-of-range ids to
// Unknown, so id_ is always a valid index.
const UnitTypeData& row(int id) { return kTable[id]; }

// Copies only the flags and tile size, at compile time, into the compact array that the inline
// queries read.
constexpr std::array<Detail::UnitTypeHotFacts, UnitTypeIds::Count> hotFactsById() {
  std::array<Detail::UnitTypeHotFacts, UnitTypeIds::Count> facts{};
  for (std::size_t id = 0; id < facts.size(); ++id)
    facts[id] = {kTable[id].flags, kTable[id].tileWidth, kTable[id].tileHeight};
  return facts;
}

}  // namespace

const std::array<Detail::UnitTypeHotFacts, UnitTypeIds::Count> Detail::kUnitTypeHotFacts =
    hotFactsById();

const std::string& UnitType::getName() const {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (const UnitTypeData& data : kTable) n.emplace_back(data.name);
    return n;
  }();
  // names is built once, on the first call, from every row, so the returned reference stays valid
  // for the rest of the program.
  return names[id_];
}

Race UnitType::getRace() const { return Race(row(id_).race); }

std::pair<UnitType, int> UnitType::whatBuilds() const {
  return {UnitType(row(id_).whatBuilds), row(id_).whatBuildsCount};
}

const std::map<UnitType, int>& UnitType::requiredUnits() const {
  static const std::vector<std::map<UnitType, int>> required = [] {
    std::vector<std::map<UnitType, int>> all;
    for (const UnitTypeData& data : kTable) {
      std::map<UnitType, int>& units = all.emplace_back();
      // Every entry with a positive count is kept, not only those before the first zero. A type
      // listed twice keeps its later count.
      for (const Requirement& r : data.requiredUnits)
        if (r.count > 0) units[UnitType(r.type)] = r.count;
    }
    return all;
  }();
  return required[id_];
}

TechType UnitType::requiredTech() const { return TechType(row(id_).requiredTech); }

int UnitType::mineralPrice() const { return row(id_).mineralPrice; }
int UnitType::gasPrice() const { return row(id_).gasPrice; }
int UnitType::buildTime() const { return row(id_).buildTime; }
int UnitType::supplyRequired() const { return row(id_).supplyRequired; }
int UnitType::supplyProvided() const { return row(id_).supplyProvided; }
int UnitType::maxHitPoints() const { return row(id_).maxHitPoints; }
int UnitType::maxShields() const { return row(id_).maxShields; }
int UnitType::maxEnergy() const { return row(id_).maxEnergy; }
int UnitType::armor() const { return row(id_).armor; }
double UnitType::topSpeed() const { return row(id_).topSpeed; }
int UnitType::sightRange() const { return row(id_).sightRange; }
int UnitType::seekRange() const { return row(id_).seekRange; }
const Weapon& UnitType::groundWeapon() const { return row(id_).groundWeapon; }
const Weapon& UnitType::airWeapon() const { return row(id_).airWeapon; }

namespace UnitTypes {

const std::set<UnitType>& allUnitTypes() {
  static const std::set<UnitType> all = [] {
    std::set<UnitType> s;
    for (int id = 0; id < UnitTypeIds::Count; ++id) s.insert(UnitType(id));
    return s;
  }();
  return all;
}

UnitType getUnitType(std::string name) {
  static const std::map<std::string, UnitType> byKey = [] {
    std::map<std::string, UnitType> m;
    // emplace keeps the first type for each key, and allUnitTypes iterates in id order, so on a
    // clash the lower id wins.
    for (UnitType type : allUnitTypes()) m.emplace(typeNameKey(type.getName()), type);
    return m;
  }();
  // The query gets its key the same way the table names did, so a name that differs only in case,
  // or in spaces versus underscores, finds the same type.
  auto it = byKey.find(typeNameKey(name));
  return it == byKey.end() ? Unknown : it->second;
}

}  // namespace UnitTypes
}  // namespace BWAPI
