#pragma once

#include <map>
#include <set>
#include <vector>

#include "host/TechType.h"
#include "host/UnitType.h"
#include "host/UpgradeType.h"

namespace BWAPI {
class Unit;
}
class BuildDispatcher;
class SupplyPlanner;

// A slot: one producer the planner may give one task per replan. Either an own unit, or a
// larva that a Zerg Hatchery, Lair or Hive is expected to have at readyFrame (no unit).
struct BuilderSlot {
  BWAPI::Unit* unit = nullptr;  // null for a future larva
  int readyFrame = 0;           // a future larva's expected frame; not used with a unit

  // The unit's type, or Zerg Larva for a future larva.
  BWAPI::UnitType type() const;
};

// What each producer type makes, researches and upgrades (the host's whatBuilds,
// whatResearches and whatUpgrades turned around). Filled once per process; None and Unknown
// are keys like any other type.
const std::map<BWAPI::UnitType, std::set<BWAPI::UnitType>>& builderProducts();
const std::map<BWAPI::UnitType, std::set<BWAPI::TechType>>& builderResearches();
const std::map<BWAPI::UnitType, std::set<BWAPI::UpgradeType>>& builderUpgrades();

// The planner's producer slots and the frames from which they can start work.
//
// Frames are host frames; -1 means never, and every caller treats it as impossible. A value
// "counts" for a frame F when it is above -1 and not after F.
//
// Busy marks: a producer is busy until a frame when the planner started a task on it, and an
// unfinished Protoss building for 72 frames past the last time its free frame was asked. The
// marks belong to the producer unit, survive rebuilds of the slots and live as long as this
// object: a new planner starts without any.
//
// The answers are remembered until the frame changes, the slots are rebuilt or
// forgetCachedFrames is called; call that when anything they read changes within a frame
// (a busy mark is set through markBusy, which does it; a request that may change the planned
// supply).
class ProducerSlots {
public:
  // Frames an unfinished Protoss building stays busy past the end of its construction.
  static constexpr int kUnfinishedProtossBusyFrames = 72;
  // Frames between the larvae a Zerg depot is expected to make.
  static constexpr int kLarvaIntervalFrames = 334;
  // Future larvae planned per depot after the one under way.
  static constexpr int kFutureLarvae = 3;

  // Neither pointer is owned; the supply planner may be null (a type short of supply is then
  // never ready).
  ProducerSlots(const BuildDispatcher* dispatcher, const SupplyPlanner* supplyPlanner);

  // Throws every slot away and makes one per own unit (host set order), plus the future
  // larvae of every own Zerg depot: at now + r when its remaining train time r is above 0,
  // and three more, 334 frames apart after that.
  void rebuild();
  // Every slot of the last rebuild, in creation order (which is also address order). The
  // pointers stay valid until the next rebuild.
  const std::set<BuilderSlot*>& allSlots() const { return allSlots_; }
  // The slots of a type, in creation order.
  const std::vector<BuilderSlot*>& slotsOfType(BWAPI::UnitType type) const;

  // Frames until the slot's unit is built, or until a future larva comes; not below 0.
  int slotRemainingTime(const BuilderSlot& slot) const;
  // The frame from which the slot is free for new work; -1 when its unit is unfinished and
  // not under construction (an add-on excepted). Sets the busy mark of an unfinished Protoss
  // building.
  int slotFreeFrame(const BuilderSlot& slot);
  // The frame from which a unit of the type is available: now with a completed one; else
  // the earliest free frame of a slot of the type, or, when the type needs supply the player
  // lacks, the frame the supply is expected. -1 when there is no unit of the type (a larva
  // excepted) or the supply is never expected.
  int typeReadyFrame(BWAPI::UnitType type);
  // The frame from which the slot can start the type: its free frame, the ready frame of
  // every required unit type and the frame from which the player has the type's own supply
  // (ownSupplyFrame); -1 when any of them is -1, or when an add-on is required and the slot's
  // unit has none.
  int productionReadyFrame(const BuilderSlot& slot, BWAPI::UnitType type);
  // The same but for the type's own supply: what the slot could start if supply were there.
  int productionReadyFrameIfSupplied(const BuilderSlot& slot, BWAPI::UnitType type);
  // The frame from which the player has the supply that a start of the type takes (both
  // units of an egg that spawns two) on top of the supply in use and the scheduled supply:
  // now when the supply total holds it; else, when the planned supply covers it, the frame
  // the providers under construction bring it; -1 when no provider covers it, none under
  // construction is enough yet, or it lies beyond the cap.
  int ownSupplyFrame(BWAPI::UnitType type);
  // The supply (half units) that the tasks placed so far in a replan will take; 0 after a
  // rebuild. The planner raises it with each unit task it places and clears it at the end.
  int scheduledSupply() const { return scheduledSupplyHalf; }
  void setScheduledSupply(int half);
  // The supply a start of the type takes: both units of an egg that spawns two.
  static int supplyTakenBy(BWAPI::UnitType type);
  // The slot's free frame, and while the player is upgrading it, no earlier than the free
  // frame of every slot busy with that upgrade.
  int upgradeReadyFrame(const BuilderSlot& slot, BWAPI::UpgradeType upgrade);

  // What the slot can start by the frame: products whose production ready frame counts;
  // techs its type researches that the player is not researching, when its free frame
  // counts; upgrades whose upgrade ready frame counts.
  std::set<BWAPI::UnitType> unitsStartableBy(const BuilderSlot& slot, int frame);
  // The products the slot could start by the frame if supply were there (the supply
  // planner's measure of what supply the slots could use).
  std::set<BWAPI::UnitType> unitsStartableIfSupplied(const BuilderSlot& slot, int frame);
  std::set<BWAPI::TechType> techsStartableBy(const BuilderSlot& slot, int frame);
  std::set<BWAPI::UpgradeType> upgradesStartableBy(const BuilderSlot& slot, int frame);
  // Single members of those sets, without building them.
  bool canStartUnit(const BuilderSlot& slot, BWAPI::UnitType type, int frame);
  bool canStartTech(const BuilderSlot& slot, BWAPI::TechType tech, int frame);
  bool canStartUpgrade(const BuilderSlot& slot, BWAPI::UpgradeType upgrade, int frame);

  // The producer is busy until the frame (a later mark is kept). Null is ignored.
  void markBusy(BWAPI::Unit* producer, int untilFrame);
  // The producer's busy mark; 0 when it has none.
  int busyUntil(BWAPI::Unit* producer) const;
  // Drops the remembered answers.
  void forgetCachedFrames();

private:
  // Drops the remembered answers when the frame has changed since they were taken.
  void refreshCache();
  int computeFreeFrame(const BuilderSlot& slot);
  // Keeps the later of the producer's mark and the frame; whether the mark changed.
  bool raiseBusyMark(BWAPI::Unit* producer, int untilFrame);
  int computeTypeReadyFrame(BWAPI::UnitType type);
  int computeOwnSupplyFrame(BWAPI::UnitType type);
  // The types of the slot's products whose ready frame (by the function) counts for the frame.
  template <class ReadyFrame>
  std::set<BWAPI::UnitType> productsReadyBy(const BuilderSlot& slot, int frame,
                                            ReadyFrame readyFrame);
  std::size_t indexOf(const BuilderSlot& slot) const;

  const BuildDispatcher* dispatcher;
  const SupplyPlanner* supplyPlanner;
  // Owns the slot records; built whole by rebuild, so the pointers to them stay put.
  std::vector<BuilderSlot> slots;
  std::set<BuilderSlot*> allSlots_;
  // Slots by unit type id.
  std::vector<std::vector<BuilderSlot*>> byType;
  std::map<BWAPI::Unit*, int> builderBusyUntil;
  int scheduledSupplyHalf = 0;

  int cacheFrame = -1;
  std::vector<int> freeFrames;       // by slot index
  std::vector<int> typeReadyFrames;  // by unit type id
  std::vector<int> ownSupplyFrames;  // by unit type id
};
