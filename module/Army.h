#pragma once

#include <array>

#include "host/Position.h"
#include "module/StrategyComponents.h"
#include "util/UnitSet.h"

// The army half of the strategy script: where the army gathers (a rally point on the
// frontier), when it attacks (raids after the timetable starts, periodic attacks late in the
// game, attack waves whenever the own supply passes a rising threshold), the late-game sweep
// of the map by Scouts, and the army-composition mode that keeps Observers requested.
//
// Words used here:
// - army: every existing own unit that is not a worker, a Scout or a Dark Templar (buildings
//   included): its size gates the attacks;
// - target: the last known position of the remembered enemy depot, else of the remembered
//   enemy building, while EnemyIntel believes it present; no target, no attack;
// - wave: an attack that repeats every period for a fixed length of frames once the own
//   supply (half units) exceeded attackSupplyThreshold.
//
// The script orders units directly, without bidding for them. A group order goes to every
// unit of the group in set order; a unit that refuses (a building, an unfinished unit, or a
// High Templar, Observer, Shuttle or Dark Archon, which cannot attack) is passed over and the
// units after it are still ordered.
//
// The script's state is process-wide, one game at a time.

// Supply (half units) above which a wave starts: 220 from onStart, 20 more after each wave up
// to 300.
extern int attackSupplyThreshold;
// 1 while a wave runs, else 0; 0 after onStart.
extern int attackWaveActive;
// The frame on which the running wave ends; 0 after onStart.
extern int attackWaveEndFrame;
// 0 after onStart, then 2 or 3: 3 keeps four Observers against cloaked units, 2 keeps them
// from frame 7200 on.
extern int armyCompositionMode;
// The army, recomputed every frame.
extern UnitSet strategyArmy;

// Way points of the late-game sweep, in pixels: an inward rectangular spiral of rings 2 x
// sweepMargin apart.
inline constexpr int kSweepPathCapacity = 400;
extern std::array<BWAPI::Position, kSweepPathCapacity> sweepPath;
// The path's distance from the map edge, pixels.
inline constexpr int sweepMargin = 90;
// Index of the last way point of sweepPath.
extern int sweepLastIndex;
// Index of the next way point; 0 after onStart.
extern int sweepIndex;
// The own Scouts that walk the path; empty until the late game.
extern UnitSet sweepGroup;

// Values of the wave state after onStart.
inline constexpr int kFirstAttackSupplyThreshold = 220;

// onStart: no wave running, composition mode 0, no army nor sweep group remembered.
void resetArmyCounters();
// onStart: the sweep path for a map of this size in build tiles, and sweepIndex := 0.
void buildSweepPath(int mapWidthTiles, int mapHeightTiles);

// Every frame, first of the script: once the timetable's last step has passed, a Scout is
// kept requested and the Scouts walk the path, one way point at a time.
void sweepLateGame(const StrategyComponents& components);
// Every frame, after the sweep: sets the rally point once the own Nexus count reaches its
// mark while the frontier has a border chokepoint, and sends the idle army there; updates the
// defence manager while there is no rally point; then, rally point or not, sends the idle army
// against the enemies at the own bases (DefenseManager::defendBases).
void holdFrontier(const StrategyComponents& components);
// Every frame, after the clock: recomputes the army and, while an own Cybernetics Core
// exists, the composition mode and its Observer requests.
void updateArmy(const StrategyComponents& components);

// The position the attacks go to (see the words above); None without a target.
BWAPI::Position chooseAttackTarget(const EnemyIntel* intel);

// The timetable's attacks (called by runTimetable at their places):
// against Terran and Zerg, the raid on the frame timingStart + 24;
void raidAfterTrigger(const StrategyComponents& components);
// against Protoss, the Dark Templar raid every 48 frames before frame 16800;
void raidWithDarkTemplars(const StrategyComponents& components);
// the army's attack every 720 frames from 16800 frames after the trigger on;
void attackPeriodically(const StrategyComponents& components);
// the attack waves.
void runAttackWaves(const StrategyComponents& components);
