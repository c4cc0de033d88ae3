/*
 * Keeps a queue of unit types under the type that builds them and gives each item to one producer
 * unit the arbitrator grants. update first bids on idle completed producers of queued types; when
 * the arbitrator offers units, take claims the first item each can make and moves it into
 * producing. work then runs each frame on a held producer: it orders the training, follows the
 * product, and lets the producer go when the product completes. dropUnit, called on revoke, puts
 * an unfinished item back at its queue's front; pendingCounts rises when a unit is queued and
 * falls only on completion.
 */
#include "managers/ProductionManager.h"

#include "host/Game.h"
#include "host/Player.h"
#include "host/Unit.h"
#include "managers/CanProduceWith.h"
#include "managers/CommandLatency.h"
#include "managers/QueuedBuildings.h"
#include "util/TheGame.h"

namespace {

// The first of the whatBuilds pair is the producer type; its count is ignored.
BWAPI::UnitType producerTypeOf(BWAPI::UnitType type) { return type.whatBuilds().first; }

}  // namespace

ProductionManager::ProductionManager(Arbitrator::BidEngine* arbitrator, BuildSiteFinder* siteFinder)
    : arbitrator(arbitrator), siteFinder(siteFinder) {
  // Every type starts at zero so the counts can be raised and lowered freely.
  for (BWAPI::UnitType type : BWAPI::UnitTypes::allUnitTypes()) pendingCounts[type] = 0;
}

bool ProductionManager::queueUnit(BWAPI::UnitType type, bool withoutAddon) {
  const BWAPI::UnitType producer = producerTypeOf(type);
  if (!producer.canProduce() || type.isBuilding()) return false;
  if (type.getRace() == BWAPI::Races::Zerg &&
      producer != BWAPI::UnitTypes::Zerg_Infested_Command_Center)
    return false;
  queues[producer].push_back({type, withoutAddon});
  // Counted from queuing on; work lowers it when the product completes.
  ++pendingCounts[type];
  return true;
}

int ProductionManager::pendingCount(BWAPI::UnitType type) const {
  auto it = pendingCounts.find(type);
  return it == pendingCounts.end() ? 0 : it->second;
}

BWAPI::UnitType ProductionManager::currentProductOf(BWAPI::Unit* unit) const {
  auto it = producing.find(unit);
  return it == producing.end() ? BWAPI::UnitTypes::None : it->second.type;
}

void ProductionManager::dropUnit(BWAPI::Unit* unit) {
  auto it = producing.find(unit);
  if (it == producing.end()) return;
  // The record is read before erase destroys it.
  const ProductionRecord& record = it->second;
  // Back to the queue of the type that makes it, where any producer of that type finds it.
  queues[producerTypeOf(record.type)].push_front({record.type, record.withoutAddon});
  producing.erase(it);
}

std::list<ProductionItem> ProductionManager::queueOf(BWAPI::UnitType producerType) const {
  auto it = queues.find(producerType);
  // A copy is returned, so callers cannot change the queue.
  return it == queues.end() ? std::list<ProductionItem>{} : it->second;
}

void ProductionManager::onRevoke(BWAPI::Unit* unit, double) { dropUnit(unit); }

std::string ProductionManager::getName() const { return "Production Manager"; }

std::string ProductionManager::getShortName() const { return "Prod"; }

void ProductionManager::onOffer(std::set<BWAPI::Unit*> units) {
  for (BWAPI::Unit* unit : units) {
    // A refused unit is declined and its bid dropped; placeBids bids on it again on the next
    // update while its queue is not empty.
    if (take(unit)) continue;
    arbitrator->decline(this, unit, 0.0);
    arbitrator->removeBid(this, unit);
  }
}

bool ProductionManager::take(BWAPI::Unit* producer) {
  auto queue = queues.find(producer->getType());
  if (queue == queues.end()) return false;
  for (auto item = queue->second.begin(); item != queue->second.end(); ++item) {
    // Items stay in queue order, so the first item this producer can make wins, skipping those
    // kept for producers without an add-on.
    if (item->withoutAddon && producer->getAddon()) continue;
    if (!canProduceWith(producer, item->type)) continue;
    // When acceptance fails, no other item is tried for this producer.
    if (!arbitrator->accept(this, producer)) return false;
    arbitrator->setBid(this, producer, kAcceptedProducerBid);
    ProductionRecord& record = producing[producer];
    // Resets the record so a reused map entry carries no old product or order frame.
    record = ProductionRecord{};
    record.type = item->type;
    record.withoutAddon = item->withoutAddon;
    queue->second.erase(item);
    return true;
  }
  return false;
}

void ProductionManager::update() {
  placeBids();
  workHeldBuildings(producing, [this](BWAPI::Unit* producer, ProductionRecord& record) {
    return work(producer, record);
  });
}

void ProductionManager::placeBids() {
  const BWAPI::Player* self = theGame->self();
  if (!self) return;
  for (BWAPI::Unit* unit : self->getUnits()) {
    // Held producers are skipped, keeping the bid take set on them.
    if (!unit->isCompleted() || producing.count(unit)) continue;
    auto queue = queues.find(unit->getType());
    if (queue == queues.end() || queue->second.empty()) continue;
    arbitrator->setBid(this, unit, kProducerBid);
  }
}

bool ProductionManager::work(BWAPI::Unit* producer, ProductionRecord& record) {
  const int frame = theGame->getFrameCount();
  if (producer->isLifted()) {
    landLiftedBuilding(producer, siteFinder);
    // Returning true keeps the producer held while it lands.
    return true;
  }
  if (producer->isTraining() && producer->getBuildUnit()) record.product = producer->getBuildUnit();

  if (!record.product) {
    // Example: with a latency of 3 frames, an order at frame 500 is repeated no earlier than frame
    // 507; the initial -100 lets the first order go at once.
    if (frame > record.lastOrderFrame + kOrderWaitLatencies * commandLatencyFrames() &&
        theGame->canMake(producer, record.type)) {
      producer->train(record.type);
      record.lastOrderFrame = frame;
    }
    return true;
  }
  if (record.product->isCompleted()) {
    // A completed unit of another type is not this item's product; clearing it lets a new train
    // order follow.
    if (record.product->getType() != record.type) {
      record.product = nullptr;  // trained again after the wait
      return true;
    }
    arbitrator->removeBid(this, producer);
    --pendingCounts[record.type];
    // Returning false lets workHeldBuildings remove the record, freeing the producer.
    return false;
  }
  // A product of the wrong type still in training is cancelled.
  if (record.product->exists() && record.product->getType() != record.type) producer->cancelTrain();
  // With no training under way, the product is cleared so the next frame orders again.
  if (!producer->isTraining()) record.product = nullptr;
  return true;
}
