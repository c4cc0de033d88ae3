/*
 * Checks how FrontierTracker splits a hand-made eight-region map into an own side, an enemy side
 * and the border chokepoints of each. The fixture builds the regions, chokepoints and base
 * locations once per test and points the global theGame at its SimGame. Enemy bases reach the
 * tracker only through an EnemyIntel that has been shown enemy depots. Each test sets ownBases and
 * enemyIntel, calls recompute and/or update, then reads the resulting sets or the lines drawn in
 * the game.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "managers/EnemyIntel.h"
#include "managers/FrontierTracker.h"
#include "sim/SimGame.h"
#include "support/HandMadeTerrain.h"
#include "support/TestGame.h"
#include "util/TheGame.h"

using BWAPI::Position;
using testing_support::HandMadeTerrain;
using RegionSet = std::set<ZEMT::Region*>;
using ChokepointSet = std::set<ZEMT::Chokepoint*>;
using BaseSet = std::set<ZEMT::BaseLocation*>;

namespace {

// Eight regions:
//
//   R0 -c01- R1 -c12- R2 -c23- R3 -c34- R4 -c47- R7 (a dead end)
//             \                /
//              c15- R5 -c53---                         R6 (an island)
//
// Base locations: b0 and b0b in R0, b2 in R2, b4 in R4, b6 in R6, and bx in no region; each
// tile belongs to the nearest of them.
class FrontierTest : public ::testing::Test {
protected:
  // The chokepoint end points given here are in map pixels; the drawing test expects these same
  // points as its line ends.
  FrontierTest() : game(testing_support::openMapWithTwoStarts()), terrain(64, 64) {
    theGame = &game;
    for (int i = 0; i < 8; ++i) r.push_back(terrain.region());
    c01 = terrain.chokepoint(r[0], r[1], {100, 100}, {100, 200});
    c12 = terrain.chokepoint(r[1], r[2], {200, 100}, {200, 200});
    c23 = terrain.chokepoint(r[2], r[3], {300, 100}, {300, 200});
    c34 = terrain.chokepoint(r[3], r[4], {400, 100}, {400, 200});
    c15 = terrain.chokepoint(r[1], r[5], {150, 300}, {250, 300});
    c53 = terrain.chokepoint(r[5], r[3], {250, 400}, {350, 400});
    c47 = terrain.chokepoint(r[4], r[7], {500, 100}, {500, 200});
    b0 = terrain.baseLocation({2, 2}, r[0]);
    b0b = terrain.baseLocation({2, 10}, r[0]);
    b2 = terrain.baseLocation({20, 2}, r[2]);
    b4 = terrain.baseLocation({40, 2}, r[4]);
    b6 = terrain.baseLocation({50, 50}, r[6]);
    bx = terrain.baseLocation({30, 30}, nullptr);
    // Runs after the last baseLocation call, so b6 and bx also take part in the split of tiles.
    HandMadeTerrain::assignTilesToNearestBase();
  }

  // An enemy resource depot on the site of each base location, shown to the intelligence.
  void showEnemyDepotsAt(EnemyIntel& intel, const BaseSet& locations) {
    for (ZEMT::BaseLocation* location : locations) {
      // The depot sits on the base location's tile. noteShown hands it to the intelligence, which
      // is where the tracker's enemyBases() come from, as the cases' enemy column shows.
      BWAPI::Unit* depot = game.spawn(game.enemyPlayer(), BWAPI::UnitTypes::Terran_Command_Center,
                                      location->getTilePosition());
      ASSERT_NE(depot, nullptr);
      intel.noteShown(depot);
    }
  }

  // The lines drawn so far this frame in the colour, as (from, to) in map pixels.
  std::vector<std::pair<Position, Position>> linesIn(BWAPI::Color color) const {
    std::vector<std::pair<Position, Position>> lines;
    // Keeps drawing order and drops other shapes, other colours and screen-coordinate drawings, so
    // the vectors compare in the order update drew them.
    for (const Sim::DrawRecord& d : game.drawings())
      if (d.shape == Sim::ShapeKind::Line && d.color == color &&
          d.coordinates == BWAPI::CoordinateType::Map)
        lines.push_back({{d.x1, d.y1}, {d.x2, d.y2}});
    return lines;
  }

  Sim::SimGame game;
  HandMadeTerrain terrain;
  std::vector<ZEMT::RegionImpl*> r;
  ZEMT::ChokepointImpl *c01, *c12, *c23, *c34, *c15, *c53, *c47;
  ZEMT::BaseLocationImpl *b0, *b0b, *b2, *b4, *b6, *bx;
};

}  // namespace

TEST_F(FrontierTest, SidesAndBordersFollowTheOwnAndEnemyBases) {
  struct Case {
    const char* name;
    BaseSet own;
    BaseSet enemy;
    RegionSet ownRegions, enemyRegions;
    ChokepointSet ownBorder, enemyBorder;
  };
  // Every region except r[6], which no chokepoint joins to the rest.
  const RegionSet mainland = {r[0], r[1], r[2], r[3], r[4], r[5], r[7]};
  const std::vector<Case> cases = {
      {"nothing known", {}, {}, {}, {}, {}, {}},
      {"no enemy base: the own side is the regions of the own bases", {b0, b2}, {}, {r[0], r[2]},
       {}, {c01, c12, c23}, {}},
      {"two own bases in one region", {b0, b0b}, {}, {r[0]}, {}, {c01}, {}},
      {"no own base: the enemy side floods whatever it reaches", {}, {b4}, {}, mainland, {}, {}},
      {"regions reachable from both sides belong to neither, a dead end behind a base to its side",
       {b0}, {b4}, {r[0]}, {r[4], r[7]}, {c01}, {c34}},
      {"the own side keeps the dead end behind its base", {b4}, {b0}, {r[4], r[7]}, {r[0]}, {c34},
       {c01}},
      {"an own base stops the enemy side's flood", {b0, b2}, {b4}, {r[0], r[2]}, {r[4], r[7]},
       {c01, c12, c23}, {c34}},
      {"the own side reaches around the enemy base, so what lies behind it is neutral", {b0},
       {b2}, {r[0]}, {r[2]}, {c01}, {c12, c23}},
      {"a region with bases of both sides belongs to both", {b0}, {b0b}, {r[0]}, {r[0]}, {c01},
       {c01}},
      {"an own island is out of the enemy side's reach", {b6}, {b4}, {r[6]}, mainland, {}, {}},
      {"a base location without a region adds nothing", {bx}, {bx}, {}, {}, {}, {}},
  };
  // Each case gets a fresh EnemyIntel and FrontierTracker, so nothing carries over between cases.
  // recompute is called because update alone recomputes only when the enemy bases change, which
  // would not happen in the cases without an enemy base. Example: with own {b0} and enemy {b4},
  // r1, r2, r3 and r5 are reached from both sides and go to neither. The own border is then c01,
  // and the enemy border is c34 but not c47, since r7 is enemy too.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EnemyIntel intel;
    showEnemyDepotsAt(intel, c.enemy);
    FrontierTracker frontier;
    frontier.enemyIntel = &intel;
    frontier.ownBases = c.own;
    frontier.recompute();
    frontier.update();
    EXPECT_EQ(frontier.enemyBases(), c.enemy);
    EXPECT_EQ(frontier.ownRegions(), c.ownRegions);
    EXPECT_EQ(frontier.enemyRegions(), c.enemyRegions);
    EXPECT_EQ(frontier.ownBorderChokepoints(), c.ownBorder);
    EXPECT_EQ(frontier.enemyBorderChokepoints(), c.enemyBorder);
  }
}

TEST_F(FrontierTest, UpdateRecomputesOnlyWhenTheEnemyBasesChange) {
  EnemyIntel intel;
  FrontierTracker frontier;
  frontier.enemyIntel = &intel;
  frontier.ownBases = {b0};
  frontier.recompute();
  frontier.update();
  EXPECT_EQ(frontier.ownRegions(), RegionSet{r[0]});

  // An own base noted without a recompute stays unseen while the enemy bases stay the same.
  frontier.ownBases.insert(b2);
  frontier.update();
  EXPECT_EQ(frontier.ownRegions(), RegionSet{r[0]});

  showEnemyDepotsAt(intel, {b4});
  // The enemy bases go from none to {b4}, so this update recomputes and also picks up b2 from
  // ownBases.
  frontier.update();
  EXPECT_EQ(frontier.enemyBases(), BaseSet{b4});
  EXPECT_EQ(frontier.ownRegions(), (RegionSet{r[0], r[2]}));
  EXPECT_EQ(frontier.enemyRegions(), (RegionSet{r[4], r[7]}));
  EXPECT_EQ(frontier.enemyBorderChokepoints(), ChokepointSet{c34});
}

TEST_F(FrontierTest, TheEnemySideShrinksWhenItsDepotIsDestroyed) {
  EnemyIntel intel;
  FrontierTracker frontier;
  frontier.enemyIntel = &intel;
  frontier.ownBases = {b0};
  showEnemyDepotsAt(intel, {b4});
  // No recompute call is needed here: the enemy bases change from none to {b4}, which makes update
  // recompute.
  frontier.update();
  ASSERT_EQ(frontier.enemyRegions(), (RegionSet{r[4], r[7]}));

  // The depot is killed in the game and noted destroyed to the intelligence. The next update then
  // finds no enemy base and recomputes.
  BWAPI::Unit* depot = intel.enemyDepots().at(b4);
  game.kill(depot);
  intel.noteDestroyed(depot);
  frontier.update();
  EXPECT_TRUE(frontier.enemyBases().empty());
  EXPECT_TRUE(frontier.enemyRegions().empty());
  EXPECT_EQ(frontier.ownRegions(), RegionSet{r[0]}) << "no enemy base: no flooding";
  EXPECT_EQ(frontier.ownBorderChokepoints(), ChokepointSet{c01});
}

TEST_F(FrontierTest, WithoutIntelligenceTheEnemySideStaysEmpty) {
  // No enemyIntel is set, so only the own side is computed: b2's region r[2] meets r[1] through
  // c12 and r[3] through c23.
  FrontierTracker frontier;
  frontier.ownBases = {b2};
  frontier.recompute();
  frontier.update();
  EXPECT_TRUE(frontier.enemyBases().empty());
  EXPECT_TRUE(frontier.enemyRegions().empty());
  EXPECT_EQ(frontier.ownBorderChokepoints(), (ChokepointSet{c12, c23}));
}

TEST_F(FrontierTest, UpdateDrawsTheOwnBorderInRedAndTheEnemyBorderInOrange) {
  EnemyIntel intel;
  FrontierTracker frontier;
  frontier.enemyIntel = &intel;
  frontier.ownBases = {b0, b2};
  showEnemyDepotsAt(intel, {b4});
  // Drawings accumulate in the game, so the count is taken before update. The four new lines are
  // the three own border chokepoints in red and the one enemy border chokepoint in orange, each
  // drawn from one chokepoint end to the other.
  const std::size_t before = game.drawings().size();
  frontier.update();
  EXPECT_EQ(game.drawings().size(), before + 4);

  using Line = std::pair<Position, Position>;
  // In chokepoint address order: c01, c12, c23 (made in that order).
  EXPECT_EQ(linesIn(BWAPI::Colors::Red),
            (std::vector<Line>{{{100, 100}, {100, 200}}, {{200, 100}, {200, 200}},
                               {{300, 100}, {300, 200}}}));
  EXPECT_EQ(linesIn(BWAPI::Colors::Orange), (std::vector<Line>{{{400, 100}, {400, 200}}}));
}

TEST_F(FrontierTest, NothingIsDrawnWithoutBorders) {
  // With neither own bases nor intelligence, both borders are empty and update adds no drawing.
  FrontierTracker frontier;
  const std::size_t before = game.drawings().size();
  frontier.update();
  EXPECT_EQ(game.drawings().size(), before);
}
