/*
 * Models each own unit, and each larva a Zerg depot is expected to make, as a slot, and answers
 * from which frame a slot, a unit type or the player's supply allows new work. rebuild fills the
 * slot vector whole and only then indexes pointers into it by type, since indexOf turns a slot's
 * address back into its position. slotFreeFrame, typeReadyFrame and ownSupplyFrame each store a
 * computed frame in a per-slot or per-type vector, and forgetCachedFrames clears all three at
 * once. The production, upgrade and startable-set queries combine these, take the latest frame,
 * and give -1 when any part is -1. Busy marks are kept by producer unit across rebuilds and feed
 * each free frame.
 */
#include "managers/ProducerSlots.h"

#include <algorithm>
#include <cassert>

#include "host/Game.h"
#include "host/Player.h"
#include "host/Unit.h"
#include "managers/BuildDispatcher.h"
#include "managers/SupplyPlanner.h"
#include "util/TheGame.h"

namespace {

// Marks an answer not yet computed in the caches.
constexpr int kNotCached = -2;
// Returned for an impossible start; counts() accepts only values above it, so kNotCached (-2) can
// never pass as a frame.
constexpr int kNever = -1;

int now() { return theGame->getFrameCount(); }

// Only these types get future-larva slots in rebuild.
bool isZergDepot(BWAPI::UnitType type) {
  return type == BWAPI::UnitTypes::Zerg_Hatchery || type == BWAPI::UnitTypes::Zerg_Lair ||
         type == BWAPI::UnitTypes::Zerg_Hive;
}

// Such a building, while unfinished, is held busy for an extra period in computeFreeFrame.
bool isProtossBuilding(BWAPI::UnitType type) {
  return type.getRace() == BWAPI::Races::Protoss && type.isBuilding();
}

// A frame that counts for F: possible, and not after F.
bool counts(int readyFrame, int frame) { return readyFrame > kNever && readyFrame <= frame; }

}  // namespace

BWAPI::UnitType BuilderSlot::type() const {
  // No unit marks a future larva, which is why rebuild files those slots under byType[Larva]
  // alongside real larvae.
  return unit ? unit->getType() : BWAPI::UnitTypes::Zerg_Larva;
}

const std::map<BWAPI::UnitType, std::set<BWAPI::UnitType>>& builderProducts() {
  // Built on the first call and shared by every later one.
  static const auto table = [] {
    std::map<BWAPI::UnitType, std::set<BWAPI::UnitType>> products;
    // Inverts whatBuilds: a type whose first builder is T is added to products[T].
    for (BWAPI::UnitType type : BWAPI::UnitTypes::allUnitTypes())
      products[type.whatBuilds().first].insert(type);
    return products;
  }();
  return table;
}

const std::map<BWAPI::UnitType, std::set<BWAPI::TechType>>& builderResearches() {
  static const auto table = [] {
    std::map<BWAPI::UnitType, std::set<BWAPI::TechType>> researches;
    for (BWAPI::TechType tech : BWAPI::TechTypes::allTechTypes())
      researches[tech.whatResearches()].insert(tech);
    return researches;
  }();
  return table;
}

const std::map<BWAPI::UnitType, std::set<BWAPI::UpgradeType>>& builderUpgrades() {
  static const auto table = [] {
    std::map<BWAPI::UnitType, std::set<BWAPI::UpgradeType>> upgrades;
    for (BWAPI::UpgradeType upgrade : BWAPI::UpgradeTypes::allUpgradeTypes())
      upgrades[upgrade.whatUpgrades()].insert(upgrade);
    return upgrades;
  }();
  return table;
}

// byType and the two per-type caches are sized to every type id, so any id indexes them;
// freeFrames stays empty until forgetCachedFrames sizes it to the slots.
ProducerSlots::ProducerSlots(const BuildDispatcher* dispatcher, const SupplyPlanner* supplyPlanner)
    : dispatcher(dispatcher),
      supplyPlanner(supplyPlanner),
      byType(BWAPI::UnitTypeIds::Count),
      typeReadyFrames(BWAPI::UnitTypeIds::Count, kNotCached),
      ownSupplyFrames(BWAPI::UnitTypeIds::Count, kNotCached) {}

void ProducerSlots::rebuild() {
  slots.clear();
  allSlots_.clear();
  for (auto& list : byType) list.clear();
  // The scheduled supply starts over with each set of slots.
  scheduledSupplyHalf = 0;

  const BWAPI::Player* self = theGame->self();
  if (self) {
    const int frame = now();
    for (BWAPI::Unit* unit : self->getUnits()) {
      slots.push_back({unit, 0});
      if (!isZergDepot(unit->getType())) continue;
      // Example at frame 1000, 334 frames apart: remaining 100 gives larvae at 1100, 1434, 1768
      // and 2102; remaining 0 gives only 1334, 1668 and 2002.
      const int remaining = unit->getRemainingTrainTime();
      if (remaining > 0) slots.push_back({nullptr, frame + remaining});
      for (int i = 1; i <= kFutureLarvae; ++i)
        slots.push_back({nullptr, frame + remaining + i * kLarvaIntervalFrames});
    }
  }
  // Pointers are taken only once the vector is complete.
  for (BuilderSlot& slot : slots) {
    allSlots_.insert(&slot);
    // A future larva's type() is Larva, so it is found together with the real larvae.
    byType[slot.type().getID()].push_back(&slot);
  }
  // Slot indexes now name different slots, so every cached answer and the freeFrames size must be
  // renewed.
  forgetCachedFrames();
}

const std::vector<BuilderSlot*>& ProducerSlots::slotsOfType(BWAPI::UnitType type) const {
  return byType[type.getID()];
}

int ProducerSlots::slotRemainingTime(const BuilderSlot& slot) const {
  // A passed larva frame reads as ready now: readyFrame 1100 at frame 1200 gives -100, clamped to
  // 0.
  const int remaining = slot.unit ? slot.unit->getRemainingBuildTime() : slot.readyFrame - now();
  return std::max(remaining, 0);
}

int ProducerSlots::slotFreeFrame(const BuilderSlot& slot) {
  // Runs before the lookup so an answer from an earlier frame is never returned.
  refreshCache();
  // The slot must be an element of slots itself, not a copy.
  const std::size_t index = indexOf(slot);
  if (freeFrames[index] == kNotCached) {
    // The result is stored after computing; computeFreeFrame may raise a busy mark but never
    // clears the caches, so index stays valid.
    const int free = computeFreeFrame(slot);
    freeFrames[index] = free;
  }
  return freeFrames[index];
}

int ProducerSlots::computeFreeFrame(const BuilderSlot& slot) {
  const int frame = now();
  BWAPI::Unit* unit = slot.unit;
  const BWAPI::UnitType type = slot.type();
  const bool unfinishedProtoss =
      unit && isProtossBuilding(type) && unit->getRemainingBuildTime() > 0;

  if (unit && !unit->isCompleted()) {
    // No answer taken so far depends on this mark: the unit's own free frame lies past it.
    if (unfinishedProtoss) raiseBusyMark(unit, frame + kUnfinishedProtossBusyFrames);
    // Completed units and units under construction go on to the frame sum; an unfinished add-on
    // does too.
    if (!unit->isBeingConstructed() && !type.isAddon()) return kNever;
  }

  int free = frame + slotRemainingTime(slot);
  if (unfinishedProtoss)
    free = std::max(free, frame + unit->getRemainingBuildTime() + kUnfinishedProtossBusyFrames);
  if (unit) {
    // busyUntil gives 0 without a mark, which never rises above the current frame.
    free = std::max({free, frame + unit->getRemainingTrainTime(),
                     frame + unit->getRemainingResearchTime(),
                     frame + unit->getRemainingUpgradeTime(), busyUntil(unit)});
    // An item handed to a manager but not yet begun.
    const BWAPI::UnitType product = dispatcher->currentProductOf(unit);
    if (product != BWAPI::UnitTypes::None && !unit->getBuildUnit() && !unit->isTraining() &&
        !unit->isMorphing())
      free = std::max(free, frame + product.buildTime());
  }
  return free;
}

int ProducerSlots::typeReadyFrame(BWAPI::UnitType type) {
  refreshCache();
  const int id = type.getID();
  if (typeReadyFrames[id] == kNotCached) {
    const int ready = computeTypeReadyFrame(type);
    typeReadyFrames[id] = ready;
  }
  return typeReadyFrames[id];
}

int ProducerSlots::computeTypeReadyFrame(BWAPI::UnitType type) {
  const BWAPI::Player* self = theGame->self();
  if (!self) return kNever;
  // A completed unit makes the type ready now, without looking at slots or supply.
  if (self->completedUnitCount(type) > 0) return now();
  // Larva is exempt because its future slots exist without any unit.
  if (type != BWAPI::UnitTypes::Zerg_Larva && self->allUnitCount(type) == 0) return kNever;

  int best = kNever;
  for (BuilderSlot* slot : slotsOfType(type)) {
    const int free = slotFreeFrame(*slot);
    // The earliest free frame among slots that are ever free; slots at -1 are skipped.
    if (free > kNever && (best == kNever || free < best)) best = free;
  }
  if (best == kNever) return kNever;

  // Example: supply used 18 and the type requires 4 make 22; with a total of 20 the answer comes
  // from the supply planner.
  const int supplyNeeded = self->supplyUsed() + type.supplyRequired();
  if (type.supplyRequired() > 0 && supplyNeeded > self->supplyTotal()) {
    // The supply's frame replaces the slot's.
    if (!supplyPlanner || supplyPlanner->plannedSupply() < supplyNeeded) return kNever;
    return supplyPlanner->supplyReadyFrame(supplyNeeded);
  }
  return best;
}

int ProducerSlots::ownSupplyFrame(BWAPI::UnitType type) {
  refreshCache();
  const int id = type.getID();
  if (ownSupplyFrames[id] == kNotCached) {
    const int ready = computeOwnSupplyFrame(type);
    ownSupplyFrames[id] = ready;
  }
  return ownSupplyFrames[id];
}

int ProducerSlots::supplyTakenBy(BWAPI::UnitType type) {
  // Example: a type requiring 1 that spawns two per egg takes 2.
  return type.supplyRequired() * (type.spawnsTwoPerEgg() ? 2 : 1);
}

void ProducerSlots::setScheduledSupply(int half) {
  // An unchanged value keeps the cache; only ownSupplyFrames reads scheduledSupplyHalf, so only it
  // is cleared.
  if (half == scheduledSupplyHalf) return;
  scheduledSupplyHalf = half;
  std::fill(ownSupplyFrames.begin(), ownSupplyFrames.end(), kNotCached);
}

int ProducerSlots::computeOwnSupplyFrame(BWAPI::UnitType type) {
  const int supply = supplyTakenBy(type);
  // A type that takes no supply is ready now whatever the supply.
  if (supply <= 0) return now();
  const BWAPI::Player* self = theGame->self();
  if (!self) return kNever;
  // Example: used 30, scheduled 4, type 2 make 36; a total of 36 answers now, a total of 34 asks
  // the planner.
  const int needed = self->supplyUsed() + scheduledSupplyHalf + supply;
  if (needed <= self->supplyTotal()) return now();
  // Beyond the cap no provider helps: the planned supply and the providers under construction
  // add up past it, but the host's total never does.
  if (needed > SupplyPlanner::kMaxSupplyHalf || !supplyPlanner ||
      supplyPlanner->plannedSupply() < needed)
    return kNever;
  return supplyPlanner->supplyReadyFrame(needed);
}

int ProducerSlots::productionReadyFrame(const BuilderSlot& slot, BWAPI::UnitType type) {
  const int ready = productionReadyFrameIfSupplied(slot, type);
  if (ready == kNever) return kNever;
  const int supplied = ownSupplyFrame(type);
  // Example: slot ready at 1200 and supply at 1500 give 1500.
  return supplied == kNever ? kNever : std::max(ready, supplied);
}

int ProducerSlots::productionReadyFrameIfSupplied(const BuilderSlot& slot, BWAPI::UnitType type) {
  int ready = slotFreeFrame(slot);
  if (ready == kNever) return kNever;
  for (const auto& [required, count] : type.requiredUnits()) {
    (void)count;  // one unit of each required type is enough to plan on
    const int requiredReady = typeReadyFrame(required);
    if (requiredReady == kNever) return kNever;
    ready = std::max(ready, requiredReady);
    // The add-on test needs the slot's own unit to carry one, so a future larva slot always fails
    // it.
    if (required.isAddon() && !(slot.unit && slot.unit->getAddon())) return kNever;
  }
  return ready;
}

int ProducerSlots::upgradeReadyFrame(const BuilderSlot& slot, BWAPI::UpgradeType upgrade) {
  int ready = slotFreeFrame(slot);
  if (ready == kNever) return kNever;
  const BWAPI::Player* self = theGame->self();
  // When nobody is upgrading it, only the slot's free frame matters.
  if (!self || !self->isUpgrading(upgrade)) return ready;
  // Every slot of the upgrading type busy with this very upgrade pushes the answer to its own free
  // frame.
  for (BuilderSlot* other : slotsOfType(upgrade.whatUpgrades()))
    if (other->unit && other->unit->isUpgrading() && other->unit->getUpgrade() == upgrade)
      ready = std::max(ready, slotFreeFrame(*other));
  return ready;
}

bool ProducerSlots::canStartUnit(const BuilderSlot& slot, BWAPI::UnitType type, int frame) {
  // The type's first builder must equal the slot's type exactly; a slot of another type is refused
  // before any frame is computed.
  return type.whatBuilds().first == slot.type() && counts(productionReadyFrame(slot, type), frame);
}

bool ProducerSlots::canStartTech(const BuilderSlot& slot, BWAPI::TechType tech, int frame) {
  const BWAPI::Player* self = theGame->self();
  // A tech the player is already researching is refused on every slot.
  return tech.whatResearches() == slot.type() && !(self && self->isResearching(tech)) &&
         counts(slotFreeFrame(slot), frame);
}

bool ProducerSlots::canStartUpgrade(const BuilderSlot& slot, BWAPI::UpgradeType upgrade,
                                    int frame) {
  return upgrade.whatUpgrades() == slot.type() && counts(upgradeReadyFrame(slot, upgrade), frame);
}

template <class ReadyFrame>
std::set<BWAPI::UnitType> ProducerSlots::productsReadyBy(const BuilderSlot& slot, int frame,
                                                         ReadyFrame readyFrame) {
  std::set<BWAPI::UnitType> startable;
  // A slot type that makes nothing yields an empty set.
  auto products = builderProducts().find(slot.type());
  if (products == builderProducts().end()) return startable;
  for (BWAPI::UnitType type : products->second)
    if (counts(readyFrame(type), frame)) startable.insert(type);
  return startable;
}

std::set<BWAPI::UnitType> ProducerSlots::unitsStartableBy(const BuilderSlot& slot, int frame) {
  // The lambda keeps slot by reference and is used only during this call.
  return productsReadyBy(slot, frame,
                         [&](BWAPI::UnitType type) { return productionReadyFrame(slot, type); });
}

std::set<BWAPI::UnitType> ProducerSlots::unitsStartableIfSupplied(const BuilderSlot& slot,
                                                                 int frame) {
  return productsReadyBy(slot, frame, [&](BWAPI::UnitType type) {
    return productionReadyFrameIfSupplied(slot, type);
  });
}

std::set<BWAPI::TechType> ProducerSlots::techsStartableBy(const BuilderSlot& slot, int frame) {
  std::set<BWAPI::TechType> startable;
  auto techs = builderResearches().find(slot.type());
  if (techs == builderResearches().end()) return startable;
  for (BWAPI::TechType tech : techs->second)
    if (canStartTech(slot, tech, frame)) startable.insert(tech);
  return startable;
}

std::set<BWAPI::UpgradeType> ProducerSlots::upgradesStartableBy(const BuilderSlot& slot,
                                                                int frame) {
  std::set<BWAPI::UpgradeType> startable;
  auto upgrades = builderUpgrades().find(slot.type());
  if (upgrades == builderUpgrades().end()) return startable;
  for (BWAPI::UpgradeType upgrade : upgrades->second)
    if (counts(upgradeReadyFrame(slot, upgrade), frame)) startable.insert(upgrade);
  return startable;
}

void ProducerSlots::markBusy(BWAPI::Unit* producer, int untilFrame) {
  // The caches are dropped only when the mark actually rose, as answers may read it through
  // computeFreeFrame.
  if (raiseBusyMark(producer, untilFrame)) forgetCachedFrames();
}

bool ProducerSlots::raiseBusyMark(BWAPI::Unit* producer, int untilFrame) {
  if (!producer) return false;
  // Example: with a mark of 1200, 1100 leaves it and returns false; 1300 raises it and returns
  // true.
  auto [mark, inserted] = builderBusyUntil.try_emplace(producer, untilFrame);
  if (inserted) return true;
  if (untilFrame <= mark->second) return false;
  mark->second = untilFrame;
  return true;
}

int ProducerSlots::busyUntil(BWAPI::Unit* producer) const {
  auto it = builderBusyUntil.find(producer);
  return it == builderBusyUntil.end() ? 0 : it->second;
}

void ProducerSlots::forgetCachedFrames() {
  cacheFrame = now();
  // assign also resizes freeFrames to the current slot count.
  freeFrames.assign(slots.size(), kNotCached);
  std::fill(typeReadyFrames.begin(), typeReadyFrames.end(), kNotCached);
  std::fill(ownSupplyFrames.begin(), ownSupplyFrames.end(), kNotCached);
}

void ProducerSlots::refreshCache() {
  if (cacheFrame != now()) forgetCachedFrames();
}

std::size_t ProducerSlots::indexOf(const BuilderSlot& slot) const {
  assert(!slots.empty() && &slot >= slots.data() && &slot < slots.data() + slots.size());
  // The slot's position follows from its address, as slots holds the records in one contiguous
  // block.
  return std::size_t(&slot - slots.data());
}
