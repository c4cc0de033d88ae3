/*
 * Builds a plain-text table of a sweep's games and a Markdown summary of their results per enemy
 * race. sweepColumns lists Column entries, each pairing a header with a function that renders one
 * game's cell and a function that renders the total line over all games. writeTable calls every
 * column on every row and on the total line, sizes each column to its widest text, then prints the
 * padded lines. Numeric columns look up a named figure in a game's outcome: a game without it
 * shows "-" and is left out of that column's total. writeMarkdownTotals groups the rows by race
 * and reuses the same win/loss/draw counts and digest as the total line.
 */
#include "tools/SweepTable.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>

namespace Sweep {

namespace {

// Shown for a figure a game did not report, and for a total that has no values to sum.
constexpr const char* kMissing = "-";

// The precision is passed as the "*" argument of "%.*f". For example, fixed(12.345, 1) gives
// "12.3".
std::string fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::optional<double> figureOf(const GameRow& row, const std::string& key) {
  return figure(row.outcome.figures, key);
}

// Games without the figure are skipped, so a mean is taken only over the games that reported it.
std::vector<double> figuresOf(const std::vector<GameRow>& rows, const std::string& key) {
  std::vector<double> values;
  for (const GameRow& row : rows)
    if (std::optional<double> value = figureOf(row, key)) values.push_back(*value);
  return values;
}

// How the total line sums a column up.
enum class Sum { Lowest, Mean, Highest, Total };

// Scaling is applied after summing. Example: values {0.1, 0.3} with Mean, scale 100 and 1 decimal
// give 0.4 / 2 = 0.2, then "20.0".
std::string summed(const std::vector<double>& values, Sum sum, int decimals, double scale) {
  if (values.empty()) return kMissing;
  double result = 0.0;
  switch (sum) {
    case Sum::Lowest: result = *std::min_element(values.begin(), values.end()); break;
    case Sum::Highest: result = *std::max_element(values.begin(), values.end()); break;
    // Total and Mean share one summing loop. Only Mean then divides by the count of values, which
    // is nonzero here because empty input returned earlier.
    case Sum::Total:
    case Sum::Mean:
      for (double value : values) result += value;
      if (sum == Sum::Mean) result /= double(values.size());
      break;
  }
  return fixed(result * scale, decimals);
}

// A numeric column of the key: decimals shown, a scale (100 for a share in %), and its sum.
Column numeric(std::string header, std::string key, int decimals, Sum sum, double scale = 1.0) {
  Column column;
  column.header = std::move(header);
  // key, decimals and scale are captured by value, so the cell can be called after numeric has
  // returned.
  column.cell = [key, decimals, scale](const GameRow& row) {
    const std::optional<double> value = figureOf(row, key);
    return value ? fixed(*value * scale, decimals) : std::string(kMissing);
  };
  column.total = [key, decimals, sum, scale](const std::vector<GameRow>& rows) {
    return summed(figuresOf(rows, key), sum, decimals, scale);
  };
  return column;
}

Column text(std::string header, std::function<std::string(const GameRow&)> cell,
            std::function<std::string(const std::vector<GameRow>&)> total) {
  Column column;
  column.header = std::move(header);
  column.alignLeft = true;
  column.cell = std::move(cell);
  column.total = std::move(total);
  return column;
}

// Lost games are counted apart from every other status that is not Ok. For example, one Lost and
// two other failures give "1 lost, 2 failed", and no such games give "all ok".
std::string statusTotal(const std::vector<GameRow>& rows) {
  auto count = [&rows](auto test) { return std::count_if(rows.begin(), rows.end(), test); };
  const auto lost = count([](const GameRow& row) { return row.outcome.status == Status::Lost; });
  const auto failed = count([](const GameRow& row) {
    return row.outcome.status != Status::Ok && row.outcome.status != Status::Lost;
  });
  std::string total;
  if (lost > 0) total = std::to_string(lost) + " lost";
  // The comma is added only when a "lost" part came before.
  if (failed > 0) total += (total.empty() ? "" : ", ") + std::to_string(failed) + " failed";
  return total.empty() ? "all ok" : total;
}

// The opponent asked for: "scripted", "idle" or "default" (the player's), with its timing
// when given ("scripted-early"); a timing alone is the scripted opponent's.
std::string opponentText(const GameSetup& setup) {
  // Examples: an empty opponent with timing "early" gives "scripted-early"; opponent "idle" with
  // no timing gives "idle".
  std::string text = !setup.opponent.empty()        ? setup.opponent
                     : !setup.opponentTiming.empty() ? "scripted"
                                                     : "default";
  if (!setup.opponentTiming.empty()) text += "-" + setup.opponentTiming;
  return text;
}

// The "result" figure is read as raw text, not through the numeric lookup.
std::string resultOf(const GameRow& row) {
  auto it = row.outcome.figures.find("result");
  return it == row.outcome.figures.end() ? std::string(kMissing) : it->second;
}

// The games won, lost and drawn as the bot sees them.
struct Results {
  int won = 0, lost = 0, drawn = 0;
};

// Only the exact texts "win", "loss" and "draw" are counted, so a missing result ("-") counts in
// none of them. The three counts can therefore add up to fewer than the games.
Results resultsOf(const std::vector<GameRow>& rows) {
  Results results;
  for (const GameRow& row : rows) {
    const std::string result = resultOf(row);
    // Each comparison adds 1 when true and 0 when false.
    results.won += result == "win";
    results.lost += result == "loss";
    results.drawn += result == "draw";
  }
  return results;
}

// "2W 1L 3D".
std::string resultTotal(const std::vector<GameRow>& rows) {
  const Results results = resultsOf(rows);
  return std::to_string(results.won) + "W " + std::to_string(results.lost) + "L " +
         std::to_string(results.drawn) + "D";
}

std::string digestOf(const GameRow& row) {
  auto it = row.outcome.figures.find("digest");
  return it == row.outcome.figures.end() ? std::string(kMissing) : it->second;
}

// One digest of the games' digests in row order (FNV-1a): two sweeps of the same games that
// played the same commands show the same total.
std::string digestTotal(const std::vector<GameRow>& rows) {
  // These are the 64-bit FNV-1a offset basis and prime. A ";" follows each game's digest, so the
  // pairs "ab","c" and "a","bc" hash differently. A game without a digest contributes "-;".
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (const GameRow& row : rows)
    for (char c : digestOf(row) + ";") hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
  // 16 hex digits plus the terminating null.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

// Only games that reported "refused-kinds" take part. When no game did, the result is "-".
std::string refusedKindsTotal(const std::vector<GameRow>& rows) {
  std::vector<std::string> perGame;
  for (const GameRow& row : rows) {
    auto it = row.outcome.figures.find("refused-kinds");
    if (it != row.outcome.figures.end()) perGame.push_back(it->second);
  }
  return addRefusedKinds(perGame);
}

// cells must have one entry per column. Two spaces separate columns. Left-aligned cells are padded
// on the right, all others on the left.
void writeLine(const std::vector<Column>& columns, const std::vector<std::size_t>& widths,
               const std::vector<std::string>& cells, std::ostream& out) {
  std::string line;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const std::string& cell = cells[i];
    // The min keeps the subtraction from wrapping if a cell is wider than its width. With the
    // widths from writeTable, each width is already a maximum over the cells.
    const std::string pad(widths[i] - std::min(widths[i], cell.size()), ' ');
    if (i > 0) line += "  ";
    // The last column is not padded on the right.
    line += columns[i].alignLeft ? cell + (i + 1 < columns.size() ? pad : "") : pad + cell;
  }
  out << line << "\n";
}

}  // namespace

// Splits each game's text on commas into "kind:count" pairs and adds the counts per kind. A pair
// without a colon is skipped, and atoll reads a count that does not start with a number as 0. The
// std::map puts kinds in alphabetical order. Example: {"move:2,attack:1", "move:3"} gives
// "attack:1,move:5".
std::string addRefusedKinds(const std::vector<std::string>& perGame) {
  std::map<std::string, long long> byKind;
  for (const std::string& kinds : perGame) {
    std::istringstream pairs(kinds);
    std::string pair;
    while (std::getline(pairs, pair, ',')) {
      const std::size_t colon = pair.find(':');
      if (colon == std::string::npos) continue;
      byKind[pair.substr(0, colon)] += std::atoll(pair.c_str() + colon + 1);
    }
  }
  std::string result;
  for (const auto& [kind, count] : byKind) {
    if (!result.empty()) result += ",";
    result += kind + ":" + std::to_string(count);
  }
  // "-" when no pair was read, including when perGame is empty.
  return result.empty() ? kMissing : result;
}

// The order pushed here is the table's column order. The note that writeTable prints under the
// table names these columns and how each is summed, so it must change along with the choices here.
std::vector<Column> sweepColumns() {
  std::vector<Column> columns;
  columns.push_back(text(
      "map", [](const GameRow& row) { return row.setup.mapName; },
      [](const std::vector<GameRow>& rows) {
        return "total (" + std::to_string(rows.size()) + " games)";
      }));
  columns.push_back(text(
      "race", [](const GameRow& row) { return row.setup.race; },
      [](const std::vector<GameRow>&) { return std::string(); }));
  // Built with text() for its cell and empty total, then switched to right alignment like the
  // numeric columns.
  Column seed = text(
      "seed", [](const GameRow& row) { return std::to_string(row.setup.seed); },
      [](const std::vector<GameRow>&) { return std::string(); });
  seed.alignLeft = false;
  columns.push_back(seed);
  columns.push_back(text(
      "opponent", [](const GameRow& row) { return opponentText(row.setup); },
      [](const std::vector<GameRow>&) { return std::string(); }));
  columns.push_back(text(
      "status", [](const GameRow& row) { return statusText(row.outcome); }, statusTotal));
  columns.push_back(text("result", resultOf, resultTotal));
  columns.push_back(numeric("end", "end-frame", 0, Sum::Lowest));
  columns.push_back(numeric("lost", "lost", 0, Sum::Total));
  columns.push_back(numeric("killed", "killed", 0, Sum::Total));
  columns.push_back(numeric("enemy lost", "enemy-lost", 0, Sum::Total));
  columns.push_back(numeric("enemy killed", "enemy-killed", 0, Sum::Total));
  columns.push_back(numeric("supply", "supply", 0, Sum::Lowest));
  columns.push_back(numeric("nexus", "nexuses", 0, Sum::Lowest));
  columns.push_back(numeric("workers", "workers", 0, Sum::Mean));
  columns.push_back(numeric("army", "army", 0, Sum::Mean));
  columns.push_back(numeric("minerals", "minerals", 0, Sum::Mean));
  columns.push_back(numeric("gas", "gas", 0, Sum::Mean));
  // The scale of 100 turns a share into a percentage: 0.125 is shown as "12.5".
  columns.push_back(numeric("idle%", "idle-workers", 1, Sum::Mean, 100.0));
  columns.push_back(numeric("army idle%", "idle-army", 1, Sum::Mean, 100.0));
  columns.push_back(numeric("mean ms", "frame-mean-ms", 3, Sum::Mean));
  columns.push_back(numeric("p99 ms", "frame-p99-ms", 3, Sum::Highest));
  columns.push_back(numeric("max ms", "frame-max-ms", 2, Sum::Highest));
  columns.push_back(numeric("frame0 ms", "frame0-ms", 0, Sum::Highest));
  columns.push_back(numeric(">55ms", "over55", 0, Sum::Total));
  columns.push_back(numeric("refused", "refused", 0, Sum::Total));
  columns.push_back(text("digest", digestOf, digestTotal));
  columns.push_back(text(
      "refused by kind",
      [](const GameRow& row) {
        auto it = row.outcome.figures.find("refused-kinds");
        return it == row.outcome.figures.end() ? std::string(kMissing) : it->second;
      },
      refusedKindsTotal));
  return columns;
}

void writeMarkdownTotals(const std::vector<GameRow>& rows, std::ostream& out) {
  // Each race is kept once, in the order it first appears among the rows.
  std::vector<std::string> races;
  for (const GameRow& row : rows)
    if (std::find(races.begin(), races.end(), row.setup.race) == races.end())
      races.push_back(row.setup.race);
  auto writeRow = [&out](const std::string& name, const std::vector<GameRow>& games) {
    const Results results = resultsOf(games);
    out << "| " << name << " | " << games.size() << " | " << results.won << " | " << results.lost
        << " | " << results.drawn << " | " << digestTotal(games) << " |\n";
  };
  out << "| enemy race | games | won | lost | drawn | digest |\n"
      << "|---|---:|---:|---:|---:|---|\n";
  for (const std::string& race : races) {
    std::vector<GameRow> games;
    std::copy_if(rows.begin(), rows.end(), std::back_inserter(games),
                 [&race](const GameRow& row) { return row.setup.race == race; });
    std::string name = race;
    // Only the first letter is raised, so "terran" becomes "Terran". An empty race name stays
    // empty.
    if (!name.empty()) name[0] = char(std::toupper(static_cast<unsigned char>(name[0])));
    writeRow(name, games);
  }
  // The total row hashes all rows in their given order, so its digest matches the digest on
  // writeTable's total line for the same rows.
  writeRow("total", rows);
}

// Every line is built as text first, because each column's width depends on all its cells,
// including the header and the total.
void writeTable(const std::vector<GameRow>& rows, std::ostream& out) {
  const std::vector<Column> columns = sweepColumns();
  std::vector<std::vector<std::string>> lines;
  std::vector<std::string> header;
  for (const Column& column : columns) header.push_back(column.header);
  lines.push_back(header);
  for (const GameRow& row : rows) {
    std::vector<std::string> cells;
    for (const Column& column : columns) cells.push_back(column.cell(row));
    lines.push_back(cells);
  }
  std::vector<std::string> total;
  for (const Column& column : columns) total.push_back(column.total(rows));
  lines.push_back(total);

  // Widths are taken over the header, every game line and the total line.
  std::vector<std::size_t> widths(columns.size(), 0);
  for (const auto& cells : lines)
    for (std::size_t i = 0; i < cells.size(); ++i) widths[i] = std::max(widths[i], cells[i].size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // A dash rule goes just before the last (total) line. Each column contributes its width plus 2
    // for the separator, and the trailing 2 is removed. The width is at least 2 because there is
    // at least one column, so the subtraction cannot wrap.
    if (i + 1 == lines.size()) {
      std::size_t width = 0;
      for (std::size_t w : widths) width += w + 2;
      out << std::string(width - 2, '-') << "\n";
    }
    writeLine(columns, widths, lines[i], out);
  }
  // This text restates the Sum chosen for each column in sweepColumns and must agree with it.
  out << "Total line: the games won (W), lost (L) and drawn (D); end, supply and nexus the "
         "lowest of the games; workers, army, minerals, gas, idle%, army idle% and mean ms the "
         "mean; p99, max and frame0 ms the highest; units lost and killed, >55ms and refused "
         "the sum.\nResult and units lost and killed are as the bot sees them; end is the frame "
         "the game ended in (the last one played when nobody won). Frame times (mean, p99, max, "
         ">55ms) are the bot's after frame 0; frame0 ms is frame 0's, where the terrain is "
         "analysed. idle% is the share of worker frames spent idle, army idle% that of army "
         "unit frames. digest is that of both players' command logs (equal digests, equal "
         "games); the total digests the games' digests in the table's order.\n";
}

}  // namespace Sweep
