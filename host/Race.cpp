/*
 * Holds one row per race and answers each per-race query by indexing that row with id_, which the
 * Race constructor keeps in range. Names and the set of all races are built once on first use and
 * returned by reference.
 */
#include "Race.h"

#include <array>

#include "TypeName.h"
#include "UnitType.h"

namespace BWAPI {
namespace {

struct RaceData {
  const char* name;
  UnitType worker, center, refinery, transport, supplyProvider;
};

const std::array<RaceData, Race::Count>& raceTable() {
  using namespace UnitTypes;
  // Rows must stay in Race::Id order because they are read by index; races without their own units
  // hold None, and Unknown holds Unknown.
  static const std::array<RaceData, Race::Count> table{{
      {"Zerg", Zerg_Drone, Zerg_Hatchery, Zerg_Extractor, Zerg_Overlord, Zerg_Overlord},
      {"Terran", Terran_SCV, Terran_Command_Center, Terran_Refinery, Terran_Dropship,
       Terran_Supply_Depot},
      {"Protoss", Protoss_Probe, Protoss_Nexus, Protoss_Assimilator, Protoss_Shuttle,
       Protoss_Pylon},
      {"Random", None, None, None, None, None},
      {"Other", None, None, None, None, None},
      {"None", None, None, None, None, None},
      {"Unknown", Unknown, Unknown, Unknown, Unknown, Unknown},
  }};
  return table;
}

}  // namespace

const std::string& Race::getName() const {
  static const std::array<std::string, Count> names = [] {
    std::array<std::string, Count> n;
    for (int i = 0; i < Count; ++i) n[i] = raceTable()[i].name;
    return n;
  }();
  return names[id_];
}

UnitType Race::getWorker() const { return raceTable()[id_].worker; }
UnitType Race::getCenter() const { return raceTable()[id_].center; }
UnitType Race::getRefinery() const { return raceTable()[id_].refinery; }
UnitType Race::getTransport() const { return raceTable()[id_].transport; }
UnitType Race::getSupplyProvider() const { return raceTable()[id_].supplyProvider; }

namespace Races {

const std::set<Race>& allRaces() {
  static const std::set<Race> all = [] {
    std::set<Race> s;
    for (int i = 0; i < Race::Count; ++i) s.insert(Race(i));
    return s;
  }();
  return all;
}

// Scans all seven races comparing keys, so "protoss" becomes PROTOSS and matches Protoss; any
// other text gives Unknown.
Race getRace(std::string name) {
  std::string key = typeNameKey(name);
  for (Race race : allRaces())
    if (typeNameKey(race.getName()) == key) return race;
  return Unknown;
}

}  // namespace Races
}  // namespace BWAPI
