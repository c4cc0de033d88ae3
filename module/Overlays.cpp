#include "module/Overlays.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include "arbitrator/BidEngine.h"
#include "host/BWAPI.h"
#include "terrain/Terrain.h"
#include "util/TheGame.h"
#include "util/UnitSet.h"

namespace {

constexpr BWAPI::CoordinateType kMap = BWAPI::CoordinateType::Map;
constexpr int kTilePx = 32;

// Terrain.
constexpr BWAPI::Color kRegionColor = BWAPI::Colors::Green;
constexpr BWAPI::Color kChokepointColor = BWAPI::Colors::Yellow;
constexpr BWAPI::Color kDepotSiteColor = BWAPI::Colors::Blue;
constexpr BWAPI::Color kMineralColor = BWAPI::Colors::Cyan;
constexpr BWAPI::Color kGeyserColor = BWAPI::Colors::Orange;
constexpr BWAPI::Color kIslandColor = BWAPI::Colors::Yellow;
constexpr int kDepotSiteWidthTiles = 4;
constexpr int kDepotSiteHeightTiles = 3;
constexpr int kGeyserWidthTiles = 4;
constexpr int kGeyserHeightTiles = 2;
constexpr int kMineralRadiusPx = 30;
constexpr int kIslandRadiusPx = 80;

// Progress bars: 18 pixels of fill from x - 9 to x + 9, rows y - 1 to y + 2, at centre (x, y).
constexpr BWAPI::Color kBuildingBarColor = BWAPI::Colors::Red;
constexpr BWAPI::Color kTrainingBarColor = BWAPI::Colors::Green;
constexpr BWAPI::Color kBarFrameColor = BWAPI::Colors::Blue;
constexpr int kBarHalfWidthPx = 9;
constexpr int kBarWidthPx = 2 * kBarHalfWidthPx;

// Bid overlay: one line per bidder, this far apart; the game's text colour codes of the first
// line and of the others.
constexpr int kBidLineSpacingPx = 15;
constexpr char kFirstBidTextColor = 7;
constexpr char kOtherBidTextColor = 22;

// Damage circles around own Pylons and Gateways at or below this many hit points.
constexpr int kDamagedHitPoints = 200;
constexpr int kDamageCircleRadiusPx = 20;
constexpr BWAPI::Color kDamageCircleColor = BWAPI::Colors::Red;

void drawLine(BWAPI::Position from, BWAPI::Position to, BWAPI::Color colour) {
  theGame->drawLine(kMap, from.x, from.y, to.x, to.y, colour);
}

// The part of `total` frames that has passed when `remaining` are left, within 0 to 1; 1 when
// the total is not positive.
double passedFraction(int remaining, int total) {
  if (total <= 0) return 1.0;
  return 1.0 - double(remaining) / double(total);
}

// A bid as the overlay prints it: truncated toward zero, held within the range of an int.
int bidForText(double bid) {
  if (std::isnan(bid)) return 0;
  return int(std::clamp(std::trunc(bid), double(INT_MIN), double(INT_MAX)));
}

}  // namespace

void drawRegionOverlay() {
  for (ZEMT::Region* region : ZEMT::allRegions()) {
    const std::vector<BWAPI::Position>& outline = region->getPolygon().outline();
    if (outline.empty()) continue;
    // Each vertex to the next, the last back to the first.
    for (std::size_t i = 0; i + 1 < outline.size(); ++i)
      drawLine(outline[i], outline[i + 1], kRegionColor);
    drawLine(outline.back(), outline.front(), kRegionColor);
  }
  for (ZEMT::Region* region : ZEMT::allRegions()) {
    for (ZEMT::Chokepoint* chokepoint : region->getChokepoints()) {
      const std::pair<BWAPI::Position, BWAPI::Position>& sides = chokepoint->getSides();
      drawLine(sides.first, sides.second, kChokepointColor);
    }
  }
}

void drawBaseOverlay() {
  for (ZEMT::BaseLocation* base : ZEMT::allBaseLocations()) {
    const BWAPI::TilePosition t = base->getTilePosition();
    theGame->drawBox(kMap, t.x * kTilePx, t.y * kTilePx, (t.x + kDepotSiteWidthTiles) * kTilePx,
                     (t.y + kDepotSiteHeightTiles) * kTilePx, kDepotSiteColor);
    for (BWAPI::Unit* mineral : base->getMinerals()) {
      const BWAPI::Position p = mineral->getPosition();
      theGame->drawCircle(kMap, p.x, p.y, kMineralRadiusPx, kMineralColor);
    }
    for (BWAPI::Unit* geyser : base->getGeysers()) {
      const BWAPI::TilePosition g = geyser->getTilePosition();
      theGame->drawBox(kMap, g.x * kTilePx, g.y * kTilePx, (g.x + kGeyserWidthTiles) * kTilePx,
                       (g.y + kGeyserHeightTiles) * kTilePx, kGeyserColor);
    }
    if (base->isIsland()) {
      const BWAPI::Position p = base->getPosition();
      theGame->drawCircle(kMap, p.x, p.y, kIslandRadiusPx, kIslandColor);
    }
  }
}

void drawProgressBars() {
  const UnitSet unfinished = getOwnUnitsWhere([](BWAPI::Unit* unit) {
    return unitMatches(unit, UnitFilterCode::IsBuilding) &&
           !unitMatches(unit, UnitFilterCode::IsCompleted);
  });
  for (BWAPI::Unit* building : unfinished)
    drawProgressBar(building->getPosition(),
                    passedFraction(building->getRemainingBuildTime(),
                                   building->getType().buildTime()),
                    kBuildingBarColor);

  for (BWAPI::Unit* producer : getOwnUnitsMatching(UnitFilterCode::IsTraining)) {
    const int remaining = producer->getRemainingTrainTime();
    if (remaining <= 0) continue;
    // An empty queue has no first type to measure by.
    const std::vector<BWAPI::UnitType> queue = producer->getTrainingQueue();
    if (queue.empty()) continue;
    drawProgressBar(producer->getPosition(), passedFraction(remaining, queue.front().buildTime()),
                    kTrainingBarColor);
  }
}

void drawProgressBar(BWAPI::Position centre, double fraction, BWAPI::Color colour) {
  const int left = centre.x - kBarHalfWidthPx, right = centre.x + kBarHalfWidthPx;
  const int top = centre.y - 1, bottom = centre.y + 2;
  // Frame: rows above and below, the left side one pixel further out than the right.
  drawLine({left, top - 1}, {right, top - 1}, kBarFrameColor);
  drawLine({left, bottom}, {right, bottom}, kBarFrameColor);
  drawLine({left - 1, top}, {left - 1, bottom}, kBarFrameColor);
  drawLine({right, top}, {right, bottom}, kBarFrameColor);

  // The palette entry nearest to this dark blue.
  const BWAPI::Color background(0, 0, 170);
  theGame->drawBox(kMap, left, top, right, bottom, background, true);

  // Out-of-range fractions (a clock beyond its total) would draw the fill backwards or past the
  // frame; NaN fills nothing.
  const double clamped = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
  const int fillPx = int(kBarWidthPx * clamped);
  theGame->drawBox(kMap, left, top, left + fillPx, bottom, colour, true);
}

void drawBidOverlay(const Arbitrator::BidEngine& arbitrator) {
  BWAPI::Player* self = theGame->self();
  if (!self) return;
  for (BWAPI::Unit* unit : self->getUnits()) {
    if (!arbitrator.hasBid(unit)) continue;
    const BWAPI::Position p = unit->getPosition();
    int lineY = p.y;
    char textColor = kFirstBidTextColor;
    for (const auto& [controller, bid] : arbitrator.getAllBidders(unit)) {
      theGame->drawTextMap(p.x, lineY, "%c%s: %d", textColor, controller->getShortName().c_str(),
                           bidForText(bid));
      textColor = kOtherBidTextColor;
      lineY += kBidLineSpacingPx;
    }
  }
}

void drawDamageCircles() {
  const UnitSet pylonsAndGateways = getOwnUnitsWhere([](BWAPI::Unit* unit) {
    return unitMatches(unit, UnitFilterCode::Protoss_Pylon) ||
           unitMatches(unit, UnitFilterCode::Protoss_Gateway);
  });
  for (BWAPI::Unit* unit : filterUnitsByAttribute(pylonsAndGateways, UnitAttributeCode::HitPoints,
                                                  "<=", kDamagedHitPoints)) {
    const BWAPI::Position p = unit->getPosition();
    theGame->drawCircleMap(p.x, p.y, kDamageCircleRadiusPx, kDamageCircleColor, false);
  }
}
