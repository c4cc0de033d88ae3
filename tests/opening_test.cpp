// The opening: the requests the bot files with the planner at the start of a game, by the
// race it plays against. Checked on a planner of its own (a simulated game whose own start
// location is (4, 6)), then in the bot: which opening it queues, and how it starts on the
// bundled map.

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

#include "host/BWAPI.h"
#include "managers/BuildPlanner.h"
#include "module/Library.h"
#include "module/Opening.h"
#include "module/Orvandel.h"
#include "support/BuildPlannerGame.h"
#include "support/TestGame.h"

using namespace BWAPI;
using testing_support::PlannerGame;

namespace {

// What the planner holds for one type at one priority.
struct UnitWant {
  int priority;
  UnitType type;
  int total;
  int extra;
  bool operator==(const UnitWant&) const = default;
  auto tie() const { return std::tuple(priority, type, total, extra); }
  bool operator<(const UnitWant& o) const { return tie() < o.tie(); }
};
struct UpgradeWant {
  int priority;
  UpgradeType upgrade;
  int level;
  bool operator==(const UpgradeWant&) const = default;
  auto tie() const { return std::tuple(priority, upgrade, level); }
  bool operator<(const UpgradeWant& o) const { return tie() < o.tie(); }
};

std::ostream& operator<<(std::ostream& out, const UnitWant& w) {
  return out << "p" << w.priority << " " << w.type.getName() << " total " << w.total << " extra "
             << w.extra;
}
std::ostream& operator<<(std::ostream& out, const UpgradeWant& w) {
  return out << "p" << w.priority << " " << w.upgrade.getName() << " to " << w.level;
}

struct Wants {
  std::vector<UnitWant> units;
  std::vector<UpgradeWant> upgrades;
};

// The wants in the order they are compared in.
Wants sorted(Wants wants) {
  std::sort(wants.units.begin(), wants.units.end());
  std::sort(wants.upgrades.begin(), wants.upgrades.end());
  return wants;
}

// The planner's requests below the priority, sorted. Every unit request must sit at the own
// start location: totals by their seed, extra counts by their tile. Research requests are
// not expected.
Wants wantsOf(const BuildPlanner& planner, TilePosition start, int belowPriority = 1 << 30) {
  Wants wants;
  for (const auto& [priority, tier] : planner.tiers()) {
    if (priority >= belowPriority) break;
    for (const auto& [producer, requests] : tier.units)
      for (const auto& [type, request] : requests) {
        EXPECT_EQ(producer, type.whatBuilds().first) << type.getName();
        int extra = 0;
        for (const auto& [tile, count] : request.extraCounts) {
          EXPECT_EQ(tile, start) << type.getName() << " at p" << priority;
          extra += count;
        }
        if (request.wantedTotal != 0) {
          EXPECT_EQ(request.seed, start) << type.getName();
        }
        wants.units.push_back({priority, type, request.wantedTotal, extra});
      }
    for (const ResearchRequest& entry : tier.research) {
      EXPECT_EQ(entry.tech, TechTypes::None) << "no research in an opening";
      wants.upgrades.push_back({priority, entry.upgrade, entry.level});
    }
  }
  return sorted(std::move(wants));
}

namespace U = UnitTypes;
namespace G = UpgradeTypes;

// The planner's view of each opening: per priority, the wanted total and the sum of the extra
// counts of each type, and the upgrades.
Wants againstProtoss() {
  return sorted({{{99, U::Protoss_Gateway, 1, 0},
                  {97, U::Protoss_Assimilator, 1, 0},
                  {96, U::Protoss_Zealot, 0, 1},
                  {95, U::Protoss_Cybernetics_Core, 0, 1},
                  {95, U::Protoss_Zealot, 0, 1},
                  {94, U::Protoss_Dragoon, 0, 1},
                  {93, U::Protoss_Citadel_of_Adun, 1, 0},
                  {92, U::Protoss_Dragoon, 0, 1},
                  {91, U::Protoss_Gateway, 0, 1},
                  {91, U::Protoss_Templar_Archives, 1, 0},
                  {90, U::Protoss_Zealot, 0, 2},
                  {89, U::Protoss_Dark_Templar, 0, 2},
                  {88, U::Protoss_Forge, 1, 0}},
                 {}});
}

// What the first calls against Terran and against Zerg, the same for both, ask for, with the
// race's own rest.
Wants againstTerranOrZergWith(Wants rest) {
  const Wants first = {{{99, U::Protoss_Gateway, 1, 0},
                        {89, U::Protoss_Zealot, 1, 0},
                        {89, U::Protoss_Gateway, 0, 1},
                        {89, U::Protoss_Assimilator, 1, 0},
                        {88, U::Protoss_Zealot, 0, 2},
                        {86, U::Protoss_Forge, 1, 0},
                        {86, U::Protoss_Zealot, 0, 2},
                        {86, U::Protoss_Cybernetics_Core, 1, 0},
                        {84, U::Protoss_Zealot, 0, 3},
                        {84, U::Protoss_Citadel_of_Adun, 1, 0}},
                       {{85, G::Protoss_Ground_Weapons, 1}}};
  rest.units.insert(rest.units.end(), first.units.begin(), first.units.end());
  rest.upgrades.insert(rest.upgrades.end(), first.upgrades.begin(), first.upgrades.end());
  return sorted(std::move(rest));
}

Wants againstTerran() {
  return againstTerranOrZergWith({{{83, U::Protoss_Templar_Archives, 1, 0},
                                   {83, U::Protoss_Dark_Templar, 0, 1},
                                   {82, U::Protoss_Zealot, 0, 4 + 4},  // two calls of 4
                                   {82, U::Protoss_Dark_Templar, 0, 2},
                                   {82, U::Protoss_Gateway, 0, 1},
                                   {81, U::Protoss_Zealot, 0, 3},
                                   {80, U::Protoss_Dragoon, 0, 4},
                                   {78, U::Protoss_Dragoon, 0, 4}},
                                  {{82, G::Leg_Enhancements, 1}}});
}

Wants againstZerg() {
  return againstTerranOrZergWith({{{83, U::Protoss_Gateway, 0, 1},
                                   {82, U::Protoss_Zealot, 0, 7},
                                   {81, U::Protoss_Dragoon, 0, 4},
                                   {78, U::Protoss_Dragoon, 0, 4}},
                                  {{83, G::Leg_Enhancements, 1}}});
}

Wants gatewayOnly() { return {{{99, U::Protoss_Gateway, 1, 0}}, {}}; }

}  // namespace

TEST(Opening, EachRaceGetsItsOwnNumberOfCalls) {
  struct Case {
    Race race;
    std::size_t calls;
  };
  const Case cases[] = {{Races::Protoss, 13}, {Races::Terran, 21}, {Races::Zerg, 16},
                        {Races::Random, 1},   {Races::Other, 1},   {Races::None, 1},
                        {Races::Unknown, 1}};
  for (const Case& c : cases) {
    const std::vector<OpeningStep> steps = openingSteps(c.race);
    EXPECT_EQ(steps.size(), c.calls) << c.race.getName();
    ASSERT_FALSE(steps.empty());
    const OpeningStep& first = steps.front();
    EXPECT_EQ(first.call, OpeningStep::Call::Total) << c.race.getName();
    EXPECT_EQ(first.type, UnitTypes::Protoss_Gateway) << c.race.getName();
    EXPECT_EQ(first.count, 1) << c.race.getName();
    EXPECT_EQ(first.priority, 99) << c.race.getName();
  }
}

TEST(Opening, EachRaceQueuesItsRequestsWithThePlanner) {
  struct Case {
    Race race;
    Wants expected;
  };
  const Case cases[] = {{Races::Protoss, againstProtoss()},
                        {Races::Terran, againstTerran()},
                        {Races::Zerg, againstZerg()},
                        {Races::Random, gatewayOnly()},
                        {Races::Unknown, gatewayOnly()}};
  for (const Case& c : cases) {
    PlannerGame g;
    queueOpening(*g.planner, c.race);
    const Wants actual = wantsOf(*g.planner, g.self()->getStartLocation());
    EXPECT_EQ(actual.units, c.expected.units) << c.race.getName();
    EXPECT_EQ(actual.upgrades, c.expected.upgrades) << c.race.getName();
    EXPECT_EQ(g.planner->nextReplanFrame(), 0) << c.race.getName();
  }
}

TEST(Opening, EveryStepIsAProtossUnitOrUpgradeOfTheRightKind) {
  for (Race race : {Races::Protoss, Races::Terran, Races::Zerg})
    for (const OpeningStep& step : openingSteps(race)) {
      EXPECT_GT(step.count, 0);
      if (step.call == OpeningStep::Call::Upgrade) {
        EXPECT_EQ(step.type, UnitTypes::None);
        EXPECT_EQ(step.upgrade.getRace(), Races::Protoss) << step.upgrade.getName();
        EXPECT_EQ(step.count, 1) << "every upgrade asks for level 1";
      } else {
        EXPECT_EQ(step.upgrade, UpgradeTypes::None);
        EXPECT_EQ(step.type.getRace(), Races::Protoss) << step.type.getName();
      }
    }
}

// ---------------------------------------------------------------------------------------------
// The bot in the simulated game.

namespace {

// The bot started in a game on a map; self at the map's first start location.
struct BotGame {
  testing_support::TempDirectory directory;
  Sim::SimGame game;

  BotGame(Sim::MapData map, Sim::GameOptions options)
      : game(std::move(map), withDirectory(options, directory)) {
    game.setModule(newAIModule(&game));
    game.start();
  }
  static Sim::GameOptions withDirectory(Sim::GameOptions options,
                                        const testing_support::TempDirectory& directory) {
    options.workDir = directory.path().string();
    options.selfStart = 0;
    options.enemyStart = 1;
    return options;
  }

  Orvandel& bot() const { return *static_cast<Orvandel*>(game.module()); }
  const Player* self() const { return game.self(); }
};

Sim::GameOptions against(Race enemy, unsigned seed = 1) {
  Sim::GameOptions options;
  options.enemyRace = enemy;
  options.seed = seed;
  return options;
}

// The priority at and above which the opening files nothing (the workers' requests are there).
constexpr int kAboveTheOpening = 100;

}  // namespace

TEST(OpeningInTheBot, TheBotQueuesTheOpeningOfTheRaceItPlaysAgainst) {
  struct Case {
    Race enemy;
    unsigned seed;
    int coin;  // the coin this seed throws
    Wants expected;
  };
  const Case cases[] = {
      {Races::Terran, 1, 2, againstTerran()},
      {Races::Zerg, 1, 2, againstZerg()},
      {Races::Protoss, 2, 1, againstProtoss()},
      {Races::Protoss, 1, 2, againstTerran()},  // the coin plays the Terran opening
      {Races::Random, 1, 2, gatewayOnly()},
  };
  for (const Case& c : cases) {
    BotGame g(testing_support::openMapWithTwoStarts(), against(c.enemy, c.seed));
    ASSERT_EQ(openingCoin, c.coin) << c.enemy.getName() << " seed " << c.seed;
    const Wants actual =
        wantsOf(*g.bot().getBuildPlanner(), g.self()->getStartLocation(), kAboveTheOpening);
    EXPECT_EQ(actual.units, c.expected.units) << c.enemy.getName() << " seed " << c.seed;
    EXPECT_EQ(actual.upgrades, c.expected.upgrades) << c.enemy.getName() << " seed " << c.seed;
  }
}

TEST(OpeningInTheBot, TheOpeningStartsOnTheBundledMap) {
  // Seed 1, the first start location, the starting Nexus and four Probes; the Protoss enemy
  // with seed 2 keeps its own opening.
  struct Case {
    Race enemy;
    unsigned seed;
  };
  const Case cases[] = {{Races::Terran, 1}, {Races::Zerg, 1}, {Races::Protoss, 2}};
  constexpr int kFrameLimit = 6000;
  for (const Case& c : cases) {
    BotGame g(Sim::MapData::read(testing_support::bundledMap()), against(c.enemy, c.seed));
    auto completed = [&g](UnitType type) { return g.self()->completedUnitCount(type); };
    ASSERT_TRUE(testing_support::stepUntil(
        g.game, [&] { return completed(UnitTypes::Protoss_Pylon) > 0; }, kFrameLimit))
        << c.enemy.getName() << ": no Pylon";
    ASSERT_TRUE(testing_support::stepUntil(
        g.game, [&] { return completed(UnitTypes::Protoss_Gateway) > 0; }, kFrameLimit))
        << c.enemy.getName() << ": no Gateway";
    const int gatewayFrame = g.game.getFrameCount();
    EXPECT_LT(gatewayFrame, 4000) << c.enemy.getName();
    // The first Gateway satisfied the opening's first request.
    const Wants now =
        wantsOf(*g.bot().getBuildPlanner(), g.self()->getStartLocation(), kAboveTheOpening);
    const UnitWant firstGateway{99, U::Protoss_Gateway, 1, 0};
    EXPECT_EQ(std::count(now.units.begin(), now.units.end(), firstGateway), 0) << c.enemy.getName();
    // The workers mined for it, and the Gateway trains the opening's first Zealot.
    EXPECT_GT(g.self()->gatheredMinerals(), 0) << c.enemy.getName();
    EXPECT_TRUE(testing_support::stepUntil(
        g.game, [&] { return completed(UnitTypes::Protoss_Zealot) > 0; },
        kFrameLimit - gatewayFrame))
        << c.enemy.getName() << ": no Zealot by frame " << g.game.getFrameCount();
  }
}
