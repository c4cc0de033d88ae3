/*
 * Owns the site finder and the construction, production and morph managers, and routes each unit
 * type to exactly one of them, with madeByMorph tested first. dispatch, countWithPending and
 * currentProductOf all follow the same routing, so a type's pending count comes from the manager
 * that would accept it.
 */
#include "managers/BuildDispatcher.h"

#include "host/Color.h"
#include "host/Game.h"
#include "host/Player.h"
#include "host/Race.h"
#include "managers/BuildSiteFinder.h"
#include "managers/ConstructionManager.h"
#include "managers/MorphManager.h"
#include "managers/ProductionManager.h"
#include "util/TheGame.h"

namespace {

constexpr int kTilePx = 32;

// Made by morphing: a Zerg type whose producer agrees with it on being a building.
bool madeByMorph(BWAPI::UnitType type) {
  // The same race and building-flag test decides both dispatch and pending counts. None and
  // Unknown are not Zerg, so they never match.
  return type.getRace() == BWAPI::Races::Zerg &&
         type.whatBuilds().first.isBuilding() == type.isBuilding();
}

}  // namespace

// Members are initialized in declaration order with siteFinder_ first, so siteFinder_.get() is
// already valid when construction and production receive it.
BuildDispatcher::BuildDispatcher(Arbitrator::BidEngine* arbitrator)
    : siteFinder_(std::make_unique<BuildSiteFinder>()),
      arbitrator(arbitrator),
      construction_(std::make_unique<ConstructionManager>(arbitrator, siteFinder_.get())),
      production_(std::make_unique<ProductionManager>(arbitrator, siteFinder_.get())),
      morph_(std::make_unique<MorphManager>(arbitrator)) {}

BuildDispatcher::~BuildDispatcher() {
  siteFinder_.reset();
  construction_.reset();
  production_.reset();
  morph_.reset();
}

void BuildDispatcher::update() {
  construction_->update();
  production_->update();
  morph_->update();
  if (!debug) return;
  const int width = theGame->mapWidth();
  const int height = theGame->mapHeight();
  // Each reserved tile becomes a 32-pixel box: tile (3,5) is drawn from pixel (96,160) to
  // (128,192).
  for (int x = 0; x < width; ++x)
    for (int y = 0; y < height; ++y)
      if (siteFinder_->isReserved(x, y))
        theGame->drawBoxMap(x * kTilePx, y * kTilePx, x * kTilePx + kTilePx, y * kTilePx + kTilePx,
                            BWAPI::Colors::Red, false);
}

bool BuildDispatcher::dispatch(BWAPI::UnitType type, bool withoutAddon, BWAPI::TilePosition tile,
                               int priority) {
  if (type == BWAPI::UnitTypes::None || type == BWAPI::UnitTypes::Unknown) return false;
  // This is tested before isBuilding, because a Zerg building made from a building would otherwise
  // go to construction.
  if (madeByMorph(type)) return morph_->queueMorph(type);
  if (type.isBuilding()) return construction_->queueBuilding(type, tile, priority);
  return production_->queueUnit(type, withoutAddon);
}

int BuildDispatcher::countWithPending(BWAPI::UnitType type) const {
  int pending;
  if (madeByMorph(type))
    pending = morph_->pendingCount(type);
  else if (type.isBuilding())
    pending = construction_->pendingCount(type);
  else
    pending = production_->pendingCount(type);
  const BWAPI::Player* self = theGame->self();
  // Without an own player, only the pending count is returned.
  return pending + (self ? self->completedUnitCount(type) : 0);
}

BWAPI::UnitType BuildDispatcher::currentProductOf(BWAPI::Unit* unit) const {
  const BWAPI::UnitType product = production_->currentProductOf(unit);
  // Production is asked first, and morph answers only when production reports None.
  return product != BWAPI::UnitTypes::None ? product : morph_->currentProductOf(unit);
}
