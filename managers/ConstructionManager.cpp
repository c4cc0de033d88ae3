/*
 * Turns queued building jobs into buildings: each job is sited, wins a builder through the bid
 * engine, has that builder ordered about, and ends when its building completes. Each update places
 * bids first, then walks the job list, sending add-on jobs to updateAddonJob and all others to
 * updateBuildingJob. Jobs without a builder sit in waitingJobs under the builder type they need,
 * and onOffer matches offered units to them, recording each match in builders. Sites, held power
 * ground and unreached sites stay reserved with the site finder until the job frees them. Pylon
 * asks, given-up jobs and lost buildings collect in requests until takeRequests drains them.
 */
#include "managers/ConstructionManager.h"

#include <algorithm>
#include <iterator>

#include "host/Game.h"
#include "host/Player.h"
#include "host/Race.h"
#include "host/Unit.h"
#include "managers/BuildSiteFinder.h"
#include "managers/CommandLatency.h"
#include "util/TheGame.h"
#include "util/UnitSet.h"

namespace {

// Bids on builders.
constexpr double kNearWorkerBid = 80.0;        // a worker at the site
constexpr double kFarWorkerBid = 20.0;         // a worker kFarBidDistancePx or farther
constexpr double kNonWorkerBuilderBid = 80.0;  // an add-on's parent
constexpr double kAcceptedBuilderBid = 100.0;
// The worker bid falls linearly from kNearBidDistancePx to kFarBidDistancePx.
constexpr double kNearBidDistancePx = 10.0;
constexpr double kFarBidDistancePx = 8202.0;
// The nearest-distance searches start here and keep strictly smaller values.
constexpr double kNoDistancePx = 1000000.0;

// A Terran builder is sent to resume halted construction every this many latencies.
constexpr int kResumePeriodLatencies = 4;
// A lifted add-on parent is given a new land order after this many latencies.
constexpr int kLandWaitLatencies = 2;

// An add-on's parent takes this block; the add-on itself the block at its offset.
constexpr int kParentWidthTiles = 4;
constexpr int kParentHeightTiles = 3;
constexpr int kAddonWidthTiles = 2;
constexpr int kAddonHeightTiles = 2;
constexpr BWAPI::TilePosition kAddonOffset{4, 1};

// The first of the type's producer pair; it keys waitingJobs, so a job waits for units of exactly
// that type.
BWAPI::UnitType builderTypeOf(BWAPI::UnitType type) { return type.whatBuilds().first; }

// Pixel centre from the top-left tile: tile (10, 5) of a 4 x 3 type gives (320 + 64, 160 + 48) =
// (384, 208).
BWAPI::Position footprintCenter(BWAPI::TilePosition tile, BWAPI::UnitType type) {
  return {tile.x * 32 + type.tileWidth() * 16, tile.y * 32 + type.tileHeight() * 16};
}

}  // namespace

ConstructionManager::ConstructionManager(Arbitrator::BidEngine* arbitrator,
                                         BuildSiteFinder* siteFinder)
    : arbitrator(arbitrator), siteFinder(siteFinder) {
  for (BWAPI::UnitType type : BWAPI::UnitTypes::allUnitTypes()) pendingCounts[type] = 0;
}

bool ConstructionManager::queueBuilding(BWAPI::UnitType type, BWAPI::TilePosition goalTile,
                                        int priority) {
  if (!type.isBuilding()) return false;
  ConstructionJob job;
  job.goalTile = goalTile;
  job.type = type;
  job.priority = priority;
  // The give-up clock starts at queuing; the job has no tile yet, so update sites it on a later
  // siting frame.
  job.idleSinceFrame = theGame->getFrameCount();
  jobs_.push_back(job);
  ++pendingCounts[type];
  return true;
}

std::vector<ConstructionRequest> ConstructionManager::takeRequests() {
  std::vector<ConstructionRequest> taken;
  taken.swap(requests);
  return taken;
}

int ConstructionManager::pendingCount(BWAPI::UnitType type) const {
  auto it = pendingCounts.find(type);
  return it == pendingCounts.end() ? 0 : it->second;
}

void ConstructionManager::dropUnit(BWAPI::Unit* unit) {
  // A unit found as a builder returns at once: the job's builder is cleared and the job waits
  // again on its next update, while its bid stays with the engine.
  auto it = builders.find(unit);
  if (it != builders.end()) {
    it->second->builder = nullptr;
    builders.erase(it);
    return;
  }
  for (ConstructionJob& job : jobs_)
    if (job.building == unit) job.building = nullptr;
}

double ConstructionManager::builderBid(BWAPI::UnitType builderType, double distancePx) {
  if (!builderType.isWorker()) return kNonWorkerBuilderBid;
  // Example: 4106 px clamps to itself and gives 80 - 4096 * 60 / 8192 = 50; 5 px clamps to 10 and
  // gives 80; anything beyond 8202 gives 20.
  const double clamped = std::clamp(distancePx, kNearBidDistancePx, kFarBidDistancePx);
  return kNearWorkerBid - (clamped - kNearBidDistancePx) * (kNearWorkerBid - kFarWorkerBid) /
                              (kFarBidDistancePx - kNearBidDistancePx);
}

void ConstructionManager::onRevoke(BWAPI::Unit* unit, double) { dropUnit(unit); }

std::string ConstructionManager::getName() const { return "Construction Manager"; }

std::string ConstructionManager::getShortName() const { return "Con"; }

void ConstructionManager::update() {
  placeBids();
  // A job may end while it is handled: the next position is taken first.
  int index = 0;
  for (auto job = jobs_.begin(); job != jobs_.end();) {
    auto next = std::next(job);
    ++index;
    if (job->type.isAddon())
      updateAddonJob(job);
    else
      updateBuildingJob(job, index);
    job = next;
  }
}

void ConstructionManager::placeBids() {
  const bool anyWaiting = std::any_of(waitingJobs.begin(), waitingJobs.end(),
                                      [](const auto& entry) { return !entry.second.empty(); });
  if (!anyWaiting) return;  // no candidate to look for
  // Completed units without an add-on that carry no minerals or gas and are not gathering gas; the
  // type test comes per waiting type below.
  const UnitSet candidates = getOwnUnitsWhere([](BWAPI::Unit* unit) {
    return unitMatches(unit, UnitFilterCode::IsCompleted) && unit->getAddon() == nullptr &&
           !unitMatches(unit, UnitFilterCode::IsCarryingMinerals) &&
           !unitMatches(unit, UnitFilterCode::IsCarryingGas) &&
           !unitMatches(unit, UnitFilterCode::IsGatheringGas);
  });
  for (const auto& [builderType, waiting] : waitingJobs) {
    if (waiting.empty()) continue;
    for (BWAPI::Unit* unit : candidates) {
      if (unit->getType() != builderType || builders.count(unit)) continue;
      double nearestPx = kNoDistancePx;
      bool wanted = false;
      for (const ConstructionJob* job : waiting) {
        // A unit stuck for every waiting job gets no bid at all; otherwise its bid follows the
        // nearest site it may still serve.
        if (job->stuckBuilders.count(unit)) continue;
        wanted = true;
        nearestPx = std::min(nearestPx, unit->getPosition().getDistance(job->center));
      }
      if (wanted) arbitrator->setBid(this, unit, builderBid(unit->getType(), nearestPx));
    }
  }
}

void ConstructionManager::updateBuildingJob(JobList::iterator it, int index) {
  ConstructionJob& job = *it;
  const int frame = theGame->getFrameCount();

  // The idle clock resets every frame the job has a builder or a building, so the job gives up
  // only after kGiveUpIdleFrames straight frames with neither.
  if (job.builder || job.building) {
    job.idleSinceFrame = frame;
  } else if (frame - job.idleSinceFrame > kGiveUpIdleFrames) {
    giveUp(it);
    return;
  }
  // Without a tile nothing more happens until siteJob finds one on a siting frame.
  if (job.tile == BWAPI::TilePositions::None && !siteJob(job, index)) return;

  if (job.builder && !job.builder->exists()) {
    builders.erase(job.builder);
    job.builder = nullptr;
  }
  // A building that is gone or has turned into another type is forgotten and searched for again
  // below.
  if (job.building && (!job.building->exists() || job.building->getType() != job.type))
    job.building = nullptr;

  if (!job.building) {
    // Only units on the footprint's top-left tile are looked at; a lifted building of the type
    // there does not count.
    for (BWAPI::Unit* unit : theGame->getUnitsOnTile(job.tile.x, job.tile.y)) {
      if (unit->getType() == job.type && !unit->isLifted()) {
        job.building = unit;
        break;
      }
    }
    // A Zerg worker turns into the building itself.
    if (!job.building && job.builder && job.builder->getType().isBuilding())
      job.building = job.builder;
    // placed turns true with the first building found and back to false through loseBuilding, so
    // each loss is reported once.
    if (job.building)
      job.placed = true;
    else if (job.placed)
      loseBuilding(job);
  }

  if (job.building) {
    if (job.building->isCompleted()) {
      finishJob(it);
    } else if (job.type.getRace() != BWAPI::Races::Terran) {
      if (job.builder) {
        release(job.builder);
        job.builder = nullptr;
      }
    } else if (!job.builder) {
      wait(job);
    } else if (frame % (kResumePeriodLatencies * commandLatencyFrames()) == 0 &&
               !(job.builder->isConstructing() && job.building->isBeingConstructed())) {
      // Resumes halted construction.
      job.builder->rightClickUnit(job.building);
      job.building->rightClickUnit(job.builder);
    }
    return;
  }

  if (!job.builder) {
    wait(job);
    return;
  }
  if (job.builder->isConstructing()) return;
  // A builder more than kBuildReachPx from the centre is walked there each frame, as long as
  // approaching reports movement.
  if (job.builder->getPosition().getDistance(job.center) > kBuildReachPx) {
    if (!approaching(job)) {
      // The builder cannot get there: another site, and the builder back to its work.
      unsite(job, true);
      return;
    }
    job.builder->rightClickPosition(job.center);
    return;
  }
  // Both host checks must pass; a refusal from canMake alone keeps the site and simply waits.
  if (theGame->canBuildHere(job.builder, job.tile, job.type)) {
    // Repeated every frame until the building stands or the builder is at work.
    if (theGame->canMake(job.builder, job.type)) job.builder->build(job.tile, job.type);
  } else {
    // The host refuses the site: another is searched on a later siting frame, and the
    // builder goes back to its work meanwhile.
    unsite(job, false);
  }
}

// Example with kSitingPeriodFrames 25: the job at index 3 searches on frames 22, 47, 72 and so on.
bool ConstructionManager::siteJob(ConstructionJob& job, int index) {
  const int frame = theGame->getFrameCount();
  // Siting, spread over frames by the job's position in the list.
  if ((frame + index) % kSitingPeriodFrames != 0) return false;
  const int width = job.type.tileWidth();
  const int height = job.type.tileHeight();
  // The ground held for the job is its own to take.
  if (job.powerSite != BWAPI::TilePositions::None)
    siteFinder->freeArea(job.powerSite, width, height);
  const BWAPI::TilePosition tile = siteFinder->findPlacementNear(job.goalTile, job.type);
  if (tile != BWAPI::TilePositions::None) {
    job.powerSite = BWAPI::TilePositions::None;
    job.tile = tile;
    job.center = footprintCenter(tile, job.type);
    siteFinder->reserveArea(tile, width, height);
    return true;
  }
  if (job.powerSite != BWAPI::TilePositions::None)
    siteFinder->reserveArea(job.powerSite, width, height);
  // Only a type that needs power asks for a Pylon, and askForPower throttles the asks.
  if (job.type.requiresPower()) askForPower(job);
  return false;
}

void ConstructionManager::askForPower(ConstructionJob& job) {
  const int frame = theGame->getFrameCount();
  // Example: asked at frame 1000, nothing is asked again before frame 2200.
  if (job.powerAskedFrame >= 0 && frame - job.powerAskedFrame < kPowerRetryFrames) return;
  // Pylons on their way may bring power (the first one is the only hope): they are given
  // some time, the first one all it takes.
  if (frame - job.idleSinceFrame < kPowerPatienceFrames) return;
  const BWAPI::Player* self = theGame->self();
  if (pendingCount(BWAPI::UnitTypes::Protoss_Pylon) > 0 && self &&
      self->completedUnitCount(BWAPI::UnitTypes::Protoss_Pylon) == 0)
    return;
  const int width = job.type.tileWidth();
  const int height = job.type.tileHeight();
  // The previous ground goes back before the new search, so a job holds at most one power site.
  if (job.powerSite != BWAPI::TilePositions::None)
    siteFinder->freeArea(job.powerSite, width, height);
  const BuildSiteFinder::PoweredGround ground =
      siteFinder->findPoweredGround(job.goalTile, job.type);
  // The ask is stamped even when no ground is found, so a failed search is also retried only after
  // kPowerRetryFrames.
  job.powerAskedFrame = frame;
  job.powerSite = ground.site;
  if (ground.site == BWAPI::TilePositions::None) return;
  siteFinder->reserveArea(ground.site, width, height);
  requests.push_back(
      {BWAPI::UnitTypes::Protoss_Pylon, ground.pylon, job.priority, false, false, false});
}

bool ConstructionManager::approaching(ConstructionJob& job) {
  const int frame = theGame->getFrameCount();
  const BWAPI::Position at = job.builder->getPosition();
  // A builder that stays within kStillPx of where it was last seen counts as still and does not
  // reset the clock.
  if (job.builderSeenAt == BWAPI::Positions::None || at.getDistance(job.builderSeenAt) >= kStillPx) {
    job.builderSeenAt = at;
    job.builderMovedFrame = frame;
  }
  // It is reported stuck once more than kNoProgressFrames pass without such a move.
  return frame - job.builderMovedFrame <= kNoProgressFrames;
}

void ConstructionManager::unsite(ConstructionJob& job, bool unreachable) {
  const int frame = theGame->getFrameCount();
  if (unreachable) {
    // The unreached site stays reserved until freeSites runs at the job's end, so the next search
    // avoids it.
    job.unreachedSites.push_back(job.tile);
    if (job.builder) job.stuckBuilders.insert(job.builder);
  } else {
    siteFinder->freeArea(job.tile, job.type.tileWidth(), job.type.tileHeight());
  }
  job.tile = BWAPI::TilePositions::None;
  job.center = BWAPI::Positions::None;
  // Resetting the idle clock gives the job a full kGiveUpIdleFrames to find a new site and
  // builder.
  job.idleSinceFrame = frame;
  if (job.builder) {
    release(job.builder);
    job.builder = nullptr;
  }
}

void ConstructionManager::freeSites(ConstructionJob& job) {
  const int width = job.type.tileWidth();
  const int height = job.type.tileHeight();
  if (job.powerSite != BWAPI::TilePositions::None) siteFinder->freeArea(job.powerSite, width, height);
  for (BWAPI::TilePosition site : job.unreachedSites) siteFinder->freeArea(site, width, height);
  job.powerSite = BWAPI::TilePositions::None;
  job.unreachedSites.clear();
}

void ConstructionManager::giveUp(JobList::iterator it) {
  ConstructionJob& job = *it;
  siteFinder->freeArea(job.tile, job.type.tileWidth(), job.type.tileHeight());
  freeSites(job);
  if (job.builder) release(job.builder);
  --pendingCounts[job.type];
  stopWaiting(&job);
  // Entries pointing at the job are dropped before the erase, so no map keeps a dangling job.
  std::erase_if(builders, [&job](const auto& entry) { return entry.second == &job; });
  // paid is true only when the building had stood on the site.
  requests.push_back({job.type, job.goalTile, job.priority, true, job.placed, false});
  jobs_.erase(it);
}

void ConstructionManager::loseBuilding(ConstructionJob& job) {
  job.placed = false;
  requests.push_back({job.type, job.goalTile, job.priority, false, false, true});
}

void ConstructionManager::updateAddonJob(JobList::iterator it) {
  ConstructionJob& job = *it;
  const int frame = theGame->getFrameCount();

  if (job.builder) {
    job.building = job.builder->getAddon();
    // An add-on is lost unfinished when its parent has it no more.
    if (job.building)
      job.placed = true;
    else if (job.placed)
      loseBuilding(job);
  }
  if (job.building && job.building->isCompleted()) {
    finishJob(it);
    return;
  }
  // While the host says the add-on cannot be made, the job neither waits for a parent nor orders
  // one.
  if (!theGame->canMake(nullptr, job.type)) return;
  if (!job.builder) {
    wait(job);
    return;
  }
  BWAPI::Unit* parent = job.builder;
  if (parent->getAddon()) return;  // being built

  if (parent->isLifted()) {
    // Example: with latency 3, a new land order comes no sooner than 7 frames after the last lift
    // or land order.
    if (frame <= job.lastOrderFrame + kLandWaitLatencies * commandLatencyFrames()) return;
    // When the parent can no longer be placed at the site with room, the site is searched again
    // and both reserved blocks move to the new tile.
    if (!siteFinder->canPlaceWithSpace(job.tile, job.type)) {
      freeAddonBlocks(job.tile);
      // A job left without a site searches from where its parent is.
      const BWAPI::TilePosition seed =
          job.tile != BWAPI::TilePositions::None ? job.tile : parent->getTilePosition();
      job.tile = siteFinder->findPlacementNear(seed, parent->getType());
      reserveAddonBlocks(job.tile);
    }
    job.lastOrderFrame = frame;
    // With no site at all the parent stays up and the search is made again later.
    if (job.tile != BWAPI::TilePositions::None) parent->land(job.tile);
    return;
  }
  if (parent->isTraining()) {
    parent->cancelTrain();
    return;
  }
  // Building starts only when the grounded parent sits on the site and the add-on tiles are
  // buildable and free of creep; otherwise the parent lifts to move.
  if (parent->getTilePosition() == job.tile && addonSpaceFree(job.tile, true)) {
    parent->buildAddon(job.type);
    return;
  }
  parent->lift();
  job.lastOrderFrame = frame;
}

void ConstructionManager::finishJob(JobList::iterator it) {
  ConstructionJob& job = *it;
  --pendingCounts[job.type];
  if (job.builder) release(job.builder);
  // Add-on jobs hold only the two blocks; other jobs also free the site, unreached sites and power
  // ground.
  if (job.type.isAddon()) {
    freeAddonBlocks(job.tile);
  } else {
    siteFinder->freeArea(job.tile, job.type.tileWidth(), job.type.tileHeight());
    freeSites(job);
  }
  stopWaiting(&job);
  // No builder entry may outlive its job.
  std::erase_if(builders, [&job](const auto& entry) { return entry.second == &job; });
  jobs_.erase(it);
}

void ConstructionManager::release(BWAPI::Unit* builder) {
  // The job's builder field is left to callers, which clear it or erase the job.
  builders.erase(builder);
  arbitrator->removeBid(this, builder);
}

void ConstructionManager::wait(ConstructionJob& job) {
  waitingJobs[builderTypeOf(job.type)].insert(&job);
}

void ConstructionManager::stopWaiting(ConstructionJob* job) {
  auto it = waitingJobs.find(builderTypeOf(job->type));
  if (it != waitingJobs.end()) it->second.erase(job);
}

void ConstructionManager::onOffer(std::set<BWAPI::Unit*> units) {
  for (auto& [builderType, waiting] : waitingJobs) {
    for (auto it = waiting.begin(); it != waiting.end();) {
      auto next = std::next(it);
      ConstructionJob* job = *it;
      BWAPI::Unit* best = nullptr;
      double bestPx = kNoDistancePx;
      for (BWAPI::Unit* unit : units) {
        if (unit->getType() != builderType || job->stuckBuilders.count(unit)) continue;
        if (job->type.isAddon() && unit->getAddon()) continue;
        const double px = unit->getPosition().getDistance(job->center);
        if (px < bestPx) {
          best = unit;
          bestPx = px;
        }
      }
      if (best) {
        // The nearest unit leaves the offer even when accept fails, so it is neither declined nor
        // given to another job in this call.
        units.erase(best);
        if (arbitrator->accept(this, best)) {
          arbitrator->setBid(this, best, kAcceptedBuilderBid);
          builders[best] = job;
          job->builder = best;
          // Its way to the site starts now.
          job->builderSeenAt = BWAPI::Positions::None;
          // An add-on's site is fixed only now, from the accepted parent.
          if (job->type.isAddon()) siteAddon(*job);
          waiting.erase(it);
        }
      }
      it = next;
    }
  }
  // Units no job took are declined and their bids withdrawn; placeBids bids for them again on a
  // later update while a job still waits.
  for (BWAPI::Unit* unit : units) {
    arbitrator->decline(this, unit, 0.0);
    arbitrator->removeBid(this, unit);
  }
}

void ConstructionManager::siteAddon(ConstructionJob& job) {
  BWAPI::Unit* parent = job.builder;
  // A site kept from an earlier parent is given back before the new one is taken.
  freeAddonBlocks(job.tile);
  BWAPI::TilePosition tile = parent->getTilePosition();
  if (parent->isLifted()) {
    // A lifted parent keeps its own tile only when it can land there with room; a grounded one
    // whose add-on tiles are blocked frees its 4 x 3 block and searches anew from there.
    if (!siteFinder->canPlaceWithSpace(tile, job.type))
      tile = siteFinder->findPlacementNear(tile, parent->getType());
  } else if (!addonSpaceFree(tile, false)) {
    siteFinder->freeArea(tile, kParentWidthTiles, kParentHeightTiles);
    tile = siteFinder->findPlacementNear(tile, parent->getType());
  }
  job.tile = tile;
  reserveAddonBlocks(tile);
}

void ConstructionManager::reserveAddonBlocks(BWAPI::TilePosition tile) {
  if (tile == BWAPI::TilePositions::None) return;
  siteFinder->reserveArea(tile, kParentWidthTiles, kParentHeightTiles);
  siteFinder->reserveArea(tile + kAddonOffset, kAddonWidthTiles, kAddonHeightTiles);
}

void ConstructionManager::freeAddonBlocks(BWAPI::TilePosition tile) {
  if (tile == BWAPI::TilePositions::None) return;
  siteFinder->freeArea(tile, kParentWidthTiles, kParentHeightTiles);
  siteFinder->freeArea(tile + kAddonOffset, kAddonWidthTiles, kAddonHeightTiles);
}

bool ConstructionManager::addonSpaceFree(BWAPI::TilePosition tile, bool testCreep) const {
  // Example: a parent at (10, 20) checks x 14 to 15 and y 21 to 22, four tiles in all.
  for (int x = tile.x + kAddonOffset.x; x < tile.x + kAddonOffset.x + kAddonWidthTiles; ++x)
    for (int y = tile.y + kAddonOffset.y; y < tile.y + kAddonOffset.y + kAddonHeightTiles; ++y)
      if (!siteFinder->isTileBuildable(x, y) || (testCreep && theGame->hasCreep(x, y)))
        return false;
  return true;
}
