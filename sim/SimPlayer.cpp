#include "sim/SimPlayer.h"

#include <algorithm>

#include "sim/SimGame.h"
#include "sim/SimUnit.h"

namespace Sim {

namespace {
constexpr int kMaxSupplyHalf = 400;
}

SimPlayer::SimPlayer(const SimGame& game, int id, std::string name, BWAPI::Race race,
                     bool neutral)
    : id(id), name(std::move(name)), race(race), neutral(neutral), game_(game) {}

const std::set<BWAPI::Unit*>& SimPlayer::getUnits() const {
  const SimPlayer* viewer = game_.viewer();
  return viewer ? shown[std::size_t(viewer->id)] : units;
}

bool SimPlayer::isEnemy(const BWAPI::Player* other) const {
  return other && other != this && !neutral && !other->isNeutral();
}

bool SimPlayer::isAlly(const BWAPI::Player* other) const { return other == this; }

// A Lair or Hive in the making goes on giving the Hatchery's supply.
int SimPlayer::supplyTotal() const {
  int total = 0;
  for (BWAPI::Unit* u : units) {
    auto* unit = static_cast<SimUnit*>(u);
    if (unit->operational()) total += unit->type.supplyProvided();
  }
  return std::min(total, kMaxSupplyHalf);
}

// An egg or cocoon counts as what it becomes (both of a Zergling or Scourge pair).
int SimPlayer::supplyUsed() const {
  int used = 0;
  for (BWAPI::Unit* u : units) {
    auto* unit = static_cast<SimUnit*>(u);
    bool inEgg = unit->morphing && !unit->type.isBuilding() &&
                 unit->morphTarget != BWAPI::UnitTypes::None;
    BWAPI::UnitType product = inEgg ? unit->morphTarget : unit->type;
    used += product.supplyRequired() * (inEgg && product.spawnsTwoPerEgg() ? 2 : 1);
    // A queued type counts from the order on; the one in production counts as its product.
    for (std::size_t i = unit->buildUnit ? 1 : 0; i < unit->trainingQueue.size(); ++i)
      used += unit->trainingQueue[i].supplyRequired();
  }
  return used;
}

// Counts, like getUnits, cover the units that the viewer sees.
int SimPlayer::allUnitCount(BWAPI::UnitType type) const {
  const std::set<BWAPI::Unit*>& seen = getUnits();
  return int(std::count_if(seen.begin(), seen.end(), [type](BWAPI::Unit* u) {
    return static_cast<SimUnit*>(u)->type == type;
  }));
}

int SimPlayer::completedUnitCount(BWAPI::UnitType type) const {
  const std::set<BWAPI::Unit*>& seen = getUnits();
  return int(std::count_if(seen.begin(), seen.end(), [type](BWAPI::Unit* u) {
    auto* unit = static_cast<SimUnit*>(u);
    return unit->type == type && unit->completed;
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
