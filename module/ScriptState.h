#pragma once

namespace BWAPI {
class Unit;
}

// The strategy script's state that its two halves share: the clock (StrategyClock) writes it,
// the army (Army) reads it to time and aim its attacks.
//
// The state is process-wide, one game at a time.

// Value of timingStart and protossScriptStage before the trigger.
inline constexpr int kClockNotStarted = 5;

// Frame of the trigger; kClockNotStarted until the trigger fires. Not reset by onStart.
extern int timingStart;
// Protoss stage: kClockNotStarted, then the trigger's frame, then 4, 3, 2, 1 and 0, where the
// timed steps run. Not reset by onStart.
extern int protossScriptStage;
// End of the Protoss stage-2 wait (a frame); 0 after onStart.
extern int stageWaitUntil;
// The last enemy resource depot, and the last other enemy building (refineries included),
// seen completed; null after onStart. Host identities only: never dereferenced by the script,
// whose attacks ask EnemyIntel about them.
extern BWAPI::Unit* rememberedEnemyDepot;
extern BWAPI::Unit* rememberedEnemyBuilding;

// Whether the map is one of the two on which the bot expands early and needs one more Nexus
// before it sets its rally point.
bool onEarlyExpansionMap();
