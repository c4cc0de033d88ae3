#pragma once

#include <string>

#include "host/Color.h"
#include "host/Game.h"
#include "host/Position.h"
#include "host/TechType.h"
#include "host/TilePosition.h"
#include "host/UnitType.h"
#include "host/UpgradeType.h"

namespace BWAPI {
class Unit;
}

namespace Sim {

// What the simulated host records of a game, for tests, the player's summary and pictures.

enum class TextKind { Printf, SendText, Typed };

// One line of text: printf and sendText calls, and the text a user typed.
struct TextRecord {
  int frame = 0;
  TextKind kind = TextKind::Printf;
  std::string text;
};

enum class ShapeKind { Text, Box, Circle, Line };

// One drawing call of a frame. A box spans (x1, y1) to (x2, y2), a circle has its centre at
// (x1, y1), a line runs from (x1, y1) to (x2, y2), a text starts at (x1, y1).
struct DrawRecord {
  ShapeKind shape = ShapeKind::Line;
  BWAPI::CoordinateType coordinates = BWAPI::CoordinateType::Map;
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int radius = 0;
  BWAPI::Color color;
  bool solid = false;
  std::string text;
};

// CommandTally::kKinds counts to the last of these.
enum class CommandKind {
  AttackPosition, AttackUnit, RightClickPosition, RightClickUnit, Train, Build, BuildAddon,
  Research, Upgrade, Stop, HoldPosition, Patrol, Follow, Morph, Lift, Land, CancelTrain,
  CancelResearch, CancelUpgrade, UseTechOnUnit, UseTechAtPosition, Siege, Unsiege
};

const char* commandName(CommandKind kind);

// One command given to a unit, whether the host accepted it or not.
struct CommandRecord {
  int frame = 0;
  BWAPI::Unit* unit = nullptr;
  CommandKind kind = CommandKind::Stop;
  BWAPI::Unit* targetUnit = nullptr;
  BWAPI::Position position = BWAPI::Positions::None;
  BWAPI::TilePosition tile = BWAPI::TilePositions::None;
  BWAPI::UnitType unitType = BWAPI::UnitTypes::None;
  BWAPI::TechType tech = BWAPI::TechTypes::None;
  BWAPI::UpgradeType upgrade = BWAPI::UpgradeTypes::None;
  int slot = 0;
  bool accepted = false;
};

}  // namespace Sim
