/*
 * Turns the per-frame callback seconds into statistics by sorting a copy of every sample. It
 * writes a plain-text end-of-game report from the SimGame's state: the map, the result, each
 * player's economy, supply and units by type, the text the module sent, and the frame times.
 */
#include "sim/GameSummary.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <ostream>

#include "sim/SimGame.h"

namespace Sim {

FrameTimes FrameTimes::of(const std::vector<double>& secondsPerFrame) {
  FrameTimes times;
  if (secondsPerFrame.empty()) return times;
  double total = 0.0;
  for (std::size_t frame = 0; frame < secondsPerFrame.size(); ++frame) {
    double ms = secondsPerFrame[frame] * 1000.0;
    total += ms;
    // Strict > keeps the earliest of equal times. If every frame took 0 ms, slowestFrame stays -1.
    if (ms > times.slowestMs) times.slowestMs = ms, times.slowestFrame = int(frame);
    times.over55ms += ms > 55.0;
    times.over1s += ms > 1000.0;
    times.over10s += ms > 10000.0;
  }
  times.meanMs = total / double(secondsPerFrame.size());
  std::vector<double> sorted(secondsPerFrame);
  std::sort(sorted.begin(), sorted.end());
  // Nearest rank: the smallest time that at least 99% of the frames do not exceed.
  std::size_t rank = std::size_t(std::ceil(0.99 * double(sorted.size())));
  // Example: 150 frames give rank ceil(148.5) = 149, so the answer is sorted[148], the 149th
  // smallest time.
  times.p99Ms = sorted[std::max<std::size_t>(rank, 1) - 1] * 1000.0;
  return times;
}

void writeSummary(const SimGame& game, std::ostream& out) {
  out << "Map: " << game.map().name << " (" << game.mapWidth() << " x " << game.mapHeight()
      << ")\n";
  // getFrameCount is the number of the current frame, counted from 0, so one is added to get the
  // frames played.
  out << "Frames played: " << game.getFrameCount() + 1 << "\n";
  if (!game.ended())
    out << "Result: none yet\n";
  else if (game.winner())
    out << "Result: " << game.winner()->getName() << " won at frame " << game.endFrame() << "\n";
  else
    out << "Result: a draw at frame " << game.endFrame() << "\n";
  for (SimPlayer* player : {game.selfPlayer(), game.enemyPlayer()}) {
    // Supply is held in half units, as BWAPI counts it, so it is halved for display.
    out << "Player " << player->getName() << " (" << player->getRace().getName() << "): gathered "
        << player->gatheredMinerals() << " minerals and " << player->gatheredGas()
        << " gas; in stock " << player->minerals() << " minerals and " << player->gas()
        << " gas; supply " << player->supplyUsed() / 2.0 << " / " << player->supplyTotal() / 2.0
        << "; units lost " << player->unitsLost << ", killed " << player->unitsKilled << "\n";
    // A std::map keyed by type name prints the types in alphabetical order, each with its count.
    std::map<std::string, int> byType;
    for (BWAPI::Unit* unit : player->units)
      ++byType[static_cast<const SimUnit*>(unit)->type.getName()];
    for (const auto& [name, count] : byType) out << "  " << count << " " << name << "\n";
  }
  out << "Text sent:\n";
  // Only SendText records are listed; records of every other kind are skipped.
  for (const TextRecord& text : game.texts())
    if (text.kind == TextKind::SendText) out << "  [" << text.frame << "] " << text.text << "\n";
  FrameTimes times = FrameTimes::of(game.callbackSeconds());
  out << "Bot frame time: mean " << times.meanMs << " ms, 99th percentile " << times.p99Ms
      << " ms, slowest " << times.slowestMs << " ms (frame " << times.slowestFrame << ")\n";
  out << "Frames over 55 ms: " << times.over55ms << ", over 1 s: " << times.over1s
      << ", over 10 s: " << times.over10s << "\n";
}

}  // namespace Sim
