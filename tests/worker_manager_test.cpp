// The worker manager: on its own with the base registry and a bid engine in a simulated game
// on the open 64 x 64 map, and in the bot on the bundled map, where the module creates,
// wires, updates and informs it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "arbitrator/BidEngine.h"
#include "host/BWAPI.h"
#include "managers/BaseRegistry.h"
#include "managers/BuildDispatcher.h"
#include "managers/BuildPlanner.h"
#include "managers/ConstructionManager.h"
#include "managers/OwnBase.h"
#include "managers/WorkerManager.h"
#include "module/Library.h"
#include "module/Orvandel.h"
#include "sim/SimGame.h"
#include "sim/SimUnit.h"
#include "support/BuildManagers.h"
#include "support/TestGame.h"
#include "terrain/BaseLocation.h"
#include "terrain/BaseLocationImpl.h"
#include "terrain/Terrain.h"
#include "terrain/TerrainState.h"
#include "util/TheGame.h"

namespace {

using BWAPI::Unit;
using BWAPI::UnitTypes::Protoss_Probe;
using BWAPI::UnitTypes::Resource_Mineral_Field;
using testing_support::TempDirectory;

// Stands in for the base-location properties while the analysis leaves them empty: each
// geyser within kGeyserReachPx of a base location's position is attached to it, and every
// tile is filed under the base location nearest to its centre. Results the analysis made
// are kept as they are.
void fillMissingBaseLocationProperties() {
  constexpr double kGeyserReachPx = 400.0;
  bool mapFilled = false;
  for (int x = 0; x < theGame->mapWidth() && !mapFilled; ++x)
    for (int y = 0; y < theGame->mapHeight() && !mapFilled; ++y)
      mapFilled = ZEMT::baseLocationAtTile({x, y}) != nullptr;
  for (ZEMT::BaseLocation* location : ZEMT::allBaseLocations()) {
    auto* impl = static_cast<ZEMT::BaseLocationImpl*>(location);
    if (!impl->geysers.empty()) continue;
    for (Unit* geyser : ZEMT::staticGeysers)
      if (location->getPosition().getDistance(geyser->getPosition()) <= kGeyserReachPx)
        impl->geysers.insert(geyser);
  }
  if (mapFilled || ZEMT::allBaseLocations().empty()) return;
  for (int x = 0; x < theGame->mapWidth(); ++x) {
    for (int y = 0; y < theGame->mapHeight(); ++y) {
      const BWAPI::Position centre(32 * x + 16, 32 * y + 16);
      ZEMT::BaseLocation* nearest = *ZEMT::allBaseLocations().begin();
      for (ZEMT::BaseLocation* location : ZEMT::allBaseLocations())
        if (location->getPosition().getDistance(centre) <
            nearest->getPosition().getDistance(centre))
          nearest = location;
      ZEMT::baseLocationMap.column(x)[y] = nearest;
    }
  }
}

// The worker manager and the base registry on their own, with a bid engine, in a simulated
// game without a bot. The default map is the open 64 x 64 one: self at the top-left start,
// its Nexus at tile (4, 6), four mineral fields in a row above it at tiles (2, 2) to (8, 2),
// the geyser at (11, 6). Frames run as the module runs them: registry, workers, offers.
struct MiningGame {
  TempDirectory directory;
  Sim::SimGame game;
  Arbitrator::BidEngine engine;
  BaseRegistry registry;
  WorkerManager workers{&engine};

  explicit MiningGame(Sim::MapData map = testing_support::openMapWithTwoStarts())
      : game(std::move(map), testing_support::withWorkDir({}, directory)) {
    theGame = &game;
    game.start();
    ZEMT::captureMapInfo();
    ZEMT::loadOrAnalyzeTerrain();
    fillMissingBaseLocationProperties();
    workers.baseRegistry = &registry;
    workers.workersPerRefinery = 0;
  }

  Sim::SimPlayer* self() const { return game.selfPlayer(); }

  void runManagers() {
    registry.update();
    workers.update();
    engine.update();
  }
  void frame() {
    game.step();
    runManagers();
  }
  void frames(int count) {
    for (int i = 0; i < count; ++i) frame();
  }
  template <class Condition>
  bool frameUntil(Condition done, int maxFrames) {
    return testing_support::playUntil([this] { frame(); }, done, maxFrames);
  }
  // Plays until the frame before the next periodic rebalance.
  void frameUntilBeforeRebalance() {
    const int rebalance = workers.lastRebalanceFrame() + WorkerManager::kRebalancePeriodFrames + 1;
    while (game.getFrameCount() < rebalance - 1) frame();
  }

  // The unit leaves the game, and everyone is told as the module tells them.
  void destroy(Unit* unit) {
    game.kill(unit);
    engine.onRemoveObject(unit);
    workers.dropUnit(unit);
    registry.dropUnit(unit);
  }

  std::vector<Unit*> probes() const { return testing_support::unitsOfType(self(), Protoss_Probe); }
  Unit* assignedTo(Unit* worker) const {
    auto it = workers.workerTasks().find(worker);
    return it == workers.workerTasks().end() ? nullptr : it->second.assignedResource;
  }
  bool ownsAll(const std::vector<Unit*>& units) const {
    return std::all_of(units.begin(), units.end(),
                       [&](Unit* u) { return workers.workerTasks().count(u) == 1; });
  }
  // The mineral fields of the open map's top-left start, left to right.
  std::vector<Unit*> homeFields() const {
    std::vector<Unit*> fields;
    for (Unit* u : game.getAllUnits())
      if (u->exists() && u->getType() == Resource_Mineral_Field && u->getPosition().y < 32 * 6)
        fields.push_back(u);
    std::sort(fields.begin(), fields.end(),
              [](Unit* a, Unit* b) { return a->getPosition().x < b->getPosition().x; });
    return fields;
  }
  // Plays until the manager owns every Probe and a rebalance has filed them all.
  void settle() {
    ASSERT_TRUE(frameUntil([&] { return ownsAll(probes()); }, 50));
    frameUntilBeforeRebalance();
    frame();
  }
};

// Places the unit with its box exactly gapPx pixels straight below (or right of) the target's
// box; false when no centre gives that distance.
bool placeAtGap(Sim::SimGame& game, Unit* unit, const Unit* target, int gapPx, bool below) {
  const BWAPI::Position centre = target->getPosition();
  for (int offset = gapPx; offset < gapPx + 128; ++offset) {
    game.setPosition(unit, below ? BWAPI::Position(centre.x, centre.y + offset)
                                 : BWAPI::Position(centre.x + offset, centre.y));
    if (unit->getDistanceToUnit(target) == double(gapPx)) return true;
  }
  return false;
}

// Bids on the units it is told to take, accepts them and keeps them until it lets go.
class Taker : public Arbitrator::UnitController {
 public:
  explicit Taker(Arbitrator::BidEngine* engine) : engine(engine) {}
  void take(Unit* unit, double bid) { engine->setBid(this, unit, bid); }
  void letGo(Unit* unit) {
    engine->removeBid(this, unit);
    held.erase(unit);
  }
  void onOffer(std::set<Unit*> units) override {
    for (Unit* unit : units)
      if (engine->accept(this, unit)) held.insert(unit);
  }
  void onRevoke(Unit* unit, double) override { held.erase(unit); }
  std::string getName() const override { return "Taker"; }
  void update() override {}

  Arbitrator::BidEngine* engine;
  std::set<Unit*> held;
};

TEST(WorkerManager, IsNamedForTheBidOverlay) {
  Arbitrator::BidEngine engine;
  WorkerManager workers(&engine);
  EXPECT_EQ(workers.getName(), "Worker Manager");
  EXPECT_EQ(workers.getShortName(), "Work");
}

TEST(WorkerManager, DeclinesOfferedWorkersUntilABaseIsReadyAndBidsAgainNextFrame) {
  MiningGame g;
  g.frame();  // the registry files the start base; it is not ready yet
  EXPECT_TRUE(g.registry.readyBases().empty());
  EXPECT_TRUE(g.workers.workerTasks().empty());
  Unit* probe = g.probes().front();
  bool bidding = false;
  for (const auto& [bidder, bid] : g.engine.getAllBidders(probe)) bidding |= bidder == &g.workers;
  EXPECT_FALSE(bidding) << "the declined bid is withdrawn";

  g.game.step();
  g.registry.update();
  g.workers.update();
  const auto bidders = g.engine.getAllBidders(probe);
  ASSERT_EQ(bidders.size(), 1u);
  EXPECT_EQ(bidders.front().first, &g.workers);
  EXPECT_EQ(bidders.front().second, WorkerManager::kWorkerBid);
}

TEST(WorkerManager, SpreadsTheStartingWorkersOverTheMineralFieldsOfTheReadyBase) {
  MiningGame g;
  g.settle();
  const std::vector<Unit*> fields = g.homeFields();
  ASSERT_EQ(fields.size(), 4u);
  ASSERT_EQ(g.workers.workerTasks().size(), 4u);
  std::set<Unit*> assigned;
  for (const auto& [worker, task] : g.workers.workerTasks()) assigned.insert(task.assignedResource);
  EXPECT_EQ(assigned, std::set<Unit*>(fields.begin(), fields.end()));
  for (Unit* field : fields) {
    EXPECT_EQ(g.workers.resourceWanted().at(field), 1);
    EXPECT_EQ(g.workers.resourceWorkers().at(field).size(), 1u);
  }
  // The geyser is known but wants nobody without an own refinery.
  int geysers = 0;
  for (const auto& [resource, wanted] : g.workers.resourceWanted())
    if (resource->getType() == BWAPI::UnitTypes::Resource_Vespene_Geyser) {
      ++geysers;
      EXPECT_EQ(wanted, 0);
    }
  EXPECT_EQ(geysers, 1);
}

TEST(WorkerManager, MinesAtAboutTheRealRateAndEstimatesItsIncome) {
  MiningGame g;
  g.settle();
  const int startFrame = g.game.getFrameCount();
  const int startMinerals = g.self()->gatheredMinerals();
  constexpr int kFrames = 2400;
  g.frames(kFrames);
  const double perWorkerFrame = double(g.self()->gatheredMinerals() - startMinerals) /
                                (4.0 * (g.game.getFrameCount() - startFrame));
  EXPECT_NEAR(perWorkerFrame, 0.045, 0.005);
  EXPECT_DOUBLE_EQ(g.workers.mineralRate, 4 * WorkerManager::kIncomePerWorkerFrame);
  EXPECT_EQ(g.workers.gasRate, 0.0);
  for (Unit* probe : g.probes())
    EXPECT_TRUE(probe->isGatheringMinerals()) << probe->getOrder().getName();
}

TEST(WorkerManager, AWorkerAcceptedBetweenRebalancesTakesTheNextFieldOfTheRoundRobin) {
  MiningGame g;
  g.settle();
  const int next = g.workers.nextTask();
  Unit* expected = g.workers.mineralTasks()[next].first;
  const int wantedBefore = g.workers.resourceWanted().at(expected);
  const int rebalanceBefore = g.workers.lastRebalanceFrame();

  Unit* nexus = testing_support::firstOfType(g.self(), BWAPI::UnitTypes::Protoss_Nexus);
  Unit* newcomer =
      g.game.spawn(g.self(), Protoss_Probe, nexus->getTilePosition() + BWAPI::TilePosition(0, 3));
  ASSERT_NE(newcomer, nullptr);
  ASSERT_TRUE(g.frameUntil([&] { return g.workers.workerTasks().count(newcomer) == 1; }, 5));
  EXPECT_EQ(g.workers.lastRebalanceFrame(), rebalanceBefore);
  EXPECT_EQ(g.assignedTo(newcomer), expected);
  EXPECT_EQ(g.workers.resourceWanted().at(expected), wantedBefore + 1);
  EXPECT_EQ(g.workers.nextTask(), (next + 1) % int(g.workers.mineralTasks().size()));
  EXPECT_TRUE(g.workers.resourceWorkers().at(expected).count(newcomer));
}

// Worker A of the leftmost field is put far to the right of the rightmost field, worker B of
// the rightmost field gapPx below it. A is over 320 pixels from its field and is assigned
// anew; B is too when its gap is over 320, and then the cheapest pairing swaps their fields.
TEST(WorkerManager, OnlyWorkersFartherThan320PixelsFromTheirFieldAreAssignedAnew) {
  struct Case {
    int gapPx;
    bool swapped;
  };
  for (const Case c : {Case{320, false}, Case{321, true}}) {
    MiningGame g;
    g.settle();
    const std::vector<Unit*> fields = g.homeFields();
    ASSERT_EQ(fields.size(), 4u);
    Unit* left = fields.front();
    Unit* right = fields.back();
    Unit* a = *g.workers.resourceWorkers().at(left).begin();
    Unit* b = *g.workers.resourceWorkers().at(right).begin();

    g.frameUntilBeforeRebalance();
    ASSERT_TRUE(placeAtGap(g.game, a, right, 150, /*below=*/false));
    ASSERT_TRUE(placeAtGap(g.game, b, right, c.gapPx, /*below=*/true));
    ASSERT_GT(a->getDistanceToUnit(left), WorkerManager::kReassignDistancePx);
    // Held still so that the distances at the rebalance are the ones set here.
    a->holdPosition();
    b->holdPosition();
    const int before = g.workers.lastRebalanceFrame();
    g.frame();
    ASSERT_GT(g.workers.lastRebalanceFrame(), before);
    ASSERT_EQ(b->getDistanceToUnit(right), double(c.gapPx));

    EXPECT_EQ(g.assignedTo(a), c.swapped ? right : left) << "gap " << c.gapPx;
    EXPECT_EQ(g.assignedTo(b), c.swapped ? left : right) << "gap " << c.gapPx;
  }
}

TEST(WorkerManager, SurplusWorkersWithTheLowestAddressesLeaveTheirFieldFirst) {
  MiningGame g;
  Unit* nexus = testing_support::firstOfType(g.self(), BWAPI::UnitTypes::Protoss_Nexus);
  ASSERT_NE(
      g.game.spawn(g.self(), Protoss_Probe, nexus->getTilePosition() + BWAPI::TilePosition(0, 3)),
      nullptr);
  g.settle();
  ASSERT_EQ(g.workers.workerTasks().size(), 5u);

  // Five workers on four fields: the best field has two.
  Unit* best = g.workers.mineralTasks().front().first;
  ASSERT_EQ(g.workers.resourceWanted().at(best), 2);
  const std::set<Unit*> pair = g.workers.resourceWorkers().at(best);
  ASSERT_EQ(pair.size(), 2u);

  // The best field runs low, so another one becomes the best and wants the second worker.
  g.game.simUnit(best)->resources = 50;
  g.frameUntilBeforeRebalance();
  g.frame();
  Unit* newBest = g.workers.mineralTasks().front().first;
  ASSERT_NE(newBest, best);
  EXPECT_EQ(g.workers.resourceWanted().at(best), 1);
  EXPECT_EQ(g.assignedTo(*pair.begin()), newBest) << "the lower address leaves";
  EXPECT_EQ(g.assignedTo(*pair.rbegin()), best) << "the higher address stays";
}

TEST(WorkerManager, ADestroyedFieldsWorkersAreAssignedAgainAtTheNextRebalance) {
  MiningGame g;
  g.settle();
  Unit* field = g.homeFields()[1];
  Unit* worker = *g.workers.resourceWorkers().at(field).begin();

  g.destroy(field);
  const WorkerTask& task = g.workers.workerTasks().at(worker);
  EXPECT_EQ(task.assignedResource, nullptr);
  EXPECT_EQ(task.currentResource, nullptr);
  // No newcomer is sent to the field that is gone.
  for (const auto& [mineral, value] : g.workers.mineralTasks()) EXPECT_NE(mineral, field);
  Unit* nexus = testing_support::firstOfType(g.self(), BWAPI::UnitTypes::Protoss_Nexus);
  Unit* newcomer =
      g.game.spawn(g.self(), Protoss_Probe, nexus->getTilePosition() + BWAPI::TilePosition(0, 3));
  ASSERT_TRUE(g.frameUntil([&] { return g.workers.workerTasks().count(newcomer) == 1; }, 5));
  EXPECT_NE(g.assignedTo(newcomer), field);
  EXPECT_NE(g.assignedTo(newcomer), nullptr);

  g.frame();
  EXPECT_EQ(g.assignedTo(worker), nullptr) << "waits for the rebalance";
  g.frameUntilBeforeRebalance();
  g.frame();
  Unit* now = g.assignedTo(worker);
  ASSERT_NE(now, nullptr);
  EXPECT_NE(now, field);
  EXPECT_TRUE(now->exists());
  g.frames(300);
  EXPECT_TRUE(worker->isGatheringMinerals());
  const WorkerTask& later = g.workers.workerTasks().at(worker);
  EXPECT_EQ(later.currentResource, later.assignedResource);
}

TEST(WorkerManager, AWorkerTakenByAHigherBidderIsForgottenAndMinesAgainWhenReleased) {
  MiningGame g;
  g.settle();
  Taker builder(&g.engine);
  Unit* probe = g.probes().back();
  builder.take(probe, 80.0);
  g.frame();
  EXPECT_TRUE(builder.held.count(probe));
  EXPECT_EQ(g.workers.workerTasks().count(probe), 0u);
  probe->rightClickPosition(BWAPI::Position(32 * 30, 32 * 30));  // off to build
  g.frames(100);
  EXPECT_FALSE(probe->isGatheringMinerals()) << "the manager leaves a worker it lost alone";

  builder.letGo(probe);
  g.frame();
  ASSERT_EQ(g.workers.workerTasks().count(probe), 1u);
  Unit* field = g.assignedTo(probe);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->getType(), Resource_Mineral_Field);
  EXPECT_TRUE(g.frameUntil([&] { return probe->isGatheringMinerals(); }, 400));
}

TEST(WorkerManager, WorkersGoToAFinishedOwnRefineryUpToTheNumberPerRefinery) {
  struct Case {
    int perRefinery;
    int atGas;
  };
  for (const Case c : {Case{0, 0}, Case{3, 3}}) {
    MiningGame g;
    Unit* nexus = testing_support::firstOfType(g.self(), BWAPI::UnitTypes::Protoss_Nexus);
    for (int i = 0; i < 4; ++i)
      g.game.spawn(g.self(), Protoss_Probe, nexus->getTilePosition() + BWAPI::TilePosition(i, 3));
    Unit* geyser = *g.game.getStaticGeysers().begin();
    for (Unit* u : g.game.getStaticGeysers())
      if (u->getDistanceToUnit(nexus) < geyser->getDistanceToUnit(nexus)) geyser = u;
    g.game.setOwner(geyser, g.self());
    g.game.setType(geyser, BWAPI::UnitTypes::Protoss_Assimilator);
    g.workers.workersPerRefinery = c.perRefinery;
    g.settle();

    EXPECT_EQ(g.workers.resourceWanted().at(geyser), c.atGas) << c.perRefinery;
    int assignedToGas = 0;
    for (const auto& [worker, task] : g.workers.workerTasks())
      assignedToGas += task.assignedResource == geyser;
    EXPECT_EQ(assignedToGas, c.atGas) << c.perRefinery;
    g.frames(1200);
    EXPECT_DOUBLE_EQ(g.workers.gasRate, c.atGas * WorkerManager::kIncomePerWorkerFrame);
    EXPECT_DOUBLE_EQ(g.workers.mineralRate, (8 - c.atGas) * WorkerManager::kIncomePerWorkerFrame);
    EXPECT_EQ(g.self()->gatheredGas() > 0, c.atGas > 0) << c.perRefinery;
  }
}

// The open map with walk tiles of the build tiles x0 .. x1 - 1, y0 .. y1 - 1 made unwalkable.
void wallOff(Sim::MapData& map, int x0, int y0, int x1, int y1) {
  for (int y = 4 * y0; y < 4 * y1; ++y)
    for (int x = 4 * x0; x < 4 * x1; ++x)
      map.walkable[std::size_t(y) * std::size_t(4 * map.width) + std::size_t(x)] = 0;
}

TEST(WorkerManager, OnlyTheFieldsAWorkerCanWalkToAreMinedAndCounted) {
  // A second row of fields right behind the start's row (y 2), walled above and at both ends.
  Sim::MapData map = testing_support::openMapWithTwoStarts();
  for (int x : {2, 4, 6, 8})
    map.resources.push_back({Resource_Mineral_Field, {x, 1}, 1500});
  wallOff(map, 0, 0, 12, 1);
  wallOff(map, 0, 1, 2, 3);
  wallOff(map, 10, 1, 12, 3);
  MiningGame g(map);
  g.settle();
  const std::vector<Unit*> front = g.homeFields();
  std::set<Unit*> reachable;
  for (Unit* field : front)
    if (field->getTilePosition().y == 2) reachable.insert(field);
  ASSERT_EQ(reachable.size(), 4u);
  ASSERT_EQ(front.size(), 8u) << "both rows lie within the base's radius";

  ASSERT_EQ(g.registry.readyBases().size(), 1u);
  EXPECT_EQ((*g.registry.readyBases().begin())->getMinerals(), reachable);
  std::set<Unit*> mined;
  for (const auto& [resource, base] : g.workers.resourceBase())
    if (resource->getType() == Resource_Mineral_Field) mined.insert(resource);
  EXPECT_EQ(mined, reachable) << "the sealed row takes no workers and asks for none";
  for (const auto& [field, value] : g.workers.mineralTasks()) EXPECT_TRUE(reachable.count(field));
}

TEST(WorkerManager, CargoIsNeverTakenToADepotUnderConstruction) {
  MiningGame g;
  // The far start becomes an own base whose Nexus is far from finished. The enemy's depot
  // makes room for it; a Pylon of the enemy elsewhere keeps the game going.
  const BWAPI::TilePosition farTile = g.game.enemyPlayer()->getStartLocation();
  Unit* enemyDepot = nullptr;
  {
    Sim::SimGame::ViewAs enemyView(g.game, g.game.enemyPlayer());
    BWAPI::UnitType depotType = g.game.enemyPlayer()->getRace().getCenter();
    enemyDepot = testing_support::buildingOn(g.game, farTile, depotType);
  }
  ASSERT_NE(enemyDepot, nullptr);
  g.game.spawn(g.game.enemyPlayer(), BWAPI::UnitTypes::Protoss_Pylon, {30, 30});
  g.game.kill(enemyDepot);
  Sim::SimUnit* unfinished = g.game.spawn(g.self(), BWAPI::UnitTypes::Protoss_Nexus, farTile);
  ASSERT_NE(unfinished, nullptr);
  unfinished->completed = false;
  unfinished->remainingBuildFrames = 5000;
  unfinished->order = BWAPI::Orders::IncompleteBuilding;
  g.settle();
  OwnBase* farBase = g.registry.getOwnBase(ZEMT::baseLocationAtTile(farTile));
  ASSERT_NE(farBase, nullptr);
  ASSERT_EQ(farBase->depot, unfinished);
  ASSERT_FALSE(farBase->ready);

  Unit* probe = g.probes().front();
  ASSERT_TRUE(g.frameUntil([&] { return probe->isCarryingMinerals(); }, 600));
  g.game.setPosition(probe, unfinished->getPosition() + BWAPI::Position(0, 96));
  ASSERT_EQ(g.registry.getOwnBase(ZEMT::baseLocationAtTile(probe->getTilePosition())), farBase);
  probe->stop();  // idle with cargo at the unfinished base
  const int gathered = g.self()->gatheredMinerals();
  EXPECT_TRUE(g.frameUntil([&] { return !probe->isCarryingMinerals(); }, 1500))
      << "order " << probe->getOrder().getName();
  EXPECT_GT(g.self()->gatheredMinerals(), gathered);
  for (const Sim::CommandRecord& command : g.game.commands())
    EXPECT_FALSE(command.unit == probe && command.targetUnit == unfinished)
        << "frame " << command.frame;
}

TEST(WorkerManager, AWorkerIdleWithCargoIsSentToItsDepotAtMostOnceInTwoLatencies) {
  // The order waits twice the host's latency; a host that reports none is taken as 1.
  struct Case {
    int latency;
    int gapFrames;  // between two orders
  };
  for (const Case& c : {Case{2, 5}, Case{0, 3}}) {
    SCOPED_TRACE(c.latency);
    MiningGame g;
    testing_support::LatencyGame host(g.game, c.latency);
    theGame = &host;
    g.settle();
    Unit* depot = testing_support::firstOfType(g.self(), BWAPI::UnitTypes::Protoss_Nexus);
    Unit* probe = g.probes().front();
    ASSERT_TRUE(g.frameUntil([&] { return probe->isCarryingMinerals(); }, 600));
    const int from = g.game.getFrameCount();
    // Stopped after every frame: it stands idle with its cargo at the base.
    for (int i = 0; i < 30; ++i) {
      probe->stop();
      g.frame();
    }
    std::vector<int> orders;
    for (const Sim::CommandRecord& command : g.game.commands())
      if (command.frame > from && command.unit == probe && command.targetUnit == depot)
        orders.push_back(command.frame);
    ASSERT_GE(orders.size(), 3u);
    for (std::size_t i = 1; i < orders.size(); ++i) EXPECT_EQ(orders[i] - orders[i - 1], c.gapFrames);
    theGame = &g.game;
  }
}

// The open map with two more bases of four fields and a geyser each for self to take: one
// near the start (fields at tiles (24, 2) to (30, 2)), one far off (fields at (26, 38) to
// (32, 38)).
Sim::MapData openMapWithTwoExpansions() {
  Sim::MapData map = testing_support::openMapWithTwoStarts();
  for (BWAPI::TilePosition corner : {BWAPI::TilePosition(24, 2), BWAPI::TilePosition(26, 38)}) {
    for (int i = 0; i < 4; ++i)
      map.resources.push_back({Resource_Mineral_Field, {corner.x + 2 * i, corner.y}, 1500});
    map.resources.push_back({BWAPI::UnitTypes::Resource_Vespene_Geyser,
                             {corner.x + 9, corner.y + 4}, 5000});
  }
  return map;
}

// Destroys the mineral fields of the open map's top-left start (left of tile x 12).
void mineOutStartBase(MiningGame& g) {
  for (Unit* field : g.homeFields())
    if (field->getTilePosition().x < 12) g.destroy(field);
}

// The base location nearest to the tile's centre.
ZEMT::BaseLocation* baseLocationNear(BWAPI::TilePosition tile) {
  const BWAPI::Position at(32 * tile.x + 16, 32 * tile.y + 16);
  ZEMT::BaseLocation* nearest = nullptr;
  for (ZEMT::BaseLocation* location : ZEMT::allBaseLocations())
    if (!nearest || location->getPosition().getDistance(at) < nearest->getPosition().getDistance(at))
      nearest = location;
  return nearest;
}

TEST(WorkerManager, AtAMinedOutBaseTheWorkersMineTheNearestBaseStillToComeFromAfar) {
  MiningGame g(openMapWithTwoExpansions());
  g.settle();
  OwnBase* near = g.registry.addBase(baseLocationNear({27, 4}));
  OwnBase* far = g.registry.addBase(baseLocationNear({29, 40}));
  ASSERT_NE(near, far);
  ASSERT_FALSE(near->ready);
  ASSERT_EQ(near->getMinerals().size(), 4u);
  ASSERT_EQ(far->getMinerals().size(), 4u);
  ASSERT_EQ(g.registry.readyBases().size(), 1u);
  g.frameUntilBeforeRebalance();
  g.frame();
  for (const auto& [resource, base] : g.workers.resourceBase())
    EXPECT_NE(base, near) << "a base still to come takes no workers while the ready one has fields";

  // The start base is mined out; one more Probe comes out of the Nexus.
  mineOutStartBase(g);
  Unit* nexus = testing_support::firstOfType(g.self(), BWAPI::UnitTypes::Protoss_Nexus);
  g.game.spawn(g.self(), Protoss_Probe, nexus->getTilePosition() + BWAPI::TilePosition(0, 3));
  g.frameUntilBeforeRebalance();
  g.frame();
  const std::vector<Unit*> probes = g.probes();
  ASSERT_EQ(probes.size(), 5u);
  EXPECT_TRUE(g.frameUntil([&] { return g.ownsAll(probes); }, 5)) << "the newcomer is taken";
  const std::set<Unit*> nearFields = near->getMinerals();
  for (Unit* probe : probes) {
    Unit* field = g.assignedTo(probe);
    ASSERT_NE(field, nullptr) << "no worker is left without a field";
    EXPECT_EQ(nearFields.count(field), 1u) << "the nearest base still to come";
  }
  EXPECT_EQ(g.workers.resourceBase().count(*far->getMinerals().begin()), 0u);

  // Once the orders land they carry the cargo home to the Nexus and stand idle at no time.
  g.frames(10);
  const int before = g.self()->gatheredMinerals();
  for (int i = 0; i < 1500; ++i) {
    g.frame();
    for (Unit* probe : probes) ASSERT_FALSE(probe->isIdle()) << "frame " << g.game.getFrameCount();
  }
  EXPECT_GE(g.self()->gatheredMinerals() - before, 8 * 5);
}

TEST(WorkerManager, WithoutAFieldAtAnyOwnBaseTheWorkersAreLeftWithout) {
  // No base still to come, or one out of reach by ground: the workers keep no field.
  for (bool claimUnreachable : {false, true}) {
    SCOPED_TRACE(claimUnreachable ? "a base out of reach" : "no other base");
    Sim::MapData map = openMapWithTwoExpansions();
    if (claimUnreachable) {
      wallOff(map, 18, 0, 19, 12);
      wallOff(map, 18, 12, 40, 13);
      wallOff(map, 39, 0, 40, 12);
    }
    MiningGame g(map);
    g.settle();
    if (claimUnreachable) {
      OwnBase* sealed = g.registry.addBase(baseLocationNear({27, 4}));
      ASSERT_LT((*g.registry.readyBases().begin())->location->getGroundDistance(sealed->location),
                0.0);
    }
    mineOutStartBase(g);
    g.frameUntilBeforeRebalance();
    g.frame();
    for (Unit* probe : g.probes()) EXPECT_EQ(g.assignedTo(probe), nullptr);
    EXPECT_TRUE(g.workers.mineralTasks().empty());
  }
}

// ---------------------------------------------------------------------------------------------
// The bot in the simulated game on the bundled map (seed 1, self at the first start location,
// Protoss against Terran, the starting Nexus and four Probes).

struct BotOnBundledMap {
  TempDirectory directory;
  Sim::SimGame game;

  BotOnBundledMap()
      : game(Sim::MapData::read(testing_support::bundledMap()),
             testing_support::withWorkDir({}, directory)) {
    game.setModule(newAIModule(&game));
    game.start();
  }

  Orvandel& bot() const { return *static_cast<Orvandel*>(game.module()); }
  WorkerManager& workers() const { return *bot().getWorkerManager(); }
  Sim::SimPlayer* self() const { return game.selfPlayer(); }
  std::vector<Unit*> probes() const { return testing_support::unitsOfType(self(), Protoss_Probe); }
  bool owns(Unit* worker) const { return workers().workerTasks().count(worker) == 1; }
  Unit* assignedTo(Unit* worker) const {
    auto it = workers().workerTasks().find(worker);
    return it == workers().workerTasks().end() ? nullptr : it->second.assignedResource;
  }
  // Plays until the frame before the worker manager's next periodic rebalance.
  void stepUntilBeforeRebalance() {
    const int rebalance =
        workers().lastRebalanceFrame() + WorkerManager::kRebalancePeriodFrames + 1;
    while (game.getFrameCount() < rebalance - 1) game.step();
  }
  template <class Condition>
  bool stepUntil(Condition done, int maxFrames) {
    return testing_support::stepUntil(game, done, maxFrames);
  }
};

TEST(WorkerManagerInTheBot, TheModuleCreatesAndWiresTheWorkerManager) {
  BotOnBundledMap g;
  WorkerManager* workers = g.bot().getWorkerManager();
  ASSERT_NE(workers, nullptr);
  EXPECT_EQ(workers->baseRegistry, g.bot().getBaseRegistry());
  EXPECT_EQ(workers->planner, g.bot().getBuildPlanner());
  EXPECT_TRUE(workers->autoBuildWorkers);
  EXPECT_EQ(workers->workerPriority, 100);
  EXPECT_EQ(workers->workersPerRefinery, 0);
  // Updated every frame: it has rebalanced and bids on every Probe.
  g.game.step(5);
  EXPECT_GT(workers->lastRebalanceFrame(), 0);
  for (Unit* probe : g.probes()) {
    bool bids = false;
    for (const auto& [bidder, bid] : g.bot().bidEngine().getAllBidders(probe))
      bids |= bidder == workers && bid == WorkerManager::kWorkerBid;
    EXPECT_TRUE(bids);
  }
}

TEST(WorkerManagerInTheBot, AReplayCreatesNoWorkerManager) {
  TempDirectory directory;
  Sim::GameOptions options;
  options.replay = true;
  Sim::SimGame game(Sim::MapData::read(testing_support::bundledMap()),
                    testing_support::withWorkDir(options, directory));
  game.setModule(newAIModule(&game));
  game.start();
  game.step(3);
  EXPECT_EQ(static_cast<Orvandel*>(game.module())->getWorkerManager(), nullptr);
}

TEST(WorkerManagerInTheBot, MinesWithTheStartingProbesAtAboutTheRealRate) {
  BotOnBundledMap g;
  const std::vector<Unit*> starters = g.probes();
  ASSERT_EQ(starters.size(), 4u);
  // Each delivery of a starter while the worker manager owns it counts 8 minerals; frames
  // count while it is owned.
  constexpr int kFrames = 2400;
  int deliveries = 0;
  long ownedFrames = 0;
  std::vector<bool> carrying(starters.size(), false);
  for (int frame = 0; frame < kFrames; ++frame) {
    g.game.step();
    for (std::size_t i = 0; i < starters.size(); ++i) {
      const bool owned = g.owns(starters[i]);
      const bool nowCarrying = starters[i]->isCarryingMinerals();
      if (owned) ++ownedFrames;
      if (owned && carrying[i] && !nowCarrying) ++deliveries;
      carrying[i] = nowCarrying;
    }
  }
  ASSERT_GT(ownedFrames, 4L * kFrames / 2);
  const double perWorkerFrame = 8.0 * deliveries / double(ownedFrames);
  EXPECT_NEAR(perWorkerFrame, 0.045, 0.005)
      << deliveries << " deliveries in " << ownedFrames << " worker frames";
  // The income estimate counts every worker at a mineral field.
  int atMinerals = 0;
  for (const auto& [worker, task] : g.workers().workerTasks())
    atMinerals += task.currentResource && task.currentResource->getType() == Resource_Mineral_Field;
  EXPECT_DOUBLE_EQ(g.workers().mineralRate, atMinerals * WorkerManager::kIncomePerWorkerFrame);
  EXPECT_GT(g.self()->gatheredMinerals(), 8 * deliveries - 1);
}

TEST(WorkerManagerInTheBot, AsksThePlannerForTheWorkersTheStartBaseCanUse) {
  BotOnBundledMap g;
  g.game.step(10);
  const std::set<OwnBase*> ready = g.workers().baseRegistry->readyBases();
  ASSERT_EQ(ready.size(), 1u);
  OwnBase* home = *ready.begin();
  int fields = 0;
  for (Unit* m : home->getMinerals()) fields += m->getType() == Resource_Mineral_Field;
  const int wanted = WorkerManager::kWorkersPerMineral * fields +
                     WorkerManager::kWorkersPerGeyser * int(home->getGeysers().size());
  ASSERT_GT(fields, 0);

  const auto& tiers = g.bot().getBuildPlanner()->tiers();
  auto tier = tiers.find(100);
  ASSERT_NE(tier, tiers.end());
  bool found = false;
  for (const auto& [producer, requests] : tier->second.units) {
    auto request = requests.find(Protoss_Probe);
    if (request == requests.end()) continue;
    found = true;
    EXPECT_EQ(request->second.wantedTotal, wanted);
  }
  EXPECT_TRUE(found) << "no Probe request at priority 100";
  EXPECT_GE(g.bot().getBuildPlanner()->plannedCount(Protoss_Probe), wanted);

  // The Nexus trains them, and the new Probes mine.
  ASSERT_TRUE(g.stepUntil([&] { return g.probes().size() >= 6; }, 1500));
  for (Unit* probe : g.probes()) {
    if (!probe->isCompleted()) continue;
    EXPECT_TRUE(g.stepUntil([&] { return g.owns(probe) || !probe->exists(); }, 50));
  }
}

TEST(WorkerManagerInTheBot, ADestroyedMineralFieldsWorkersAreReassignedAtTheNextRebalance) {
  BotOnBundledMap g;
  g.game.step(200);
  Unit* field = nullptr;
  Unit* worker = nullptr;
  for (const auto& [w, task] : g.workers().workerTasks())
    if (task.assignedResource && task.assignedResource->getType() == Resource_Mineral_Field) {
      worker = w;
      field = task.assignedResource;
      break;
    }
  ASSERT_NE(field, nullptr);

  g.game.kill(field);
  g.game.step();  // the bot hears of it
  ASSERT_TRUE(g.owns(worker));
  EXPECT_EQ(g.assignedTo(worker), nullptr);

  g.stepUntilBeforeRebalance();
  if (g.owns(worker)) {
    EXPECT_EQ(g.assignedTo(worker), nullptr) << "waits for the rebalance";
  }
  g.game.step();
  ASSERT_TRUE(g.owns(worker)) << "still a miner";
  Unit* now = g.assignedTo(worker);
  ASSERT_NE(now, nullptr);
  EXPECT_NE(now, field);
  EXPECT_TRUE(now->exists());
  EXPECT_TRUE(g.stepUntil([&] { return worker->isGatheringMinerals(); }, 100));
}

TEST(WorkerManagerInTheBot, AWorkerTakenByTheConstructionManagerGoesBackToMiningWhenReleased) {
  BotOnBundledMap g;
  g.game.typeText("Protoss Pylon");  // one Pylon through the planner, as the user asks for it
  ConstructionManager& construction = *g.bot().getBuildDispatcher()->construction();
  auto firstBuilder = [&]() -> Unit* {
    for (const ConstructionJob& job : construction.jobs())
      if (job.builder && job.builder->getType().isWorker()) return job.builder;
    return nullptr;
  };
  ASSERT_TRUE(g.stepUntil([&] { return firstBuilder() != nullptr; }, 3000));
  Unit* builder = firstBuilder();
  EXPECT_FALSE(g.owns(builder));
  double topBid = 0.0;
  const auto bidders = g.bot().bidEngine().getAllBidders(builder);
  ASSERT_FALSE(bidders.empty());
  topBid = bidders.front().second;
  EXPECT_GT(topBid, WorkerManager::kWorkerBid);
  bool stillBids = false;
  for (const auto& [bidder, bid] : bidders)
    stillBids |= bidder == &g.workers() && bid == WorkerManager::kWorkerBid;
  EXPECT_TRUE(stillBids) << "the worker manager keeps bidding to take it back";

  auto isBuilder = [&](Unit* unit) {
    for (const ConstructionJob& job : construction.jobs())
      if (job.builder == unit) return true;
    return false;
  };
  ASSERT_TRUE(g.stepUntil([&] { return !isBuilder(builder); }, 2000));
  ASSERT_TRUE(g.stepUntil([&] { return g.owns(builder); }, 5));
  EXPECT_NE(g.assignedTo(builder), nullptr);
  EXPECT_TRUE(g.stepUntil([&] { return builder->isGatheringMinerals(); }, 200));
}

}  // namespace
