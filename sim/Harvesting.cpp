/*
 * Runs each worker's gathering as a state machine over its order. gather and returnCargo set the
 * first order, advance steps it once a frame, and deliver, headHome and goTo chain the legs of the
 * round. A field or refinery in use holds a harvester pointer and the beingGathered flag, so one
 * worker at a time mines a field or sits in a refinery. stop, eject and the end of a mining or gas
 * stint clear these again. Movement goes through Locomotion, and passability comes from the game's
 * paths.
 */
#include "sim/Harvesting.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "sim/Locomotion.h"
#include "sim/SimGame.h"
#include "sim/SimPlayer.h"
#include "sim/SimUnit.h"
#include "sim/UnitBox.h"

namespace Sim {

using namespace BWAPI;

namespace {

// Pixels between the places tried around a refinery for a worker coming out.
constexpr int kExitStepPx = 8;

// Pixels between the worker's box and a field, refinery or depot at which it works there.
constexpr int kReachPx = 4;
// How far (pixels) from a mined-out field its workers look for another one.
constexpr int kNextFieldRangePx = 12 * 32;

bool isMineralOrder(Order order) {
  return order == Orders::MoveToMinerals || order == Orders::WaitForMinerals ||
         order == Orders::MiningMinerals || order == Orders::ReturnMinerals;
}

bool isGasOrder(Order order) {
  return order == Orders::MoveToGas || order == Orders::WaitForGas || order == Orders::HarvestGas ||
         order == Orders::ReturnGas;
}

// A mineral field that has been killed fails this test; that is how workers notice a mined-out
// field.
bool isField(const SimUnit& unit) {
  return unit.alive && unit.type == UnitTypes::Resource_Mineral_Field;
}

}  // namespace

bool Harvesting::isGatherOrder(Order order) { return isMineralOrder(order) || isGasOrder(order); }

bool Harvesting::isOwnRefinery(const SimUnit& worker, const SimUnit& resource) const {
  return resource.alive && resource.type.isRefinery() && resource.owner == worker.owner &&
         resource.completed;
}

// The gathering flags follow from the order, so they stay true through every gather order and turn
// false under any other order set here.
void Harvesting::setOrder(SimUnit& worker, Order order, SimUnit* target) {
  worker.order = order;
  worker.target = target;
  worker.targetPosition = target ? target->getPosition() : Positions::None;
  worker.gatheringMinerals = isMineralOrder(order);
  worker.gatheringGas = isGasOrder(order);
}

void Harvesting::gather(SimUnit& worker, SimUnit& resource) {
  // If the worker is already gathering the same resource, nothing restarts, and its timer and turn
  // are kept.
  if (worker.gatherResource == &resource && isGatherOrder(worker.order)) return;  // at it already
  // Releases any field or refinery the earlier order held before the new resource is taken.
  stop(worker);
  worker.gatherResource = &resource;
  // With cargo but no depot, the worker goes straight to the resource.
  if ((worker.carryingMinerals || worker.carryingGas) && nearestDepot(worker))
    headHome(worker);
  else
    goTo(worker, resource);
}

void Harvesting::returnCargo(SimUnit& worker, SimUnit& depot) {
  bool returning = worker.order == Orders::ReturnMinerals || worker.order == Orders::ReturnGas;
  if (returning && worker.target == &depot) return;
  stop(worker);
  // The worker is not checked for cargo here; an empty worker is made idle by advance's return
  // case on its next frame.
  setOrder(worker, worker.carryingGas ? Orders::ReturnGas : Orders::ReturnMinerals, &depot);
}

void Harvesting::goTo(SimUnit& worker, SimUnit& resource, int startFrames) {
  // Anything other than a living mineral field is treated as gas.
  setOrder(worker, isField(resource) ? Orders::MoveToMinerals : Orders::MoveToGas, &resource);
  worker.orderTimer = startFrames;
}

void Harvesting::stop(SimUnit& worker) {
  // Lets go only of a field this worker holds, so a worker that was waiting frees nobody else's
  // field.
  if (worker.order == Orders::MiningMinerals && worker.target) {
    auto* field = static_cast<SimUnit*>(worker.target);
    if (field->harvester == &worker) {
      field->harvester = nullptr;
      field->beingGathered = false;
    }
  }
  if (worker.container && worker.order == Orders::HarvestGas)
    leaveRefinery(worker, *worker.container);
  worker.orderTimer = 0;
  worker.gatheringMinerals = worker.gatheringGas = false;
}

void Harvesting::eject(SimUnit& refinery) {
  if (SimUnit* worker = refinery.harvester; worker && worker->container == &refinery) {
    leaveRefinery(*worker, refinery);
    worker->becomeIdle();
  }
  refinery.harvester = nullptr;
  refinery.beingGathered = false;
}

SimUnit* Harvesting::nearestDepot(const SimUnit& worker) const {
  SimUnit* best = nullptr;
  double bestDistance = 0.0;
  for (Unit* u : worker.owner->units) {
    auto* depot = static_cast<SimUnit*>(u);
    // Lifted and non-operational depots are skipped. A tie keeps the first depot in the owner's
    // unit order.
    if (!depot->type.isResourceDepot() || !depot->operational() || depot->lifted) continue;
    double distance = worker.getDistanceToUnit(depot);
    if (!best || distance < bestDistance) best = depot, bestDistance = distance;
  }
  return best;
}

void Harvesting::headHome(SimUnit& worker, int startFrames) {
  SimUnit* depot = nearestDepot(worker);
  if (!depot) {
    worker.becomeIdle();  // keeps its cargo
    return;
  }
  setOrder(worker, worker.carryingGas ? Orders::ReturnGas : Orders::ReturnMinerals, depot);
  worker.orderTimer = startFrames;
}

void Harvesting::deliver(SimUnit& worker) {
  // A carrying worker with cargo 0 hands in kMineralsPerTrip (8).
  int amount = worker.cargo > 0 ? worker.cargo : kMineralsPerTrip;
  SimPlayer& owner = *worker.owner;
  if (worker.carryingGas) {
    owner.gasCount += amount;
    owner.gatheredGasCount += amount;
  } else {
    owner.mineralCount += amount;
    owner.gatheredMineralCount += amount;
  }
  worker.cargo = 0;
  worker.carryingMinerals = worker.carryingGas = false;
  SimUnit* resource = worker.gatherResource;
  // Normally the worker goes back to the same resource after kLegStartFrames of standing. If that
  // field has since died, it moves on to a nearby field. For any other lost resource it goes idle.
  if (resource && (isField(*resource) || isOwnRefinery(worker, *resource)))
    goTo(worker, *resource, kLegStartFrames);
  else if (resource && resource->type == UnitTypes::Resource_Mineral_Field)
    moveOnFrom(worker, *resource);
  else
    worker.becomeIdle();
}

void Harvesting::startMining(SimUnit& worker, SimUnit& field) {
  field.harvester = &worker;
  field.beingGathered = true;
  setOrder(worker, Orders::MiningMinerals, &field);
  worker.orderTimer = kMiningFrames;
}

void Harvesting::enterRefinery(SimUnit& worker, SimUnit& refinery) {
  refinery.harvester = &worker;
  refinery.beingGathered = true;
  worker.container = &refinery;
  // While inside, the worker stands at the refinery's centre.
  worker.x = refinery.x;
  worker.y = refinery.y;
  setOrder(worker, Orders::HarvestGas, &refinery);
  worker.orderTimer = kGasFrames;
}

void Harvesting::leaveRefinery(SimUnit& worker, SimUnit& refinery) {
  if (refinery.harvester == &worker) {
    refinery.harvester = nullptr;
    refinery.beingGathered = false;
  }
  worker.container = nullptr;
  // Out beside the refinery, just clear of it, on ground from which the nearest depot can be
  // reached: the side facing the depot first (below the refinery when there is no depot).
  SimUnit* depot = nearestDepot(worker);
  // With no depot, the exit aims at a point 64 px below the refinery's bottom edge.
  double towardX = depot ? depot->x : refinery.x,
         towardY = depot ? depot->y : refinery.bottom() + 64;
  UnitBox box = unitBox(worker.type);
  // These are the centre positions where the worker's box sits one pixel clear of each side of the
  // refinery.
  int left = refinery.left() - box.right - 1, right = refinery.right() + box.left + 1;
  int top = refinery.top() - box.bottom - 1, bottom = refinery.bottom() + box.top + 1;
  std::vector<std::pair<double, Position>> places;
  // Candidates are taken every 8 px, first along the top and bottom rows, then down the two sides
  // between them.
  for (int x = left; x <= right; x += kExitStepPx)
    for (int y : {top, bottom}) places.push_back({0.0, Position(x, y)});
  for (int y = top + kExitStepPx; y < bottom; y += kExitStepPx)
    for (int x : {left, right}) places.push_back({0.0, Position(x, y)});
  for (auto& [distance, place] : places)
    distance = std::hypot(place.x - towardX, place.y - towardY);
  // A stable sort keeps the scan order among places at equal distance.
  std::stable_sort(places.begin(), places.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  // Fallback when no candidate passes: below the refinery, with x clamped toward the depot.
  Position out(int(std::clamp(towardX, double(left), double(right))), bottom);
  for (const auto& [distance, place] : places) {
    // Passability is checked on 8-pixel walk tiles.
    if (!game_.paths().passable(place.x / 8, place.y / 8)) continue;
    if (depot && !motion_.reaches(place.x, place.y, *depot)) continue;
    out = place;
    break;
  }
  worker.x = out.x;
  worker.y = out.y;
}

void Harvesting::moveOnFrom(SimUnit& worker, const SimUnit& lostField) {
  SimUnit* best = nullptr;
  // Only fields within 384 px of the lost field are considered. Because the test is <=, a tie goes
  // to the later field in livingUnits.
  double bestDistance = kNextFieldRangePx;
  for (Unit* u : game_.livingUnits()) {
    auto* field = static_cast<SimUnit*>(u);
    if (!isField(*field)) continue;
    double distance = lostField.getDistanceToUnit(field);
    if (distance <= bestDistance) best = field, bestDistance = distance;
  }
  if (best) {
    worker.gatherResource = best;
    goTo(worker, *best);
  } else {
    worker.gatherResource = nullptr;
    worker.becomeIdle();
  }
}

void Harvesting::advance(SimUnit& worker) {
  auto* target = static_cast<SimUnit*>(worker.target);
  switch (worker.order.getID()) {
    case OrderIds::MoveToMinerals:
    case OrderIds::WaitForMinerals:
    case OrderIds::MiningMinerals: {
      // The field is gone: the worker moves to the next field near it, or goes idle if it had no
      // target.
      if (!target || !isField(*target)) {
        if (target)
          moveOnFrom(worker, *target);
        else
          worker.becomeIdle();
        return;
      }
      if (worker.order == Orders::MiningMinerals) {
        // The timer runs down from kMiningFrames. When it ends, the worker takes min(8, what is
        // left): a field with 5 left gives cargo 5, drops to 0 and is killed.
        if (--worker.orderTimer > 0) return;
        int amount = std::min(kMineralsPerTrip, target->resources);
        target->resources -= amount;
        // The field is released before a possible kill, so a waiting worker can take it next.
        target->harvester = nullptr;
        target->beingGathered = false;
        worker.cargo = amount;
        worker.carryingMinerals = true;
        worker.carryingGas = false;
        if (target->resources <= 0) game_.kill(target);
        headHome(worker, kLegStartFrames);
        return;
      }
      if (worker.order == Orders::MoveToMinerals) {
        // A start timer of 35 holds the worker still for 34 frames and lets it move on the 35th.
        if (worker.orderTimer > 0 && --worker.orderTimer > 0) return;
        Travel travel = motion_.toUnit(worker, *target, kReachPx);
        // A stuck worker goes idle and then returns, because Stuck is not Arrived.
        if (travel == Travel::Stuck) worker.becomeIdle();
        if (travel != Travel::Arrived) return;
      }
      const SimUnit* miner = target->harvester;
      // The field counts as busy only while another living worker is actually mining it. A stale
      // harvester pointer does not block.
      bool busy = miner && miner != &worker && miner->alive &&
                  miner->order == Orders::MiningMinerals && miner->target == target;
      if (!busy)
        startMining(worker, *target);
      else
        setOrder(worker, Orders::WaitForMinerals, target);
      return;
    }
    case OrderIds::MoveToGas:
    case OrderIds::WaitForGas: {
      // If the refinery died, changed owner or is unfinished, the worker goes idle.
      if (!target || !isOwnRefinery(worker, *target)) {
        worker.becomeIdle();
        return;
      }
      if (worker.order == Orders::MoveToGas) {
        if (worker.orderTimer > 0 && --worker.orderTimer > 0) return;
        Travel travel = motion_.toUnit(worker, *target, kReachPx);
        if (travel == Travel::Stuck) worker.becomeIdle();
        if (travel != Travel::Arrived) return;
      }
      // One worker inside at a time; the others wait.
      if (!target->harvester)
        enterRefinery(worker, *target);
      else
        setOrder(worker, Orders::WaitForGas, target);
      return;
    }
    case OrderIds::HarvestGas: {
      if (--worker.orderTimer > 0 || !target) return;
      // Below 8 left, a trip yields 2 gas and resources never go below 0. For example, 5 left
      // gives 2 and leaves 3; 0 left still gives 2.
      int amount = target->resources >= kGasPerTrip ? kGasPerTrip : kEmptyGeyserGasPerTrip;
      target->resources = std::max(0, target->resources - amount);
      leaveRefinery(worker, *target);
      worker.cargo = amount;
      worker.carryingGas = true;
      worker.carryingMinerals = false;
      headHome(worker, kLegStartFrames);
      return;
    }
    case OrderIds::ReturnMinerals:
    case OrderIds::ReturnGas: {
      // A worker with no cargo has nothing to return, so it goes idle.
      if (!worker.carryingMinerals && !worker.carryingGas) {
        worker.becomeIdle();
        return;
      }
      // If the depot was lost, lifted or disabled, the worker heads for the nearest depot instead,
      // or goes idle with its cargo if there is none.
      if (!target || !target->alive || !target->type.isResourceDepot() ||
          target->owner != worker.owner || !target->operational() || target->lifted) {
        headHome(worker);
        return;
      }
      if (worker.orderTimer > 0 && --worker.orderTimer > 0) return;
      Travel travel = motion_.toUnit(worker, *target, kReachPx);
      if (travel == Travel::Stuck) worker.becomeIdle();
      // On arrival, deliver hands in the cargo and starts the next leg.
      if (travel == Travel::Arrived) deliver(worker);
      return;
    }
    default:
      return;
  }
}

}  // namespace Sim
