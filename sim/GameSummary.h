#pragma once

#include <iosfwd>
#include <vector>

namespace Sim {

class SimGame;

// How long the module's callbacks took per frame, as tournaments count it.
struct FrameTimes {
  double meanMs = 0.0;
  double p99Ms = 0.0;
  double slowestMs = 0.0;
  int slowestFrame = -1;
  int over55ms = 0;
  int over1s = 0;
  int over10s = 0;

  static FrameTimes of(const std::vector<double>& secondsPerFrame);
};

// The end-of-game report of the player: frames played, who won at which frame (or a draw),
// each player's gathered resources, supply, units lost and killed in fights and units by
// type, the text the module sent and its frame times.
void writeSummary(const SimGame& game, std::ostream& out);

}  // namespace Sim
