// The construction manager: siting on its frames, builders won by bidding, the way to the
// site, the race paths and lost builders or buildings. Games on the open 64 x 64 map unless
// a case says otherwise; self at the top-left start (resource depot at (4, 6)).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "host/BWAPI.h"
#include "support/BuildManagers.h"

using namespace BWAPI;
using testing_support::BotGame;
using testing_support::buildingOn;
using testing_support::commandFrames;
using testing_support::ManagersGame;
using testing_support::MinerBids;

namespace {

constexpr TilePosition kOpenGround{30, 30};

// Returns the job at a position in queue order, or nullptr when the queue is shorter, so a case
// can ask for the second job before it exists. It walks from begin with std::next, which works
// whatever iterator the job container gives.
const ConstructionJob* jobAt(const ConstructionManager& manager, std::size_t index) {
  if (index >= manager.jobs().size()) return nullptr;
  return &*std::next(manager.jobs().begin(), long(index));
}

// True only if every tile of the footprint is reserved, counting tileWidth by tileHeight from the
// top-left tile: a Pylon at (30, 30) checks the four tiles x 30..31, y 30..31.
bool footprintReserved(const BuildSiteFinder& sites, TilePosition tile, UnitType type) {
  for (int x = tile.x; x < tile.x + type.tileWidth(); ++x)
    for (int y = tile.y; y < tile.y + type.tileHeight(); ++y)
      if (!sites.isReserved(x, y)) return false;
  return true;
}

// False as soon as any footprint tile is reserved. This is not the negation of footprintReserved:
// a half-reserved footprint fails both checks.
bool footprintFree(const BuildSiteFinder& sites, TilePosition tile, UnitType type) {
  for (int x = tile.x; x < tile.x + type.tileWidth(); ++x)
    for (int y = tile.y; y < tile.y + type.tileHeight(); ++y)
      if (sites.isReserved(x, y)) return false;
  return true;
}

// Counts reserved tiles over the whole reserved grid, adding each bool as 0 or 1. A result of zero
// shows that every job gave back all the ground it held.
int reservedTileCount(const BuildSiteFinder& sites) {
  int count = 0;
  for (int x = 0; x < sites.reserved().width(); ++x)
    for (int y = 0; y < sites.reserved().height(); ++y) count += sites.isReserved(x, y);
  return count;
}

// Nearest unit by straight-line pixel distance. On a tie the earlier unit in the vector stays, and
// an empty vector gives nullptr.
Unit* nearestTo(const std::vector<Unit*>& units, Position point) {
  Unit* best = nullptr;
  for (Unit* unit : units)
    if (!best || unit->getPosition().getDistance(point) < best->getPosition().getDistance(point))
      best = unit;
  return best;
}

}  // namespace

// Buildings and an add-on are accepted. Units and None are refused with nothing queued, which a
// pending count of zero for that type confirms.
TEST(ConstructionManager, QueuesBuildingsAndAddonsButRefusesOtherTypes) {
  ManagersGame g;
  struct Case {
    UnitType type;
    bool accepted;
  };
  const Case cases[] = {
      {UnitTypes::Protoss_Pylon, true},      {UnitTypes::Terran_Machine_Shop, true},
      {UnitTypes::Zerg_Spawning_Pool, true}, {UnitTypes::Protoss_Zealot, false},
      {UnitTypes::Zerg_Zergling, false},     {UnitTypes::None, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(g.construction().queueBuilding(c.type, kOpenGround), c.accepted) << c.type.getName();
    // pendingCount counts a queued job at once, before it has a site or a builder.
    EXPECT_EQ(g.construction().pendingCount(c.type), c.accepted ? 1 : 0) << c.type.getName();
  }
  // Three of the six cases are accepted, so three jobs remain.
  EXPECT_EQ(g.construction().jobs().size(), 3u);
  // A new job has no site and no centre yet, only its goal tile; a site is set later, on an update
  // frame.
  EXPECT_EQ(g.construction().jobs().front().tile, TilePositions::None) << "unsited";
  EXPECT_EQ(g.construction().jobs().front().center, Positions::None);
  EXPECT_EQ(g.construction().jobs().front().goalTile, kOpenGround);
}

// Each case runs a fresh game and records the frame count, read after runManagers, at which the
// watched job first has a tile.
TEST(ConstructionManager, SitesAJobOnlyOnItsCadenceFrames) {
  struct Case {
    const char* what;
    int queueFrame;       // when the jobs are queued
    int jobs;             // Pylons queued then
    std::size_t watched;  // the job whose siting is watched
    int sitedFrame;
    std::function<void(ManagersGame&)> atFrame30;  // a change of the world at frame 30
  };
  // A job queued at frame 0 is sited at frame 24, not at once. Of two jobs, the second is sited
  // one frame before the first (23 against 24). Queuing at frame 30, or a Pylon appearing at frame
  // 30, both give frame 49.
  const Case cases[] = {
      {"one job queued at frame 0", 0, 1, 0, 24, nullptr},
      {"the second of two jobs queued at frame 0", 0, 2, 1, 23, nullptr},
      {"the first of two jobs queued at frame 0", 0, 2, 0, 24, nullptr},
      {"a job queued at frame 30", 30, 1, 0, 49, nullptr},
      {"a Gateway that finds no powered site at frame 24, a Pylon from frame 30", 0, 0, 0, 49,
       [](ManagersGame& g) {
         // Until this Pylon stands, the Gateway has no powered site, so its search at frame 24
         // fails.
         g.game.spawn(g.self(), UnitTypes::Protoss_Pylon, {12, 12});
       }},
  };
  for (const Case& c : cases) {
    ManagersGame g;
    // A case with zero Pylons queues the Gateway instead, with the start location as its goal.
    auto queue = [&] {
      for (int i = 0; i < c.jobs; ++i)
        g.construction().queueBuilding(UnitTypes::Protoss_Pylon, kOpenGround);
      if (c.jobs == 0)
        g.construction().queueBuilding(UnitTypes::Protoss_Gateway, g.self()->getStartLocation());
    };
    // Jobs for frame 30 are queued inside the loop, after the world change and before runManagers,
    // so that frame's update already sees them.
    if (c.queueFrame == 0) queue();
    int sited = -1;
    // Steps the host, then runs the managers, once per frame. The loop stops at the first sited
    // frame or after 80 frames; sited then stays -1, which fails the check.
    for (int frame = 1; frame <= 80 && sited < 0; ++frame) {
      g.game.step();
      if (frame == 30) {
        if (c.atFrame30) c.atFrame30(g);
        if (c.queueFrame == 30) queue();
      }
      g.runManagers();
      const ConstructionJob* job = jobAt(g.construction(), c.watched);
      if (job && job->tile != TilePositions::None) sited = g.game.getFrameCount();
    }
    EXPECT_EQ(sited, c.sitedFrame) << c.what;
    const ConstructionJob* job = jobAt(g.construction(), c.watched);
    ASSERT_NE(job, nullptr) << c.what;
    // Siting reserves the whole footprint and sets center to its pixel centre: a 2 x 2 Pylon on
    // tile (30, 30) gives (30·32 + 32, 30·32 + 32) = (992, 992).
    EXPECT_TRUE(footprintReserved(g.sites(), job->tile, job->type)) << c.what;
    EXPECT_EQ(job->center, Position(job->tile.x * 32 + job->type.tileWidth() * 16,
                                    job->tile.y * 32 + job->type.tileHeight() * 16))
        << c.what;
  }
}

TEST(ConstructionManager, WorkerBidsFallLinearlyFrom80To20WithDistance) {
  struct Case {
    UnitType builder;
    double distancePx;
    double bid;
  };
  // The worker cases fit 80 − 60·(d − 10)/8192, held between 20 and 80. At 4106 px: 80 −
  // 60·4096/8192 = 50. At 8202 px the bid is 20. An SCV at 1034 px gets 80 − 7.5 = 72.5. Up to 10
  // px the bid is 80. Factory and Command Center bid 80 at any distance.
  const Case cases[] = {
      {UnitTypes::Protoss_Probe, 0.0, 80.0},         {UnitTypes::Protoss_Probe, 10.0, 80.0},
      {UnitTypes::Protoss_Probe, 4106.0, 50.0},      {UnitTypes::Protoss_Probe, 8202.0, 20.0},
      {UnitTypes::Protoss_Probe, 20000.0, 20.0},     {UnitTypes::Terran_SCV, 1034.0, 72.5},
      {UnitTypes::Zerg_Drone, 1000000.0, 20.0},      {UnitTypes::Terran_Factory, 5000.0, 80.0},
      {UnitTypes::Terran_Command_Center, 0.0, 80.0},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(ConstructionManager::builderBid(c.builder, c.distancePx), c.bid)
        << c.builder.getName() << " at " << c.distancePx;
}

// The bid the manager posts for each Probe must equal builderBid for its distance to the site, and
// must be above the miners' bid.
TEST(ConstructionManager, WorkersBidByDistanceAboveTheMinersAndTheNearestIsTaken) {
  ManagersGame g({}, testing_support::openMapWithTwoStarts(192));
  MinerBids miners(&g.engine);
  ConstructionManager& manager = g.construction();
  // The job must be sited first so the Probes can be placed relative to its centre.
  manager.queueBuilding(UnitTypes::Protoss_Pylon, {60, 60});
  ASSERT_TRUE(g.frameUntil([&] { return manager.jobs().front().tile != TilePositions::None; }, 30));
  const Position centre = manager.jobs().front().center;

  struct Case {
    int offsetPx;
    Unit* probe;
  };
  // Probes due east of the centre at 0, 10, 4106 and 3000 px. The 3000 px Probe bids 80 −
  // 60·2990/8192 ≈ 58.1.
  std::vector<Case> cases = {{0, nullptr}, {10, nullptr}, {4106, nullptr}, {3000, nullptr}};
  for (Case& c : cases)
    c.probe = g.game.spawnAt(g.self(), UnitTypes::Protoss_Probe, centre + Position(c.offsetPx, 0));
  // One update each, miners first and then construction, posts both sides' bids before the engine
  // resolves them.
  miners.update();
  manager.update();
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(g.bidOf(&manager, c.probe),
                     ConstructionManager::builderBid(UnitTypes::Protoss_Probe, c.offsetPx))
        << c.offsetPx;
    EXPECT_GT(g.bidOf(&manager, c.probe), MinerBids::kBid);
  }
  EXPECT_DOUBLE_EQ(g.bidOf(&manager, cases[2].probe), 50.0);

  // The engine gives the job its highest bidder, the Probe on the centre. That Probe's bid rises
  // to 100 to hold it, while each loser's construction bid becomes -1 and the miners get it back.
  g.engine.update();
  EXPECT_EQ(manager.jobs().front().builder, cases[0].probe) << "the nearest";
  EXPECT_DOUBLE_EQ(g.bidOf(&manager, cases[0].probe), 100.0);
  for (std::size_t i = 1; i < cases.size(); ++i) {
    EXPECT_DOUBLE_EQ(g.bidOf(&manager, cases[i].probe), -1.0)
        << "declined and its bid withdrawn in the same pass";
    EXPECT_DOUBLE_EQ(g.bidOf(&miners, cases[i].probe), MinerBids::kBid) << "back with the miners";
  }
}

// The builder's distance to the job centre chooses the order: at 100 px or less it is Build on the
// job tile, beyond that a right click on the centre.
TEST(ConstructionManager, ABuilderWithin100PixelsIsOrderedToBuildAndFartherToMove) {
  struct Case {
    Position offset;
    Sim::CommandKind order;
  };
  // The limit includes 100. (100, 1) lies at √10001 px, just past it; (60, 80) is a 3-4-5 slant at
  // exactly 100.
  const Case cases[] = {
      {{100, 0}, Sim::CommandKind::Build},               // exactly 100.0
      {{100, 1}, Sim::CommandKind::RightClickPosition},  // 100.005
      {{60, 80}, Sim::CommandKind::Build},               // exactly 100.0 on a slant
      {{61, 80}, Sim::CommandKind::RightClickPosition},
      {{0, 40}, Sim::CommandKind::Build},
      {{400, 0}, Sim::CommandKind::RightClickPosition},
  };
  for (const Case& c : cases) {
    ManagersGame g;
    // Enough minerals that no order is held back for money.
    g.self()->mineralCount = 1000;
    ConstructionManager& manager = g.construction();
    manager.queueBuilding(UnitTypes::Protoss_Pylon, kOpenGround);
    ASSERT_TRUE(g.frameUntil([&] { return manager.jobs().front().builder != nullptr; }, 40));
    const ConstructionJob& job = manager.jobs().front();
    // With the builder moved straight to the offset, a single update must issue exactly one order;
    // the command count grows by one.
    g.game.setPosition(job.builder, job.center + c.offset);
    const std::size_t before = g.game.commands().size();
    manager.update();
    ASSERT_EQ(g.game.commands().size(), before + 1) << c.offset.x << "," << c.offset.y;
    const Sim::CommandRecord& order = g.game.commands().back();
    EXPECT_EQ(order.unit, job.builder);
    EXPECT_EQ(order.kind, c.order) << c.offset.x << "," << c.offset.y;
    if (c.order == Sim::CommandKind::Build) {
      EXPECT_EQ(order.tile, job.tile);
      EXPECT_EQ(order.unitType, UnitTypes::Protoss_Pylon);
    } else {
      EXPECT_EQ(order.position, job.center);
    }
  }
}

// The full life of two Protoss jobs queued through the dispatcher on the same goal tile, handled
// one after the other.
TEST(ConstructionManager, AProbeBuildsAPylonThenAGatewayAndEachJobEndsWithItsTilesFreed) {
  BotGame g;
  g.self()->mineralCount = 1000;
  BuildDispatcher& dispatcher = g.dispatcher();
  ConstructionManager& manager = g.construction();
  ASSERT_TRUE(dispatcher.dispatch(UnitTypes::Protoss_Pylon, false, kOpenGround));
  ASSERT_TRUE(dispatcher.dispatch(UnitTypes::Protoss_Gateway, false, kOpenGround));
  // countWithPending includes queued jobs, so each type counts 1 before anything is built.
  EXPECT_EQ(dispatcher.countWithPending(UnitTypes::Protoss_Pylon), 1);
  EXPECT_EQ(dispatcher.countWithPending(UnitTypes::Protoss_Gateway), 1);
  const std::vector<Unit*> probes =
      testing_support::unitsOfType(g.self(), UnitTypes::Protoss_Probe);

  // Each pass reads the front job afresh: once the Pylon job ends, the Gateway job is at the
  // front.
  for (UnitType type : {UnitTypes::Protoss_Pylon, UnitTypes::Protoss_Gateway}) {
    SCOPED_TRACE(type.getName());
    const ConstructionJob& job = manager.jobs().front();
    ASSERT_EQ(job.type, type);
    // Sited, then won by bidding: the Probe nearest to the site, over the miners.
    ASSERT_TRUE(g.stepUntil([&] { return job.builder != nullptr; }, 1200));
    const TilePosition site = job.tile;
    EXPECT_TRUE(footprintReserved(*dispatcher.siteFinder(), site, type));
    EXPECT_EQ(job.builder, nearestTo(probes, job.center));
    Unit* builder = job.builder;
    EXPECT_DOUBLE_EQ(g.bidOf(&manager, builder), 100.0);
    EXPECT_DOUBLE_EQ(g.bidOf(g.miners.get(), builder), MinerBids::kBid);

    // Ordered, and released as soon as the building stands.
    ASSERT_TRUE(g.stepUntil([&] { return job.building != nullptr; }, 600));
    // The job holds the unit of its type found on its site, still incomplete.
    EXPECT_EQ(job.building, buildingOn(g.game, site, type));
    EXPECT_FALSE(job.building->isCompleted());
    EXPECT_EQ(job.builder, nullptr);
    EXPECT_DOUBLE_EQ(g.bidOf(&manager, builder), -1.0) << "the Protoss builder is let go";
    // At least one Build order was recorded for the builder before it was let go.
    EXPECT_FALSE(testing_support::commandFrames(g.game, builder, Sim::CommandKind::Build).empty());
    // The job stays pending until the building completes, even with no builder.
    EXPECT_EQ(manager.pendingCount(type), 1);
    Unit* building = job.building;

    // Done when the building is complete: the job is gone and its tiles are free.
    ASSERT_TRUE(g.stepUntil(
        [&] { return manager.jobs().empty() || manager.jobs().front().type != type; }, 1000));
    EXPECT_TRUE(building->isCompleted());
    EXPECT_EQ(manager.pendingCount(type), 0);
    // Once the job is gone, countWithPending still gives 1, now counting the finished building
    // instead of the job.
    EXPECT_EQ(dispatcher.countWithPending(type), 1) << "the completed one";
    EXPECT_TRUE(footprintFree(*dispatcher.siteFinder(), site, type));
  }
  EXPECT_TRUE(manager.jobs().empty());
  // After both jobs, no tile anywhere remains reserved.
  EXPECT_EQ(reservedTileCount(*dispatcher.siteFinder()), 0);
}

TEST(ConstructionManager, ABuilderKilledOnItsWayIsReplacedAndTheBuildingStillGoesUp) {
  BotGame g;
  g.self()->mineralCount = 1000;
  ConstructionManager& manager = g.construction();
  ASSERT_TRUE(g.dispatcher().dispatch(UnitTypes::Protoss_Pylon, false, {40, 40}));
  const ConstructionJob& job = manager.jobs().front();
  ASSERT_TRUE(g.stepUntil([&] { return job.builder != nullptr; }, 60));
  const TilePosition site = job.tile;
  Unit* first = job.builder;
  // Thirty more frames leave the first builder still on its way, as the missing building confirms.
  g.step(30);
  ASSERT_EQ(job.builder, first) << "still walking";
  ASSERT_EQ(job.building, nullptr);

  g.game.kill(first);
  // One step is enough for the job to drop the dead builder. Another must win a bid within ten
  // frames, and the reserved site is kept.
  g.step();
  EXPECT_NE(job.builder, first) << "the dead builder is dropped";
  ASSERT_TRUE(g.stepUntil([&] { return job.builder != nullptr; }, 10)) << "and another won";
  EXPECT_NE(job.builder, first);
  EXPECT_EQ(job.tile, site) << "the site is kept";
  // Allows time for the new builder to walk, build and wait for completion, which ends the job.
  ASSERT_TRUE(g.stepUntil([&] { return manager.jobs().empty(); }, 1500));
  Unit* pylon = buildingOn(g.game, site, UnitTypes::Protoss_Pylon);
  ASSERT_NE(pylon, nullptr);
  EXPECT_TRUE(pylon->isCompleted());
  EXPECT_EQ(manager.pendingCount(UnitTypes::Protoss_Pylon), 0);
}

TEST(ConstructionManager, ADestroyedFoundationIsRebuiltOnTheSameTiles) {
  BotGame g;
  g.self()->mineralCount = 1000;
  ConstructionManager& manager = g.construction();
  ASSERT_TRUE(g.dispatcher().dispatch(UnitTypes::Protoss_Pylon, false, kOpenGround));
  const ConstructionJob& job = manager.jobs().front();
  ASSERT_TRUE(g.stepUntil([&] { return job.building != nullptr; }, 600));
  const TilePosition site = job.tile;
  Unit* foundation = job.building;
  // The foundation is killed 20 frames after it appears, while still warping in.
  g.step(20);
  g.game.kill(foundation);
  // After one step the job clears its building but keeps its tile, reservation and pending count,
  // so it builds again on the same site.
  g.step();
  EXPECT_EQ(job.building, nullptr);
  EXPECT_EQ(job.tile, site);
  EXPECT_TRUE(footprintReserved(*g.dispatcher().siteFinder(), site, UnitTypes::Protoss_Pylon));
  EXPECT_EQ(manager.pendingCount(UnitTypes::Protoss_Pylon), 1);

  ASSERT_TRUE(g.stepUntil([&] { return job.building != nullptr; }, 600)) << "built again";
  EXPECT_NE(job.building, foundation);
  EXPECT_EQ(job.building->getTilePosition(), site);
  ASSERT_TRUE(g.stepUntil([&] { return manager.jobs().empty(); }, 600));
  EXPECT_EQ(g.self()->completedUnitCount(UnitTypes::Protoss_Pylon), 1);
  // Each foundation costs a Pylon's 100 minerals: 1000 − 2 × 100 = 800.
  EXPECT_EQ(g.self()->minerals(), 800) << "paid twice";
}

TEST(ConstructionManager, ASiteTheHostRefusesOnArrivalIsGivenUpWithItsBuilderAndAnotherFound) {
  ManagersGame g;
  g.self()->mineralCount = 1000;
  ConstructionManager& manager = g.construction();
  manager.queueBuilding(UnitTypes::Protoss_Pylon, kOpenGround);
  const ConstructionJob& job = manager.jobs().front();
  ASSERT_TRUE(g.frameUntil([&] { return job.builder != nullptr; }, 40));
  const TilePosition first = job.tile;
  Unit* builder = job.builder;
  // A unit stands on the site before the builder comes.
  g.game.spawnAt(g.game.enemyPlayer(), UnitTypes::Protoss_Zealot, job.center);

  // Giving up the site clears tile and centre together, frees the footprint and releases the
  // builder, whose bid drops to -1.
  ASSERT_TRUE(g.frameUntil([&] { return job.tile == TilePositions::None; }, 600));
  EXPECT_EQ(job.center, Positions::None);
  EXPECT_TRUE(footprintFree(g.sites(), first, UnitTypes::Protoss_Pylon));
  EXPECT_EQ(job.builder, nullptr) << "the builder is not held while the job has no site";
  EXPECT_EQ(g.bidOf(&manager, builder), -1.0);
  // A later search, within 30 frames, finds a different tile, and the job finishes there.
  ASSERT_TRUE(g.frameUntil([&] { return job.tile != TilePositions::None; }, 30));
  EXPECT_NE(job.tile, first);
  const TilePosition second = job.tile;
  ASSERT_TRUE(g.frameUntil([&] { return manager.jobs().empty(); }, 1200));
  EXPECT_NE(buildingOn(g.game, second, UnitTypes::Protoss_Pylon), nullptr);
}

TEST(ConstructionManager, TheResumePeriodStaysSoundWhateverLatencyTheHostReports) {
  struct Case {
    int latency;
    int periodFrames;
  };
  // The expected period is four frames per frame of reported latency, and latency 0 still gives
  // four. A period of zero frames would not fit the modulo check below.
  const Case cases[] = {{0, 4}, {1, 4}, {2, 8}, {3, 12}};
  for (const Case& c : cases) {
    Sim::GameOptions options;
    options.selfRace = Races::Terran;
    ManagersGame g(options);
    // LatencyGame wraps the simulated host and reports the case's latency. theGame points at it
    // for this case and returns to the plain host at the end.
    testing_support::LatencyGame host(g.game, c.latency);
    theGame = &host;
    g.self()->mineralCount = 1000;
    ConstructionManager& manager = g.construction();
    manager.queueBuilding(UnitTypes::Terran_Supply_Depot, kOpenGround);
    const ConstructionJob& job = manager.jobs().front();
    ASSERT_TRUE(g.frameUntil([&] { return job.tile != TilePositions::None; }, 30));
    // A foundation of the job's type already stands on its site, halted.
    Sim::SimUnit* depot = g.game.spawn(g.self(), UnitTypes::Terran_Supply_Depot, job.tile);
    // A halted foundation, incomplete with 300 frames left, stands on the job's own tile, so the
    // job takes it as its building instead of building anew.
    depot->completed = false;
    depot->remainingBuildFrames = 300;
    // 2·period + 4 frames leaves room for at least two resume clicks.
    g.frames(2 * c.periodFrames + 4);
    EXPECT_EQ(job.building, depot) << c.latency;
    ASSERT_NE(job.builder, nullptr) << c.latency;
    std::vector<int> resumes =
        testing_support::commandFrames(g.game, depot, Sim::CommandKind::RightClickUnit);
    ASSERT_FALSE(resumes.empty()) << c.latency;
    // Every click falls on a multiple of the period, and consecutive clicks are exactly one period
    // apart; latency 2 gives clicks on multiples of 8.
    for (int frame : resumes) EXPECT_EQ(frame % c.periodFrames, 0) << c.latency;
    for (std::size_t i = 1; i < resumes.size(); ++i)
      EXPECT_EQ(resumes[i] - resumes[i - 1], c.periodFrames) << c.latency;
    std::vector<int> builderResumes =
        testing_support::commandFrames(g.game, job.builder, Sim::CommandKind::RightClickUnit);
    // The two frame lists must match exactly, click for click.
    EXPECT_EQ(builderResumes, resumes) << "builder and building click each other";
    theGame = &g.game;
  }
}

namespace {

// Game options that change only the race that self plays.
Sim::GameOptions playing(Race race) {
  Sim::GameOptions options;
  options.selfRace = race;
  return options;
}

}  // namespace

TEST(ConstructionManager, ATerranBuildingWhoseSCVDiesIsFinishedByAnotherSCV) {
  BotGame g(playing(Races::Terran));
  g.self()->mineralCount = 1000;
  ConstructionManager& manager = g.construction();
  ASSERT_TRUE(g.dispatcher().dispatch(UnitTypes::Terran_Supply_Depot, false, kOpenGround));
  const ConstructionJob& job = manager.jobs().front();
  ASSERT_TRUE(g.stepUntil([&] { return job.building != nullptr; }, 600));
  // Unlike a Protoss job, a Terran job keeps its builder after the building appears, and holds its
  // bid at 100.
  Unit* first = job.builder;
  ASSERT_NE(first, nullptr) << "a Terran builder stays with its building";
  Unit* depot = job.building;
  g.step(50);
  EXPECT_EQ(job.builder, first);
  EXPECT_DOUBLE_EQ(g.bidOf(&manager, first), 100.0);
  EXPECT_TRUE(first->isConstructing());
  EXPECT_TRUE(depot->isBeingConstructed());
  // The build time left at the kill sets the bound on the wait for completion below.
  const int remaining = depot->getRemainingBuildTime();

  g.game.kill(first);
  // With no SCV for 20 frames, the depot stays unfinished, and the job keeps it rather than
  // clearing it as it does a destroyed foundation.
  g.step(20);
  EXPECT_FALSE(depot->isCompleted());
  EXPECT_EQ(job.building, depot) << "the unfinished building is not abandoned";
  // A newly won SCV right-clicks the depot; construction resuming shows that the click took
  // effect.
  ASSERT_TRUE(g.stepUntil([&] { return depot->isBeingConstructed(); }, 400)) << "resumed";
  Unit* second = job.builder;
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_FALSE(
      testing_support::commandFrames(g.game, second, Sim::CommandKind::RightClickUnit).empty());
  // Waits up to the remaining build time plus 100 frames for completion.
  ASSERT_TRUE(g.stepUntil([&] { return manager.jobs().empty(); }, remaining + 100));
  EXPECT_TRUE(depot->isCompleted());
  EXPECT_EQ(g.self()->completedUnitCount(UnitTypes::Terran_Supply_Depot), 1);
  EXPECT_EQ(manager.pendingCount(UnitTypes::Terran_Supply_Depot), 0);
  // On completion the builder's bid is withdrawn and every reservation is freed.
  EXPECT_DOUBLE_EQ(g.bidOf(&manager, second), -1.0) << "released when complete";
  EXPECT_EQ(reservedTileCount(*g.dispatcher().siteFinder()), 0);
}

TEST(ConstructionManager, ADroneBecomesItsBuildingAndIsReleasedAtOnce) {
  BotGame g(playing(Races::Zerg));
  g.self()->mineralCount = 1000;
  ConstructionManager& manager = g.construction();
  ASSERT_TRUE(
      g.dispatcher().dispatch(UnitTypes::Zerg_Spawning_Pool, false, g.self()->getStartLocation()));
  const ConstructionJob& job = manager.jobs().front();
  ASSERT_TRUE(g.stepUntil([&] { return job.builder != nullptr; }, 60));
  Unit* drone = job.builder;
  ASSERT_EQ(drone->getType(), UnitTypes::Zerg_Drone);
  // The Drone morphs in place: job.building becomes the same pointer, now of the building type,
  // and builder clears at once.
  ASSERT_TRUE(g.stepUntil([&] { return job.building != nullptr; }, 600));
  EXPECT_EQ(job.building, drone) << "the same unit";
  EXPECT_EQ(drone->getType(), UnitTypes::Zerg_Spawning_Pool);
  EXPECT_FALSE(drone->isCompleted());
  EXPECT_EQ(job.builder, nullptr);
  // The withdrawn bid shows only after one more step.
  g.step();
  EXPECT_DOUBLE_EQ(g.bidOf(&manager, drone), -1.0) << "its bid withdrawn";
  EXPECT_EQ(manager.pendingCount(UnitTypes::Zerg_Spawning_Pool), 1);
  ASSERT_TRUE(g.stepUntil([&] { return manager.jobs().empty(); }, 1300));
  EXPECT_TRUE(drone->isCompleted());
  // After the job ends, countWithPending counts the completed pool instead.
  EXPECT_EQ(g.dispatcher().countWithPending(UnitTypes::Zerg_Spawning_Pool), 1);
  EXPECT_EQ(reservedTileCount(*g.dispatcher().siteFinder()), 0);
}

TEST(ConstructionManager, AFactoryBuildsItsMachineShopWhereItStands) {
  BotGame g(playing(Races::Terran));
  g.self()->mineralCount = 1000;
  g.self()->gasCount = 1000;
  // Factory with its top-left tile at (20, 20) and nothing on its add-on tiles.
  Unit* factory = g.game.spawn(g.self(), UnitTypes::Terran_Factory, {20, 20});
  ConstructionManager& manager = g.construction();
  ASSERT_TRUE(g.dispatcher().dispatch(UnitTypes::Terran_Machine_Shop, false, kOpenGround));
  const ConstructionJob& job = manager.jobs().front();
  // The parent itself is won as builder within ten frames. Its own tile is the site, and no centre
  // is set because nothing walks there.
  ASSERT_TRUE(g.stepUntil([&] { return job.builder != nullptr; }, 10));
  EXPECT_EQ(job.builder, factory);
  EXPECT_EQ(job.tile, TilePosition(20, 20)) << "its own site";
  EXPECT_EQ(job.center, Positions::None);
  // The reservation covers the Factory's 4 x 3 footprint and the 2 x 2 add-on: 12 + 4 = 16 tiles.
  EXPECT_EQ(reservedTileCount(*g.dispatcher().siteFinder()), 4 * 3 + 2 * 2);
  ASSERT_TRUE(g.stepUntil([&] { return factory->getAddon() != nullptr; }, 10));
  Unit* shop = factory->getAddon();
  EXPECT_EQ(shop->getType(), UnitTypes::Terran_Machine_Shop);
  // No Lift order is given, since the add-on tiles are free.
  EXPECT_EQ(commandFrames(g.game, factory, Sim::CommandKind::Lift).size(), 0u);
  ASSERT_TRUE(g.stepUntil([&] { return manager.jobs().empty(); }, 800));
  EXPECT_TRUE(shop->isCompleted());
  // On completion the shop stays attached, the Factory's bid is withdrawn and all 16 tiles are
  // freed.
  EXPECT_EQ(factory->getAddon(), shop);
  EXPECT_EQ(manager.pendingCount(UnitTypes::Terran_Machine_Shop), 0);
  EXPECT_DOUBLE_EQ(g.bidOf(&manager, factory), -1.0);
  EXPECT_EQ(reservedTileCount(*g.dispatcher().siteFinder()), 0);
}

TEST(ConstructionManager, AParentWhoseAddonSpaceIsBlockedLandsElsewhereAndBuildsIt) {
  // Also with a host that reports no latency: the landing wait stays sound.
  for (int latency : {2, 0}) {
    SCOPED_TRACE(latency);
    BotGame g(playing(Races::Terran));
    testing_support::LatencyGame host(g.game, latency);
    theGame = &host;
    g.self()->mineralCount = 1000;
    g.self()->gasCount = 1000;
    Unit* factory = g.game.spawn(g.self(), UnitTypes::Terran_Factory, {20, 20});
    // The Factory at x 20 is 4 tiles wide, so its add-on tiles start at x 24.
    g.game.spawn(g.self(), UnitTypes::Terran_Supply_Depot, {24, 21});  // on the add-on's tiles
    ConstructionManager& manager = g.construction();
    ASSERT_TRUE(g.dispatcher().dispatch(UnitTypes::Terran_Machine_Shop, false, kOpenGround));
    const ConstructionJob& job = manager.jobs().front();
    ASSERT_TRUE(g.stepUntil([&] { return job.builder != nullptr; }, 10));
    // The chosen site differs from where the Factory stands, so it must lift, fly, land there and
    // then build.
    const TilePosition site = job.tile;
    EXPECT_NE(site, TilePosition(20, 20));
    ASSERT_TRUE(g.stepUntil([&] { return factory->isLifted(); }, 60)) << "it lifts off";
    ASSERT_TRUE(g.stepUntil(
        [&] { return !factory->isLifted() && factory->getTilePosition() == site; }, 600))
        << "and lands on the new site";
    ASSERT_TRUE(g.stepUntil([&] { return manager.jobs().empty(); }, 800));
    ASSERT_NE(factory->getAddon(), nullptr);
    EXPECT_EQ(factory->getAddon()->getType(), UnitTypes::Terran_Machine_Shop);
    EXPECT_TRUE(factory->getAddon()->isCompleted());
    EXPECT_EQ(reservedTileCount(*g.dispatcher().siteFinder()), 0);
    // Restores the plain host before the next latency case.
    theGame = &g.game;
  }
}

TEST(ConstructionManager, AnAddonJobWhoseParentDiesGivesItsSiteBackForTheNextParent) {
  BotGame g(playing(Races::Terran));
  g.self()->mineralCount = 1000;
  g.self()->gasCount = 1000;
  // Two Factories, so a second parent is at hand when the first dies.
  g.game.spawn(g.self(), UnitTypes::Terran_Factory, {20, 20});
  g.game.spawn(g.self(), UnitTypes::Terran_Factory, {20, 40});
  ConstructionManager& manager = g.construction();
  const BuildSiteFinder& sites = *g.dispatcher().siteFinder();
  ASSERT_TRUE(g.dispatcher().dispatch(UnitTypes::Terran_Machine_Shop, false, kOpenGround));
  const ConstructionJob& job = manager.jobs().front();
  ASSERT_TRUE(g.stepUntil([&] { return job.builder != nullptr; }, 10));
  Unit* first = job.builder;
  const TilePosition firstSite = job.tile;
  // An add-on job reserves its parent's footprint as its site.
  ASSERT_TRUE(footprintReserved(sites, firstSite, UnitTypes::Terran_Factory));

  g.game.kill(first);
  // Within ten frames the other Factory becomes builder with its own site. The dead parent's tiles
  // are freed, and the total is again one footprint plus add-on, 16 tiles.
  ASSERT_TRUE(g.stepUntil([&] { return job.builder != nullptr && job.builder != first; }, 10));
  EXPECT_NE(job.tile, firstSite);
  EXPECT_TRUE(footprintFree(sites, firstSite, UnitTypes::Terran_Factory))
      << "the dead parent's site is given back";
  EXPECT_TRUE(footprintReserved(sites, job.tile, UnitTypes::Terran_Factory));
  EXPECT_EQ(reservedTileCount(sites), 4 * 3 + 2 * 2);
  ASSERT_TRUE(g.stepUntil([&] { return manager.jobs().empty(); }, 800));
  EXPECT_EQ(reservedTileCount(sites), 0);
}

TEST(ConstructionManager, AParentWithNowhereToLandStaysUpWithoutLandingOrders) {
  // A 16 x 16 map whose only buildable ground is under the Factory: its add-on space is not.
  Sim::MapData map = Sim::MapData::grid(16, 16);
  // Buildable flags are cleared, then set again only for x 2..5 and y 2..4, the 4 x 3 under the
  // Factory. Indexing is row-major, y·16 + x.
  std::fill(map.buildable.begin(), map.buildable.end(), 0);
  for (int x = 2; x < 6; ++x)
    for (int y = 2; y < 5; ++y) map.buildable[std::size_t(y) * 16 + std::size_t(x)] = 1;
  Sim::GameOptions options = playing(Races::Terran);
  // Without starting units, the Factory is the only unit of self.
  options.startingUnits = false;
  ManagersGame g(options, map);
  g.self()->mineralCount = 1000;
  g.self()->gasCount = 1000;
  Unit* factory = g.game.spawn(g.self(), UnitTypes::Terran_Factory, {2, 2});
  ConstructionManager& manager = g.construction();
  ASSERT_TRUE(manager.queueBuilding(UnitTypes::Terran_Machine_Shop, {2, 2}));
  // After 300 frames the Factory is still the builder and in the air, the job has no site, no Land
  // order was ever given, and nothing is reserved.
  g.frames(300);
  EXPECT_EQ(manager.jobs().front().builder, factory);
  EXPECT_EQ(manager.jobs().front().tile, TilePositions::None) << "no site anywhere";
  EXPECT_TRUE(factory->isLifted());
  EXPECT_TRUE(commandFrames(g.game, factory, Sim::CommandKind::Land).empty());
  EXPECT_EQ(reservedTileCount(g.sites()), 0);
}

TEST(ConstructionManager, ADroneUsedUpOnAnExtractorLeavesTheJobToFinishWithoutIt) {
  BotGame g(playing(Races::Zerg));
  g.self()->mineralCount = 1000;
  ConstructionManager& manager = g.construction();
  // Picks the static geyser nearest the start location's pixel position. It starts from the first
  // geyser and keeps only strictly closer ones.
  const Unit* geyser = *g.game.getStaticGeysers().begin();
  for (const Unit* candidate : g.game.getStaticGeysers())
    if (candidate->getDistanceToPosition(Position(g.self()->getStartLocation())) <
        geyser->getDistanceToPosition(Position(g.self()->getStartLocation())))
      geyser = candidate;
  ASSERT_TRUE(g.dispatcher().dispatch(UnitTypes::Zerg_Extractor, false, geyser->getTilePosition()));
  const ConstructionJob& job = manager.jobs().front();
  ASSERT_TRUE(g.stepUntil([&] { return job.builder != nullptr; }, 60));
  // For an Extractor, the geyser's own tile is the site.
  EXPECT_EQ(job.tile, geyser->getTilePosition());
  Unit* drone = job.builder;
  ASSERT_TRUE(g.stepUntil([&] { return job.building != nullptr; }, 600));
  // The Extractor is the geyser unit itself. The Drone is used up and the job holds no builder,
  // yet the job runs on until completion.
  EXPECT_EQ(job.building, geyser) << "the geyser's unit is the Extractor";
  EXPECT_FALSE(drone->exists()) << "used up";
  EXPECT_EQ(job.builder, nullptr);
  ASSERT_TRUE(g.stepUntil([&] { return manager.jobs().empty(); }, 1000));
  EXPECT_EQ(g.self()->completedUnitCount(UnitTypes::Zerg_Extractor), 1);
  EXPECT_EQ(manager.pendingCount(UnitTypes::Zerg_Extractor), 0);
}

TEST(ConstructionManager, AJobThatCanNeverBeSitedIsGivenUpAndHandedBackToThePlanner) {
  // Nothing is powered, and no Pylon comes: the Gateway asks for power, then gives up.
  ManagersGame g;
  ConstructionManager& manager = g.construction();
  // Frame count at queueing, used for the exact give-up frame below.
  const int queued = g.game.getFrameCount();
  // The third argument is the priority; every request this job makes carries it.
  manager.queueBuilding(UnitTypes::Protoss_Gateway, kOpenGround, 77);
  // Thirty frames before the power patience runs out, no request has been made yet.
  g.frames(ConstructionManager::kPowerPatienceFrames - 30);
  EXPECT_TRUE(manager.takeRequests().empty()) << "patience first";

  std::vector<ConstructionRequest> requests;
  // Appends every batch taken while stepping, so no request is lost between frames, until the job
  // leaves the queue.
  ASSERT_TRUE(g.frameUntil(
      [&] {
        for (const ConstructionRequest& r : manager.takeRequests()) requests.push_back(r);
        return manager.jobs().empty();
      },
      ConstructionManager::kGiveUpIdleFrames + 30));
  // The job is dropped exactly kGiveUpIdleFrames + 1 frames after it was queued.
  EXPECT_EQ(g.game.getFrameCount(), queued + ConstructionManager::kGiveUpIdleFrames + 1);
  ASSERT_GE(requests.size(), 2u);
  // Every request but the last asks for a Pylon, is not given up and carries priority 77. There
  // are at least two requests, so the Pylon request repeats.
  for (std::size_t i = 0; i + 1 < requests.size(); ++i) {
    EXPECT_FALSE(requests[i].givenUp);
    EXPECT_EQ(requests[i].type, UnitTypes::Protoss_Pylon) << "a Pylon to power a site";
    EXPECT_EQ(requests[i].priority, 77);
  }
  // The last request hands the Gateway back: given up, not paid, with its original goal tile and
  // priority, so the planner can queue it again.
  const ConstructionRequest& gaveUp = requests.back();
  EXPECT_TRUE(gaveUp.givenUp);
  EXPECT_FALSE(gaveUp.paid);
  EXPECT_EQ(gaveUp.type, UnitTypes::Protoss_Gateway);
  EXPECT_EQ(gaveUp.seed, kOpenGround);
  EXPECT_EQ(gaveUp.priority, 77);
  EXPECT_EQ(manager.pendingCount(UnitTypes::Protoss_Gateway), 0) << "no longer counted as met";
  EXPECT_EQ(reservedTileCount(g.sites()), 0) << "the ground held for it is given back";
}

TEST(ConstructionManager, ABuildingThatFindsNoPoweredSiteAsksForAPylonWhereItWouldFit) {
  ManagersGame g;
  g.self()->mineralCount = 1000;
  ConstructionManager& manager = g.construction();
  // One Pylon gives the only power. The reserveArea call below, with top-left (8, 12), 28 wide and
  // 20 high, promises all the ground it powers.
  g.game.spawn(g.self(), UnitTypes::Protoss_Pylon, testing_support::kPylonTile);
  // Everything the Pylon powers is promised to others.
  g.sites().reserveArea({8, 12}, 28, 20);
  manager.queueBuilding(UnitTypes::Protoss_Forge, {21, 21}, 88);
  const ConstructionJob& job = manager.jobs().front();

  std::vector<ConstructionRequest> requests;
  // Steps until the first non-empty batch, within the patience plus 30 frames.
  ASSERT_TRUE(g.frameUntil(
      [&] {
        requests = manager.takeRequests();
        return !requests.empty();
      },
      ConstructionManager::kPowerPatienceFrames + 30));
  // Exactly one request: a Pylon, not given up, carrying the Forge's priority of 88.
  ASSERT_EQ(requests.size(), 1u);
  const ConstructionRequest& pylon = requests.front();
  EXPECT_EQ(pylon.type, UnitTypes::Protoss_Pylon);
  EXPECT_EQ(pylon.priority, 88);
  EXPECT_FALSE(pylon.givenUp);
  // The job has picked a powerSite where the Forge would fit once powered, and holds the Forge
  // footprint there while it has no tile.
  ASSERT_NE(job.powerSite, TilePositions::None);
  EXPECT_TRUE(footprintReserved(g.sites(), job.powerSite, UnitTypes::Protoss_Forge))
      << "held for the Forge meanwhile";
  EXPECT_EQ(job.tile, TilePositions::None);

  // The planner's Pylon stands where asked: the Forge has a site at the next search.
  g.game.spawn(g.self(), UnitTypes::Protoss_Pylon, pylon.seed);
  // With a Pylon standing at the requested seed, the next siting pass sites the Forge and clears
  // powerSite.
  ASSERT_TRUE(g.frameUntil([&] { return job.tile != TilePositions::None; },
                           ConstructionManager::kSitingPeriodFrames));
  EXPECT_EQ(job.powerSite, TilePositions::None);
  // The host agrees that the Forge can be built on the new tile.
  EXPECT_TRUE(g.game.canBuildHere(nullptr, job.tile, UnitTypes::Protoss_Forge));
  ASSERT_TRUE(g.frameUntil([&] { return manager.jobs().empty(); }, 2000));
  EXPECT_EQ(g.self()->completedUnitCount(UnitTypes::Protoss_Forge), 1);
}

TEST(ConstructionManager, NoPowerIsAskedForWhileTheFirstPylonIsOnItsWay) {
  ManagersGame g;
  ConstructionManager& manager = g.construction();
  // The Pylon waits for money it does not have: it stays on its way.
  manager.queueBuilding(UnitTypes::Protoss_Pylon, kOpenGround);
  manager.queueBuilding(UnitTypes::Protoss_Gateway, kOpenGround);
  // Waits past the patience and one retry period; a pending Pylon job is enough to keep the
  // Gateway from asking for power.
  g.frames(ConstructionManager::kPowerPatienceFrames + ConstructionManager::kPowerRetryFrames);
  EXPECT_TRUE(manager.takeRequests().empty());
  EXPECT_EQ(manager.pendingCount(UnitTypes::Protoss_Pylon), 1);
}

TEST(ConstructionManager, ABuilderThatCannotReachItsSiteIsReleasedAndTheJobTriesElsewhere) {
  // A buildable pocket walled all round, which no ground unit can enter, with room for one
  // Pylon (and its margin).
  Sim::MapData map = testing_support::openMapWithTwoStarts();
  // size is the width in build tiles. Walkability has 4 x 4 walk cells per build tile, so a walk
  // row is 4·size wide.
  const int size = map.width;
  for (int y = 39; y <= 44; ++y)
    for (int x = 39; x <= 44; ++x) {
      // Only the border of the 39..44 square is changed, leaving x and y 40..43 inside as a 4 x 4
      // buildable pocket.
      if (x != 39 && x != 44 && y != 39 && y != 44) continue;
      map.buildable[std::size_t(y) * size + std::size_t(x)] = 0;
      // Clears all 16 walk cells of each border tile.
      for (int wy = 4 * y; wy < 4 * y + 4; ++wy)
        for (int wx = 4 * x; wx < 4 * x + 4; ++wx)
          map.walkable[std::size_t(wy) * 4 * size + std::size_t(wx)] = 0;
    }
  ManagersGame g({}, map);
  g.self()->mineralCount = 1000;
  ConstructionManager& manager = g.construction();
  manager.queueBuilding(UnitTypes::Protoss_Pylon, {41, 41});
  const ConstructionJob& job = manager.jobs().front();
  ASSERT_TRUE(g.frameUntil([&] { return job.builder != nullptr; }, 40));
  const TilePosition unreachable = job.tile;
  Unit* builder = job.builder;
  // The goal tile (41, 41), inside the pocket, is accepted as the site.
  EXPECT_EQ(unreachable, TilePosition(41, 41));

  // After kNoProgressFrames without progress, plus up to ten frames, the builder is released and
  // the site dropped.
  ASSERT_TRUE(g.frameUntil([&] { return job.builder == nullptr; },
                           ConstructionManager::kNoProgressFrames + 10));
  EXPECT_EQ(job.tile, TilePositions::None);
  EXPECT_EQ(g.bidOf(&manager, builder), -1.0) << "back to its other work";
  // The unreachable footprint stays reserved, so the job's later searches skip it.
  EXPECT_TRUE(footprintReserved(g.sites(), unreachable, UnitTypes::Protoss_Pylon))
      << "kept from the job's later searches";
  ASSERT_TRUE(g.frameUntil([&] { return job.tile != TilePositions::None; },
                           ConstructionManager::kSitingPeriodFrames));
  EXPECT_NE(job.tile, unreachable);
  // stuckBuilders records the released Probe for this job.
  EXPECT_EQ(job.stuckBuilders, (std::set<Unit*>{builder}));

  // Another builder builds it outside; then the site it held is free again.
  ASSERT_TRUE(g.frameUntil([&] { return manager.jobs().empty(); }, 2000));
  // Once the job is done, everything is freed, including the pocket's tiles.
  EXPECT_EQ(reservedTileCount(g.sites()), 0);
  EXPECT_EQ(g.self()->completedUnitCount(UnitTypes::Protoss_Pylon), 1);
}

TEST(ConstructionManager, AJobNoBuilderCanGetToIsGivenUp) {
  // The one Probe is shut in: no site is within its reach, and no other builder comes.
  Sim::MapData map = testing_support::openMapWithTwoStarts();
  // The border of the 29..35 square loses walkability but keeps buildability, and the lone Probe
  // is spawned inside at (32, 32).
  const int size = map.width;
  for (int y = 29; y <= 35; ++y)
    for (int x = 29; x <= 35; ++x) {
      if (x != 29 && x != 35 && y != 29 && y != 35) continue;
      for (int wy = 4 * y; wy < 4 * y + 4; ++wy)
        for (int wx = 4 * x; wx < 4 * x + 4; ++wx)
          map.walkable[std::size_t(wy) * 4 * size + std::size_t(wx)] = 0;
    }
  Sim::GameOptions options;
  // Without starting units, this Probe is the only possible builder.
  options.startingUnits = false;
  ManagersGame g(options, map);
  g.self()->mineralCount = 1000;
  Unit* probe = g.game.spawn(g.self(), UnitTypes::Protoss_Probe, {32, 32});
  ConstructionManager& manager = g.construction();
  // The goal (12, 44) lies outside the ring; priority 60.
  manager.queueBuilding(UnitTypes::Protoss_Pylon, {12, 44}, 60);
  const ConstructionJob& job = manager.jobs().front();
  ASSERT_TRUE(g.frameUntil([&] { return job.builder == probe; }, 40));
  // The Probe is marked stuck after kNoProgressFrames; its bid falls to -1 and this job will not
  // take it again.
  ASSERT_TRUE(g.frameUntil([&] { return !job.stuckBuilders.empty(); },
                           ConstructionManager::kNoProgressFrames + 10));
  EXPECT_EQ(g.bidOf(&manager, probe), -1.0) << "not wanted again by this job";

  std::vector<ConstructionRequest> requests;
  // With no builder left, the job gives up within kGiveUpIdleFrames + 30 frames. Its only request
  // is the given-up Pylon, with priority 60, and every tile is freed.
  ASSERT_TRUE(g.frameUntil(
      [&] {
        requests = manager.takeRequests();
        return manager.jobs().empty();
      },
      ConstructionManager::kGiveUpIdleFrames + 30));
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(requests[0].givenUp);
  EXPECT_EQ(requests[0].type, UnitTypes::Protoss_Pylon);
  EXPECT_EQ(requests[0].priority, 60);
  EXPECT_EQ(reservedTileCount(g.sites()), 0);
}
