// The unit index: every unit filed by owner and by type, kept current by the unit callbacks.

#include <gtest/gtest.h>

#include "host/BWAPI.h"
#include "module/Library.h"
#include "support/TestGame.h"
#include "util/TheGame.h"
#include "util/UnitIndex.h"

using namespace BWAPI;
using testing_support::TempDirectory;

namespace {

// A game on the open map, Protoss against Zerg, with the index made for it. Every unit is in
// sight: the index files what the host shows.
struct IndexedGame : ::testing::Test {
  // Members are built before the constructor body runs, so the game exists by the time theGame is
  // pointed at it. options() is static because it is called while this member is being
  // initialized.
  Sim::SimGame game{testing_support::openMapWithTwoStarts(), options()};

  static Sim::GameOptions options() {
    Sim::GameOptions o;
    o.enemyRace = Races::Zerg;
    o.vision = false;
    return o;
  }
  // The index and every helper read the game through the global theGame. The destructor clears it
  // so that no later test can reach a game that has gone out of scope.
  IndexedGame() { theGame = &game; }
  ~IndexedGame() override { theGame = nullptr; }

  // filedAs holds only when the unit is in all three views: the whole index, its owner's set and
  // its owner-and-type set. filedNowhere needs it absent from all three, so a unit left behind in
  // just one set fails both helpers.
  static bool filedAs(Unit* unit, Player* owner, UnitType type) {
    return UnitIndex::filedUnits().count(unit) && UnitIndex::filedUnits(owner).count(unit) &&
           UnitIndex::filedUnits(owner, type).count(unit);
  }
  static bool filedNowhere(Unit* unit, Player* owner, UnitType type) {
    return !UnitIndex::filedUnits().count(unit) && !UnitIndex::filedUnits(owner).count(unit) &&
           !UnitIndex::filedUnits(owner, type).count(unit);
  }
};

}  // namespace

TEST_F(IndexedGame, TheConstructorFilesEveryUnitByOwnerAndTypeAndFilingAgainChangesNothing) {
  // Building the index is what fills it. filedUnits is static and is read after construction, so
  // the instance works through state shared by every index.
  UnitIndex index;
  EXPECT_EQ(UnitIndex::filedUnits(), game.getAllUnits());
  for (Player* player : game.getPlayers())
    EXPECT_EQ(UnitIndex::filedUnits(player), player->getUnits()) << player->getName();
  EXPECT_EQ(UnitIndex::filedUnits(game.self(), UnitTypes::Protoss_Probe).size(), 4u);
  EXPECT_EQ(UnitIndex::filedUnits(game.enemy(), UnitTypes::Zerg_Larva).size(), 3u);
  EXPECT_EQ(UnitIndex::filedUnits(game.neutral(), UnitTypes::Resource_Mineral_Field).size(), 8u);
  EXPECT_TRUE(UnitIndex::filedUnits(game.self(), UnitTypes::Zerg_Larva).empty());

  // Filing every unit a second time must not add duplicates: the all-units set still equals the
  // game's list, and the Probe count stays at four.
  UnitIndex::registerAllUnits();
  EXPECT_EQ(UnitIndex::filedUnits(), game.getAllUnits()) << "each unit is filed once";
  EXPECT_EQ(UnitIndex::filedUnits(game.self(), UnitTypes::Protoss_Probe).size(), 4u);
}

TEST_F(IndexedGame, AHiddenUnitLeavesEverySetAndComesBackWhenShown) {
  UnitIndex index;
  Unit* probe = *UnitIndex::filedUnits(game.self(), UnitTypes::Protoss_Probe).begin();
  game.hide(probe);
  // Hiding does not touch the index by itself. The test calls removeUnit, and later addUnit, in
  // place of the module's callbacks.
  UnitIndex::removeUnit(probe);
  EXPECT_TRUE(filedNowhere(probe, game.self(), UnitTypes::Protoss_Probe));
  // One of four Probes is removed, leaving three. The owner-and-type set shrinks rather than
  // keeping a stale entry.
  EXPECT_EQ(UnitIndex::filedUnits(game.self(), UnitTypes::Protoss_Probe).size(), 3u);
  game.show(probe);
  UnitIndex::addUnit(probe);
  EXPECT_TRUE(filedAs(probe, game.self(), UnitTypes::Protoss_Probe));
}

TEST_F(IndexedGame, ADestroyedUnitThatWasNeverHiddenStaysFiled) {
  UnitIndex index;
  Unit* probe = *UnitIndex::filedUnits(game.self(), UnitTypes::Protoss_Probe).begin();
  // The index keeps the pointer even after exists() turns false. Only removeUnit takes a unit out.
  game.kill(probe);
  EXPECT_FALSE(probe->exists());
  EXPECT_TRUE(filedAs(probe, game.self(), UnitTypes::Protoss_Probe))
      << "the module does not tell the index of a destruction";
}

TEST_F(IndexedGame, AMorphMovesAUnitToItsNewTypeUnderTheSameOwner) {
  // The Hydralisk is spawned before the index is built, so the constructor files it under its old
  // type and updateType has to move it.
  Sim::SimUnit* hydralisk = game.spawn(game.enemyPlayer(), UnitTypes::Zerg_Hydralisk, {30, 30});
  UnitIndex index;
  game.setType(hydralisk, UnitTypes::Zerg_Lurker);
  UnitIndex::updateType(hydralisk);
  EXPECT_TRUE(filedAs(hydralisk, game.enemy(), UnitTypes::Zerg_Lurker));
  EXPECT_FALSE(UnitIndex::filedUnits(game.enemy(), UnitTypes::Zerg_Hydralisk).count(hydralisk));
}

TEST_F(IndexedGame, AChangeOfOwnerMovesAUnitToBothSetsOfItsNewOwner) {
  Sim::SimUnit* templar = game.spawn(game.enemyPlayer(), UnitTypes::Protoss_High_Templar, {30, 30});
  UnitIndex index;
  game.setOwner(templar, game.selfPlayer());
  // The owner is changed in the game first, and updateOwner reads it back from the unit. The unit
  // must leave both of the old owner's sets while staying exactly once in the all-units set.
  UnitIndex::updateOwner(templar);
  EXPECT_TRUE(filedAs(templar, game.self(), UnitTypes::Protoss_High_Templar));
  EXPECT_FALSE(UnitIndex::filedUnits(game.enemy()).count(templar));
  EXPECT_FALSE(UnitIndex::filedUnits(game.enemy(), UnitTypes::Protoss_High_Templar).count(templar));
  EXPECT_EQ(UnitIndex::filedUnits().count(templar), 1u);
}

TEST_F(IndexedGame, ANewIndexForgetsTheUnitsOfAnEarlierGame) {
  UnitIndex first;
  Sim::SimGame later(testing_support::openMapWithTwoStarts(), options());
  theGame = &later;
  // A second index clears what the first one filed. The sets are shared by every instance, so a
  // new game's index must start from the new game alone.
  UnitIndex second;
  EXPECT_EQ(UnitIndex::filedUnits(), later.getAllUnits());
  for (Unit* unit : game.getAllUnits()) EXPECT_FALSE(UnitIndex::filedUnits().count(unit));
  // theGame goes back to the fixture's game before later is destroyed at the end of scope, so it
  // never points at a dead game.
  theGame = &game;
}

// Here the index is driven by the module's callbacks rather than by direct calls, and each
// game.step delivers the events of the change just made.
TEST(UnitIndexInAGame, TheModulesUnitCallbacksKeepItCurrent) {
  TempDirectory directory;
  Sim::GameOptions options;
  options.enemyRace = Races::Zerg;
  options.vision = false;
  // The work directory is a temporary one, so whatever the module writes there is removed with it.
  options.workDir = directory.path().string();
  Sim::SimGame game(testing_support::openMapWithTwoStarts(), options);
  game.setModule(newAIModule(&game));
  game.start();
  game.step();

  Sim::SimUnit* hydralisk = game.spawn(game.enemyPlayer(), UnitTypes::Zerg_Hydralisk, {40, 40});
  game.step();
  EXPECT_TRUE(UnitIndex::filedUnits(game.enemy(), UnitTypes::Zerg_Hydralisk).count(hydralisk))
      << "created";
  game.hide(hydralisk);
  game.step();
  EXPECT_FALSE(UnitIndex::filedUnits().count(hydralisk)) << "hidden";
  game.show(hydralisk);
  game.setType(hydralisk, UnitTypes::Zerg_Lurker);
  // Show and morph both happen before a single step, so the callbacks in that step must re-file
  // the unit and also move it to the Lurker set.
  game.step();
  EXPECT_TRUE(UnitIndex::filedUnits(game.enemy(), UnitTypes::Zerg_Lurker).count(hydralisk))
      << "shown, then morphed";
  EXPECT_FALSE(UnitIndex::filedUnits(game.enemy(), UnitTypes::Zerg_Hydralisk).count(hydralisk));
  // Handing the unit to the neutral player checks that a change of owner also reaches the index
  // through the callbacks.
  game.setOwner(hydralisk, game.neutralPlayer());
  game.step();
  EXPECT_TRUE(UnitIndex::filedUnits(game.neutral(), UnitTypes::Zerg_Lurker).count(hydralisk))
      << "taken by another player";
  EXPECT_FALSE(UnitIndex::filedUnits(game.enemy()).count(hydralisk));
}
