/*
 * Runs the Archon merge. merge pairs two templar through their order, target and mergeLeader
 * fields. advance is called once per frame for each of them: it walks a templar towards its
 * partner until one leader remains to fuse, or it counts down the warp of a fused Archon. fuse
 * turns the leader into the Archon in place and kills the partner, so only the leader's SimUnit
 * outlives the merge.
 */
#include "sim/Merging.h"

#include "sim/Crowd.h"
#include "sim/Locomotion.h"
#include "sim/SimGame.h"
#include "sim/SimUnit.h"
#include "sim/Spells.h"

namespace Sim {

using namespace BWAPI;

namespace {

// Pixels from the pair's middle within which the Archon, bigger than a templar, finds room.
constexpr int kArchonRoomPx = 64;

Order mergeOrder(TechType tech) {
  return tech == TechTypes::Dark_Archon_Meld ? Orders::DarkArchonMeld : Orders::ArchonWarp;
}

}  // namespace

void Merging::merge(SimUnit& templar, SimUnit& partner, TechType tech) {
  Order order = mergeOrder(tech);
  // The pair is mutual when the partner is already merging towards this templar with the same
  // order.
  bool mutual = partner.order == order && partner.target == &templar;
  templar.order = order;
  templar.target = &partner;
  templar.targetPosition = partner.getPosition();
  // Of a mutual pair one leads: the partner, if it leads already (the order given again to
  // either of them keeps the pair as it was).
  templar.mergeLeader = !mutual || !partner.mergeLeader;
  // A mutual partner is left as it is; any other partner is interrupted and pointed back at this
  // templar, as follower.
  if (!mutual) {
    game_.interrupt(partner);
    partner.order = order;
    partner.target = &templar;
    partner.targetPosition = templar.getPosition();
    partner.mergeLeader = false;
  }
}

void Merging::advance(SimUnit& unit) {
  if (unit.order == Orders::WarpingArchon || unit.order == Orders::WarpingDarkArchon) {
    // The warp counts down one frame per call: from 3 it returns twice and completes on the third
    // call; a count already at 0 completes at once.
    if (unit.remainingBuildFrames > 0 && --unit.remainingBuildFrames > 0) return;
    unit.remainingBuildFrames = 0;
    unit.completed = true;
    unit.becomeIdle();
    return;
  }
  auto* partner = static_cast<SimUnit*>(unit.target);
  // The other side of the pair has died, or given up this order or this target: the pairing is
  // over.
  if (!partner || !partner->alive || partner->order != unit.order || partner->target != &unit) {
    unit.mergeLeader = false;
    unit.becomeIdle();
    return;
  }
  Travel travel = motion_.toUnit(unit, *partner, kMeetRangePx);
  if (travel == Travel::Stuck) {
    unit.becomeIdle();
    return;
  }
  // Both templar walk, but only the leader fuses, so a pair fuses once.
  if (travel == Travel::Arrived && unit.mergeLeader) fuse(unit, *partner);
}

void Merging::fuse(SimUnit& leader, SimUnit& partner) {
  bool dark = leader.order == Orders::DarkArchonMeld;
  UnitType archon = dark ? UnitTypes::Protoss_Dark_Archon : UnitTypes::Protoss_Archon;
  // The pair's middle, taken before the partner is killed.
  leader.x = (leader.x + partner.x) / 2;
  leader.y = (leader.y + partner.y) / 2;
  game_.setType(&leader, archon);
  leader.hitPoints = archon.maxHitPoints();
  leader.shields = archon.maxShields();
  // Only a spellcaster type, such as the Dark Archon, starts with energy: a quarter of its
  // maximum.
  leader.energy = archon.isSpellcaster() ? Spells::maxEnergy(leader) / 4 : 0;
  leader.completed = false;
  leader.remainingBuildFrames = archon.buildTime();
  leader.order = dark ? Orders::WarpingDarkArchon : Orders::WarpingArchon;
  leader.target = nullptr;
  leader.mergeLeader = false;
  leader.moving = false;
  partner.becomeIdle();
  game_.kill(&partner);
  Position room = game_.crowd().freePlaceNear(
      leader, Position(int(leader.x), int(leader.y)), kArchonRoomPx);
  leader.x = room.x;
  leader.y = room.y;
  game_.crowd().moved(leader);
}

}  // namespace Sim
