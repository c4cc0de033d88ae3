/*
 * Defines the strategy script's shared state with its starting values, and tells from the map name
 * whether this game expands early.
 */
#include "module/ScriptState.h"

#include <string>

#include "host/Game.h"
#include "util/TheGame.h"

int timingStart = kClockNotStarted;
int protossScriptStage = kClockNotStarted;
int stageWaitUntil = 0;
BWAPI::Unit* rememberedEnemyDepot = nullptr;
BWAPI::Unit* rememberedEnemyBuilding = nullptr;

bool onEarlyExpansionMap() {
  const std::string name = theGame->mapName();
  // Only an exact match of the whole name counts; any other spelling gives false.
  return name == "| iCCup | Andromeda 1.0" || name == "| iCCup | Andromeda 1.0 OBS";
}
