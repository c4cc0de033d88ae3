/*
 * Checks the host library's type tables against comma-separated fact tables read from
 * ORVANDEL_DATA_DIR. Each unit, tech and upgrade type must match its row in every column, with the
 * row index taken as the type id. Further tests cover name lookup, what None, Unknown and
 * out-of-range ids return, each race's standard unit types, and the arithmetic of positions and
 * colours.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host/BWAPI.h"

using namespace BWAPI;

namespace {

// Rows of one of the game-facts tables, each a map from column name to text.
std::vector<std::map<std::string, std::string>> readFacts(const std::string& file) {
  // A missing file leaves the stream failed, so no rows are read, and each test's ASSERT_FALSE on
  // rows.empty() then reports the data directory.
  std::ifstream in(std::string(ORVANDEL_DATA_DIR) + "/" + file);
  std::vector<std::map<std::string, std::string>> rows;
  std::string line;
  std::vector<std::string> header;
  auto split = [](const std::string& text) {
    std::vector<std::string> fields;
    std::stringstream stream(text);
    std::string field;
    while (std::getline(stream, field, ',')) fields.push_back(field);
    // getline stops without yielding an empty field after a trailing comma, so one is added here:
    // "a,b," gives three fields, the last of them empty.
    if (!text.empty() && text.back() == ',') fields.push_back("");
    return fields;
  };
  while (std::getline(in, line)) {
    // The first line is the header, and its names become the keys of every later row.
    if (header.empty()) {
      header = split(line);
      continue;
    }
    std::vector<std::string> fields = split(line);
    std::map<std::string, std::string> row;
    // A row shorter than the header gets empty text for its missing columns, and fields past the
    // header's length are dropped.
    for (std::size_t i = 0; i < header.size(); ++i) row[header[i]] = i < fields.size() ? fields[i] : "";
    rows.push_back(row);
  }
  return rows;
}

// std::stoi throws on empty or non-numeric text, which fails the test that called it.
int number(const std::string& text) { return std::stoi(text); }

// Index i names the column for UnitType::Flag(i), so this order must follow that enumeration.
const char* const kFlagColumns[UnitType::FlagCount] = {
    "can_produce", "can_attack", "can_move", "is_flyer", "regenerates_hp", "is_spellcaster",
    "is_permanently_cloaked", "is_invincible", "is_organic", "is_mechanical", "is_robotic",
    "is_detector", "is_resource_container", "is_resource_depot", "is_refinery", "is_worker",
    "requires_psi", "requires_creep", "spawns_two_per_egg", "is_burrowable", "is_cloakable",
    "is_building", "is_addon", "can_lift_off", "is_neutral"};

}  // namespace

TEST(TypeTables, UnitTypesHoldTheGameFacts) {
  auto rows = readFacts("unit-types.csv");
  ASSERT_FALSE(rows.empty()) << "game facts not found in " << ORVANDEL_DATA_DIR;
  // The table must hold exactly one row per id below UnitTypeIds::None, with row i describing id
  // i.
  ASSERT_EQ(rows.size(), std::size_t(UnitTypeIds::None));
  for (std::size_t id = 0; id < rows.size(); ++id) {
    auto& r = rows[id];
    UnitType t{int(id)};
    SCOPED_TRACE(r["name"]);
    EXPECT_EQ(t.getName(), r["name"]);
    // Looking the type up by its printed name must give back the same type.
    EXPECT_EQ(UnitTypes::getUnitType(r["name"]), t);
    EXPECT_EQ(t.getRace().getName(), r["race"]);
    EXPECT_EQ(t.mineralPrice(), number(r["mineral_price"]));
    EXPECT_EQ(t.gasPrice(), number(r["gas_price"]));
    EXPECT_EQ(t.buildTime(), number(r["build_time_frames"]));
    EXPECT_EQ(t.supplyRequired(), number(r["supply_required"]));
    EXPECT_EQ(t.supplyProvided(), number(r["supply_provided"]));
    EXPECT_EQ(t.tileWidth(), number(r["tile_width"]));
    EXPECT_EQ(t.tileHeight(), number(r["tile_height"]));
    EXPECT_EQ(t.whatBuilds().first.getName(), r["what_builds"]);
    EXPECT_EQ(t.whatBuilds().second, number(r["what_builds_count"]));
    // Required units are joined as type:count with semicolons between them, in the order
    // requiredUnits yields them, to match the text column.
    std::string required;
    for (auto [type, count] : t.requiredUnits())
      required += (required.empty() ? "" : ";") + type.getName() + ":" + std::to_string(count);
    EXPECT_EQ(required, r["required_units"]);
    EXPECT_EQ(t.requiredTech().getName(), r["required_tech"]);
    EXPECT_EQ(t.maxHitPoints(), number(r["max_hit_points"]));
    EXPECT_EQ(t.maxShields(), number(r["max_shields"]));
    EXPECT_EQ(t.armor(), number(r["armor"]));
    EXPECT_DOUBLE_EQ(t.topSpeed(), std::stod(r["top_speed"]));
    EXPECT_EQ(t.sightRange(), number(r["sight_range"]));
    EXPECT_EQ(t.seekRange(), number(r["seek_range"]));
    EXPECT_EQ(t.maxEnergy(), number(r["max_energy"]));
    // The ground and air weapons are checked alike, with their columns told apart by the prefix; a
    // weapon that does not exist is named None.
    for (auto [weapon, prefix] : {std::pair{&t.groundWeapon(), std::string("ground")},
                                  std::pair{&t.airWeapon(), std::string("air")}}) {
      EXPECT_EQ(weapon->exists() ? weapon->name : "None", r[prefix + "_weapon"]);
      EXPECT_EQ(weapon->damage, number(r[prefix + "_damage"]));
      EXPECT_EQ(weapon->damageFactor, number(r[prefix + "_damage_factor"]));
      EXPECT_EQ(weapon->maxHits, number(r[prefix + "_max_hits"]));
      EXPECT_EQ(weapon->cooldownFrames, number(r[prefix + "_cooldown"]));
      EXPECT_EQ(weapon->maxRangePx, number(r[prefix + "_max_range"]));
    }
    // A flag counts as set only when its column reads exactly "1".
    for (int flag = 0; flag < UnitType::FlagCount; ++flag)
      EXPECT_EQ(t.hasFlag(UnitType::Flag(flag)), r[kFlagColumns[flag]] == "1") << kFlagColumns[flag];
  }
}

TEST(TypeTables, TechTypesHoldTheGameFacts) {
  auto rows = readFacts("tech-types.csv");
  ASSERT_FALSE(rows.empty()) << "game facts not found in " << ORVANDEL_DATA_DIR;
  ASSERT_EQ(rows.size(), std::size_t(TechTypeIds::None));
  for (std::size_t id = 0; id < rows.size(); ++id) {
    auto& r = rows[id];
    TechType t{int(id)};
    SCOPED_TRACE(r["name"]);
    EXPECT_EQ(t.getName(), r["name"]);
    EXPECT_EQ(t.getRace().getName(), r["race"]);
    EXPECT_EQ(t.mineralPrice(), number(r["mineral_price"]));
    EXPECT_EQ(t.gasPrice(), number(r["gas_price"]));
    EXPECT_EQ(t.researchTime(), number(r["research_time_frames"]));
    EXPECT_EQ(t.energyCost(), number(r["energy_cost"]));
    EXPECT_EQ(t.whatResearches().getName(), r["what_researches"]);
    EXPECT_EQ(t.requiredUnit().getName(), r["required_unit"]);
    EXPECT_EQ(t.needsResearch(), r["needs_research"] == "1");
    std::set<UnitType> users;
    std::stringstream list(r["what_uses"]);
    // what_uses is a semicolon-separated list of unit names; an empty cell gives an empty set.
    for (std::string name; std::getline(list, name, ';');) users.insert(UnitTypes::getUnitType(name));
    EXPECT_EQ(t.whatUses(), users);
  }
}

TEST(TypeTables, UpgradeTypesHoldTheGameFacts) {
  auto rows = readFacts("upgrade-types.csv");
  ASSERT_FALSE(rows.empty()) << "game facts not found in " << ORVANDEL_DATA_DIR;
  ASSERT_EQ(rows.size(), std::size_t(UpgradeTypeIds::None));
  for (std::size_t id = 0; id < rows.size(); ++id) {
    auto& r = rows[id];
    UpgradeType t{int(id)};
    SCOPED_TRACE(r["name"]);
    EXPECT_EQ(t.getName(), r["name"]);
    EXPECT_EQ(t.getRace().getName(), r["race"]);
    EXPECT_EQ(t.mineralPriceBase(), number(r["mineral_price_base"]));
    EXPECT_EQ(t.mineralPriceFactor(), number(r["mineral_price_factor"]));
    EXPECT_EQ(t.gasPriceBase(), number(r["gas_price_base"]));
    EXPECT_EQ(t.gasPriceFactor(), number(r["gas_price_factor"]));
    EXPECT_EQ(t.upgradeTimeBase(), number(r["upgrade_time_base"]));
    EXPECT_EQ(t.upgradeTimeFactor(), number(r["upgrade_time_factor"]));
    EXPECT_EQ(t.maxRepeats(), number(r["max_repeats"]));
    EXPECT_EQ(t.whatUpgrades().getName(), r["what_upgrades"]);
    for (int level = 1; level <= 3; ++level) {
      std::string required = r["required_level" + std::to_string(level)];
      // An empty required_level cell stands for None.
      EXPECT_EQ(t.whatsRequired(level).getName(), required.empty() ? "None" : required);
    }
  }
}

// Lookup ignores case and treats spaces as underscores, but the race must be part of the name:
// "zealot" alone gives Unknown, as does empty text, while "none" finds None. Each kind of type is
// looked up only in its own table.
TEST(TypeTables, NamesAreFoundInAnyCaseWithSpaces) {
  struct Case {
    const char* text;
    UnitType type;
  };
  const Case cases[] = {
      {"protoss zealot", UnitTypes::Protoss_Zealot},
      {"PROTOSS CITADEL OF ADUN", UnitTypes::Protoss_Citadel_of_Adun},
      {"Terran_Siege_Tank_Siege_Mode", UnitTypes::Terran_Siege_Tank_Siege_Mode},
      {"zerg lurker", UnitTypes::Zerg_Lurker},
      {"none", UnitTypes::None},
      {"zealot", UnitTypes::Unknown},
      {"expand", UnitTypes::Unknown},
      {"", UnitTypes::Unknown},
  };
  for (const Case& c : cases) EXPECT_EQ(UnitTypes::getUnitType(c.text), c.type) << c.text;
  EXPECT_EQ(TechTypes::getTechType("psionic storm"), TechTypes::Psionic_Storm);
  EXPECT_EQ(TechTypes::getTechType("protoss zealot"), TechTypes::Unknown);
  EXPECT_EQ(UpgradeTypes::getUpgradeType("LEG ENHANCEMENTS"), UpgradeTypes::Leg_Enhancements);
  EXPECT_EQ(UpgradeTypes::getUpgradeType("storm"), UpgradeTypes::Unknown);
  EXPECT_EQ(Races::getRace("zerg"), Races::Zerg);
}

TEST(TypeTables, NoneAndUnknownAnswerEveryQueryHarmlessly) {
  // Out-of-range ids such as -5 and 100000 behave like None and Unknown: zero costs, no builder,
  // no required units and no weapon.
  for (UnitType t : {UnitTypes::None, UnitTypes::Unknown, UnitType(-5), UnitType(100000)}) {
    EXPECT_EQ(t.mineralPrice() + t.gasPrice() + t.buildTime() + t.supplyRequired(), 0);
    EXPECT_EQ(t.whatBuilds().first, UnitTypes::None);
    EXPECT_TRUE(t.requiredUnits().empty());
    EXPECT_FALSE(t.isBuilding());
    EXPECT_FALSE(t.groundWeapon().exists());
  }
  // An out-of-range id compares equal to Unknown, and a default-made type equals None.
  EXPECT_EQ(UnitType(-5), UnitTypes::Unknown);
  EXPECT_EQ(UnitType(), UnitTypes::None);
  EXPECT_EQ(TechType().whatResearches(), UnitTypes::None);
  EXPECT_TRUE(TechTypes::Unknown.whatUses().empty());
  EXPECT_EQ(UpgradeTypes::None.whatsRequired(1), UnitTypes::None);
  // A level with no requirement also gives None.
  EXPECT_EQ(UpgradeTypes::Leg_Enhancements.whatsRequired(2), UnitTypes::None);
  // allUnitTypes holds UnitTypeIds::Count entries, None among them.
  EXPECT_EQ(UnitTypes::allUnitTypes().size(), std::size_t(UnitTypeIds::Count));
  EXPECT_TRUE(UnitTypes::allUnitTypes().count(UnitTypes::None));
  EXPECT_TRUE(TechTypes::allTechTypes().count(TechTypes::Unknown));
  EXPECT_TRUE(UpgradeTypes::allUpgradeTypes().count(UpgradeTypes::None));
}

TEST(TypeTables, RacesNameTheirWorkerDepotRefineryAndSupply) {
  EXPECT_EQ(Races::Protoss.getWorker(), UnitTypes::Protoss_Probe);
  EXPECT_EQ(Races::Protoss.getCenter(), UnitTypes::Protoss_Nexus);
  EXPECT_EQ(Races::Protoss.getRefinery(), UnitTypes::Protoss_Assimilator);
  EXPECT_EQ(Races::Protoss.getSupplyProvider(), UnitTypes::Protoss_Pylon);
  EXPECT_EQ(Races::Terran.getSupplyProvider(), UnitTypes::Terran_Supply_Depot);
  EXPECT_EQ(Races::Zerg.getCenter(), UnitTypes::Zerg_Hatchery);
  EXPECT_EQ(Races::Zerg.getSupplyProvider(), UnitTypes::Zerg_Overlord);
  EXPECT_EQ(Races::None.getWorker(), UnitTypes::None);
  // Each playable race's worker, centre and refinery carry the matching flag.
  for (Race race : {Races::Zerg, Races::Terran, Races::Protoss}) {
    EXPECT_TRUE(race.getWorker().isWorker());
    EXPECT_TRUE(race.getCenter().isResourceDepot());
    EXPECT_TRUE(race.getRefinery().isRefinery());
  }
}

TEST(HostValues, PositionsConvertCompareAndMeasure) {
  // Pixels convert to tiles by dividing by 32 and dropping the remainder, so 95 gives 2. Tiles
  // convert back by multiplying by 32, so (3, 4) gives (96, 128).
  EXPECT_EQ(TilePosition(Position(95, 64)), TilePosition(2, 2));
  EXPECT_EQ(Position(TilePosition(3, 4)), Position(96, 128));
  // Positions order by x first, then by y.
  EXPECT_LT(Position(1, 9), Position(2, 0));
  EXPECT_LT(Position(1, 2), Position(1, 3));
  // Distances are Euclidean in the position's own unit: 3-4-5 in pixels and 6-8-10 in tiles.
  EXPECT_DOUBLE_EQ(Position(0, 0).getDistance(Position(3, 4)), 5.0);
  EXPECT_DOUBLE_EQ(TilePosition(0, 0).getDistance(TilePosition(6, 8)), 10.0);
  // None and Unknown are the fixed coordinates shown.
  EXPECT_EQ(Positions::None, Position(100000, 100001));
  EXPECT_EQ(Positions::Unknown, Position(100000, 100002));
  EXPECT_EQ(TilePositions::None, TilePosition(1000, 1001));
  EXPECT_EQ(TilePositions::Unknown, TilePosition(1000, 1002));
}

TEST(HostValues, ColoursPickTheNearestPaletteEntry) {
  // Each named colour's red, green and blue values build back into that same colour.
  for (Color named : {Colors::Red, Colors::Green, Colors::Blue, Colors::Yellow, Colors::Cyan,
                      Colors::Orange, Colors::White, Colors::Black})
    EXPECT_EQ(Color(named.red(), named.green(), named.blue()), named);
  // Any other colour maps to the nearest palette entry, so its components need not match: navy's
  // blue comes back within 26 of 170.
  Color navy(0, 0, 170);
  EXPECT_EQ(navy.red(), 0);
  EXPECT_EQ(navy.green(), 0);
  EXPECT_NEAR(navy.blue(), 170, 26);
  EXPECT_EQ(Colors::Red.red(), 255);
  EXPECT_EQ(Colors::Red.green() + Colors::Red.blue(), 0);
}
