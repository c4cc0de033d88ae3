/*
 * Checks the debug overlays through the drawing records that the simulated game keeps. OverlayTest
 * calls each free draw function directly on an unstarted game over hand-made terrain and compares
 * the shapes, coordinates and colours that the call appended. The isLine, isBox and isCircle
 * helpers each match one record exactly, in map coordinates. ModuleOverlayTest starts the bot in a
 * game and inspects what its frames drew. It checks which overlays appear every frame, that bid
 * texts follow the debug toggle, and where the damage circles fall in the frame's order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "arbitrator/BidEngine.h"
#include "module/Library.h"
#include "module/Orvandel.h"
#include "module/Overlays.h"
#include "sim/SimGame.h"
#include "support/HandMadeTerrain.h"
#include "support/TestGame.h"
#include "terrain/Terrain.h"
#include "util/TheGame.h"

using BWAPI::Color;
using BWAPI::Position;
using Sim::DrawRecord;
using Sim::ShapeKind;
using testing_support::HandMadeTerrain;

namespace {

// Screen-coordinate lines never match, so a test fails if an overlay draws on the screen instead
// of the map.
bool isLine(const DrawRecord& d, Position from, Position to, Color color) {
  return d.shape == ShapeKind::Line && d.coordinates == BWAPI::CoordinateType::Map &&
         d.x1 == from.x && d.y1 == from.y && d.x2 == to.x && d.y2 == to.y && d.color == color;
}

bool isBox(const DrawRecord& d, int left, int top, int right, int bottom, Color color,
           bool solid) {
  return d.shape == ShapeKind::Box && d.coordinates == BWAPI::CoordinateType::Map &&
         d.x1 == left && d.y1 == top && d.x2 == right && d.y2 == bottom && d.color == color &&
         d.solid == solid;
}

// Only hollow circles match; a solid circle with the same centre and radius is rejected.
bool isCircle(const DrawRecord& d, Position centre, int radius, Color color) {
  return d.shape == ShapeKind::Circle && d.coordinates == BWAPI::CoordinateType::Map &&
         d.x1 == centre.x && d.y1 == centre.y && d.radius == radius && d.color == color &&
         !d.solid;
}

// Overlays drawn straight into a game that is not started, over hand-made terrain.
class OverlayTest : public ::testing::Test {
protected:
  // The draw functions take no game argument, so the shared game pointer is aimed at this game
  // before any test draws.
  OverlayTest()
      : game(testing_support::openMapWithTwoStarts(), noStartingUnits()), terrain(64, 64) {
    theGame = &game;
  }

  // Without starting units, only the units a test spawns are visible to the unit overlays, which
  // keeps the record counts exact.
  static Sim::GameOptions noStartingUnits() {
    Sim::GameOptions options;
    options.startingUnits = false;
    return options;
  }

  // The drawing calls that `draw` makes.
  std::vector<DrawRecord> drawnBy(const std::function<void()>& draw) {
    // Records collect in the game's list, so the call's own records are those beyond the size
    // taken before it.
    const std::size_t before = game.drawings().size();
    draw();
    return {game.drawings().begin() + long(before), game.drawings().end()};
  }

  Sim::SimUnit* own(BWAPI::UnitType type, BWAPI::TilePosition tile) {
    return game.spawn(game.selfPlayer(), type, tile);
  }

  Sim::SimGame game;
  HandMadeTerrain terrain;
};

// Does nothing when offered or revoked a unit; only its name matters, because the bid overlay
// prints a short prefix of it.
class FakeController : public Arbitrator::UnitController {
public:
  explicit FakeController(std::string name) : name_(std::move(name)) {}
  void onOffer(std::set<BWAPI::Unit*>) override {}
  void onRevoke(BWAPI::Unit*, double) override {}
  std::string getName() const override { return name_; }
  void update() override {}

private:
  std::string name_;
};

}  // namespace

TEST_F(OverlayTest, ARegionOutlineOfNPointsGivesNGreenLinesClosingOnTheFirstPoint) {
  const std::vector<std::vector<Position>> outlines = {
      {},
      {{40, 40}},
      {{0, 0}, {320, 0}, {0, 320}},
      {{10, 10}, {300, 12}, {310, 200}, {150, 330}, {5, 190}},
  };
  // Each case builds its own terrain, and the exact count check relies on only that region being
  // drawn. An empty outline draws nothing, and one point gives a single line from the point to
  // itself.
  for (const std::vector<Position>& outline : outlines) {
    HandMadeTerrain fresh(64, 64);
    fresh.region()->polygon.setOutline(outline);
    const std::vector<DrawRecord> drawn = drawnBy(drawRegionOverlay);
    const std::size_t n = outline.size();
    ASSERT_EQ(drawn.size(), n);
    for (std::size_t i = 0; i < n; ++i)
      EXPECT_TRUE(isLine(drawn[i], outline[i], outline[(i + 1) % n], BWAPI::Colors::Green))
          << "line " << i << " of an outline of " << n << " points";
  }
}

TEST_F(OverlayTest, AChokepointIsDrawnInYellowOnceForEachRegionItTouchesAfterTheOutlines) {
  ZEMT::RegionImpl* a = terrain.region();
  ZEMT::RegionImpl* b = terrain.region();
  a->polygon.setOutline({{0, 0}, {100, 0}, {100, 100}});
  b->polygon.setOutline({{100, 0}, {200, 0}, {200, 100}, {100, 100}});
  terrain.chokepoint(a, b, {100, 10}, {100, 90});

  // The two outlines give 3 + 4 green lines, then the shared chokepoint is drawn once per region,
  // so twice, after all the outlines.
  const std::vector<DrawRecord> drawn = drawnBy(drawRegionOverlay);
  ASSERT_EQ(drawn.size(), 3u + 4u + 2u);
  for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(drawn[i].color, BWAPI::Colors::Green);
  for (std::size_t i = 7; i < 9; ++i)
    EXPECT_TRUE(isLine(drawn[i], {100, 10}, {100, 90}, BWAPI::Colors::Yellow));
}

TEST_F(OverlayTest, ABaseLocationShowsItsSiteItsPresentMineralsItsGeyserAndIslandCircle) {
  ZEMT::BaseLocationImpl* base = terrain.baseLocation({4, 6});
  std::vector<BWAPI::Unit*> minerals(game.getStaticMinerals().begin(),
                                     game.getStaticMinerals().end());
  ASSERT_GE(minerals.size(), 2u);
  base->minerals = {minerals[0], minerals[1]};
  BWAPI::Unit* geyser = *game.getStaticGeysers().begin();
  base->geysers = {geyser};
  base->island = true;
  game.kill(minerals[1]);  // mined out: no circle

  const std::vector<DrawRecord> drawn = drawnBy(drawBaseOverlay);
  ASSERT_EQ(drawn.size(), 4u);
  // The depot site is a 4 by 3 tile box: tile (4, 6) spans pixels 128..256 across and 192..288
  // down.
  EXPECT_TRUE(isBox(drawn[0], 4 * 32, 6 * 32, 8 * 32, 9 * 32, BWAPI::Colors::Blue, false));
  EXPECT_TRUE(isCircle(drawn[1], minerals[0]->getPosition(), 30, BWAPI::Colors::Cyan));
  const BWAPI::TilePosition g = geyser->getTilePosition();
  // Geysers are outlined as 4 by 2 tiles in orange, and the island circle of radius 80 comes last,
  // around the base's position.
  EXPECT_TRUE(
      isBox(drawn[2], g.x * 32, g.y * 32, (g.x + 4) * 32, (g.y + 2) * 32, BWAPI::Colors::Orange,
            false));
  EXPECT_TRUE(isCircle(drawn[3], base->getPosition(), 80, BWAPI::Colors::Yellow));
}

TEST_F(OverlayTest, ABaseLocationThatIsNoIslandGetsNoIslandCircle) {
  // A base without minerals or geysers that is no island leaves just the depot box.
  terrain.baseLocation({20, 20});
  const std::vector<DrawRecord> drawn = drawnBy(drawBaseOverlay);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].shape, ShapeKind::Box);
}

TEST_F(OverlayTest, AProgressBarHasABlueFrameADarkBlueBackgroundAndAFillByTheFraction) {
  struct Case {
    double fraction;
    int fillPx;
  };
  // The fill is 18 pixels wide and rounds down: 0.5 * 18 = 9 and 0.99 * 18 = 17.82, giving 17.
  // Out-of-range fractions and NaN clamp to 0 or 18.
  const Case cases[] = {
      {0.0, 0}, {0.5, 9}, {0.99, 17}, {1.0, 18},
      // Outside 0 to 1 the fill stays inside the frame.
      {-0.5, 0}, {1.5, 18}, {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  const Position c{200, 300};
  for (const Case& k : cases) {
    const std::vector<DrawRecord> drawn =
        drawnBy([&] { drawProgressBar(c, k.fraction, BWAPI::Colors::Red); });
    ASSERT_EQ(drawn.size(), 6u);
    // Around centre (200, 300) the frame's top and bottom lines run from x 191 to 209 at y 298 and
    // 302, and its sides stand at x 190 and 209.
    EXPECT_TRUE(isLine(drawn[0], {191, 298}, {209, 298}, BWAPI::Colors::Blue));
    EXPECT_TRUE(isLine(drawn[1], {191, 302}, {209, 302}, BWAPI::Colors::Blue));
    EXPECT_TRUE(isLine(drawn[2], {190, 299}, {190, 302}, BWAPI::Colors::Blue));
    EXPECT_TRUE(isLine(drawn[3], {209, 299}, {209, 302}, BWAPI::Colors::Blue));
    // The dark blue background fills the whole inside first, so the coloured fill is drawn over
    // it.
    EXPECT_TRUE(isBox(drawn[4], 191, 299, 209, 302, Color(0, 0, 170), true));
    EXPECT_TRUE(isBox(drawn[5], 191, 299, 191 + k.fillPx, 302, BWAPI::Colors::Red, true))
        << "fraction " << k.fraction;
  }
}

TEST_F(OverlayTest, BuildingsInConstructionGetRedBarsAndTrainingUnitsGreenOnes) {
  const BWAPI::UnitType gateway = BWAPI::UnitTypes::Protoss_Gateway;
  const BWAPI::UnitType zealot = BWAPI::UnitTypes::Protoss_Zealot;
  // An even build time makes half of it exact, so the half-trained bar is exactly 9 pixels.
  ASSERT_EQ(zealot.buildTime() % 2, 0);

  Sim::SimUnit* justStarted = own(gateway, {20, 20});
  justStarted->completed = false;
  justStarted->remainingBuildFrames = gateway.buildTime();
  Sim::SimUnit* training = own(gateway, {30, 20});
  training->trainingQueue = {zealot};
  training->remainingTrainFrames = zealot.buildTime() / 2;
  // Training but with no time left: no bar.
  Sim::SimUnit* finishing = own(gateway, {40, 20});
  finishing->trainingQueue = {zealot};
  finishing->remainingTrainFrames = 0;
  // An idle completed building and an enemy building in construction: no bar.
  own(gateway, {20, 30});
  Sim::SimUnit* enemy = game.spawn(game.enemyPlayer(), gateway, {30, 30});
  enemy->completed = false;
  enemy->remainingBuildFrames = 1;

  // A clock beyond its total fills nothing rather than drawing backwards.
  Sim::SimUnit* overdue = own(gateway, {40, 30});
  overdue->completed = false;
  overdue->remainingBuildFrames = 2 * gateway.buildTime();

  const std::vector<DrawRecord> drawn = drawnBy(drawProgressBars);
  // Three bars of six records each: just started, overdue and half trained. The finishing, idle
  // and enemy Gateways add none, and each bar's fill is its sixth record.
  ASSERT_EQ(drawn.size(), 18u);
  // Buildings first, in pointer order (creation order here), then the training units.
  const Position a = justStarted->getPosition(), b = training->getPosition();
  const Position c = overdue->getPosition();
  // A bar's left edge is 9 pixels left of the unit's centre, so an empty fill has a right edge
  // equal to its left.
  EXPECT_TRUE(isBox(drawn[5], a.x - 9, a.y - 1, a.x - 9, a.y + 2, BWAPI::Colors::Red, true))
      << "just started: empty";
  EXPECT_TRUE(isBox(drawn[11], c.x - 9, c.y - 1, c.x - 9, c.y + 2, BWAPI::Colors::Red, true))
      << "overdue: empty";
  EXPECT_TRUE(isBox(drawn[17], b.x - 9, b.y - 1, b.x, b.y + 2, BWAPI::Colors::Green, true))
      << "half trained: 9 pixels";
}

TEST_F(OverlayTest, BidsAreListedHighestFirstWithColourCodeSevenThenTwentyTwo) {
  Arbitrator::BidEngine engine;
  FakeController construction("Construction Manager"), worker("Worker Manager");
  Sim::SimUnit* probe = own(BWAPI::UnitTypes::Protoss_Probe, {10, 10});
  ASSERT_TRUE(engine.setBid(&worker, probe, 10));
  // The 100.9 bid is shown as 100, so the shown amount drops the fraction.
  ASSERT_TRUE(engine.setBid(&construction, probe, 100.9));

  const std::vector<DrawRecord> drawn = drawnBy([&] { drawBidOverlay(engine); });
  ASSERT_EQ(drawn.size(), 2u);
  const Position p = probe->getPosition();
  EXPECT_EQ(drawn[0].shape, ShapeKind::Text);
  EXPECT_EQ(drawn[0].coordinates, BWAPI::CoordinateType::Map);
  EXPECT_EQ(drawn[0].text, "\x07" "Con: 100");
  EXPECT_EQ((Position{drawn[0].x1, drawn[0].y1}), p);
  EXPECT_EQ(drawn[1].text, "\x16" "Wor: 10");
  EXPECT_EQ((Position{drawn[1].x1, drawn[1].y1}), p + Position(0, 15));
}

TEST_F(OverlayTest, AUnitWithABidEntryButNoBidsLeftGetsNoText) {
  Arbitrator::BidEngine engine;
  FakeController worker("Worker Manager");
  Sim::SimUnit* probe = own(BWAPI::UnitTypes::Protoss_Probe, {10, 10});
  ASSERT_TRUE(engine.setBid(&worker, probe, 10));
  // The unit keeps its bid entry with no bids in it, and the overlay must skip it rather than
  // print an empty line.
  ASSERT_TRUE(engine.removeBid(&worker, probe));
  ASSERT_TRUE(engine.hasBid(probe));
  EXPECT_TRUE(drawnBy([&] { drawBidOverlay(engine); }).empty());
}

TEST_F(OverlayTest, OnlyOwnPylonsAndGatewaysAtMostTwoHundredHitPointsGetARedCircle) {
  struct Case {
    BWAPI::UnitType type;
    bool own;
    int hitPoints;
    bool circled;
  };
  const Case cases[] = {
      {BWAPI::UnitTypes::Protoss_Pylon, true, 200, true},
      {BWAPI::UnitTypes::Protoss_Pylon, true, 201, false},
      {BWAPI::UnitTypes::Protoss_Gateway, true, 1, true},
      {BWAPI::UnitTypes::Protoss_Gateway, true, 500, false},
      {BWAPI::UnitTypes::Protoss_Nexus, true, 100, false},
      {BWAPI::UnitTypes::Protoss_Pylon, false, 100, false},
  };
  // Units are spawned 8 tiles apart and killed after each case, so each draw sees only the current
  // unit.
  int x = 4;
  for (const Case& k : cases) {
    Sim::SimUnit* unit =
        game.spawn(k.own ? game.selfPlayer() : game.enemyPlayer(), k.type, {x, 40});
    x += 8;
    unit->hitPoints = k.hitPoints;
    const std::vector<DrawRecord> drawn = drawnBy(drawDamageCircles);
    if (k.circled) {
      ASSERT_EQ(drawn.size(), 1u) << k.type.getName() << " " << k.hitPoints;
      // The circle has radius 20 and is drawn in red around the unit's centre; 200 hit points
      // still counts, 201 does not.
      EXPECT_TRUE(isCircle(drawn[0], unit->getPosition(), 20, BWAPI::Colors::Red));
    } else {
      EXPECT_TRUE(drawn.empty()) << k.type.getName() << " " << k.hitPoints;
    }
    game.kill(unit);
  }
}

// The module draws the overlays in its frame: the terrain every frame, and last the bids while
// debug output is on and the damage circles.
class ModuleOverlayTest : public ::testing::Test {
protected:
  ModuleOverlayTest() : game(testing_support::openMapWithTwoStarts(), options(directory)) {
    game.setModule(newAIModule(&game));
    game.start();
  }

  static Sim::GameOptions options(const testing_support::TempDirectory& dir) {
    Sim::GameOptions o;
    o.workDir = dir.path().string();
    return o;
  }

  testing_support::TempDirectory directory;
  Sim::SimGame game;
};

// The first pass checks the frame drawn by start, the second the frame after one step, so the
// depot boxes are redrawn every frame and not just once.
TEST_F(ModuleOverlayTest, EveryFrameShowsEachBaseLocationsDepotSite) {
  ASSERT_FALSE(ZEMT::allBaseLocations().empty());
  for (int frame = 0; frame < 2; ++frame) {
    for (ZEMT::BaseLocation* base : ZEMT::allBaseLocations()) {
      const BWAPI::TilePosition t = base->getTilePosition();
      EXPECT_TRUE(std::any_of(game.drawings().begin(), game.drawings().end(), [&](auto& d) {
        return isBox(d, t.x * 32, t.y * 32, (t.x + 4) * 32, (t.y + 3) * 32, BWAPI::Colors::Blue,
                     false);
      })) << "frame " << game.getFrameCount();
    }
    game.step();
  }
}

// The drawing list holds only the latest frame, which is why the text count drops back to zero
// after debug is typed again.
TEST_F(ModuleOverlayTest, BidTextsAppearOnlyWhileDebugIsOnAndComeLast) {
  const auto texts = [&] {
    return std::count_if(game.drawings().begin(), game.drawings().end(), [](auto& d) {
      return d.shape == ShapeKind::Text && d.coordinates == BWAPI::CoordinateType::Map;
    });
  };
  game.step(30);
  EXPECT_EQ(texts(), 0);

  game.typeText("debug");
  game.step();
  ASSERT_GT(texts(), 0);
  const DrawRecord& last = game.drawings().back();
  EXPECT_EQ(last.shape, ShapeKind::Text);
  // The last record of the frame is a bid text, whose first character is one of the two colour
  // codes.
  EXPECT_TRUE(last.text.starts_with("\x07") || last.text.starts_with("\x16")) << last.text;
  // The workers mine for the worker manager ("Work"), which bids 10 on each.
  EXPECT_TRUE(std::any_of(game.drawings().begin(), game.drawings().end(),
                          [](auto& d) { return d.text == "\x07" "Work: 10"; }));

  game.typeText("debug");
  game.step();
  EXPECT_EQ(texts(), 0);
}

TEST_F(ModuleOverlayTest, ADamagedOwnPylonGetsItsCircleAtTheEndOfTheFrame) {
  Sim::SimUnit* pylon = game.spawn(game.selfPlayer(), BWAPI::UnitTypes::Protoss_Pylon, {30, 30});
  // 120 hit points is under the 200 limit, so this own Pylon must be circled, and the circle must
  // be the frame's last record.
  pylon->hitPoints = 120;
  game.step();
  ASSERT_FALSE(game.drawings().empty());
  EXPECT_TRUE(isCircle(game.drawings().back(), pylon->getPosition(), 20, BWAPI::Colors::Red));
}
