#pragma once

#include <map>
#include <optional>
#include <string>

// One game of a sweep, played by orvandel-play in a child process so that a crash or a hang
// ends only that game.

namespace Sweep {

struct GameSetup {
  std::string mapFile;  // path of the map
  std::string mapName;  // its file name without the extension, for the table
  std::string race;     // "terran", "zerg" or "protoss"
  unsigned seed = 1;
  int frames = 24000;
  // The opponent ("scripted" or "idle") and its timing ("early", "middle" or "late"), each
  // passed to the player only when given; empty leaves the player's default.
  std::string opponent;
  std::string opponentTiming;
};

struct PlaySettings {
  std::string player;       // the orvandel-play program
  std::string workDir;      // the game's working directory (made when missing)
  double timeoutSeconds = 0.0;  // a game still running after this long has hung
};

enum class Status {
  Ok,
  Lost,        // the bot lost the game
  BelowFloor,  // not won, and ended with less supply than the floor
  Crashed,     // ended by a signal
  Failed,      // exited with a status other than 0
  Hung,        // still running at the timeout (killed)
  NoFigures,   // exited with 0 but printed no line of figures
};

// The figures of the summary's figures line by key ("supply" -> "187").
using Figures = std::map<std::string, std::string>;

struct GameOutcome {
  Status status = Status::Ok;
  std::string detail;  // the signal, the exit status, or empty
  Figures figures;
};

// The "key=value" pairs of the line that starts with the prefix, from a player's output;
// nothing when no line starts with it. Words without "=" are skipped.
std::optional<Figures> parseFigures(const std::string& output, const std::string& prefix);

// A figure as a number; nothing when it is missing or not a number.
std::optional<double> figure(const Figures& figures, const std::string& key);

// How a game that the player finished went, by its figures: Lost when the bot lost; Ok when
// it won (a quick win ends with a small army, so the floor does not apply); otherwise (a
// draw, or no result reported) BelowFloor when its supply (whole supply) is under the floor
// or missing, else Ok.
Status judge(const Figures& figures, double minSupply);

// Plays the game: runs the player with the setup's map, race, seed, frames and opponent in
// the work directory (its output kept there in summary.txt, its error output in errors.txt),
// waits for it at most the timeout, and reads its figures. When the player exited with 0 and
// printed its figures, the status is judged by them.
GameOutcome playGame(const GameSetup& setup, const PlaySettings& settings, double minSupply);

// "ok", "lost", "low", "crash SIGSEGV", "exit 1", "hang", "no figures".
std::string statusText(const GameOutcome& outcome);

}  // namespace Sweep
