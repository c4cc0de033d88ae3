/*
 * Builds the end-of-game report. gameFigures gathers the own player's figures into a GameFigures.
 * writeSummary prints a readable report for both players and ends with writeFiguresLine, one
 * "Figures:" line of key=value pairs built from the same gameFigures. refusedCommandsText and
 * refusedByKind both read the CommandTally: the first lists refusals by kind with their unit types
 * for people, the second gives per-kind counts without spaces for the figures line.
 */
#include "play/GameSummary.h"

#include <map>
#include <ostream>
#include <sstream>

#include "sim/SimGame.h"
#include "util/TextEscape.h"

namespace Sim {

namespace {

// Overlords and other supply units are neither buildings nor workers, so they count as army too.
bool isArmy(BWAPI::UnitType type) { return !type.isBuilding() && !type.isWorker(); }

// "kind:count,kind:count"; "-" when nothing was refused.
std::string refusedByKind(const CommandTally& tally) {
  std::ostringstream text;
  for (int kind = 0; kind < CommandTally::kKinds; ++kind) {
    const int count = tally.refused(CommandKind(kind));
    if (count == 0) continue;
    // Nothing written yet means tellp is 0. With counts 3, 0 and 2 for the first three kinds, the
    // second is skipped and a comma goes only between the two pairs written.
    if (text.tellp() > 0) text << ",";
    text << commandName(CommandKind(kind)) << ":" << count;
  }
  return text.tellp() > 0 ? text.str() : "-";
}

void writeFrameTimes(const char* what, const FrameTimes& times, std::ostream& out) {
  out << what << ": mean " << times.meanMs << " ms, 99th percentile " << times.p99Ms
      << " ms, slowest " << times.slowestMs << " ms (frame " << times.slowestFrame << ")\n";
}

void writeFiguresLine(const SimGame& game, std::ostream& out) {
  const GameFigures f = gameFigures(game);
  out << kFiguresLinePrefix << " frames=" << f.frames << " result=" << f.result << " end-frame=";
  // A dash while the game goes on keeps the value free of spaces, like every other value on the
  // line.
  if (f.endFrame >= 0)
    out << f.endFrame;
  else
    out << "-";
  out << " lost=" << f.unitsLost << " killed=" << f.unitsKilled
      << " enemy-lost=" << f.enemyUnitsLost << " enemy-killed=" << f.enemyUnitsKilled
      << " supply=" << f.supply
      << " nexuses=" << f.nexuses << " workers=" << f.workers << " army=" << f.army
      << " minerals=" << f.mineralsGathered << " gas=" << f.gasGathered
      << " idle-workers=" << f.idleWorkerShare << " idle-army=" << f.idleArmyShare
      << " refused=" << f.refusedCommands
      << " refused-kinds=" << refusedByKind(game.commandTally())
      << " frame-mean-ms=" << f.afterFrameZero.meanMs << " frame-p99-ms=" << f.afterFrameZero.p99Ms
      << " frame-max-ms=" << f.afterFrameZero.slowestMs
      << " frame-max-at=" << f.afterFrameZero.slowestFrame << " frame0-ms=" << f.frameZeroMs
      << " over55=" << f.afterFrameZero.over55ms << " digest=" << f.digest << "\n";
}

}  // namespace

GameFigures gameFigures(const SimGame& game) {
  GameFigures f;
  const SimPlayer* self = game.selfPlayer();
  // Frame numbers start at 0, so a frame count of 23999 means 24000 frames were played.
  f.frames = game.getFrameCount() + 1;
  if (game.ended()) {
    // No winner after the end is a draw.
    f.result = !game.winner() ? "draw" : game.winner() == self ? "win" : "loss";
    f.endFrame = game.endFrame();
  }
  f.unitsLost = self->unitsLost;
  f.unitsKilled = self->unitsKilled;
  f.enemyUnitsLost = game.enemyPlayer()->unitsLost;
  f.enemyUnitsKilled = game.enemyPlayer()->unitsKilled;
  // supplyUsed is in half units, so 18 becomes 9.
  f.supply = self->supplyUsed() / 2.0;
  for (BWAPI::Unit* unit : self->getUnits()) {
    const BWAPI::UnitType type = unit->getType();
    // Each bool adds 0 or 1, so one unit can count toward more than one total.
    f.nexuses += type.isResourceDepot();
    f.workers += type.isWorker();
    f.army += isArmy(type);
  }
  f.mineralsGathered = self->gatheredMinerals();
  f.gasGathered = self->gatheredGas();
  f.idleWorkerShare = game.idleWorkerShare();
  f.idleArmyShare = game.idleArmyShare();
  f.refusedCommands = game.commandTally().refusedInAll();
  f.afterFrameZero = game.frameClock().afterFrameZero();
  f.frameZeroMs = game.frameClock().frameZeroMs();
  f.digest = game.gameDigest().text();
  return f;
}

std::string refusedCommandsText(const SimGame& game) {
  const CommandTally& tally = game.commandTally();
  std::ostringstream text;
  int kind = -1;
  for (const CommandTally::Refusals& r : tally.refusals()) {
    // Refusals are grouped by comparing each entry's kind with the one before it. For entries
    // (train, A 2), (train, B 1), (attack, C 4) the text reads "train N (A 2, B 1); attack M (C
    // 4)", where N and M are the kinds' totals from refused.
    if (int(r.kind) != kind) {
      if (kind >= 0) text << "); ";
      kind = int(r.kind);
      text << commandName(r.kind) << " " << tally.refused(r.kind) << " (";
    } else {
      text << ", ";
    }
    text << r.unitType.getName() << " " << r.count;
  }
  // The kind is still -1 only when the loop saw no refusals.
  if (kind < 0) return "none";
  text << ")";
  return text.str();
}

void writeSummary(const SimGame& game, std::ostream& out) {
  // The map's name comes from its file, so control bytes in it are escaped before printing.
  out << "Map: " << escapeControlBytes(game.map().name) << " (" << game.mapWidth() << " x " << game.mapHeight()
      << ")\n";
  out << "Frames played: " << game.getFrameCount() + 1 << "\n";
  if (!game.ended())
    out << "Result: none yet\n";
  else if (game.winner())
    out << "Result: " << game.winner()->getName() << " won at frame " << game.endFrame() << "\n";
  else
    out << "Result: a draw at frame " << game.endFrame() << "\n";
  for (SimPlayer* player : {game.selfPlayer(), game.enemyPlayer()}) {
    out << "Player " << player->getName() << " (" << player->getRace().getName() << "): gathered "
        << player->gatheredMinerals() << " minerals and " << player->gatheredGas()
        << " gas; in stock " << player->minerals() << " minerals and " << player->gas()
        << " gas; supply " << player->supplyUsed() / 2.0 << " / " << player->supplyTotal() / 2.0
        << "; units lost " << player->unitsLost << ", killed " << player->unitsKilled << "\n";
    std::map<std::string, int> byType;
    // The type is read from SimUnit directly. std::map keeps the names sorted, so the lines come
    // out in name order.
    for (BWAPI::Unit* unit : player->units)
      ++byType[static_cast<const SimUnit*>(unit)->type.getName()];
    for (const auto& [name, count] : byType) out << "  " << count << " " << name << "\n";
  }
  out << "Text sent:\n";
  // Only SendText records are shown here, not the bot's Printf lines.
  for (const TextRecord& text : game.texts())
    if (text.kind == TextKind::SendText) out << "  [" << text.frame << "] " << text.text << "\n";
  out << "Command log digests: bot " << game.selfCommandDigest().text() << ", enemy "
      << game.enemyCommandDigest().text() << ", game " << game.gameDigest().text() << "\n";
  out << "Refused commands: " << refusedCommandsText(game) << "\n";
  out << "Idle worker share: " << game.idleWorkerShare() * 100.0 << "%\n";
  out << "Idle army share: " << game.idleArmyShare() * 100.0 << "%\n";
  const FrameClock& clock = game.frameClock();
  // The over-55 ms, over-1 s and over-10 s counts use every frame, frame 0 included.
  const FrameTimes all = clock.allFrames();
  writeFrameTimes("Bot frame time", all, out);
  writeFrameTimes("Bot frame time after frame 0", clock.afterFrameZero(), out);
  out << "Frame 0: " << clock.frameZeroMs() << " ms\n";
  out << "Frames over 55 ms: " << all.over55ms << ", over 1 s: " << all.over1s
      << ", over 10 s: " << all.over10s << "\n";
  // The figures line comes last, where programs that read the summary look for it.
  writeFiguresLine(game, out);
}

}  // namespace Sim
