#pragma once

#include "module/StrategyComponents.h"

// The time-driven half of the strategy script: the script's clock, the scouting window, gas
// mining, the remembered enemy buildings and the timetable of build, research, upgrade and
// expansion requests for the race the bot plays against.
//
// Words used here:
// - now: the host's frame count (24 frames a second);
// - trigger: the event that starts a race's timetable (Terran and Zerg: the own Leg
//   Enhancements reaching level 1; Protoss: the first own Forge, finished or not);
// - offset: frames after the trigger at which a timetable step fires; a step fires on the one
//   frame now == timingStart + offset and on no other;
// - stage: where the Protoss timetable stands between its trigger and its timed steps.
//
// The clock, the stage and the remembered enemy buildings are the script's state
// (ScriptState.h), process-wide, one game at a time.

// Frame 1: the clock and the Protoss stage to kClockNotStarted.
void startStrategyClock();
// onStart: no remembered enemy building.
void forgetRememberedEnemyBuildings();

// Every frame, after the frontier step: the race's scouting window and gas frame, the
// remembered enemy buildings, the Dark Templar refill and the build distance of frame 1200.
void runStrategyClock(const StrategyComponents& components);

// Every frame, after the army step: the timetable of opponentRace with its raids, periodic
// attacks and attack waves, and the Nexus guard. Nothing for a race other than Terran, Zerg
// and Protoss.
void runTimetable(const StrategyComponents& components);
