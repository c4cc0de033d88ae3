// The defense manager with the frontier tracker and a bid engine in the simulated game on
// the open 64 x 64 map, over hand-made terrain.

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "arbitrator/BidEngine.h"
#include "host/BWAPI.h"
#include "managers/DefenseManager.h"
#include "managers/FrontierTracker.h"
#include "module/Library.h"
#include "module/Orvandel.h"
#include "sim/SimGame.h"
#include "sim/SimUnit.h"
#include "support/BidQueries.h"
#include "support/HandMadeTerrain.h"
#include "support/TestGame.h"
#include "terrain/BaseLocation.h"
#include "terrain/Chokepoint.h"
#include "terrain/Terrain.h"
#include "util/TheGame.h"

namespace {

using BWAPI::Position;
using BWAPI::Unit;
using testing_support::HandMadeTerrain;
namespace UnitTypes = BWAPI::UnitTypes;

// Bids on the units it is told to take and accepts them.
class Taker : public Arbitrator::UnitController {
public:
  explicit Taker(Arbitrator::BidEngine* engine) : engine(engine) {}
  void onOffer(std::set<Unit*> units) override {
    for (Unit* unit : units) engine->accept(this, unit);
  }
  void onRevoke(Unit*, double) override {}
  std::string getName() const override { return "Taker"; }
  void update() override {}

  Arbitrator::BidEngine* engine;
};

// The open map (self Protoss at the top-left start, its Nexus at tile (4, 6)) with hand-made
// terrain:
//
//   Home -c1- Top       c1 centre (600, 200)
//   Home -c2- Left      c2 centre (200, 600)
//   Home -c3- Middle    c3 centre (650, 650)
//   Middle -c4- Far     c4 centre (1250, 1250)
//
// Base locations: home in Home, mid in Middle. The frontier starts without own bases (no
// border); ownAt() gives it some. Frames run as the module runs them: the frontier, the
// offers, then the defense manager (its bids are offered in the next frame).
class DefenseTest : public ::testing::Test {
protected:
  DefenseTest() : game(testing_support::openMapWithTwoStarts(), options()), terrain(64, 64) {
    theGame = &game;
    game.start();
    homeRegion = terrain.region();
    topRegion = terrain.region();
    leftRegion = terrain.region();
    middleRegion = terrain.region();
    farRegion = terrain.region();
    c1 = terrain.chokepoint(homeRegion, topRegion, {600, 100}, {600, 300});
    c2 = terrain.chokepoint(homeRegion, leftRegion, {100, 600}, {300, 600});
    c3 = terrain.chokepoint(homeRegion, middleRegion, {600, 600}, {700, 700});
    c4 = terrain.chokepoint(middleRegion, farRegion, {1200, 1200}, {1300, 1300});
    home = terrain.baseLocation({4, 6}, homeRegion);
    mid = terrain.baseLocation({24, 24}, middleRegion);
    HandMadeTerrain::assignTilesToNearestBase();
    defense.frontier = &frontier;
  }

  static Sim::GameOptions options() {
    Sim::GameOptions options;
    options.selfStart = 0;
    options.enemyStart = 1;
    return options;
  }

  // The own bases of the frontier become these, and it recomputes.
  void ownAt(std::set<ZEMT::BaseLocation*> bases) {
    frontier.ownBases = std::move(bases);
    frontier.recompute();
  }

  void frame(bool defenseRuns = true) {
    game.step();
    frontier.update();
    engine.update();
    if (defenseRuns) defense.update();
  }
  void frames(int count) {
    for (int i = 0; i < count; ++i) frame();
  }

  Unit* ownUnit(BWAPI::UnitType type, BWAPI::TilePosition tile = {10, 10}) {
    Unit* unit = game.spawn(game.selfPlayer(), type, tile);
    EXPECT_NE(unit, nullptr);
    return unit;
  }
  std::vector<Unit*> zealots(int count) {
    std::vector<Unit*> units;
    for (int i = 0; i < count; ++i)
      units.push_back(ownUnit(UnitTypes::Protoss_Zealot, {8 + i, 12}));
    return units;
  }

  double bidOf(Unit* unit) const { return testing_support::bidOf(engine, &defense, unit); }
  // The attack-move positions the unit was given, in order.
  std::vector<Position> posts(const Unit* unit) const {
    std::vector<Position> out;
    for (const Sim::CommandRecord& c : game.commands())
      if (c.unit == unit && c.kind == Sim::CommandKind::AttackPosition) out.push_back(c.position);
    return out;
  }
  int attackCommands() const {
    int count = 0;
    for (const Sim::CommandRecord& c : game.commands())
      if (c.kind == Sim::CommandKind::AttackPosition) ++count;
    return count;
  }

  Sim::SimGame game;
  HandMadeTerrain terrain;
  Arbitrator::BidEngine engine;
  FrontierTracker frontier;
  DefenseManager defense{&engine};
  ZEMT::RegionImpl *homeRegion, *topRegion, *leftRegion, *middleRegion, *farRegion;
  ZEMT::ChokepointImpl *c1, *c2, *c3, *c4;
  ZEMT::BaseLocationImpl *home, *mid;
};

}  // namespace

TEST_F(DefenseTest, IsNamedForTheBidOverlay) {
  EXPECT_EQ(defense.getName(), "Defense Manager");
  EXPECT_EQ(defense.getShortName(), "Def");
  EXPECT_TRUE(defense.defenders.empty());
}

TEST_F(DefenseTest, BidsTwentyOnCompletedOwnUnitsThatAreNeitherWorkersBuildingsEggsNorLarvae) {
  struct Case {
    const char* name;
    BWAPI::UnitType type;
    bool completed;
    bool own;
    bool bid;
  };
  const std::vector<Case> cases = {
      {"Zealot", UnitTypes::Protoss_Zealot, true, true, true},
      {"Dragoon", UnitTypes::Protoss_Dragoon, true, true, true},
      {"Observer (no weapon)", UnitTypes::Protoss_Observer, true, true, true},
      {"Overlord (no weapon)", UnitTypes::Zerg_Overlord, true, true, true},
      {"Zealot in training", UnitTypes::Protoss_Zealot, false, true, false},
      {"enemy Zealot", UnitTypes::Protoss_Zealot, true, false, false},
      {"Probe", UnitTypes::Protoss_Probe, true, true, false},
      {"Pylon", UnitTypes::Protoss_Pylon, true, true, false},
      {"Zerg Egg", UnitTypes::Zerg_Egg, true, true, false},
      {"Zerg Larva", UnitTypes::Zerg_Larva, true, true, false},
  };
  std::vector<std::pair<const Case*, Sim::SimUnit*>> units;
  int tileX = 20;
  for (const Case& c : cases) {
    Sim::SimUnit* unit =
        game.spawn(c.own ? game.selfPlayer() : game.enemyPlayer(), c.type, {tileX, 30});
    ASSERT_NE(unit, nullptr) << c.name;
    unit->completed = c.completed;
    units.push_back({&c, unit});
    tileX += 3;
  }
  defense.update();
  for (const auto& [c, unit] : units)
    EXPECT_EQ(bidOf(unit), c->bid ? DefenseManager::kDefenderBid : -1.0) << c->name;
  // The own Nexus and Probes of the start are no candidates either.
  for (Unit* unit : game.selfPlayer()->getUnits())
    if (unit->getType().isWorker() || unit->getType().isBuilding()) {
      EXPECT_EQ(bidOf(unit), -1.0);
    }
}

TEST_F(DefenseTest, OfferedUnitsAreAllAcceptedAndKeptWithoutOrdersWhileThereIsNoBorder) {
  const std::vector<Unit*> units = zealots(3);
  frames(3);
  ASSERT_TRUE(frontier.ownBorderChokepoints().empty());
  EXPECT_EQ(defense.defenders.size(), 3u);
  for (Unit* unit : units) EXPECT_EQ(defense.defenders.at(unit), DefenseManager::kUnposted);
  EXPECT_EQ(attackCommands(), 0);
}

TEST_F(DefenseTest, WithoutAFrontierNobodyIsPosted) {
  defense.frontier = nullptr;
  zealots(2);
  frames(3);
  EXPECT_EQ(defense.defenders.size(), 2u);
  EXPECT_EQ(attackCommands(), 0);
}

TEST_F(DefenseTest, ABorderChangeSpreadsEveryDefenderOverTheChokepointsInTurn) {
  const std::vector<Unit*> units = zealots(5);
  frames(2);
  ASSERT_EQ(defense.defenders.size(), 5u);

  ownAt({home});
  ASSERT_EQ(frontier.ownBorderChokepoints(), (std::set<ZEMT::Chokepoint*>{c1, c2, c3}));
  frame();
  EXPECT_EQ(defense.chokepointList(), (std::vector<ZEMT::Chokepoint*>{c1, c2, c3}));
  const std::vector<Position> wanted = {c1->getCenter(), c2->getCenter(), c3->getCenter(),
                                        c1->getCenter(), c2->getCenter()};
  for (std::size_t i = 0; i < units.size(); ++i) {
    EXPECT_EQ(posts(units[i]), std::vector<Position>{wanted[i]}) << "defender " << i;
    EXPECT_EQ(defense.defenders.at(units[i]), DefenseManager::kPosted);
  }
  // Posted once: no further orders while nothing changes.
  frames(3);
  EXPECT_EQ(attackCommands(), 5);
}

TEST_F(DefenseTest, ADefenderAcceptedLaterGoesToTheFirstChokepointWhateverTheOthersHold) {
  ownAt({home});
  zealots(4);
  frames(3);
  ASSERT_EQ(attackCommands(), 4);
  // Two more, one after the other: each starts the turn again at the first.
  Unit* late = ownUnit(UnitTypes::Protoss_Dragoon);
  frames(3);
  Unit* later = ownUnit(UnitTypes::Protoss_Dragoon);
  frames(3);
  EXPECT_EQ(posts(late), std::vector<Position>{c1->getCenter()});
  EXPECT_EQ(posts(later), std::vector<Position>{c1->getCenter()});
  EXPECT_EQ(attackCommands(), 6);
}

TEST_F(DefenseTest, EveryDefenderIsPostedAnewWhenTheBorderChanges) {
  ownAt({home});
  const std::vector<Unit*> units = zealots(3);
  frames(3);
  // Middle becomes own: c3 lies between own regions now, c4 leads out of Middle.
  ownAt({home, mid});
  ASSERT_EQ(frontier.ownBorderChokepoints(), (std::set<ZEMT::Chokepoint*>{c1, c2, c4}));
  frame();
  EXPECT_EQ(posts(units[0]).back(), c1->getCenter());
  EXPECT_EQ(posts(units[1]).back(), c2->getCenter());
  EXPECT_EQ(posts(units[2]).back(), c4->getCenter());
  for (Unit* unit : units) EXPECT_EQ(posts(unit).size(), 2u);

  // The border gone: nobody is ordered, and the defenders keep their flags.
  ownAt({});
  frames(2);
  EXPECT_TRUE(defense.chokepointList().empty());
  EXPECT_EQ(attackCommands(), 6);
  for (Unit* unit : units) EXPECT_EQ(defense.defenders.at(unit), DefenseManager::kPosted);
}

TEST_F(DefenseTest, PostedDefendersWalkToTheirChokepoints) {
  ownAt({home});
  const std::vector<Unit*> units = zealots(3);
  const std::vector<ZEMT::ChokepointImpl*> posts = {c1, c2, c3};
  frames(200);  // about 600 pixels at 4 a frame
  for (std::size_t i = 0; i < units.size(); ++i)
    EXPECT_LT(units[i]->getPosition().getDistance(posts[i]->getCenter()), 32.0) << "defender " << i;
}

TEST_F(DefenseTest, ADefenderOutbidByAnotherManagerLeavesTheDefenders) {
  const std::vector<Unit*> units = zealots(2);
  frames(2);
  Taker taker(&engine);
  engine.setBid(&taker, units[0], 50.0);
  frame();
  EXPECT_EQ(defense.defenders.count(units[0]), 0u);
  EXPECT_EQ(defense.defenders.count(units[1]), 1u);
}

TEST_F(DefenseTest, WhileNotUpdatedItKeepsItsDefendersButBidsAndOrdersNothing) {
  ownAt({home});
  const std::vector<Unit*> units = zealots(2);
  frames(3);
  const int ordered = attackCommands();
  // An attack is under way: the module stops updating the manager.
  Unit* newcomer = ownUnit(UnitTypes::Protoss_Zealot);
  ownAt({home, mid});
  for (int i = 0; i < 5; ++i) frame(false);
  EXPECT_EQ(defense.defenders.size(), 2u);
  for (Unit* unit : units) EXPECT_EQ(bidOf(unit), DefenseManager::kDefenderBid);
  EXPECT_EQ(bidOf(newcomer), -1.0);
  EXPECT_EQ(attackCommands(), ordered);
}

TEST_F(DefenseTest, ADestroyedDefenderIsForgottenAndTheOthersKeepTheirPosts) {
  ownAt({home});
  const std::vector<Unit*> units = zealots(3);
  frames(3);
  // As the module does: the engine first, then the defenders.
  game.kill(units[1]);
  engine.onRemoveObject(units[1]);
  defense.defenders.erase(units[1]);
  frames(3);
  EXPECT_EQ(defense.defenders.size(), 2u);
  EXPECT_EQ(defense.defenders.count(units[1]), 0u);
  EXPECT_EQ(attackCommands(), 3);
  // A later change posts only the living.
  ownAt({home, mid});
  frame();
  EXPECT_EQ(posts(units[0]).back(), c1->getCenter());
  EXPECT_EQ(posts(units[2]).back(), c2->getCenter());
  EXPECT_EQ(posts(units[1]).size(), 1u);
}

namespace {

// The bot in a simulated game on the map, self Protoss at its first start location against
// Terran at the given one, in its own directory.
struct BotGame {
  testing_support::TempDirectory directory;
  Sim::SimGame game;

  BotGame(Sim::MapData map, int enemyStart) : game(std::move(map), options(directory, enemyStart)) {
    game.setModule(newAIModule(&game));
    game.start();
  }
  static Sim::GameOptions options(const testing_support::TempDirectory& directory, int enemyStart) {
    Sim::GameOptions options;
    options.selfStart = 0;
    options.enemyStart = enemyStart;
    options.workDir = directory.path().string();
    return options;
  }
  Orvandel& bot() const { return *static_cast<Orvandel*>(game.module()); }
};

// The attack-move positions the unit was given, in order.
std::vector<Position> ordersOf(const Sim::SimGame& game, const Unit* unit) {
  std::vector<Position> out;
  for (const Sim::CommandRecord& c : game.commands())
    if (c.unit == unit && c.kind == Sim::CommandKind::AttackPosition) out.push_back(c.position);
  return out;
}

}  // namespace

TEST(DefenseManagerInTheBot, IsWiredToTheFrontierHoldsACombatUnitAndForgetsItWhenItDies) {
  BotGame g(testing_support::openMapWithTwoStarts(), 1);
  Sim::SimGame& game = g.game;
  Orvandel& bot = g.bot();
  DefenseManager* defense = bot.getDefenseManager();
  ASSERT_NE(defense, nullptr);
  EXPECT_EQ(defense->frontier, bot.getFrontierTracker());

  Unit* zealot = game.spawn(game.selfPlayer(), UnitTypes::Protoss_Zealot, {12, 12});
  // The manager runs after this frame's offers: its bid waits for the next frame's pass.
  game.step();
  EXPECT_EQ(bot.bidEngine().getAllBidders(zealot),
            (std::list<std::pair<Arbitrator::UnitController*, double>>{
                {defense, DefenseManager::kDefenderBid}}));
  EXPECT_EQ(defense->defenders.count(zealot), 0u);
  game.step();
  ASSERT_EQ(defense->defenders.count(zealot), 1u);
  // Workers stay with the miners.
  for (Unit* unit : game.selfPlayer()->getUnits())
    EXPECT_EQ(defense->defenders.count(unit), unit == zealot ? 1u : 0u);

  game.kill(zealot);
  game.step();
  EXPECT_TRUE(defense->defenders.empty());
  EXPECT_FALSE(bot.bidEngine().hasBid(zealot));
  game.step(3);
  EXPECT_TRUE(defense->defenders.empty());
}

TEST(DefenseManagerInTheBot, PostsNewCombatUnitsAtTheBorderOfTheMainOnARealMap) {
  // (4)Fortress, the enemy at the third start location.
  BotGame g(Sim::MapData::read(testing_support::realMap("fortress.map")), 2);
  Sim::SimGame& game = g.game;
  Orvandel& bot = g.bot();
  DefenseManager* defense = bot.getDefenseManager();
  ASSERT_NE(defense, nullptr);
  ASSERT_TRUE(testing_support::stepUntil(
      game, [&] { return !defense->chokepointList().empty(); }, 50));
  const std::vector<ZEMT::Chokepoint*> border = defense->chokepointList();
  EXPECT_EQ(std::set<ZEMT::Chokepoint*>(border.begin(), border.end()),
            bot.getFrontierTracker()->ownBorderChokepoints());

  // Three Zealots beside the Nexus, accepted in one pass, go to the border chokepoints in turn
  // (the main of Fortress has one).
  const BWAPI::Position nexus = ZEMT::playerStartBase(game.selfPlayer())->getPosition();
  std::vector<Unit*> zealots;
  for (int i = 0; i < 3; ++i)
    zealots.push_back(game.spawnAt(game.selfPlayer(), UnitTypes::Protoss_Zealot,
                                   nexus + Position(96, 32 * (i - 1))));
  game.step(2);
  for (std::size_t i = 0; i < zealots.size(); ++i) {
    const Position post = border[i % border.size()]->getCenter();
    const std::vector<Position> posts = ordersOf(game, zealots[i]);
    ASSERT_FALSE(posts.empty()) << "Zealot " << i;
    EXPECT_EQ(posts.front(), post) << "Zealot " << i;
  }
  // They walk there by ground.
  EXPECT_TRUE(testing_support::stepUntil(
      game,
      [&] {
        for (std::size_t i = 0; i < zealots.size(); ++i)
          if (zealots[i]->getPosition().getDistance(border[i % border.size()]->getCenter()) > 48)
            return false;
        return true;
      },
      1000));
}
