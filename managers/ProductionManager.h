#pragma once

#include <list>
#include <map>
#include <set>
#include <string>

#include "arbitrator/BidEngine.h"
#include "host/UnitType.h"

class BuildSiteFinder;

// A unit type waiting in its producer type's queue. withoutAddon: only a producer without
// an add-on may take it.
struct ProductionItem {
  BWAPI::UnitType type;
  bool withoutAddon = false;
};

// What a held producer is making: the item it took, when it was last ordered to train, and
// the unit in training once the host names it.
struct ProductionRecord {
  BWAPI::UnitType type;
  bool withoutAddon = false;
  int lastOrderFrame = -100;  // far enough back that the first order is never held back
  BWAPI::Unit* product = nullptr;
};

// Trains units in producer buildings. Each producer type has a queue of unit types; the
// manager bids 50 on idle completed producers of types with queued items, takes the first item
// an offered producer can make (bid 100 from then on), orders the training, and releases the
// producer when the product is complete. Lifted producers are landed first. A producer lost
// before its product is complete puts its item back at the front of its queue.
class ProductionManager : public Arbitrator::UnitController {
public:
  // Bids on producers with queued work, and on a producer that took an item.
  static constexpr double kProducerBid = 50.0;
  static constexpr double kAcceptedProducerBid = 100.0;
  // A train order is repeated only after this many latencies without a product.
  static constexpr int kOrderWaitLatencies = 2;

  ProductionManager(Arbitrator::BidEngine* arbitrator, BuildSiteFinder* siteFinder);
  ProductionManager(const ProductionManager&) = delete;
  ProductionManager& operator=(const ProductionManager&) = delete;

  // Queues a unit at the back of its producer type's queue. Refused (false, nothing changes)
  // for a type whose producer cannot produce, a building, and a Zerg type not made by an
  // Infested Command Center (those are morphs).
  bool queueUnit(BWAPI::UnitType type, bool withoutAddon);
  // Units of the type queued or in training; 0 for a type never queued.
  int pendingCount(BWAPI::UnitType type) const;
  // The type a held producer is making; None for a unit this manager does not hold.
  BWAPI::UnitType currentProductOf(BWAPI::Unit* unit) const;
  // The producer is gone or taken: its item goes back to the front of its queue. The bid is
  // not touched.
  void dropUnit(BWAPI::Unit* unit);

  // The queue of a producer type, front first (empty for a type with none).
  std::list<ProductionItem> queueOf(BWAPI::UnitType producerType) const;

  // Arbitrator::UnitController.
  void onOffer(std::set<BWAPI::Unit*> units) override;
  void onRevoke(BWAPI::Unit* unit, double bid) override;
  std::string getName() const override;
  std::string getShortName() const override;
  void update() override;

private:
  void placeBids();
  // One frame of a held producer; false when it is done and forgotten.
  bool work(BWAPI::Unit* producer, ProductionRecord& record);
  bool take(BWAPI::Unit* producer);

  Arbitrator::BidEngine* arbitrator;
  std::map<BWAPI::UnitType, std::list<ProductionItem>> queues;
  std::map<BWAPI::Unit*, ProductionRecord> producing;
  BuildSiteFinder* siteFinder;
  std::map<BWAPI::UnitType, int> pendingCounts;
};
