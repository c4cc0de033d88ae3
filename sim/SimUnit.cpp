/*
 * Implements the unit as the bot sees it through BWAPI::Unit. Queries go through the game's
 * viewer. While the viewer can't see the unit but once did, owner, type, position and tile come
 * from its last sighting, and exists and isVisible report false. Distances are measured between
 * bounding boxes, counting the pixels strictly between them. Each command packs its arguments into
 * a CommandRecord and returns what SimGame::command makes of it.
 */
#include "sim/SimUnit.h"

#include <algorithm>
#include <cmath>

#include "sim/SimGame.h"
#include "sim/SimPlayer.h"
#include "sim/UnitBox.h"
#include "sim/Vision.h"

namespace Sim {
namespace {

// Pixels from an interval [a0, a1] to a point b of pixels (0 inside).
int gap(int a0, int a1, int b) { return std::max({0, b - a1, a0 - b}); }
// Pixels strictly between two intervals [a0, a1] and [b0, b1] (0 when they touch or overlap).
int between(int a0, int a1, int b0, int b1) { return std::max({0, b0 - a1 - 1, a0 - b1 - 1}); }

}  // namespace

// initialTilePosition is the top-left tile of the footprint: a 4 x 3 tile type centred at (160,
// 112) gives ((160 - 64) / 32, (112 - 48) / 32) = (3, 2). Spellcasters start with 50 energy. order
// comes last from idleOrder(), which reads type; type is declared earlier, so it is already set.
SimUnit::SimUnit(SimGame& game, int id, SimPlayer* owner, BWAPI::UnitType type,
                 BWAPI::Position centre)
    : game(game),
      id(id),
      owner(owner),
      type(type),
      initialType(type),
      x(centre.x),
      y(centre.y),
      initialPosition(centre),
      initialTilePosition((centre.x - type.tileWidth() * 16) / 32,
                          (centre.y - type.tileHeight() * 16) / 32),
      hitPoints(type.maxHitPoints()),
      shields(type.maxShields()),
      energy(type.isSpellcaster() ? 50 : 0),
      initialHitPoints(type.maxHitPoints()),
      order(idleOrder()) {}

BWAPI::Order SimUnit::idleOrder() const {
  if (type.isBuilding()) return BWAPI::Orders::Nothing;
  return type == BWAPI::UnitTypes::Zerg_Larva ? BWAPI::Orders::Larva : BWAPI::Orders::PlayerGuard;
}

// orderTimer is zeroed since it timed the dropped order's work.
void SimUnit::becomeIdle() {
  order = idleOrder();
  target = nullptr;
  foe = nullptr;
  moving = false;
  constructing = false;
  gatheringMinerals = gatheringGas = false;
  orderTimer = 0;
}

bool SimUnit::seen() const {
  const SimPlayer* viewer = game.viewer();
  return !viewer || (seenBy & Vision::bit(viewer->id)) != 0;
}

const SimUnit::Sighting* SimUnit::sighting() const {
  const SimPlayer* viewer = game.viewer();
  if (!viewer || (seenBy & Vision::bit(viewer->id))) return nullptr;
  // lastSeen is indexed by viewer id, so the viewer's id must be 0 or 1.
  const Sighting& last = lastSeen[std::size_t(viewer->id)];
  return last.valid ? &last : nullptr;
}

BWAPI::Player* SimUnit::getPlayer() const {
  // Like getType and getPosition, this answers from the sighting when there is one and from live
  // state otherwise.
  const Sighting* last = sighting();
  return last ? last->owner : owner;
}

BWAPI::UnitType SimUnit::getType() const {
  const Sighting* last = sighting();
  return last ? last->type : type;
}

BWAPI::Position SimUnit::getPosition() const {
  const Sighting* last = sighting();
  return last ? last->position : BWAPI::Position(int(x), int(y));
}

BWAPI::TilePosition SimUnit::getTilePosition() const {
  // Uses the shown type and position, so the tile agrees with the sighting rather than with where
  // the unit is now.
  BWAPI::UnitType shownType = getType();
  BWAPI::Position centre = getPosition();
  return {(centre.x - shownType.tileWidth() * 16) / 32,
          (centre.y - shownType.tileHeight() * 16) / 32};
}

// Seen by the detectors of a player other than its owner, or not cloaked at all.
bool SimUnit::isDetected() const {
  // A dead unit gives false and a live uncloaked one true. For a cloaked one the owner's own bit
  // is masked off: with owner 0, detectedBy 0b01 gives false and 0b10 gives true.
  if (!alive || !cloaked()) return alive;
  return (detectedBy & ~Vision::bit(owner->id)) != 0;
}

double SimUnit::getDistanceToUnit(const BWAPI::Unit* other) const {
  // A null unit is at distance 0.
  if (!other) return 0.0;
  auto* o = static_cast<const SimUnit*>(other);
  return distanceToBox(o->left(), o->top(), o->right(), o->bottom());
}

double SimUnit::distanceToBox(int boxLeft, int boxTop, int boxRight, int boxBottom) const {
  // Per axis, this counts the pixels strictly between the intervals: [0, 15] against [16, 31]
  // gives 0 (touching), and against [20, 31] gives 4. The two axes then combine by hypot.
  int dx = between(left(), right(), boxLeft, boxRight);
  int dy = between(top(), bottom(), boxTop, boxBottom);
  return std::hypot(double(dx), double(dy));
}

double SimUnit::getDistanceToPosition(BWAPI::Position point) const {
  // Unlike distanceToBox, a point counts from the edge itself: x = 20 against [0, 15] gives 5, and
  // a point inside gives 0.
  int dx = gap(left(), right(), point.x);
  int dy = gap(top(), bottom(), point.y);
  return std::hypot(double(dx), double(dy));
}

// Morphs and Protoss buildings go on by themselves; a Terran building only while its builder
// (an SCV, or the parent of an add-on) works on it.
bool SimUnit::isBeingConstructed() const {
  // A completed unit, or one with no build frames left, is not under construction.
  if (completed || remainingBuildFrames <= 0) return false;
  if (morphing) return true;
  if (!type.isBuilding()) return false;
  return type.getRace() != BWAPI::Races::Terran || buildUnit != nullptr;
}

// A unit fighting of its own accord (an acquired or answered foe) is not idle.
bool SimUnit::isIdle() const {
  if (!exists() || !completed || isTraining() || isResearching() || isUpgrading() ||
      morphing || constructing || foe)
    return false;
  // Stop counts as idle, like the idle orders themselves.
  return order == BWAPI::Orders::PlayerGuard || order == BWAPI::Orders::Nothing ||
         order == BWAPI::Orders::Stop || order == BWAPI::Orders::Larva;
}

// Every command method below ends here; its result is whatever SimGame::command returns for this
// unit and record.
bool SimUnit::command(CommandRecord record) { return game.command(*this, std::move(record)); }

namespace {

// Builds a record holding only the kind; the overloads below add one argument each, and callers
// set tile, tech or slot themselves.
CommandRecord request(CommandKind kind) {
  CommandRecord record;
  record.kind = kind;
  return record;
}
CommandRecord request(CommandKind kind, BWAPI::Position position) {
  CommandRecord record = request(kind);
  record.position = position;
  return record;
}
CommandRecord request(CommandKind kind, BWAPI::Unit* target) {
  CommandRecord record = request(kind);
  record.targetUnit = target;
  return record;
}
CommandRecord request(CommandKind kind, BWAPI::UnitType type) {
  CommandRecord record = request(kind);
  record.unitType = type;
  return record;
}

}  // namespace

bool SimUnit::attackPosition(BWAPI::Position position) {
  return command(request(CommandKind::AttackPosition, position));
}
bool SimUnit::attackUnit(BWAPI::Unit* unit) { return command(request(CommandKind::AttackUnit, unit)); }
bool SimUnit::rightClickPosition(BWAPI::Position position) {
  return command(request(CommandKind::RightClickPosition, position));
}
bool SimUnit::rightClickUnit(BWAPI::Unit* unit) {
  return command(request(CommandKind::RightClickUnit, unit));
}
bool SimUnit::train(BWAPI::UnitType unitType) { return command(request(CommandKind::Train, unitType)); }
bool SimUnit::build(BWAPI::TilePosition tile, BWAPI::UnitType unitType) {
  CommandRecord record = request(CommandKind::Build, unitType);
  record.tile = tile;
  return command(record);
}
bool SimUnit::buildAddon(BWAPI::UnitType unitType) {
  return command(request(CommandKind::BuildAddon, unitType));
}
bool SimUnit::research(BWAPI::TechType techType) {
  CommandRecord record = request(CommandKind::Research);
  record.tech = techType;
  return command(record);
}
bool SimUnit::upgrade(BWAPI::UpgradeType upgradeType) {
  CommandRecord record = request(CommandKind::Upgrade);
  record.upgrade = upgradeType;
  return command(record);
}
bool SimUnit::stop() { return command(request(CommandKind::Stop)); }
bool SimUnit::holdPosition() { return command(request(CommandKind::HoldPosition)); }
bool SimUnit::patrol(BWAPI::Position position) { return command(request(CommandKind::Patrol, position)); }
bool SimUnit::follow(BWAPI::Unit* unit) { return command(request(CommandKind::Follow, unit)); }
bool SimUnit::morph(BWAPI::UnitType unitType) { return command(request(CommandKind::Morph, unitType)); }
bool SimUnit::lift() { return command(request(CommandKind::Lift)); }
bool SimUnit::land(BWAPI::TilePosition tile) {
  CommandRecord record = request(CommandKind::Land);
  record.tile = tile;
  return command(record);
}
bool SimUnit::cancelTrain(int slot) {
  CommandRecord record = request(CommandKind::CancelTrain);
  // The slot is passed through as given, including the default of -2.
  record.slot = slot;
  return command(record);
}
bool SimUnit::cancelResearch() { return command(request(CommandKind::CancelResearch)); }
bool SimUnit::cancelUpgrade() { return command(request(CommandKind::CancelUpgrade)); }
bool SimUnit::useTechOnUnit(BWAPI::TechType techType, BWAPI::Unit* unit) {
  // The record carries both the target unit and the tech.
  CommandRecord record = request(CommandKind::UseTechOnUnit, unit);
  record.tech = techType;
  return command(record);
}
bool SimUnit::useTechAtPosition(BWAPI::TechType techType, BWAPI::Position position) {
  CommandRecord record = request(CommandKind::UseTechAtPosition, position);
  record.tech = techType;
  return command(record);
}
bool SimUnit::siege() { return command(request(CommandKind::Siege)); }
bool SimUnit::unsiege() { return command(request(CommandKind::Unsiege)); }

}  // namespace Sim
