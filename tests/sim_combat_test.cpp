// Fights in the simulated host: the tables they come from, what one hit does, whole fights
// worked out by hand from the tables, splash, acquiring targets (and turning from one that
// cannot be reached) and answering attacks, Carriers, Reavers, Siege Mode, and what a death
// frees.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host/BWAPI.h"
#include "sim/CombatFacts.h"
#include "sim/UnitBox.h"
#include "support/TestGame.h"

using namespace BWAPI;
using Sim::SimUnit;

namespace {

// Rows of a game-facts table, each a map from column name to text.
std::vector<std::map<std::string, std::string>> readFacts(const std::string& file) {
  // Each later line becomes one row keyed by the header's column names. Lines are split on every
  // comma, with no quoting, and a trailing comma adds no empty field.
  std::vector<std::map<std::string, std::string>> rows;
  std::vector<std::string> header;
  for (const std::string& line :
       testing_support::readLines(std::string(ORVANDEL_DATA_DIR) + "/" + file)) {
    std::vector<std::string> fields;
    std::stringstream stream(line);
    for (std::string field; std::getline(stream, field, ',');) fields.push_back(field);
    // The first line read is taken as the header and yields no row, so an empty file gives no rows
    // at all.
    if (header.empty()) {
      header = fields;
      continue;
    }
    std::map<std::string, std::string> row;
    // Only columns present in both the header and the line are stored. A short line leaves its
    // later columns out, so reading one through operator[] gives an empty string, and std::stoi on
    // that throws.
    for (std::size_t i = 0; i < header.size() && i < fields.size(); ++i) row[header[i]] = fields[i];
    rows.push_back(row);
  }
  return rows;
}

// Two players' units on an open 32 x 32 map with no starting units, vision on. Units placed
// within a few tiles of each other are in each other's sight.
struct Battlefield {
  Sim::SimGame game;

  // The game is started before any unit exists, so every unit in these tests is spawned into a
  // running game.
  Battlefield() : game(Sim::MapData::grid(32, 32), options()) { game.start(); }
  static Sim::GameOptions options() {
    Sim::GameOptions o;
    // No starting units: the only units on the field are the ones a test spawns, so counts such as
    // unitsKilled and unitsLost come from the test's own units.
    o.startingUnits = false;
    return o;
  }
  SimUnit* own(UnitType type, Position centre) {
    return game.spawnAt(game.selfPlayer(), type, centre);
  }
  SimUnit* enemy(UnitType type, Position centre) {
    return game.spawnAt(game.enemyPlayer(), type, centre);
  }
  // True as soon as the predicate holds within the frame budget, false if the budget runs out
  // first.
  bool until(const std::function<bool()>& done, int frames) {
    return testing_support::stepUntil(game, done, frames);
  }
  // Steps until the unit has fired (its weapon's cooldown runs); the frame it fired.
  int untilFired(SimUnit* attacker, int frames = 200) {
    // The cooldown counters turn positive on the frame a shot goes off, so the first frame either
    // is above zero is the firing frame. -1 means no shot within the budget. Tests that expect 1
    // mean the attacker fired on the very first stepped frame.
    bool fired =
        until([&] { return attacker->groundCooldownFrames > 0 || attacker->airCooldownFrames > 0; },
              frames);
    return fired ? game.getFrameCount() : -1;
  }
};

// The least share of their engaged frames in which Zealots hit (they hit in about 90% of them;
// units that stay on a target they cannot reach, in about 79%).
constexpr double kEngagedHittingFloor = 0.85;

// The centre at which a unit of the type stands with its box `gapPx` pixels right of the
// other unit's box.
Position rightOf(const SimUnit* other, UnitType type, int gapPx) {
  // right() is the other box's last pixel, +1 is the first pixel past it, and box.left is the new
  // unit's extent left of its centre. Example: a Zealot centred at x 300 has right() 311; a
  // Zergling (left extent 8) with gap 0 gets x = 311 + 1 + 0 + 8 = 320.
  return {other->right() + 1 + gapPx + Sim::unitBox(type).left, int(other->y)};
}

// The centre at which the unit stands with its box touching the other unit's box on the left.
Position touchingLeftOf(const SimUnit* other, const SimUnit* unit) {
  // unit->right() - x is the unit's extent right of its centre. Subtracting it and 1 from the
  // other's left edge puts the unit's last pixel just left of the other's box, which is why the
  // tests then see a distance of 0.
  return {other->left() - 1 - (unit->right() - int(unit->x)), int(other->y)};
}

// A column of nine units of the type across the way, its boxes touching, `gapPx` pixels right
// of the unit's box: the unit's own holding their ground, or the enemy's standing still.
std::vector<SimUnit*> wallRightOf(Battlefield& b, const SimUnit* unit, UnitType type, int gapPx,
                                  bool own) {
  std::vector<SimUnit*> wall;
  for (int i = -4; i <= 4; ++i) {
    // Each brick is spawned at the column's x and then moved. Its height is its box height in
    // pixels, counted inclusively from top to bottom.
    Position at = rightOf(unit, type, gapPx);
    SimUnit* brick = own ? b.own(type, at) : b.enemy(type, at);
    int height = brick->bottom() - brick->top() + 1;
    // Stacking by whole box heights makes the boxes touch with no gap. i runs from -4 to 4, so
    // wall[4] stands level with the unit and the column is centred on it.
    b.game.setPosition(brick, Position(at.x, int(unit->y) + i * height));
    // Own bricks hold their ground so they neither walk off nor chase. Enemy bricks are stopped so
    // they neither move nor draw the unit elsewhere by attacking.
    if (own)
      brick->holdPosition();
    else
      brick->order = Orders::Stop;
    wall.push_back(brick);
  }
  return wall;
}

}  // namespace

// --- The tables ---------------------------------------------------------------------------------

TEST(CombatFacts, TheTablesHoldTheGameFacts) {
  auto sizes = readFacts("unit-sizes.csv");
  // There is one row per unit type id below None, so a row's index is its type id. The loop below
  // relies on that when it builds UnitType{id}.
  ASSERT_EQ(sizes.size(), std::size_t(UnitTypeIds::None)) << "in " << ORVANDEL_DATA_DIR;
  // .at throws on a size name missing from this map, so an unknown word in the table fails the
  // test instead of passing silently.
  const std::map<std::string, Sim::UnitSize> sizeNames = {
      {"Small", Sim::UnitSize::Small},
      {"Medium", Sim::UnitSize::Medium},
      {"Large", Sim::UnitSize::Large},
      {"Independent", Sim::UnitSize::Independent}};
  for (std::size_t id = 0; id < sizes.size(); ++id) {
    UnitType type{int(id)};
    SCOPED_TRACE(type.getName());
    EXPECT_EQ(type.getName(), sizes[id]["name"]);
    EXPECT_EQ(Sim::unitSize(type), sizeNames.at(sizes[id]["size"]));
    const Sim::UnitBox box = Sim::unitBox(type);
    EXPECT_EQ(box.left, std::stoi(sizes[id]["box_left"]));
    EXPECT_EQ(box.top, std::stoi(sizes[id]["box_top"]));
    EXPECT_EQ(box.right, std::stoi(sizes[id]["box_right"]));
    EXPECT_EQ(box.bottom, std::stoi(sizes[id]["box_bottom"]));
    // Buildings, resources and the spells that cover an area fill their footprint, as
    // placement and the walk grid count them.
    const bool area = type.isBuilding() || type == UnitTypes::Spell_Disruption_Web ||
                      type == UnitTypes::Spell_Dark_Swarm;
    if (area) {
      // box.left is half the footprint width. Example: a building three tiles wide gives left 48
      // and a width of 96 pixels, and the same holds for height.
      EXPECT_EQ(box.left, type.tileWidth() * 16);
      EXPECT_EQ(box.top, type.tileHeight() * 16);
      EXPECT_EQ(box.widthPx(), type.tileWidth() * 32);
      EXPECT_EQ(box.heightPx(), type.tileHeight() * 32);
    }
  }
  // A type with no box still covers one pixel: its own centre.
  EXPECT_EQ(Sim::unitBox(UnitTypes::None).widthPx(), 1);

  auto weapons = readFacts("weapons.csv");
  ASSERT_FALSE(weapons.empty());
  const std::map<std::string, Sim::DamageType> damageTypes = {
      {"Normal", Sim::DamageType::Normal},
      {"Explosive", Sim::DamageType::Explosive},
      {"Concussive", Sim::DamageType::Concussive},
      {"Ignore_Armor", Sim::DamageType::IgnoreArmor}};
  const std::map<std::string, Sim::Splash> splashes = {{"none", Sim::Splash::None},
                                                       {"radial_all", Sim::Splash::RadialAll},
                                                       {"radial_enemy", Sim::Splash::RadialEnemy},
                                                       {"line", Sim::Splash::Line},
                                                       {"bounce", Sim::Splash::Bounce}};
  for (auto& row : weapons) {
    SCOPED_TRACE(row["weapon"]);
    // Weapons are looked up by name, and the result is null for a name with no facts. ASSERT_NE
    // stops this row before the null pointer is dereferenced.
    const Sim::WeaponFacts* facts = Sim::weaponFacts(row["weapon"]);
    ASSERT_NE(facts, nullptr);
    EXPECT_EQ(facts->damageType, damageTypes.at(row["damage_type"]));
    EXPECT_EQ(facts->splash, splashes.at(row["splash"]));
    EXPECT_EQ(facts->innerRadiusPx, std::stoi(row["inner_radius"]));
    EXPECT_EQ(facts->mediumRadiusPx, std::stoi(row["medium_radius"]));
    EXPECT_EQ(facts->outerRadiusPx, std::stoi(row["outer_radius"]));
    EXPECT_EQ(facts->minRangePx, std::stoi(row["min_range"]));
    EXPECT_EQ(facts->damageBonus, std::stoi(row["damage_bonus"]));
  }
  // Every weapon of the unit types has its facts.
  for (UnitType type : UnitTypes::allUnitTypes())
    for (const Weapon* weapon : {&type.groundWeapon(), &type.airWeapon()})
      if (weapon->exists()) {
        // Both the ground and the air weapon of every type are checked, so a weapon the tables
        // lack shows up here by its name.
        EXPECT_NE(Sim::weaponFacts(weapon->name), nullptr) << weapon->name;
      }
  EXPECT_EQ(Sim::weaponFacts("No_Such_Weapon"), nullptr);
  EXPECT_EQ(Sim::weaponFacts(""), nullptr);
}

TEST(CombatFacts, AHitLosesArmourIsScaledBySizeAndHitsShieldsFirst) {
  using Sim::DamageType;
  using Sim::UnitSize;
  struct Case {
    const char* what;
    int damage;
    DamageType type;
    UnitSize size;
    int armor, shields, shieldArmor;
    // onHitPoints256 is the hit-point damage in 1/256ths of a point. Example: Concussive 20
    // against Large armour 1 gives (20 - 1) / 4 = 4.75 points, which is 19 x 64.
    int onShields, onHitPoints256;
  };
  const Case cases[] = {
      {"Normal, whole", 8, DamageType::Normal, UnitSize::Small, 0, 0, 0, 0, 8 * 256},
      {"armour first", 8, DamageType::Normal, UnitSize::Large, 1, 0, 0, 0, 7 * 256},
      {"Explosive on Small", 20, DamageType::Explosive, UnitSize::Small, 0, 0, 0, 0, 10 * 256},
      {"Explosive on Medium", 20, DamageType::Explosive, UnitSize::Medium, 0, 0, 0, 0, 15 * 256},
      {"Concussive on Large", 20, DamageType::Concussive, UnitSize::Large, 1, 0, 0, 0, 19 * 64},
      {"Concussive on Medium", 20, DamageType::Concussive, UnitSize::Medium, 0, 0, 0, 0, 10 * 256},
      {"never below half a point", 5, DamageType::Normal, UnitSize::Small, 10, 0, 0, 0, 128},
      {"armour ignored", 14, DamageType::IgnoreArmor, UnitSize::Large, 3, 0, 0, 0, 14 * 256},
      {"shields hold it all", 20, DamageType::Explosive, UnitSize::Small, 1, 60, 0, 20, 0},
      {"shields take the full damage less their armour", 6, DamageType::Normal, UnitSize::Small, 1,
       60, 2, 4, 0},
      {"what the shields cannot hold goes on", 20, DamageType::Explosive, UnitSize::Small, 1, 5, 0,
       5, 7 * 256},
      {"no damage to resources", 20, DamageType::Normal, UnitSize::Independent, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // The cases follow these rules: shields take the raw damage less shield armour, and are not
    // scaled by size. Only the remainder loses armour and is then scaled. Example: 20 Explosive on
    // Small with 5 shields puts 5 on the shields; 20 - 5 - 1 = 14, halved to 7 points, gives 7 x
    // 256.
    Sim::HitDamage hit =
        Sim::hitDamage(c.damage, c.type, c.size, c.armor, c.shields, c.shieldArmor);
    EXPECT_EQ(hit.shields, c.onShields) << c.what;
    EXPECT_EQ(hit.hitPoints256, c.onHitPoints256) << c.what;
  }
}

TEST(CombatFacts, UpgradesCountForTheUnitsTheyImprove) {
  // Each call maps a unit type to the upgrade that improves it, with None for types no such
  // upgrade touches, such as a Probe's or a Photon Cannon's weapon.
  EXPECT_EQ(Sim::weaponUpgrade(UnitTypes::Protoss_Zealot), UpgradeTypes::Protoss_Ground_Weapons);
  EXPECT_EQ(Sim::weaponUpgrade(UnitTypes::Protoss_Scout), UpgradeTypes::Protoss_Air_Weapons);
  EXPECT_EQ(Sim::weaponUpgrade(UnitTypes::Terran_Marine), UpgradeTypes::Terran_Infantry_Weapons);
  EXPECT_EQ(Sim::weaponUpgrade(UnitTypes::Terran_Siege_Tank_Siege_Mode),
            UpgradeTypes::Terran_Vehicle_Weapons);
  EXPECT_EQ(Sim::weaponUpgrade(UnitTypes::Zerg_Zergling), UpgradeTypes::Zerg_Melee_Attacks);
  EXPECT_EQ(Sim::weaponUpgrade(UnitTypes::Zerg_Hydralisk), UpgradeTypes::Zerg_Missile_Attacks);
  EXPECT_EQ(Sim::weaponUpgrade(UnitTypes::Protoss_Probe), UpgradeTypes::None);
  EXPECT_EQ(Sim::weaponUpgrade(UnitTypes::Protoss_Photon_Cannon), UpgradeTypes::None);
  EXPECT_EQ(Sim::armorUpgrade(UnitTypes::Zerg_Mutalisk), UpgradeTypes::Zerg_Flyer_Carapace);
  EXPECT_EQ(Sim::armorUpgrade(UnitTypes::Terran_Goliath), UpgradeTypes::Terran_Vehicle_Plating);
  EXPECT_EQ(Sim::armorUpgrade(UnitTypes::Protoss_Nexus), UpgradeTypes::None);
  EXPECT_EQ(Sim::shieldUpgrade(UnitTypes::Protoss_Nexus), UpgradeTypes::Protoss_Plasma_Shields);
  EXPECT_EQ(Sim::shieldUpgrade(UnitTypes::Terran_Marine), UpgradeTypes::None);
}

// --- One attack ---------------------------------------------------------------------------------

// What the target holds after the attacker's first attack, worked out from the tables.
TEST(Combat, TheFirstAttackDoesWhatTheFactsSay) {
  struct Case {
    const char* what;
    UnitType attacker, target;
    // setUp runs after both units are spawned and before the attack. It can change the target's
    // shields, which start full, or either player's upgrade levels.
    std::function<void(Sim::SimGame&, SimUnit& target)> setUp;
    int hitPoints, shields;
    // damageFraction256 is damage taken inside the shown hit point. Example: 150 - 4.75 leaves
    // 145.25, shown as 146 with 192/256 of that point already lost.
    int damageFraction256 = 0;
  };
  auto none = [](Sim::SimGame&, SimUnit&) {};
  const Case cases[] = {
      {"a Zealot's two blades on a Zergling: 35 - 2 x 8", UnitTypes::Protoss_Zealot,
       UnitTypes::Zerg_Zergling, none, 19, 0},
      {"Explosive on a Small Marine: 40 - 20 / 2", UnitTypes::Protoss_Dragoon,
       UnitTypes::Terran_Marine, none, 30, 0},
      {"Explosive on a Large tank: 150 - (20 - 1)", UnitTypes::Protoss_Dragoon,
       UnitTypes::Terran_Siege_Tank_Tank_Mode, none, 131, 0},
      {"Concussive on a Large tank: 150 - (20 - 1) / 4, shown rounded up",
       UnitTypes::Terran_Vulture, UnitTypes::Terran_Siege_Tank_Tank_Mode, none, 146, 0, 192},
      {"a Zealot's shields absorb first: 60 - 6", UnitTypes::Terran_Marine,
       UnitTypes::Protoss_Zealot, none, 100, 54},
      {"what the shields cannot hold: (20 - 5 - 1) / 2", UnitTypes::Protoss_Dragoon,
       UnitTypes::Protoss_Zealot, [](Sim::SimGame&, SimUnit& t) { t.shields = 5; }, 93, 0},
      {"armour above the damage still takes half a point", UnitTypes::Zerg_Zergling,
       UnitTypes::Protoss_Zealot,
       [](Sim::SimGame& g, SimUnit& t) {
         t.shields = 0;
         // The target belongs to self and the attacker to the enemy, so armour upgrades go on
         // selfPlayer and weapon upgrades on enemyPlayer. Here armour 1 + 9 = 10 beats the
         // Zergling's 5, leaving the half-point floor.
         g.selfPlayer()->upgradeLevels[UpgradeTypes::Protoss_Ground_Armor] = 9;
       },
       100, 0, 128},
      {"weapon upgrades add their level: 35 - 2 x (8 + 2)", UnitTypes::Protoss_Zealot,
       UnitTypes::Zerg_Zergling,
       [](Sim::SimGame& g, SimUnit&) {
         g.enemyPlayer()->upgradeLevels[UpgradeTypes::Protoss_Ground_Weapons] = 2;
       },
       15, 0},
      {"armour upgrades add their level: 35 - 2 x (8 - 1)", UnitTypes::Protoss_Zealot,
       UnitTypes::Zerg_Zergling,
       [](Sim::SimGame& g, SimUnit&) {
         g.selfPlayer()->upgradeLevels[UpgradeTypes::Zerg_Carapace] = 1;
       },
       21, 0},
      {"shield upgrades add their level: 60 - (6 - 2)", UnitTypes::Terran_Marine,
       UnitTypes::Protoss_Zealot,
       [](Sim::SimGame& g, SimUnit&) {
         g.selfPlayer()->upgradeLevels[UpgradeTypes::Protoss_Plasma_Shields] = 2;
       },
       100, 56},
      {"the factor multiplies: 120 - (10 x 2) / 2", UnitTypes::Terran_Goliath,
       UnitTypes::Zerg_Mutalisk, none, 110, 0},
      {"a Firebat burns twice: 400 - 2 x (8 - 1) / 4", UnitTypes::Terran_Firebat,
       UnitTypes::Zerg_Ultralisk, none, 397, 0, 128},
      // Each weapon adds its own bonus per level, before the factor.
      {"a Dragoon's upgrade adds 2: 400 - (20 + 2 - 1)", UnitTypes::Protoss_Dragoon,
       UnitTypes::Zerg_Ultralisk,
       [](Sim::SimGame& g, SimUnit&) {
         g.enemyPlayer()->upgradeLevels[UpgradeTypes::Protoss_Ground_Weapons] = 1;
       },
       379, 0},
      {"an Archon's upgrade adds 3: 400 - (30 + 3 - 1)", UnitTypes::Protoss_Archon,
       UnitTypes::Zerg_Ultralisk,
       [](Sim::SimGame& g, SimUnit&) {
         g.enemyPlayer()->upgradeLevels[UpgradeTypes::Protoss_Ground_Weapons] = 1;
       },
       368, 0},
      {"a tank's upgrade adds 3: 400 - (30 + 3 - 1)", UnitTypes::Terran_Siege_Tank_Tank_Mode,
       UnitTypes::Zerg_Ultralisk,
       [](Sim::SimGame& g, SimUnit&) {
         g.enemyPlayer()->upgradeLevels[UpgradeTypes::Terran_Vehicle_Weapons] = 1;
       },
       368, 0},
      {"the factor multiplies the upgrade too: 150 - ((10 + 2) x 2 - 2)",
       UnitTypes::Terran_Goliath, UnitTypes::Zerg_Guardian,
       [](Sim::SimGame& g, SimUnit&) {
         g.enemyPlayer()->upgradeLevels[UpgradeTypes::Terran_Vehicle_Weapons] = 1;
       },
       128, 0},
      {"Scarabs take no Ground Weapons: 400 - (100 - 1)", UnitTypes::Protoss_Reaver,
       UnitTypes::Zerg_Ultralisk,
       [](Sim::SimGame& g, SimUnit&) {
         g.enemyPlayer()->upgradeLevels[UpgradeTypes::Protoss_Ground_Weapons] = 3;
       },
       301, 0},
      {"Scarab Damage adds 25: 400 - (125 - 1)", UnitTypes::Protoss_Reaver,
       UnitTypes::Zerg_Ultralisk,
       [](Sim::SimGame& g, SimUnit&) {
         g.enemyPlayer()->upgradeLevels[UpgradeTypes::Scarab_Damage] = 1;
       },
       276, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Battlefield b;
    // The target is self's, the attacker the enemy's, side by side.
    SimUnit* target = b.own(c.target, {300, 300});
    SimUnit* attacker = b.enemy(c.attacker, rightOf(target, c.attacker, 0));
    // A Reaver fires only with a Scarab loaded, so one is given before it is ordered to attack.
    if (c.attacker == UnitTypes::Protoss_Reaver) attacker->scarabCount = 1;
    // Called after spawning so that values such as shields override the full ones a unit is
    // spawned with.
    c.setUp(b.game, *target);
    ASSERT_TRUE(attacker->attackUnit(target));
    target->order = Orders::Stop;  // it stands without answering
    // The units touch (gap 0), so even a ranged attacker is in reach and fires on the first frame.
    // The damage checks below are therefore for exactly one attack.
    ASSERT_EQ(b.untilFired(attacker), 1);
    EXPECT_EQ(target->hitPoints, c.hitPoints);
    EXPECT_EQ(target->shields, c.shields);
    EXPECT_EQ(target->damageFraction256, c.damageFraction256);
  }
}

// --- Whole fights -------------------------------------------------------------------------------

TEST(Combat, AZealotKillsAZerglingWithItsThirdAttackAndItsShieldsTakeTheClaws) {
  Battlefield b;
  SimUnit* zealot = b.own(UnitTypes::Protoss_Zealot, {300, 300});
  SimUnit* zergling =
      b.enemy(UnitTypes::Zerg_Zergling, rightOf(zealot, UnitTypes::Zerg_Zergling, 0));
  ASSERT_TRUE(zealot->attackUnit(zergling));
  ASSERT_TRUE(zergling->attackUnit(zealot));
  // Both units are ordered to attack, so the Zealot's shields show the Zergling's claws up to its
  // death frame.
  ASSERT_TRUE(b.until([&] { return !zergling->alive; }, 200));
  // Attacks on frames 1, 23 and 45 (cooldown 22) take 16 each: 35 needs three. The Zergling
  // (cooldown 8) clawed on frames 1, 9, ..., 41: six times 5 on the shields, which regained
  // a point on frame 37.
  EXPECT_EQ(b.game.getFrameCount(), 45);
  EXPECT_EQ(zealot->hitPoints, 100);
  EXPECT_EQ(zealot->shields, 60 - 6 * 5 + 1);
  EXPECT_EQ(zealot->getKillCount(), 1);
  EXPECT_EQ(b.game.selfPlayer()->unitsKilled, 1);
  EXPECT_EQ(b.game.enemyPlayer()->unitsLost, 1);
  // The Zealot is checked one frame after the kill, since its order is given up in the frame that
  // follows the target's death.
  b.game.step();
  EXPECT_TRUE(zealot->isIdle()) << "its target is dead";
}

TEST(Combat, ADragoonKillsAMarineWithItsFourthShot) {
  Battlefield b;
  SimUnit* dragoon = b.own(UnitTypes::Protoss_Dragoon, {300, 300});
  SimUnit* marine =
      b.enemy(UnitTypes::Terran_Marine, rightOf(dragoon, UnitTypes::Terran_Marine, 100));
  ASSERT_TRUE(dragoon->attackUnit(marine));
  ASSERT_TRUE(marine->attackUnit(dragoon));
  ASSERT_TRUE(b.until([&] { return !marine->alive; }, 200));
  // 10 a shot every 30 frames: frames 1, 31, 61, 91. The Marine's 6 every 15 frames (1, 16,
  // ..., 76) went on the shields, which regained points on frames 37 and 74.
  EXPECT_EQ(b.game.getFrameCount(), 91);
  EXPECT_EQ(dragoon->hitPoints, 100);
  EXPECT_EQ(dragoon->shields, 80 - 6 * 6 + 2);
}

TEST(Combat, SplashHitsTheUnitsAroundTheTargetByTheirDistance) {
  Battlefield b;
  SimUnit* tank = b.own(UnitTypes::Terran_Siege_Tank_Siege_Mode, {200, 500});
  SimUnit* target = b.enemy(UnitTypes::Zerg_Zergling, {500, 500});
  // Zergling boxes reach 8 pixels left of their centres; the gaps are from the target's
  // centre.
  auto at = [&](int gapPx) { return Position(500 + 8 + gapPx, 500); };
  // With an 8-pixel left extent, a Zergling at at(g) has its box edge g pixels from the target's
  // centre. So 5 falls inside 10 (full), 20 inside 25 (half), 35 inside 40 (quarter), and 60
  // beyond them all.
  SimUnit* inner = b.enemy(UnitTypes::Zerg_Zergling, at(5));
  SimUnit* medium = b.enemy(UnitTypes::Zerg_Zergling, at(20));
  SimUnit* outer = b.enemy(UnitTypes::Zerg_Zergling, at(35));
  SimUnit* beyond = b.enemy(UnitTypes::Zerg_Zergling, at(60));
  // A Marine's box reaches 10 pixels below its centre: 8 pixels above the target's.
  SimUnit* ownMarine = b.own(UnitTypes::Terran_Marine, Position(500, 500 - 8 - 10));
  for (SimUnit* unit : {target, inner, medium, outer, beyond, ownMarine})
    unit->order = Orders::Stop;
  ASSERT_TRUE(tank->attackUnit(target));
  // All the splash damage below comes from this one shell.
  ASSERT_EQ(b.untilFired(tank), 1);
  // Arclite Shock Cannon: 70 Explosive, full within 10, half within 25, a quarter within 40,
  // own units too. Zerglings are Small (half), so do Marines.
  EXPECT_FALSE(target->alive) << "35 on 35";
  EXPECT_FALSE(inner->alive);
  EXPECT_EQ(medium->hitPoints, 18) << "35 - 35 / 2 = 17.5";
  EXPECT_EQ(outer->hitPoints, 27) << "35 - 17 / 2 = 26.5";
  EXPECT_EQ(beyond->hitPoints, 35);
  EXPECT_EQ(ownMarine->hitPoints, 5) << "40 - 70 / 2";
}

TEST(Combat, SplashReachesTheUnitsByTheirOwnBoxes) {
  Battlefield b;
  SimUnit* tank = b.own(UnitTypes::Terran_Siege_Tank_Siege_Mode, {200, 500});
  SimUnit* target = b.enemy(UnitTypes::Protoss_Dragoon, {500, 500});
  // Dragoons around the target, by the pixels from the shell's point (the target's centre) to
  // the nearest edge of their boxes (15 left, 15 up, 16 right, 16 down of their centres).
  struct Around {
    const char* what;
    Position offset;
    int shieldsLeft;
  };
  const Around around[] = {
      {"right, 54 - 15 = 39: a quarter of 70", {54, 0}, 80 - 17},
      {"right, 57 - 15 = 42: beyond", {57, 0}, 80},
      {"left, 56 - 16 = 40: a quarter", {-56, 0}, 80 - 17},
      {"above, 40 - 16 = 24: half", {0, -40}, 80 - 35},
      {"below, 55 - 15 = 40: a quarter", {0, 55}, 80 - 17},
  };
  std::vector<SimUnit*> dragoons;
  for (const Around& a : around)
    dragoons.push_back(b.enemy(UnitTypes::Protoss_Dragoon, target->getPosition() + a.offset));
  target->order = Orders::Stop;
  for (SimUnit* dragoon : dragoons) dragoon->order = Orders::Stop;
  ASSERT_TRUE(tank->attackUnit(target));
  ASSERT_EQ(b.untilFired(tank), 1);
  // Shields take the shell's 70 in full, unscaled by size, so the target keeps 80 - 70 = 10.
  EXPECT_EQ(target->shields, 80 - 70);
  for (std::size_t i = 0; i < dragoons.size(); ++i) {
    // The quarter of 70 on shields shows as 17, so 17.5 is cut down. Half is 35. No splash gets
    // past the 80 shields to hit points.
    EXPECT_EQ(dragoons[i]->shields, around[i].shieldsLeft) << around[i].what;
    EXPECT_EQ(dragoons[i]->hitPoints, 100) << around[i].what;
  }
}

TEST(Combat, SplashOfAnEnemiesOnlyWeaponSparesTheAttackersOwnUnits) {
  Battlefield b;
  SimUnit* archon = b.own(UnitTypes::Protoss_Archon, {300, 300});
  SimUnit* target =
      b.enemy(UnitTypes::Zerg_Zergling, rightOf(archon, UnitTypes::Zerg_Zergling, 20));
  // Stands 14 pixels below the target's centre and 14 above it is the Archon's own Zealot, so both
  // are about equally close to the blast.
  SimUnit* enemyBeside =
      b.enemy(UnitTypes::Zerg_Zergling, Position(int(target->x), int(target->y) + 14));
  SimUnit* ownBeside =
      b.own(UnitTypes::Protoss_Zealot, Position(int(target->x), int(target->y) - 14));
  for (SimUnit* unit : {target, enemyBeside, ownBeside}) unit->order = Orders::Stop;
  ASSERT_TRUE(archon->attackUnit(target));
  ASSERT_EQ(b.untilFired(archon), 1);
  EXPECT_EQ(target->hitPoints, 5) << "35 - 30";
  // Only a drop is required here, not an exact amount, for the enemy beside the target.
  EXPECT_LT(enemyBeside->hitPoints, 35);
  EXPECT_EQ(ownBeside->shields, 60);
  EXPECT_EQ(ownBeside->hitPoints, 100);
}

TEST(Combat, AGlaveWurmBouncesToTwoMoreEnemiesForAThirdEachTime) {
  Battlefield b;
  SimUnit* mutalisk = b.own(UnitTypes::Zerg_Mutalisk, {300, 300});
  SimUnit* first =
      b.enemy(UnitTypes::Terran_Marine, rightOf(mutalisk, UnitTypes::Terran_Marine, 60));
  // The three Marines stand in a row 30 pixels apart, so the bounce can go from the first to the
  // second and from the second to the third.
  SimUnit* second = b.enemy(UnitTypes::Terran_Marine, Position(int(first->x) + 30, int(first->y)));
  SimUnit* third = b.enemy(UnitTypes::Terran_Marine, Position(int(first->x) + 60, int(first->y)));
  for (SimUnit* unit : {first, second, third}) unit->order = Orders::Stop;
  ASSERT_TRUE(mutalisk->attackUnit(first));
  ASSERT_EQ(b.untilFired(mutalisk), 1);
  // Each bounce deals a third of the previous hit, cut down to a whole number: 9, then 3, then 1.
  EXPECT_EQ(first->hitPoints, 31) << "40 - 9";
  EXPECT_EQ(second->hitPoints, 37) << "40 - 9 / 3";
  EXPECT_EQ(third->hitPoints, 39) << "40 - 3 / 3";
}

TEST(Combat, ASiegedTankCannotHitWhatStandsWithinItsMinimumRange) {
  Battlefield b;
  SimUnit* tank = b.own(UnitTypes::Terran_Siege_Tank_Siege_Mode, {300, 300});
  // The gap is 40 pixels, inside the sieged tank's minimum range.
  SimUnit* close = b.enemy(UnitTypes::Zerg_Zergling, rightOf(tank, UnitTypes::Zerg_Zergling, 40));
  close->order = Orders::Stop;
  ASSERT_TRUE(tank->attackUnit(close));
  // Thirty frames give the tank time to try a shot and drop the target.
  b.game.step(30);
  EXPECT_EQ(close->hitPoints, 35);
  EXPECT_TRUE(tank->isIdle()) << "it gives the target up";
}

TEST(Combat, AMeleeUnitReachesItsTargetsOwnEdge) {
  // A Zealot's box reaches 11 pixels right of its centre and 5 up; its blades reach 15 pixels
  // beyond. Each target stands with its box 15 pixels from the Zealot's (in reach) or 16.
  struct Case {
    const char* what;
    UnitType target;
    Position offset;  // of the target's centre from the Zealot's
    bool inReach;
  };
  const Case cases[] = {
      {"a Dragoon to the right: 11 + 1 + 15 + 15", UnitTypes::Protoss_Dragoon, {42, 0}, true},
      {"a Dragoon a pixel further", UnitTypes::Protoss_Dragoon, {43, 0}, false},
      {"a Dragoon above: 5 + 1 + 15 + 16", UnitTypes::Protoss_Dragoon, {0, -37}, true},
      {"a Dragoon above, a pixel further", UnitTypes::Protoss_Dragoon, {0, -38}, false},
      {"a Zergling to the right: 11 + 1 + 15 + 8", UnitTypes::Zerg_Zergling, {35, 0}, true},
      {"a Zergling a pixel further", UnitTypes::Zerg_Zergling, {36, 0}, false},
      {"an Ultralisk to the right: 11 + 1 + 15 + 19", UnitTypes::Zerg_Ultralisk, {46, 0}, true},
      {"an Ultralisk a pixel further", UnitTypes::Zerg_Ultralisk, {47, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Battlefield b;
    // The Zealot is the enemy's and the target self's. The target is stopped so it neither answers
    // nor moves.
    SimUnit* zealot = b.enemy(UnitTypes::Protoss_Zealot, {300, 300});
    SimUnit* target = b.own(c.target, Position(300, 300) + c.offset);
    target->order = Orders::Stop;
    ASSERT_TRUE(zealot->attackUnit(target));
    // One frame decides it. In reach, the Zealot strikes at once, which sets its cooldown, and
    // does not move. Out of reach by one pixel, it steps toward the target and has not yet struck.
    b.game.step();
    EXPECT_EQ(zealot->groundCooldownFrames > 0, c.inReach) << "it struck at once";
    EXPECT_EQ(zealot->getPosition() == Position(300, 300), c.inReach) << "it stood";
  }
}

// --- What units fight of their own accord -------------------------------------------------------

TEST(Combat, IdleUnitsAcquireEnemiesWithinTheirSeekRangeButIdleWorkersDoNot) {
  Battlefield b;
  SimUnit* zealot = b.own(UnitTypes::Protoss_Zealot, {300, 300});
  SimUnit* probe = b.own(UnitTypes::Protoss_Probe, {300, 700});
  // A Zergling 80 pixels off (the Zealot's seek range is 96) and one 150 pixels off, both
  // standing still; one beside the Probe.
  SimUnit* near = b.enemy(UnitTypes::Zerg_Zergling, rightOf(zealot, UnitTypes::Zerg_Zergling, 80));
  // Above the Zealot (its box reaches 5 pixels up, a Zergling's 11 down).
  SimUnit* far = b.enemy(UnitTypes::Zerg_Zergling, Position(300, 300 - 5 - 1 - 150 - 11));
  // This Zergling touches the Probe. Since it is stopped, any damage it took could only come from
  // the Probe acquiring it.
  SimUnit* byProbe = b.enemy(UnitTypes::Zerg_Zergling, rightOf(probe, UnitTypes::Zerg_Zergling, 0));
  for (SimUnit* unit : {near, far, byProbe}) unit->order = Orders::Stop;
  // The Zealot acquires the near Zergling by itself, with no order, and kills it within 300
  // frames. The far one, outside its seek range, is left untouched.
  ASSERT_TRUE(b.until([&] { return !near->alive; }, 300));
  EXPECT_EQ(far->hitPoints, 35);
  EXPECT_EQ(byProbe->hitPoints, 35);
  // The idle Probe keeps its guard order even with an enemy touching it.
  EXPECT_EQ(probe->getOrder(), Orders::PlayerGuard);
}

TEST(Combat, AUnitHitFromBeyondItsSeekRangeAnswersButAWorkerDoesNot) {
  Battlefield b;
  SimUnit* zealot = b.own(UnitTypes::Protoss_Zealot, {300, 300});
  SimUnit* probe = b.own(UnitTypes::Protoss_Probe, {300, 700});
  // Sieged tanks 200 pixels off: in sight (224), beyond a Zealot's seek range and leash
  // (96 + 64).
  SimUnit* tank = b.enemy(UnitTypes::Terran_Siege_Tank_Siege_Mode,
                          rightOf(zealot, UnitTypes::Terran_Siege_Tank_Siege_Mode, 200));
  SimUnit* otherTank = b.enemy(UnitTypes::Terran_Siege_Tank_Siege_Mode,
                               rightOf(probe, UnitTypes::Terran_Siege_Tank_Siege_Mode, 200));
  ASSERT_TRUE(tank->attackUnit(zealot));
  ASSERT_TRUE(otherTank->attackUnit(probe));
  // Both tanks fire on the first frame. The next step lets the Zealot and the Probe react to being
  // hit.
  ASSERT_EQ(b.untilFired(tank), 1);
  b.game.step();
  EXPECT_EQ(zealot->getTarget(), tank);
  EXPECT_FALSE(zealot->isIdle());
  EXPECT_TRUE(zealot->isMoving()) << "it closes in";
  EXPECT_EQ(probe->getTarget(), nullptr);
  EXPECT_EQ(probe->getOrder(), Orders::PlayerGuard);
  // Inside the tank's minimum range the Zealot cuts it down.
  EXPECT_TRUE(b.until([&] { return !tank->alive; }, 600));
}

TEST(Combat, AnAttackMovingUnitHitFromAfarTurnsOnItsAttacker) {
  Battlefield b;
  SimUnit* dragoon = b.own(UnitTypes::Protoss_Dragoon, {200, 300});
  // A Guardian 240 pixels below, beyond the Dragoon's seek range and leash (128 + 64): the
  // Dragoon's box reaches 16 pixels down, the Guardian's 22 up.
  SimUnit* guardian =
      b.enemy(UnitTypes::Zerg_Guardian, Position(200, 300 + 16 + 1 + 240 + 22));
  // The Dragoon is given an attack-move and one frame to get underway before the Guardian starts
  // shooting it from beyond its seek range.
  ASSERT_TRUE(dragoon->attackPosition({900, 300}));
  b.game.step();
  ASSERT_TRUE(guardian->attackUnit(dragoon));
  ASSERT_GT(b.untilFired(guardian), 0);
  b.game.step();
  EXPECT_EQ(dragoon->getTarget(), guardian);
  // It takes the Guardian as its target while still under the attack-move order, so it goes on
  // toward its point afterwards.
  EXPECT_EQ(dragoon->getOrder(), Orders::AttackMove);
  EXPECT_TRUE(b.until([&] { return !guardian->alive; }, 600));
}

TEST(Combat, InterceptorsCanBeShotDownWhileTheirCarrierStaysOutOfReach) {
  Battlefield b;
  SimUnit* carrier = b.own(UnitTypes::Protoss_Carrier, {300, 300});
  // The Carrier is given four Interceptors: without any, it has nothing to attack with, as the
  // later Carrier test shows.
  carrier->interceptorCount = 4;
  // A Goliath 200 pixels off: inside the Carrier's reach, its own air range is 160.
  SimUnit* goliath = b.enemy(UnitTypes::Terran_Goliath, rightOf(carrier, UnitTypes::Terran_Goliath, 200));
  ASSERT_TRUE(carrier->attackUnit(goliath));
  ASSERT_TRUE(b.until([&] { return carrier->interceptorCount < 4; }, 300))
      << "the Goliath shoots the Interceptors around it";
  // The Carrier stays at full hit points and shields, so the Goliath only ever reached the
  // Interceptors.
  EXPECT_EQ(carrier->hitPoints, UnitTypes::Protoss_Carrier.maxHitPoints());
  EXPECT_EQ(carrier->shields, UnitTypes::Protoss_Carrier.maxShields());
}

TEST(Combat, SplashStaysInTheTargetsLayer) {
  Battlefield b;
  // A tank's shell on a Zergling under a Mutalisk, a Corsair's flare on a Mutalisk over a
  // Zergling: neither reaches the other layer.
  SimUnit* tank = b.own(UnitTypes::Terran_Siege_Tank_Siege_Mode, {200, 300});
  SimUnit* zergling = b.enemy(UnitTypes::Zerg_Zergling, {500, 300});
  SimUnit* overZergling = b.enemy(UnitTypes::Zerg_Mutalisk, {500, 300});
  SimUnit* corsair = b.own(UnitTypes::Protoss_Corsair, {200, 700});
  SimUnit* mutalisk = b.enemy(UnitTypes::Zerg_Mutalisk, {300, 700});
  SimUnit* underMutalisk = b.enemy(UnitTypes::Zerg_Zergling, {300, 700});
  for (SimUnit* unit : {zergling, overZergling, mutalisk, underMutalisk}) unit->order = Orders::Stop;
  ASSERT_TRUE(tank->attackUnit(zergling));
  ASSERT_TRUE(corsair->attackUnit(mutalisk));
  ASSERT_EQ(b.untilFired(tank), 1);
  // Confirms the Corsair did fire, so the untouched Zergling below means its splash stayed in the
  // air.
  ASSERT_LT(mutalisk->hitPoints, 120);
  EXPECT_FALSE(zergling->alive);
  EXPECT_EQ(overZergling->hitPoints, 120);
  EXPECT_EQ(underMutalisk->hitPoints, 35);
}

TEST(Combat, ARangeUpgradeLetsAUnitFireFromFartherWithoutMoving) {
  Battlefield b;
  SimUnit* dragoon = b.own(UnitTypes::Protoss_Dragoon, {300, 300});
  SimUnit* marine =
      b.enemy(UnitTypes::Terran_Marine, rightOf(dragoon, UnitTypes::Terran_Marine, 180));
  marine->order = Orders::Stop;
  // Holding position keeps the Dragoon from walking closer. At a 180-pixel gap, the Marine is
  // beyond 128 but within 192.
  ASSERT_TRUE(dragoon->holdPosition());
  b.game.step(40);
  EXPECT_EQ(marine->hitPoints, 40) << "128 pixels of range";
  // The upgrade level is written straight onto the player mid-game. The next shot already uses the
  // longer range.
  b.game.selfPlayer()->upgradeLevels[UpgradeTypes::Singularity_Charge] = 1;
  EXPECT_GT(b.untilFired(dragoon, 40), 0) << "128 + 64 pixels of range";
  EXPECT_LT(marine->hitPoints, 40);
  EXPECT_EQ(dragoon->getPosition(), Position(300, 300));
}

TEST(Combat, ZergHitPointsComeBackAPointEvery64FramesOthersDoNot) {
  Battlefield b;
  SimUnit* zergling = b.own(UnitTypes::Zerg_Zergling, {300, 300});
  SimUnit* marine = b.own(UnitTypes::Terran_Marine, {300, 600});
  zergling->hitPoints = 20;
  marine->hitPoints = 20;
  // 640 frames at one point per 64 frames give the Zergling 10 points back: 20 becomes 30.
  b.game.step(640);
  EXPECT_EQ(zergling->hitPoints, 30);
  EXPECT_EQ(marine->hitPoints, 20);
}

TEST(Combat, AdrenalGlandsShortenAZerglingsCooldown) {
  for (int level : {0, 1}) {
    Battlefield b;
    b.game.enemyPlayer()->upgradeLevels[UpgradeTypes::Adrenal_Glands] = level;
    SimUnit* target = b.own(UnitTypes::Zerg_Ultralisk, {300, 300});
    target->order = Orders::Stop;
    SimUnit* zergling = b.enemy(UnitTypes::Zerg_Zergling, rightOf(target, UnitTypes::Zerg_Zergling, 0));
    ASSERT_TRUE(zergling->attackUnit(target));
    // untilFired returns on the frame the cooldown was set, so the value read below is the full
    // cooldown: 8, or 6 with the upgrade.
    ASSERT_EQ(b.untilFired(zergling), 1);
    EXPECT_EQ(zergling->groundCooldownFrames, level ? 6 : 8);
  }
}

// A Zealot goes for a Marine (armed, so first) behind a wall it cannot pass: enemy Probes, or
// Zealots of its own holding their ground with an enemy Zergling coming up from behind. It turns
// to the enemy it touches within a few frames, where it would otherwise walk along the wall
// (or wait at it) for the Marine.
TEST(Combat, AMeleeUnitWalledOffFromItsTargetTurnsToAnEnemyItCanHit) {
  for (bool ownWall : {false, true}) {
    SCOPED_TRACE(ownWall ? "a wall of its own side" : "a wall of enemies");
    Battlefield b;
    SimUnit* zealot = b.own(UnitTypes::Protoss_Zealot, {300, 400});
    SimUnit* marine =
        b.enemy(UnitTypes::Terran_Marine, rightOf(zealot, UnitTypes::Terran_Marine, 80));
    marine->order = Orders::Stop;
    // The wall stands 40 pixels right of the Zealot and the Marine 80 pixels right of it, so the
    // wall lies between them.
    std::vector<SimUnit*> wall = wallRightOf(
        b, zealot, ownWall ? UnitTypes::Protoss_Zealot : UnitTypes::Protoss_Probe, 40, ownWall);
    SimUnit* zergling = nullptr;
    if (ownWall) {
      // The Zergling starts far off and stopped. It is moved behind the Zealot and ordered to
      // attack only once the Zealot reaches the wall.
      zergling = b.enemy(UnitTypes::Zerg_Zergling, {100, 400});
      zergling->order = Orders::Stop;
    }
    // The Marine is taken as the target first, since it is the armed enemy in reach of the
    // Zealot's seek.
    ASSERT_TRUE(b.until([&] { return zealot->getTarget() == marine; }, 20));
    // wall[4] is the brick level with the Zealot, so coming within 4 pixels of it means the Zealot
    // has walked into the wall.
    ASSERT_TRUE(b.until([&] { return zealot->getDistanceToUnit(wall[4]) <= 4; }, 60))
        << "it comes up against the wall";
    if (zergling) {
      b.game.setPosition(zergling, touchingLeftOf(zealot, zergling));
      ASSERT_TRUE(zergling->attackUnit(zealot));
    }
    // The frame it touched the wall is kept only for the failure message.
    int touched = b.game.getFrameCount();
    // Passes once the target is something other than the Marine and stands within the Zealot's
    // weapon reach, within five times the blocked-turn wait.
    ASSERT_TRUE(b.until(
        [&] {
          const Unit* target = zealot->getTarget();
          return target && target != marine &&
                 zealot->getDistanceToUnit(target) <= zealot->type.groundWeapon().maxRangePx;
        },
        5 * Sim::Combat::kBlockedTurnFrames))
        << "frames since it came up against the wall: " << b.game.getFrameCount() - touched;
    // With an own wall, the bricks are the Zealot's own side and cannot be its target, so only the
    // Zergling fits. With an enemy wall, a Probe brick can.
    EXPECT_TRUE(zealot->getTarget() == zergling ||
                std::find(wall.begin(), wall.end(), zealot->getTarget()) != wall.end());
    b.game.step(100);
    EXPECT_EQ(marine->hitPoints, 40) << "it never got through";
  }
}

// An idle or attack-moving Zealot with a Probe at its side and a Marine (armed, so first
// otherwise) behind a wall of its own holding Zealots goes for the Probe.
TEST(Combat, AUnitPrefersAnEnemyItCanHitNowToOneItCannotReach) {
  for (bool attackMoving : {false, true}) {
    SCOPED_TRACE(attackMoving ? "attack-moving" : "idle");
    Battlefield b;
    SimUnit* zealot = b.own(UnitTypes::Protoss_Zealot, {300, 400});
    // This wall is only 2 pixels off, so the Zealot cannot step toward the Marine behind it.
    wallRightOf(b, zealot, UnitTypes::Protoss_Zealot, 2, true);
    SimUnit* marine =
        b.enemy(UnitTypes::Terran_Marine, rightOf(zealot, UnitTypes::Terran_Marine, 70));
    marine->order = Orders::Stop;
    // Made near, in sight from the start, then moved to touch the Zealot's box on the left,
    // out of the wall's reach.
    SimUnit* probe = b.enemy(UnitTypes::Protoss_Probe, {250, 400});
    b.game.setPosition(probe, touchingLeftOf(zealot, probe));
    probe->order = Orders::Stop;
    // The Probe touches the Zealot while the Marine is within seek range. So both are candidates,
    // and only reachability can tell them apart.
    ASSERT_EQ(zealot->getDistanceToUnit(probe), 0);
    ASSERT_LE(zealot->getDistanceToUnit(marine), UnitTypes::Protoss_Zealot.seekRange());
    if (attackMoving) {
      ASSERT_TRUE(zealot->attackPosition({900, 400}));
    }
    // Checks the first target the Zealot picks, within 20 frames.
    ASSERT_TRUE(b.until([&] { return zealot->getTarget() != nullptr; }, 20));
    EXPECT_EQ(zealot->getTarget(), probe);
  }
}

// 12 Zealots attack-move onto 24 idle Marines. Each frame, every Zealot with an enemy within its
// weapon range is engaged; it hits when what it fights stands within that range too (rather
// than one it cannot reach behind the others).
TEST(Combat, ZealotsEngagedWithMarinesHitInMostOfTheirFrames) {
  Battlefield b;
  // The units are laid out in rows of four, 40 pixels apart: unit i stands at (i % 4 x 40, i / 4 x
  // 40) from the corner. So 12 Zealots make 3 rows and 24 Marines make 6.
  auto grid = [&](Sim::SimPlayer* owner, UnitType type, int count, Position at) {
    std::vector<SimUnit*> units;
    for (int i = 0; i < count; ++i)
      units.push_back(b.game.spawnAt(owner, type, at + Position(i % 4 * 40, i / 4 * 40)));
    return units;
  };
  std::vector<SimUnit*> zealots =
      grid(b.game.selfPlayer(), UnitTypes::Protoss_Zealot, 12, {200, 400});
  std::vector<SimUnit*> marines =
      grid(b.game.enemyPlayer(), UnitTypes::Terran_Marine, 24, {600, 360});
  for (SimUnit* zealot : zealots) ASSERT_TRUE(zealot->attackPosition({720, 460}));
  const int rangePx = UnitTypes::Protoss_Zealot.groundWeapon().maxRangePx;
  auto alive = [](const std::vector<SimUnit*>& units) {
    return std::count_if(units.begin(), units.end(), [](SimUnit* u) { return u->alive; });
  };
  int engaged = 0, hitting = 0;
  // The loop stops after 2000 frames, or as soon as either side is wiped out.
  for (int frame = 0; frame < 2000 && alive(zealots) > 0 && alive(marines) > 0; ++frame) {
    b.game.step();
    for (SimUnit* zealot : zealots) {
      if (!zealot->alive) continue;
      // A Zealot counts as engaged in a frame when any living Marine is within its weapon range.
      bool near = std::any_of(marines.begin(), marines.end(), [&](SimUnit* marine) {
        return marine->alive && zealot->getDistanceToUnit(marine) <= rangePx;
      });
      if (!near) continue;
      ++engaged;
      const Unit* target = zealot->getTarget();
      // An engaged frame counts as hitting only when the Zealot's own target exists and is within
      // that same range, not a Marine out of reach behind others.
      hitting += target && target->exists() && zealot->getDistanceToUnit(target) <= rangePx;
    }
  }
  // Fewer than 500 engaged Zealot frames would make the ratio below too noisy to mean anything.
  ASSERT_GT(engaged, 500) << "a fight at close quarters";
  EXPECT_GE(double(hitting) / engaged, kEngagedHittingFloor)
      << hitting << " of " << engaged << " engaged Zealot frames";
}

TEST(Combat, AnAttackMoveFightsWhatItMeetsAndGoesOnToItsPoint) {
  Battlefield b;
  SimUnit* zealot = b.own(UnitTypes::Protoss_Zealot, {100, 300});
  // The Zergling stands 20 pixels off the Zealot's line, close enough to be met on the way.
  SimUnit* zergling = b.enemy(UnitTypes::Zerg_Zergling, {400, 320});
  zergling->order = Orders::Stop;
  ASSERT_TRUE(zealot->attackPosition({800, 300}));
  ASSERT_TRUE(b.until([&] { return !zergling->alive; }, 400));
  // After the kill, the Zealot walks on and turns idle only on reaching its point, exactly at
  // (800, 300).
  ASSERT_TRUE(b.until([&] { return zealot->isIdle(); }, 400));
  EXPECT_EQ(zealot->getPosition(), Position(800, 300));
}

TEST(Combat, AHeldUnitFightsInRangeWithoutChasing) {
  Battlefield b;
  SimUnit* zealot = b.own(UnitTypes::Protoss_Zealot, {300, 300});
  // A 60-pixel gap is outside the Zealot's 15-pixel reach, so a held Zealot must neither move nor
  // strike.
  SimUnit* zergling =
      b.enemy(UnitTypes::Zerg_Zergling, rightOf(zealot, UnitTypes::Zerg_Zergling, 60));
  zergling->order = Orders::Stop;
  ASSERT_TRUE(zealot->holdPosition());
  b.game.step(100);
  EXPECT_EQ(zealot->getPosition(), Position(300, 300));
  EXPECT_EQ(zergling->hitPoints, 35);
  // Moved to touch the Zealot's box, the Zergling is now in reach, and the held Zealot kills it
  // without leaving its spot.
  b.game.setPosition(zergling, rightOf(zealot, UnitTypes::Zerg_Zergling, 0));
  ASSERT_TRUE(b.until([&] { return !zergling->alive; }, 100));
  EXPECT_EQ(zealot->getPosition(), Position(300, 300));
}

TEST(Combat, APhotonCannonFiresOnlyWhilePowered) {
  Battlefield b;
  // spawn takes a tile position, unlike spawnAt's pixel centre: the Pylon below goes at tile (10,
  // 13), three tiles lower.
  SimUnit* cannon = b.game.spawn(b.game.selfPlayer(), UnitTypes::Protoss_Photon_Cannon, {10, 10});
  SimUnit* zergling =
      b.enemy(UnitTypes::Zerg_Zergling, rightOf(cannon, UnitTypes::Zerg_Zergling, 100));
  zergling->order = Orders::Stop;
  b.game.step(50);
  EXPECT_EQ(zergling->hitPoints, 35) << "no Pylon, no power";
  b.game.spawn(b.game.selfPlayer(), UnitTypes::Protoss_Pylon, {10, 13});
  // Once the Pylon exists, the cannon fires and kills the Zergling within 100 frames.
  ASSERT_TRUE(b.until([&] { return !zergling->alive; }, 100));
}

// --- Carriers, Reavers, Siege Mode --------------------------------------------------------------

TEST(Combat, ACarrierFightsThroughItsInterceptorsAndAReaverWithItsScarabs) {
  Battlefield b;
  SimUnit* carrier = b.own(UnitTypes::Protoss_Carrier, {300, 300});
  SimUnit* marine =
      b.enemy(UnitTypes::Terran_Marine, rightOf(carrier, UnitTypes::Terran_Marine, 200));
  marine->order = Orders::Stop;
  ASSERT_TRUE(carrier->attackUnit(marine));
  // Ordered to attack but with no Interceptors, the Carrier deals nothing in 30 frames.
  b.game.step(30);
  EXPECT_EQ(marine->hitPoints, 40) << "no Interceptors";
  carrier->interceptorCount = 4;
  ASSERT_GT(b.untilFired(carrier), 0);
  // Four Interceptors at 6 each take 24 from the Marine's 40, leaving 16.
  EXPECT_EQ(marine->hitPoints, 40 - 4 * 6);
  EXPECT_EQ(carrier->interceptorCount, 4) << "Interceptors come back";

  SimUnit* reaver = b.own(UnitTypes::Protoss_Reaver, {300, 700});
  SimUnit* zealot =
      b.enemy(UnitTypes::Protoss_Zealot, rightOf(reaver, UnitTypes::Protoss_Zealot, 200));
  zealot->order = Orders::Stop;
  // A Reaver fires only with a Scarab loaded, and the one shot below uses it up.
  reaver->scarabCount = 1;
  ASSERT_TRUE(reaver->attackUnit(zealot));
  ASSERT_GT(b.untilFired(reaver), 0);
  EXPECT_EQ(zealot->shields, 0);
  EXPECT_EQ(zealot->hitPoints, 100 - (100 - 60 - 1)) << "a Scarab's 100 through the shields";
  EXPECT_EQ(reaver->scarabCount, 0);
  int hitPoints = zealot->hitPoints;
  b.game.step(100);
  EXPECT_EQ(zealot->hitPoints, hitPoints) << "no Scarab left";
}

TEST(Combat, ATankSiegesOnceItsOwnerHasSiegeModeAndPacksUpAgain) {
  Battlefield b;
  // The event log is kept so the morph event can be counted after the siege.
  auto* events = new testing_support::EventLog;
  b.game.setModule(events);
  SimUnit* tank = b.own(UnitTypes::Terran_Siege_Tank_Tank_Mode, {300, 300});
  // Siege is refused until the owner has the tech. Adding it to researched makes the same call
  // succeed.
  EXPECT_FALSE(tank->siege()) << "not researched";
  b.game.selfPlayer()->researched.insert(TechTypes::Tank_Siege_Mode);
  ASSERT_TRUE(tank->siege());
  b.game.step();
  EXPECT_EQ(tank->getOrder(), Orders::Sieging);
  // While setting up, the tank refuses a move.
  EXPECT_FALSE(tank->rightClickPosition({600, 300})) << "busy setting up";
  // Sieging takes one frame plus kTransitionFrames in all. Unsieging is given kTransitionFrames +
  // 1 in a single step, the same total.
  b.game.step(Sim::SiegeMode::kTransitionFrames);
  EXPECT_EQ(tank->getType(), UnitTypes::Terran_Siege_Tank_Siege_Mode);
  EXPECT_TRUE(tank->isSieged());
  // Exactly one morph event is counted for the change of type into Siege Mode.
  EXPECT_EQ(events->count("morph", tank), 1);
  EXPECT_FALSE(tank->rightClickPosition({600, 300})) << "a sieged tank does not move";
  ASSERT_TRUE(tank->unsiege());
  b.game.step(Sim::SiegeMode::kTransitionFrames + 1);
  EXPECT_EQ(tank->getType(), UnitTypes::Terran_Siege_Tank_Tank_Mode);
  EXPECT_FALSE(tank->isSieged());
  EXPECT_TRUE(tank->rightClickPosition({600, 300}));
}

// --- Deaths -------------------------------------------------------------------------------------

TEST(Combat, ADeadBuildingFreesItsTilesAndADeadRefineryBecomesItsGeyserAgain) {
  Sim::MapData map = Sim::MapData::grid(32, 32);
  // The geyser stands at tile (16, 10) with 5000 gas. That amount is what it must hold again once
  // the Refinery on it dies.
  map.resources.push_back({UnitTypes::Resource_Vespene_Geyser, {16, 10}, 5000});
  Sim::SimGame game(std::move(map), Battlefield::options());
  game.start();
  Unit* geyser = *game.getStaticGeysers().begin();
  // The map's only static geyser is turned into an enemy Refinery at full hit points, so it can be
  // attacked like any building.
  game.setOwner(geyser, game.enemyPlayer());
  game.setType(geyser, UnitTypes::Terran_Refinery);
  game.simUnit(geyser)->hitPoints = UnitTypes::Terran_Refinery.maxHitPoints();
  SimUnit* depot = game.spawn(game.enemyPlayer(), UnitTypes::Terran_Supply_Depot, {10, 10});
  game.spawn(game.enemyPlayer(), UnitTypes::Terran_Barracks, {2, 25});  // keeps it in the game
  std::vector<SimUnit*> zealots;
  // Six Zealots stand 30 pixels apart at y 420, well clear of the depot and the Refinery.
  for (int i = 0; i < 6; ++i)
    zealots.push_back(
        game.spawnAt(game.selfPlayer(), UnitTypes::Protoss_Zealot, {300 + 30 * i, 420}));
  // The Supply Depot's tiles at (10, 10) block a Pylon there until the depot dies.
  EXPECT_FALSE(game.canBuildHere(nullptr, {10, 10}, UnitTypes::Protoss_Pylon));
  for (SimUnit* zealot : zealots) ASSERT_TRUE(zealot->attackUnit(depot));
  ASSERT_TRUE(testing_support::stepUntil(
      game, [&] { return !depot->alive; }, 2000));
  EXPECT_TRUE(game.canBuildHere(nullptr, {10, 10}, UnitTypes::Protoss_Pylon));
  for (SimUnit* zealot : zealots) ASSERT_TRUE(zealot->attackUnit(geyser));
  ASSERT_TRUE(testing_support::stepUntil(
      game, [&] { return geyser->getType() == UnitTypes::Resource_Vespene_Geyser; }, 3000));
  EXPECT_TRUE(geyser->exists());
  // The dead Refinery returns to the neutral player as a geyser with its 5000 gas, not as a dead
  // unit.
  EXPECT_EQ(geyser->getPlayer(), game.neutral());
  EXPECT_EQ(geyser->getResources(), 5000);
  // The two losses are the depot and the Refinery. The Barracks survives, so the game has not
  // ended.
  EXPECT_EQ(game.enemyPlayer()->unitsLost, 2);
  EXPECT_EQ(game.selfPlayer()->unitsKilled, 2);
  EXPECT_FALSE(game.ended());
}
