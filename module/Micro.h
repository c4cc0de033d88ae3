#pragma once

#include "module/SpellTargetMemory.h"

// The last step of the strategy script: direct orders to particular own units, each on its own
// period, without bidding for them. Carriers refill Interceptors, workers strike back at their
// attackers, the army defends a threatened Nexus, Dark Templar raid random base locations,
// Observers follow cloaked enemies and patrol, High Templar cast Psionic Storm, Arbiters cast
// Stasis Field, and drained High Templar merge into an Archon.
//
// Words used here:
// - spell target: a completed enemy unit worth an area spell: none of Zergling, Firebat,
//   Overlord, Observer, building, refinery, Medic, Devourer, Scourge, Larva, Spider Mine, Egg,
//   nor a unit already under a storm or in stasis;
// - cast point: 32 pixels beyond the target on the line from the caster (the target itself
//   when the caster stands on it); a cast point covered by a recent cast of spellTargetMemory
//   is not used.
//
// Unit orders are fire-and-forget; every step repeats its test at its next period.

// Every frame, after the timetable.
void runMicro();

// The steps of runMicro, in its order.
void refillInterceptors();
void strikeBackWithWorkers();
void defendThreatenedNexus();
void raidWithLastDarkTemplar();
void followCloakedEnemies();
void patrolWithObservers();
void castAreaSpells();
void mergeDrainedTemplar();
