// What each player sees in the simulated host: sight, the unit callbacks it raises, the views
// of the two players and of tests, and cloaked units with detectors.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/BWAPI.h"
#include "support/TestGame.h"

using namespace BWAPI;
using Sim::SimUnit;
using testing_support::EventLog;

namespace {

// An open 32 x 32 map with no starting units, started, vision on, an event log as self's
// module.
struct SightGame {
  Sim::SimGame game;
  // Kept as a pointer after the constructor hands it to the game as self's module, so tests can
  // read which callbacks self was given and in what order.
  EventLog* events = new EventLog;

  // The module is set before start(), so the log is in place from the game's first frame; vision
  // is on unless a test passes false.
  explicit SightGame(bool vision = true) : game(Sim::MapData::grid(32, 32), options(vision)) {
    game.setModule(events);
    game.start();
  }
  // Without starting units, the map holds only what each test spawns, so unit counts and sight
  // come from those units alone; the Orderer test below reuses these options with vision off.
  static Sim::GameOptions options(bool vision) {
    Sim::GameOptions o;
    o.startingUnits = false;
    o.vision = vision;
    return o;
  }
  // Places a unit for self centred on a pixel position; game.spawn, used elsewhere, takes a
  // top-left tile instead.
  SimUnit* own(UnitType type, Position centre) {
    return game.spawnAt(game.selfPlayer(), type, centre);
  }
  SimUnit* enemy(UnitType type, Position centre) {
    return game.spawnAt(game.enemyPlayer(), type, centre);
  }
  // Looks the unit up in getAllUnits, which follows the current view, so between frames this
  // answers whether self can see the unit; the set holds non-const pointers, so the const is cast
  // away for the lookup.
  bool listed(const Unit* unit) const { return game.getAllUnits().count(const_cast<Unit*>(unit)); }
  // Forwards to stepUntil; tests assert the result true, meaning done held before the frames ran
  // out.
  bool until(const std::function<bool()>& done, int frames) {
    return testing_support::stepUntil(game, done, frames);
  }
};

// A module that notes, in each of its frames, whose game it is shown and what it is shown.
struct ViewRecorder : AIModule {
  // Must be set by the test before the game starts, since onFrame reads through it.
  Game* game = nullptr;
  Player* self = nullptr;
  Player* enemy = nullptr;
  std::set<Unit*> units;
  std::vector<std::string> callbacks;
  bool orderedOwn = false, orderedOther = false;

  // Read during the module's own frame, so after a step these fields hold the view this module was
  // given, which can differ from the test's between-frame view.
  void onFrame() override {
    self = game->self();
    enemy = game->enemy();
    units = game->getAllUnits();
  }
  // Each entry pairs the callback kind with the type's name, and tests compare the whole list with
  // exact strings such as "create Protoss_Zealot".
  void onUnitCreate(Unit* u) override { callbacks.push_back("create " + u->getType().getName()); }
  void onUnitShow(Unit* u) override { callbacks.push_back("show " + u->getType().getName()); }
  void onUnitHide(Unit* u) override { callbacks.push_back("hide " + u->getType().getName()); }
};

}  // namespace

// The Probe at (300, 300) and the Marine 100 pixels to its right start well inside the Probe's
// sight, so the Marine is seen from the start.
TEST(Vision, AnEnemyLeavingSightIsHiddenAndKeepsWhereItWasLastSeen) {
  SightGame g;
  SimUnit* probe = g.own(UnitTypes::Protoss_Probe, {300, 300});  // sees, does not fight
  SimUnit* marine = g.enemy(UnitTypes::Terran_Marine, {400, 300});
  // A Stop order keeps the Marine from acting on its own until the test moves it.
  marine->order = Orders::Stop;
  EXPECT_TRUE(marine->exists());
  EXPECT_TRUE(g.listed(marine));
  EXPECT_TRUE(g.game.enemy()->getUnits().count(marine));
  // Callbacks reach the module only during a step, so one is taken before the log is read.
  g.game.step();
  EXPECT_EQ(g.events->kindsFor(marine), std::vector<std::string>{"create"})
      << "made in sight: created for self too";

  // Away at a Marine's pace: out of the Probe's eight tiles of sight within a few seconds.
  ASSERT_TRUE(marine->rightClickPosition({900, 900}));
  // Between frames the test has self's view, so exists() turns false on the first frame the Marine
  // is out of sight.
  ASSERT_TRUE(g.until([&] { return !marine->exists(); }, 200));
  // Taken just after it left sight, so the position reported now is the one from its last seen
  // frame.
  const Position lastSeen = marine->getPosition();
  g.game.step();
  EXPECT_EQ(g.events->kindsFor(marine), (std::vector<std::string>{"create", "hide"}));
  EXPECT_FALSE(g.listed(marine));
  EXPECT_FALSE(g.game.enemy()->getUnits().count(marine));
  EXPECT_FALSE(marine->isVisible());
  EXPECT_EQ(marine->getPosition(), lastSeen) << "where it was last seen, not where it is";
  // x and y hold where the Marine really is, which has moved on since it was last seen.
  EXPECT_NE(marine->getPosition(), Position(int(marine->x), int(marine->y)));
  EXPECT_EQ(marine->getType(), UnitTypes::Terran_Marine);
  EXPECT_EQ(marine->getPlayer(), g.game.enemy());
  // Last seen at most a tile beyond the Probe's sight range from the Probe.
  EXPECT_LE(probe->getDistanceToPosition(lastSeen), UnitTypes::Protoss_Probe.sightRange() + 32)
      << "at the edge of sight";

  // Tiles: the Probe's own is visible; the Marine's now is neither visible nor explored.
  EXPECT_TRUE(g.game.isVisible(probe->getTilePosition().x, probe->getTilePosition().y));
  // The Marine's true tile, near (28, 28) on its way to (900, 900), was never within the Probe's
  // sight, so it is neither visible nor explored.
  EXPECT_FALSE(g.game.isVisible(int(marine->x) / 32, int(marine->y) / 32));
  EXPECT_FALSE(g.game.isExplored(int(marine->x) / 32, int(marine->y) / 32));
  // A tile off the map reads as not visible.
  EXPECT_FALSE(g.game.isVisible(-1, 0));

  // Back in sight: shown again where it is.
  ASSERT_TRUE(marine->rightClickPosition({420, 300}));
  // Up to 400 frames for the walk back from near (900, 900) into sight.
  ASSERT_TRUE(g.until([&] { return marine->exists(); }, 400));
  g.game.step();
  EXPECT_EQ(g.events->kindsFor(marine), (std::vector<std::string>{"create", "hide", "show"}));
  EXPECT_TRUE(g.listed(marine));
  EXPECT_EQ(marine->getPosition(), Position(int(marine->x), int(marine->y)));
}

// Tile (25, 25) is far out of the Probe's sight at (100, 100), so it starts unexplored.
TEST(Vision, TilesOnceSeenStayExplored) {
  SightGame g;
  SimUnit* probe = g.own(UnitTypes::Protoss_Probe, {100, 100});
  const TilePosition far(25, 25);
  EXPECT_FALSE(g.game.isExplored(far.x, far.y));
  // Aims at the tile's centre pixel, (816, 816).
  ASSERT_TRUE(probe->rightClickPosition(Position(far) + Position(16, 16)));
  ASSERT_TRUE(g.until([&] { return g.game.isVisible(far.x, far.y); }, 600));
  ASSERT_TRUE(probe->rightClickPosition({100, 100}));
  // Once the Probe walks back, the tile stops being visible but stays explored.
  ASSERT_TRUE(g.until([&] { return !g.game.isVisible(far.x, far.y); }, 600));
  EXPECT_TRUE(g.game.isExplored(far.x, far.y));
}

// The two starts are far apart, so neither player's sight reaches the other's units at the start.
TEST(Vision, EachPlayerSeesItsOwnUnitsAndTheNeutralOnesButNotTheOthersFarAway) {
  Sim::SimGame game(testing_support::openMapWithTwoStarts());
  // Counts the units in the current view that belong to a player; the view changes with each
  // ViewAs below.
  auto unitsOf = [&](const Player* player) {
    std::size_t count = 0;
    for (Unit* unit : game.getAllUnits()) count += unit->getPlayer() == player;
    return count;
  };
  // Between frames: the bot's view.
  EXPECT_EQ(game.self(), game.selfPlayer());
  // Between frames game.self() is the bot's own player.
  EXPECT_EQ(unitsOf(game.self()), 5u) << "its Nexus and four Probes";
  EXPECT_EQ(unitsOf(game.enemy()), 0u);
  EXPECT_TRUE(game.enemy()->getUnits().empty());
  EXPECT_EQ(unitsOf(game.neutral()), 10u) << "every mineral field and geyser";
  {
    // While this object lives, self and enemy trade places and every query answers as the enemy
    // sees the game; the neutral resources are seen the same way.
    Sim::SimGame::ViewAs enemyView(game, game.enemyPlayer());
    EXPECT_EQ(game.self(), game.enemyPlayer());
    EXPECT_EQ(game.enemy(), game.selfPlayer());
    EXPECT_EQ(unitsOf(game.self()), 5u);
    EXPECT_EQ(unitsOf(game.enemy()), 0u);
    EXPECT_EQ(unitsOf(game.neutral()), 10u);
  }
  {
    // A null player gives the world's view: 5 + 5 units of the two players and 10 resources make
    // the 20.
    Sim::SimGame::ViewAs everything(game, nullptr);
    EXPECT_EQ(game.getAllUnits().size(), 20u);
    EXPECT_EQ(game.enemyPlayer()->getUnits().size(), 5u);
  }
  // Leaving the scopes above puts the bot's view back.
  EXPECT_EQ(game.self(), game.selfPlayer()) << "the view before comes back";
}

TEST(Vision, AModuleInTheEnemysSlotIsShownTheGameAsTheEnemySeesIt) {
  Sim::SimGame game(testing_support::openMapWithTwoStarts());
  auto* bot = new ViewRecorder;
  auto* opponent = new ViewRecorder;
  // Both recorders read the same game; which player each is shown depends only on the slot it was
  // set in.
  bot->game = opponent->game = &game;
  game.setModule(bot);
  game.setEnemyModule(opponent);
  game.start();
  EXPECT_EQ(bot->self, game.selfPlayer());
  EXPECT_EQ(opponent->self, game.enemyPlayer());
  EXPECT_EQ(opponent->enemy, game.selfPlayer());
  // The bot's units stand at the far start, out of the enemy's sight.
  for (Unit* unit : opponent->units) {
    EXPECT_NE(unit->getPlayer(), game.selfPlayer());
  }
  // 5 own units plus the 10 resources, none of self's.
  EXPECT_EQ(opponent->units.size(), 15u) << "its five units and the ten resources";

  // A Zealot of the enemy's, made between frames, is announced to the enemy's module only.
  Sim::SimUnit* zealot = game.spawn(game.enemyPlayer(), UnitTypes::Protoss_Zealot,
                                    game.enemyPlayer()->startLocation + TilePosition(0, 4));
  // During this step the opponent's module is told of the Zealot; self's bot is told nothing
  // because its units cannot see that start.
  game.step();
  EXPECT_EQ(opponent->callbacks, std::vector<std::string>{"create Protoss_Zealot"});
  EXPECT_TRUE(bot->callbacks.empty());
  // units was filled in onFrame during the step, so each set holds what its module was shown then.
  EXPECT_TRUE(opponent->units.count(zealot));
  EXPECT_FALSE(bot->units.count(zealot));
}

TEST(Vision, AModuleOrdersOnlyItsOwnPlayersUnits) {
  // Issues both orders once, in the frame whose count is 1, and records whether each was accepted.
  struct Orderer : AIModule {
    Game* game = nullptr;
    Unit* own = nullptr;
    Unit* other = nullptr;
    bool ownAccepted = false, otherAccepted = false;
    void onFrame() override {
      if (game->getFrameCount() != 1) return;
      ownAccepted = own->rightClickPosition({300, 300});
      otherAccepted = other->rightClickPosition({300, 300});
    }
  };
  // Vision is off so every unit is seen and only ownership can decide whether an order is
  // accepted.
  Sim::SimGame game(Sim::MapData::grid(32, 32), SightGame::options(false));
  auto* opponent = new Orderer;
  opponent->game = &game;
  // Spawned before start(); the Marine is the enemy's own, the Zealot belongs to self.
  opponent->own = game.spawnAt(game.enemyPlayer(), UnitTypes::Terran_Marine, {100, 100});
  opponent->other = game.spawnAt(game.selfPlayer(), UnitTypes::Protoss_Zealot, {140, 100});
  game.setEnemyModule(opponent);
  game.start();
  game.step();
  EXPECT_TRUE(opponent->ownAccepted);
  EXPECT_FALSE(opponent->otherAccepted);
}

// An order given between frames to the enemy's Marine is checked against what the enemy sees, not
// against self's view.
TEST(Vision, CommandsBetweenFramesAreJudgedAsTheUnitsOwnerSeesTheGame) {
  SightGame g;
  SimUnit* marine = g.enemy(UnitTypes::Terran_Marine, {100, 100});
  // Near: 100 pixels from the Marine, within its sight; far, at (900, 900), is beyond it.
  SimUnit* near = g.own(UnitTypes::Protoss_Probe, {200, 100});
  SimUnit* far = g.own(UnitTypes::Protoss_Probe, {900, 900});
  EXPECT_FALSE(marine->attackUnit(far)) << "the enemy does not see it";
  EXPECT_TRUE(marine->attackUnit(near));
}

TEST(Vision, AUnitInsideItsProducerIsSeenOnlyByItsOwner) {
  SightGame g;
  // A Probe of self's near the Barracks, so self sees the building itself.
  g.own(UnitTypes::Protoss_Probe, {300, 420});
  SimUnit* barracks = g.game.spawn(g.game.enemyPlayer(), UnitTypes::Terran_Barracks, {10, 8});
  g.game.spawn(g.game.enemyPlayer(), UnitTypes::Terran_Supply_Depot, {20, 20});
  // Just enough for one Marine.
  g.game.enemyPlayer()->mineralCount = 50;
  ASSERT_TRUE(barracks->train(UnitTypes::Terran_Marine));
  g.game.step();
  // While training, the Barracks' buildUnit points at the trainee; simUnit gives its simulated
  // unit.
  SimUnit* trainee = g.game.simUnit(barracks->buildUnit);
  ASSERT_NE(trainee, nullptr);
  EXPECT_TRUE(barracks->exists());
  // Self sees the Barracks but not the Marine inside it, and no create callback reached self for
  // it.
  EXPECT_FALSE(trainee->exists());
  EXPECT_EQ(g.events->count("create", trainee), 0);
  // From the owner's view the trainee exists.
  Sim::SimGame::ViewAs enemyView(g.game, g.game.enemyPlayer());
  EXPECT_TRUE(trainee->exists());
}

TEST(Vision, WithVisionOffEveryPlayerSeesEveryUnit) {
  // With vision off, even a unit far off at (900, 900) and a cloaked Dark Templar exist to self,
  // and every tile reads visible and explored.
  SightGame g(false);
  SimUnit* marine = g.enemy(UnitTypes::Terran_Marine, {900, 900});
  SimUnit* templar = g.enemy(UnitTypes::Protoss_Dark_Templar, {800, 900});
  EXPECT_TRUE(marine->exists());
  EXPECT_TRUE(templar->exists());
  EXPECT_TRUE(g.game.isVisible(31, 31));
  EXPECT_TRUE(g.game.isExplored(31, 31));
  g.game.step();
  EXPECT_EQ(g.events->count("create", marine), 1);
}

// --- Cloaking -----------------------------------------------------------------------------------

TEST(Cloaking, ADarkTemplarIsUnseenAndUntargetableUntilADetectorComes) {
  SightGame g;
  std::vector<SimUnit*> zealots;
  // Three Zealots stacked 20 pixels apart at x 300, beside the Templar at (330, 300).
  for (int i = 0; i < 3; ++i)
    zealots.push_back(g.own(UnitTypes::Protoss_Zealot, {300, 280 + 20 * i}));
  SimUnit* templar = g.enemy(UnitTypes::Protoss_Dark_Templar, {330, 300});
  // A Dark Templar is cloaked from the moment it is made; with no detector of self's near, self
  // does not see it and cannot order an attack on it.
  EXPECT_TRUE(templar->isCloaked());
  EXPECT_FALSE(templar->exists());
  EXPECT_FALSE(g.listed(templar));
  EXPECT_FALSE(zealots[0]->attackUnit(templar));
  // It cuts into the Zealots, which cannot answer.
  auto strength = [&] {
    int total = 0;
    for (SimUnit* zealot : zealots) total += zealot->hitPoints + zealot->shields;
    return total;
  };
  // 3 * 160 is the three Zealots' full hit points plus shields, so this waits for the Templar's
  // first hit.
  ASSERT_TRUE(g.until([&] { return strength() < 3 * 160; }, 100));
  g.game.step(20);
  // Even after 20 more frames of being hit, no Zealot has picked the Templar as a target.
  for (SimUnit* zealot : zealots) EXPECT_EQ(zealot->getTarget(), nullptr);
  {
    // From its owner's view the Templar is still not detected.
    Sim::SimGame::ViewAs enemyView(g.game, g.game.enemyPlayer());
    EXPECT_FALSE(templar->isDetected());
  }

  // An Observer is a detector; spawned between frames, it detects the Templar without a step.
  SimUnit* observer = g.own(UnitTypes::Protoss_Observer, {300, 250});
  EXPECT_TRUE(observer->isCloaked());
  EXPECT_TRUE(observer->exists()) << "its owner sees it";
  EXPECT_TRUE(templar->exists());
  EXPECT_TRUE(templar->isDetected());
  EXPECT_TRUE(g.listed(templar));
  for (SimUnit* zealot : zealots)
    if (zealot->alive) {
      EXPECT_TRUE(zealot->attackUnit(templar));
    }
  ASSERT_TRUE(g.until([&] { return !templar->alive; }, 400));
  g.game.step();
  // No create for self: the Templar was never seen when made, so the first callback self gets is
  // show.
  EXPECT_EQ(g.events->kindsFor(templar), (std::vector<std::string>{"show", "destroy"}));
  EXPECT_EQ(g.game.enemyPlayer()->unitsLost, 1);
}

TEST(Cloaking, AnEnemyObserverIsSeenOnlyNearADetector) {
  SightGame g;
  // The Dragoon gives self sight of the Observer's spot 60 pixels away, so only cloaking keeps it
  // hidden.
  g.own(UnitTypes::Protoss_Dragoon, {300, 300});
  SimUnit* observer = g.enemy(UnitTypes::Protoss_Observer, {360, 300});
  EXPECT_FALSE(observer->exists());
  // A cannon at tile (11, 7) with a Pylon two tiles right to power it.
  SimUnit* cannon = g.game.spawn(g.game.selfPlayer(), UnitTypes::Protoss_Photon_Cannon, {11, 7});
  g.game.spawn(g.game.selfPlayer(), UnitTypes::Protoss_Pylon, {13, 7});
  EXPECT_TRUE(observer->exists()) << "the Photon Cannon detects it";
  g.game.kill(cannon);
  EXPECT_FALSE(observer->exists());
}

TEST(Cloaking, APhotonCannonDetectsWithinSevenTilesOfItsBox) {
  // Observers of the enemy at 220 and 230 pixels from the cannon's box (detection reaches 224);
  // an Observer's box reaches 16 pixels left of its centre.
  for (auto [gapPx, detected] : {std::pair{220, true}, std::pair{230, false}}) {
    SCOPED_TRACE(gapPx);
    SightGame g;
    SimUnit* cannon = g.game.spawn(g.game.selfPlayer(), UnitTypes::Protoss_Photon_Cannon, {8, 8});
    g.game.spawn(g.game.selfPlayer(), UnitTypes::Protoss_Pylon, {8, 10});
    SimUnit* observer =
        g.enemy(UnitTypes::Protoss_Observer, Position(cannon->right() + 1 + gapPx + 16, int(cannon->y)));
    // Something of self's stands beside it, so sight is not the question.
    g.own(UnitTypes::Protoss_Zealot, Position(int(observer->x), int(observer->y) + 30));
    EXPECT_EQ(observer->exists(), detected);
  }
}

TEST(Cloaking, AnUnpoweredOrUnfinishedDetectorDetectsNothing) {
  SightGame g;
  g.own(UnitTypes::Protoss_Zealot, {300, 300});
  SimUnit* observer = g.enemy(UnitTypes::Protoss_Observer, {360, 300});
  SimUnit* cannon = g.game.spawn(g.game.selfPlayer(), UnitTypes::Protoss_Photon_Cannon, {11, 7});
  // The cannon is finished but has no Pylon in reach.
  EXPECT_FALSE(observer->exists()) << "no Pylon powers the cannon";
  SimUnit* pylon = g.game.spawn(g.game.selfPlayer(), UnitTypes::Protoss_Pylon, {13, 7});
  EXPECT_TRUE(observer->exists());
  g.game.kill(pylon);
  // Checked after a step with the Pylon dead; the cannon is killed and replaced below, so the next
  // case starts without it.
  g.game.step();
  EXPECT_FALSE(observer->exists());
  g.game.kill(cannon);
  g.game.spawn(g.game.selfPlayer(), UnitTypes::Protoss_Pylon, {13, 7});
  SimUnit* unfinished = g.game.spawn(g.game.selfPlayer(), UnitTypes::Protoss_Photon_Cannon, {11, 7});
  // Marked unfinished with 500 frames left, so the single step below cannot finish it.
  unfinished->completed = false;
  unfinished->remainingBuildFrames = 500;
  g.game.step();
  EXPECT_FALSE(observer->exists()) << "an unfinished cannon detects nothing";
}

TEST(Cloaking, AnArbiterCloaksTheUnitsAroundIt) {
  SightGame g;
  // The near Zealot is 100 pixels further out along x and the far one 200 further along y, from
  // the same offset; the field reaches one and not the other.
  SimUnit* arbiter = g.enemy(UnitTypes::Protoss_Arbiter, {500, 500});
  SimUnit* near = g.enemy(UnitTypes::Protoss_Zealot, {500 + 27 + 100, 500});
  SimUnit* far = g.enemy(UnitTypes::Protoss_Zealot, {500, 500 + 27 + 200});
  // The Dragoon sees both Zealots, so only cloaking decides which exist.
  SimUnit* dragoon = g.own(UnitTypes::Protoss_Dragoon, {600, 620});
  g.game.step();
  EXPECT_TRUE(near->isCloaked());
  EXPECT_FALSE(far->isCloaked());
  EXPECT_FALSE(arbiter->isCloaked()) << "not itself";
  EXPECT_FALSE(near->exists());
  // A cloaked unit with no detector near cannot be ordered as a target.
  EXPECT_FALSE(dragoon->attackUnit(near));
  EXPECT_TRUE(far->exists());
  // The field goes with the Arbiter.
  g.game.kill(arbiter);
  // A step is needed after the kill before the Zealot loses its cloak.
  g.game.step();
  EXPECT_FALSE(near->isCloaked());
  EXPECT_TRUE(near->exists());
}

TEST(Cloaking, AnArbitersFieldCloaksOnlyItsOwnersUnitsAndOnlyOnceTheArbiterIsFinished) {
  struct Case {
    const char* what;
    bool arbiterFinished;
    bool ownersUnit;  // the unit beside it is the Arbiter's owner's, else the other player's
    UnitType type;
    bool cloaked;
  };
  const Case cases[] = {
      {"its owner's Zealot", true, true, UnitTypes::Protoss_Zealot, true},
      {"the other player's Zealot", true, false, UnitTypes::Protoss_Zealot, false},
      {"its owner's Pylon", true, true, UnitTypes::Protoss_Pylon, false},
      {"its owner's Zealot beside an unfinished Arbiter", false, true, UnitTypes::Protoss_Zealot,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SightGame g;
    SimUnit* arbiter = g.enemy(UnitTypes::Protoss_Arbiter, {500, 500});
    // Set directly, so one case can test an Arbiter still under construction.
    arbiter->completed = c.arbiterFinished;
    Sim::SimPlayer* owner = c.ownersUnit ? g.game.enemyPlayer() : g.game.selfPlayer();
    // Within a tile of the Arbiter's box, well inside the field.
    SimUnit* unit = c.type.isBuilding()
                        ? g.game.spawn(owner, c.type, TilePosition(arbiter->right() / 32 + 1, 15))
                        : g.game.spawnAt(owner, c.type, {arbiter->right() + 30, 500});
    // Guards the case set-up: the unit must stand within a tile of the Arbiter.
    ASSERT_LE(unit->getDistanceToUnit(arbiter), 32);
    g.game.step();
    EXPECT_EQ(unit->isCloaked(), c.cloaked);
  }
}

TEST(Vision, SightIsMeasuredFromTheCentreTileOnly) {
  // A Nexus on tiles 10-13 x 10-12 sees from its centre's tile (12, 11), 11 tiles each way.
  SightGame g;
  // A 4 x 3 Nexus at (10, 10) has its centre in tile (12, 11), so its 11 tiles of sight reach x 1
  // to 23 and y up to 22 along those lines.
  g.game.spawn(g.game.selfPlayer(), UnitTypes::Protoss_Nexus, {10, 10});
  g.game.step();
  EXPECT_TRUE(g.game.isVisible(23, 11));
  EXPECT_FALSE(g.game.isVisible(24, 11));
  EXPECT_TRUE(g.game.isVisible(1, 11));
  // From the left edge at tile 10 the reach would include tile 0, so this shows the centre tile is
  // used.
  EXPECT_FALSE(g.game.isVisible(0, 11)) << "not from its left edge";
  EXPECT_TRUE(g.game.isVisible(12, 22));
  EXPECT_FALSE(g.game.isVisible(12, 23));
  // Diagonals use true distance: 8 and 8 tiles give sqrt(128), about 11.3, beyond 11.
  EXPECT_FALSE(g.game.isVisible(20, 19)) << "8 and 8 tiles: 11.3 tiles off";
}

TEST(Vision, PlacementCountsOnlyTheUnitsThePlayerSees) {
  SightGame g;
  SimUnit* probe = g.own(UnitTypes::Protoss_Probe, {100, 100});
  // An enemy Zealot on the Pylon's site, far out of self's sight.
  g.enemy(UnitTypes::Protoss_Zealot, {20 * 32 + 32, 20 * 32 + 32});
  // Self cannot see the Zealot from (100, 100), so placement ignores it.
  EXPECT_TRUE(g.game.canBuildHere(probe, {20, 20}, UnitTypes::Protoss_Pylon));
  {
    Sim::SimGame::ViewAs world(g.game, nullptr);
    EXPECT_FALSE(g.game.canBuildHere(probe, {20, 20}, UnitTypes::Protoss_Pylon))
        << "the world's view counts it";
  }
  // In sight, it stands in the way.
  g.own(UnitTypes::Protoss_Observer, {20 * 32, 17 * 32});
  EXPECT_FALSE(g.game.canBuildHere(probe, {20, 20}, UnitTypes::Protoss_Pylon));
}
