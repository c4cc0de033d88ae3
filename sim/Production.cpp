/*
 * Runs each producer's training queue, with the state kept on the units themselves: the queue, the
 * producer's buildUnit and remaining train frames, and the product's container. train charges the
 * price and queues the type. startNext makes the head's product as an incomplete unit, unless the
 * head is ammunition. advance counts the head down once a frame, and finish puts the product out
 * at an exit point near the producer, sends it to the rally point and starts the next head.
 * cancelTrain refunds an entry, and unitLost unlinks a product or a producer that dies so the
 * queue stays consistent.
 */
#include "sim/Production.h"

#include <cmath>

#include "sim/SimGame.h"
#include "sim/SimPlayer.h"
#include "sim/SimUnit.h"
#include "sim/Spells.h"
#include "sim/UnitBox.h"

namespace Sim {

using namespace BWAPI;

namespace {

constexpr int kCarrierInterceptors = 4;
constexpr int kCarrierInterceptorsUpgraded = 8;
constexpr int kReaverScarabs = 5;
constexpr int kReaverScarabsUpgraded = 10;
// Pixels from its producer's exit within which a product finds room.
constexpr int kRoomSearchPx = 128;

}  // namespace

bool Production::isAmmunition(UnitType type) {
  return type == UnitTypes::Protoss_Interceptor || type == UnitTypes::Protoss_Scarab;
}

// Queued entries count as well as held ones, so a Carrier holding 3 Interceptors with 2 more
// queued reports 5. Any unit that is not a Carrier reports its scarabCount.
int Production::ammunition(const SimUnit& unit) {
  int count = unit.type == UnitTypes::Protoss_Carrier ? unit.interceptorCount : unit.scarabCount;
  for (UnitType queued : unit.trainingQueue) count += isAmmunition(queued);
  return count;
}

// Any level of the capacity upgrade above 0 gives the larger capacity. Types other than Carrier
// and Reaver can hold nothing.
int Production::ammunitionCapacity(const SimUnit& unit) {
  if (unit.type == UnitTypes::Protoss_Carrier)
    return unit.owner->getUpgradeLevel(UpgradeTypes::Carrier_Capacity) > 0
               ? kCarrierInterceptorsUpgraded
               : kCarrierInterceptors;
  if (unit.type == UnitTypes::Protoss_Reaver)
    return unit.owner->getUpgradeLevel(UpgradeTypes::Reaver_Capacity) > 0 ? kReaverScarabsUpgraded
                                                                          : kReaverScarabs;
  return 0;
}

// Funds and queue length are not checked here. Only an entry that becomes the head at once is
// started here; later entries start from startNext when the head before them finishes.
void Production::train(SimUnit& producer, UnitType type) {
  producer.owner->mineralCount -= type.mineralPrice();
  producer.owner->gasCount -= type.gasPrice();
  producer.trainingQueue.push_back(type);
  if (producer.trainingQueue.size() == 1) startNext(producer);
}

void Production::startNext(SimUnit& producer) {
  // buildUnit is cleared first, so an empty queue or an ammunition head leaves no stale product
  // behind.
  producer.buildUnit = nullptr;
  if (producer.trainingQueue.empty()) {
    producer.remainingTrainFrames = 0;
    return;
  }
  UnitType type = producer.trainingQueue.front();
  producer.remainingTrainFrames = type.buildTime();
  // Ammunition has no unit: only the timer runs, and finish raises the count.
  if (isAmmunition(type)) return;
  SimUnit* product = game_.spawnAt(producer.owner, type, producer.getPosition(), &producer);
  // When spawnAt gives nothing, the head still counts down with no product, and finish then just
  // drops it from the queue.
  if (!product) return;
  product->completed = false;
  product->remainingBuildFrames = type.buildTime();
  product->order = Orders::Nothing;
  producer.buildUnit = product;
}

void Production::advance(SimUnit& producer) {
  // An unpowered or lifted producer pauses: neither its timer nor its product's build time moves.
  if (producer.trainingQueue.empty() || !producer.powered || producer.lifted) return;
  if (producer.remainingTrainFrames > 0) --producer.remainingTrainFrames;
  if (auto* product = static_cast<SimUnit*>(producer.buildUnit))
    product->remainingBuildFrames = producer.remainingTrainFrames;
  // A type whose build time is 0 finishes on the first advance after it starts.
  if (producer.remainingTrainFrames == 0) finish(producer);
}

void Production::finish(SimUnit& producer) {
  UnitType type = producer.trainingQueue.front();
  if (type == UnitTypes::Protoss_Interceptor) ++producer.interceptorCount;
  if (type == UnitTypes::Protoss_Scarab) ++producer.scarabCount;
  if (auto* product = static_cast<SimUnit*>(producer.buildUnit)) {
    Position exit = exitPoint(producer, type);
    product->x = exit.x;
    product->y = exit.y;
    product->container = nullptr;
    product->completed = true;
    product->remainingBuildFrames = 0;
    product->becomeIdle();
    // Spellcasters come out with a quarter of their maximum energy: with a maximum of 200 they
    // start at 50.
    product->energy = product->type.isSpellcaster() ? Spells::maxEnergy(*product) / 4 : 0;
    // Out where it has room, as near the exit as may be.
    exit = game_.crowd().freePlaceNear(*product, exit, kRoomSearchPx);
    product->x = exit.x;
    product->y = exit.y;
    game_.crowd().moved(*product);
    if (producer.rallyPosition != Positions::None && product->type.canMove()) {
      product->order = Orders::Move;
      product->targetPosition = producer.rallyPosition;
    }
  }
  // The head is erased only after its product has been placed; startNext then starts the new head.
  producer.trainingQueue.erase(producer.trainingQueue.begin());
  startNext(producer);
}

void Production::cancelTrain(SimUnit& producer, int slot) {
  if (producer.trainingQueue.empty()) return;
  // Negative slots other than -2 become huge indices and are refused by the bound check below.
  std::size_t index = slot == -2 ? producer.trainingQueue.size() - 1 : std::size_t(slot);
  if (index >= producer.trainingQueue.size()) return;
  UnitType type = producer.trainingQueue[index];
  producer.owner->mineralCount += type.mineralPrice();
  producer.owner->gasCount += type.gasPrice();
  producer.trainingQueue.erase(producer.trainingQueue.begin() + std::ptrdiff_t(index));
  // Only the head has a product; cancelling a later entry just removes it.
  if (index != 0) return;
  auto* product = static_cast<SimUnit*>(producer.buildUnit);
  producer.buildUnit = nullptr;
  // container and buildUnit are cleared before the kill, so if unitLost is called for this product
  // it finds no link back and does not pop the queue a second time.
  if (product) {
    product->container = nullptr;
    game_.kill(product);
  }
  startNext(producer);
}

void Production::unitLost(SimUnit& unit) {
  if (SimUnit* producer = unit.container; producer && producer->buildUnit == &unit) {
    // A product dies in production: its place in the queue goes, unrefunded.
    unit.container = nullptr;
    producer->buildUnit = nullptr;
    if (!producer->trainingQueue.empty())
      producer->trainingQueue.erase(producer->trainingQueue.begin());
    startNext(*producer);
  }
  if (auto* product = static_cast<SimUnit*>(unit.buildUnit);
      product && product->container == &unit) {
    unit.buildUnit = nullptr;
    unit.trainingQueue.clear();
    product->container = nullptr;
    game_.kill(product);
  }
  unit.trainingQueue.clear();
  unit.remainingTrainFrames = 0;
}

Position Production::exitPoint(const SimUnit& producer, UnitType type) const {
  // Below the producer's middle first, then round its edge, the unit's box just clear of it.
  UnitBox box = unitBox(type);
  // The ring sits one pixel clear of the producer for the product's box: with the producer's right
  // edge at 100 and box.left 11, right is 112, so the box's left edge is at 101.
  int left = producer.left() - box.right - 1, right = producer.right() + box.left + 1;
  int top = producer.top() - box.bottom - 1, bottom = producer.bottom() + box.top + 1;
  Position below(int(producer.x), bottom);
  const PathFinder& paths = game_.paths();
  // Flyers may exit anywhere. A ground unit needs only the walk tile under its centre to be
  // passable; the crowd search afterwards finds it room.
  auto open = [&](Position p) { return type.isFlyer() || paths.passable(p.x / 8, p.y / 8); };
  if (open(below)) return below;
  std::vector<Position> ring;
  // The ring points are 8 pixels apart along the four sides, which is one walk tile.
  for (int x = left; x <= right; x += 8) ring.emplace_back(x, bottom), ring.emplace_back(x, top);
  for (int y = top; y <= bottom; y += 8) ring.emplace_back(left, y), ring.emplace_back(right, y);
  const Position* best = nullptr;
  double bestDistance = 0.0;
  for (const Position& p : ring) {
    if (p.x < 0 || p.y < 0 || !open(p)) continue;
    double distance = p.getDistance(below);
    // The point nearest to below wins; on a tie the one found first is kept.
    if (!best || distance < bestDistance) best = &p, bestDistance = distance;
  }
  // With no open point, the product comes out at the producer's own position.
  return best ? *best : producer.getPosition();
}

}  // namespace Sim
