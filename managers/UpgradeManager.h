#pragma once

#include <list>
#include <map>
#include <set>
#include <string>

#include "arbitrator/BidEngine.h"
#include "host/UnitType.h"
#include "host/UpgradeType.h"

class BuildSiteFinder;

// One level of an upgrade, queued or worked on. level counts from 1.
struct UpgradeItem {
  BWAPI::UpgradeType upgrade = BWAPI::UpgradeTypes::None;
  int level = 0;

  bool operator==(const UpgradeItem&) const = default;
};

// Researches upgrades level by level. Each upgrader building type (UpgradeType::whatUpgrades)
// has a queue of (upgrade, level) items; the planned level of an upgrade is the highest level
// queued so far (levels the player owned at the start are not counted). The manager bids 50
// every frame on every completed own building of a type with queued items (the ones it holds
// included, so a held building's 100 lasts only until the next update), gives an offered
// building the first item it can start (bid 100 from then on), lands it if it is lifted,
// cancels any other upgrade or research it is busy with, and orders the upgrade every frame
// until it is under way. When the player has the item's level, the building is released.
//
// A building lost before its level is reached puts its item back at the front of its queue;
// the planned level never goes down.
class UpgradeManager : public Arbitrator::UnitController {
public:
  // Bid on every completed building of an upgrader type with queued items.
  static constexpr double kUpgraderBid = 50.0;
  // Bid on a building that took an item, until the next update.
  static constexpr double kAcceptedUpgraderBid = 100.0;

  // Empty queues and holdings, every planned level 0, no site finder.
  explicit UpgradeManager(Arbitrator::BidEngine* arbitrator);
  UpgradeManager(const UpgradeManager&) = delete;
  UpgradeManager& operator=(const UpgradeManager&) = delete;

  // Where lifted buildings land; set before the first update (without one they stay up).
  void setSiteFinder(BuildSiteFinder* siteFinder);

  // Queues the next level (planned level + 1) at the back of the upgrader's queue and makes
  // it the planned level: every call queues one more level. Refused (false, nothing changes)
  // beyond the upgrade's maximum level, which also refuses None and Unknown.
  bool queueUpgrade(BWAPI::UpgradeType upgrade);
  // The highest level queued so far; 0 for an upgrade never queued.
  int plannedLevel(BWAPI::UpgradeType upgrade) const;

  // The building is gone or taken: a held building's item goes back to the front of its
  // queue unless the player has its level. The bid is not touched.
  void dropUnit(BWAPI::Unit* unit);

  // The queue of an upgrader type, front first (empty for a type with none).
  std::list<UpgradeItem> queueOf(BWAPI::UnitType upgraderType) const;
  // The item a held building works on; (None, 0) for a unit this manager does not hold.
  UpgradeItem itemOf(BWAPI::Unit* building) const;

  // Arbitrator::UnitController. The short name is the default, "Upg".
  void onOffer(std::set<BWAPI::Unit*> units) override;
  void onRevoke(BWAPI::Unit* unit, double bid) override;
  std::string getName() const override;
  void update() override;

private:
  bool take(BWAPI::Unit* building);
  bool isHeldElsewhere(BWAPI::UpgradeType upgrade) const;
  // One frame of a held building; false when its level is reached and it is let go.
  bool work(BWAPI::Unit* building, const UpgradeItem& item);

  Arbitrator::BidEngine* arbitrator;
  BuildSiteFinder* siteFinder = nullptr;
  std::map<BWAPI::UnitType, std::list<UpgradeItem>> queues;
  std::map<BWAPI::Unit*, UpgradeItem> upgrading;
  std::map<BWAPI::UpgradeType, int> plannedLevels;
};
