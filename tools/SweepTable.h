#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "tools/SweepGame.h"

namespace Sweep {

// One game of the sweep and how it went.
struct GameRow {
  GameSetup setup;
  GameOutcome outcome;
};

// A column of the sweep's table: its header, the text of a game's cell, and that of the total
// line over all games. A figure the game did not report reads "-". A new figure of the
// player's summary becomes a column by adding one entry to sweepColumns.
struct Column {
  std::string header;
  bool alignLeft = false;
  std::function<std::string(const GameRow&)> cell;
  std::function<std::string(const std::vector<GameRow>&)> total;
};

std::vector<Column> sweepColumns();

// The table: a header, one line per game in the given order, a total line, and a line that
// says how the total line sums each column up.
void writeTable(const std::vector<GameRow>& rows, std::ostream& out);

// The totals as a Markdown table, to be quoted as it stands: one row per enemy race in the
// order the races first come in the rows ("Terran"), then a total row; each with its games,
// those won, lost and drawn as the bot sees them, and the digest of its games' digests in the
// rows' order (the total row's is the table's total digest).
void writeMarkdownTotals(const std::vector<GameRow>& rows, std::ostream& out);

// The refused commands by kind of several games, added up: "kind:count,..." ("-" for none).
std::string addRefusedKinds(const std::vector<std::string>& perGame);

}  // namespace Sweep
