/*
 * Tests of EnemyIntel, which is fed noteShown, noteHidden and noteDestroyed calls about units of a
 * simulated game and then answers lastKnownPosition, isKnownPresent, sightings, enemyBases and
 * enemyDepots. The fixture builds the open map with two hand-made base locations and assigns every
 * tile to one of them or to none, so a depot's tile decides which base it marks. Vision is off, so
 * each test decides what is in sight by calling game.hide and game.show before it reports to the
 * intel.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/Unit.h"
#include "managers/EnemyIntel.h"
#include "sim/SimGame.h"
#include "support/HandMadeTerrain.h"
#include "support/TestGame.h"
#include "terrain/Terrain.h"
#include "util/TheGame.h"

using BWAPI::Position;
using BWAPI::TilePosition;
using BWAPI::Unit;
namespace Positions = BWAPI::Positions;
namespace UnitTypes = BWAPI::UnitTypes;
using testing_support::HandMadeTerrain;

namespace {

// The open 64 x 64 map: self (Protoss) at the top-left start, the enemy (Terran) at the
// bottom-right one, no starting units. Base location West at the own start (4, 6) holds the
// tiles left of x = 32, East at the enemy start (56, 55) the rest, except the tiles of the
// top-right corner (x >= 48, y < 8), which reach no base location.
class EnemyIntelTest : public ::testing::Test {
protected:
  EnemyIntelTest() : game(testing_support::openMapWithTwoStarts(), options()), terrain(64, 64) {
    theGame = &game;
    west = terrain.baseLocation({4, 6});
    east = terrain.baseLocation({56, 55});
    // The ranges are inclusive and split the map at x = 32; the corner must be assigned last so
    // that it overrides East and its tiles reach no base location.
    HandMadeTerrain::assignTiles(0, 0, 31, 63, west);
    HandMadeTerrain::assignTiles(32, 0, 63, 63, east);
    HandMadeTerrain::assignTiles(48, 0, 63, 7, nullptr);
  }

  // Sight is the tests' own: hide() and show().
  static Sim::GameOptions options() {
    // Without starting units only the spawned units exist, and with vision off a unit stays in
    // sight until hide() is called.
    Sim::GameOptions o;
    o.selfStart = 0;
    o.enemyStart = 1;
    o.startingUnits = false;
    o.vision = false;
    return o;
  }

  Unit* enemyUnit(BWAPI::UnitType type, TilePosition tile) {
    return game.spawn(game.enemyPlayer(), type, tile);
  }

  Sim::SimGame game;
  HandMadeTerrain terrain;
  // Set in the constructor; the depot cases compare enemyBases() against these two.
  ZEMT::BaseLocationImpl* west = nullptr;
  ZEMT::BaseLocationImpl* east = nullptr;
  // Shared by the single-scenario tests; the table-driven tests build a fresh EnemyIntel per case
  // so records never carry over.
  EnemyIntel intel;
};

// What happens to a unit, in order.
enum class Step { Show, Hide, Destroy, MoveAway, Vanish, Reappear };

// The steps are replayed in order on one Marine; where picks the expected lastKnownPosition and
// present the expected isKnownPresent.
struct SightingCase {
  const char* name;
  std::vector<Step> steps;
  // Expected answers; kAtHiding / kAtDeath / kNow stand for the unit's position then.
  enum Where { kNone, kUnknown, kAtHiding, kAtDeath, kNow } where;
  bool present;
};

// The table shows that an unreported unit answers its current position only while in sight, and
// that a unit shown and then gone without noteHidden is still present but at Positions::Unknown.
const SightingCase kSightings[] = {
    {"never reported, in sight", {}, SightingCase::kNow, true},
    {"never reported, out of sight", {Step::Vanish}, SightingCase::kNone, false},
    {"shown, in sight", {Step::Show, Step::MoveAway}, SightingCase::kNow, true},
    {"shown, then hidden", {Step::Show, Step::Hide, Step::MoveAway}, SightingCase::kAtHiding, true},
    {"shown, gone from sight without a hiding", {Step::Show, Step::Vanish}, SightingCase::kUnknown,
     true},
    {"shown, hidden, destroyed", {Step::Show, Step::Hide, Step::MoveAway, Step::Destroy},
     SightingCase::kAtDeath, false},
    {"hidden without being shown", {Step::Hide, Step::MoveAway}, SightingCase::kAtHiding, false},
    {"destroyed without being shown", {Step::Destroy}, SightingCase::kAtDeath, false},
    {"hidden, then shown again in sight",
     {Step::Show, Step::Hide, Step::Reappear, Step::Show, Step::MoveAway}, SightingCase::kNow,
     true},
};

}  // namespace

// Every case spawns a new Marine at tile (20, 20) in the same game; the Marines of earlier cases
// stay there but are never reported to the fresh intel.
TEST_F(EnemyIntelTest, SightingsAnswerTheLastKnownPositionAndPresence) {
  for (const SightingCase& c : kSightings) {
    SCOPED_TRACE(c.name);
    EnemyIntel fresh;
    Unit* marine = enemyUnit(UnitTypes::Terran_Marine, {20, 20});
    // (-1, -1) is only a placeholder; each case that expects kAtHiding or kAtDeath also runs the
    // step that sets the matching value.
    Position atHiding{-1, -1}, atDeath{-1, -1};
    int moves = 0;
    for (Step step : c.steps) {
      switch (step) {
        case Step::Show: fresh.noteShown(marine); break;
        case Step::Hide:
          game.hide(marine);
          // The position is captured at the moment of hiding, before any MoveAway, so it differs
          // from the unit's later position.
          atHiding = marine->getPosition();
          fresh.noteHidden(marine);
          break;
        case Step::Destroy:
          game.kill(marine);
          atDeath = marine->getPosition();
          fresh.noteDestroyed(marine);
          break;
        case Step::MoveAway:
          // Each move lands 40 pixels further along, first (740, 300), then (780, 300), so a
          // position captured earlier can never equal the current one.
          game.setPosition(marine, {700 + 40 * ++moves, 300});
          break;
        case Step::Vanish: game.hide(marine); break;
        case Step::Reappear: game.show(marine); break;
      }
    }
    Position expected = Positions::None;
    switch (c.where) {
      case SightingCase::kNone: expected = Positions::None; break;
      case SightingCase::kUnknown: expected = Positions::Unknown; break;
      case SightingCase::kAtHiding: expected = atHiding; break;
      case SightingCase::kAtDeath: expected = atDeath; break;
      case SightingCase::kNow: expected = marine->getPosition(); break;
    }
    EXPECT_EQ(fresh.lastKnownPosition(marine), expected);
    EXPECT_EQ(fresh.isKnownPresent(marine), c.present);
    // A Marine is not a depot, so no case may record an enemy base.
    EXPECT_TRUE(fresh.enemyBases().empty());
  }
}

TEST_F(EnemyIntelTest, AHiddenUnitKeepsThePositionOfItsHidingWhereverItGoes) {
  Unit* marine = enemyUnit(UnitTypes::Terran_Marine, {20, 20});
  intel.noteShown(marine);
  // The unit is moved before hiding so that the expected position is neither its spawn point nor
  // the place it walks to afterwards.
  game.setPosition(marine, {333, 444});
  game.hide(marine);
  intel.noteHidden(marine);
  game.setPosition(marine, {900, 900});
  EXPECT_EQ(intel.lastKnownPosition(marine), Position(333, 444));
  EXPECT_TRUE(intel.isKnownPresent(marine));
  ASSERT_EQ(intel.sightings().count(marine), 1u);
  EXPECT_EQ(intel.sightings().at(marine).lastPosition, Position(333, 444));
}

TEST_F(EnemyIntelTest, OnlyEnemyDepotsMarkTheBaseLocationOfTheirTile) {
  struct Case {
    const char* name;
    Sim::SimPlayer* owner;
    BWAPI::UnitType type;
    TilePosition tile;
    ZEMT::BaseLocation* expectedBase;  // null: no enemy base
  };
  // Tile (40, 20) is East's because x >= 32, even though it lies far from East's site at (56, 55).
  // Tile (52, 2) is in the unassigned corner, so that Command Center marks no base.
  const Case cases[] = {
      {"enemy Command Center on East's tiles", game.enemyPlayer(), UnitTypes::Terran_Command_Center,
       {56, 55}, east},
      {"enemy Command Center far from East's site", game.enemyPlayer(),
       UnitTypes::Terran_Command_Center, {40, 20}, east},
      {"enemy Command Center on West's tiles", game.enemyPlayer(), UnitTypes::Terran_Command_Center,
       {10, 30}, west},
      {"enemy Command Center where no base location is reached", game.enemyPlayer(),
       UnitTypes::Terran_Command_Center, {52, 2}, nullptr},
      {"enemy Barracks", game.enemyPlayer(), UnitTypes::Terran_Barracks, {56, 50}, nullptr},
      {"own Nexus", game.selfPlayer(), UnitTypes::Protoss_Nexus, {56, 55}, nullptr},
      {"neutral mineral field", game.neutralPlayer(), UnitTypes::Resource_Mineral_Field, {50, 50},
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EnemyIntel fresh;
    Unit* unit = game.spawn(c.owner, c.type, c.tile);
    ASSERT_NE(unit, nullptr);
    fresh.noteShown(unit);
    EXPECT_TRUE(fresh.isKnownPresent(unit));
    EXPECT_EQ(fresh.sightings().count(unit), 1u) << "every unit gets a record";
    if (c.expectedBase) {
      EXPECT_EQ(fresh.enemyBases(), std::set<ZEMT::BaseLocation*>{c.expectedBase});
      EXPECT_EQ(fresh.enemyDepots().at(c.expectedBase), unit);
    } else {
      EXPECT_TRUE(fresh.enemyBases().empty());
      EXPECT_TRUE(fresh.enemyDepots().empty());
    }
    // Each case ends by destroying its unit, which must clear any base it marked and its presence.
    game.kill(unit);
    fresh.noteDestroyed(unit);
    EXPECT_TRUE(fresh.enemyBases().empty());
    EXPECT_FALSE(fresh.isKnownPresent(unit));
  }
}

TEST_F(EnemyIntelTest, OfTwoEnemyDepotsAtOneBaseLocationTheLaterShownIsRecorded) {
  Unit* first = enemyUnit(UnitTypes::Terran_Command_Center, {56, 55});
  // Tile (40, 40) also belongs to East, so both depots compete for one base location.
  Unit* second = enemyUnit(UnitTypes::Terran_Command_Center, {40, 40});
  intel.noteShown(first);
  intel.noteShown(second);
  EXPECT_EQ(intel.enemyDepots().at(east), second);

  game.kill(first);
  intel.noteDestroyed(first);
  // Destroying the replaced depot leaves the base alone, because it is not the depot recorded
  // there.
  EXPECT_EQ(intel.enemyBases(), std::set<ZEMT::BaseLocation*>{east})
      << "the earlier depot was no longer the recorded one";

  game.kill(second);
  intel.noteDestroyed(second);
  EXPECT_TRUE(intel.enemyBases().empty());
  EXPECT_TRUE(intel.enemyDepots().empty());
}

TEST_F(EnemyIntelTest, AnEnemyBaseStaysWhileItsDepotIsOutOfSight) {
  Unit* depot = enemyUnit(UnitTypes::Terran_Command_Center, {56, 55});
  intel.noteShown(depot);
  // Hiding alone does not remove the base; only a destruction does.
  game.hide(depot);
  intel.noteHidden(depot);
  EXPECT_EQ(intel.enemyBases(), std::set<ZEMT::BaseLocation*>{east});
  EXPECT_TRUE(intel.isKnownPresent(depot));
  EXPECT_EQ(intel.lastKnownPosition(depot), depot->getPosition());
}

TEST_F(EnemyIntelTest, ADepotThatFlewAwayGivesUpTheBaseLocationWhereItWasRecordedWhenDestroyed) {
  Unit* depot = enemyUnit(UnitTypes::Terran_Command_Center, {56, 55});
  intel.noteShown(depot);
  // It lifts off, flies over to West's side while in sight, and dies there.
  game.setPosition(depot, {10 * 32 + 64, 30 * 32 + 48});
  ASSERT_EQ(ZEMT::baseLocationAtTile(depot->getTilePosition()), west);
  game.kill(depot);
  intel.noteDestroyed(depot);
  // The base is given up where the depot was recorded, East, and nothing is marked at West, where
  // it died.
  EXPECT_TRUE(intel.enemyBases().empty());
  EXPECT_TRUE(intel.enemyDepots().empty());
}

TEST_F(EnemyIntelTest, ADepotShownAtTwoBaseLocationsGivesUpBothWhenDestroyed) {
  Unit* depot = enemyUnit(UnitTypes::Terran_Command_Center, {56, 55});
  intel.noteShown(depot);
  game.hide(depot);
  intel.noteHidden(depot);
  // Unlike the flight above, this move is followed by noteShown, so the depot is recorded at both
  // base locations.
  game.setPosition(depot, {10 * 32 + 64, 30 * 32 + 48});
  game.show(depot);
  intel.noteShown(depot);
  EXPECT_EQ(intel.enemyBases(), (std::set<ZEMT::BaseLocation*>{west, east}));
  game.kill(depot);
  intel.noteDestroyed(depot);
  EXPECT_TRUE(intel.enemyBases().empty());
}

TEST_F(EnemyIntelTest, AMorphedEnemyDepotStillGivesUpItsBase) {
  Unit* hatchery = game.spawn(game.enemyPlayer(), UnitTypes::Zerg_Hatchery, {56, 55});
  intel.noteShown(hatchery);
  // The type changes between the sighting and the destruction, so giving up the base must not
  // depend on the depot's type at death.
  game.setType(hatchery, UnitTypes::Zerg_Lair);
  game.kill(hatchery);
  intel.noteDestroyed(hatchery);
  EXPECT_TRUE(intel.enemyBases().empty());
}

TEST_F(EnemyIntelTest, ANullUnitIsIgnored) {
  // None of the three reports may create a record, and both queries answer as for an unknown unit.
  intel.noteShown(nullptr);
  intel.noteHidden(nullptr);
  intel.noteDestroyed(nullptr);
  EXPECT_TRUE(intel.sightings().empty());
  EXPECT_EQ(intel.lastKnownPosition(nullptr), Positions::None);
  EXPECT_FALSE(intel.isKnownPresent(nullptr));
}
