/*
 * Tests for BaseRegistry. It keeps one OwnBase record per base location. It files a record when an
 * own depot stands on or near a base location it does not know, and adopts a depot within
 * kDepotAdoptRadiusPx. A base becomes ready once its depot has fewer than kReadyRemainingFrames
 * left, and the record is dropped when a ready base loses its depot. expand() claims the nearest
 * free reachable base location, asks the BuildPlanner for a Nexus there and updates the
 * FrontierTracker. The first fixture drives the registry by hand on hand-made terrain, the second
 * runs the whole bot, and the last test plays a bundled map.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/Unit.h"
#include "managers/BaseRegistry.h"
#include "managers/BuildPlanner.h"
#include "managers/EnemyIntel.h"
#include "managers/FrontierTracker.h"
#include "managers/OwnBase.h"
#include "module/Orvandel.h"
#include "sim/SimGame.h"
#include "support/BuildManagers.h"
#include "support/HandMadeTerrain.h"
#include "terrain/Terrain.h"
#include "util/TheGame.h"

using BWAPI::Position;
using BWAPI::TilePosition;
using BWAPI::Unit;
namespace UnitTypes = BWAPI::UnitTypes;
using testing_support::HandMadeTerrain;
using BaseSet = std::set<ZEMT::BaseLocation*>;
using RegionSet = std::set<ZEMT::Region*>;

namespace {

const BWAPI::UnitType Nexus = UnitTypes::Protoss_Nexus;

// The managers' game on the open 64 x 64 map (self Protoss at the top-left start (4, 6) with
// its Nexus and four Probes, the enemy Terran at (56, 55)), with hand-made terrain:
//
//   base location  tile      region   ground distance from home
//   home           (4, 6)    Home     0
//   nat            (20, 6)   Natural  600
//   twin           (26, 6)   Natural  650   (192 pixels from nat)
//   third          (4, 30)   Third    800
//   far            (30, 40)  Far      800   (made after third)
//   enemy          (56, 55)  Enemy    2000
//   island         (44, 20)  Island   unreachable
//
// Chokepoints: Home-Natural, Home-Third, Natural-Far, Third-Far, Far-Enemy. Every tile
// belongs to the nearest base location. The planner has the dispatcher and nothing else.
class BaseRegistryTest : public ::testing::Test {
protected:
  // The planner gets only the dispatcher, so its requests can be read back but nothing else acts
  // on them. Regions come first because chokepoints and base locations refer to them. Tiles are
  // assigned only after every base location exists, so the nearest-base rule sees all seven.
  BaseRegistryTest()
      : terrain(64, 64),
        planner(managers.dispatcher.get(), nullptr, nullptr, nullptr, nullptr) {
    homeRegion = terrain.region();
    natRegion = terrain.region();
    thirdRegion = terrain.region();
    farRegion = terrain.region();
    enemyRegion = terrain.region();
    islandRegion = terrain.region();
    terrain.chokepoint(homeRegion, natRegion);
    terrain.chokepoint(homeRegion, thirdRegion);
    terrain.chokepoint(natRegion, farRegion);
    terrain.chokepoint(thirdRegion, farRegion);
    terrain.chokepoint(farRegion, enemyRegion);
    home = terrain.baseLocation({4, 6}, homeRegion);
    nat = terrain.baseLocation({20, 6}, natRegion);
    twin = terrain.baseLocation({26, 6}, natRegion);
    third = terrain.baseLocation({4, 30}, thirdRegion);
    far = terrain.baseLocation({30, 40}, farRegion);
    enemy = terrain.baseLocation({56, 55}, enemyRegion);
    island = terrain.baseLocation({44, 20}, islandRegion);
    HandMadeTerrain::setGroundDistance(home, nat, 600);
    HandMadeTerrain::setGroundDistance(home, twin, 650);
    HandMadeTerrain::setGroundDistance(home, third, 800);
    HandMadeTerrain::setGroundDistance(home, far, 800);
    HandMadeTerrain::setGroundDistance(home, enemy, 2000);
    // The -1 is the island's unreachable distance; expand must never claim it, as the claim
    // sequence below shows.
    HandMadeTerrain::setGroundDistance(home, island, -1);
    HandMadeTerrain::assignTilesToNearestBase();

    // Without the planner expand claims nothing, and without the frontier a claim would not widen
    // the own side; both tests below rely on this wiring.
    registry.planner = &planner;
    registry.frontier = &frontier;
  }

  Sim::SimGame& game() { return managers.game; }
  Sim::SimPlayer* self() { return managers.self(); }
  // Maps self's first Nexus, the start depot, back to its simulated unit so tests can compare it
  // with a base's depot.
  Sim::SimUnit* homeNexus() {
    return game().simUnit(testing_support::firstOfType(self(), Nexus));
  }

  // An own Nexus with its top-left tile at `tile`, under construction with `remaining`
  // frames left (0: finished).
  Sim::SimUnit* ownNexus(TilePosition tile, int remaining = 0) {
    Sim::SimUnit* nexus = managers.game.spawn(self(), Nexus, tile);
    setRemaining(nexus, remaining);
    return nexus;
  }
  Sim::SimUnit* ownNexusAt(Position centre, int remaining = 0) {
    Sim::SimUnit* nexus = managers.game.spawnAt(self(), Nexus, centre);
    setRemaining(nexus, remaining);
    return nexus;
  }
  // A unit counts as completed only at zero frames left, so ownNexus(tile, 200) gives an
  // unfinished depot with 200 frames to go.
  static void setRemaining(Sim::SimUnit* unit, int remaining) {
    unit->completed = remaining == 0;
    unit->remainingBuildFrames = remaining;
  }

  // The extra Nexus counts that the planner holds at a priority, by seed tile.
  std::map<TilePosition, int> nexusRequests(int priority) const {
    auto tier = planner.tiers().find(priority);
    if (tier == planner.tiers().end()) return {};
    auto group = tier->second.units.find(UnitTypes::Protoss_Probe);
    if (group == tier->second.units.end()) return {};
    auto request = group->second.find(Nexus);
    return request == group->second.end() ? std::map<TilePosition, int>{}
                                          : request->second.extraCounts;
  }
  // Adds the Nexus counts of every tier and producer, so a request filed under any priority shows
  // up in the total.
  int nexusRequestCount() const {
    int count = 0;
    for (const auto& [priority, tier] : planner.tiers())
      for (const auto& [producer, requests] : tier.units)
        for (const auto& [type, request] : requests)
          if (type == Nexus)
            for (const auto& [tile, n] : request.extraCounts) count += n;
    return count;
  }

  // One frame of the game, then the components in the module's order.
  void frame() {
    managers.game.step();
    managers.dispatcher->update();
    planner.update();
    registry.update();
    managers.engine.update();
  }
  // Plays frames until `done` holds, at most maxFrames; whether it came to hold.
  template <class Condition>
  bool frameUntil(Condition done, int maxFrames) {
    return testing_support::playUntil([this] { frame(); }, done, maxFrames);
  }

  testing_support::ManagersGame managers;
  HandMadeTerrain terrain;
  BuildPlanner planner;
  FrontierTracker frontier;
  BaseRegistry registry;
  ZEMT::RegionImpl *homeRegion, *natRegion, *thirdRegion, *farRegion, *enemyRegion, *islandRegion;
  ZEMT::BaseLocationImpl *home, *nat, *twin, *third, *far, *enemy, *island;
};

}  // namespace

// The first update only files a record for the start Nexus's base location. Adoption, and with it
// readiness for a finished depot, waits for the second update.
TEST_F(BaseRegistryTest, AnOwnDepotOnAnUnknownBaseLocationFilesABaseThatThenBecomesReady) {
  registry.update();
  OwnBase* base = registry.getOwnBase(home);
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(registry.bases(), std::set<OwnBase*>{base});
  EXPECT_EQ(base->location, home);
  EXPECT_EQ(base->depot, nullptr) << "the depot is adopted at the next update";
  EXPECT_FALSE(base->ready);
  EXPECT_TRUE(registry.readyBases().empty());
  // Filing is enough for the frontier: home is own before any depot is adopted.
  EXPECT_EQ(frontier.ownBases, BaseSet{home});
  EXPECT_EQ(frontier.ownRegions(), RegionSet{homeRegion});

  registry.update();
  EXPECT_EQ(base->depot, homeNexus());
  EXPECT_TRUE(base->ready);
  EXPECT_EQ(registry.readyBases(), std::set<OwnBase*>{base});
  EXPECT_EQ(registry.bases().size(), 1u) << "the known base location is not filed again";
}

// The enemy Command Center sits on nat's own tile and still files nothing. The own Nexus at (12,
// 50) is near no base location. A second update gives the adoption step a chance too.
TEST_F(BaseRegistryTest, EnemyAndUnfinishedDepotsElsewhereFileNoBase) {
  managers.game.spawn(managers.game.enemyPlayer(), UnitTypes::Terran_Command_Center, {20, 6});
  // Not on a base location's tile, and far from every one of them.
  ownNexus({12, 50});
  registry.update();
  registry.update();
  EXPECT_EQ(registry.getOwnBase(nat), nullptr);
  EXPECT_EQ(registry.bases().size(), 1u) << "only the home Nexus";
}

TEST_F(BaseRegistryTest, ExpandClaimsTheNearestFreeBaseLocationsInTurn) {
  registry.update();  // files home
  struct Step {
    int priority;
    ZEMT::BaseLocation* claimed;  // null: nothing left to claim
  };
  // Nearest by ground distance from home: nat 600, twin 650, then third and far tied at 800, where
  // creation order picks third. Enemy comes at 2000, and the island (-1) is never picked, so the
  // last two calls claim nothing. Priorities vary to check that each request lands in the tier it
  // was asked for.
  const Step steps[] = {
      {80, nat}, {80, twin}, {100, third} /* before far: equal distance, made earlier */,
      {100, far}, {60, enemy}, {60, nullptr} /* the island cannot be reached */, {60, nullptr}};
  BaseSet claimed = {home};
  int requests = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.claimed ? step.claimed->getTilePosition().x : -1);
    // The snapshot is per priority, so the expected map adds exactly one count at the claimed seed
    // tile to what that tier already held.
    const std::map<TilePosition, int> before = nexusRequests(step.priority);
    registry.expand(step.priority);
    if (step.claimed) {
      claimed.insert(step.claimed);
      ++requests;
      OwnBase* base = registry.getOwnBase(step.claimed);
      ASSERT_NE(base, nullptr);
      EXPECT_EQ(base->depot, nullptr);
      EXPECT_FALSE(base->ready);
      std::map<TilePosition, int> expected = before;
      ++expected[step.claimed->getTilePosition()];
      EXPECT_EQ(nexusRequests(step.priority), expected);
    }
    // The running total across all tiers equals the number of claims, so the two empty calls
    // request no Nexus.
    EXPECT_EQ(nexusRequestCount(), requests);
    EXPECT_EQ(frontier.ownBases, claimed) << "a claim counts as own at once";
    EXPECT_EQ(registry.bases().size(), claimed.size());
  }
  EXPECT_EQ(registry.getOwnBase(island), nullptr);
}

TEST_F(BaseRegistryTest, AClaimedExpansionWidensTheOwnSideBeforeItsDepotExists) {
  registry.update();
  // With nat claimed, Home-Natural joins two own regions, and only chokepoints leading out of the
  // own side remain borders.
  registry.expand(80);
  EXPECT_EQ(frontier.ownRegions(), (RegionSet{homeRegion, natRegion}));
  EXPECT_EQ(frontier.ownBorderChokepoints().size(), 2u)
      << "Home-Third and Natural-Far; Home-Natural lies inside";
}

TEST_F(BaseRegistryTest, ExpandClaimsNothingWithoutAStartBaseOrAPlanner) {
  // Assigning the start tile (4, 6) to no base location hides the start base, so expand has
  // nowhere to measure from.
  HandMadeTerrain::assignTiles(4, 6, 4, 6, nullptr);
  registry.expand(80);
  EXPECT_TRUE(registry.bases().empty());
  EXPECT_EQ(nexusRequestCount(), 0);

  HandMadeTerrain::assignTiles(4, 6, 4, 6, home);
  registry.planner = nullptr;
  registry.expand(80);
  EXPECT_TRUE(registry.bases().empty()) << "a claim without a request would wait for ever";
}

TEST_F(BaseRegistryTest, ADepotIsAdoptedWithinFourHundredPixelsOfTheBaseLocation) {
  struct Case {
    int distancePx;
    bool adopted;
  };
  // 400 and 401 bound the radius: a depot exactly kDepotAdoptRadiusPx away is still adopted. Each
  // case uses a fresh registry holding only nat, and kills its Nexus so the next case starts
  // without it.
  const Case cases[] = {{0, true}, {250, true}, {399, true}, {400, true}, {401, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distancePx);
    BaseRegistry fresh;
    fresh.addBase(nat);
    // Straight below the site: the Nexus's top edge c.distancePx pixels from its centre.
    Sim::SimUnit* nexus =
        ownNexusAt({nat->getPosition().x, nat->getPosition().y + c.distancePx + 48});
    // Guards the placement arithmetic: the distance the registry measures must equal the case's
    // value, or the boundary cases would test nothing.
    ASSERT_EQ(nexus->getDistanceToPosition(nat->getPosition()), double(c.distancePx));
    fresh.update();
    EXPECT_EQ(fresh.getOwnBase(nat)->depot, c.adopted ? nexus : nullptr);
    managers.game.kill(nexus);
  }
}

TEST_F(BaseRegistryTest, AnOwnDepotOnOrOneTileOffAnUnknownBaseLocationsSiteFilesItsBase) {
  // The Nexus's top-left tile relative to the far base location's; the analysis may put a
  // depot site a tile off the start location where the start Nexus stands.
  struct Case {
    TilePosition offset;
    bool filed;
  };
  // Filed cases are every offset of at most one tile in both axes, plus (-3, -2). Offsets of two
  // tiles along an axis, and (-4, 0), file nothing.
  const Case cases[] = {{{0, 0}, true},   {{1, 0}, true},   {{0, 1}, true},  {{1, 1}, true},
                        {{-1, 1}, true},  {{1, -1}, true},  {{-1, -1}, true}, {{-3, -2}, true},
                        {{2, 0}, false},  {{0, 2}, false},  {{2, 2}, false},  {{-4, 0}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "offset (" << c.offset.x << ", " << c.offset.y << ")");
    BaseRegistry fresh;
    Sim::SimUnit* nexus = ownNexus(far->getTilePosition() + c.offset);
    ASSERT_NE(nexus, nullptr);
    // A fresh registry with no addBase, so any record here was filed from the Nexus alone; the
    // second update then adopts it.
    fresh.update();
    OwnBase* base = fresh.getOwnBase(far);
    ASSERT_EQ(base != nullptr, c.filed);
    if (base) {
      fresh.update();
      EXPECT_EQ(base->depot, nexus);
      EXPECT_TRUE(base->ready);
    }
    managers.game.kill(nexus);
  }
}

TEST_F(BaseRegistryTest, ADepotMakesItsBaseReadyWithFewerThan250FramesOfConstructionLeft) {
  struct Case {
    int remaining;  // 0: finished
    bool ready;
  };
  // 250 stays unready and 249 becomes ready, so the threshold is strict: fewer than 250 frames
  // left. The record already exists through addBase, so one update both adopts and judges.
  const Case cases[] = {{1000, false}, {250, false}, {249, true}, {1, true}, {0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.remaining);
    BaseRegistry fresh;
    OwnBase* base = fresh.addBase(nat);
    Sim::SimUnit* nexus = ownNexus(nat->getTilePosition(), c.remaining);
    fresh.update();
    EXPECT_EQ(base->depot, nexus);
    EXPECT_EQ(base->ready, c.ready);
    EXPECT_EQ(fresh.readyBases().size(), c.ready ? 1u : 0u);
    managers.game.kill(nexus);
  }
}

TEST_F(BaseRegistryTest, ABaseStaysReadyOnceReady) {
  OwnBase* base = registry.addBase(nat);
  Sim::SimUnit* nexus = ownNexus(nat->getTilePosition(), 200);
  registry.update();
  ASSERT_TRUE(base->ready);
  // Readiness latches: a later rise in remaining frames does not take it back, and the same depot
  // stays adopted.
  nexus->remainingBuildFrames = 900;  // whatever the depot says later
  registry.update();
  EXPECT_TRUE(base->ready);
  EXPECT_EQ(base->depot, nexus);
}

TEST_F(BaseRegistryTest, ADepotThatVanishesBeforeItsBaseIsReadyIsReplacedByTheNextOne) {
  OwnBase* base = registry.addBase(nat);
  Sim::SimUnit* first = ownNexus(nat->getTilePosition(), 1000);
  registry.update();
  ASSERT_EQ(base->depot, first);
  // The depot dies without dropUnit; the next update sees it gone and clears it. The base was
  // never ready, so its record stays.
  managers.game.kill(first);  // no dropUnit: the update notices by itself
  registry.update();
  EXPECT_EQ(base->depot, nullptr);
  EXPECT_FALSE(base->ready);

  // With 100 frames left, the replacement is adopted and makes the base ready in that same update.
  Sim::SimUnit* second = ownNexus(nat->getTilePosition(), 100);
  registry.update();
  EXPECT_EQ(base->depot, second);
  EXPECT_TRUE(base->ready);
}

TEST_F(BaseRegistryTest, DestroyingAFinishedDepotRemovesTheBaseAndShrinksTheOwnSide) {
  registry.update();
  registry.expand(80);
  Sim::SimUnit* natNexus = ownNexus(nat->getTilePosition());
  registry.update();
  OwnBase* natBase = registry.getOwnBase(nat);
  ASSERT_TRUE(natBase->ready);
  ASSERT_EQ(frontier.ownRegions(), (RegionSet{homeRegion, natRegion}));

  managers.game.kill(natNexus);
  // A ready base whose finished depot is dropped loses its record, and the frontier shrinks back
  // to home.
  registry.dropUnit(natNexus);
  EXPECT_EQ(registry.getOwnBase(nat), nullptr);
  EXPECT_EQ(registry.bases().size(), 1u);
  EXPECT_EQ(registry.readyBases().size(), 1u);
  EXPECT_EQ(frontier.ownBases, BaseSet{home});
  EXPECT_EQ(frontier.ownRegions(), RegionSet{homeRegion});
  // The record stays readable for those who kept it.
  EXPECT_EQ(natBase->location, nat);
  // The removed record is not emptied, so a holder of the old pointer still reads location and
  // depot.
  EXPECT_EQ(natBase->depot, natNexus);

  // The location is free again: the next expansion claims it.
  registry.expand(80);
  EXPECT_NE(registry.getOwnBase(nat), nullptr);
  EXPECT_NE(registry.getOwnBase(nat), natBase);
}

TEST_F(BaseRegistryTest, DestroyingAnUnfinishedDepotOnlyClearsIt) {
  // No update has run, so home is not filed, yet expand still claims nat, which shows it needs
  // only the start tile and the planner.
  registry.expand(80);
  OwnBase* base = registry.getOwnBase(nat);
  Sim::SimUnit* nexus = ownNexus(nat->getTilePosition(), 1000);
  registry.update();
  ASSERT_EQ(base->depot, nexus);

  managers.game.kill(nexus);
  registry.dropUnit(nexus);
  EXPECT_EQ(registry.getOwnBase(nat), base);
  EXPECT_EQ(base->depot, nullptr);
  EXPECT_FALSE(base->ready);
  EXPECT_TRUE(frontier.ownBases.count(nat));
  // Clearing an unready base's depot keeps the claim and adds no second Nexus request; only the
  // first request remains.
  EXPECT_EQ(nexusRequestCount(), 1) << "nothing is requested again";
}

TEST_F(BaseRegistryTest, AReadyBaseWhoseUnfinishedDepotIsDestroyedIsRemovedAndFoundAgainLater) {
  registry.expand(80);
  OwnBase* base = registry.getOwnBase(nat);
  Sim::SimUnit* nexus = ownNexus(nat->getTilePosition(), 200);
  registry.update();
  ASSERT_TRUE(base->ready);

  managers.game.kill(nexus);
  registry.dropUnit(nexus);
  // Readiness latches, so a ready record that keeps no depot would stay ready with nothing
  // standing. Dropping the whole record avoids that.
  EXPECT_EQ(registry.getOwnBase(nat), nullptr) << "a ready base without a depot would stay so";
  EXPECT_TRUE(registry.readyBases().empty());
  EXPECT_FALSE(frontier.ownBases.count(nat));

  Sim::SimUnit* rebuilt = ownNexus(nat->getTilePosition(), 1500);
  // The rebuilt Nexus is found like any unknown depot: the first update files the base and the
  // second adopts it. With 1500 frames left it is not ready.
  registry.update();
  registry.update();
  OwnBase* again = registry.getOwnBase(nat);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->depot, rebuilt);
  EXPECT_FALSE(again->ready);
}

TEST_F(BaseRegistryTest, OneDepotServesOneBaseOfTwoCloseBaseLocations) {
  OwnBase* natBase = registry.addBase(nat);
  OwnBase* twinBase = registry.addBase(twin);
  Sim::SimUnit* natNexus = ownNexus(nat->getTilePosition());
  // The nat Nexus is within reach of both sites, so adoption must choose only one of the two
  // bases.
  ASSERT_LE(natNexus->getDistanceToPosition(twin->getPosition()),
            BaseRegistry::kDepotAdoptRadiusPx);
  registry.update();
  EXPECT_NE(natBase->depot == natNexus, twinBase->depot == natNexus)
      << "exactly one of the two bases holds it";
  EXPECT_TRUE(natBase->depot == nullptr || twinBase->depot == nullptr);

  // The second Nexus goes to whichever base is still empty, so the two depots end up split between
  // the two bases.
  Sim::SimUnit* twinNexus = ownNexus(twin->getTilePosition());
  registry.update();
  EXPECT_EQ(std::set<Unit*>({natBase->depot, twinBase->depot}),
            std::set<Unit*>({natNexus, twinNexus}));

  // Each depot's loss touches its own base only.
  BWAPI::Unit* firstDepot = natBase->depot;
  managers.game.kill(game().simUnit(firstDepot));
  registry.dropUnit(firstDepot);
  EXPECT_EQ(registry.getOwnBase(nat), nullptr);
  EXPECT_EQ(registry.getOwnBase(twin), twinBase);
}

TEST_F(BaseRegistryTest, DropUnitIgnoresUnitsThatAreNoDepotOfABase) {
  registry.update();
  registry.update();
  // None of these units is a depot of a base: a null pointer, a Probe, and a dead Nexus that no
  // base adopted. The adopted home base survives all three.
  registry.dropUnit(nullptr);
  registry.dropUnit(testing_support::firstOfType(self(), UnitTypes::Protoss_Probe));
  Sim::SimUnit* stray = ownNexus({12, 50});
  managers.game.kill(stray);
  registry.dropUnit(stray);
  EXPECT_EQ(registry.bases().size(), 1u);
  EXPECT_EQ(registry.readyBases().size(), 1u);
}

TEST_F(BaseRegistryTest, AddingABaseLocationTwiceKeepsOneRecord) {
  OwnBase* first = registry.addBase(nat);
  // A second addBase for the same location returns the existing record instead of filing another.
  EXPECT_EQ(registry.addBase(nat), first);
  EXPECT_EQ(registry.bases().size(), 1u);
}

TEST_F(BaseRegistryTest, TheMineralsOfABaseAreEveryFieldWithin300PixelsOfItsPosition) {
  OwnBase* base = registry.addBase(home);
  const Position site = home->getPosition();
  // The four fields of the start's mineral line, all nearer than 300 pixels.
  std::set<Unit*> expected;
  // The expected set is built from the same 300-pixel rule against the map's static fields, and
  // the four of the start's line must all qualify.
  for (Unit* field : managers.game.getStaticMinerals())
    if (field->getDistanceToPosition(site) <= 300.0) expected.insert(field);
  ASSERT_EQ(expected.size(), 4u);

  auto fieldBelow = [&](int distancePx) {
    // A mineral field's box reaches 16 pixels above its centre.
    Unit* field = managers.game.spawnAt(managers.game.neutralPlayer(),
                                        UnitTypes::Resource_Mineral_Field,
                                        {site.x, site.y + distancePx + 16});
    // Distance is taken to the field's box edge, so the +16 offset makes the measured value
    // exactly distancePx; 300 counts and 301 does not.
    EXPECT_EQ(field->getDistanceToPosition(site), double(distancePx));
    return field;
  };
  expected.insert(fieldBelow(300));
  fieldBelow(301);
  // A field that belongs to another base location but stands within reach counts too.
  Unit* neighbours = managers.game.spawnAt(managers.game.neutralPlayer(),
                                           UnitTypes::Resource_Mineral_Field,
                                           {site.x + 250, site.y});
  // The field is listed in third's own minerals, yet its distance from home decides, so it counts
  // for home as well.
  third->minerals.insert(neighbours);
  expected.insert(neighbours);
  // So does one owned by a player.
  expected.insert(managers.game.spawnAt(self(), UnitTypes::Resource_Mineral_Field,
                                        {site.x - 200, site.y + 100}));

  // The self-owned field counts too: the rule checks type and distance, not owner.
  EXPECT_EQ(base->getMinerals(), expected);
}

TEST_F(BaseRegistryTest, TheGeysersOfABaseAreThoseOfItsBaseLocation) {
  OwnBase* base = registry.addBase(home);
  // Geysers are read from the base location when asked, so the empty list and the later assignment
  // both show through the same record.
  EXPECT_TRUE(base->getGeysers().empty());
  home->geysers = managers.game.getStaticGeysers();
  EXPECT_EQ(base->getGeysers(), managers.game.getStaticGeysers());
}

TEST_F(BaseRegistryTest, AnExpansionRequestedThroughThePlannerIsBuiltAdoptedAndMadeReady) {
  // The extra minerals let the planner afford a Nexus without waiting for mining.
  self()->mineralCount += 1000;
  self()->gatheredMineralCount += 1000;
  frame();
  ASSERT_EQ(registry.readyBases().size(), 0u);
  // Frame one files home and frame two adopts its finished Nexus, making the home base the first
  // ready one.
  frame();
  ASSERT_EQ(registry.readyBases().size(), 1u) << "the home base";

  registry.expand(80);
  OwnBase* natBase = registry.getOwnBase(nat);
  ASSERT_NE(natBase, nullptr);
  const int claimFrame = game().getFrameCount();
  // The claim adds nothing until a Probe starts the Nexus; adoption happens while it is still
  // unfinished.
  ASSERT_TRUE(frameUntil([&] { return natBase->depot != nullptr; }, 1000))
      << "a Probe places the Nexus";
  const int adoptFrame = game().getFrameCount();
  Unit* depot = natBase->depot;
  EXPECT_EQ(depot->getType(), Nexus);
  EXPECT_FALSE(depot->isCompleted());
  EXPECT_LE(depot->getDistanceToPosition(nat->getPosition()), BaseRegistry::kDepotAdoptRadiusPx);

  ASSERT_TRUE(frameUntil([&] { return natBase->ready; }, 3000));
  // Readiness comes after most of the build time has passed but before completion, when remaining
  // build time drops below kReadyRemainingFrames.
  EXPECT_GT(adoptFrame, claimFrame + 50) << "the Probe walked there first";
  EXPECT_GT(game().getFrameCount(), adoptFrame + 1000) << "most of the construction passed";
  EXPECT_FALSE(depot->isCompleted()) << "ready before it is finished";
  EXPECT_LT(depot->getRemainingBuildTime(), BaseRegistry::kReadyRemainingFrames);
  EXPECT_EQ(registry.readyBases().size(), 2u);
}

namespace {

// The bot itself on an open 64 x 64 map without resources (its own analysis finds no base
// location), with hand-made terrain put in place once it has started: base locations home at
// the own start (4, 6), nat at (20, 6) and enemy at the enemy's start (56, 55), each in a
// region of its own, joined Home-Natural and Natural-Enemy.
class BotBases : public ::testing::Test {
protected:
  // bot is declared before terrain, so the bot has started before the hand-made terrain replaces
  // its empty analysis.
  BotBases() : bot(options(), mapWithoutResources()), terrain(64, 64) {
    homeRegion = terrain.region();
    natRegion = terrain.region();
    enemyRegion = terrain.region();
    homeNat = terrain.chokepoint(homeRegion, natRegion);
    natEnemy = terrain.chokepoint(natRegion, enemyRegion);
    home = terrain.baseLocation({4, 6}, homeRegion);
    nat = terrain.baseLocation({20, 6}, natRegion);
    enemy = terrain.baseLocation({56, 55}, enemyRegion);
    HandMadeTerrain::setGroundDistance(home, nat, 600);
    HandMadeTerrain::setGroundDistance(home, enemy, 2000);
    HandMadeTerrain::assignTilesToNearestBase();
  }

  // Sight is the tests' own: hide() and show().
  static Sim::GameOptions options() {
    Sim::GameOptions o;
    // Self starts at start 0 and the enemy at start 1. Vision is off, so the tests decide what the
    // bot sees through hide() and show().
    o.selfStart = 0;
    o.enemyStart = 1;
    o.vision = false;
    return o;
  }
  static Sim::MapData mapWithoutResources() {
    Sim::MapData map = testing_support::openMapWithTwoStarts();
    // Without resources the bot's own analysis finds no base locations, so only the hand-made ones
    // below exist.
    map.resources.clear();
    return map;
  }

  BaseRegistry& registry() { return *bot.bot().getBaseRegistry(); }
  FrontierTracker& frontier() { return *bot.bot().getFrontierTracker(); }
  EnemyIntel& intel() { return *bot.bot().getEnemyIntel(); }
  Unit* enemyDepot() {
    return testing_support::firstOfType(bot.game.enemyPlayer(), UnitTypes::Terran_Command_Center);
  }

  testing_support::BotGame bot;
  HandMadeTerrain terrain;
  ZEMT::RegionImpl *homeRegion, *natRegion, *enemyRegion;
  ZEMT::ChokepointImpl *homeNat, *natEnemy;
  ZEMT::BaseLocationImpl *home, *nat, *enemy;
};

}  // namespace

TEST_F(BotBases, TheBotFilesItsStartBaseAndClaimsAnExpansionWhenExpandIsTyped) {
  // Two frames: one to file the start base and one to adopt its finished Nexus, which makes it
  // ready.
  bot.step(2);
  OwnBase* homeBase = registry().getOwnBase(home);
  ASSERT_NE(homeBase, nullptr);
  EXPECT_TRUE(homeBase->ready);
  EXPECT_EQ(homeBase->depot, testing_support::firstOfType(bot.self(), Nexus));

  // The typed command claims nat through the planner at priority 100, with one Nexus at nat's
  // tile, and the bot prints back the text it got.
  bot.game.typeText("expand");
  ASSERT_NE(registry().getOwnBase(nat), nullptr);
  const auto& tiers = bot.bot().getBuildPlanner()->tiers();
  ASSERT_TRUE(tiers.count(100));
  EXPECT_EQ(tiers.at(100).units.at(UnitTypes::Protoss_Probe).at(Nexus).extraCounts,
            (std::map<TilePosition, int>{{nat->getTilePosition(), 1}}));
  EXPECT_EQ(frontier().ownBases, (BaseSet{home, nat}));
  std::vector<std::string> replies;
  for (const Sim::TextRecord& t : bot.game.texts())
    if (t.kind == Sim::TextKind::Printf) replies.push_back(t.text);
  EXPECT_EQ(replies, std::vector<std::string>{"You typed 'expand'!"});
}

TEST_F(BotBases, AnEnemyDepotSeenByTheBotSplitsTheMapUntilItIsDestroyed) {
  bot.step(2);
  Unit* depot = enemyDepot();
  ASSERT_NE(depot, nullptr);
  // Hidden for one frame, then shown, so the bot sees the Command Center appear.
  bot.game.hide(depot);
  bot.step();
  bot.game.show(depot);
  bot.step();
  EXPECT_EQ(intel().enemyBases(), BaseSet{enemy});
  EXPECT_TRUE(intel().isKnownPresent(depot));
  // The frontier caught up within the same frame.
  EXPECT_EQ(frontier().enemyBases(), BaseSet{enemy});
  // With an enemy base known, the Natural region belongs to neither side. Each side's border is
  // the chokepoint leading from its region into Natural.
  EXPECT_EQ(frontier().ownRegions(), RegionSet{homeRegion});
  EXPECT_EQ(frontier().enemyRegions(), RegionSet{enemyRegion});
  EXPECT_EQ(frontier().ownBorderChokepoints(), std::set<ZEMT::Chokepoint*>{homeNat});
  EXPECT_EQ(frontier().enemyBorderChokepoints(), std::set<ZEMT::Chokepoint*>{natEnemy});

  const Position deathPlace = depot->getPosition();
  bot.game.kill(depot);
  // After the kill, intel drops the base and the depot's presence but keeps its last position, and
  // the enemy side empties.
  bot.step();
  EXPECT_TRUE(intel().enemyBases().empty());
  EXPECT_FALSE(intel().isKnownPresent(depot));
  EXPECT_EQ(intel().lastKnownPosition(depot), deathPlace);
  EXPECT_TRUE(frontier().enemyRegions().empty());
}

TEST_F(BotBases, LosingTheOwnNexusRemovesTheHomeBase) {
  bot.step(2);
  OwnBase* homeBase = registry().getOwnBase(home);
  ASSERT_NE(homeBase, nullptr);
  // No dropUnit call here: within one bot step the home record, its readiness and the own side all
  // go.
  bot.game.kill(homeBase->depot);
  bot.step();
  EXPECT_EQ(registry().getOwnBase(home), nullptr);
  EXPECT_TRUE(registry().readyBases().empty());
  EXPECT_TRUE(frontier().ownBases.empty());
  EXPECT_TRUE(frontier().ownRegions().empty());
}

// The bundled map with the mineral field at (121, 118), beside the second start location
// (114, 115), moved one tile nearer: the analysis then puts that base location's depot site at
// (113, 115), a tile left of the start Nexus.
TEST(BotBasesOnAMovedMineralLine, TheStartNexusBesideItsDepotSiteIsTheMainAndItsWorkersMine) {
  // The loop moves the field at (121, 118) to (120, 118). `moved` is asserted so the test fails if
  // the map no longer has that field.
  Sim::MapData map = Sim::MapData::read(testing_support::bundledMap());
  bool moved = false;
  for (Sim::MapResource& resource : map.resources) {
    if (resource.tile == TilePosition(121, 118)) {
      resource.tile = TilePosition(120, 118);
      moved = true;
    }
  }
  ASSERT_TRUE(moved);
  testing_support::TempDirectory directory;
  Sim::GameOptions options;
  options.selfStart = 1;
  options.enemyStart = 0;
  // The game gets its own temporary work directory, and self takes start location 1, the one
  // beside the moved line.
  Sim::SimGame game(std::move(map), testing_support::withWorkDir(options, directory));
  game.setModule(newAIModule(&game));
  game.start();
  Orvandel& bot = *static_cast<Orvandel*>(game.module());

  ZEMT::BaseLocation* main = ZEMT::playerStartBase(game.selfPlayer());
  ASSERT_NE(main, nullptr);
  const TilePosition start = game.selfPlayer()->getStartLocation();
  // The base location's site and the start tile differ, so filing must accept a Nexus one tile off
  // the site.
  ASSERT_NE(main->getTilePosition(), start) << "the site lies a tile off the start";
  game.step(1500);
  OwnBase* base = bot.getBaseRegistry()->getOwnBase(main);
  ASSERT_NE(base, nullptr);
  EXPECT_TRUE(base->ready);
  EXPECT_EQ(base->depot, testing_support::firstOfType(game.selfPlayer(), Nexus));
  // After 1500 frames the start Nexus is the adopted, ready depot, and more than 300 gathered
  // minerals show the workers mine from it.
  EXPECT_GT(game.selfPlayer()->gatheredMinerals(), 300);
}
