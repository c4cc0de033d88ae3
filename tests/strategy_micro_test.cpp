/*
 * Checks the per-frame micro routines, each a free function run against a ScriptHarness whose log
 * records every order issued and whether the host accepted it. A test places own and hostile
 * units, marks the log, sets a frame, runs one routine and reads the orders issued since the mark,
 * filtered by unit and command kind through ordersOf. Many tests first run a routine on a frame
 * where it should stay idle and then on the frame where it acts, so both its period and its action
 * are covered. Several rules choose units by pointer order, so tests sort or compare pointers to
 * learn which unit is first or last. Spell casts also depend on spellTargetMemory, which advance()
 * moves on.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "module/Micro.h"
#include "support/HandMadeTerrain.h"
#include "support/StrategyHarness.h"

using namespace BWAPI;
using testing_support::HandMadeTerrain;
using testing_support::ScriptHarness;
using Sim::CommandKind;

namespace {

// Sets the energy and hands the unit back, so a unit can be placed and given energy in one
// expression.
Sim::SimUnit* withEnergy(Sim::SimUnit* unit, int energy) {
  unit->energy = energy;
  return unit;
}

// Keeps, in the order issued, only the commands of one kind given to one unit since the mark.
std::vector<Sim::CommandRecord> ordersOf(const ScriptHarness& h, std::size_t mark, const Unit* unit,
                                         CommandKind kind) {
  std::vector<Sim::CommandRecord> out;
  for (const Sim::CommandRecord& c : h.commandsSince(mark, unit))
    if (c.kind == kind) out.push_back(c);
  return out;
}

}  // namespace

TEST(Micro, CarriersShortOfInterceptorsTrainOneEverySecond) {
  ScriptHarness h;
  Sim::SimUnit* lacking = h.own(UnitTypes::Protoss_Carrier, {500, 500});
  Sim::SimUnit* full = h.own(UnitTypes::Protoss_Carrier, {700, 500});
  lacking->interceptorCount = 7;
  // Seven interceptors count as short; eight count as full and draw no order.
  full->interceptorCount = 8;
  std::size_t mark = h.mark();
  // The mark is taken before both calls, so the empty log proves frame 25 issued nothing and frame
  // 48 issued the one train order.
  h.setFrame(25);
  refillInterceptors();
  EXPECT_TRUE(h.commandsSince(mark).empty());
  h.setFrame(48);
  refillInterceptors();
  const auto trains = ordersOf(h, mark, lacking, CommandKind::Train);
  ASSERT_EQ(trains.size(), 1u);
  EXPECT_EQ(trains[0].unitType, UnitTypes::Protoss_Interceptor);
  EXPECT_TRUE(ordersOf(h, mark, full, CommandKind::Train).empty());
}

TEST(Micro, AWorkerStrikesBackAtEachAttackerTheLastOneStanding) {
  ScriptHarness h;
  Unit* probe = h.own(UnitTypes::Protoss_Probe, {500, 500});
  Unit* bystander = h.own(UnitTypes::Protoss_Probe, {900, 500});
  Sim::SimUnit* a = h.hostile(UnitTypes::Zerg_Zergling, {540, 500});
  Sim::SimUnit* b = h.hostile(UnitTypes::Zerg_Zergling, {500, 540});
  // Both Zerglings attack the same probe, so the probe answers each in turn.
  a->target = probe;
  b->target = probe;
  const std::size_t mark = h.mark();
  h.setFrame(24);
  strikeBackWithWorkers();
  const auto attacks = ordersOf(h, mark, probe, CommandKind::AttackPosition);
  // One attack order per attacker; the last goes to the attacker with the larger pointer, and that
  // order is the one left standing.
  ASSERT_EQ(attacks.size(), 2u);
  const Sim::SimUnit* later = std::max(a, b);
  EXPECT_EQ(attacks.back().position, later->getPosition());
  // A worker no one attacks gets no orders.
  EXPECT_TRUE(h.commandsSince(mark, bystander).empty());
}

TEST(Micro, WithADarkTemplarTheArmyDefendsANexusThreatenedByAnArmedEnemy) {
  struct Case {
    bool darkTemplar;
    UnitType enemy;
    Position enemyAt;
    int frame;
    bool defends;
  };
  // The rows vary one thing from the first: frame 73 is off the period, an SCV is no armed threat,
  // a Marine at (1400, 1400) is too far, and without a Dark Templar nobody defends.
  const Case cases[] = {
      {true, UnitTypes::Terran_Marine, {650, 300}, 72, true},
      {true, UnitTypes::Terran_Marine, {650, 300}, 73, false},
      {true, UnitTypes::Terran_SCV, {650, 300}, 72, false},
      {true, UnitTypes::Terran_Marine, {1400, 1400}, 72, false},
      {false, UnitTypes::Terran_Marine, {650, 300}, 72, false},
  };
  for (const Case& c : cases) {
    ScriptHarness h;
    Unit* nexus = h.ownBuilding(UnitTypes::Protoss_Nexus, {10, 6});
    // The High Templar, who cannot attack, comes first in pointer order.
    Unit* templar = h.own(UnitTypes::Protoss_High_Templar, {940, 900});
    Unit* zealot = h.own(UnitTypes::Protoss_Zealot, {900, 900});
    Unit* dragoon = h.own(UnitTypes::Protoss_Dragoon, {920, 940});
    Unit* dark = c.darkTemplar ? h.own(UnitTypes::Protoss_Dark_Templar, {980, 900}) : nullptr;
    h.hostile(c.enemy, c.enemyAt);
    const std::size_t mark = h.mark();
    h.setFrame(c.frame);
    defendThreatenedNexus();
    const std::size_t expected = c.defends ? 1u : 0u;
    // Keeps the target positions of the attack orders the host accepted.
    auto accepted = [&](const Unit* unit) {
      std::vector<Position> to;
      for (const Sim::CommandRecord& order : ordersOf(h, mark, unit, CommandKind::AttackPosition))
        if (order.accepted) to.push_back(order.position);
      return to;
    };
    // When the army defends, the High Templar is ordered too, but the host refuses it.
    EXPECT_EQ(ordersOf(h, mark, templar, CommandKind::AttackPosition).size(), expected)
        << "tried, and refused";
    EXPECT_TRUE(accepted(templar).empty());
    for (const Unit* defender : {zealot, dragoon}) {
      // Each fighter gets exactly one accepted order to the Nexus position when it defends, and
      // none otherwise.
      EXPECT_EQ(accepted(defender), std::vector<Position>(expected, nexus->getPosition()))
          << defender->getType().getName() << " with " << c.enemy.getName() << " at frame "
          << c.frame;
    }
    if (dark) {
      EXPECT_EQ(accepted(dark), std::vector<Position>(expected, nexus->getPosition()));
    }
  }
}

TEST(Micro, TheLastOfSeveralDarkTemplarRaidsARandomBaseLocation) {
  HandMadeTerrain terrain(64, 64);
  const std::set<Position> bases = {terrain.baseLocation({10, 40})->getPosition(),
                                    terrain.baseLocation({50, 10})->getPosition()};
  for (int count : {1, 2}) {
    ScriptHarness h;
    std::vector<Unit*> dark;
    for (int i = 0; i < count; ++i)
      dark.push_back(h.own(UnitTypes::Protoss_Dark_Templar, {300 + 40 * i, 300}));
    // After sorting by pointer, back() is the Dark Templar the raid rule picks.
    std::sort(dark.begin(), dark.end());
    std::size_t mark = h.mark();
    // Frame 961 is off the period; frame 960 is on it.
    h.setFrame(961);
    raidWithLastDarkTemplar();
    EXPECT_TRUE(h.commandsSince(mark).empty());
    h.setFrame(960);
    raidWithLastDarkTemplar();
    const auto raid = ordersOf(h, mark, dark.back(), CommandKind::AttackPosition);
    if (count == 1) {
      EXPECT_TRUE(raid.empty()) << "a single Dark Templar stays";
    } else {
      ASSERT_EQ(raid.size(), 1u);
      // The raid goes to one of the two base locations, picked at random.
      EXPECT_EQ(bases.count(raid[0].position), 1u);
      // With two Dark Templar, the first by pointer gets no order.
      EXPECT_TRUE(h.commandsSince(mark, dark.front()).empty());
    }
  }
}

TEST(Micro, TheLastDarkTemplarIsSentToRaidEvenWhileItStillWarpsIn) {
  // The host refuses the order; nobody else is sent, and the next period tries again.
  HandMadeTerrain terrain(64, 64);
  terrain.baseLocation({10, 40});
  ScriptHarness h;
  Unit* first = h.own(UnitTypes::Protoss_Dark_Templar, {300, 300});
  Unit* second = h.own(UnitTypes::Protoss_Dark_Templar, {340, 300});
  Sim::SimUnit* warping = h.own(UnitTypes::Protoss_Dark_Templar, {380, 300});
  // A Dark Templar still warping in is marked incomplete.
  warping->completed = false;
  const std::size_t mark = h.mark();
  h.setFrame(960);
  raidWithLastDarkTemplar();
  const auto raid = ordersOf(h, mark, warping, CommandKind::AttackPosition);
  ASSERT_EQ(raid.size(), 1u) << "the last one";
  // The refused order still counts as the raid for this period; neither finished Dark Templar is
  // sent in its place.
  EXPECT_FALSE(raid[0].accepted);
  EXPECT_TRUE(h.commandsSince(mark, first).empty());
  EXPECT_TRUE(h.commandsSince(mark, second).empty());
}

TEST(Micro, TheFirstDarkTemplarDefendsTheNexusEvenWhileItStillWarpsIn) {
  ScriptHarness h;
  Unit* nexus = h.ownBuilding(UnitTypes::Protoss_Nexus, {10, 6});
  Sim::SimUnit* warping = h.own(UnitTypes::Protoss_Dark_Templar, {980, 900});
  // The warping Dark Templar is the one expected to be ordered; the finished one gets nothing.
  warping->completed = false;
  Unit* ready = h.own(UnitTypes::Protoss_Dark_Templar, {1000, 900});
  h.hostile(UnitTypes::Terran_Marine, {650, 300});
  const std::size_t mark = h.mark();
  h.setFrame(72);
  defendThreatenedNexus();
  const auto orders = ordersOf(h, mark, warping, CommandKind::AttackPosition);
  ASSERT_EQ(orders.size(), 1u) << "the first one";
  EXPECT_EQ(orders[0].position, nexus->getPosition());
  // The host refuses the order because the unit is not complete, yet no other Dark Templar is
  // sent.
  EXPECT_FALSE(orders[0].accepted);
  EXPECT_TRUE(h.commandsSince(mark, ready).empty());
}

TEST(Micro, TheFirstObserverFollowsTheLastCloakedEnemy) {
  ScriptHarness h;
  Unit* first = h.own(UnitTypes::Protoss_Observer, {300, 300});
  Unit* second = h.own(UnitTypes::Protoss_Observer, {340, 300});
  // After the swap, first is the Observer with the smaller pointer.
  if (second < first) std::swap(first, second);
  // A visible Marine is not cloaked, so no Observer moves.
  h.hostile(UnitTypes::Terran_Marine, {900, 900});
  std::size_t mark = h.mark();
  h.setFrame(7);
  followCloakedEnemies();
  EXPECT_TRUE(h.commandsSince(mark).empty()) << "nothing cloaked";

  Unit* wraith = h.hostile(UnitTypes::Terran_Wraith, {1000, 900});
  Unit* darkTemplar = h.hostile(UnitTypes::Protoss_Dark_Templar, {1100, 900});
  followCloakedEnemies();
  const auto follows = ordersOf(h, mark, first, CommandKind::Follow);
  ASSERT_EQ(follows.size(), 1u);
  // Of the two cloaked enemies, the one with the larger pointer is followed, and only by the first
  // Observer.
  EXPECT_EQ(follows[0].targetUnit, std::max(wraith, darkTemplar));
  EXPECT_TRUE(h.commandsSince(mark, second).empty());
}

TEST(Micro, SpareObserversPatrolToRandomBaseLocations) {
  HandMadeTerrain terrain(64, 64);
  const std::set<Position> bases = {terrain.baseLocation({10, 40})->getPosition(),
                                    terrain.baseLocation({50, 10})->getPosition()};
  for (int count : {1, 2, 3}) {
    ScriptHarness h;
    std::vector<Unit*> observers;
    for (int i = 0; i < count; ++i)
      observers.push_back(h.own(UnitTypes::Protoss_Observer, {300 + 40 * i, 300}));
    std::sort(observers.begin(), observers.end());
    std::size_t mark = h.mark();
    // Frame 745 is off the patrol period; 744 is on it.
    h.setFrame(745);
    patrolWithObservers();
    EXPECT_TRUE(h.commandsSince(mark).empty());
    h.setFrame(744);
    patrolWithObservers();
    for (int i = 0; i < count; ++i) {
      const auto patrols = ordersOf(h, mark, observers[i], CommandKind::Patrol);
      // The first Observer by pointer never patrols; every other one gets one patrol to a base
      // location.
      EXPECT_EQ(patrols.size(), i == 0 ? 0u : 1u) << count << " observers, #" << i;
      if (!patrols.empty()) {
        EXPECT_EQ(bases.count(patrols[0].position), 1u);
      }
    }
  }
}

TEST(Micro, AStormIsCastWithinTheRangeOfTheRaceAndFrame) {
  struct Case {
    Race race;
    int frame;
    int distancePx;
    bool casts;
  };
  // The storm range depends on the race and the frame: against Protoss 192 px at frame 3000 but
  // 255 px at frame 19203, and against Terran 255 px already at 3000.
  const Case cases[] = {
      {Races::Protoss, 3000, 192, true},   {Races::Protoss, 3000, 193, false},
      {Races::Protoss, 19203, 255, true},  {Races::Protoss, 19203, 256, false},
      {Races::Terran, 3000, 255, true},    {Races::Terran, 3000, 256, false},
      {Races::Terran, 3001, 100, false},  // storms only on frames divisible by 3
  };
  for (const Case& c : cases) {
    ScriptHarness h(c.race);
    Unit* templar = withEnergy(h.own(UnitTypes::Protoss_High_Templar, {1000, 1000}), 75);
    h.hostile(UnitTypes::Terran_Marine, {1000 + c.distancePx, 1000});
    const std::size_t mark = h.mark();
    h.setFrame(c.frame);
    castAreaSpells();
    const auto casts = ordersOf(h, mark, templar, CommandKind::UseTechAtPosition);
    ASSERT_EQ(casts.size(), c.casts ? 1u : 0u)
        << c.race.getName() << " frame " << c.frame << " at " << c.distancePx;
    if (c.casts) {
      EXPECT_EQ(casts[0].tech, TechTypes::Psionic_Storm);
      // Example: caster at x 1000, target at 1192, so the storm lands at 1224, 32 px past the
      // target along the line from the caster.
      EXPECT_EQ(casts[0].position, Position(1000 + c.distancePx + 32, 1000)) << "32 beyond";
      // A successful cast is recorded once in spellTargetMemory.
      EXPECT_EQ(spellTargetMemory.recentCastCount(), 1);
    }
  }
}

TEST(Micro, StormsNeedEnergyAndSkipTargetsNotWorthOne) {
  struct Case {
    int energy;
    UnitType target;
    bool underStorm;
    bool casts;
  };
  // Only the Hydralisk with 75 energy draws a storm: 74 energy is too little, Zerglings,
  // Overlords, Medics and Bunkers are not worth one, and a target already under a storm is
  // skipped.
  const Case cases[] = {
      {75, UnitTypes::Zerg_Hydralisk, false, true},  {74, UnitTypes::Zerg_Hydralisk, false, false},
      {75, UnitTypes::Zerg_Zergling, false, false},  {75, UnitTypes::Zerg_Overlord, false, false},
      {75, UnitTypes::Terran_Medic, false, false},   {75, UnitTypes::Zerg_Hydralisk, true, false},
      {75, UnitTypes::Terran_Bunker, false, false},
  };
  for (const Case& c : cases) {
    ScriptHarness h(Races::Zerg);
    Unit* templar = withEnergy(h.own(UnitTypes::Protoss_High_Templar, {1000, 1000}), c.energy);
    // Buildings are placed by tile and units by pixel position.
    Sim::SimUnit* target = c.target.isBuilding() ? h.hostileBuilding(c.target, {34, 30})
                                                 : h.hostile(c.target, {1100, 1000});
    // A non-zero stormFrames marks a target as already under a storm.
    target->stormFrames = c.underStorm ? 40 : 0;
    const std::size_t mark = h.mark();
    h.setFrame(300);
    castAreaSpells();
    EXPECT_EQ(ordersOf(h, mark, templar, CommandKind::UseTechAtPosition).size(), c.casts ? 1u : 0u)
        << c.target.getName() << " energy " << c.energy;
  }
}

TEST(Micro, ARecentCastKeepsOtherCastersOffTheSamePlace) {
  ScriptHarness h(Races::Terran);
  // Two High Templar and an Arbiter, all with enough energy, face one Marine.
  withEnergy(h.own(UnitTypes::Protoss_High_Templar, {1000, 1000}), 200);
  withEnergy(h.own(UnitTypes::Protoss_High_Templar, {1000, 1010}), 200);
  withEnergy(h.own(UnitTypes::Protoss_Arbiter, {1000, 990}), 200);
  h.hostile(UnitTypes::Terran_Marine, {1100, 1000});
  std::size_t mark = h.mark();
  h.setFrame(300);
  castAreaSpells();
  const auto storms = h.commandsSince(mark, CommandKind::UseTechAtPosition);
  ASSERT_EQ(storms.size(), 1u) << "one storm, no second storm and no Stasis Field over it";
  EXPECT_EQ(storms[0].tech, TechTypes::Psionic_Storm);

  // 94 frames later the place is still covered; 95 frames later it is free again.
  for (int frame = 301; frame <= 394; ++frame) spellTargetMemory.advance();
  mark = h.mark();
  // After 94 advances, frame 393 still finds the place covered; 393 and 396 are both multiples of
  // three, so only the memory decides.
  h.setFrame(393);
  castAreaSpells();
  EXPECT_TRUE(h.commandsSince(mark, CommandKind::UseTechAtPosition).empty());
  // The 95th advance frees the place.
  spellTargetMemory.advance();
  h.setFrame(396);
  castAreaSpells();
  EXPECT_FALSE(h.commandsSince(mark, CommandKind::UseTechAtPosition).empty());
}

TEST(Micro, ArbitersCastStasisWithinTheLongRangeAgainstEveryRace) {
  ScriptHarness h(Races::Protoss);
  Unit* arbiter = withEnergy(h.own(UnitTypes::Protoss_Arbiter, {1000, 1000}), 100);
  // This second Arbiter has 99 energy, one too few, so only the first can cast.
  withEnergy(h.own(UnitTypes::Protoss_Arbiter, {300, 1500}), 99);
  // The Dragoon is 250 px away, beyond the 192 px Protoss storm range at this frame, yet Stasis
  // still reaches it.
  h.hostile(UnitTypes::Protoss_Dragoon, {1000, 1250});
  const std::size_t mark = h.mark();
  h.setFrame(3000);
  castAreaSpells();
  const auto casts = h.commandsSince(mark, CommandKind::UseTechAtPosition);
  ASSERT_EQ(casts.size(), 1u);
  EXPECT_EQ(casts[0].unit, arbiter);
  EXPECT_EQ(casts[0].tech, TechTypes::Stasis_Field);
  // The cast point is 32 px past the target: 1250 + 32 = 1282.
  EXPECT_EQ(casts[0].position, Position(1000, 1282));
}

// The cast point lies beyond the target on the line from the caster; a caster standing on its
// target has no such line, and casts on the target itself.
TEST(Micro, ACasterStandingOnItsTargetCastsOnTheTarget) {
  ScriptHarness h(Races::Terran);
  Unit* templar = withEnergy(h.own(UnitTypes::Protoss_High_Templar, {1000, 1000}), 75);
  h.hostile(UnitTypes::Terran_Marine, {1000, 1000});
  const std::size_t mark = h.mark();
  h.setFrame(300);
  castAreaSpells();
  const auto casts = ordersOf(h, mark, templar, CommandKind::UseTechAtPosition);
  ASSERT_EQ(casts.size(), 1u);
  // With caster and target on the same spot, the cast lands on the target's position.
  EXPECT_EQ(casts[0].position, Position(1000, 1000));
}

TEST(Micro, DrainedHighTemplarMergeTheFirstWithTheLast) {
  for (int count : {1, 2, 3}) {
    ScriptHarness h;
    std::vector<Unit*> drained;
    for (int i = 0; i < count; ++i)
      drained.push_back(
          withEnergy(h.own(UnitTypes::Protoss_High_Templar, {300 + 40 * i, 300}), 25));
    withEnergy(h.own(UnitTypes::Protoss_High_Templar, {300, 400}), 26);
    std::sort(drained.begin(), drained.end());
    std::size_t mark = h.mark();
    // Frame 5 is off the merge period; frame 8 is on it.
    h.setFrame(5);
    mergeDrainedTemplar();
    EXPECT_TRUE(h.commandsSince(mark).empty());
    h.setFrame(8);
    mergeDrainedTemplar();
    const auto merges = h.commandsSince(mark, CommandKind::UseTechOnUnit);
    // A single drained Templar has no partner and stays.
    if (count == 1) {
      EXPECT_TRUE(merges.empty());
      continue;
    }
    // Even with three drained Templar only one merge is ordered per run.
    ASSERT_EQ(merges.size(), 1u) << count;
    EXPECT_EQ(merges[0].unit, drained.front());
    // The first drained Templar by pointer is merged with the last by pointer, using Archon Warp.
    EXPECT_EQ(merges[0].targetUnit, drained.back());
    EXPECT_EQ(merges[0].tech, TechTypes::Archon_Warp);
  }
}
