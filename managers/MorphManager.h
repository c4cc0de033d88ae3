#pragma once

#include <list>
#include <map>
#include <set>
#include <string>

#include "arbitrator/BidEngine.h"
#include "host/UnitType.h"

// Turns units into other units by morphing: a Larva into a Zerg unit, a Hatchery into a Lair,
// a Hydralisk into a Lurker. The source of a target type is the first type that builds it.
//
// Each source type has a queue of targets. The manager bids 50 on completed units of source
// types with queued targets, gives an offered unit the first target it can become (bid 100
// from then on), orders the morph every frame until the unit has the target type, and then
// releases it. A target that the player cannot afford yet keeps the targets behind it from
// taking the unit.
class MorphManager : public Arbitrator::UnitController {
public:
  static constexpr double kSourceBid = 50.0;
  static constexpr double kAcceptedSourceBid = 100.0;

  explicit MorphManager(Arbitrator::BidEngine* arbitrator);
  MorphManager(const MorphManager&) = delete;
  MorphManager& operator=(const MorphManager&) = delete;

  // Queues a target at the back of its source's queue. Refused (false, nothing changes) when
  // the source and the target differ in being a building.
  bool queueMorph(BWAPI::UnitType type);
  // Morphs into the type queued or under way; 0 for a type never queued.
  int pendingCount(BWAPI::UnitType type) const;
  // The target of a held unit; None for a unit this manager does not hold.
  BWAPI::UnitType currentProductOf(BWAPI::Unit* unit) const;
  // The unit was destroyed: its target goes back to the front of its source's queue.
  void dropUnit(BWAPI::Unit* unit);

  // The queue of a source type, front first (empty for a type with none).
  std::list<BWAPI::UnitType> queueOf(BWAPI::UnitType sourceType) const;

  // Arbitrator::UnitController. A unit revoked before its morph is over puts its target
  // back at the front of the queue.
  void onOffer(std::set<BWAPI::Unit*> units) override;
  void onRevoke(BWAPI::Unit* unit, double bid) override;
  std::string getName() const override;
  std::string getShortName() const override;
  void update() override;

private:
  bool take(BWAPI::Unit* unit);
  void requeue(BWAPI::UnitType target);

  Arbitrator::BidEngine* arbitrator;
  std::map<BWAPI::UnitType, std::list<BWAPI::UnitType>> queues;
  std::map<BWAPI::Unit*, BWAPI::UnitType> morphing;
  std::map<BWAPI::UnitType, int> pendingCounts;
};
