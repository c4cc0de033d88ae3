// Crowds, gaps and cliffs in the simulated host: a unit's box keeps off cliffs and buildings,
// a crowd passes a gap its units fit through, one by one if need be, paths lead it to a gap it
// fits, no one passes a gap narrower than its box, and a crowd pressed against a cliff slides
// along it.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "host/BWAPI.h"
#include "support/TestGame.h"

using namespace BWAPI;
using Sim::SimUnit;

namespace {

// Maps of 64 x 64 build tiles with a cliff across them, walk rows 100-103 (pixels 800-831),
// open only in the gaps given (first walk column, walk columns wide).
constexpr int kWallTopPx = 800;
constexpr int kWallBottomPx = 831;

struct Gap {
  int firstWalk, walkWide;
};

Sim::MapData wallWithGaps(std::initializer_list<Gap> gaps) {
  Sim::MapData map = Sim::MapData::grid(64, 64);
  for (int y = kWallTopPx / 8; y <= kWallBottomPx / 8; ++y)
    for (int x = 0; x < 256; ++x) {
      bool open = false;
      for (const Gap& gap : gaps) open |= x >= gap.firstWalk && x < gap.firstWalk + gap.walkWide;
      if (!open) map.walkable[std::size_t(y) * 256 + std::size_t(x)] = 0;
    }
  return map;
}

Sim::GameOptions noStartingUnits() {
  Sim::GameOptions o;
  o.startingUnits = false;
  return o;
}

// Whether every walk tile under the unit's box is walkable and under no building.
bool onOpenGround(const Sim::SimGame& game, const SimUnit& unit) {
  for (int y = unit.top() / 8; y <= unit.bottom() / 8; ++y)
    for (int x = unit.left() / 8; x <= unit.right() / 8; ++x) {
      if (!game.isWalkable(x, y)) return false;
      for (const SimUnit* other : game.everyUnit())
        if (other->alive && other->type.isBuilding() && x * 8 + 7 >= other->left() &&
            x * 8 <= other->right() && y * 8 + 7 >= other->top() && y * 8 <= other->bottom())
          return false;
    }
  return true;
}

struct Crossing {
  int crossed = 0;    // wholly below the cliff
  int idleShort = 0;  // idle above it
  int frames = 0;     // until every unit was idle, or the limit
  bool alwaysOnOpenGround = true;
};

// `count` units of the type in rows of six above the cliff, around pixel column `aboveX`, sent
// to a point far below it.
Crossing crowdAcross(Sim::MapData map, UnitType type, int count, int aboveX, Position goal,
                     int maxFrames) {
  Sim::SimGame game(std::move(map), noStartingUnits());
  game.start();
  std::vector<SimUnit*> units;
  for (int i = 0; i < count; ++i)
    units.push_back(game.spawnAt(game.selfPlayer(), type,
                                 Position(aboveX - 90 + (i % 6) * 36, 560 + (i / 6) * 36)));
  for (SimUnit* unit : units) EXPECT_TRUE(unit->rightClickPosition(goal));
  Crossing c;
  for (; c.frames < maxFrames; ++c.frames) {
    game.step();
    bool allIdle = true;
    for (const SimUnit* unit : units) {
      allIdle &= unit->isIdle();
      if (c.frames % 8 == 0) c.alwaysOnOpenGround &= onOpenGround(game, *unit);
    }
    if (allIdle) break;
  }
  for (const SimUnit* unit : units) {
    c.crossed += unit->top() > kWallBottomPx;
    c.idleShort += unit->isIdle() && unit->bottom() < kWallTopPx;
  }
  return c;
}

}  // namespace

TEST(Gaps, ACrowdPassesAGapItsUnitsFitThroughOneByOne) {
  struct Case {
    const char* what;
    UnitType type;
    int count;
    int gapWalk;
  };
  // A 32-pixel gap is as wide as a Dragoon's box.
  const Case cases[] = {
      {"24 Zealots, a 32-pixel gap", UnitTypes::Protoss_Zealot, 24, 4},
      {"12 Dragoons, a 32-pixel gap", UnitTypes::Protoss_Dragoon, 12, 4},
      {"24 Zerglings, a 32-pixel gap", UnitTypes::Zerg_Zergling, 24, 4},
      {"24 Zealots, a 64-pixel gap", UnitTypes::Protoss_Zealot, 24, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int gapMiddle = 960 + c.gapWalk * 4;
    Crossing crossing = crowdAcross(wallWithGaps({{120, c.gapWalk}}), c.type, c.count,
                                    gapMiddle, {gapMiddle, 1400}, 1500);
    EXPECT_EQ(crossing.crossed, c.count);
    EXPECT_EQ(crossing.idleShort, 0);
    EXPECT_LT(crossing.frames, 1500) << "all came to rest";
    EXPECT_TRUE(crossing.alwaysOnOpenGround);
  }
}

TEST(Gaps, NoOnePassesAGapNarrowerThanItsBox) {
  // One walk tile: 8 pixels, narrower than any ground unit.
  for (UnitType type : {UnitTypes::Zerg_Zergling, UnitTypes::Protoss_Zealot}) {
    SCOPED_TRACE(type.getName());
    Crossing crossing =
        crowdAcross(wallWithGaps({{120, 1}}), type, 6, 964, {964, 1400}, 1500);
    EXPECT_EQ(crossing.crossed, 0);
    EXPECT_EQ(crossing.idleShort, 6) << "they give up at the cliff";
    EXPECT_TRUE(crossing.alwaysOnOpenGround);
  }
}

TEST(Gaps, PathsLeadACrowdToAGapItFitsNotToANarrowerOneOnItsWay) {
  // An 8-pixel gap straight below the crowd, a 32-pixel one 640 pixels to the side.
  Crossing crossing = crowdAcross(wallWithGaps({{120, 1}, {200, 4}}), UnitTypes::Protoss_Zealot,
                                  12, 964, {964, 1400}, 2000);
  EXPECT_EQ(crossing.crossed, 12);
  EXPECT_TRUE(crossing.alwaysOnOpenGround);
}

TEST(Gaps, ABoxNeverOverlapsACliffOrABuildingOnItsWay) {
  struct Case {
    const char* what;
    UnitType type;
    Position from, to;
  };
  // A cliff from the top down to walk row 199 at walk columns 120-127, and Gateways in a row
  // at build tile row 50 from column 40 rightward, 32 pixels between each two.
  Sim::MapData map = Sim::MapData::grid(64, 64);
  for (int y = 0; y < 200; ++y)
    for (int x = 120; x < 128; ++x) map.walkable[std::size_t(y) * 256 + std::size_t(x)] = 0;
  const Case cases[] = {
      {"a Zealot round the cliff's foot", UnitTypes::Protoss_Zealot, {900, 300}, {1100, 300}},
      {"a Dragoon round the cliff's foot", UnitTypes::Protoss_Dragoon, {900, 1200}, {1100, 300}},
      {"a Zergling between the Gateways", UnitTypes::Zerg_Zergling, {1300, 1560}, {1700, 1740}},
      {"a Dragoon between the Gateways", UnitTypes::Protoss_Dragoon, {1300, 1740}, {1700, 1560}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sim::SimGame game(map, noStartingUnits());
    game.start();
    for (int x = 40; x + 4 <= 64; x += 5) {
      SimUnit* gateway = game.spawn(game.enemyPlayer(), UnitTypes::Protoss_Gateway, {x, 50});
      ASSERT_NE(gateway, nullptr);
    }
    SimUnit* unit = game.spawnAt(game.selfPlayer(), c.type, c.from);
    ASSERT_TRUE(unit->rightClickPosition(c.to));
    game.step();
    for (int frame = 0; frame < 1500 && !unit->isIdle(); ++frame) {
      ASSERT_TRUE(onOpenGround(game, *unit)) << "frame " << frame;
      game.step();
    }
    EXPECT_TRUE(unit->isIdle());
    EXPECT_LE(unit->getPosition().getDistance(c.to), 16.0);
  }
}

TEST(Gaps, ACrowdPressedAgainstACliffSlidesAlongItRatherThanStalls) {
  // The cliff's face runs across the crowd's way to its point; the way round is its end, 480
  // pixels to the side.
  Sim::MapData map = Sim::MapData::grid(64, 64);
  for (int y = 100; y < 104; ++y)
    for (int x = 0; x < 180; ++x) map.walkable[std::size_t(y) * 256 + std::size_t(x)] = 0;
  Sim::SimGame game(map, noStartingUnits());
  game.start();
  std::vector<SimUnit*> units;
  for (int i = 0; i < 30; ++i)
    units.push_back(game.spawnAt(game.selfPlayer(), UnitTypes::Protoss_Zealot,
                                 Position(700 + (i % 6) * 30, 640 + (i / 6) * 30)));
  const Position point(800, 1100);
  for (SimUnit* unit : units) ASSERT_TRUE(unit->attackPosition(point));
  std::vector<Position> before;
  for (const SimUnit* unit : units) before.push_back(unit->getPosition());
  int stalls = 0;  // a unit under way that went less than 48 pixels in 96 frames
  for (int frame = 1; frame <= 1500; ++frame) {
    game.step();
    if (frame % 96 != 0) continue;
    for (std::size_t i = 0; i < units.size(); ++i) {
      if (!units[i]->isIdle() && units[i]->getPosition().getDistance(before[i]) < 48) ++stalls;
      before[i] = units[i]->getPosition();
    }
  }
  int arrived = 0;
  for (const SimUnit* unit : units)
    arrived += unit->isIdle() && unit->getPosition().getDistance(point) <= 7 * 32;
  EXPECT_EQ(arrived, 30);
  EXPECT_LE(stalls, 24) << "of the units' 96-frame spells under way";
}
