// Protoss construction and placement in the simulated host. Scenarios on the bundled map
// (Orvandel Crossing, self at the top-left main: Nexus at (10, 10), geyser at (15, 5)) and on
// plain grids.

#include <gtest/gtest.h>

#include <vector>

#include "host/BWAPI.h"
#include "support/TestGame.h"

using namespace BWAPI;
using testing_support::buildingOn;
using testing_support::firstOfType;
using testing_support::stepUntil;
using testing_support::unitsOfType;

namespace {

// A Pylon here covers tiles x 18-19 and y 10-11, so the Gateway site at x 20 sits right beside its
// footprint and inside its power field.
constexpr TilePosition kPylonSite{18, 10};
// A Gateway here is legal only once a completed Pylon of ours powers the site; before that
// canBuildHere refuses it, as the first test checks twice.
constexpr TilePosition kPoweredGatewaySite{20, 10};
constexpr TilePosition kFarSite{27, 20};  // on the main's plateau, out of the Pylon's field

// Orders the build and waits until the building stands on its site.
Unit* placed(Sim::SimGame& game, Unit* probe, TilePosition tile, UnitType type) {
  // EXPECT_* rather than ASSERT_* because gtest's ASSERT_* macros return from the enclosing
  // function and only compile in functions returning void; callers assert on the returned pointer
  // instead.
  EXPECT_TRUE(probe->build(tile, type)) << type.getName();
  // Stays null if the wait times out, which each caller then catches with ASSERT_NE before using
  // it.
  Unit* building = nullptr;
  // The predicate stores each lookup as a side effect, so the building found on the frame the wait
  // succeeds is what gets returned; 600 frames bound the walk and the placement.
  EXPECT_TRUE(stepUntil(
      game, [&] { return (building = buildingOn(game, tile, type)) != nullptr; }, 600))
      << type.getName();
  return building;
}

}  // namespace

// Follows one game from an empty site to a finished Gateway: the Pylon is charged on placement,
// counts its build time down one per frame, adds 16 supply only when complete, and only then
// powers the Gateway site.
TEST(SimConstruction, APylonThenAGatewayWarpInAtLegalSites) {
  auto game = testing_support::startedOnBundledMap();
  // Installed as the game's module before any step, so the create callback dispatched on the next
  // frame is recorded.
  auto* events = new testing_support::EventLog;
  game->setModule(events);
  // 400 covers the Pylon and the Gateway: the checks below read 400 - 100 = 300 after the Pylon
  // and 300 - 150 = 150 after the Gateway.
  game->selfPlayer()->mineralCount = 400;
  Unit* probe = firstOfType(game->self(), UnitTypes::Protoss_Probe);

  // ASSERT because everything after depends on this site being legal for a Pylon.
  ASSERT_TRUE(game->canBuildHere(probe, kPylonSite, UnitTypes::Protoss_Pylon));
  EXPECT_FALSE(game->canBuildHere(probe, kPoweredGatewaySite, UnitTypes::Protoss_Gateway))
      << "no Pylon yet";
  Unit* pylon = placed(*game, probe, kPylonSite, UnitTypes::Protoss_Pylon);
  ASSERT_NE(pylon, nullptr);
  // The 100 is taken once the Pylon stands on its site.
  EXPECT_EQ(game->self()->minerals(), 300);
  EXPECT_FALSE(pylon->isCompleted());
  EXPECT_TRUE(pylon->isBeingConstructed());
  EXPECT_EQ(pylon->getPlayer(), game->self());
  EXPECT_EQ(pylon->getTilePosition(), kPylonSite);
  // Read once so the next single step can be checked to lower it by exactly one frame.
  int remaining = pylon->getRemainingBuildTime();
  EXPECT_GE(remaining, 448);
  EXPECT_LE(remaining, 450);
  // A Pylon covers 2 x 2 tiles, so each of the four tiles from (18, 10) to (19, 11) must list it
  // exactly once.
  for (int x = kPylonSite.x; x < kPylonSite.x + 2; ++x)
    for (int y = kPylonSite.y; y < kPylonSite.y + 2; ++y)
      EXPECT_EQ(game->getUnitsOnTile(x, y).count(pylon), 1u) << x << "," << y;
  // The Probe is free as soon as the Pylon has warped in; it does not stay to construct it.
  EXPECT_TRUE(probe->isIdle()) << "a Protoss builder is free at once";
  EXPECT_FALSE(probe->isConstructing());
  // One step delivers the create callback and advances construction by one frame.
  game->step();
  EXPECT_EQ(events->count("create", pylon), 1);
  EXPECT_EQ(pylon->getRemainingBuildTime(), remaining - 1);

  EXPECT_FALSE(game->canBuildHere(probe, kPoweredGatewaySite, UnitTypes::Protoss_Gateway))
      << "an unfinished Pylon powers nothing";
  // Read before completion so the 16 added when the Pylon finishes shows as a difference.
  int supply = game->self()->supplyTotal();
  // 460 frames bound the roughly 450 left, with a margin of a few frames.
  ASSERT_TRUE(stepUntil(
      *game, [&] { return pylon->isCompleted(); }, 460));
  EXPECT_FALSE(pylon->isBeingConstructed());
  EXPECT_EQ(pylon->getRemainingBuildTime(), 0);
  EXPECT_EQ(game->self()->supplyTotal(), supply + 16);

  ASSERT_TRUE(game->canBuildHere(probe, kPoweredGatewaySite, UnitTypes::Protoss_Gateway));
  Unit* gateway = placed(*game, probe, kPoweredGatewaySite, UnitTypes::Protoss_Gateway);
  ASSERT_NE(gateway, nullptr);
  EXPECT_EQ(game->self()->minerals(), 150);
  // Powered from its first frame, because the Pylon beside it completed before the Gateway was
  // placed.
  EXPECT_FALSE(gateway->isUnpowered());
  // 905 frames bound the Gateway's construction time.
  EXPECT_TRUE(stepUntil(
      *game, [&] { return gateway->isCompleted(); }, 905));
  // completedUnitCount counts the Gateway only after its construction has ended.
  EXPECT_EQ(game->self()->completedUnitCount(UnitTypes::Protoss_Gateway), 1);
}

// With our Pylon at the main site, the far site is legal for a Pylon but refused for a Gateway
// because no Pylon powers it; the refusal holds with a builder, with none, and for the order
// itself.
TEST(SimConstruction, AGatewayOutOfPowerIsRefused) {
  auto game = testing_support::startedOnBundledMap();
  game->selfPlayer()->mineralCount = 1000;
  // Spawned rather than built, and it powers the near site at once: the final build order there
  // succeeds without any step.
  game->spawn(game->selfPlayer(), UnitTypes::Protoss_Pylon, kPylonSite);
  Unit* probe = firstOfType(game->self(), UnitTypes::Protoss_Probe);
  ASSERT_TRUE(game->canBuildHere(probe, kFarSite, UnitTypes::Protoss_Pylon)) << "a fair site";
  EXPECT_FALSE(game->canBuildHere(probe, kFarSite, UnitTypes::Protoss_Gateway));
  // A null builder drops the builder-specific checks, yet power is still required.
  EXPECT_FALSE(game->canBuildHere(nullptr, kFarSite, UnitTypes::Protoss_Gateway));
  // build() refuses the same unpowered site, so no order is issued and nothing is charged.
  EXPECT_FALSE(probe->build(kFarSite, UnitTypes::Protoss_Gateway));
  // Same Probe and same money at a powered site succeed, so the refusal above came from power
  // alone.
  EXPECT_TRUE(probe->build(kPoweredGatewaySite, UnitTypes::Protoss_Gateway));
}

// A bot that repeats one build order every frame must end with a single Pylon and a single charge:
// 1000 - 100 = 900.
TEST(SimConstruction, RepeatingTheBuildOrderEveryFrameChargesAndBuildsOnce) {
  auto game = testing_support::startedOnBundledMap();
  game->selfPlayer()->mineralCount = 1000;
  Unit* probe = firstOfType(game->self(), UnitTypes::Protoss_Probe);
  // The order is repeated even after the Pylon stands on the site; the test ignores what each
  // later call returns and only checks its effects.
  for (int frame = 0; frame < 200; ++frame) {
    probe->build(kPylonSite, UnitTypes::Protoss_Pylon);
    game->step();
  }
  EXPECT_EQ(game->self()->allUnitCount(UnitTypes::Protoss_Pylon), 1);
  EXPECT_EQ(game->self()->minerals(), 900);
}

// The price is paid on arrival: when money drops below the cost while the Probe walks, it gives
// up, and neither a Pylon nor a charge results.
TEST(SimConstruction, ABuilderThatFindsNoMoneyOnArrivalGivesUp) {
  auto game = testing_support::startedOnBundledMap();
  game->selfPlayer()->mineralCount = 100;
  Unit* probe = firstOfType(game->self(), UnitTypes::Protoss_Probe);
  // 100 minerals exactly pays for a Pylon at order time, so build() accepts.
  ASSERT_TRUE(probe->build(kFarSite, UnitTypes::Protoss_Pylon));
  game->step();
  // One frame later the Probe is walking to the site under PlaceBuilding.
  EXPECT_EQ(probe->getOrder(), Orders::PlaceBuilding);
  // The target is the centre of the 2 x 2 Pylon footprint: 27 * 32 + 32 = 896 and 20 * 32 + 32 =
  // 672 pixels.
  EXPECT_EQ(probe->getTargetPosition(), Position(kFarSite.x * 32 + 32, kFarSite.y * 32 + 32));
  // Drops below the 100 a Pylon costs while the Probe is still on its way.
  game->selfPlayer()->mineralCount = 50;
  // 600 frames bound the walk across the plateau and the moment it gives up.
  ASSERT_TRUE(stepUntil(
      *game, [&] { return probe->isIdle(); }, 600));
  EXPECT_EQ(game->self()->allUnitCount(UnitTypes::Protoss_Pylon), 0);
  // Still 50: nothing was taken at order time nor on arrival.
  EXPECT_EQ(game->self()->minerals(), 50);
}

// Repeating an identical build order mid-walk must leave the walk running: after 20 frames on the
// way, one more frame must still carry the Probe over 3 pixels.
TEST(SimConstruction, TheSameOrderAgainDoesNotRestartTheWalk) {
  auto game = testing_support::startedOnBundledMap();
  game->selfPlayer()->mineralCount = 1000;
  Unit* probe = firstOfType(game->self(), UnitTypes::Protoss_Probe);
  ASSERT_TRUE(probe->build(kFarSite, UnitTypes::Protoss_Pylon));
  game->step(20);
  Position halfway = probe->getPosition();
  ASSERT_TRUE(probe->build(kFarSite, UnitTypes::Protoss_Pylon));
  game->step();
  // Moving more than 3 pixels in the one frame after the repeat shows the Probe kept walking.
  EXPECT_GT(probe->getPosition().getDistance(halfway), 3.0) << "still walking on";
}

// A table of placement checks on an open 64-wide map: bounds, the buildable flag, buildings,
// ground units, the builder's own place, flyers, minerals by the start, Pylon power, geysers and
// non-building types.
TEST(SimConstruction, PlacementFollowsTheRules) {
  Sim::MapData map = testing_support::openMapWithTwoStarts();
  // Clears buildability on tiles x 40-43 of row 20 (index y * 64 + x), so a Pylon at (41, 19),
  // covering rows 19-20, lands partly on unbuildable ground.
  for (int x = 40; x < 44; ++x) map.buildable[std::size_t(20) * 64 + std::size_t(x)] = 0;
  Sim::GameOptions options;
  options.selfStart = 0;  // the top-left start, minerals above it
  Sim::SimGame game(map, options);
  game.start();
  Sim::SimPlayer* self = game.selfPlayer();
  // This Pylon covers x 30-31 and y 30-31, so a Pylon at (31, 31) overlaps it; it also powers the
  // Gateway case at (26, 25) but not (45, 45).
  game.spawn(self, UnitTypes::Protoss_Pylon, {30, 30});
  game.spawn(self, UnitTypes::Protoss_Gateway, {34, 28});
  // Pixel centre of tile (30, 34), so a Pylon there overlaps another ground unit.
  Sim::SimUnit* zealot =
      game.spawnAt(self, UnitTypes::Protoss_Zealot, {30 * 32 + 16, 34 * 32 + 16});
  // Pixel centre of tile (26, 30): as the builder it may be covered by its own site, but not when
  // the check names no builder.
  Sim::SimUnit* probe = game.spawnAt(self, UnitTypes::Protoss_Probe, {26 * 32 + 16, 30 * 32 + 16});
  // Pixel centre of tile (30, 38); a flyer there does not block the Pylon case at that tile.
  Sim::SimUnit* corsair =
      game.spawnAt(self, UnitTypes::Protoss_Corsair, {30 * 32 + 16, 38 * 32 + 16});
  (void)corsair;
  // The first geyser of the map gives the tile for the three Assimilator cases.
  const Unit* geyser = *game.getStaticGeysers().begin();
  TilePosition geyserTile = geyser->getTilePosition();
  // Minerals lie above the top-left start, so the case two tiles left and four above the start
  // tile lands on a field.
  TilePosition depotStart = self->getStartLocation();

  struct Case {
    const char* what;
    const Unit* builder;
    TilePosition tile;
    UnitType type;
    bool expected;
  };
  // {63, 10} fails because a 2-wide Pylon there spans x 63-64 while the map's last column is 63;
  // the builder and tile values in each case are arranged against the units spawned above.
  const Case cases[] = {
      {"a Pylon on open ground", nullptr, {45, 45}, UnitTypes::Protoss_Pylon, true},
      {"partly off the map", nullptr, {63, 10}, UnitTypes::Protoss_Pylon, false},
      {"on unbuildable ground", nullptr, {41, 19}, UnitTypes::Protoss_Pylon, false},
      {"over a building", nullptr, {31, 31}, UnitTypes::Protoss_Pylon, false},
      {"over another ground unit", probe, {30, 34}, UnitTypes::Protoss_Pylon, false},
      {"over the builder itself", probe, {26, 30}, UnitTypes::Protoss_Pylon, true},
      {"over the builder, asked for no builder",
       nullptr,
       {26, 30},
       UnitTypes::Protoss_Pylon,
       false},
      {"under a flyer", nullptr, {30, 38}, UnitTypes::Protoss_Pylon, true},
      {"over a mineral field",
       nullptr,
       {depotStart.x - 2, depotStart.y - 4},
       UnitTypes::Protoss_Pylon,
       false},
      {"a Gateway in the Pylon's field", nullptr, {26, 25}, UnitTypes::Protoss_Gateway, true},
      {"a Gateway out of the field", nullptr, {45, 45}, UnitTypes::Protoss_Gateway, false},
      {"a Nexus needs no power", nullptr, {45, 45}, UnitTypes::Protoss_Nexus, true},
      {"an Assimilator on the geyser", nullptr, geyserTile, UnitTypes::Protoss_Assimilator, true},
      {"an Assimilator beside the geyser", nullptr, geyserTile + TilePosition(1, 0),
       UnitTypes::Protoss_Assimilator, false},
      {"an Assimilator on open ground", nullptr, {45, 45}, UnitTypes::Protoss_Assimilator, false},
      {"a unit type", nullptr, {45, 45}, UnitTypes::Protoss_Zealot, false},
      {"no tile", nullptr, TilePositions::None, UnitTypes::Protoss_Pylon, false},
      {"an unknown tile", probe, TilePositions::Unknown, UnitTypes::Protoss_Pylon, false},
  };
  (void)zealot;
  // EXPECT rather than ASSERT so every case runs and reports, labelled by its what.
  for (const Case& c : cases)
    EXPECT_EQ(game.canBuildHere(c.builder, c.tile, c.type), c.expected) << c.what;
}

// A Nexus must keep three clear tiles from a mineral field, both below it and to its right; two
// clear tiles are refused.
TEST(SimConstruction, ADepotKeepsThreeTilesFromResources) {
  Sim::MapData map = Sim::MapData::grid(40, 40);
  map.resources.push_back({UnitTypes::Resource_Mineral_Field, {20, 10}, 1500});
  // Never started: placement is checked against the map and its resources alone.
  Sim::SimGame game(map);
  // The mineral field spans tiles x 20-21 at y 10; a Nexus is 4 x 3 tiles.
  EXPECT_FALSE(game.canBuildHere(nullptr, {18, 14 - 1}, UnitTypes::Protoss_Nexus)) << "2 free rows";
  // At y 14 rows 11-13 are free: three, which is enough.
  EXPECT_TRUE(game.canBuildHere(nullptr, {18, 14}, UnitTypes::Protoss_Nexus)) << "3 free rows";
  // At x 24 the free columns between the field's last column 21 and the Nexus are 22-23: two.
  EXPECT_FALSE(game.canBuildHere(nullptr, {24, 10}, UnitTypes::Protoss_Nexus)) << "2 free columns";
  // At x 25 columns 22-24 are free: three, which is enough.
  EXPECT_TRUE(game.canBuildHere(nullptr, {25, 10}, UnitTypes::Protoss_Nexus)) << "3 free columns";
}

// Power comes only from our own completed Pylons, changes as soon as a Pylon appears or dies with
// no step between, and a Nexus never needs it.
TEST(SimConstruction, PowerFollowsTheCompletedPylonsOfTheOwner) {
  Sim::SimGame game(testing_support::openMapWithTwoStarts());
  game.start();
  // Our Gateway at (30, 30) with no Pylon of ours anywhere.
  Sim::SimUnit* gateway = game.spawn(game.selfPlayer(), UnitTypes::Protoss_Gateway, {30, 30});
  EXPECT_TRUE(gateway->isUnpowered());
  // The enemy's Pylon at (30, 34) is near enough to the Gateway yet powers nothing of ours.
  game.spawn(game.enemyPlayer(), UnitTypes::Protoss_Pylon, {30, 34});
  EXPECT_TRUE(gateway->isUnpowered()) << "an enemy Pylon powers nothing of ours";
  // Our Pylon at (28, 34) is near enough; spawned, it powers at once.
  Sim::SimUnit* pylon = game.spawn(game.selfPlayer(), UnitTypes::Protoss_Pylon, {28, 34});
  EXPECT_FALSE(gateway->isUnpowered());
  // kill takes effect at once: the Gateway is unpowered before any step.
  game.kill(pylon);
  EXPECT_TRUE(gateway->isUnpowered());
  Sim::SimUnit* nexus = game.spawn(game.selfPlayer(), UnitTypes::Protoss_Nexus, {40, 40});
  EXPECT_FALSE(nexus->isUnpowered()) << "a Nexus needs no power";
}

// A Probe standing on its own site lets the Pylon warp in over it and ends up touching the Pylon
// but off its tiles, from where it can walk away.
TEST(SimConstruction, ABuilderStandingOnItsSiteStepsOffTheBuilding) {
  Sim::GameOptions options;
  options.selfStart = 0;
  Sim::SimGame game(testing_support::openMapWithTwoStarts(), options);
  game.start();
  game.selfPlayer()->mineralCount = 500;
  // Pixel (980, 980) lies inside tile (30, 30), which spans pixels 960-991 on each axis.
  Sim::SimUnit* probe =
      game.spawnAt(game.selfPlayer(), UnitTypes::Protoss_Probe, {30 * 32 + 20, 30 * 32 + 20});
  // Allowed because the builder itself does not block its own site, as the placement table shows.
  ASSERT_TRUE(probe->build({30, 30}, UnitTypes::Protoss_Pylon));
  game.step();
  Unit* pylon = buildingOn(game, {30, 30}, UnitTypes::Protoss_Pylon);
  ASSERT_NE(pylon, nullptr);
  // A distance of 0 means their edges touch.
  EXPECT_EQ(probe->getDistanceToUnit(pylon), 0.0) << "touching it";
  EXPECT_FALSE(game.getUnitsOnTile(30, 30).count(probe)) << "but off its tiles";
  EXPECT_TRUE(probe->rightClickPosition(Position(200, 400)));
  // 300 frames for the walk to (200, 400) and back to idle.
  game.step(300);
  EXPECT_TRUE(probe->isIdle());
  // Arriving at the exact point shows the Pylon did not trap it.
  EXPECT_EQ(probe->getPosition(), Position(200, 400)) << "it walks off freely";
}

// build() is refused for a non-worker, a building, another race's type, a type whose requirement
// is absent and a unit type; only the Probe ordering a Pylon succeeds.
TEST(SimConstruction, OnlyWorkersBuildAndOnlyWhatTheirRaceMakes) {
  Sim::SimGame game(testing_support::openMapWithTwoStarts());
  game.start();
  game.selfPlayer()->mineralCount = 1000;
  Unit* probe = firstOfType(game.self(), UnitTypes::Protoss_Probe);
  Unit* zealot = game.spawn(game.selfPlayer(), UnitTypes::Protoss_Zealot, {40, 40});
  Unit* nexus = firstOfType(game.self(), UnitTypes::Protoss_Nexus);
  EXPECT_FALSE(zealot->build({45, 45}, UnitTypes::Protoss_Pylon));
  EXPECT_FALSE(nexus->build({45, 45}, UnitTypes::Protoss_Pylon));
  EXPECT_FALSE(probe->build({45, 45}, UnitTypes::Terran_Supply_Depot));
  // No Forge at this start, so the Cannon's requirement is unmet.
  EXPECT_FALSE(probe->build({45, 45}, UnitTypes::Protoss_Photon_Cannon)) << "needs a Forge";
  EXPECT_FALSE(probe->build({45, 45}, UnitTypes::Protoss_Zealot));
  // Same site, same Probe, same money: only the type differs from the refusals above.
  EXPECT_TRUE(probe->build({45, 45}, UnitTypes::Protoss_Pylon));
}
