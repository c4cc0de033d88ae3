#pragma once

#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "arbitrator/BidEngine.h"
#include "host/Position.h"
#include "host/TilePosition.h"
#include "host/UnitType.h"
#include "util/RecordArena.h"

class BuildSiteFinder;

// One building to be made: a job. It is sited (its footprint reserved with the site finder),
// waits for a builder, gets one by bidding, and ends when the building is complete.
//
// For an add-on the builder is the parent building; the job's tile is then the parent's
// site, and the reservation is the parent's 4 x 3 block at the tile plus the add-on's 2 x 2
// block at tile + (4, 1). An add-on job's centre stays None.
struct ConstructionJob {
  BWAPI::TilePosition goalTile;                           // where the site search starts
  BWAPI::TilePosition tile = BWAPI::TilePositions::None;  // the site: top-left of the footprint
  BWAPI::Position center = BWAPI::Positions::None;        // pixel centre of the footprint
  BWAPI::UnitType type;
  BWAPI::Unit* building = nullptr;  // the building once found on the site
  BWAPI::Unit* builder = nullptr;   // the accepted builder
  int lastOrderFrame = 0;           // an add-on's last lift or land order

  // Of the request the job came from; what the manager asks the planner for on the job's
  // behalf goes at this priority.
  int priority = 0;
  // The frame since which it has had neither a builder nor a building: it was queued, lost
  // its site, or its builder or its building went.
  int idleSinceFrame = 0;
  // The builder's way to the site: where it was last seen moving, and when.
  BWAPI::Position builderSeenAt = BWAPI::Positions::None;
  int builderMovedFrame = 0;
  // Sites its builders could not get to (held reserved until the job ends), and those
  // builders (never taken again for this job).
  std::vector<BWAPI::TilePosition> unreachedSites;
  std::set<BWAPI::Unit*> stuckBuilders;
  // Its building stands on the site, its price paid; false again when the building is lost
  // unfinished, as the job then pays for it once more.
  bool placed = false;
  // Ground held (reserved) for the job while the Pylon asked for it comes; None otherwise.
  BWAPI::TilePosition powerSite = BWAPI::TilePositions::None;
  int powerAskedFrame = -1;       // the last frame a Pylon was asked for it; -1 never
};

// What the construction manager tells the planner: a Pylon wanted to power ground where a
// job found no site; a job given up, to be planned again; or the price of a building lost
// unfinished, which its job builds again and so pays once more.
struct ConstructionRequest {
  BWAPI::UnitType type;
  BWAPI::TilePosition seed;
  int priority = 0;
  bool givenUp = false;  // a job given up
  bool paid = false;     // a job given up whose building stood: its price was spent
  bool lost = false;     // a building lost unfinished: its price is spent again
};

// Turns building requests into buildings, for every race:
// - Protoss: the builder is released as soon as the building exists;
// - Terran: the builder stays until the building is complete, and a new one resumes halted
//   construction;
// - Zerg: the builder becomes the building;
// - Terran add-ons: the parent building is the builder; it lifts off and lands where needed.
//
// Builders are won through the bid engine: a worker bids from 80 at its job's site down to 20
// at 8202 pixels or more; a builder that is not a worker (an add-on's parent) bids 80; an
// accepted builder 100. Pending counts (per building type: queued or unfinished) feed the
// dispatcher's counts.
//
// No job waits for ever (ordinary buildings):
// - a site the host refuses when the builder comes is given up and the builder released;
// - a builder that has stood still short of its site for kNoProgressFrames cannot get there
//   (or is shut in): it is released and not taken again for that job, and the site stays
//   reserved while the job lasts, so that its next search finds another;
// - a building that needs power and finds no site for kPowerPatienceFrames asks the planner
//   for a Pylon where a site would be powered (BuildSiteFinder::findPoweredGround), holding
//   that ground meanwhile, and again every kPowerRetryFrames while it stays without a site
//   (but never while the first Pylon is on its way);
// - a job with neither a builder nor a building for kGiveUpIdleFrames (no site, or no
//   builder that could get to its site) is given up: it leaves its pending count and the
//   planner is asked to plan it again (takeRequests).
//
// A building lost before it is complete (destroyed, or a refinery back to its geyser) took
// its price with it: its job keeps its site and builds it again, and tells the planner that
// the price is spent once more (takeRequests), so that the planner's money stays the host's.
class ConstructionManager : public Arbitrator::UnitController {
public:
  // Frames between two site searches of one job; jobs at different list positions search
  // on different frames.
  static constexpr int kSitingPeriodFrames = 25;
  // A builder within this many pixels of its site's centre is ordered to build.
  static constexpr double kBuildReachPx = 100.0;
  // The bounds of the waits above, in frames.
  static constexpr int kNoProgressFrames = 120;
  // A builder that moved less than this (pixels) stood still.
  static constexpr int kStillPx = 8;
  static constexpr int kPowerPatienceFrames = 600;
  static constexpr int kPowerRetryFrames = 1200;
  static constexpr int kGiveUpIdleFrames = 3000;

  ConstructionManager(Arbitrator::BidEngine* arbitrator, BuildSiteFinder* siteFinder);
  ConstructionManager(const ConstructionManager&) = delete;
  ConstructionManager& operator=(const ConstructionManager&) = delete;

  // Queues a building (add-ons included) whose site is searched from goalTile, for a request
  // of the priority. A type that is not a building is refused with false and changes nothing.
  bool queueBuilding(BWAPI::UnitType type, BWAPI::TilePosition goalTile, int priority = 0);
  // Buildings of the type queued or unfinished; 0 for a type never queued.
  int pendingCount(BWAPI::UnitType type) const;
  // The unit is gone or taken: as a builder it leaves its job (which waits for another), as
  // a building it is looked for again on its site. Bids are not touched.
  void dropUnit(BWAPI::Unit* unit);

  // The bid of a builder of this type at distancePx (pixels) from the nearest waiting site.
  static double builderBid(BWAPI::UnitType builderType, double distancePx);

  // Jobs are keyed by address (waiting jobs), so they are made in creation order.
  using JobList = std::list<ConstructionJob, RecordAllocator<ConstructionJob>>;

  // The jobs, in the order they were queued.
  const JobList& jobs() const { return jobs_; }
  // What the manager asked of the planner since the last call, oldest first.
  std::vector<ConstructionRequest> takeRequests();

  // Arbitrator::UnitController.
  void onOffer(std::set<BWAPI::Unit*> units) override;
  void onRevoke(BWAPI::Unit* unit, double bid) override;
  std::string getName() const override;
  std::string getShortName() const override;
  void update() override;

private:

  void placeBids();
  void updateBuildingJob(JobList::iterator job, int index);
  // Searches a site on the job's cadence; asks for power when a type that needs it finds
  // none. Whether the job has a site.
  bool siteJob(ConstructionJob& job, int index);
  void askForPower(ConstructionJob& job);
  // Whether the builder has moved lately (kNoProgressFrames).
  bool approaching(ConstructionJob& job);
  // The job gives its site and its builder up; the site stays reserved (and the builder is
  // not taken again) when the builder could not get there.
  void unsite(ConstructionJob& job, bool unreachable);
  // The job's sites and the ground held for it go back to the site finder.
  void freeSites(ConstructionJob& job);
  // The job leaves the list and its pending count; the planner is asked to plan it again.
  void giveUp(JobList::iterator job);
  // The job's building was lost unfinished: the planner is told that its price is spent
  // again, as the job builds it once more.
  void loseBuilding(ConstructionJob& job);
  void updateAddonJob(JobList::iterator job);
  // The building is complete: the job ends, its builder is released and its tiles freed.
  void finishJob(JobList::iterator job);
  void release(BWAPI::Unit* builder);
  void wait(ConstructionJob& job);
  void stopWaiting(ConstructionJob* job);
  // Fixes an add-on's site at the parent just accepted as its builder.
  void siteAddon(ConstructionJob& job);
  void reserveAddonBlocks(BWAPI::TilePosition tile);
  void freeAddonBlocks(BWAPI::TilePosition tile);
  // The four tiles right of a parent at the tile, where its add-on goes, are buildable (and,
  // when asked, free of creep).
  bool addonSpaceFree(BWAPI::TilePosition tile, bool testCreep) const;

  Arbitrator::BidEngine* arbitrator;
  BuildSiteFinder* siteFinder;
  // The builder of each job that has one.
  std::map<BWAPI::Unit*, ConstructionJob*> builders;
  // Owns the jobs; a job never moves while it is listed, so the maps may point at it.
  JobList jobs_;
  // The jobs that need a builder, under the builder type they need.
  std::map<BWAPI::UnitType, std::set<ConstructionJob*>> waitingJobs;
  std::map<BWAPI::UnitType, int> pendingCounts;
  std::vector<ConstructionRequest> requests;
};
