// The room ground units take in the simulated host: groups gather around the point they are
// sent to, melee attackers take the free places around their target, blocked units go around,
// idle units are pushed aside, flyers and gathering workers pass over and through, and splash
// then catches only the units that stand in its radius.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/BWAPI.h"
#include "sim/Crowd.h"
#include "sim/Locomotion.h"
#include "support/TestGame.h"

using namespace BWAPI;
using Sim::SimUnit;

namespace {

struct Field {
  Sim::SimGame game;

  explicit Field(Sim::MapData map = Sim::MapData::grid(64, 64)) : game(std::move(map), options()) {
    game.start();
  }
  static Sim::GameOptions options() {
    Sim::GameOptions o;
    o.startingUnits = false;
    return o;
  }
  std::vector<SimUnit*> own(UnitType type, int count, Position at) {
    std::vector<SimUnit*> units;
    for (int i = 0; i < count; ++i) units.push_back(game.spawnAt(game.selfPlayer(), type, at));
    return units;
  }
  SimUnit* enemy(UnitType type, Position at) { return game.spawnAt(game.enemyPlayer(), type, at); }
  bool until(const std::function<bool()>& done, int frames) {
    return testing_support::stepUntil(game, done, frames);
  }
};

bool overlap(const SimUnit& a, const SimUnit& b) {
  return a.left() <= b.right() && b.left() <= a.right() && a.top() <= b.bottom() &&
         b.top() <= a.bottom();
}

// Pairs of the units whose boxes overlap.
int overlaps(const std::vector<SimUnit*>& units) {
  int count = 0;
  for (std::size_t i = 0; i < units.size(); ++i)
    for (std::size_t j = i + 1; j < units.size(); ++j)
      count += units[i]->alive && units[j]->alive && overlap(*units[i], *units[j]);
  return count;
}

bool allIdle(const std::vector<SimUnit*>& units) {
  for (const SimUnit* unit : units)
    if (!unit->isIdle()) return false;
  return true;
}

}  // namespace

TEST(Room, EachUnitTypeHasItsOwnBox) {
  // The game's boxes: pixels from the centre to the left, top, right and bottom edge. A
  // building's box is its footprint.
  struct Case {
    UnitType type;
    int left, top, right, bottom;
    int widthPx, heightPx;
  };
  const Case cases[] = {
      {UnitTypes::Zerg_Zergling, 8, 4, 7, 11, 16, 16},
      {UnitTypes::Terran_Marine, 8, 9, 8, 10, 17, 20},
      {UnitTypes::Protoss_Dragoon, 15, 15, 16, 16, 32, 32},
      {UnitTypes::Zerg_Ultralisk, 19, 16, 18, 15, 38, 32},
      {UnitTypes::Protoss_Zealot, 11, 5, 11, 13, 23, 19},
      {UnitTypes::Protoss_Probe, 11, 11, 11, 11, 23, 23},
      {UnitTypes::Protoss_Nexus, 64, 48, 63, 47, 128, 96},
      {UnitTypes::Resource_Mineral_Field, 32, 16, 31, 15, 64, 32},
  };
  Field f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type.getName());
    SimUnit* unit = f.game.spawnAt(f.game.selfPlayer(), c.type, {600, 600});
    EXPECT_EQ(unit->left(), 600 - c.left);
    EXPECT_EQ(unit->top(), 600 - c.top);
    EXPECT_EQ(unit->right(), 600 + c.right);
    EXPECT_EQ(unit->bottom(), 600 + c.bottom);
    EXPECT_EQ(unit->right() - unit->left() + 1, c.widthPx);
    EXPECT_EQ(unit->bottom() - unit->top() + 1, c.heightPx);
    f.game.kill(unit);
  }
}

TEST(Room, AUnitStandsBesideAnotherAsCloseAsTheirBoxesAllow) {
  // Two units of a type side by side need their box's width between their centres, one above
  // the other its height: a pixel less and the boxes overlap.
  struct Case {
    UnitType type;
    int widthPx, heightPx;
  };
  const Case cases[] = {
      {UnitTypes::Zerg_Zergling, 16, 16},
      {UnitTypes::Terran_Marine, 17, 20},
      {UnitTypes::Protoss_Zealot, 23, 19},
      {UnitTypes::Protoss_Dragoon, 32, 32},
      {UnitTypes::Zerg_Ultralisk, 38, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type.getName());
    Field f;
    SimUnit* standing = f.own(c.type, 1, {600, 600})[0];
    SimUnit* other = f.own(c.type, 1, {900, 900})[0];
    f.game.step();
    const Sim::Crowd& crowd = f.game.crowd();
    EXPECT_TRUE(crowd.free(*other, 600 + c.widthPx, 600));
    EXPECT_TRUE(crowd.free(*other, 600 - c.widthPx, 600));
    EXPECT_FALSE(crowd.free(*other, 600 + c.widthPx - 1, 600));
    EXPECT_FALSE(crowd.free(*other, 600 - c.widthPx + 1, 600));
    EXPECT_TRUE(crowd.free(*other, 600, 600 + c.heightPx));
    EXPECT_TRUE(crowd.free(*other, 600, 600 - c.heightPx));
    EXPECT_FALSE(crowd.free(*other, 600, 600 + c.heightPx - 1));
    EXPECT_FALSE(crowd.free(*other, 600, 600 - c.heightPx + 1));
    EXPECT_EQ(crowd.blocker(*other, 600 + c.widthPx - 1, 600), standing);
  }
}

TEST(Room, ZerglingsPackTighterThanZealots) {
  // Twelve of each sent to one point: the Zerglings' 16 x 16 boxes gather closer around it
  // than the Zealots' 23 x 19.
  auto gathered = [](UnitType type) {
    Field f;
    std::vector<SimUnit*> units = f.own(type, 12, {300, 300});
    const Position point(900, 600);
    for (SimUnit* unit : units) unit->rightClickPosition(point);
    f.game.step();
    EXPECT_TRUE(f.until([&] { return allIdle(units); }, 600)) << type.getName();
    EXPECT_EQ(overlaps(units), 0) << type.getName();
    // The area of the smallest rectangle that holds every box.
    int left = 1 << 20, top = 1 << 20, right = 0, bottom = 0;
    for (const SimUnit* unit : units) {
      left = std::min(left, unit->left()), top = std::min(top, unit->top());
      right = std::max(right, unit->right()), bottom = std::max(bottom, unit->bottom());
    }
    return (right - left + 1) * (bottom - top + 1);
  };
  const int zerglings = gathered(UnitTypes::Zerg_Zergling);
  const int zealots = gathered(UnitTypes::Protoss_Zealot);
  // Their boxes alone: 12 x 256 against 12 x 437 square pixels.
  EXPECT_GE(zerglings, 12 * 16 * 16);
  EXPECT_GE(zealots, 12 * 23 * 19);
  EXPECT_LT(zerglings * 3, zealots * 2) << zerglings << " against " << zealots;
}

TEST(Room, AGroupSentToOnePointGathersAroundItWithoutOverlapping) {
  Field f;
  // Twelve Dragoons made on one spot, as an army collapsed onto one pixel.
  std::vector<SimUnit*> dragoons = f.own(UnitTypes::Protoss_Dragoon, 12, {300, 300});
  const Position point(900, 600);
  for (SimUnit* dragoon : dragoons) ASSERT_TRUE(dragoon->rightClickPosition(point));
  f.game.step();
  ASSERT_TRUE(f.until([&] { return allIdle(dragoons); }, 400));
  EXPECT_EQ(overlaps(dragoons), 0);
  // Within the gather radius, or against one gathered within it.
  int width = dragoons[0]->right() - dragoons[0]->left() + 1;
  for (const SimUnit* dragoon : dragoons)
    EXPECT_LE(dragoon->getPosition().getDistance(point), Sim::Locomotion::kGatherPx + width)
        << "gathered around the point";
}

TEST(Room, UnitsWalkingTogetherNeverStepIntoEachOther) {
  Field f;
  std::vector<SimUnit*> zealots;
  for (int i = 0; i < 12; ++i)
    zealots.push_back(f.game.spawnAt(f.game.selfPlayer(), UnitTypes::Protoss_Zealot,
                                     Position(200 + (i % 4) * 24, 200 + (i / 4) * 24)));
  ASSERT_EQ(overlaps(zealots), 0);
  for (SimUnit* zealot : zealots) ASSERT_TRUE(zealot->rightClickPosition({1200, 1000}));
  f.game.step();
  for (int frame = 0; frame < 500 && !allIdle(zealots); ++frame) {
    f.game.step();
    ASSERT_EQ(overlaps(zealots), 0) << "frame " << f.game.getFrameCount();
  }
}

TEST(Room, FlyersSentToOnePointSpreadALittleAroundIt) {
  Field f;
  // Made on one spot, they fly the whole way as one.
  std::vector<SimUnit*> mutalisks = f.own(UnitTypes::Zerg_Mutalisk, 6, {300, 300});
  const Position point(700, 500);
  for (SimUnit* mutalisk : mutalisks) ASSERT_TRUE(mutalisk->rightClickPosition(point));
  f.game.step();
  ASSERT_TRUE(f.until([&] { return allIdle(mutalisks); }, 300));
  double sumX = 0, sumY = 0;
  for (const SimUnit* mutalisk : mutalisks) {
    EXPECT_LE(mutalisk->getPosition().getDistance(point), Sim::Locomotion::kFlyerSpreadPx);
    sumX += mutalisk->x, sumY += mutalisk->y;
  }
  EXPECT_LE(std::hypot(sumX / 6 - point.x, sumY / 6 - point.y), 24.0) << "around the point";
  // Apart by at least half a box, not on one pixel.
  int width = mutalisks[0]->right() - mutalisks[0]->left() + 1;
  for (std::size_t i = 0; i < mutalisks.size(); ++i)
    for (std::size_t j = i + 1; j < mutalisks.size(); ++j) {
      Position a = mutalisks[i]->getPosition(), b = mutalisks[j]->getPosition();
      EXPECT_GE(std::max(std::abs(a.x - b.x), std::abs(a.y - b.y)), width / 2 - 1)
          << a.x << "," << a.y << " and " << b.x << "," << b.y;
    }
}

TEST(Room, MeleeAttackersTakeTheFreePlacesAroundTheirTarget) {
  Field f;
  SimUnit* ultralisk = f.enemy(UnitTypes::Zerg_Ultralisk, {800, 600});
  ultralisk->order = Orders::Stop;
  std::vector<SimUnit*> zealots;
  for (int i = 0; i < 10; ++i)
    zealots.push_back(f.game.spawnAt(f.game.selfPlayer(), UnitTypes::Protoss_Zealot,
                                     Position(620 + (i % 2) * 24, 540 + (i / 2) * 24)));
  for (SimUnit* zealot : zealots) ASSERT_TRUE(zealot->attackUnit(ultralisk));
  int mostAtOnce = 0;
  for (int frame = 0; frame < 400 && ultralisk->alive; ++frame) {
    f.game.step();
    std::vector<SimUnit*> everyone = zealots;
    everyone.push_back(ultralisk);
    ASSERT_EQ(overlaps(everyone), 0) << "frame " << f.game.getFrameCount();
    int inReach = 0;
    for (const SimUnit* zealot : zealots)
      inReach += zealot->alive && zealot->getDistanceToUnit(ultralisk) <= 15;
    mostAtOnce = std::max(mostAtOnce, inReach);
  }
  EXPECT_FALSE(ultralisk->alive);
  // The Ultralisk's 38 x 32 box has room around it for about eight 23 x 19 Zealots.
  EXPECT_GE(mostAtOnce, 6) << "they spread around it";
  EXPECT_LE(mostAtOnce, 9) << "no more than fit";
}

TEST(Room, AUnitGoesAroundAnIdleEnemyStandingInItsWay) {
  Field f;
  SimUnit* zealot = f.own(UnitTypes::Protoss_Zealot, 1, {300, 300})[0];
  SimUnit* blocker = f.enemy(UnitTypes::Protoss_Probe, {340, 300});
  ASSERT_EQ(blocker->order, Orders::PlayerGuard);
  ASSERT_TRUE(zealot->rightClickPosition({500, 300}));
  for (int frame = 0; frame < 200 && !(frame > 0 && zealot->isIdle()); ++frame) {
    f.game.step();
    ASSERT_FALSE(overlap(*zealot, *blocker)) << "an enemy takes room too, frame " << frame;
  }
  EXPECT_EQ(zealot->getPosition(), Position(500, 300));
  EXPECT_EQ(blocker->getPosition(), Position(340, 300)) << "an enemy is not pushed";
}

TEST(Room, AUnitBlockedNearThePointByAUnitFartherFromItGoesOnToIt) {
  // A cliff from the top down to pixel row 399 between the Zealot and its point, 80 pixels
  // apart; the way round its foot passes a Zealot that holds its place, farther from the point
  // than the walker is when it meets it.
  Sim::MapData map = Sim::MapData::grid(64, 64);
  for (int y = 0; y < 50; ++y)
    for (int x = 60; x < 62; ++x) map.walkable[std::size_t(y) * 256 + std::size_t(x)] = 0;
  Field f(map);
  SimUnit* walker = f.own(UnitTypes::Protoss_Zealot, 1, {440, 200})[0];
  SimUnit* standing = f.own(UnitTypes::Protoss_Zealot, 1, {452, 300})[0];
  standing->order = Orders::Stop;
  const Position point(520, 200);
  ASSERT_TRUE(walker->rightClickPosition(point));
  f.game.step();
  ASSERT_TRUE(f.until([&] { return walker->isIdle(); }, 400));
  EXPECT_EQ(walker->getPosition(), point) << "not gathered short of it";
}

TEST(Room, AnIdleUnitOfItsOwnSideIsPushedAsideInACorridor) {
  // A corridor four walk tiles wide between cliffs (pixel rows 320-351): room for one unit
  // abreast, not two. An idle Zealot stands in it.
  Sim::MapData map = Sim::MapData::grid(64, 64);
  for (int y = 0; y < 64 * 4; ++y)
    for (int x = 40; x < 200; ++x)
      if (y < 40 || y > 43) map.walkable[std::size_t(y) * 256 + std::size_t(x)] = 0;
  Field f(map);
  SimUnit* idle = f.own(UnitTypes::Protoss_Zealot, 1, {800, 336})[0];
  SimUnit* walker = f.own(UnitTypes::Protoss_Dragoon, 1, {200, 336})[0];
  ASSERT_TRUE(walker->rightClickPosition({1900, 900}));
  f.game.step();
  ASSERT_TRUE(f.until([&] { return walker->isIdle(); }, 800));
  EXPECT_EQ(walker->getPosition(), Position(1900, 900)) << "through the corridor";
  EXPECT_TRUE(idle->isIdle());
  EXPECT_GT(idle->x, 800) << "pushed ahead of the Dragoon through the corridor";
}

TEST(Room, GatheringWorkersTakeNoRoom) {
  Field f;
  SimUnit* probe = f.own(UnitTypes::Protoss_Probe, 1, {300, 300})[0];
  SimUnit* zealot = f.own(UnitTypes::Protoss_Zealot, 1, {300, 300})[0];
  EXPECT_TRUE(Sim::Crowd::takesRoom(*probe));
  probe->order = Orders::MoveToMinerals;
  EXPECT_FALSE(Sim::Crowd::takesRoom(*probe));
  EXPECT_EQ(f.game.crowd().blocker(*zealot, probe->x + 4, probe->y), nullptr);
  SimUnit* mutalisk = f.own(UnitTypes::Zerg_Mutalisk, 1, {300, 300})[0];
  EXPECT_FALSE(Sim::Crowd::takesRoom(*mutalisk));
}

TEST(Room, ATankShellCatchesOnlyTheDragoonsInItsSplash) {
  Field f;
  std::vector<SimUnit*> dragoons = f.own(UnitTypes::Protoss_Dragoon, 12, {300, 600});
  for (SimUnit* dragoon : dragoons) ASSERT_TRUE(dragoon->rightClickPosition({500, 600}));
  f.game.step();
  ASSERT_TRUE(f.until([&] { return allIdle(dragoons); }, 400));
  SimUnit* target = dragoons.front();
  SimUnit* tank = f.enemy(UnitTypes::Terran_Siege_Tank_Siege_Mode,
                          Position(int(target->x) + 300, int(target->y)));
  ASSERT_TRUE(tank->attackUnit(target));
  ASSERT_TRUE(f.until([&] { return tank->groundCooldownFrames > 0; }, 10));
  int hit = 0;
  for (const SimUnit* dragoon : dragoons) hit += dragoon->shields < 80 || !dragoon->alive;
  // Within 40 pixels of the shell's point stand the target and its neighbours only.
  EXPECT_GE(hit, 2);
  EXPECT_LE(hit, 6);
}

TEST(Room, AnArchonMergedInACrowdTakesTheNearestPlaceWithRoom) {
  Field f;
  // Two High Templar (24 x 24) 6 pixels apart, a Zealot touching them above and one below: the
  // Archon's 32 x 32 box at the pair's middle would overlap both Zealots.
  SimUnit* first = f.own(UnitTypes::Protoss_High_Templar, 1, {600, 600})[0];
  SimUnit* second = f.own(UnitTypes::Protoss_High_Templar, 1, {630, 600})[0];
  std::vector<SimUnit*> crowd = {f.own(UnitTypes::Protoss_Zealot, 1, {615, 600 - 10 - 1 - 13})[0],
                                 f.own(UnitTypes::Protoss_Zealot, 1, {615, 600 + 13 + 1 + 5})[0]};
  ASSERT_EQ(overlaps({first, second, crowd[0], crowd[1]}), 0);
  ASSERT_TRUE(first->useTechOnUnit(TechTypes::Archon_Warp, second));
  ASSERT_TRUE(f.until([&] { return first->getType() == UnitTypes::Protoss_Archon; }, 100));
  crowd.push_back(first);
  EXPECT_EQ(overlaps(crowd), 0);
  EXPECT_LE(first->getPosition().getDistance({615, 600}), 64.0) << "near the pair's middle";
}

TEST(Room, ProductsComeOutWhereTheyHaveRoom) {
  Field f;
  SimUnit* gateway = f.game.spawn(f.game.selfPlayer(), UnitTypes::Protoss_Gateway, {10, 10});
  f.game.spawn(f.game.selfPlayer(), UnitTypes::Protoss_Pylon, {10, 14});
  f.game.selfPlayer()->mineralCount = 1000;
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(gateway->train(UnitTypes::Protoss_Zealot));
  f.game.step(1);
  std::vector<SimUnit*> zealots;
  ASSERT_TRUE(f.until(
      [&] {
        zealots.clear();
        for (Unit* u : f.game.selfPlayer()->getUnits())
          if (u->getType() == UnitTypes::Protoss_Zealot && u->isCompleted())
            zealots.push_back(static_cast<SimUnit*>(u));
        return zealots.size() == 4;
      },
      4 * 600 + 100));
  EXPECT_EQ(overlaps(zealots), 0);
}
