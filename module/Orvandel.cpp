#include "module/Orvandel.h"

#include <cstdlib>
#include <exception>

#include "managers/BaseRegistry.h"
#include "managers/BuildDispatcher.h"
#include "managers/BuildPlanner.h"
#include "managers/BuildSiteFinder.h"
#include "managers/ConstructionManager.h"
#include "managers/DefenseManager.h"
#include "managers/EnemyIntel.h"
#include "managers/FrontierTracker.h"
#include "managers/MorphManager.h"
#include "managers/ProductionManager.h"
#include "managers/ScoutManager.h"
#include "managers/SupplyPlanner.h"
#include "managers/TechManager.h"
#include "managers/UpgradeManager.h"
#include "managers/WorkerManager.h"
#include "module/Army.h"
#include "module/Micro.h"
#include "module/Opening.h"
#include "module/Overlays.h"
#include "module/ScriptState.h"
#include "module/SpellTargetMemory.h"
#include "module/StrategyClock.h"
#include "module/StrategyComponents.h"
#include "terrain/Terrain.h"
#include "util/ModuleLog.h"
#include "util/TheGame.h"
#include "util/UnitIndex.h"

BWAPI::Race opponentRace = BWAPI::Races::None;
int openingCoin = 1;
int timingVariant = 1;

namespace {
// Frame on which every unit is registered again.
constexpr int kRegisterAgainFrame = 1;
// Free margin, in tiles, around new buildings from the start of a game.
constexpr int kStartBuildDistance = 2;
// Priority of a unit whose name the user types.
constexpr int kTypedUnitPriority = 300;
// Priority of the expansion that typing "expand" asks for.
constexpr int kTypedExpandPriority = 100;
// Priority of the expansion from the start on the maps that call for one.
constexpr int kEarlyExpansionPriority = 80;
// Priority of the workers that the worker manager asks for.
constexpr int kWorkerPriority = 100;
}  // namespace

template <class Work>
void Orvandel::guard(const char* callback, Work work) {
  if (stopped) return;
  try {
    work();
  } catch (const std::exception& error) {
    stop(callback, error.what());
  } catch (...) {
    stop(callback, "an unknown exception");
  }
}

void Orvandel::stop(const char* callback, const char* reason) noexcept {
  stopped = true;
  try {
    theGame->printf("Orvandel stopped in %s: %s. It does nothing more in this game.", callback, reason);
  } catch (...) {
    // Nothing more can be said.
  }
}

Orvandel::~Orvandel() {
  // Components go in their fixed order; each is deleted as its own class.
  delete buildDispatcher;
  delete techManager;
  delete upgradeManager;
  delete scoutManager;
  delete workerManager;
  delete supplyPlanner;
  delete buildPlanner;
  delete baseRegistry;
  delete defenseManager;
  delete enemyIntel;
  delete frontierTracker;
  delete unitIndex;
}

void Orvandel::onStart() {
  guard("onStart", [&] {
    resetModuleLogWarning();
    // A replay has no enemy (nor self): its race is None.
    BWAPI::Player* enemy = theGame->enemy();
    opponentRace = enemy ? enemy->getRace() : BWAPI::Races::None;
    openingCoin = std::rand() % 2 + 1;
    if (opponentRace == BWAPI::Races::Protoss && openingCoin != 1) opponentRace = BWAPI::Races::Terran;

    attackSupplyThreshold = kFirstAttackSupplyThreshold;
    timingVariant = std::rand() % 6 + 1;
    theGame->sendText("Implenting Timing %i", timingVariant);
    // The script's memory and sweep path, also in a replay.
    spellTargetMemory.clear();
    forgetRememberedEnemyBuildings();
    buildSweepPath(theGame->mapWidth(), theGame->mapHeight());

    debug = false;
    if (theGame->isReplay()) return;

    // The terrain is ready before any component exists.
    ZEMT::captureMapInfo();
    ZEMT::loadOrAnalyzeTerrain();

    started = true;
    buildDispatcher = new BuildDispatcher(&arbitrator);
    techManager = new TechManager(&arbitrator);
    upgradeManager = new UpgradeManager(&arbitrator);
    scoutManager = new ScoutManager(&arbitrator);
    workerManager = new WorkerManager(&arbitrator);
    supplyPlanner = new SupplyPlanner();
    buildPlanner = new BuildPlanner(buildDispatcher, techManager, upgradeManager, workerManager,
                                    supplyPlanner);
    baseRegistry = new BaseRegistry();
    defenseManager = new DefenseManager(&arbitrator);
    enemyIntel = new EnemyIntel();
    frontierTracker = new FrontierTracker();
    unitIndex = new UnitIndex();

    supplyPlanner->dispatcher = buildDispatcher;
    supplyPlanner->planner = buildPlanner;
    techManager->setSiteFinder(buildDispatcher->siteFinder());
    upgradeManager->setSiteFinder(buildDispatcher->siteFinder());
    workerManager->baseRegistry = baseRegistry;
    workerManager->planner = buildPlanner;
    baseRegistry->planner = buildPlanner;
    frontierTracker->enemyIntel = enemyIntel;
    baseRegistry->frontier = frontierTracker;
    defenseManager->frontier = frontierTracker;

    buildPlanner->autoPrerequisites = true;
    workerManager->autoBuildWorkers = true;
    workerManager->workerPriority = kWorkerPriority;
    buildDispatcher->siteFinder()->buildDistance = kStartBuildDistance;
    queueOpening(*buildPlanner, opponentRace);
    if (onEarlyExpansionMap()) baseRegistry->expand(kEarlyExpansionPriority);
    attackTarget = BWAPI::Positions::None;
    resetArmyCounters();
    stageWaitUntil = 0;
    // No gas mining until the strategy script turns it on.
    workerManager->workersPerRefinery = 0;
  });
}

void Orvandel::onFrame() {
  guard("onFrame", [&] {
    // These two steps need no component, so they also run in a replay.
    spellTargetMemory.advance();
    if (theGame->getFrameCount() == kRegisterAgainFrame) {
      startStrategyClock();
      UnitIndex::registerAllUnits();
    }
    if (theGame->isReplay() || !started) return;

    // First: construction, production and morphs.
    buildDispatcher->update();
    // Right after the dispatcher: the plan sees this frame's counts with pending units.
    buildPlanner->update();
    // After the planner: an expansion claimed this frame has its request filed already.
    baseRegistry->update();
    // After the registry: a base that became ready this frame is mined at once.
    workerManager->update();
    techManager->update();
    upgradeManager->update();
    // After the planner: the supply check reads the slots of this frame's plan.
    supplyPlanner->update();
    scoutManager->update();
    drawRegionOverlay();
    drawBaseOverlay();
    drawProgressBars();
    // After the overlays: the sides follow the enemy bases seen up to this frame.
    frontierTracker->update();
    // Last: runs the offers that this frame's bids made.
    arbitrator.update();

    // The strategy script, after the components, in its order.
    const StrategyComponents script = strategyComponents();
    sweepLateGame(script);
    // The border is held while the army has no rally point; the defence's bids are offered in
    // the next frame's pass.
    holdFrontier(script);
    runStrategyClock(script);
    updateArmy(script);
    runTimetable(script);
    runMicro();

    // Last: drawn over everything else of the frame.
    if (debug) drawBidOverlay(arbitrator);
    drawDamageCircles();
  });
}

StrategyComponents Orvandel::strategyComponents() {
  StrategyComponents c;
  c.planner = buildPlanner;
  c.baseRegistry = baseRegistry;
  c.siteFinder = buildDispatcher->siteFinder();
  c.workerManager = workerManager;
  c.scoutManager = scoutManager;
  c.defenseManager = defenseManager;
  c.frontier = frontierTracker;
  c.enemyIntel = enemyIntel;
  c.attackTarget = &attackTarget;
  return c;
}

bool Orvandel::onSendText(std::string text) {
  guard("onSendText", [&] {
    if (theGame->isReplay()) return;
    if (text == "debug") {
      debug = !debug;
      if (buildPlanner) buildPlanner->debug = debug;
      if (buildDispatcher) buildDispatcher->debug = debug;
      if (scoutManager) scoutManager->debug = debug;
      return;
    }
    // "expand" names nothing, so it is answered below like any other such text.
    if (text == "expand" && baseRegistry) baseRegistry->expand(kTypedExpandPriority);
    if (const BWAPI::UnitType type = BWAPI::UnitTypes::getUnitType(text);
        type != BWAPI::UnitTypes::Unknown) {
      if (buildPlanner)
        buildPlanner->requestExtra(1, type, kTypedUnitPriority, BWAPI::TilePositions::None);
      return;
    }
    // Typed techs and upgrades go to their managers directly; a refusal is not answered.
    if (const BWAPI::TechType tech = BWAPI::TechTypes::getTechType(text);
        tech != BWAPI::TechTypes::Unknown) {
      if (techManager) techManager->queueResearch(tech);
      return;
    }
    if (const BWAPI::UpgradeType upgrade = BWAPI::UpgradeTypes::getUpgradeType(text);
        upgrade != BWAPI::UpgradeTypes::Unknown) {
      if (upgradeManager) upgradeManager->queueUpgrade(upgrade);
      return;
    }
    // Typed text is only ever an argument, never a format.
    theGame->printf("You typed '%s'!", text.c_str());
  });
  return true;
}

void Orvandel::onEnd(bool isWinner) {
  guard("onEnd", [&] { writeLog("onEnd(%d)\n", isWinner ? 1 : 0); });
}

void Orvandel::onUnitCreate(BWAPI::Unit* unit) {
  guard("onUnitCreate", [&] {
    // Before onStart (as in a replay) no component exists to be told.
    if (theGame->isReplay() || !started) return;
    enemyIntel->noteShown(unit);
    UnitIndex::addUnit(unit);
  });
}

void Orvandel::onUnitShow(BWAPI::Unit* unit) { onUnitCreate(unit); }

void Orvandel::onUnitDestroy(BWAPI::Unit* unit) {
  guard("onUnitDestroy", [&] {
    if (theGame->isReplay() || !started) return;
    // The engine forgets the unit first, so no manager is offered or revoked it later.
    arbitrator.onRemoveObject(unit);
    buildDispatcher->construction()->dropUnit(unit);
    buildDispatcher->production()->dropUnit(unit);
    buildDispatcher->morph()->dropUnit(unit);
    techManager->dropUnit(unit);
    upgradeManager->dropUnit(unit);
    workerManager->dropUnit(unit);
    scoutManager->dropUnit(unit);
    defenseManager->defenders.erase(unit);
    enemyIntel->noteDestroyed(unit);
    // Last: a base whose depot was lost leaves the frontier after every manager has let go.
    baseRegistry->dropUnit(unit);
  });
}

void Orvandel::onUnitHide(BWAPI::Unit* unit) {
  guard("onUnitHide", [&] {
    if (theGame->isReplay() || !started) return;
    enemyIntel->noteHidden(unit);
    UnitIndex::removeUnit(unit);
  });
}

void Orvandel::onUnitMorph(BWAPI::Unit* unit) {
  guard("onUnitMorph", [&] {
    if (theGame->isReplay() || !started) return;
    UnitIndex::updateType(unit);
  });
}

void Orvandel::onUnitRenegade(BWAPI::Unit* unit) {
  guard("onUnitRenegade", [&] {
    if (theGame->isReplay() || !started) return;
    UnitIndex::updateOwner(unit);
  });
}
