/*
 * Siege Tanks switching mode: siege() or unsiege() sets the transition order, drops targets and
 * movement, and starts a kTransitionFrames timer. advance() counts the timer down and then swaps
 * the unit's type through the game. busy() reports the transition so that commands can be refused
 * meanwhile.
 */
#include "sim/SiegeMode.h"

#include "sim/SimGame.h"
#include "sim/SimUnit.h"

namespace Sim {

using namespace BWAPI;

void SiegeMode::siege(SimUnit& tank) {
  tank.order = Orders::Sieging;
  tank.target = nullptr;
  tank.foe = nullptr;
  tank.moving = false;
  tank.orderTimer = kTransitionFrames;
}

void SiegeMode::unsiege(SimUnit& tank) {
  tank.order = Orders::Unsieging;
  tank.target = nullptr;
  tank.foe = nullptr;
  tank.moving = false;
  tank.orderTimer = kTransitionFrames;
}

void SiegeMode::advance(SimUnit& tank) {
  // Pre-decrement: with the timer at 48, the type changes on the 48th call.
  if (--tank.orderTimer > 0) return;
  bool sieging = tank.order == Orders::Sieging;
  tank.sieged = sieging;
  tank.becomeIdle();
  // Going through the game's setType updates the footprint and power and queues onUnitMorph for
  // the same Unit*.
  game_.setType(&tank, sieging ? UnitTypes::Terran_Siege_Tank_Siege_Mode
                               : UnitTypes::Terran_Siege_Tank_Tank_Mode);
}

bool SiegeMode::busy(const SimUnit& tank) {
  return tank.order == Orders::Sieging || tank.order == Orders::Unsieging;
}

}  // namespace Sim
