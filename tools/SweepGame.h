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
};

struct PlaySettings {
  std::string player;       // the orvandel-play program
  std::string workDir;      // the game's working directory (made when missing)
  double timeoutSeconds = 0.0;  // a game still running after this long has hung
};

enum class Status {
  Ok,
  BelowFloor,  // ended, with less supply than the floor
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

// Plays the game: runs the player with the setup's map, race, seed and frames in the work
// directory (its output kept there in summary.txt, its error output in errors.txt), waits
// for it at most the timeout, and reads its figures. The status is Ok or BelowFloor by
// the floor (whole supply) when the player exited with 0 and printed its figures.
GameOutcome playGame(const GameSetup& setup, const PlaySettings& settings, double minSupply);

// "ok", "low", "crash SIGSEGV", "exit 1", "hang", "no figures".
std::string statusText(const GameOutcome& outcome);

}  // namespace Sweep
