#include "sim/SimPlayer.h"

#include <algorithm>

#include "sim/SimUnit.h"

namespace Sim {

namespace {
constexpr int kMaxSupplyHalf = 400;
}

SimPlayer::SimPlayer(int id, std::string name, BWAPI::Race race, bool neutral)
    : id(id), name(std::move(name)), race(race), neutral(neutral) {}

bool SimPlayer::isEnemy(const BWAPI::Player* other) const {
  return other && other != this && !neutral && !other->isNeutral();
}

bool SimPlayer::isAlly(const BWAPI::Player* other) const { return other == this; }

int SimPlayer::supplyTotal() const {
  int total = 0;
  for (BWAPI::Unit* unit : units)
    if (unit->isCompleted()) total += unit->getType().supplyProvided();
  return std::min(total, kMaxSupplyHalf);
}

int SimPlayer::supplyUsed() const {
  int used = 0;
  for (BWAPI::Unit* u : units) {
    auto* unit = static_cast<SimUnit*>(u);
    used += unit->type.supplyRequired();
    // A queued type counts from the order on; the one in production counts as its product.
    for (std::size_t i = unit->buildUnit ? 1 : 0; i < unit->trainingQueue.size(); ++i)
      used += unit->trainingQueue[i].supplyRequired();
  }
  return used;
}

int SimPlayer::allUnitCount(BWAPI::UnitType type) const {
  return int(std::count_if(units.begin(), units.end(),
                           [type](BWAPI::Unit* u) { return u->getType() == type; }));
}

int SimPlayer::completedUnitCount(BWAPI::UnitType type) const {
  return int(std::count_if(units.begin(), units.end(), [type](BWAPI::Unit* u) {
    return u->getType() == type && u->isCompleted();
  }));
}

int SimPlayer::incompleteUnitCount(BWAPI::UnitType type) const {
  return allUnitCount(type) - completedUnitCount(type);
}

int SimPlayer::getUpgradeLevel(BWAPI::UpgradeType upgrade) const {
  auto it = upgradeLevels.find(upgrade);
  return it == upgradeLevels.end() ? 0 : it->second;
}

// Techs that need no research (Archon Warp, Scanner Sweep, ...) count as researched.
bool SimPlayer::hasResearched(BWAPI::TechType tech) const {
  if (tech == BWAPI::TechTypes::None || tech == BWAPI::TechTypes::Unknown) return false;
  return !tech.needsResearch() || researched.count(tech) > 0;
}
bool SimPlayer::isResearching(BWAPI::TechType tech) const { return researching.count(tech) > 0; }
bool SimPlayer::isUpgrading(BWAPI::UpgradeType upgrade) const {
  return upgrading.count(upgrade) > 0;
}

}  // namespace Sim
