#include "module/Army.h"

#include "host/BWAPI.h"
#include "managers/BuildPlanner.h"
#include "managers/DefenseManager.h"
#include "managers/EnemyIntel.h"
#include "managers/FrontierTracker.h"
#include "module/Orvandel.h"
#include "module/ScriptState.h"
#include "terrain/Chokepoint.h"
#include "util/TheGame.h"

int attackSupplyThreshold = kFirstAttackSupplyThreshold;
int attackWaveActive = 0;
int attackWaveEndFrame = 0;
int armyCompositionMode = 0;
UnitSet strategyArmy;
std::array<BWAPI::Position, kSweepPathCapacity> sweepPath{};
int sweepLastIndex = kSweepPathCapacity - 1;
int sweepIndex = 0;
UnitSet sweepGroup;

namespace {

namespace Units = BWAPI::UnitTypes;

// --- The sweep ---------------------------------------------------------------------------------

// At most this many rings of four way points are built.
constexpr int kMaxSweepRings = 99;
// Frames after timingStart from which the Scouts sweep (the timetable's last step is 28560).
constexpr int kSweepAfterFrames = 28800;
constexpr int kSweepScouts = 1;
constexpr int kSweepScoutPriority = 82;
// A new way point is given on these frames only, while the first Scout is idle.
constexpr int kSweepPeriod = 48;

// --- The frontier ------------------------------------------------------------------------------

// Own Nexus count from which the rally point is set (one more on the early-expansion maps).
constexpr int kRallyNexusCount = 2;
constexpr int kRallyNexusCountOnEarlyExpansionMaps = 3;
// The idle army goes to the rally point on these frames.
constexpr int kRallyPeriod = 192;

// --- Composition -------------------------------------------------------------------------------

constexpr int kModeAgainstCloaked = 3;
constexpr int kModeObserversLater = 2;
constexpr int kObserverRequestPeriod = 24;
// In mode 2 the Observers are requested from this frame on.
constexpr int kModeTwoObserversAfterFrame = 7200;

// --- Attacks -----------------------------------------------------------------------------------

// Terran and Zerg raid this many frames after the trigger.
constexpr int kRaidAfterTriggerFrames = 24;
// The Protoss Dark Templar raid: before this frame, every kDarkTemplarRaidPeriod frames, while
// the host reports exactly kDarkTemplarRaidCount Dark Templar.
constexpr int kDarkTemplarRaidBeforeFrame = 16800;
constexpr int kDarkTemplarRaidPeriod = 48;
constexpr int kDarkTemplarRaidCount = 2;
// The periodic attack: from this many frames after timingStart on, every kPeriodicAttackPeriod.
constexpr int kPeriodicAttackAfterFrames = 16800;
constexpr int kPeriodicAttackPeriod = 720;
// Waves: length and period by race, and the threshold's growth after each wave.
constexpr int kWaveFramesTerranZerg = 2880;
constexpr int kWavePeriodTerranZerg = 720;
constexpr int kWaveFramesProtoss = 1680;
constexpr int kWavePeriodProtoss = 360;
constexpr int kThresholdStep = 20;
constexpr int kThresholdCap = 300;

int now() { return theGame->getFrameCount(); }

bool isTerranOrZerg() {
  return opponentRace == BWAPI::Races::Terran || opponentRace == BWAPI::Races::Zerg;
}

// The periodic attack and the waves run once the race's timetable runs.
bool timetableRunning() {
  if (isTerranOrZerg()) return timingStart > kClockNotStarted;
  if (opponentRace == BWAPI::Races::Protoss) return protossScriptStage == 0;
  return false;
}

// The group attacks the target of the attacks; nothing without a target.
void attackTheEnemy(const UnitSet& group, const StrategyComponents& c) {
  const BWAPI::Position target = chooseAttackTarget(c.enemyIntel);
  if (target != BWAPI::Positions::None) attackPositionWithUnits(group, target);
}

bool anyOf(const UnitSet& units, int code) { return anyUnitMatches(units, code); }

// Own units that are neither buildings nor workers and stand idle.
UnitSet idleArmy() {
  return getOwnUnitsWhere([](BWAPI::Unit* unit) {
    return !unitMatches(unit, UnitFilterCode::IsBuilding) &&
           !unitMatches(unit, UnitFilterCode::IsWorker) &&
           unitMatches(unit, UnitFilterCode::IsIdle);
  });
}

}  // namespace

void resetArmyCounters() {
  attackWaveEndFrame = 0;
  attackWaveActive = 0;
  armyCompositionMode = 0;
  strategyArmy.clear();
  sweepGroup.clear();
}

void buildSweepPath(int mapWidthTiles, int mapHeightTiles) {
  const int w = mapWidthTiles * 32;
  const int h = mapHeightTiles * 32;
  const int m = sweepMargin;
  sweepIndex = 0;
  // A spiral that never turns back within the rings ends at the last point written.
  sweepLastIndex = 4 * kMaxSweepRings - 1;
  for (int k = 1; k <= kMaxSweepRings; ++k) {
    const int i = 4 * (k - 1);
    const int inner = (2 * k - 1) * m;
    sweepPath[i] = k == 1 ? BWAPI::Position(m, m) : BWAPI::Position((2 * k - 3) * m, inner);
    // Each point is tested against the one before: the first that turns a leg around ends
    // the path at the point before it.
    if (k > 1 && sweepPath[i].y > sweepPath[i - 1].y) {
      sweepLastIndex = i - 1;
      return;
    }
    sweepPath[i + 1] = BWAPI::Position(w - inner, inner);
    if (sweepPath[i + 1].x < sweepPath[i].x) {
      sweepLastIndex = i;
      return;
    }
    sweepPath[i + 2] = BWAPI::Position(w - inner, h - inner);
    if (sweepPath[i + 2].y < sweepPath[i + 1].y) {
      sweepLastIndex = i + 1;
      return;
    }
    sweepPath[i + 3] = BWAPI::Position(inner, h - inner);
    if (sweepPath[i + 3].x > sweepPath[i + 2].x) {
      sweepLastIndex = i + 2;
      return;
    }
  }
}

void sweepLateGame(const StrategyComponents& c) {
  const int t = now();
  if (t <= timingStart + kSweepAfterFrames) return;
  if (c.planner)
    c.planner->requestTotal(kSweepScouts, Units::Protoss_Scout, kSweepScoutPriority,
                            BWAPI::TilePositions::None);
  sweepGroup = getOwnUnitsMatching(UnitFilterCode::Protoss_Scout);
  if (t % kSweepPeriod != 0 || sweepGroup.empty() || !(*sweepGroup.begin())->isIdle()) return;
  attackPositionWithUnits(sweepGroup, sweepPath[sweepIndex]);
  if (++sweepIndex > sweepLastIndex) sweepIndex = 0;
}

void holdFrontier(const StrategyComponents& c) {
  BWAPI::Position unwired = BWAPI::Positions::None;
  BWAPI::Position& rally = c.attackTarget ? *c.attackTarget : unwired;
  const int mark =
      onEarlyExpansionMap() ? kRallyNexusCountOnEarlyExpansionMaps : kRallyNexusCount;
  // At the mark or above: a count that passed the mark on a frame without a border
  // chokepoint, or went past it at once, would otherwise leave the rally point unset for good
  // (and the Protoss timetable waiting for it).
  if (c.attackTarget && rally == BWAPI::Positions::None && c.frontier &&
      !c.frontier->ownBorderChokepoints().empty() &&
      int(getOwnUnitsMatching(UnitFilterCode::Protoss_Nexus).size()) >= mark)
    rally = (*c.frontier->ownBorderChokepoints().begin())->getCenter();
  if (rally != BWAPI::Positions::None) {
    if (now() % kRallyPeriod == 0)
      attackPositionWithUnits(idleArmy(), rally);
  } else if (c.defenseManager) {
    // Its bids are offered in the next frame's pass.
    c.defenseManager->update();
  }
  // With or without a rally point; after the rally order, so that the idle army sent there
  // this frame goes to a threatened base instead.
  if (c.defenseManager) c.defenseManager->defendBases();
}

void updateArmy(const StrategyComponents& c) {
  strategyArmy = getOwnUnitsWhere([](BWAPI::Unit* unit) {
    return !unitMatches(unit, UnitFilterCode::IsWorker) &&
           !unitMatches(unit, UnitFilterCode::Protoss_Scout) &&
           !unitMatches(unit, UnitFilterCode::Protoss_Dark_Templar);
  });
  if (getOwnUnitsMatching(UnitFilterCode::Protoss_Cybernetics_Core).empty()) return;

  // The later test wins.
  const UnitSet enemies = getEnemyUnits();
  if (anyOf(enemies, UnitFilterCode::Protoss_Dark_Templar) ||
      anyOf(enemies, UnitFilterCode::Zerg_Lurker))
    armyCompositionMode = kModeAgainstCloaked;
  if (!anyOf(enemies, UnitFilterCode::Zerg_Spire) &&
      (anyOf(enemies, UnitFilterCode::Zerg_Lair) || anyOf(enemies, UnitFilterCode::Zerg_Hive)) &&
      anyOf(enemies, UnitFilterCode::Zerg_Hydralisk_Den))
    armyCompositionMode = kModeObserversLater;
  if (anyOf(enemies, UnitFilterCode::Protoss_Templar_Archives))
    armyCompositionMode = kModeObserversLater;
  if (opponentRace == BWAPI::Races::Terran) armyCompositionMode = kModeObserversLater;

  const int t = now();
  if (!c.planner || t % kObserverRequestPeriod != 0) return;
  const BWAPI::TilePosition none = BWAPI::TilePositions::None;
  if (armyCompositionMode == kModeAgainstCloaked) {
    c.planner->requestTotal(4, Units::Protoss_Observer, 83, none);
  } else if (armyCompositionMode == kModeObserversLater && t > kModeTwoObserversAfterFrame) {
    c.planner->requestTotal(1, Units::Protoss_Observer, 82, none);
    c.planner->requestTotal(4, Units::Protoss_Observer, 75, none);
  }
}

BWAPI::Position chooseAttackTarget(const EnemyIntel* intel) {
  if (!intel) return BWAPI::Positions::None;
  const BWAPI::Player* self = theGame->self();
  for (BWAPI::Unit* remembered : {rememberedEnemyDepot, rememberedEnemyBuilding}) {
    if (!remembered || !intel->isKnownPresent(remembered)) continue;
    // One in sight that is no longer the enemy's (a refinery that died is its neutral geyser
    // again, the same unit) is no target.
    if (remembered->exists() && self && !self->isEnemy(remembered->getPlayer())) continue;
    const BWAPI::Position p = intel->lastKnownPosition(remembered);
    // A unit that vanished without being seen to hide has no known position.
    if (p != BWAPI::Positions::Unknown && p != BWAPI::Positions::None) return p;
  }
  return BWAPI::Positions::None;
}

void raidAfterTrigger(const StrategyComponents& c) {
  if (!isTerranOrZerg() || now() != timingStart + kRaidAfterTriggerFrames || strategyArmy.empty())
    return;
  if (opponentRace == BWAPI::Races::Zerg) {
    attackTheEnemy(strategyArmy, c);
    return;
  }
  const UnitSet withoutDragoons = filterUnitsNot(strategyArmy, UnitFilterCode::Protoss_Dragoon);
  if (!withoutDragoons.empty()) attackTheEnemy(withoutDragoons, c);
}

void raidWithDarkTemplars(const StrategyComponents& c) {
  const int t = now();
  if (opponentRace != BWAPI::Races::Protoss || t >= kDarkTemplarRaidBeforeFrame) return;
  if (int(getUnitsOfType(Units::Protoss_Dark_Templar).size()) != kDarkTemplarRaidCount ||
      strategyArmy.empty())
    return;
  const UnitSet raiders = filterZealotsDragoonsDarkTemplars(getOwnUnits());
  if (!raiders.empty() && t % kDarkTemplarRaidPeriod == 0) attackTheEnemy(raiders, c);
}

void attackPeriodically(const StrategyComponents& c) {
  const int t = now();
  if (!timetableRunning() || t <= timingStart + kPeriodicAttackAfterFrames ||
      t % kPeriodicAttackPeriod != 0 || strategyArmy.empty())
    return;
  attackTheEnemy(strategyArmy, c);
}

void runAttackWaves(const StrategyComponents& c) {
  if (!timetableRunning()) return;
  if (theGame->self()->supplyUsed() <= attackSupplyThreshold && attackWaveActive != 1) return;
  const int t = now();
  const bool protoss = opponentRace == BWAPI::Races::Protoss;
  if (attackWaveActive == 0) {
    attackWaveEndFrame = t + (protoss ? kWaveFramesProtoss : kWaveFramesTerranZerg);
    attackWaveActive = 1;
  }
  if (t % (protoss ? kWavePeriodProtoss : kWavePeriodTerranZerg) == 0 && !strategyArmy.empty())
    attackTheEnemy(strategyArmy, c);
  if (t == attackWaveEndFrame) {
    if (attackSupplyThreshold < kThresholdCap) attackSupplyThreshold += kThresholdStep;
    attackWaveActive = 0;
  }
}
