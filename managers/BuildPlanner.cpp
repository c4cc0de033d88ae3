/*
 * Turns prioritized requests for units, techs and upgrades into a schedule of starts, then carries
 * that schedule out frame by frame. Requests accumulate in tiers_ keyed by priority. On each
 * update, construction needs are folded in first. When nextReplanFrame_ is reached, the tiers are
 * walked from the highest key down, and within each tier research is placed before units, on free
 * producer slots at the earliest frames those slots allow. Every update then walks schedule_ in
 * order: it starts due tasks whose price the resource timeline allows and reserves the price of
 * the rest, so later tasks see less money. mineralsSpent_ and gasSpent_ tie the two halves
 * together: starts raise them, and both the resource balance and the prerequisite gas test
 * subtract them from what was gathered.
 */
#include "managers/BuildPlanner.h"

#include <algorithm>
#include <cassert>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <iterator>

#include "host/Game.h"
#include "host/Player.h"
#include "host/Unit.h"
#include "managers/BuildDispatcher.h"
#include "managers/ConstructionManager.h"
#include "managers/TechManager.h"
#include "managers/UpgradeManager.h"
#include "managers/WorkerManager.h"
#include "util/TheGame.h"

namespace {

// Debug text: its column, the line of "time=", the first line of a replan, the line height.
constexpr int kTextX = 5;
constexpr int kFirstUpdateLineY = 0;
constexpr int kFirstReplanLineY = 5;
constexpr int kTextLineHeight = 15;
// Size of the stack buffer that vsnprintf fills for each debug line; vsnprintf always writes a
// terminator, so longer text is truncated rather than overrun.
constexpr std::size_t kTextBufferSize = 1024;

// The frame the slot queries return for a producer that will never be ready; any value above it
// counts as a real frame.
constexpr int kNever = -1;

// The current host frame; planned frames and the replan timer are all measured in these units.
int now() { return theGame->getFrameCount(); }

bool isNoType(BWAPI::UnitType type) {
  return type == BWAPI::UnitTypes::None || type == BWAPI::UnitTypes::Unknown;
}

// Only the first entry of whatBuilds is used, so each type is grouped under exactly one producer
// type, and requests are stored and found under that key.
BWAPI::UnitType producerOf(BWAPI::UnitType type) { return type.whatBuilds().first; }

// Terran units planned in a category of their own, after the buildings.
bool isSeparateTerranUnit(BWAPI::UnitType type) {
  return type == BWAPI::UnitTypes::Terran_Siege_Tank_Tank_Mode ||
         type == BWAPI::UnitTypes::Terran_Siege_Tank_Siege_Mode ||
         type == BWAPI::UnitTypes::Terran_Dropship ||
         type == BWAPI::UnitTypes::Terran_Battlecruiser ||
         type == BWAPI::UnitTypes::Terran_Science_Vessel ||
         type == BWAPI::UnitTypes::Terran_Valkyrie;
}

// Types whose gas price never asks for a refinery.
bool isLarvaOrEgg(BWAPI::UnitType type) {
  return type == BWAPI::UnitTypes::Zerg_Larva || type == BWAPI::UnitTypes::Zerg_Egg ||
         type == BWAPI::UnitTypes::Zerg_Lurker_Egg || type == BWAPI::UnitTypes::Zerg_Cocoon;
}

// The building a level above 1 of an upgrade of the race needs.
BWAPI::UnitType higherLevelBuilding(BWAPI::Race race) {
  if (race == BWAPI::Races::Terran) return BWAPI::UnitTypes::Terran_Science_Facility;
  if (race == BWAPI::Races::Protoss) return BWAPI::UnitTypes::Protoss_Templar_Archives;
  if (race == BWAPI::Races::Zerg) return BWAPI::UnitTypes::Zerg_Lair;
  return BWAPI::UnitTypes::None;
}

// Candidates with more still to plan first; equal counts: the cheaper first.
bool candidateBefore(const BuildPlanner::UnitCandidate& a, const BuildPlanner::UnitCandidate& b) {
  // Example: (A, 3) priced 100+0 and (B, 3) priced 50+25 tie on count, so B at 75 comes first; a
  // (C, 4) would come before both whatever its price.
  if (a.second != b.second) return a.second > b.second;
  return a.first.mineralPrice() + a.first.gasPrice() < b.first.mineralPrice() + b.first.gasPrice();
}

template <class Allowed>
BWAPI::UnitType pickCandidate(BuildPlanner::UnitCandidates& candidates, Allowed allowed) {
  // Sorting again on every call matters because the previous pick lowered a count; the stable sort
  // keeps insertion order among candidates equal in both count and price.
  std::stable_sort(candidates.begin(), candidates.end(), candidateBefore);
  for (auto it = candidates.begin(); it != candidates.end(); ++it) {
    if (!allowed(it->first)) continue;
    const BWAPI::UnitType type = it->first;
    // The decrement comes first: a candidate at 1 drops to 0 and is erased, while one at 3 stays
    // with 2. The erase invalidates it, but type was copied beforehand and the loop returns at
    // once.
    if (--it->second <= 0) candidates.erase(it);
    return type;
  }
  return BWAPI::UnitTypes::None;
}

// Callers pass the upgrade manager's planned level, so with base 100 and factor 50 the next level
// costs 100 at planned level 0 and 150 at planned level 1.
int upgradeMineralPrice(BWAPI::UpgradeType upgrade, int level) {
  return upgrade.mineralPriceBase() + level * upgrade.mineralPriceFactor();
}

int upgradeGasPrice(BWAPI::UpgradeType upgrade, int level) {
  return upgrade.gasPriceBase() + level * upgrade.gasPriceFactor();
}

}  // namespace

// Only the dispatcher is asserted; the tech, upgrade and worker managers are tested for null at
// each use instead.
BuildPlanner::BuildPlanner(BuildDispatcher* dispatcher, TechManager* techManager,
                           UpgradeManager* upgradeManager, WorkerManager* workerManager,
                           SupplyPlanner* supplyPlanner)
    : dispatcher(dispatcher),
      techManager(techManager),
      upgradeManager(upgradeManager),
      workerManager(workerManager),
      supplyPlanner(supplyPlanner),
      slots(dispatcher, supplyPlanner) {
  assert(dispatcher);
}

// --- Requests ------------------------------------------------------------------------------

BuildRequest* BuildPlanner::requestOf(BWAPI::UnitType type, int priority) {
  // None and Unknown never create anything. Any other type creates, where missing, its tier, its
  // producer group and a request of the type with no total and no extras.
  if (isNoType(type)) return nullptr;
  auto& group = tiers_[priority].units[producerOf(type)];
  // try_emplace leaves an existing request untouched, so repeated calls return the same object.
  // std::map nodes never move, so the pointer stays valid until pruneTier or replan erases the
  // entry.
  return &group.try_emplace(type, type).first->second;
}

void BuildPlanner::requestTotal(int count, BWAPI::UnitType type, int priority,
                                BWAPI::TilePosition seed) {
  BuildRequest* request = requestOf(type, priority);
  if (!request) return;
  // A missing seed falls back to the start location; when the host has no self player, the seed
  // stays as given.
  if (seed == BWAPI::TilePositions::None || seed == BWAPI::TilePositions::Unknown)
    if (const BWAPI::Player* self = theGame->self()) seed = self->getStartLocation();
  request->wantedTotal = count;
  request->seed = seed;
  // Setting this to zero makes the next update's frame test pass, so the new request is planned at
  // once instead of waiting out the interval.
  nextReplanFrame_ = 0;
  slots.forgetCachedFrames();  // the planned supply may have changed
}

void BuildPlanner::requestExtra(int count, BWAPI::UnitType type, int priority,
                                BWAPI::TilePosition seed) {
  BuildRequest* request = requestOf(type, priority);
  if (!request) return;
  if (seed == BWAPI::TilePositions::None || seed == BWAPI::TilePositions::Unknown)
    if (const BWAPI::Player* self = theGame->self()) seed = self->getStartLocation();
  // Extras add up per tile: two calls of 1 at the same tile leave 2 there, while a call at another
  // tile opens a separate entry. The request's own seed field is left unchanged.
  request->extraCounts[seed] += count;
  nextReplanFrame_ = 0;
  slots.forgetCachedFrames();
}

void BuildPlanner::requestResearch(BWAPI::TechType tech, int priority) {
  if (tech == BWAPI::TechTypes::None || tech == BWAPI::TechTypes::Unknown) return;
  // Entries are appended without a duplicate check; during planning, dropScheduledWork and
  // scheduledTechs keep a tech from getting two tasks in one replan.
  tiers_[priority].research.push_back({tech, BWAPI::UpgradeTypes::None, 1});
  nextReplanFrame_ = 0;
}

void BuildPlanner::requestUpgrade(int level, BWAPI::UpgradeType upgrade, int priority) {
  if (upgrade == BWAPI::UpgradeTypes::None || upgrade == BWAPI::UpgradeTypes::Unknown) return;
  // A replan may plan one level per free upgrader slot, counting the levels already scheduled in
  // scheduledUpgradeLevels against the entry's level.
  tiers_[priority].research.push_back({BWAPI::TechTypes::None, upgrade, level});
  nextReplanFrame_ = 0;
}

// --- Counts --------------------------------------------------------------------------------

int BuildPlanner::countWithPending(BWAPI::UnitType type) const {
  // Outside a replan, every call goes straight to the dispatcher. During a replan, the first
  // answer for each type is memoized in liveCounts, which replan clears both before and after.
  if (!replanning) return dispatcher->countWithPending(type);
  auto [it, inserted] = liveCounts.try_emplace(type, 0);
  if (inserted) it->second = dispatcher->countWithPending(type);
  return it->second;
}

int& BuildPlanner::snapshotCount(BWAPI::UnitType type) {
  // Returns a reference so scheduleCategory can raise the count in place for each task it plans;
  // the snapshot lasts until the next replan clears it.
  auto [it, inserted] = countSnapshot.try_emplace(type, 0);
  if (inserted) it->second = countWithPending(type);
  return it->second;
}

int BuildPlanner::remainingCount(const BuildRequest& request, int count) const {
  int remaining = 0;
  // A total of 0 contributes nothing, so a request that has only extras ignores how many units
  // exist.
  if (request.wantedTotal != 0) {
    if (count == -1) count = countWithPending(request.type);
    // Example: a total of 4 with 3 counted and extras {tileA: 1, tileB: 2} gives max(4-3, 0)+1+2 =
    // 4; with 6 counted it gives 0+3 = 3.
    remaining = std::max(request.wantedTotal - count, 0);
  }
  for (const auto& [tile, extra] : request.extraCounts) remaining += extra;
  return remaining;
}

int BuildPlanner::plannedCount(BWAPI::UnitType type) const {
  int count = countWithPending(type);
  const BWAPI::UnitType producer = producerOf(type);
  // Tiers iterate in ascending priority, and each request adds only what it wants beyond the
  // running count, so totals at different priorities overlap rather than sum. Example: with 2
  // existing and totals of 5 and 3, the count goes 2+3 = 5, and the total of 3 then adds 0.
  for (const auto& [priority, tier] : tiers_) {
    auto group = tier.units.find(producer);
    if (group == tier.units.end()) continue;
    auto request = group->second.find(type);
    if (request != group->second.end()) count += remainingCount(request->second, count);
  }
  // The recursion ends at Hive, which takes neither branch; a Hatchery's count therefore includes
  // planned Lairs and, through them, Hives.
  if (type == BWAPI::UnitTypes::Zerg_Hatchery)
    count += plannedCount(BWAPI::UnitTypes::Zerg_Lair);
  else if (type == BWAPI::UnitTypes::Zerg_Lair)
    count += plannedCount(BWAPI::UnitTypes::Zerg_Hive);
  return count;
}

BWAPI::TilePosition BuildPlanner::takeSeedTile(BuildRequest& request, BWAPI::TilePosition tile) {
  if (request.extraCounts.empty()) return request.seed;
  // With tile None, the lowest-ordered extra tile is the one used up.
  auto entry = tile == BWAPI::TilePositions::None ? request.extraCounts.begin()
                                                  : request.extraCounts.find(tile);
  // A requested tile that has no extra entry is returned as given, and nothing is used up.
  if (entry == request.extraCounts.end()) return tile;
  tile = entry->first;
  // Decrementing to 0 removes the tile, so a used-up tile no longer counts toward remainingCount
  // or keeps the map from being empty.
  if (--entry->second <= 0) request.extraCounts.erase(entry);
  return tile;
}

// Also a tech the player has or is researching that the tech manager never planned (one that
// needs no research, one researched before the request): planned, it would be handed to the
// tech manager, which never starts what the host refuses, and its price counted as spent.
bool BuildPlanner::techPaidFor(BWAPI::TechType tech) const {
  const BWAPI::Player* self = theGame->self();
  if (self && (self->hasResearched(tech) || self->isResearching(tech))) return true;
  // A tech queued with the tech manager counts as paid for even before the host reports its
  // research under way.
  return techManager && techManager->plannedTechs().count(tech) > 0;
}

int BuildPlanner::plannedLevel(BWAPI::UpgradeType upgrade) const {
  // Without an upgrade manager, every upgrade counts as level 0 planned, so entries asking for
  // level 1 or more are never pruned as met.
  return upgradeManager ? upgradeManager->plannedLevel(upgrade) : 0;
}

void BuildPlanner::pruneTier(PriorityTier& tier) {
  // A tech entry is met once paid for, and an upgrade entry once the planned level reaches its
  // level. Example: an entry for level 2 is dropped when the planned level is 2 and kept when it
  // is 1.
  tier.research.remove_if([this](const ResearchRequest& entry) {
    if (entry.tech != BWAPI::TechTypes::None) return techPaidFor(entry.tech);
    return entry.level <= plannedLevel(entry.upgrade);
  });
  for (auto group = tier.units.begin(); group != tier.units.end();) {
    // The count used here is the live one (-1), not the replan snapshot, so planned but unstarted
    // tasks never satisfy a request.
    std::erase_if(group->second,
                  [this](const auto& entry) { return remainingCount(entry.second, -1) == 0; });
    // Empty groups are removed so the tier itself can become empty and be erased by the next
    // replan.
    group = group->second.empty() ? tier.units.erase(group) : std::next(group);
  }
}

// --- Replan --------------------------------------------------------------------------------

void BuildPlanner::replan() {
  // The schedule is cleared before the slots are rebuilt, because its tasks point at slots of the
  // previous plan.
  schedule_.clear();
  slots.rebuild();
  countSnapshot.clear();
  liveCounts.clear();
  // From here on countWithPending memoizes, so every tier of this replan sees the same dispatcher
  // counts.
  replanning = true;

  // Tiers left empty by the last replan's pruning are dropped before planning starts.
  std::erase_if(tiers_, [](const auto& entry) {
    return entry.second.research.empty() && entry.second.units.empty();
  });
  if (!tiers_.empty()) {
    takenSlots.clear();
    scheduledTechs.clear();
    scheduledUpgradeLevels.clear();
    textLineY = kFirstReplanLineY;
    // Prerequisites go into the tier being planned, so no tier is added meanwhile.
    for (auto tier = tiers_.rbegin(); tier != tiers_.rend(); ++tier)
      planTier(tier->first, tier->second);
    debugLine("unit-limited");
  }

  replanning = false;
  // Its entries are never read outside a replan, so clearing here only frees them.
  liveCounts.clear();
  // The walk reserves each task at the frame its own supply allows.
  slots.setScheduledSupply(0);
}

void BuildPlanner::planTier(int priority, PriorityTier& tier) {
  // Research is planned first, so within a tier a slot that both research and units could use goes
  // to research.
  planResearch(priority, tier);
  planUnits(priority, tier);
  // Pruning runs after planning, so requests met only by this replan's tasks stay until those
  // tasks actually start.
  pruneTier(tier);
}

std::vector<BuilderSlot*> BuildPlanner::freeSlotsOf(const std::set<BWAPI::UnitType>& types) const {
  std::vector<BuilderSlot*> found;
  // Each type's slots are checked against takenSlots, so a slot already given a task by a higher
  // tier or an earlier category is not offered again.
  for (BWAPI::UnitType type : types)
    for (BuilderSlot* slot : slots.slotsOfType(type))
      if (!takenSlots.count(slot)) found.push_back(slot);
  // The order of the slot set.
  std::sort(found.begin(), found.end(), std::less<BuilderSlot*>());
  return found;
}

void BuildPlanner::dropScheduledWork(std::list<ResearchRequest>& work) const {
  work.remove_if([this](const ResearchRequest& entry) {
    if (entry.tech != BWAPI::TechTypes::None)
      return techPaidFor(entry.tech) || scheduledTechs.count(entry.tech) > 0;
    auto scheduled = scheduledUpgradeLevels.find(entry.upgrade);
    const int levels = scheduled == scheduledUpgradeLevels.end() ? 0 : scheduled->second;
    // Example: an entry for level 3 with planned level 1 and one level scheduled gives 3 <= 2,
    // which fails, so the entry stays and may get another slot; after a second level is scheduled,
    // it is dropped.
    return entry.level <= plannedLevel(entry.upgrade) + levels;
  });
}

void BuildPlanner::planResearch(int priority, PriorityTier& tier) {
  // Planning works on a copy: picked entries are erased from work only, and the tier's own entries
  // stay until pruneTier finds them met.
  std::list<ResearchRequest> work = tier.research;
  // What is paid for already is neither planned again nor given prerequisites.
  dropScheduledWork(work);
  if (work.empty()) return;

  std::set<BWAPI::UnitType> needed;
  for (const ResearchRequest& entry : work)
    needed.insert(entry.tech != BWAPI::TechTypes::None ? entry.tech.whatResearches()
                                                       : entry.upgrade.whatUpgrades());
  std::vector<BuilderSlot*> candidates = freeSlotsOf(needed);
  std::set<int> frames;
  // Only the distinct free frames of the candidate slots matter; a slot that is never free adds no
  // frame.
  for (BuilderSlot* slot : candidates) {
    const int free = slots.slotFreeFrame(*slot);
    if (free > kNever) frames.insert(free);
  }

  // Prerequisites are requested for every entry still open, before any entry is placed.
  if (autoPrerequisites)
    for (const ResearchRequest& entry : work) requestResearchPrerequisites(entry, priority);

  // Frames ascend, so each slot is tried first at the earliest frame at which any of its peers
  // becomes free.
  for (int frame : frames) {
    // Slots taken at an earlier frame leave the list before the next frame is tried.
    std::erase_if(candidates, [this](BuilderSlot* slot) { return takenSlots.count(slot) > 0; });
    for (BuilderSlot* slot : candidates) {
      // This is repeated before each slot, because a pick may have satisfied a duplicate entry or
      // a higher level.
      dropScheduledWork(work);
      if (work.empty()) return;
      // Entries are tried in request order; the first one the slot can start at this frame wins.
      const auto [tech, upgrade] = pickResearchCandidate(
          slots.techsStartableBy(*slot, frame), slots.upgradesStartableBy(*slot, frame), work);
      if (tech == BWAPI::TechTypes::None && upgrade == BWAPI::UpgradeTypes::None) continue;
      takenSlots.insert(slot);
      if (tech != BWAPI::TechTypes::None)
        scheduledTechs.insert(tech);
      else
        ++scheduledUpgradeLevels[upgrade];
      // The task's frame is the candidate frame being tried, which may be later than this slot's
      // own free frame.
      schedule_.push_back({BWAPI::UnitTypes::None, tech, upgrade, slot, priority, frame});
    }
  }
}

std::pair<BWAPI::TechType, BWAPI::UpgradeType> BuildPlanner::pickResearchCandidate(
    const std::set<BWAPI::TechType>& allowedTechs,
    const std::set<BWAPI::UpgradeType>& allowedUpgrades, std::list<ResearchRequest>& work) {
  for (auto entry = work.begin(); entry != work.end(); ++entry) {
    const bool fits = entry->tech != BWAPI::TechTypes::None
                          ? allowedTechs.count(entry->tech) > 0
                          : allowedUpgrades.count(entry->upgrade) > 0;
    if (!fits) continue;
    std::pair<BWAPI::TechType, BWAPI::UpgradeType> picked{entry->tech, entry->upgrade};
    // Only the first fitting entry is removed; duplicates behind it remain for dropScheduledWork
    // to clear.
    work.erase(entry);
    return picked;
  }
  return {BWAPI::TechTypes::None, BWAPI::UpgradeTypes::None};
}

void BuildPlanner::planUnits(int priority, PriorityTier& tier) {
  Category buildings, terranUnits, others;
  // Prerequisites requested here land in this tier; those after the current request are
  // placed in this pass, the others wait for the next replan.
  for (auto& [producer, group] : tier.units) {
    for (auto& [type, request] : group) {
      // Buildings are scheduled first, then the listed Terran units, then everything else, so the
      // three categories claim free slots in that order.
      Category& category = type.isBuilding()            ? buildings
                           : isSeparateTerranUnit(type) ? terranUnits
                                                        : others;
      category[producer][type] = &request;
      if (autoPrerequisites) requestUnitPrerequisites(request, priority);
    }
  }
  scheduleCategory(priority, buildings);
  scheduleCategory(priority, terranUnits);
  scheduleCategory(priority, others);
}

void BuildPlanner::scheduleCategory(int priority, Category& category) {
  for (auto group = category.begin(); group != category.end();) {
    // Requests already met by live counts are dropped from the category only, not from the tier.
    std::erase_if(group->second,
                  [this](const auto& entry) { return remainingCount(*entry.second, -1) == 0; });
    group = group->second.empty() ? category.erase(group) : std::next(group);
  }
  if (category.empty()) return;

  // Free slots of the category's producer types, the latest free first. A slot that can
  // never produce is left out: it could start nothing.
  std::set<BWAPI::UnitType> producers;
  for (const auto& [producer, group] : category) producers.insert(producer);
  std::vector<BuilderSlot*> free = freeSlotsOf(producers);
  std::erase_if(free, [this](BuilderSlot* slot) { return slots.slotFreeFrame(*slot) == kNever; });
  std::stable_sort(free.begin(), free.end(), [this](BuilderSlot* a, BuilderSlot* b) {
    return slots.slotFreeFrame(*a) > slots.slotFreeFrame(*b);
  });

  // Planning starts at the current frame even when no slot reports a ready frame, then continues
  // at each ready frame of the free slots.
  std::set<int> frames{now()};
  addReadyFrames(frames, free, category);

  UnitCandidates candidates;
  for (const auto& [producer, group] : category)
    for (const auto& [type, request] : group) {
      // Remaining is measured against the snapshot, so units planned by a higher tier already
      // lower what this tier wants. Example: total 4, 1 existing and 2 planned above give a
      // snapshot of 3 and a remaining of 1.
      const int remaining = remainingCount(*request, snapshotCount(type));
      if (remaining > 0) candidates.push_back({type, remaining});
    }

  // Frames are added while the loop runs (a set keeps its iterators), only later ones.
  for (auto at = frames.begin(); at != frames.end(); ++at) {
    const int frame = *at;
    std::erase_if(free, [this](BuilderSlot* slot) { return takenSlots.count(slot) > 0; });
    for (BuilderSlot* slot : free) {
      // Once every candidate is used up, the category is done for all later frames too.
      if (candidates.empty()) return;
      const BWAPI::UnitType pick = pickCandidate(
          candidates, [&](BWAPI::UnitType type) { return slots.canStartUnit(*slot, type, frame); });
      if (pick == BWAPI::UnitTypes::None) continue;
      // Raising the snapshot lets later categories and tiers see this task in their remaining
      // counts.
      ++snapshotCount(pick);
      takenSlots.insert(slot);
      schedule_.push_back(
          {pick, BWAPI::TechTypes::None, BWAPI::UpgradeTypes::None, slot, priority, frame});
      // Only types that take supply move the scheduled supply and add new frames.
      const int supply = ProducerSlots::supplyTakenBy(pick);
      if (supply > 0) {
        // The supply it takes is no longer there for the tasks placed after it, whose
        // products may now be ready only later.
        slots.setScheduledSupply(slots.scheduledSupply() + supply);
        addReadyFrames(frames, free, category);
      }
    }
  }
}

void BuildPlanner::addReadyFrames(std::set<int>& frames, const std::vector<BuilderSlot*>& free,
                                  const Category& category) {
  // Taken slots are skipped, because they will not receive another task in this replan.
  for (BuilderSlot* slot : free) {
    if (takenSlots.count(slot)) continue;
    // at() throws when a slot's type has no group; free is built only from this category's
    // producer types.
    for (const auto& [type, request] : category.at(slot->type())) {
      const int ready = slots.productionReadyFrame(*slot, type);
      if (ready > kNever) frames.insert(ready);
    }
  }
}

BWAPI::UnitType BuildPlanner::pickUnitCandidate(UnitCandidates& candidates,
                                                const std::set<BWAPI::UnitType>& allowed) {
  // Applies the same pick rule as the replan, with a fixed allowed set in place of a per-slot
  // test.
  return pickCandidate(candidates,
                       [&allowed](BWAPI::UnitType type) { return allowed.count(type) > 0; });
}

// --- Prerequisites -------------------------------------------------------------------------

void BuildPlanner::requestPrerequisite(BWAPI::UnitType type, int priority) {
  // Only a type with nothing existing, pending or requested at any tier gets a total of 1, so each
  // missing type is requested at most once, however many requests need it.
  if (isNoType(type) || plannedCount(type) != 0) return;
  // A total rather than an extra, so once one unit exists the request wants nothing more and is
  // pruned.
  requestTotal(1, type, priority, BWAPI::TilePositions::None);
}

void BuildPlanner::requestResearchPrerequisites(const ResearchRequest& entry, int priority) {
  const BWAPI::Player* self = theGame->self();
  if (!self) return;
  // Gas in hand is gas gathered less gas counted as spent; a price above it asks for a refinery,
  // which is skipped once any refinery is planned.
  const int gasInHand = self->gatheredGas() - gasSpent_;
  const BWAPI::UnitType refinery = self->getRace().getRefinery();
  if (entry.tech != BWAPI::TechTypes::None) {
    requestPrerequisite(entry.tech.whatResearches(), priority);
    if (gasInHand < entry.tech.gasPrice()) requestPrerequisite(refinery, priority);
    return;
  }
  const BWAPI::UpgradeType upgrade = entry.upgrade;
  requestPrerequisite(upgrade.whatUpgrades(), priority);
  // The gas of the level the player has, not of the next one.
  const int ownLevel = self->getUpgradeLevel(upgrade);
  if (gasInHand < upgrade.gasPriceBase() + (ownLevel - 1) * upgrade.gasPriceFactor())
    requestPrerequisite(refinery, priority);
  // Levels above 1 also need the race's higher building; an unlisted race gives None, which
  // requestPrerequisite ignores.
  if (entry.level > 1) requestPrerequisite(higherLevelBuilding(upgrade.getRace()), priority);
}

void BuildPlanner::requestUnitPrerequisites(const BuildRequest& request, int priority) {
  const BWAPI::Player* self = theGame->self();
  if (!self) return;
  const BWAPI::UnitType type = request.type;
  for (const auto& [required, count] : type.requiredUnits()) {
    (void)count;  // one is requested whatever the count
    // Larva is never requested as a prerequisite; every other required type gets one request.
    if (required != BWAPI::UnitTypes::Zerg_Larva) requestPrerequisite(required, priority);
  }
  if (self->gatheredGas() - gasSpent_ < type.gasPrice() && !isLarvaOrEgg(type))
    requestPrerequisite(self->getRace().getRefinery(), priority);
}

// --- The walk ------------------------------------------------------------------------------

void BuildPlanner::takeConstructionRequests() {
  ConstructionManager* construction = dispatcher->construction();
  if (!construction) return;
  // Each returned request falls into one of three cases: lost unfinished, a new need that was not
  // given up, or a building given up.
  for (const ConstructionRequest& wanted : construction->takeRequests()) {
    if (wanted.lost) {
      // Its job builds it again: the host takes the price once more.
      mineralsSpent_ += wanted.type.mineralPrice();
      gasSpent_ += wanted.type.gasPrice();
      continue;
    }
    // Neither lost nor given up: a new need, such as power for a building, requested as one extra
    // at its seed and priority.
    if (!wanted.givenUp) {
      requestExtra(1, wanted.type, wanted.priority, wanted.seed);
      continue;
    }
    // Never placed, so never paid for: the price counted at its start comes back.
    if (!wanted.paid) {
      mineralsSpent_ -= wanted.type.mineralPrice();
      gasSpent_ -= wanted.type.gasPrice();
    }
    // A total at that priority wants it again by itself, the count having fallen.
    const BuildRequest* request =
        findRequest(wanted.priority, producerOf(wanted.type), wanted.type);
    // With no request at that priority, or one holding only extras, nothing would rebuild it, so
    // one extra is added; a nonzero total rebuilds it through the fallen count.
    if (!request || request->wantedTotal == 0)
      requestExtra(1, wanted.type, wanted.priority, wanted.seed);
  }
}

void BuildPlanner::update() {
  // Taken first so that construction needs join this update's replan: requestExtra resets the
  // replan frame to 0.
  takeConstructionRequests();
  const int frame = now();
  if (frame >= nextReplanFrame_) {
    replan();
    // Also over the replan's own prerequisite requests.
    nextReplanFrame_ = frame + kReplanIntervalFrames;
  }

  // The timeline starts empty on every update, so its reservations reflect only the tasks walked
  // so far in this update, in schedule order.
  timeline_.clear();
  takenSlots.clear();
  textLineY = kFirstUpdateLineY;
  debugLine("time=%d", frame);
  for (auto task = schedule_.begin(); task != schedule_.end();) {
    auto next = std::next(task);
    // next is saved before erasing, since erasing a std::list element invalidates only that
    // element's iterator.
    if (walkTask(*task, frame)) schedule_.erase(task);
    task = next;
  }
}

int BuildPlanner::priceTestFrame(const ScheduledTask& task) const {
  // Example: a task planned for frame 100 and walked at frame 150 is priced at 150+264 = 414 on a
  // worker slot, and at 150 on any other slot.
  const int start = std::max(task.frame, now());
  return task.builder && task.builder->type().isWorker() ? start + kWorkerTravelFrames : start;
}

bool BuildPlanner::walkTask(const ScheduledTask& task, int frame) {
  const std::string& name = task.type != BWAPI::UnitTypes::None   ? task.type.getName()
                            : task.tech != BWAPI::TechTypes::None ? task.tech.getName()
                                                                  : task.upgrade.getName();
  if (task.frame < frame)
    debugLine("%s as soon as possible", name.c_str());
  else
    debugLine("%s at %d", name.c_str(), task.frame);

  // A task that is not yet due still reserves its price, so tasks earlier in the schedule keep
  // money away from later ones.
  const bool due = task.frame <= frame;
  const int testFrame = priceTestFrame(task);
  if (task.type != BWAPI::UnitTypes::None) {
    // A due unit that fails the price test stays and reserves instead. A start the dispatcher
    // refuses still leaves the schedule, and its request is planned again.
    if (due && isAffordableAt(testFrame, task.type.mineralPrice(), task.type.gasPrice())) {
      startUnit(task);
      return true;
    }
    reserveUnit(task.builder, task.type);
    return false;
  }
  // Research or a level paid for since the replan is not paid again.
  if (!researchTaskWanted(task)) return true;
  if (task.tech != BWAPI::TechTypes::None) {
    if (due && isAffordableAt(testFrame, task.tech.mineralPrice(), task.tech.gasPrice())) {
      startResearch(task);
      return true;
    }
    reserveTech(task.builder, task.tech);
    return false;
  }
  if (due && isUpgradeAffordableAt(task.upgrade, testFrame)) {
    startUpgrade(task);
    return true;
  }
  reserveUpgrade(task.builder, task.upgrade);
  return false;
}

bool BuildPlanner::researchTaskWanted(const ScheduledTask& task) const {
  // A tier that no longer exists was pruned or erased, so its task is no longer wanted.
  auto tier = tiers_.find(task.priority);
  if (tier == tiers_.end()) return false;
  if (task.tech != BWAPI::TechTypes::None) {
    if (techPaidFor(task.tech)) return false;
    return std::any_of(tier->second.research.begin(), tier->second.research.end(),
                       [&](const ResearchRequest& entry) { return entry.tech == task.tech; });
  }
  const int planned = plannedLevel(task.upgrade);
  // The task is kept only while some upgrade entry asks for a level above the manager's planned
  // level.
  return std::any_of(tier->second.research.begin(), tier->second.research.end(),
                     [&](const ResearchRequest& entry) {
                       return entry.tech == BWAPI::TechTypes::None &&
                              entry.upgrade == task.upgrade && entry.level > planned;
                     });
}

BuildRequest* BuildPlanner::findRequest(int priority, BWAPI::UnitType producer,
                                        BWAPI::UnitType type) {
  auto tier = tiers_.find(priority);
  if (tier == tiers_.end()) return nullptr;
  auto group = tier->second.units.find(producer);
  if (group == tier->second.units.end()) return nullptr;
  auto request = group->second.find(type);
  return request == group->second.end() ? nullptr : &request->second;
}

void BuildPlanner::startUnit(const ScheduledTask& task) {
  // Without a slot, the producer group is found by producerOf, and there is no producer unit to
  // check for an addon.
  BWAPI::Unit* producer = task.builder ? task.builder->unit : nullptr;
  const BWAPI::UnitType producerType = task.builder ? task.builder->type() : producerOf(task.type);
  BuildRequest* request = findRequest(task.priority, producerType, task.type);
  // Copied before takeSeedTile uses up an extra, so a refused dispatch can restore the counts
  // exactly.
  const std::map<BWAPI::TilePosition, int> extrasBefore =
      request ? request->extraCounts : std::map<BWAPI::TilePosition, int>{};
  const BWAPI::TilePosition tile =
      request ? takeSeedTile(*request, BWAPI::TilePositions::None) : BWAPI::TilePositions::None;
  const bool withoutAddon = !(producer && producer->getAddon());
  if (!dispatcher->dispatch(task.type, withoutAddon, tile, task.priority)) {
    // Refused: nothing is spent and the request keeps what it wanted.
    if (request) request->extraCounts = extrasBefore;
    return;
  }
  if (debug) theGame->printf("Build %s", task.type.getName().c_str());
  noteStarted(task, task.type.mineralPrice(), task.type.gasPrice());
}

void BuildPlanner::startResearch(const ScheduledTask& task) {
  // A missing tech manager or a refused queue spends nothing and marks nothing busy; while the
  // tier entry stays, a later replan plans the tech again.
  if (!techManager || !techManager->queueResearch(task.tech)) return;
  if (debug) theGame->printf("Research %s", task.tech.getName().c_str());
  noteStarted(task, task.tech.mineralPrice(), task.tech.gasPrice());
}

void BuildPlanner::startUpgrade(const ScheduledTask& task) {
  if (!upgradeManager) return;
  // The price of the level about to be queued: the one isUpgradeAffordableAt tested.
  const int level = plannedLevel(task.upgrade);
  if (!upgradeManager->queueUpgrade(task.upgrade)) return;
  if (debug) theGame->printf("Upgrade %s", task.upgrade.getName().c_str());
  noteStarted(task, upgradeMineralPrice(task.upgrade, level), upgradeGasPrice(task.upgrade, level));
}

void BuildPlanner::noteStarted(const ScheduledTask& task, int minerals, int gas) {
  // A task without a builder adds to the spent totals but marks no producer busy.
  if (task.builder) slots.markBusy(task.builder->unit, now() + kBusyAfterStartFrames);
  mineralsSpent_ += minerals;
  gasSpent_ += gas;
  // Counts and planned supply may have moved with the start.
  slots.forgetCachedFrames();
}

// --- The resource timeline -----------------------------------------------------------------

ResourceBalance BuildPlanner::balance() const {
  ResourceBalance balance;
  balance.nowFrame = now();
  if (const BWAPI::Player* self = theGame->self()) {
    // Money in hand is what the host reports as gathered less what this planner counted as spent,
    // not the player's current stock.
    balance.minerals = double(self->gatheredMinerals()) - mineralsSpent_;
    balance.gas = double(self->gatheredGas()) - gasSpent_;
  }
  if (workerManager) {
    // Without a worker manager, the rates stay as ResourceBalance initializes them.
    balance.mineralsPerFrame = workerManager->mineralRate;
    balance.gasPerFrame = workerManager->gasRate;
  }
  return balance;
}

bool BuildPlanner::isAffordableAt(int frame, int minerals, int gas) const {
  // The balance is rebuilt from the current frame and totals on every test.
  return timeline_.isAffordableAt(frame, minerals, gas, balance());
}

bool BuildPlanner::isUpgradeAffordableAt(BWAPI::UpgradeType upgrade, int frame) const {
  // Prices the level the manager has planned so far, the same level that startUpgrade charges and
  // reserveUpgrade reserves.
  const int level = plannedLevel(upgrade);
  return isAffordableAt(frame, upgradeMineralPrice(upgrade, level),
                        upgradeGasPrice(upgrade, level));
}

void BuildPlanner::reserveUnit(const BuilderSlot* slot, BWAPI::UnitType type) {
  // A unit's price is reserved at the frame its slot could produce it, or at the current frame
  // without a slot; a never-ready slot reserves nothing.
  const int frame = slot ? slots.productionReadyFrame(*slot, type) : now();
  if (frame == kNever) return;
  timeline_.reserve(frame, type.mineralPrice(), type.gasPrice());
}

void BuildPlanner::reserveTech(const BuilderSlot* slot, BWAPI::TechType tech) {
  // Research and upgrades reserve at the slot's free frame, since no production readiness applies
  // to them.
  const int frame = slot ? slots.slotFreeFrame(*slot) : now();
  if (frame == kNever) return;
  timeline_.reserve(frame, tech.mineralPrice(), tech.gasPrice());
}

void BuildPlanner::reserveUpgrade(const BuilderSlot* slot, BWAPI::UpgradeType upgrade) {
  const int frame = slot ? slots.slotFreeFrame(*slot) : now();
  if (frame == kNever) return;
  const int level = plannedLevel(upgrade);
  timeline_.reserve(frame, upgradeMineralPrice(upgrade, level), upgradeGasPrice(upgrade, level));
}

// --- Debug text ----------------------------------------------------------------------------

void BuildPlanner::debugLine(const char* format, ...) {
  if (!debug) return;
  char text[kTextBufferSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // The text goes through %s, so percent signs inside it are drawn as they are.
  theGame->drawTextScreen(kTextX, textLineY, "%s", text);
  // Each line moves the next one down, and both update and replan reset the starting y.
  textLineY += kTextLineHeight;
}
