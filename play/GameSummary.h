#pragma once

#include <iosfwd>
#include <string>

#include "sim/FrameClock.h"

namespace Sim {

class SimGame;

// The figures of one game that a sweep over many games compares, for the own player.
struct GameFigures {
  int frames = 0;
  // How the game ended for the own player: "win", "loss", "draw", or "none" while it goes on.
  std::string result = "none";
  int endFrame = -1;  // the frame it ended in; -1 while it goes on
  int unitsLost = 0;  // own units that died of damage
  int unitsKilled = 0;
  int enemyUnitsLost = 0;
  int enemyUnitsKilled = 0;
  double supply = 0.0;  // in use, whole supply (a Zealot is 2)
  int nexuses = 0;      // resource depots, finished or not
  int workers = 0;
  int army = 0;  // units that are neither buildings nor workers
  int mineralsGathered = 0;
  int gasGathered = 0;
  double idleWorkerShare = 0.0;
  double idleArmyShare = 0.0;
  int refusedCommands = 0;
  FrameTimes afterFrameZero;
  double frameZeroMs = 0.0;
  std::string digest;  // of both players' command logs (16 hexadecimal digits)
};

GameFigures gameFigures(const SimGame& game);

// The refused commands by kind, each with its unit types, as
// "attackPosition 25 (Protoss_High_Templar 12, Protoss_Observer 13); train 3 (...)"; "none"
// when the host refused nothing.
std::string refusedCommandsText(const SimGame& game);

// The prefix of the summary's one line of figures, "key=value" pairs separated by spaces,
// for programs that read the summary (orvandel-sweep). Values hold no spaces; the refused
// commands read "kind:count" pairs joined by commas ("-" when none).
inline constexpr const char* kFiguresLinePrefix = "Figures:";

// The end-of-game report of the player: frames played, who won at which frame (or a draw),
// each player's gathered resources, supply, units lost and killed in fights and units by
// type, the text the module sent, the refused commands, the idle worker and army shares, its
// frame times and the line of figures.
void writeSummary(const SimGame& game, std::ostream& out);

}  // namespace Sim
