// Movement in the simulated host: arrival, paths around terrain and buildings, flyers,
// following, patrols and the distance rule. Tiny grids isolate one property each; the
// bundled map gives a long walk through ramps and chokes.

#include <gtest/gtest.h>

#include <cmath>

#include "host/BWAPI.h"
#include "support/TestGame.h"

using namespace BWAPI;
using testing_support::stepUntil;

namespace {

// Makes a rectangle of build tiles unwalkable and unbuildable.
void wall(Sim::MapData& map, int x0, int y0, int x1, int y1) {
  // Both corners are inclusive, and each build tile covers 4 x 4 walk tiles in a walk grid four
  // times the map's width. So build tile (x, y) clears walk tiles 4x to 4x+3 across and 4y to 4y+3
  // down. Callers keep the rectangle inside the map, because the indices are not checked.
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      // The buildable grid is row-major by build tile. The casts to size_t come before the
      // multiply, so the index is computed in size_t.
      map.buildable[std::size_t(y) * std::size_t(map.width) + std::size_t(x)] = 0;
      for (int wy = 4 * y; wy < 4 * y + 4; ++wy)
        for (int wx = 4 * x; wx < 4 * x + 4; ++wx)
          map.walkable[std::size_t(wy) * std::size_t(4 * map.width) + std::size_t(wx)] = 0;
    }
}

// An open 64 x 64 map with a wall of cliffs from the top down to build tile row 50 at
// columns 30-31; the way round is below it.
Sim::MapData walledMap() {
  Sim::MapData map = Sim::MapData::grid(64, 64);
  // The wall covers build rows 0 to 50 inclusive, so a ground unit crossing from west to east has
  // to pass at row 51 or lower.
  wall(map, 30, 0, 31, 50);
  return map;
}

// A build tile is 32 pixels, so adding 16 gives its middle. For example, tile (40, 10) gives
// (1296, 336).
Position centreOf(TilePosition tile) { return {tile.x * 32 + 16, tile.y * 32 + 16}; }

// Holds the result of one walk: the frames counted while the unit was not idle, whether it went
// idle before the limit, and whether a ground unit was ever seen on an unwalkable walk tile.
struct Walk {
  int frames = 0;
  bool arrived = false;
  bool alwaysOnWalkableGround = true;
};

// Steps until the unit is idle (at most maxFrames), watching where it stands.
Walk walk(Sim::SimGame& game, Unit* unit, int maxFrames) {
  Walk w;
  // This first step applies the order before the idle check, so a unit that has not started moving
  // is not mistaken for one that has arrived. The step is not counted in frames, which is why
  // callers add 1.
  game.step();
  for (; w.frames < maxFrames && !unit->isIdle(); ++w.frames) {
    Position p = unit->getPosition();
    // Dividing pixels by 8 gives walk tiles. Flyers are left out because they may cross cliffs.
    if (!unit->getType().isFlyer() && !game.isWalkable(p.x / 8, p.y / 8))
      w.alwaysOnWalkableGround = false;
    game.step();
  }
  // This is false only when maxFrames ran out first.
  w.arrived = unit->isIdle();
  return w;
}

}  // namespace

TEST(SimMovement, UnitsGoAtTopSpeedAndStandIdleWhereTheyArrive) {
  struct Case {
    const char* what;
    UnitType type;
    bool attackMove;
  };
  const Case cases[] = {
      {"a Zealot told to move", UnitTypes::Protoss_Zealot, false},
      {"a Dragoon told to attack-move", UnitTypes::Protoss_Dragoon, true},
      {"a Scout told to move", UnitTypes::Protoss_Scout, false},
      {"a Probe told to move", UnitTypes::Protoss_Probe, false},
  };
  for (const Case& c : cases) {
    Sim::SimGame game(Sim::MapData::grid(64, 64));
    game.start();
    Unit* unit = game.spawn(game.selfPlayer(), c.type, {10, 10});
    // The goal is off every tile centre, so the exact-position check below shows the unit stops on
    // the very pixel it was sent to.
    Position goal(40 * 32 + 5, 30 * 32 + 7);
    // The distance is measured from the spawn position before any step is taken.
    double distance = unit->getPosition().getDistance(goal);
    ASSERT_TRUE(c.attackMove ? unit->attackPosition(goal) : unit->rightClickPosition(goal))
        << c.what;
    game.step();
    EXPECT_EQ(unit->getOrder(), c.attackMove ? Orders::AttackMove : Orders::Move) << c.what;
    EXPECT_TRUE(unit->isMoving()) << c.what;
    EXPECT_EQ(unit->getTargetPosition(), goal) << c.what;
    Walk w = walk(game, unit, 2000);
    ASSERT_TRUE(w.arrived) << c.what;
    EXPECT_EQ(unit->getPosition(), goal) << c.what;
    // An arrived unit is left in the PlayerGuard order.
    EXPECT_EQ(unit->getOrder(), Orders::PlayerGuard) << c.what;
    EXPECT_FALSE(unit->isMoving()) << c.what;
    // The expected value is the frame count at top speed, rounded up. w.frames + 1 adds walk's
    // uncounted first step, and 2 frames of slack are allowed. For example, 1000 pixels at 4
    // pixels a frame gives 250.
    int expected = int(std::ceil(distance / c.type.topSpeed()));
    EXPECT_NEAR(w.frames + 1, expected, 2) << c.what;
  }
}

TEST(SimMovement, GroundUnitsWalkAroundCliffsAndFlyersFlyOverThem) {
  Sim::SimGame game(walledMap());
  game.start();
  Unit* zealot = game.spawn(game.selfPlayer(), UnitTypes::Protoss_Zealot, {20, 10});
  Unit* scout = game.spawn(game.selfPlayer(), UnitTypes::Protoss_Scout, {20, 12});
  // Both goals lie 20 build tiles (640 pixels) east of their units, and the wall stands between
  // them.
  Position zealotGoal = centreOf({40, 10}), scoutGoal = centreOf({40, 12});
  ASSERT_TRUE(zealot->rightClickPosition(zealotGoal));
  ASSERT_TRUE(scout->rightClickPosition(scoutGoal));

  int flightFrames = 0;
  game.step();
  while (!scout->isIdle() && flightFrames < 1000) game.step(), ++flightFrames;
  // The Scout crosses 640 pixels at 5 pixels a frame, which is 128 frames. The + 1 is the step
  // taken before the loop.
  EXPECT_NEAR(flightFrames + 1, 640 / 5.0, 2) << "straight over the wall";
  Walk w = walk(game, zealot, 3000);
  // The Zealot walks while the Scout flies. Adding the Scout's loop frames and the first step
  // makes w.frames cover the Zealot's whole trip from the order.
  w.frames += flightFrames + 1;
  ASSERT_TRUE(w.arrived);
  EXPECT_EQ(zealot->getPosition(), zealotGoal);
  EXPECT_TRUE(w.alwaysOnWalkableGround);
  // Round the wall's foot at row 51: at least 2 x (51 - 10) tiles down and up again.
  EXPECT_GT(w.frames * 4.0, 2 * 41 * 32) << "it went round";
  // The upper bound is 1.3 x (2624 + 640), which is about 4243 pixels.
  EXPECT_LT(w.frames * 4.0, 1.3 * (2 * 41 * 32 + 640)) << "and not much farther";
}

TEST(SimMovement, GroundUnitsWalkAroundBuildingsThroughTheGap) {
  Sim::SimGame game(Sim::MapData::grid(64, 64));
  game.start();
  std::vector<Sim::SimUnit*> gateways;
  // Gateways go every 4 build tiles along row 30. Skipping x = 40 leaves the gap at columns 40 to
  // 43 that passedTheGap looks for.
  for (int x = 0; x < 64; x += 4)
    if (x != 40)
      gateways.push_back(game.spawn(game.enemyPlayer(), UnitTypes::Protoss_Gateway, {x, 30}));
  Unit* dragoon = game.spawn(game.selfPlayer(), UnitTypes::Protoss_Dragoon, {10, 20});
  Position goal = centreOf({10, 40});
  ASSERT_TRUE(dragoon->rightClickPosition(goal));
  game.step();
  bool passedTheGap = false;
  for (int frame = 0; frame < 2000 && !dragoon->isIdle(); ++frame) {
    for (Sim::SimUnit* gateway : gateways) {
      Position p = dragoon->getPosition();
      // The Gateway box bounds are inclusive. Any frame with the Dragoon's centre inside a Gateway
      // fails the test at once.
      ASSERT_FALSE(p.x >= gateway->left() && p.x <= gateway->right() && p.y >= gateway->top() &&
                   p.y <= gateway->bottom())
          << "inside a Gateway at frame " << frame;
    }
    Position p = dragoon->getPosition();
    // Inside the Gateways' band of rows (30 to 32), the flag is set once the Dragoon's x lies in
    // the gap's columns. The |= keeps it set afterwards.
    if (p.y >= 30 * 32 && p.y < 33 * 32) passedTheGap |= p.x >= 40 * 32 && p.x < 44 * 32;
    game.step();
  }
  EXPECT_TRUE(dragoon->isIdle());
  EXPECT_EQ(dragoon->getPosition(), goal);
  EXPECT_TRUE(passedTheGap);
}

TEST(SimMovement, APathIsPlannedAgainWhenABuildingBlocksIt) {
  Sim::SimGame game(Sim::MapData::grid(64, 64));
  game.start();
  Unit* zealot = game.spawn(game.selfPlayer(), UnitTypes::Protoss_Zealot, {10, 31});
  Position goal = centreOf({50, 31});
  ASSERT_TRUE(zealot->rightClickPosition(goal));
  // The 20 steps let the unit set off on a straight path before the Gateways appear, so a second
  // path must be planned mid-walk.
  game.step(20);
  // This places eight Gateways at column 30, at rows 20, 23, …, 41, across the unit's row 31.
  for (int y = 20; y < 44; y += 3)
    game.spawn(game.enemyPlayer(), UnitTypes::Protoss_Gateway, {30, y});
  Walk w = walk(game, zealot, 2000);
  ASSERT_TRUE(w.arrived);
  EXPECT_EQ(zealot->getPosition(), goal);
  // The straight walk is 40 tiles, or 1280 pixels, at 4 pixels a frame, which is 320 frames. The +
  // 21 adds the 20 early steps and walk's first step, so the whole trip must take more than 330
  // frames.
  EXPECT_GT(w.frames + 21, 1280 / 4 + 10) << "the detour costs time";
}

TEST(SimMovement, AGoalCutOffFromTheUnitLeavesItIdle) {
  Sim::MapData map = Sim::MapData::grid(64, 64);
  // The four walls make a closed ring around build tiles 40 to 50 both ways, which cuts the goal
  // at (45, 45) off from the outside.
  wall(map, 40, 40, 50, 40);
  wall(map, 40, 50, 50, 50);
  wall(map, 40, 41, 40, 49);
  wall(map, 50, 41, 50, 49);
  Sim::SimGame game(map);
  game.start();
  Unit* zealot = game.spawn(game.selfPlayer(), UnitTypes::Protoss_Zealot, {20, 20});
  ASSERT_TRUE(zealot->rightClickPosition(centreOf({45, 45})));
  Walk w = walk(game, zealot, 100);
  // arrived only means the unit went idle within 100 frames. Here it gives up rather than reaching
  // the goal.
  EXPECT_TRUE(w.arrived);
  EXPECT_EQ(zealot->getOrder(), Orders::PlayerGuard);
  // The unit never got past the ring's west side.
  EXPECT_LT(zealot->getPosition().x, 40 * 32);
}

TEST(SimMovement, AGoalInsideCliffsTakesTheUnitToTheNearestGround) {
  Sim::SimGame game(walledMap());
  game.start();
  Unit* zealot = game.spawn(game.selfPlayer(), UnitTypes::Protoss_Zealot, {20, 25});
  // Pixel x 964 lies inside wall column 30 (pixels 960 to 1023), 4 pixels from its west edge.
  ASSERT_TRUE(zealot->rightClickPosition(Position(30 * 32 + 4, 25 * 32)));  // nearer the west foot
  Walk w = walk(game, zealot, 500);
  ASSERT_TRUE(w.arrived);
  Position p = zealot->getPosition();
  // The unit stops west of the wall, no more than 16 pixels from pixel 960, on row 25 give or take
  // 16 pixels.
  EXPECT_LT(p.x, 30 * 32);
  EXPECT_GT(p.x, 30 * 32 - 16) << "at the cliff's foot";
  EXPECT_NEAR(p.y, 25 * 32, 16);
}

TEST(SimMovement, APatrolGoesToAndFro) {
  Sim::SimGame game(Sim::MapData::grid(64, 64));
  game.start();
  Unit* zealot = game.spawn(game.selfPlayer(), UnitTypes::Protoss_Zealot, {10, 10});
  Position home = zealot->getPosition(), away = centreOf({20, 10});
  ASSERT_TRUE(zealot->patrol(away));
  // visits[1] counts arrivals at the far end and visits[0] counts returns home. wasAway alternates
  // between the two, so each end counts only after the other has been reached.
  int visits[2] = {0, 0};
  bool wasAway = false;
  // Each leg is 320 pixels, so 600 frames at 4 pixels a frame allow about two round trips.
  for (int frame = 0; frame < 600; ++frame) {
    game.step();
    // This is checked every frame, so the order stays Patrol through the turns at each end.
    EXPECT_EQ(zealot->getOrder(), Orders::Patrol);
    EXPECT_TRUE(zealot->isPatrolling());
    Position p = zealot->getPosition();
    if (p == away && !wasAway) ++visits[1], wasAway = true;
    if (p == home && wasAway) ++visits[0], wasAway = false;
  }
  EXPECT_GE(visits[0], 2);
  EXPECT_GE(visits[1], 2);
}

TEST(SimMovement, AFollowerKeepsCloseUntilItsLeaderDies) {
  Sim::SimGame game(Sim::MapData::grid(64, 64));
  game.start();
  Unit* leader = game.spawn(game.selfPlayer(), UnitTypes::Protoss_Zealot, {10, 10});
  Unit* follower = game.spawn(game.selfPlayer(), UnitTypes::Protoss_Dragoon, {12, 14});
  ASSERT_TRUE(follower->follow(leader));
  ASSERT_TRUE(leader->rightClickPosition(centreOf({40, 40})));
  // The leader's trip is about 30 x 32 x √2, roughly 1360 pixels, which fits in 400 frames at 4
  // pixels a frame.
  game.step(400);
  EXPECT_TRUE(leader->isIdle());
  EXPECT_EQ(follower->getOrder(), Orders::Follow);
  EXPECT_TRUE(follower->isFollowing());
  // The limit is 32 pixels, measured between the two units' boxes.
  EXPECT_LE(follower->getDistanceToUnit(leader), 32.0);
  game.kill(leader);
  // A single step after the leader's death is enough for the follower to drop its Follow order.
  game.step();
  EXPECT_TRUE(follower->isIdle());
}

TEST(SimMovement, AnAttackerClosesToItsWeaponRangeAndFiresFromThere) {
  Sim::SimGame game(Sim::MapData::grid(64, 64));
  game.start();
  // Seven tiles apart: in the Dragoon's sight, out of its range.
  Unit* dragoon = game.spawn(game.selfPlayer(), UnitTypes::Protoss_Dragoon, {10, 10});
  Unit* marine = game.spawn(game.enemyPlayer(), UnitTypes::Terran_Marine, {17, 10});
  ASSERT_TRUE(dragoon->attackUnit(marine));
  // A cooldown above 0 marks the first shot. The test fails if none is fired within 400 frames.
  ASSERT_TRUE(testing_support::stepUntil(
      game, [&] { return dragoon->getGroundWeaponCooldown() > 0; }, 400));
  EXPECT_EQ(dragoon->getOrder(), Orders::AttackUnit);
  EXPECT_EQ(dragoon->getTarget(), marine);
  EXPECT_FALSE(dragoon->isMoving());
  EXPECT_LE(dragoon->getDistanceToUnit(marine),
            UnitTypes::Protoss_Dragoon.groundWeapon().maxRangePx);
  // The Dragoon stopped within 8 pixels of its maximum range, so it fired from near range instead
  // of walking up close.
  EXPECT_GT(dragoon->getDistanceToUnit(marine),
            UnitTypes::Protoss_Dragoon.groundWeapon().maxRangePx - 8);
  EXPECT_LT(marine->getHitPoints(), marine->getType().maxHitPoints());
}

TEST(SimMovement, DistancesBetweenUnitsCountThePixelsBetweenTheirBoxes) {
  Sim::SimGame game(Sim::MapData::grid(64, 64));
  Sim::SimPlayer* self = game.selfPlayer();
  // spawnAt places a unit at a pixel centre, while spawn places it at a build tile.
  Unit* a = game.spawnAt(self, UnitTypes::Protoss_Probe, {500, 500});
  Unit* b = game.spawnAt(self, UnitTypes::Protoss_Probe, {600, 500});
  Unit* c = game.spawnAt(self, UnitTypes::Protoss_Probe, {600, 600});
  Unit* touching = game.spawnAt(self, UnitTypes::Protoss_Probe, {523, 500});
  Unit* pylon = game.spawn(self, UnitTypes::Protoss_Pylon, {20, 20});
  Unit* pylonBeside = game.spawn(self, UnitTypes::Protoss_Pylon, {22, 20});
  // A Probe's box reaches 11 pixels from its centre each way: 23 x 23 pixels.
  EXPECT_EQ(a->getDistanceToUnit(b), 77.0);
  EXPECT_EQ(b->getDistanceToUnit(a), 77.0);
  // Each axis is 77 pixels apart, so the distance is the hypotenuse of the two gaps.
  EXPECT_DOUBLE_EQ(a->getDistanceToUnit(c), std::hypot(77.0, 77.0));
  EXPECT_EQ(a->getDistanceToUnit(touching), 0.0);
  EXPECT_EQ(pylon->getDistanceToUnit(pylonBeside), 0.0) << "footprints side by side";
  EXPECT_EQ(a->getDistanceToPosition(Position(500, 500)), 0.0);
  // To a point, the distance is the plain difference from the box edge: 531 − 511 = 20.
  EXPECT_EQ(a->getDistanceToPosition(Position(531, 500)), 20.0);
}

TEST(SimMovement, BuildingsDoNotMoveButProducersTakeARallyPoint) {
  Sim::SimGame game(Sim::MapData::grid(64, 64));
  game.start();
  Unit* pylon = game.spawn(game.selfPlayer(), UnitTypes::Protoss_Pylon, {20, 20});
  Unit* gateway = game.spawn(game.selfPlayer(), UnitTypes::Protoss_Gateway, {22, 20});
  // A Pylon refuses every movement order. A Gateway refuses follow and attack, but takes a
  // right-click as a rally point.
  EXPECT_FALSE(pylon->rightClickPosition(Position(100, 100)));
  EXPECT_FALSE(pylon->patrol(Position(100, 100)));
  EXPECT_FALSE(pylon->holdPosition());
  EXPECT_FALSE(gateway->follow(pylon));
  EXPECT_FALSE(gateway->attackPosition(Position(100, 100)));
  Position where = gateway->getPosition();
  EXPECT_TRUE(gateway->rightClickPosition(Position(100, 100)));
  game.step(50);
  EXPECT_EQ(gateway->getPosition(), where);
  EXPECT_EQ(gateway->getRallyPosition(), Position(100, 100));
  // Setting the rally point leaves the Gateway in the Nothing order, and it does not move over the
  // 50 steps.
  EXPECT_EQ(gateway->getOrder(), Orders::Nothing);
}

TEST(SimMovement, AZealotWalksFromOneMainToTheOtherOnTheBundledMap) {
  auto game = testing_support::startedOnBundledMap();
  Unit* zealot = game->spawn(game->selfPlayer(), UnitTypes::Protoss_Zealot, {16, 16});
  TilePosition enemyStart = game->enemy()->getStartLocation();
  // The goal is the centre of the tile 1 across and 4 down from the enemy's start location.
  Position goal = centreOf(enemyStart + TilePosition(1, 4));
  ASSERT_TRUE(zealot->rightClickPosition(goal));
  Walk w = walk(*game, zealot, 6000);
  ASSERT_TRUE(w.arrived);
  EXPECT_EQ(zealot->getPosition(), goal);
  EXPECT_TRUE(w.alwaysOnWalkableGround);
  double straight = Position(16 * 32 + 16, 16 * 32 + 16).getDistance(goal);
  // w.frames * 4.0 is the path length at 4 pixels a frame. It must be under twice the
  // straight-line distance from the Zealot's spawn tile centre.
  EXPECT_LT(w.frames * 4.0, 2.0 * straight);
}

TEST(SimMovement, SpeedUpgradesMakeUnitsHalfAsFastAgain) {
  struct Case {
    UnitType type;
    UpgradeType upgrade;
    double speed;  // pixels per frame with the upgrade
  };
  const Case cases[] = {
      {UnitTypes::Protoss_Zealot, UpgradeTypes::Leg_Enhancements, 6.0},
      {UnitTypes::Zerg_Zergling, UpgradeTypes::Metabolic_Boost, 5.49 * 1.5},
      {UnitTypes::Zerg_Overlord, UpgradeTypes::Pneumatized_Carapace, 853.0 / 256},
      {UnitTypes::Protoss_Scout, UpgradeTypes::Gravitic_Thrusters, 5.0 + 427.0 / 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type.getName());
    Sim::GameOptions options;
    // Without starting units, only the spawned unit is in the game.
    options.startingUnits = false;
    Sim::SimGame game(Sim::MapData::grid(64, 64), options);
    game.start();
    Sim::SimUnit* unit = game.spawnAt(game.selfPlayer(), c.type, {100, 100});
    ASSERT_TRUE(unit->rightClickPosition({1900, 100}));
    game.step(10);
    // After 10 frames the unit has gone exactly 10 x topSpeed, so it is at full speed from its
    // first frame.
    EXPECT_NEAR(unit->x - 100, 10 * c.type.topSpeed(), 1e-6) << "without the upgrade";
    // The upgrade level is set directly on the player. The following 10 steps must already use the
    // new speed.
    game.selfPlayer()->upgradeLevels[c.upgrade] = 1;
    double before = unit->x;
    game.step(10);
    EXPECT_NEAR(unit->x - before, 10 * c.speed, 1e-6);
  }
}
