#include "sim/SimUnit.h"

#include <algorithm>
#include <cmath>

#include "sim/SimGame.h"
#include "sim/SimPlayer.h"

namespace Sim {
namespace {

// Half the extent of a unit's bounding box in pixels. Buildings fill their footprint; other
// units are a little smaller than their tile size (a Probe's box is 23 x 23 pixels).
int halfWidth(BWAPI::UnitType type) {
  return type.isBuilding() ? type.tileWidth() * 16 : type.tileWidth() * 16 - 5;
}
int halfHeight(BWAPI::UnitType type) {
  return type.isBuilding() ? type.tileHeight() * 16 : type.tileHeight() * 16 - 5;
}

// Distance between two intervals [a0, a1] and [b0, b1] of pixels (0 when they overlap).
int gap(int a0, int a1, int b0, int b1) { return std::max({0, b0 - a1, a0 - b1}); }

}  // namespace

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
  return type.isBuilding() ? BWAPI::Orders::Nothing : BWAPI::Orders::PlayerGuard;
}

int SimUnit::left() const { return int(x) - halfWidth(type); }
int SimUnit::top() const { return int(y) - halfHeight(type); }
int SimUnit::right() const { return int(x) + halfWidth(type) - 1; }
int SimUnit::bottom() const { return int(y) + halfHeight(type) - 1; }

BWAPI::Player* SimUnit::getPlayer() const { return owner; }

BWAPI::Position SimUnit::getPosition() const { return {int(x), int(y)}; }

BWAPI::TilePosition SimUnit::getTilePosition() const {
  return {(int(x) - type.tileWidth() * 16) / 32, (int(y) - type.tileHeight() * 16) / 32};
}

double SimUnit::getDistanceToUnit(const BWAPI::Unit* other) const {
  if (!other) return 0.0;
  auto* o = static_cast<const SimUnit*>(other);
  int dx = gap(left(), right(), o->left(), o->right());
  int dy = gap(top(), bottom(), o->top(), o->bottom());
  return std::hypot(double(dx), double(dy));
}

double SimUnit::getDistanceToPosition(BWAPI::Position point) const {
  int dx = gap(left(), right(), point.x, point.x);
  int dy = gap(top(), bottom(), point.y, point.y);
  return std::hypot(double(dx), double(dy));
}

bool SimUnit::isBeingConstructed() const {
  return !completed && type.isBuilding() && !morphing && remainingBuildFrames > 0;
}

bool SimUnit::isIdle() const {
  if (!exists() || !completed || isTraining() || isResearching() || isUpgrading() ||
      morphing || constructing)
    return false;
  return order == BWAPI::Orders::PlayerGuard || order == BWAPI::Orders::Nothing ||
         order == BWAPI::Orders::Stop;
}

bool SimUnit::command(CommandRecord record) { return game.command(*this, std::move(record)); }

namespace {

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
  record.slot = slot;
  return command(record);
}
bool SimUnit::cancelResearch() { return command(request(CommandKind::CancelResearch)); }
bool SimUnit::cancelUpgrade() { return command(request(CommandKind::CancelUpgrade)); }
bool SimUnit::useTechOnUnit(BWAPI::TechType techType, BWAPI::Unit* unit) {
  CommandRecord record = request(CommandKind::UseTechOnUnit, unit);
  record.tech = techType;
  return command(record);
}
bool SimUnit::useTechAtPosition(BWAPI::TechType techType, BWAPI::Position position) {
  CommandRecord record = request(CommandKind::UseTechAtPosition, position);
  record.tech = techType;
  return command(record);
}

}  // namespace Sim
