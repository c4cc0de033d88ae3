// The scout manager: its tours over hand-made base locations, and the manager itself in the
// simulated game, on its own with a bid engine and with the worker manager and the base
// registry, on a 96 x 64 open map with four start locations.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <list>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "arbitrator/BidEngine.h"
#include "host/BWAPI.h"
#include "managers/BaseRegistry.h"
#include "managers/DefenseManager.h"
#include "managers/ScoutManager.h"
#include "managers/WorkerManager.h"
#include "module/Library.h"
#include "module/Orvandel.h"
#include "sim/SimGame.h"
#include "sim/SimUnit.h"
#include "support/BidQueries.h"
#include "support/HandMadeTerrain.h"
#include "support/TestGame.h"
#include "terrain/BaseLocationImpl.h"
#include "terrain/Terrain.h"
#include "terrain/TerrainState.h"
#include "util/ModuleLog.h"
#include "util/TheGame.h"

namespace {

using BWAPI::Position;
using BWAPI::TilePosition;
using BWAPI::Unit;
using BWAPI::UnitTypes::Protoss_Probe;
using BWAPI::UnitTypes::Zerg_Drone;
using BWAPI::UnitTypes::Zerg_Overlord;
using testing_support::HandMadeTerrain;
using Location = ZEMT::BaseLocation*;
using LocationSet = std::set<ZEMT::BaseLocation*>;

// Start locations of the four-start map: home at the top left, A along the top, B below home
// and C at the far corner. From home A is nearest, then B, then C; from A, B is nearer than C.
const std::vector<TilePosition> kStarts = {{4, 6}, {40, 6}, {4, 50}, {80, 50}};
constexpr int kHome = 0, kA = 1, kB = 2, kC = 3;

// A plain 96 x 64 map with the four start locations, each with four mineral fields (above it
// on the upper half, below it on the lower) and a geyser beside it.
Sim::MapData fourStartMap(const std::vector<TilePosition>& starts = kStarts) {
  Sim::MapData map = Sim::MapData::grid(96, 64);
  map.name = "Four Corners";
  map.startLocations = starts;
  for (TilePosition start : starts) {
    const bool top = start.y < 32;
    for (int i = 0; i < 4; ++i)
      map.resources.push_back({BWAPI::UnitTypes::Resource_Mineral_Field,
                               {start.x + 2 * i - 2, start.y + (top ? -4 : 6)},
                               1500});
    map.resources.push_back({BWAPI::UnitTypes::Resource_Vespene_Geyser,
                             {start.x + (start.x < 48 ? 7 : -7), start.y},
                             5000});
  }
  return map;
}

Sim::GameOptions startingAt(Sim::GameOptions options, int self, int enemy) {
  options.selfStart = self;
  options.enemyStart = enemy;
  return options;
}

// Self playing the race at home, the enemy at C.
Sim::GameOptions playing(BWAPI::Race race) {
  Sim::GameOptions options = startingAt({}, kHome, kC);
  options.selfRace = race;
  return options;
}

Sim::GameOptions withoutStartingUnits() {
  Sim::GameOptions options = startingAt({}, kHome, kC);
  options.startingUnits = false;
  return options;
}

// The straight-line distance between the positions of two base locations, as a stand-in
// for the ground distance on an open map.
double straight(const ZEMT::BaseLocation* a, const ZEMT::BaseLocation* b) {
  return a->getPosition().getDistance(b->getPosition());
}

// A simulated game (self at the map's first start location, the enemy at C unless told
// otherwise) with hand-made terrain: a base location at each start location, all of them
// start locations, the ground distance between each pair the straight line, every tile filed
// under the nearest. The scout manager is made by build() once the terrain is as wanted.
struct ScoutGame {
  Sim::SimGame game;
  HandMadeTerrain terrain;
  std::vector<ZEMT::BaseLocationImpl*> starts;
  Arbitrator::BidEngine engine;
  std::unique_ptr<ScoutManager> scouts;

  explicit ScoutGame(Sim::GameOptions options = startingAt({}, kHome, kC),
                     Sim::MapData map = fourStartMap(), bool buildNow = true)
      : game(std::move(map), options), terrain(game.mapWidth(), game.mapHeight()) {
    theGame = &game;
    game.start();
    for (TilePosition tile : game.map().startLocations) {
      ZEMT::BaseLocationImpl* location = terrain.baseLocation(tile);
      location->startLocation = true;
      ZEMT::startBaseLocations.insert(location);
      starts.push_back(location);
    }
    for (ZEMT::BaseLocationImpl* a : starts)
      for (ZEMT::BaseLocationImpl* b : starts)
        if (a != b) HandMadeTerrain::setGroundDistance(a, b, straight(a, b));
    HandMadeTerrain::assignTilesToNearestBase();
    if (buildNow) build();
  }
  virtual ~ScoutGame() { scouts.reset(); }

  void build() { scouts = std::make_unique<ScoutManager>(&engine); }

  Sim::SimPlayer* self() const { return game.selfPlayer(); }
  Position positionOf(int start) const { return starts[start]->getPosition(); }

  // The components of one frame, in the module's order.
  virtual void runManagers() {
    scouts->update();
    engine.update();
  }
  void frame() {
    game.step();
    runManagers();
  }
  template <class Condition>
  bool frameUntil(Condition done, int maxFrames) {
    return testing_support::playUntil([this] { frame(); }, done, maxFrames);
  }

  double bidOf(const Arbitrator::UnitController* controller, Unit* unit) const {
    return testing_support::bidOf(engine, controller, unit);
  }
  std::vector<Unit*> ownOfType(BWAPI::UnitType type) const {
    return testing_support::unitsOfType(self(), type);
  }
  std::vector<Unit*> scoutUnits() const {
    std::vector<Unit*> units;
    for (const auto& [unit, record] : scouts->scouts()) units.push_back(unit);
    return units;
  }
  const ScoutRecord& recordOf(Unit* unit) const { return scouts->scouts().at(unit); }
  // The positions the unit was sent to by rightClickPosition, in order.
  std::vector<Position> errands(const Unit* unit) const {
    std::vector<Position> out;
    for (const Sim::CommandRecord& c : game.commands())
      if (c.unit == unit && c.kind == Sim::CommandKind::RightClickPosition)
        out.push_back(c.position);
    return out;
  }
  std::vector<std::string> printed() const {
    std::vector<std::string> lines;
    for (const Sim::TextRecord& t : game.texts())
      if (t.kind == Sim::TextKind::Printf) lines.push_back(t.text);
    return lines;
  }
  int yellowDrawings() const {
    return int(
        std::count_if(game.drawings().begin(), game.drawings().end(),
                      [](const Sim::DrawRecord& d) { return d.color == BWAPI::Colors::Yellow; }));
  }
  // The unit dies; the engine, then the scout manager are told, as the module tells them.
  void destroy(Unit* unit) {
    game.kill(unit);
    engine.onRemoveObject(unit);
    scouts->dropUnit(unit);
  }
};

std::string at(const char* what, Position p) {
  return std::string(what) + " (" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
}

// --- Tours ------------------------------------------------------------------------------

// The chain as the recursive definitions give it, tried literally: the shortest path through
// the locations or, given a home, the shortest tour from it (home itself left out). A single
// location costs nothing either way.
ScoutTour referenceChain(LocationSet locations, Location home = nullptr) {
  if (home) locations.erase(home);
  if (locations.empty()) return {};
  if (locations.size() == 1) return {{*locations.begin()}, 0.0};
  ScoutTour best;
  bool found = false;
  for (Location b : locations) {
    LocationSet rest = locations;
    rest.erase(b);
    const ScoutTour p = referenceChain(rest);
    const double c = b->getGroundDistance(p.locations.front()) +
                     (home ? home->getGroundDistance(b) : 0.0) + p.length;
    if (!found || c < best.length) {
      best = p;
      best.locations.push_front(b);
      best.length = c;
      found = true;
    }
  }
  return best;
}

// Hand-made base locations for the tours, the own start base among them at the self's start
// tile of the open map, with distances the test sets.
class TourTest : public ::testing::Test {
protected:
  TourTest()
      : game(testing_support::openMapWithTwoStarts(), inDirectory(directory)), terrain(64, 64) {
    theGame = &game;
    game.start();
    home = terrain.baseLocation({4, 6});
    HandMadeTerrain::assignTiles(0, 0, 63, 63, home);
  }
  // count more base locations, made in address order.
  std::vector<ZEMT::BaseLocationImpl*> locations(int count) {
    std::vector<ZEMT::BaseLocationImpl*> made;
    for (int i = 0; i < count; ++i) made.push_back(terrain.baseLocation({10 + i, 20}));
    return made;
  }
  static Sim::GameOptions inDirectory(const testing_support::TempDirectory& directory) {
    Sim::GameOptions options = startingAt({}, 0, 1);
    options.workDir = directory.path().string();
    return options;
  }
  std::string moduleLog() const {
    std::ifstream file(directory.path() / kModuleLogPath);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

  testing_support::TempDirectory directory;
  Sim::SimGame game;
  HandMadeTerrain terrain;
  ZEMT::BaseLocationImpl* home;
};

TEST_F(TourTest, ChainsAndToursMatchTheirRecursiveDefinitionOnRandomDistancesWithTies) {
  // Few distinct distances, so that ties and their set-order rule decide often.
  // Each seed makes its own locations; those of earlier seeds stay out of its sets.
  for (unsigned seed = 1; seed <= 40; ++seed) {
    const int count = int(seed % 8);  // 0 to 7 other locations, as with eight start locations
    std::vector<ZEMT::BaseLocationImpl*> all = locations(count);
    all.push_back(home);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> step(1, 3);
    for (std::size_t i = 0; i < all.size(); ++i)
      for (std::size_t j = i + 1; j < all.size(); ++j)
        HandMadeTerrain::setGroundDistance(all[i], all[j], 100.0 * step(random));
    const LocationSet set(all.begin(), all.end());
    LocationSet others = set;
    others.erase(home);

    const ScoutTour path = shortestPath(others);
    const ScoutTour wantedPath = referenceChain(others);
    EXPECT_EQ(path.locations, wantedPath.locations) << "seed " << seed;
    EXPECT_DOUBLE_EQ(path.length, wantedPath.length) << "seed " << seed;
    const ScoutTour tour = scoutingTour(set);
    const ScoutTour wantedTour = referenceChain(set, home);
    EXPECT_EQ(tour.locations, wantedTour.locations) << "seed " << seed;
    EXPECT_DOUBLE_EQ(tour.length, wantedTour.length) << "seed " << seed;
  }
}

TEST_F(TourTest, TheTourStartsWhereTheWholeChainIsShortestNotAtTheNearestLocation) {
  // A lies between B and C; home is nearest to A but the tour starts at an end of the line.
  std::vector<ZEMT::BaseLocationImpl*> made = locations(3);
  ZEMT::BaseLocationImpl *a = made[0], *b = made[1], *c = made[2];
  HandMadeTerrain::setGroundDistance(home, a, 100);
  HandMadeTerrain::setGroundDistance(home, b, 250);
  HandMadeTerrain::setGroundDistance(home, c, 250);
  HandMadeTerrain::setGroundDistance(a, b, 200);
  HandMadeTerrain::setGroundDistance(a, c, 200);
  HandMadeTerrain::setGroundDistance(b, c, 400);

  const ScoutTour tour = scoutingTour({home, a, b, c});
  // B and C tie at 250 + 200 + 200; B comes first in set order.
  EXPECT_EQ(tour.locations, (std::list<Location>{b, a, c}));
  EXPECT_DOUBLE_EQ(tour.length, 650.0);
}

TEST_F(TourTest, SmallSetsGiveTheirObviousChains) {
  std::vector<ZEMT::BaseLocationImpl*> made = locations(2);
  HandMadeTerrain::setGroundDistance(made[0], made[1], 300);
  HandMadeTerrain::setGroundDistance(home, made[0], 500);
  HandMadeTerrain::setGroundDistance(home, made[1], 100);
  struct Case {
    const char* name;
    LocationSet set;
    std::list<Location> path, tour;
    double pathLength, tourLength;
  };
  const std::vector<Case> cases = {
      {"nothing", {}, {}, {}, 0.0, 0.0},
      {"only home", {home}, {home}, {}, 0.0, 0.0},
      {"one other", {made[0]}, {made[0]}, {made[0]}, 0.0, 0.0},
      {"home and one other", {home, made[1]}, {home, made[1]}, {made[1]}, 100.0, 0.0},
      {"two others", {made[0], made[1]}, {made[0], made[1]}, {made[1], made[0]}, 300.0, 400.0},
  };
  for (const Case& c : cases) {
    const ScoutTour path = shortestPath(c.set);
    const ScoutTour tour = scoutingTour(c.set);
    EXPECT_EQ(path.locations, c.path) << c.name;
    EXPECT_DOUBLE_EQ(path.length, c.pathLength) << c.name;
    EXPECT_EQ(tour.locations, c.tour) << c.name;
    EXPECT_DOUBLE_EQ(tour.length, c.tourLength) << c.name;
  }
}

TEST_F(TourTest, ManyLocationsGetAGreedyChainInsteadOfAnEndlessSearch) {
  // Twenty locations on a line, 100 pixels apart, home 50 before the first; a full search
  // over them would try 20! chains.
  std::vector<ZEMT::BaseLocationImpl*> line = locations(20);
  for (int i = 0; i < 20; ++i) {
    HandMadeTerrain::setGroundDistance(home, line[i], 50.0 + 100.0 * i);
    for (int j = i + 1; j < 20; ++j)
      HandMadeTerrain::setGroundDistance(line[i], line[j], 100.0 * (j - i));
  }
  LocationSet set(line.begin(), line.end());
  set.insert(home);
  const ScoutTour tour = scoutingTour(set);
  EXPECT_EQ(tour.locations, std::list<Location>(line.begin(), line.end()));
  EXPECT_DOUBLE_EQ(tour.length, 50.0 + 1900.0);

  // The chain without home starts at the set's first location and goes along the line.
  const ScoutTour path = shortestPath(LocationSet(line.begin(), line.end()));
  EXPECT_EQ(path.locations, std::list<Location>(line.begin(), line.end()));
  EXPECT_DOUBLE_EQ(path.length, 1900.0);
  EXPECT_EQ(moduleLog(),
            "scoutingTour: 20 locations, more than 12: chained greedily\n"
            "shortestPath: 20 locations, more than 12: chained greedily\n");
}

TEST_F(TourTest, WithoutAnOwnStartBaseTheTourCountsNoDistanceFromIt) {
  HandMadeTerrain::assignTiles(0, 0, 63, 63, nullptr);
  std::vector<ZEMT::BaseLocationImpl*> made = locations(3);
  HandMadeTerrain::setGroundDistance(made[0], made[1], 100);
  HandMadeTerrain::setGroundDistance(made[1], made[2], 100);
  HandMadeTerrain::setGroundDistance(made[0], made[2], 200);
  const ScoutTour tour = scoutingTour({made[0], made[1], made[2]});
  EXPECT_EQ(tour.locations, (std::list<Location>{made[0], made[1], made[2]}));
  EXPECT_DOUBLE_EQ(tour.length, 200.0);
}

// --- Construction -------------------------------------------------------------------------

TEST(ScoutManager, IsNamedForTheBidOverlay) {
  ScoutGame g;
  EXPECT_EQ(g.scouts->getName(), "Scout Manager");
  EXPECT_EQ(g.scouts->getShortName(), "Scout");
  EXPECT_EQ(g.scouts->wantedScouts, 0);
  EXPECT_FALSE(g.scouts->debug);
}

TEST(ScoutManager, TargetsAreTheOtherStartLocationsInTourOrder) {
  ScoutGame g;
  EXPECT_EQ(g.scouts->home(), g.starts[kHome]);
  // Starting at B: 1819 (B-A) + 1408 (home-B) + 1903 (A-C) beats starting at A (1819 + 1152 +
  // 2432) and at C.
  EXPECT_EQ(g.scouts->targets(),
            (std::list<Position>{g.positionOf(kB), g.positionOf(kA), g.positionOf(kC)}));
  EXPECT_TRUE(g.scouts->scoutedPositions().empty());
}

TEST(ScoutManager, StartLocationsThatCannotBeReachedByGroundAreNeverTargets) {
  struct Case {
    const char* name;
    double distanceToC;
  };
  for (const Case c : {Case{"unreachable", -1.0}, Case{"at distance 0", 0.0}}) {
    ScoutGame g(startingAt({}, kHome, kC), fourStartMap(), false);
    HandMadeTerrain::setGroundDistance(g.starts[kHome], g.starts[kC], c.distanceToC);
    g.build();
    const std::list<Position>& targets = g.scouts->targets();
    EXPECT_EQ(targets.size(), 2u) << c.name;
    EXPECT_EQ(std::count(targets.begin(), targets.end(), g.positionOf(kC)), 0) << c.name;
  }
}

TEST(ScoutManager, WithoutAnOwnStartBaseThereAreNoTargetsAndScoutsWaitIdle) {
  ScoutGame g(startingAt({}, kHome, kC), fourStartMap(), false);
  HandMadeTerrain::assignTiles(0, 0, 20, 20, nullptr);  // the own start tile has no base
  g.build();
  EXPECT_EQ(g.scouts->home(), nullptr);
  EXPECT_TRUE(g.scouts->targets().empty());
  g.scouts->wantedScouts = 1;
  ASSERT_TRUE(g.frameUntil([&] { return g.scouts->scouts().size() == 1; }, 5));
  g.frame();
  Unit* scout = g.scoutUnits().front();
  EXPECT_EQ(g.recordOf(scout).state, ScoutManager::kWaiting);
  EXPECT_TRUE(g.errands(scout).empty());
}

// --- Bids and offers --------------------------------------------------------------------

TEST(ScoutManager, BidsThirtyOnIdleWorkersOnlyWhileScoutsAreMissing) {
  ScoutGame g;
  const std::vector<Unit*> probes = g.ownOfType(Protoss_Probe);
  ASSERT_EQ(probes.size(), 4u);
  g.frame();
  for (Unit* probe : probes) EXPECT_EQ(g.bidOf(g.scouts.get(), probe), -1.0);

  g.scouts->wantedScouts = 1;
  g.scouts->update();
  for (Unit* probe : probes) EXPECT_EQ(g.bidOf(g.scouts.get(), probe), ScoutManager::kScoutBid);
  g.engine.update();
  // The first offered Probe became the scout; the others were declined, their bids erased.
  ASSERT_EQ(g.scoutUnits(), std::vector<Unit*>{probes[0]});
  for (std::size_t i = 1; i < probes.size(); ++i)
    EXPECT_EQ(g.bidOf(g.scouts.get(), probes[i]), -1.0);
  g.frame();
  EXPECT_EQ(g.bidOf(g.scouts.get(), probes[0]), ScoutManager::kScoutBid);
  for (std::size_t i = 1; i < probes.size(); ++i)
    EXPECT_EQ(g.bidOf(g.scouts.get(), probes[i]), -1.0);
}

TEST(ScoutManager, OnlyCompletedWorkersAndOverlordsCarryingNothingAndGatheringNoGasAreBidOn) {
  struct Case {
    const char* name;
    BWAPI::UnitType type;
    void (*prepare)(Sim::SimUnit*);
    bool bid;
  };
  const std::vector<Case> cases = {
      {"idle Probe", Protoss_Probe, [](Sim::SimUnit*) {}, true},
      {"Overlord", Zerg_Overlord, [](Sim::SimUnit*) {}, true},
      {"Drone", Zerg_Drone, [](Sim::SimUnit*) {}, true},
      {"Probe in training", Protoss_Probe, [](Sim::SimUnit* u) { u->completed = false; }, false},
      {"Probe with minerals", Protoss_Probe, [](Sim::SimUnit* u) { u->carryingMinerals = true; },
       false},
      {"Probe with gas", Protoss_Probe, [](Sim::SimUnit* u) { u->carryingGas = true; }, false},
      {"Probe gathering gas", Protoss_Probe, [](Sim::SimUnit* u) { u->gatheringGas = true; },
       false},
      {"Zealot", BWAPI::UnitTypes::Protoss_Zealot, [](Sim::SimUnit*) {}, false},
      {"Pylon", BWAPI::UnitTypes::Protoss_Pylon, [](Sim::SimUnit*) {}, false},
  };
  for (const Case& c : cases) {
    ScoutGame g(withoutStartingUnits());
    Sim::SimUnit* unit = g.game.spawn(g.self(), c.type, {20, 20});
    ASSERT_NE(unit, nullptr) << c.name;
    c.prepare(unit);
    g.scouts->wantedScouts = 1;
    g.scouts->update();
    EXPECT_EQ(g.bidOf(g.scouts.get(), unit), c.bid ? ScoutManager::kScoutBid : -1.0) << c.name;
  }
}

TEST(ScoutManager, AnOverlordIsPreferredToWorkersOfferedInTheSamePass) {
  ScoutGame g(playing(BWAPI::Races::Zerg));
  const std::vector<Unit*> overlords = g.ownOfType(Zerg_Overlord);
  ASSERT_EQ(overlords.size(), 1u);
  ASSERT_EQ(g.ownOfType(Zerg_Drone).size(), 4u);
  g.scouts->wantedScouts = 1;
  g.frame();
  EXPECT_EQ(g.scoutUnits(), overlords);
  // Two wanted: a Drone joins next.
  g.scouts->wantedScouts = 2;
  g.frame();
  ASSERT_EQ(g.scouts->scouts().size(), 2u);
  for (Unit* unit : g.scoutUnits())
    EXPECT_TRUE(unit == overlords[0] || unit->getType() == Zerg_Drone);
}

// --- Errands ------------------------------------------------------------------------------

TEST(ScoutManager, EachWaitingScoutIsSentToTheTargetNearestToIt) {
  ScoutGame g;
  g.scouts->wantedScouts = 2;
  ASSERT_TRUE(g.frameUntil([&] { return g.scouts->scouts().size() == 2; }, 5));
  g.frame();
  const std::vector<Unit*> scouts = g.scoutUnits();
  // Both start at home: the lower address takes A, the other the nearest left, B.
  EXPECT_EQ(g.errands(scouts[0]), std::vector<Position>{g.positionOf(kA)});
  EXPECT_EQ(g.errands(scouts[1]), std::vector<Position>{g.positionOf(kB)});
  EXPECT_EQ(g.recordOf(scouts[0]).state, ScoutManager::kHeading);
  EXPECT_EQ(g.recordOf(scouts[0]).target, g.positionOf(kA));
  EXPECT_EQ(g.scouts->targets(), std::list<Position>{g.positionOf(kC)});
}

TEST(ScoutManager, AmongEquallyNearTargetsTheLaterInTheListIsTaken) {
  // A and B both 40 tiles from home: B comes later in the tour (home is nearer neither).
  ScoutGame g(startingAt({}, 0, 2), fourStartMap({{4, 6}, {44, 6}, {4, 46}, {80, 50}}));
  const std::list<Position> targets = g.scouts->targets();
  const auto a = std::find(targets.begin(), targets.end(), g.positionOf(1));
  const auto b = std::find(targets.begin(), targets.end(), g.positionOf(2));
  ASSERT_TRUE(a != targets.end() && b != targets.end());
  const Position later = std::distance(targets.begin(), a) > std::distance(targets.begin(), b)
                             ? g.positionOf(1)
                             : g.positionOf(2);
  g.scouts->wantedScouts = 1;
  ASSERT_TRUE(g.frameUntil([&] { return g.scouts->scouts().size() == 1; }, 5));
  Unit* scout = g.scoutUnits().front();
  g.game.setPosition(scout, g.positionOf(0));  // exactly as far from both
  g.scouts->update();
  EXPECT_EQ(g.recordOf(scout).target, later);
}

TEST(ScoutManager, ATargetCountsAsScoutedStrictlyWithinTheScoutsSightRange) {
  struct Case {
    const char* name;
    BWAPI::Race race;
    BWAPI::UnitType scoutType;
    int offsetPx;
    bool scouted;
  };
  const std::vector<Case> cases = {
      {"Probe just inside", BWAPI::Races::Protoss, Protoss_Probe, 255, true},
      {"Probe at its sight range", BWAPI::Races::Protoss, Protoss_Probe, 256, false},
      {"Overlord just inside", BWAPI::Races::Zerg, Zerg_Overlord, 287, true},
      {"Overlord at its sight range", BWAPI::Races::Zerg, Zerg_Overlord, 288, false},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(c.scoutType.sightRange(), c.scouted ? c.offsetPx + 1 : c.offsetPx) << c.name;
    ScoutGame g(playing(c.race));
    g.scouts->wantedScouts = 1;
    ASSERT_TRUE(g.frameUntil([&] { return g.scouts->scouts().size() == 1; }, 5)) << c.name;
    g.frame();
    Unit* scout = g.scoutUnits().front();
    ASSERT_EQ(scout->getType(), c.scoutType) << c.name;
    const Position target = g.recordOf(scout).target;
    ASSERT_EQ(target, g.positionOf(kA)) << c.name;
    g.game.setPosition(scout, target + Position(c.offsetPx, 0));
    g.scouts->update();
    EXPECT_EQ(g.scouts->scoutedPositions().count(target), c.scouted ? 1u : 0u) << c.name;
    // Once there it goes on to the target now nearest (C, from beside A); short of it, it
    // keeps heading there.
    EXPECT_EQ(g.recordOf(scout).target, c.scouted ? g.positionOf(kC) : target) << c.name;
    EXPECT_EQ(g.recordOf(scout).state, ScoutManager::kHeading) << c.name;
  }
}

TEST(ScoutManager, WithTwoStartLocationsASecondScoutWaitsWithNoTarget) {
  ScoutGame g(startingAt({}, 0, 1), testing_support::openMapWithTwoStarts());
  ASSERT_EQ(g.scouts->targets(), std::list<Position>{g.positionOf(1)});
  g.scouts->wantedScouts = 2;
  ASSERT_TRUE(g.frameUntil([&] { return g.scouts->scouts().size() == 2; }, 5));
  g.frame();
  const std::vector<Unit*> scouts = g.scoutUnits();
  EXPECT_EQ(g.errands(scouts[0]), std::vector<Position>{g.positionOf(1)});
  EXPECT_EQ(g.recordOf(scouts[1]).state, ScoutManager::kWaiting);
  EXPECT_TRUE(g.errands(scouts[1]).empty());
  EXPECT_TRUE(g.scouts->targets().empty());

  // The idle one, dropped, puts back no target: it was heading nowhere.
  g.scouts->dropUnit(scouts[1]);
  EXPECT_TRUE(g.scouts->targets().empty());
  EXPECT_EQ(g.scouts->scouts().size(), 1u);
}

TEST(ScoutManager, FewerWantedScoutsReleasesTheLowestAddressesAndLosesTheirTargets) {
  ScoutGame g;
  g.scouts->wantedScouts = 3;
  ASSERT_TRUE(g.frameUntil([&] { return g.scouts->scouts().size() == 3; }, 5));
  g.frame();
  const std::vector<Unit*> scouts = g.scoutUnits();
  EXPECT_TRUE(g.scouts->targets().empty());

  g.scouts->wantedScouts = 1;
  g.frame();
  EXPECT_EQ(g.scoutUnits(), std::vector<Unit*>{scouts[2]});
  EXPECT_EQ(g.bidOf(g.scouts.get(), scouts[0]), -1.0);
  EXPECT_EQ(g.bidOf(g.scouts.get(), scouts[1]), -1.0);

  g.scouts->wantedScouts = 0;
  g.frame();
  EXPECT_TRUE(g.scouts->scouts().empty());
  // Their targets were neither put back nor counted as scouted.
  EXPECT_TRUE(g.scouts->targets().empty());
  EXPECT_TRUE(g.scouts->scoutedPositions().empty());
  // Nobody else bids: the engine gave the units up.
  g.frame();
  for (Unit* scout : scouts) EXPECT_TRUE(g.engine.getAllBidders(scout).empty());
}

TEST(ScoutManager, ANegativeWantedCountReleasesEveryScout) {
  ScoutGame g;
  g.scouts->wantedScouts = 2;
  ASSERT_TRUE(g.frameUntil([&] { return g.scouts->scouts().size() == 2; }, 5));
  g.scouts->wantedScouts = -1;
  g.frame();
  EXPECT_TRUE(g.scouts->scouts().empty());
  g.frame();
  EXPECT_TRUE(g.scouts->scouts().empty());
}

TEST(ScoutManager, AReleasedScoutThatNobodyElseWantsCanBeRecruitedAgain) {
  // Zerg: the Overlord is the only unit that a Zerg scout manager prefers; once let go it
  // must come back when scouts are wanted again.
  ScoutGame g(playing(BWAPI::Races::Zerg));
  Unit* overlord = g.ownOfType(Zerg_Overlord).front();
  g.scouts->wantedScouts = 1;
  g.frame();
  ASSERT_EQ(g.scoutUnits(), std::vector<Unit*>{overlord});
  g.scouts->wantedScouts = 0;
  g.frame();
  g.frame();
  ASSERT_TRUE(g.scouts->scouts().empty());
  g.scouts->wantedScouts = 1;
  g.frame();
  EXPECT_EQ(g.scoutUnits(), std::vector<Unit*>{overlord});
}

TEST(ScoutManager, TakesTheOverlordFromTheDefenseAndGivesItBackWhenNoScoutIsWanted) {
  // Zerg: the defense manager bids 20 on the Overlord, the scout manager 30 while it wants a
  // scout. Frames as the module runs them: scouts, offers, then the defense.
  ScoutGame g(playing(BWAPI::Races::Zerg));
  DefenseManager defense(&g.engine);
  const auto frame = [&] {
    g.frame();
    defense.update();
  };
  Unit* overlord = g.ownOfType(Zerg_Overlord).front();
  frame();
  frame();
  ASSERT_EQ(defense.defenders.count(overlord), 1u);

  g.scouts->wantedScouts = 1;
  frame();
  EXPECT_EQ(g.scoutUnits(), std::vector<Unit*>{overlord});
  EXPECT_EQ(defense.defenders.count(overlord), 0u);
  frame();
  EXPECT_EQ(g.recordOf(overlord).state, ScoutManager::kHeading);

  g.scouts->wantedScouts = 0;
  frame();
  frame();
  EXPECT_TRUE(g.scouts->scouts().empty());
  EXPECT_EQ(defense.defenders.count(overlord), 1u);
  EXPECT_EQ(g.bidOf(g.scouts.get(), overlord), -1.0);
}

TEST(ScoutManager, AScoutLostOnItsWayPutsItsTargetBackForTheNextWaitingScout) {
  ScoutGame g;
  g.scouts->wantedScouts = 2;
  ASSERT_TRUE(g.frameUntil([&] { return g.scouts->scouts().size() == 2; }, 5));
  g.frame();
  const std::vector<Unit*> scouts = g.scoutUnits();  // heading for A and B
  // The first reaches A, then C, and waits there with nothing left to do.
  g.game.setPosition(scouts[0], g.positionOf(kA));
  g.scouts->update();
  ASSERT_EQ(g.recordOf(scouts[0]).target, g.positionOf(kC));
  g.game.setPosition(scouts[0], g.positionOf(kC));
  g.scouts->update();
  ASSERT_EQ(g.recordOf(scouts[0]).state, ScoutManager::kWaiting);
  ASSERT_TRUE(g.scouts->targets().empty());

  g.scouts->wantedScouts = 1;  // no replacement: the waiting scout is the one to take over
  g.destroy(scouts[1]);
  EXPECT_EQ(g.scouts->targets(), std::list<Position>{g.positionOf(kB)});
  g.scouts->update();
  EXPECT_EQ(g.recordOf(scouts[0]).target, g.positionOf(kB));
  EXPECT_EQ(g.recordOf(scouts[0]).state, ScoutManager::kHeading);
  EXPECT_TRUE(g.scouts->targets().empty());
}

TEST(ScoutManager, AScoutOutbidOnItsWayPutsItsTargetBackAndOneThatArrivedDoesNot) {
  ScoutGame g;
  g.scouts->wantedScouts = 1;
  ASSERT_TRUE(g.frameUntil([&] { return g.scouts->scouts().size() == 1; }, 5));
  g.frame();
  Unit* scout = g.scoutUnits().front();
  ASSERT_EQ(g.recordOf(scout).target, g.positionOf(kA));
  g.scouts->onRevoke(scout, 80.0);
  EXPECT_TRUE(g.scouts->scouts().empty());
  EXPECT_EQ(g.scouts->targets(),
            (std::list<Position>{g.positionOf(kB), g.positionOf(kC), g.positionOf(kA)}));

  ScoutGame h;
  h.scouts->wantedScouts = 1;
  ASSERT_TRUE(h.frameUntil([&] { return h.scouts->scouts().size() == 1; }, 5));
  h.frame();
  scout = h.scoutUnits().front();
  // Every target taken: the scout reaches its last one and is lost there.
  h.game.setPosition(scout, h.positionOf(kA));
  h.scouts->update();
  h.game.setPosition(scout, h.positionOf(kB));
  h.scouts->update();
  h.game.setPosition(scout, h.positionOf(kC));
  h.scouts->update();
  ASSERT_EQ(h.scouts->scoutedPositions().size(), 3u);
  h.scouts->dropUnit(scout);
  EXPECT_TRUE(h.scouts->targets().empty());
}

TEST(ScoutManager, DropUnitIgnoresUnitsThatAreNoScouts) {
  ScoutGame g;
  const std::list<Position> targets = g.scouts->targets();
  g.scouts->dropUnit(nullptr);
  g.scouts->dropUnit(g.ownOfType(Protoss_Probe).front());
  EXPECT_EQ(g.scouts->targets(), targets);
  EXPECT_TRUE(g.scouts->scouts().empty());
}

TEST(ScoutManager, WithDebugOnDecisionsArePrintedAndErrandsDrawnAndWithItOffNothing) {
  for (const bool debug : {true, false}) {
    ScoutGame g;
    g.scouts->debug = debug;
    g.scouts->wantedScouts = 2;
    ASSERT_TRUE(g.frameUntil([&] { return g.scouts->scouts().size() == 2; }, 5));
    g.frame();
    const std::vector<Unit*> scouts = g.scoutUnits();
    g.game.setPosition(scouts[0], g.positionOf(kA));
    g.frame();  // A scouted, C taken; the frame's drawings are this update's
    const int drawn = g.yellowDrawings();
    g.destroy(scouts[1]);
    g.scouts->wantedScouts = 1;

    if (!debug) {
      EXPECT_TRUE(g.printed().empty());
      EXPECT_EQ(drawn, 0);
      continue;
    }
    EXPECT_EQ(g.printed(),
              (std::vector<std::string>{
                  at("Scouting", g.positionOf(kA)), at("Scouting", g.positionOf(kB)),
                  at("Sucessfully scouted", g.positionOf(kA)), at("Scouting", g.positionOf(kC)),
                  at("Reassigning", g.positionOf(kB))}));
    // Per scout heading somewhere: a line to its target, a mark at it, its sight at the target.
    EXPECT_EQ(drawn, 6);
    const Position from = scouts[0]->getPosition();
    const Position to = g.positionOf(kC);
    int line = 0, mark = 0, sight = 0;
    for (const Sim::DrawRecord& d : g.game.drawings()) {
      if (d.color != BWAPI::Colors::Yellow || d.coordinates != BWAPI::CoordinateType::Map ||
          d.solid)
        continue;
      if (d.shape == Sim::ShapeKind::Line && d.x1 == from.x && d.y1 == from.y && d.x2 == to.x &&
          d.y2 == to.y)
        ++line;
      if (d.shape == Sim::ShapeKind::Circle && d.x1 == from.x && d.y1 == from.y &&
          d.radius == ScoutManager::kScoutMarkRadiusPx)
        ++mark;
      if (d.shape == Sim::ShapeKind::Circle && d.x1 == to.x && d.y1 == to.y &&
          d.radius == Protoss_Probe.sightRange())
        ++sight;
    }
    EXPECT_EQ(line, 1);
    EXPECT_EQ(mark, 1);
    EXPECT_EQ(sight, 1);
  }
}

// --- In the simulated game ----------------------------------------------------------------

TEST(ScoutManager, AnOverlordFliesToTheNearestStartLocationAndScoutsIt) {
  // Four start locations, Zerg at home; the Overlord flies at 0.83 pixels a frame.
  ScoutGame g(playing(BWAPI::Races::Zerg));
  Unit* overlord = g.ownOfType(Zerg_Overlord).front();
  g.scouts->wantedScouts = 1;
  ASSERT_TRUE(
      g.frameUntil([&] { return g.scouts->scoutedPositions().count(g.positionOf(kA)); }, 1600));
  EXPECT_EQ(g.scoutUnits(), std::vector<Unit*>{overlord});
  // It flew there: 1152 pixels less its sight range of 288, at 0.83 pixels a frame.
  EXPECT_GT(g.game.getFrameCount(), 1000);
  EXPECT_LT(overlord->getPosition().getDistance(g.positionOf(kA)), Zerg_Overlord.sightRange());
  EXPECT_EQ(g.recordOf(overlord).target, g.positionOf(kB));
}

// The scout manager with the worker manager and the base registry on the four-start map, in
// the module's order: registry, workers, scouts, offers. Self Protoss at home with its Nexus
// and four Probes; the enemy at C.
struct MiningScoutGame : ScoutGame {
  BaseRegistry registry;
  WorkerManager workers{&engine};

  MiningScoutGame() {
    workers.baseRegistry = &registry;
    workers.workersPerRefinery = 0;
  }
  void runManagers() override {
    registry.update();
    workers.update();
    scouts->update();
    engine.update();
  }
  bool mining(Unit* probe) const { return workers.workerTasks().count(probe) == 1; }
  bool allMining() const {
    const std::vector<Unit*> probes = ownOfType(Protoss_Probe);
    return std::all_of(probes.begin(), probes.end(), [&](Unit* p) { return mining(p); });
  }
  void destroy(Unit* unit) {
    game.kill(unit);
    engine.onRemoveObject(unit);
    workers.dropUnit(unit);
    scouts->dropUnit(unit);
  }
};

TEST(ScoutManager, AWorkerWonFromTheMinersVisitsEveryOtherStartLocationAndReturnsToMining) {
  MiningScoutGame g;
  ASSERT_TRUE(g.frameUntil([&] { return g.allMining(); }, 50));
  for (int i = 0; i < 100; ++i) g.frame();

  // Probes with cargo are no candidates: the first one to set its cargo down is taken.
  g.scouts->wantedScouts = 1;
  ASSERT_TRUE(g.frameUntil([&] { return g.scouts->scouts().size() == 1; }, 300));
  Unit* scout = g.scoutUnits().front();
  EXPECT_FALSE(scout->isCarryingMinerals());
  EXPECT_FALSE(g.mining(scout));
  EXPECT_EQ(g.bidOf(g.scouts.get(), scout), ScoutManager::kScoutBid);
  EXPECT_EQ(g.bidOf(&g.workers, scout), WorkerManager::kWorkerBid);

  // The nearest start location first, then the nearest from there, and so on.
  ASSERT_TRUE(g.frameUntil([&] { return g.scouts->scoutedPositions().size() == 3; }, 2000));
  EXPECT_EQ(g.errands(scout),
            (std::vector<Position>{g.positionOf(kA), g.positionOf(kB), g.positionOf(kC)}));
  EXPECT_LT(scout->getPosition().getDistance(g.positionOf(kC)), Protoss_Probe.sightRange());
  EXPECT_TRUE(g.scouts->targets().empty());
  EXPECT_EQ(g.scoutUnits(), std::vector<Unit*>{scout});  // it waits where it is

  // Scouting over: the miners take it back.
  g.scouts->wantedScouts = 0;
  ASSERT_TRUE(g.frameUntil([&] { return g.mining(scout); }, 5));
  EXPECT_TRUE(g.scouts->scouts().empty());
  EXPECT_EQ(g.bidOf(g.scouts.get(), scout), -1.0);
}

TEST(ScoutManager, AScoutKilledOnItsWayIsReplacedByAnotherWorkerThatTakesItsTarget) {
  MiningScoutGame g;
  ASSERT_TRUE(g.frameUntil([&] { return g.allMining(); }, 50));
  g.scouts->wantedScouts = 1;
  ASSERT_TRUE(g.frameUntil([&] { return g.scouts->scouts().size() == 1; }, 30));
  Unit* first = g.scoutUnits().front();
  // Half-way to A.
  const Position home = g.positionOf(kHome);
  ASSERT_TRUE(g.frameUntil(
      [&] {
        return first->getPosition().getDistance(home) > g.positionOf(kA).getDistance(home) / 2;
      },
      400));
  g.destroy(first);
  EXPECT_EQ(g.scouts->targets().back(), g.positionOf(kA));

  ASSERT_TRUE(g.frameUntil([&] { return g.scouts->scouts().size() == 1; }, 30));
  Unit* second = g.scoutUnits().front();
  EXPECT_NE(second, first);
  EXPECT_FALSE(g.mining(second));
  g.frame();
  // From home, A is again the nearest target.
  EXPECT_EQ(g.recordOf(second).target, g.positionOf(kA));
  ASSERT_TRUE(
      g.frameUntil([&] { return g.scouts->scoutedPositions().count(g.positionOf(kA)); }, 400));
  EXPECT_EQ(g.ownOfType(Protoss_Probe).size(), 3u);
}

// --- On real maps ---------------------------------------------------------------------------

// The scout manager with the worker manager and the base registry on a real map, over the
// map's own terrain analysis, in the module's order; self Protoss at the given start.
struct RealMapScoutGame {
  testing_support::TempDirectory directory;
  Sim::SimGame game;
  Arbitrator::BidEngine engine;
  BaseRegistry registry;
  WorkerManager workers{&engine};
  std::unique_ptr<ScoutManager> scouts;

  RealMapScoutGame(const std::string& mapFile, int selfStart, int enemyStart)
      : game(Sim::MapData::read(testing_support::realMap(mapFile)),
             options(directory, selfStart, enemyStart)) {
    theGame = &game;
    game.start();
    ZEMT::captureMapInfo();
    ZEMT::loadOrAnalyzeTerrain();
    workers.baseRegistry = &registry;
    workers.workersPerRefinery = 0;
    scouts = std::make_unique<ScoutManager>(&engine);
  }
  ~RealMapScoutGame() {
    scouts.reset();
    ZEMT::resetTerrainResults();
  }
  static Sim::GameOptions options(const testing_support::TempDirectory& directory, int self,
                                  int enemy) {
    Sim::GameOptions options = startingAt({}, self, enemy);
    options.workDir = directory.path().string();
    return options;
  }

  void frame() {
    game.step();
    registry.update();
    workers.update();
    scouts->update();
    engine.update();
  }
  template <class Condition>
  bool frameUntil(Condition done, int maxFrames) {
    return testing_support::playUntil([this] { frame(); }, done, maxFrames);
  }
};

TEST(ScoutManagerOnRealMaps, AProbeWalksToEveryOtherStartLocationAndGoesBackToMining) {
  struct Case {
    const char* map;
    int selfStart, enemyStart;
    std::size_t others;
  };
  // Four and eight start locations, all joined by ground; the enemy is Terran.
  for (const Case& c : {Case{"fortress.map", 0, 2, 3}, Case{"iccup-hunters-kespa.map", 0, 4, 7}}) {
    RealMapScoutGame g(c.map, c.selfStart, c.enemyStart);
    ZEMT::BaseLocation* home = g.scouts->home();
    ASSERT_NE(home, nullptr) << c.map;
    std::set<Position> others;
    for (ZEMT::BaseLocation* location : ZEMT::allStartLocations())
      if (location != home) others.insert(location->getPosition());
    ASSERT_EQ(others.size(), c.others) << c.map;
    EXPECT_EQ(std::set<Position>(g.scouts->targets().begin(), g.scouts->targets().end()), others)
        << c.map;

    g.scouts->wantedScouts = 1;
    ASSERT_TRUE(g.frameUntil([&] { return g.scouts->scouts().size() == 1; }, 300)) << c.map;
    Unit* scout = g.scouts->scouts().begin()->first;
    ASSERT_EQ(scout->getType(), Protoss_Probe) << c.map;

    // Each target counts as scouted where the Probe stands within its sight of it; on a 128 x
    // 128 map the walk takes a few thousand frames.
    std::set<Position> seen;
    const bool done = g.frameUntil(
        [&] {
          for (const Position& p : g.scouts->scoutedPositions()) {
            if (seen.insert(p).second) {
              EXPECT_LT(scout->getPosition().getDistance(p), Protoss_Probe.sightRange()) << c.map;
            }
          }
          return seen.size() == c.others;
        },
        20000);
    ASSERT_TRUE(done) << c.map << ": " << seen.size() << " scouted by frame "
                      << g.game.getFrameCount();
    EXPECT_EQ(seen, others) << c.map;
    EXPECT_EQ(g.scouts->scouts().begin()->first, scout) << c.map;
    EXPECT_TRUE(g.scouts->targets().empty()) << c.map;

    g.scouts->wantedScouts = 0;
    ASSERT_TRUE(g.frameUntil([&] { return g.workers.workerTasks().count(scout) == 1; }, 5))
        << c.map;
    EXPECT_TRUE(g.scouts->scouts().empty()) << c.map;
  }
}

// --- In the bot -----------------------------------------------------------------------------

// The bot on the four-start map, Protoss at home against Terran at C, in its own directory.
struct BotScoutGame {
  testing_support::TempDirectory directory;
  Sim::SimGame game;

  BotScoutGame() : game(fourStartMap(), inDirectory(directory)) {
    game.setModule(newAIModule(&game));
    game.start();
  }
  static Sim::GameOptions inDirectory(const testing_support::TempDirectory& directory) {
    Sim::GameOptions options = startingAt({}, kHome, kC);
    options.workDir = directory.path().string();
    return options;
  }
  Orvandel& bot() const { return *static_cast<Orvandel*>(game.module()); }
};

TEST(ScoutManager, TheBotsScoutManagerWinsAMinerAndForgetsTheScoutWhenItDies) {
  BotScoutGame g;
  ScoutManager* scouts = g.bot().getScoutManager();
  WorkerManager* workers = g.bot().getWorkerManager();
  ASSERT_NE(scouts, nullptr);
  EXPECT_EQ(scouts->wantedScouts, 0);
  const std::vector<Unit*> probes =
      testing_support::unitsOfType(g.game.selfPlayer(), Protoss_Probe);
  ASSERT_TRUE(testing_support::stepUntil(
      g.game, [&] { return workers->workerTasks().size() == probes.size(); }, 50));

  scouts->wantedScouts = 1;
  ASSERT_TRUE(testing_support::stepUntil(
      g.game, [&] { return scouts->scouts().size() == 1; }, 300));
  Unit* scout = scouts->scouts().begin()->first;
  EXPECT_EQ(workers->workerTasks().count(scout), 0u);
  // Won in the offer pass that follows the manager's update, it is sent out in the next frame.
  EXPECT_EQ(scouts->scouts().at(scout).state, ScoutManager::kWaiting);
  g.game.step();
  EXPECT_EQ(scouts->scouts().at(scout).state, ScoutManager::kHeading);
  const Position target = scouts->scouts().at(scout).target;
  std::set<Position> otherStarts;
  for (ZEMT::BaseLocation* location : ZEMT::allStartLocations())
    if (location != scouts->home()) otherStarts.insert(location->getPosition());
  EXPECT_EQ(otherStarts.count(target), 1u);
  int sent = 0;
  for (const Sim::CommandRecord& c : g.game.commands())
    sent +=
        c.unit == scout && c.kind == Sim::CommandKind::RightClickPosition && c.position == target;
  EXPECT_EQ(sent, 1);

  // The unit-destroyed callback reaches it after the engine and the worker manager.
  g.game.kill(scout);
  g.game.step();
  EXPECT_EQ(scouts->scouts().count(scout), 0u);
  EXPECT_FALSE(g.bot().bidEngine().hasBid(scout));
  // Still one wanted: another Probe takes over.
  ASSERT_TRUE(testing_support::stepUntil(
      g.game, [&] { return scouts->scouts().size() == 1; }, 300));
  EXPECT_NE(scouts->scouts().begin()->first, scout);
}

TEST(ScoutManager, TheBotCopiesTheDebugSwitchIntoIt) {
  BotScoutGame g;
  ScoutManager* scouts = g.bot().getScoutManager();
  ASSERT_NE(scouts, nullptr);
  g.game.typeText("debug");
  EXPECT_TRUE(scouts->debug);
  g.game.typeText("debug");
  EXPECT_FALSE(scouts->debug);
}

}  // namespace
