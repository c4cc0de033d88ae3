/*
 * Exercises the simulated host Sim::SimGame through the BWAPI Game and Unit interfaces: the
 * opening position for each race, the order in which module callbacks arrive across frames, what a
 * unit pointer reports after death or hiding, seeded start locations, when commands are judged and
 * when they act, text and drawing records, tile occupancy and placement queries. Each test builds
 * a game on a test map and, where callbacks matter, installs a module with setModule before start.
 * It then drives the world with spawn, kill, setType, hide, show and step, and compares what the
 * module or the interfaces report.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "host/BWAPI.h"
#include "support/TestGame.h"

using namespace BWAPI;
using testing_support::TempDirectory;

namespace {

// Records every callback it receives with the frame it came in.
class RecordingModule : public AIModule {
public:
  // Each entry is the frame number, a space, then the event, as in "1 create Protoss_Zealot", so
  // one vector comparison checks both what arrived and on which frame.
  std::vector<std::string> calls;
  // note reads the frame count through this pointer, so it must be set before the game delivers
  // its first callback.
  Game* game = nullptr;

  // The frame is read when the callback runs, so an event delivered during step N is labelled N.
  void note(const std::string& what) {
    calls.push_back(std::to_string(game->getFrameCount()) + " " + what);
  }
  void onStart() override { note("start"); }
  void onEnd(bool win) override { note(win ? "end win" : "end loss"); }
  void onFrame() override { note("frame"); }
  void onUnitCreate(Unit* u) override { note("create " + u->getType().getName()); }
  void onUnitDestroy(Unit* u) override { note("destroy " + u->getType().getName()); }
  void onUnitMorph(Unit* u) override { note("morph " + u->getType().getName()); }
  void onUnitShow(Unit* u) override { note("show " + u->getType().getName()); }
  void onUnitHide(Unit* u) override { note("hide " + u->getType().getName()); }
  void onUnitRenegade(Unit* u) override { note("renegade " + u->getType().getName()); }
};

// Comparing whole maps means a case fails on a missing type, a wrong count or any extra type.
std::map<UnitType, int> unitsByType(const Player* player) {
  std::map<UnitType, int> counts;
  for (Unit* unit : player->getUnits()) ++counts[unit->getType()];
  return counts;
}

}  // namespace

TEST(SimGame, EachRaceStartsAsInTheRealGame) {
  struct Case {
    Race race;
    std::map<UnitType, int> units;
    int supplyTotal;
    int supplyUsed;
  };
  // Supply is in BWAPI's doubled units, so four workers use 8; only the Zerg case has an Overlord
  // and Larva.
  const Case cases[] = {
      {Races::Protoss, {{UnitTypes::Protoss_Nexus, 1}, {UnitTypes::Protoss_Probe, 4}}, 18, 8},
      {Races::Terran, {{UnitTypes::Terran_Command_Center, 1}, {UnitTypes::Terran_SCV, 4}}, 20, 8},
      {Races::Zerg,
       {{UnitTypes::Zerg_Hatchery, 1}, {UnitTypes::Zerg_Drone, 4}, {UnitTypes::Zerg_Overlord, 1},
        {UnitTypes::Zerg_Larva, 3}},
       18, 8},
  };
  for (const Case& c : cases) {
    Sim::GameOptions options;
    options.selfRace = c.race;
    // Both players get the same race, so each case checks the same start on both sides.
    options.enemyRace = c.race;
    Sim::SimGame game(testing_support::openMapWithTwoStarts(), options);
    // Both players' units, whoever sees them.
    Sim::SimGame::ViewAs everything(game, nullptr);
    for (Player* player : {game.self(), game.enemy()}) {
      SCOPED_TRACE(c.race.getName());
      EXPECT_EQ(unitsByType(player), c.units);
      EXPECT_EQ(player->minerals(), 50);
      EXPECT_EQ(player->gas(), 0);
      EXPECT_EQ(player->supplyTotal(), c.supplyTotal);
      EXPECT_EQ(player->supplyUsed(), c.supplyUsed);
      EXPECT_NE(player->getStartLocation(), TilePositions::None);
      for (Unit* unit : player->getUnits()) {
        if (unit->getType().isResourceDepot()) {
          EXPECT_EQ(unit->getTilePosition(), player->getStartLocation());
          // Only the Zerg depot carries larva, and all three counted in the units map must belong
          // to it.
          EXPECT_EQ(unit->getLarva().size(), c.race == Races::Zerg ? 3u : 0u);
        }
        EXPECT_TRUE(unit->isCompleted());
        // Pixel coordinates divided by 8 give walk tiles, so each unit must stand on walkable
        // ground.
        EXPECT_TRUE(game.isWalkable(unit->getPosition().x / 8, unit->getPosition().y / 8));
      }
    }
    EXPECT_NE(game.self()->getStartLocation(), game.enemy()->getStartLocation());
    EXPECT_TRUE(game.self()->isEnemy(game.enemy()));
    EXPECT_FALSE(game.self()->isEnemy(game.neutral()));
    // Minerals and geysers are neutral static units of the two-start map, the same for every race.
    EXPECT_EQ(game.getStaticMinerals().size(), 8u);
    EXPECT_EQ(game.getStaticGeysers().size(), 2u);
  }
}

// Traced: start gives frame 0; the Zealot spawned between frames is reported at frame 1; the kill
// and the Hydralisk turned Lurker are reported at frame 2 before onFrame; step(2) plays frames 2
// and 3; end then reports a loss at frame 3.
TEST(SimGame, FramesRunStartThenCommandsWorldEventsAndOnFrame) {
  TempDirectory dir;
  Sim::GameOptions options;
  options.workDir = dir.path().string();
  options.vision = false;  // the module hears of the enemy's units wherever they are
  Sim::SimGame game(testing_support::openMapWithTwoStarts(), options);
  auto* module = new RecordingModule;
  module->game = &game;
  game.setModule(module);
  // start delivers onStart and the first onFrame, both at frame 0, and creates the log and map
  // folders under workDir.
  game.start();
  EXPECT_EQ(game.getFrameCount(), 0);
  EXPECT_GE(game.getLatency(), 1);
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "bwapi-data/logs"));
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "bwapi-data/ZEMT"));

  // Spawning outside a step queues the create event; the module hears it during the next step.
  Sim::SimUnit* zealot = game.spawn(game.selfPlayer(), UnitTypes::Protoss_Zealot, {20, 20});
  game.step();
  game.kill(zealot);
  // The Hydralisk is retyped before the module ever saw it, so it is reported as created already a
  // Lurker and then as morphed, with no Hydralisk event at all.
  game.setType(game.spawn(game.enemyPlayer(), UnitTypes::Zerg_Hydralisk, {30, 30}),
               UnitTypes::Zerg_Lurker);
  game.step(2);
  game.end();
  EXPECT_EQ(module->calls,
            (std::vector<std::string>{"0 start", "0 frame", "1 create Protoss_Zealot", "1 frame",
                                      "2 destroy Protoss_Zealot", "2 create Zerg_Lurker",
                                      "2 morph Zerg_Lurker", "2 frame", "3 frame", "3 end loss"}));
  // Frames 0, 1, 2 and 3 were played, so four timings.
  EXPECT_EQ(game.frameClock().framesRecorded(), 4) << "one timing per frame played";
}

TEST(SimGame, UnitPointersFollowCreationOrderAndOutliveDeath) {
  Sim::SimGame game(testing_support::openMapWithTwoStarts());
  // everyUnit is in creation order, and that order must match pointer order for the comparison
  // below to mean anything.
  std::vector<Sim::SimUnit*> units = game.everyUnit();
  ASSERT_TRUE(std::is_sorted(units.begin(), units.end()));
  Sim::SimUnit* later = game.spawn(game.enemyPlayer(), UnitTypes::Terran_Marine, {10, 10});
  // A later spawn has a higher address than every earlier unit.
  EXPECT_GT(later, units.back());

  Position where = later->getPosition();
  // After the kill the object stays readable: exists is false, but type, owner and last position
  // keep their values.
  game.kill(later);
  EXPECT_FALSE(later->exists());
  EXPECT_EQ(later->getType(), UnitTypes::Terran_Marine);
  EXPECT_EQ(later->getPlayer(), game.enemy());
  EXPECT_EQ(later->getPosition(), where);
  // The dead unit leaves both the game's and the player's unit sets.
  EXPECT_EQ(game.getAllUnits().count(later), 0u);
  EXPECT_EQ(game.enemy()->getUnits().count(later), 0u);
  EXPECT_FALSE(later->rightClickPosition({100, 100})) << "a dead unit takes no order";
}

TEST(SimGame, HiddenUnitsDoNotExistUntilShownAgain) {
  Sim::SimGame game(testing_support::openMapWithTwoStarts());
  // Whichever unit the set yields first; the test holds for any of them.
  Unit* probe = *game.self()->getUnits().begin();
  game.hide(probe);
  EXPECT_FALSE(probe->exists());
  EXPECT_EQ(game.getAllUnits().count(probe), 0u);
  game.show(probe);
  EXPECT_TRUE(probe->exists());
  EXPECT_EQ(game.getAllUnits().count(probe), 1u);
}

TEST(SimGame, TheSeedChoosesStartLocationsRepeatably) {
  // Four candidate starts on a 96 x 96 grid, so a seed has real choices.
  Sim::MapData map = Sim::MapData::grid(96, 96);
  map.startLocations = {{5, 5}, {80, 5}, {5, 80}, {80, 80}};
  std::set<TilePosition> seen;
  for (unsigned seed = 1; seed <= 12; ++seed) {
    Sim::GameOptions options;
    options.seed = seed;
    // Two games with the same options must place both players identically.
    Sim::SimGame a(map, options), b(map, options);
    EXPECT_EQ(a.self()->getStartLocation(), b.self()->getStartLocation());
    EXPECT_EQ(a.enemy()->getStartLocation(), b.enemy()->getStartLocation());
    EXPECT_NE(a.self()->getStartLocation(), a.enemy()->getStartLocation());
    seen.insert(a.self()->getStartLocation());
  }
  // Over seeds 1 to 12 at least two different self starts must appear, so the seed really steers
  // the choice.
  EXPECT_GT(seen.size(), 1u);
}

TEST(SimGame, CommandsAreJudgedAtOnceAndTakeEffectNextFrame) {
  Sim::SimGame game(testing_support::openMapWithTwoStarts());
  game.start();
  Unit* probe = nullptr;
  Unit* nexus = nullptr;
  for (Unit* unit : game.self()->getUnits())
    (unit->getType().isWorker() ? probe : nexus) = unit;
  Unit* mineral = *game.getStaticMinerals().begin();

  EXPECT_TRUE(probe->rightClickPosition({300, 300}));
  // The call's result is known at once, but the order changes only when the next step applies it.
  EXPECT_EQ(probe->getOrder(), Orders::PlayerGuard) << "not before the next frame";
  game.step();
  EXPECT_EQ(probe->getOrder(), Orders::Move);
  EXPECT_EQ(probe->getTargetPosition(), Position(300, 300));

  EXPECT_TRUE(probe->rightClickUnit(mineral));
  game.step();
  EXPECT_EQ(probe->getOrder(), Orders::MoveToMinerals);
  EXPECT_EQ(probe->getTarget(), mineral);

  struct Refusal {
    const char* what;
    bool accepted;
  };
  // Every call runs while the array is initialised, in listed order, and each must be refused.
  const Refusal refusals[] = {
      {"a building told to patrol", nexus->patrol({10, 10})},
      {"a building told to attack", nexus->attackPosition({10, 10})},
      {"a Zealot without a Gateway", nexus->train(UnitTypes::Protoss_Zealot)},
      {"a Probe at a Gateway's price with 50 minerals", probe->build({20, 20}, UnitTypes::Protoss_Gateway)},
      {"a tech the Nexus cannot research", nexus->research(TechTypes::Psionic_Storm)},
      {"a neutral mineral field", mineral->rightClickPosition({10, 10})},
      {"an order to nowhere", probe->rightClickPosition(Positions::None)},
      {"a spell without the tech", probe->useTechAtPosition(TechTypes::Psionic_Storm, {10, 10})},
      {"lifting a Nexus", nexus->lift()},
  };
  for (const Refusal& r : refusals) EXPECT_FALSE(r.accepted) << r.what;
  // A Probe costs 50, so the same Nexus that refused the Zealot accepts this.
  EXPECT_TRUE(nexus->train(UnitTypes::Protoss_Probe));

  const auto& commands = game.commands();
  ASSERT_FALSE(commands.empty());
  EXPECT_EQ(commands.back().kind, Sim::CommandKind::Train);
  EXPECT_TRUE(commands.back().accepted);
  EXPECT_EQ(commands.back().unit, nexus);
  // The log stamps the frame a command was issued, not the frame it takes effect.
  EXPECT_EQ(commands.back().frame, game.getFrameCount());
}

TEST(SimGame, TheModuleOrdersOnlyItsOwnUnits) {
  struct Orderer : AIModule {
    Sim::SimGame* game;
    bool own = false, enemy = false;
    void onFrame() override {
      // Each side's last unit in set order is ordered; any unit would do.
      own = (*game->self()->getUnits().rbegin())->rightClickPosition({200, 200});
      enemy = (*game->enemy()->getUnits().rbegin())->rightClickPosition({200, 200});
    }
  };
  Sim::GameOptions options;
  options.vision = false;  // the module sees the enemy's units, and still may not order them
  Sim::SimGame game(testing_support::openMapWithTwoStarts(), options);
  auto* module = new Orderer;
  module->game = &game;
  game.setModule(module);
  game.start();
  // start runs the frame-0 onFrame, so both flags are already set.
  EXPECT_TRUE(module->own);
  EXPECT_FALSE(module->enemy);
}

TEST(SimGame, TextAndDrawingAreRecorded) {
  Sim::SimGame game(testing_support::openMapWithTwoStarts());
  game.start();
  game.printf("value %d", 7);
  game.sendText("gg");
  game.drawTextMap(1, 2, "%s", "label");
  game.drawBoxMap(0, 0, 10, 10, Colors::Blue, true);
  game.drawCircle(CoordinateType::Map, 5, 6, 20, Colors::Red);
  game.drawLineMap(1, 1, 9, 9, Colors::Green);
  // printf and sendText go to texts; the four draw calls go to drawings, in call order.
  ASSERT_EQ(game.texts().size(), 2u);
  EXPECT_EQ(game.texts()[0].text, "value 7");
  EXPECT_EQ(game.texts()[1].kind, Sim::TextKind::SendText);
  ASSERT_EQ(game.drawings().size(), 4u);
  EXPECT_EQ(game.drawings()[0].text, "label");
  EXPECT_TRUE(game.drawings()[1].solid);
  EXPECT_EQ(game.drawings()[2].radius, 20);
  EXPECT_EQ(game.drawings()[3].color, Colors::Green);
  game.step();
  // Drawings are cleared by the step, while texts are not checked here.
  EXPECT_TRUE(game.drawings().empty()) << "drawing lasts one frame";
}

TEST(SimGame, UnitsOnTileCoverABuildingsFootprint) {
  Sim::SimGame game(testing_support::openMapWithTwoStarts());
  Sim::SimUnit* gateway = game.spawn(game.selfPlayer(), UnitTypes::Protoss_Gateway, {30, 30});
  // A Gateway is 4 x 3 tiles, so at {30, 30} it covers columns 30-33 and rows 30-32; the loop also
  // checks the one-tile ring around it.
  for (int x = 29; x <= 34; ++x)
    for (int y = 29; y <= 33; ++y) {
      bool inside = x >= 30 && x < 34 && y >= 30 && y < 33;
      EXPECT_EQ(game.getUnitsOnTile(x, y).count(gateway), inside ? 1u : 0u) << x << "," << y;
    }
  EXPECT_TRUE(game.getUnitsOnTile(-1, 0).empty());
  // Out-of-map and sentinel tiles return an empty set rather than failing.
  EXPECT_TRUE(game.getUnitsOnTile(TilePositions::None.x, TilePositions::None.y).empty());
}

TEST(SimGame, PlacementAnswersOddQuestionsWithoutHarm) {
  Sim::SimGame game(testing_support::openMapWithTwoStarts());
  // A null builder asks about the site alone, as the accepted Pylon at {30, 30} shows.
  EXPECT_FALSE(game.canBuildHere(nullptr, TilePositions::None, UnitTypes::Protoss_Pylon));
  EXPECT_FALSE(game.canBuildHere(nullptr, TilePositions::Unknown, UnitTypes::Protoss_Pylon));
  EXPECT_FALSE(game.canBuildHere(nullptr, {-1, 3}, UnitTypes::Protoss_Pylon));
  // A Pylon's 2 x 2 footprint from column 63 reaches column 64, past the map edge.
  EXPECT_FALSE(game.canBuildHere(nullptr, {63, 62}, UnitTypes::Protoss_Pylon)) << "off the edge";
  EXPECT_TRUE(game.canBuildHere(nullptr, {30, 30}, UnitTypes::Protoss_Pylon));
  // No Pylon stands near {30, 30}, so the Gateway lacks power.
  EXPECT_FALSE(game.canBuildHere(nullptr, {30, 30}, UnitTypes::Protoss_Gateway)) << "no power";
  EXPECT_FALSE(game.canBuildHere(nullptr, {30, 30}, UnitTypes::None));
  EXPECT_FALSE(game.canMake(nullptr, UnitTypes::Unknown));
  EXPECT_FALSE(game.canResearch(nullptr, TechTypes::None));
  EXPECT_FALSE(game.canUpgrade(nullptr, UpgradeTypes::Unknown));
}
