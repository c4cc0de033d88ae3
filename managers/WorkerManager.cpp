#include "managers/WorkerManager.h"

#include <algorithm>

#include "host/Game.h"
#include "host/Order.h"
#include "host/Player.h"
#include "host/Unit.h"
#include "managers/BaseRegistry.h"
#include "managers/BuildPlanner.h"
#include "managers/CommandLatency.h"
#include "managers/OwnBase.h"
#include "managers/SolveAssignment.h"
#include "terrain/BaseLocation.h"
#include "terrain/Terrain.h"
#include "util/Grid2D.h"
#include "util/TheGame.h"

namespace {

// Pixels from the base location's position to the field, truncated toward zero.
int fieldDistancePx(const OwnBase* base, const BWAPI::Unit* field) {
  return int(base->location->getPosition().getDistance(field->getPosition()));
}

bool isGatherOrIdleOrder(BWAPI::Order order) {
  return order == BWAPI::Orders::MoveToMinerals || order == BWAPI::Orders::WaitForMinerals ||
         order == BWAPI::Orders::MoveToGas || order == BWAPI::Orders::WaitForGas ||
         order == BWAPI::Orders::PlayerGuard;
}

bool isDepot(const BWAPI::Unit* unit) { return unit && unit->getType().isResourceDepot(); }

// Sorts (unit, value) pairs by value, largest first, keeping the order of equal values.
void sortByValueDescending(std::vector<std::pair<BWAPI::Unit*, int>>& entries) {
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
}

}  // namespace

WorkerManager::WorkerManager(Arbitrator::BidEngine* arbitrator) : arbitrator(arbitrator) {}

std::string WorkerManager::getName() const { return "Worker Manager"; }

std::string WorkerManager::getShortName() const { return "Work"; }

void WorkerManager::onRevoke(BWAPI::Unit* unit, double) { dropUnit(unit); }

void WorkerManager::onOffer(std::set<BWAPI::Unit*> units) {
  for (BWAPI::Unit* unit : units) {
    if (!unit->getType().isWorker() || mineralTasks_.empty()) {
      arbitrator->decline(this, unit, 0.0);
      continue;
    }
    arbitrator->accept(this, unit);
    BWAPI::Unit* field = takeNextMineral();
    ++resourceWanted_[field];
    resourceWorkers_[field].insert(unit);
    WorkerTask task;
    task.assignedResource = field;
    workerTasks_.emplace(unit, task);  // a worker already known keeps its task
  }
}

BWAPI::Unit* WorkerManager::takeNextMineral() {
  BWAPI::Unit* field = mineralTasks_[nextTask_].first;
  nextTask_ = (nextTask_ + 1) % int(mineralTasks_.size());
  return field;
}

void WorkerManager::dropUnit(BWAPI::Unit* unit) {
  if (!unit) return;
  const BWAPI::UnitType type = unit->getType();
  if (type.isWorker()) workerTasks_.erase(unit);
  if (!type.isResourceContainer()) return;
  auto filed = resourceWorkers_.find(unit);
  if (filed != resourceWorkers_.end()) {
    for (BWAPI::Unit* worker : filed->second) {
      auto task = workerTasks_.find(worker);
      if (task == workerTasks_.end()) continue;
      if (task->second.currentResource == unit) task->second.currentResource = nullptr;
      if (task->second.assignedResource == unit) task->second.assignedResource = nullptr;
    }
  }
  // A field that is gone takes no more workers from the round robin: a worker accepted now
  // would keep it as the resource it counts as mining, and stand idle for good.
  for (int i = 0; i < int(mineralTasks_.size());) {
    if (mineralTasks_[i].first != unit) {
      ++i;
      continue;
    }
    mineralTasks_.erase(mineralTasks_.begin() + i);
    if (i < nextTask_) --nextTask_;
  }
  if (nextTask_ >= int(mineralTasks_.size())) nextTask_ = 0;
}

void WorkerManager::update() {
  placeBids();

  const std::set<OwnBase*> ready = baseRegistry ? baseRegistry->readyBases() : std::set<OwnBase*>{};
  const int now = theGame->getFrameCount();
  if (now > lastRebalanceFrame_ + kRebalancePeriodFrames || ready != readyBasesSnapshot ||
      lastRebalanceFrame_ == 0) {
    readyBasesSnapshot = ready;
    lastRebalanceFrame_ = now;
    rebalance();
  }

  mineralRate = 0.0;
  gasRate = 0.0;
  for (auto& [worker, task] : workerTasks_) tendWorker(worker, task);
}

void WorkerManager::placeBids() {
  const BWAPI::Player* self = theGame->self();
  if (!self) return;
  for (BWAPI::Unit* unit : self->getUnits())
    if (unit->isCompleted() && unit->getType().isWorker())
      arbitrator->setBid(this, unit, kWorkerBid);
}

void WorkerManager::tendWorker(BWAPI::Unit* worker, WorkerTask& task) {
  // Income by the resource as it stood at the start of the frame.
  if (task.currentResource) {
    if (task.currentResource->getType() == BWAPI::UnitTypes::Resource_Mineral_Field)
      mineralRate += kIncomePerWorkerFrame;
    else
      gasRate += kIncomePerWorkerFrame;
  }

  BWAPI::Unit* target = worker->getTarget();
  // On the way to a depot, or without a target, the worker still counts for what it carries.
  if (!task.currentResource || (target && !isDepot(target)))
    task.currentResource = task.assignedResource;

  const BWAPI::Order order = worker->getOrder();
  const bool targetIsLiveDepot = target && target->exists() && isDepot(target);
  if (isGatherOrIdleOrder(order) && !targetIsLiveDepot && task.currentResource &&
      task.currentResource != target)
    worker->rightClickUnit(task.currentResource);

  if (worker->isCarryingGas() || worker->isCarryingMinerals()) returnCargo(worker, task, target);
}

void WorkerManager::returnCargo(BWAPI::Unit* worker, WorkerTask& task, BWAPI::Unit* target) {
  const BWAPI::Order order = worker->getOrder();
  const int now = theGame->getFrameCount();
  const bool returning =
      order == BWAPI::Orders::ReturnGas || order == BWAPI::Orders::ReturnMinerals;
  // At least 1 frame of latency: with a host that reports 0, an idle worker would be ordered
  // every frame (commandLatencyFrames).
  const bool idleTooLong = order == BWAPI::Orders::PlayerGuard &&
                           now > task.lastReturnOrderFrame + 2 * commandLatencyFrames();
  if (!returning && !idleTooLong) return;
  task.lastReturnOrderFrame = now;

  const OwnBase* base =
      baseRegistry ? baseRegistry->getOwnBase(ZEMT::baseLocationAtTile(worker->getTilePosition()))
                   : nullptr;
  BWAPI::Unit* depot = base ? base->depot : nullptr;
  // Cargo goes only to a finished depot: a worker sent to one under construction would only
  // follow it about and never hand the cargo in.
  if (!depot || !depot->exists() || !depot->isCompleted()) return;
  // Headed elsewhere, or standing idle at this depot: hand the cargo in here.
  if (target != depot || order == BWAPI::Orders::PlayerGuard) worker->rightClickUnit(depot);
}

void WorkerManager::rebalance() {
  mineralTasks_.clear();
  resourceWanted_.clear();
  resourceWorkers_.clear();
  resourceBase_.clear();
  int wanted = 0;
  int free = int(workerTasks_.size());
  const BWAPI::Player* self = theGame->self();

  for (OwnBase* base : readyBasesSnapshot) {
    wanted += kWorkersPerMineral * addMineralTasks(base);

    for (BWAPI::Unit* geyser : base->getGeysers()) {
      wanted += kWorkersPerGeyser;
      resourceBase_[geyser] = base;
      resourceWanted_[geyser] = 0;
      const bool ownRefinery = geyser->getType().isRefinery() && self &&
                               geyser->getPlayer() == self && geyser->isCompleted();
      if (!ownRefinery) continue;
      for (int i = 0; i < workersPerRefinery && free > 0; ++i) {
        ++resourceWanted_[geyser];
        --free;
      }
    }
  }

  // The ready bases are mined out: the workers carry from the nearest base still to come to
  // a finished depot rather than stand idle. No more workers are asked for on its account.
  if (mineralTasks_.empty())
    if (OwnBase* base = baseToMineFromAfar()) addMineralTasks(base);

  if (!mineralTasks_.empty()) {
    sortByValueDescending(mineralTasks_);
    nextTask_ = 0;
    for (; free > 0; --free) ++resourceWanted_[takeNextMineral()];
  }

  assignWorkers();
  requestWorkers(wanted);
}

int WorkerManager::addMineralTasks(OwnBase* base) {
  std::vector<std::pair<BWAPI::Unit*, int>> fields;
  for (BWAPI::Unit* field : base->getMinerals()) {
    if (field->getType() != BWAPI::UnitTypes::Resource_Mineral_Field) continue;
    resourceBase_[field] = base;
    resourceWanted_[field] = 0;
    fields.emplace_back(field, field->getResources() - 2 * fieldDistancePx(base, field));
  }
  sortByValueDescending(fields);
  // The k-th best field of the base ranks as if k * kFieldRankPenaltyPx farther.
  for (int k = 0; k < int(fields.size()); ++k) {
    BWAPI::Unit* field = fields[k].first;
    const int distancePx = fieldDistancePx(base, field) + kFieldRankPenaltyPx * k;
    mineralTasks_.emplace_back(field, field->getResources() - 2 * distancePx);
  }
  return int(fields.size());
}

OwnBase* WorkerManager::baseToMineFromAfar() const {
  if (!baseRegistry || readyBasesSnapshot.empty()) return nullptr;
  OwnBase* nearest = nullptr;
  double nearestDistance = 0.0;
  for (OwnBase* base : baseRegistry->bases()) {
    if (base->ready) continue;
    // Ground distance to the nearest ready base; -1 where none can be walked to.
    double distance = -1.0;
    for (const OwnBase* home : readyBasesSnapshot) {
      const double d = home->location->getGroundDistance(base->location);
      if (d >= 0.0 && (distance < 0.0 || d < distance)) distance = d;
    }
    if (distance < 0.0 || (nearest && distance >= nearestDistance)) continue;
    bool hasField = false;
    for (BWAPI::Unit* field : base->getMinerals())
      hasField = hasField || field->getType() == BWAPI::UnitTypes::Resource_Mineral_Field;
    if (!hasField) continue;
    nearest = base;
    nearestDistance = distance;
  }
  return nearest;
}

void WorkerManager::requestWorkers(int wanted) {
  const BWAPI::Player* self = theGame->self();
  if (!autoBuildWorkers || !planner || !self) return;
  const BWAPI::UnitType worker = self->getRace().getWorker();
  if (planner->plannedCount(worker) < wanted)
    planner->requestTotal(wanted, worker, workerPriority, BWAPI::TilePositions::None);
}

void WorkerManager::assignWorkers() {
  for (auto& [worker, task] : workerTasks_) {
    if (!task.assignedResource) continue;
    if (resourceBase_.count(task.assignedResource))
      resourceWorkers_[task.assignedResource].insert(worker);
    else
      task.assignedResource = nullptr;
  }

  std::set<BWAPI::Unit*> unassigned;
  for (auto& [worker, task] : workerTasks_) {
    if (!task.assignedResource) {
      unassigned.insert(worker);
    } else if (worker->getDistanceToUnit(task.assignedResource) > kReassignDistancePx) {
      // It keeps the resource unless the assignment finds it another.
      unassigned.insert(worker);
      resourceWorkers_[task.assignedResource].erase(worker);
    }
  }

  for (const auto& [resource, wanted] : resourceWanted_) {
    std::set<BWAPI::Unit*>& filed = resourceWorkers_[resource];
    while (int(filed.size()) > wanted) {
      BWAPI::Unit* surplus = *filed.begin();
      unassigned.insert(surplus);
      if (auto task = workerTasks_.find(surplus); task != workerTasks_.end())
        task->second.assignedResource = nullptr;
      filed.erase(filed.begin());
    }
  }

  const std::vector<BWAPI::Unit*> workers(unassigned.begin(), unassigned.end());
  std::vector<BWAPI::Unit*> slots;
  for (const auto& [resource, wanted] : resourceWanted_) {
    const int open = wanted - int(resourceWorkers_[resource].size());
    for (int i = 0; i < open; ++i) slots.push_back(resource);
  }
  if (workers.empty() || slots.empty()) return;

  Grid2D<double> cost(int(workers.size()), int(slots.size()));
  for (int i = 0; i < int(workers.size()); ++i)
    for (int j = 0; j < int(slots.size()); ++j)
      cost.column(i)[j] = workers[i]->getDistanceToUnit(slots[j]);

  // A worker the result leaves out keeps the resource it had (none for a surplus one).
  for (const auto& [i, j] : solveAssignment(cost)) {
    if (j >= int(slots.size())) continue;
    workerTasks_.at(workers[i]).assignedResource = slots[j];
    resourceWorkers_[slots[j]].insert(workers[i]);
  }
}
