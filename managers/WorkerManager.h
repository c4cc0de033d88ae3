#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "arbitrator/BidEngine.h"
#include "managers/WorkerTask.h"

namespace BWAPI {
class Unit;
}
class BaseRegistry;
class BuildPlanner;
struct OwnBase;

// Owns the player's mining workers.
//
// Words used here:
// - resource: a mineral field, or a geyser that may carry a refinery (the refinery is the
//   geyser's unit), of a ready own base;
// - wanted: how many workers a resource should have; each mineral field of a ready base can
//   use 2 and each geyser 3, the number asked of the planner;
// - slot: one wanted worker of a resource that no filed worker fills yet.
//
// Every frame the manager bids kWorkerBid on every completed own worker, so it takes back any
// worker that other managers (builders, scouts: higher bids) release. A rebalance runs at the
// first update, whenever the set of ready bases changes and otherwise every
// kRebalancePeriodFrames + 1 frames: it shares the owned workers among the resources (up to
// workersPerRefinery at each finished own refinery, the rest round robin over the mineral
// fields, the best field of each base first), moves the workers that are surplus at their
// resource or farther than kReassignDistancePx from it to the open slots (summed walking
// distance small, solveAssignment; a worker the solver leaves out keeps the resource it had,
// none for a surplus one, until the next rebalance), and asks the planner for as many workers
// as the ready bases can use. A worker accepted between rebalances takes the next mineral
// field of the round robin.
//
// Every frame it also keeps each worker gathering at its resource, sends idle or returning
// workers with cargo to the finished depot of the own base at their tile, and estimates the
// income per frame (mineralRate, gasRate) that the planner projects.
//
// Only the fields a worker can walk to from the depot belong to a base (OwnBase::getMinerals),
// both for the mining and for the workers asked of the planner.
//
// When no ready base has a mineral field left, a rebalance shares the workers among the fields
// of the own base not ready yet that lies nearest by ground to a ready base (baseToMineFromAfar):
// they carry the cargo to a finished depot far off rather than stand idle at a mined-out base.
// Those fields ask the planner for no workers.
//
// Pointers are host units and registry records used as identities; every ordered container
// iterates in address order. Nothing is owned but the containers.
class WorkerManager : public Arbitrator::UnitController {
 public:
  // Bid on every completed own worker, every frame.
  static constexpr double kWorkerBid = 10.0;
  // A rebalance follows the last one after more than this many frames.
  static constexpr int kRebalancePeriodFrames = 120;
  // Income per frame counted for each worker with a resource (8 per trip of 180 frames).
  static constexpr double kIncomePerWorkerFrame = 2.0 / 45.0;
  // A worker farther than this from its resource at a rebalance is assigned anew.
  static constexpr double kReassignDistancePx = 320.0;
  // Workers wanted per mineral field and per geyser, for the requests to the planner.
  static constexpr int kWorkersPerMineral = 2;
  static constexpr int kWorkersPerGeyser = 3;
  // Each further field of a base ranks as if this many pixels farther than the one before,
  // so that the bases take turns in the round robin.
  static constexpr int kFieldRankPenaltyPx = 1500;

  // Nothing owned, no registry or planner, 3 workers per refinery, no worker requests.
  explicit WorkerManager(Arbitrator::BidEngine* arbitrator);
  WorkerManager(const WorkerManager&) = delete;
  WorkerManager& operator=(const WorkerManager&) = delete;

  // Arbitrator::UnitController. An offered worker is accepted while any mineral field is
  // known; any other unit, or any worker while none is, is declined (the bid withdrawn until
  // the next update bids again).
  void onOffer(std::set<BWAPI::Unit*> units) override;
  // Forgets the worker (dropUnit); the bid is not used.
  void onRevoke(BWAPI::Unit* unit, double bid) override;
  std::string getName() const override;       // "Worker Manager"
  std::string getShortName() const override;  // "Work"
  // Bids, the rebalance when due, income and orders.
  void update() override;

  // A worker that is gone or taken is forgotten. A resource that is gone is taken from the
  // workers assigned to it (they wait for the next rebalance) and from the round robin.
  void dropUnit(BWAPI::Unit* unit);

  // --- State, for the planner and for inspection.
  const std::map<BWAPI::Unit*, WorkerTask>& workerTasks() const { return workerTasks_; }
  // Workers filed under each resource since the last rebalance.
  const std::map<BWAPI::Unit*, std::set<BWAPI::Unit*>>& resourceWorkers() const {
    return resourceWorkers_;
  }
  const std::map<BWAPI::Unit*, int>& resourceWanted() const { return resourceWanted_; }
  const std::map<BWAPI::Unit*, OwnBase*>& resourceBase() const { return resourceBase_; }
  // Mineral fields of the round robin with their values, best first.
  const std::vector<std::pair<BWAPI::Unit*, int>>& mineralTasks() const { return mineralTasks_; }
  int nextTask() const { return nextTask_; }
  // Frame of the last rebalance; 0 before the first.
  int lastRebalanceFrame() const { return lastRebalanceFrame_; }

  // --- Wired and set by the module; changes take effect at the next rebalance. Not owned.
  BaseRegistry* baseRegistry = nullptr;
  BuildPlanner* planner = nullptr;
  // Workers wanted at each finished own refinery.
  int workersPerRefinery = 3;
  // Ask the planner for the workers the ready bases can use, at workerPriority.
  bool autoBuildWorkers = false;
  int workerPriority = 80;

  // --- Estimated income per frame, recounted by every update.
  double mineralRate = 0.0;
  double gasRate = 0.0;

 private:
  void placeBids();
  // Shares the workers among the resources of the ready bases and requests workers.
  void rebalance();
  // Files the reachable mineral fields of the base in the resource maps and the round robin;
  // how many there are.
  int addMineralTasks(OwnBase* base);
  // When no ready base has a mineral field left: the own base not ready yet (claimed, or its
  // depot under construction) with mineral fields that lies nearest by ground to a ready base,
  // whose finished depot takes the cargo; null when there is none or no base is ready.
  OwnBase* baseToMineFromAfar() const;
  // Moves surplus and far workers to the open slots.
  void assignWorkers();
  void requestWorkers(int wanted);
  // Counts the worker's income and keeps it at work.
  void tendWorker(BWAPI::Unit* worker, WorkerTask& task);
  void returnCargo(BWAPI::Unit* worker, WorkerTask& task, BWAPI::Unit* target);
  // Takes the next mineral field of the round robin.
  BWAPI::Unit* takeNextMineral();

  Arbitrator::BidEngine* arbitrator;
  std::map<BWAPI::Unit*, WorkerTask> workerTasks_;
  std::map<BWAPI::Unit*, std::set<BWAPI::Unit*>> resourceWorkers_;
  std::map<BWAPI::Unit*, OwnBase*> resourceBase_;
  std::map<BWAPI::Unit*, int> resourceWanted_;
  std::vector<std::pair<BWAPI::Unit*, int>> mineralTasks_;
  int nextTask_ = 0;
  int lastRebalanceFrame_ = 0;
  std::set<OwnBase*> readyBasesSnapshot;
};
