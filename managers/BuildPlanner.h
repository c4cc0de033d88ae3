#pragma once

#include <list>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "host/TechType.h"
#include "host/TilePosition.h"
#include "host/UnitType.h"
#include "host/UpgradeType.h"
#include "managers/ProducerSlots.h"
#include "managers/ResourceTimeline.h"
#include "util/PrintfFormat.h"

namespace BWAPI {
class Unit;
}
class BuildDispatcher;
class SupplyPlanner;
class TechManager;
class UpgradeManager;
class WorkerManager;

// The planner's words:
// - request: what a component asks for at an integer priority: units (a wanted total and
//   extra counts by seed tile), the research of a tech, or an upgrade up to a level;
// - tier: the requests of one priority; tiers are planned from the highest priority down;
// - slot: a producer that can take one task per replan (ProducerSlots);
// - task: one start planned on a slot at a frame; the schedule is the plan's list of tasks.

// A unit request: a wanted total (0: none) and extra units wanted near seed tiles.
struct BuildRequest {
  BWAPI::UnitType type = BWAPI::UnitTypes::None;
  // Extra units wanted near each seed tile, ordered by x, then y. They fall only as tasks of
  // the type start, never by units that exist.
  std::map<BWAPI::TilePosition, int> extraCounts;
  int wantedTotal = 0;
  // The seed tile given with the last total; None until a total is requested.
  BWAPI::TilePosition seed = BWAPI::TilePositions::None;

  BuildRequest() = default;
  explicit BuildRequest(BWAPI::UnitType type) : type(type) {}
};

// A research request (tech set, upgrade None, level 1) or an upgrade request (tech None).
struct ResearchRequest {
  BWAPI::TechType tech = BWAPI::TechTypes::None;
  BWAPI::UpgradeType upgrade = BWAPI::UpgradeTypes::None;
  int level = 1;
};

// The requests of one priority.
struct PriorityTier {
  // Research and upgrade requests, in the order of the calls.
  std::list<ResearchRequest> research;
  // Unit requests by producer type (the first of the type's whatBuilds), then by type.
  std::map<BWAPI::UnitType, std::map<BWAPI::UnitType, BuildRequest>> units;
};

// One task of the plan: exactly one of type, tech and upgrade is not None.
struct ScheduledTask {
  BWAPI::UnitType type = BWAPI::UnitTypes::None;
  BWAPI::TechType tech = BWAPI::TechTypes::None;
  BWAPI::UpgradeType upgrade = BWAPI::UpgradeTypes::None;
  BuilderSlot* builder = nullptr;  // valid until the next replan
  int priority = 0;                // of the tier that produced it
  int frame = 0;                   // planned start frame
};

// The one place through which components ask for units, research and upgrades.
//
// A replan (on the first update after a request from outside, else every 72 frames) turns
// the requests into a schedule: tier by tier from the highest priority, at most one task per
// slot, each at the earliest frame its slot and the type's requirements allow (resources play
// no part). Every update then walks the schedule and starts each task that is due and whose
// price the resource timeline allows: units through the dispatcher, research through the
// tech manager, upgrades through the upgrade manager. A started task leaves the schedule, its
// price counts as spent and its producer is busy for 144 frames. A start that is refused costs
// nothing, marks nothing busy and leaves the request to be planned again.
//
// With autoPrerequisites the replan also requests, at the needing tier's priority, one of
// each missing required building, researcher or upgrader, and a refinery when the gas in hand
// falls short of a price.
class BuildPlanner {
public:
  // Frames between two replans while no request comes from outside.
  static constexpr int kReplanIntervalFrames = 72;
  // A worker-built task is priced this many frames after its start: the walk to the site.
  static constexpr int kWorkerTravelFrames = 264;
  // A producer that received a task is planned on again only after this many frames.
  static constexpr int kBusyAfterStartFrames = 144;

  // A unit candidate of a replan: a type and the number still to plan.
  using UnitCandidate = std::pair<BWAPI::UnitType, int>;
  using UnitCandidates = std::vector<UnitCandidate>;

  // The dispatcher is required; the tech, upgrade and worker managers and the supply planner
  // may be null (research or upgrades are then refused, no income is projected, and a type
  // short of supply is never ready). None is owned.
  BuildPlanner(BuildDispatcher* dispatcher, TechManager* techManager,
               UpgradeManager* upgradeManager, WorkerManager* workerManager,
               SupplyPlanner* supplyPlanner);
  BuildPlanner(const BuildPlanner&) = delete;
  BuildPlanner& operator=(const BuildPlanner&) = delete;

  // --- Requests. None and Unknown are ignored; anything else makes the next update replan.
  // A seed of None or Unknown stands for the own start location.
  //
  // Keep count units of the type at the priority (0: no total); replaces the count and seed
  // of an earlier total at that priority.
  void requestTotal(int count, BWAPI::UnitType type, int priority, BWAPI::TilePosition seed);
  // count more units of the type near the seed tile, at the priority.
  void requestExtra(int count, BWAPI::UnitType type, int priority, BWAPI::TilePosition seed);
  // Research of the tech; each call adds an entry.
  void requestResearch(BWAPI::TechType tech, int priority);
  // The upgrade up to the level; each call adds an entry.
  void requestUpgrade(int level, BWAPI::UpgradeType upgrade, int priority);

  // --- Counts.
  // Units of the type existing, pending and still requested: over the tiers in ascending
  // priority, each request adds what it wants beyond the running count. A Hatchery's count
  // includes Lairs and Hives, a Lair's Hives.
  int plannedCount(BWAPI::UnitType type) const;
  // What the request still wants given count units (-1: the dispatcher's count with
  // pending): the total less the count, not below 0, plus every extra count.
  int remainingCount(const BuildRequest& request, int count) const;
  // The seed tile for a task of the request that starts near the tile (None: any), using
  // up one of its extra counts; the request's seed when it has none.
  BWAPI::TilePosition takeSeedTile(BuildRequest& request, BWAPI::TilePosition tile);
  // Drops the tier's satisfied requests: research of a tech researched, under research or
  // queued with the tech manager; upgrades to a level the upgrade manager has planned
  // already; unit requests that want nothing more, then empty producer groups.
  void pruneTier(PriorityTier& tier);

  // --- The frame.
  // Takes what the construction manager asks for (a Pylon to power ground, a building given
  // up), replans when due, then walks the schedule (see the class comment).
  void update();
  // Throws the schedule and slots away and plans every tier again.
  void replan();

  // Picks from the candidates (sorted: larger count first, then lower price) the first type
  // allowed, lowers its count and drops it at 0; None when none is allowed.
  static BWAPI::UnitType pickUnitCandidate(UnitCandidates& candidates,
                                           const std::set<BWAPI::UnitType>& allowed);
  // Takes from the work list the first research entry whose tech is allowed, or upgrade
  // entry whose upgrade is allowed; (None, None) when none is.
  static std::pair<BWAPI::TechType, BWAPI::UpgradeType> pickResearchCandidate(
      const std::set<BWAPI::TechType>& allowedTechs,
      const std::set<BWAPI::UpgradeType>& allowedUpgrades, std::list<ResearchRequest>& work);

  // --- The resource timeline of the current update.
  // Whether the price fits at the frame after every reservation so far (ResourceTimeline).
  bool isAffordableAt(int frame, int minerals, int gas) const;
  // The same for the next level of the upgrade that the upgrade manager would queue.
  bool isUpgradeAffordableAt(BWAPI::UpgradeType upgrade, int frame) const;
  // The frame at which the walk tests a task's price: its start (not before now), plus the
  // walk to the site when its slot is a worker.
  int priceTestFrame(const ScheduledTask& task) const;

  // --- Producer slots of the last replan (ProducerSlots); frames -1 mean never.
  const std::set<BuilderSlot*>& allSlots() const { return slots.allSlots(); }
  int slotRemainingTime(const BuilderSlot& slot) const { return slots.slotRemainingTime(slot); }
  int slotFreeFrame(const BuilderSlot& slot) { return slots.slotFreeFrame(slot); }
  int typeReadyFrame(BWAPI::UnitType type) { return slots.typeReadyFrame(type); }
  int productionReadyFrame(const BuilderSlot& slot, BWAPI::UnitType type) {
    return slots.productionReadyFrame(slot, type);
  }
  int upgradeReadyFrame(const BuilderSlot& slot, BWAPI::UpgradeType upgrade) {
    return slots.upgradeReadyFrame(slot, upgrade);
  }
  std::set<BWAPI::UnitType> unitsStartableBy(const BuilderSlot& slot, int frame) {
    return slots.unitsStartableBy(slot, frame);
  }
  std::set<BWAPI::UnitType> unitsStartableIfSupplied(const BuilderSlot& slot, int frame) {
    return slots.unitsStartableIfSupplied(slot, frame);
  }
  std::set<BWAPI::TechType> techsStartableBy(const BuilderSlot& slot, int frame) {
    return slots.techsStartableBy(slot, frame);
  }
  std::set<BWAPI::UpgradeType> upgradesStartableBy(const BuilderSlot& slot, int frame) {
    return slots.upgradesStartableBy(slot, frame);
  }
  // The frame until which the producer is busy; 0 when it never was.
  int busyUntil(BWAPI::Unit* producer) const { return slots.busyUntil(producer); }

  // --- State.
  const std::map<int, PriorityTier>& tiers() const { return tiers_; }
  const std::list<ScheduledTask>& schedule() const { return schedule_; }
  const ResourceTimeline& timeline() const { return timeline_; }
  // Prices of every task started since construction, less those of buildings given up
  // before they were placed, plus those of buildings lost unfinished and built again.
  int mineralsSpent() const { return mineralsSpent_; }
  int gasSpent() const { return gasSpent_; }
  // The frame at or after which the next update replans.
  int nextReplanFrame() const { return nextReplanFrame_; }

  // Request missing prerequisites while replanning; the module switches it on.
  bool autoPrerequisites = false;
  // Draw the planner's text lines; the module copies its debug flag here.
  bool debug = false;

private:
  using Category = std::map<BWAPI::UnitType, std::map<BWAPI::UnitType, BuildRequest*>>;

  // The request of the type at the priority (created with its tier and group); null for None
  // and Unknown.
  BuildRequest* requestOf(BWAPI::UnitType type, int priority);
  BuildRequest* findRequest(int priority, BWAPI::UnitType producer, BWAPI::UnitType type);
  // The dispatcher's count, remembered while a replan runs (nothing it counts changes then).
  int countWithPending(BWAPI::UnitType type) const;
  // The count the replan plans against: taken when first asked, raised by every task planned.
  int& snapshotCount(BWAPI::UnitType type);

  // A Pylon asked for to power ground is requested as one extra at the tile and the needing
  // building's priority; a building given up comes back as one extra unless a total at its
  // priority wants it again anyway, and its price is no longer counted as spent unless it
  // was placed once. A building lost unfinished, which its job builds again, has its price
  // counted as spent once more.
  void takeConstructionRequests();
  void planTier(int priority, PriorityTier& tier);
  void planResearch(int priority, PriorityTier& tier);
  void planUnits(int priority, PriorityTier& tier);
  void scheduleCategory(int priority, Category& category);
  // Adds the frames from which the free slots not taken yet can start their category's types.
  void addReadyFrames(std::set<int>& frames, const std::vector<BuilderSlot*>& free,
                      const Category& category);
  void requestPrerequisite(BWAPI::UnitType type, int priority);
  void requestResearchPrerequisites(const ResearchRequest& entry, int priority);
  void requestUnitPrerequisites(const BuildRequest& request, int priority);
  // The slots of the types that no task has taken yet in this replan, in slot set order.
  std::vector<BuilderSlot*> freeSlotsOf(const std::set<BWAPI::UnitType>& types) const;
  // Drops from the work list the entries already planned in this replan or paid for.
  void dropScheduledWork(std::list<ResearchRequest>& work) const;

  // Whether research of the tech was paid for: researched, under research or queued.
  bool techPaidFor(BWAPI::TechType tech) const;
  int plannedLevel(BWAPI::UpgradeType upgrade) const;
  // Whether the tier still holds an entry that a start of the task would serve.
  bool researchTaskWanted(const ScheduledTask& task) const;

  // One task of the walk; whether it leaves the schedule.
  bool walkTask(const ScheduledTask& task, int now);
  void startUnit(const ScheduledTask& task);
  void startResearch(const ScheduledTask& task);
  void startUpgrade(const ScheduledTask& task);
  void noteStarted(const ScheduledTask& task, int minerals, int gas);
  void reserveUnit(const BuilderSlot* slot, BWAPI::UnitType type);
  void reserveTech(const BuilderSlot* slot, BWAPI::TechType tech);
  void reserveUpgrade(const BuilderSlot* slot, BWAPI::UpgradeType upgrade);
  ResourceBalance balance() const;

  // Draws one text line when debug is on (cut at 1023 characters).
  void debugLine(const char* format, ...) ORVANDEL_PRINTF_FORMAT(2, 3);

  BuildDispatcher* dispatcher;
  TechManager* techManager;
  UpgradeManager* upgradeManager;
  WorkerManager* workerManager;
  SupplyPlanner* supplyPlanner;
  // All requests, by priority.
  std::map<int, PriorityTier> tiers_;
  int mineralsSpent_ = 0;
  int gasSpent_ = 0;
  // The producer slots and their busy marks.
  ProducerSlots slots;
  ResourceTimeline timeline_;
  std::set<const BuilderSlot*> takenSlots;
  std::map<BWAPI::UnitType, int> countSnapshot;
  std::list<ScheduledTask> schedule_;
  int nextReplanFrame_ = 0;

  // Working data of one replan: the dispatcher's counts, and the research and upgrade levels
  // planned so far.
  bool replanning = false;
  mutable std::map<BWAPI::UnitType, int> liveCounts;
  std::set<BWAPI::TechType> scheduledTechs;
  std::map<BWAPI::UpgradeType, int> scheduledUpgradeLevels;
  // Screen y of the next debug line.
  int textLineY = 0;
};
