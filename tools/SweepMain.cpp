// orvandel-sweep: plays the bot on every map of a folder against each race, several games at
// once, and prints one row per game and a total line. Exits with 1 when a game crashes, hangs,
// fails, is lost or ends below the supply floor, with 2 on bad arguments.

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tools/SweepGame.h"
#include "tools/SweepTable.h"

namespace fs = std::filesystem;

namespace {

constexpr int kDefaultFrames = 24000;
// A game has hung when it runs longer than this, plus kTimeoutPerFrameSeconds per frame.
constexpr double kTimeoutBaseSeconds = 30.0;
// With the default 24000 frames the timeout is 30 + 0.005 * 24000 = 150 seconds.
constexpr double kTimeoutPerFrameSeconds = 0.005;
// The races played when no --race is given, in this row order, and the only values --race accepts.
const std::vector<std::string> kRaces = {"terran", "zerg", "protoss"};
const std::vector<std::string> kOpponents = {"scripted", "idle"};
const std::vector<std::string> kTimings = {"early", "middle", "late"};

const char* const kUsage =
    "usage: orvandel-sweep [--maps DIR] [--map NAME]... [--race RACE]... [--frames N]\n"
    "                      [--seeds N] [--first-seed S] [--jobs N] [--min-supply S]\n"
    "                      [--timeout SECONDS] [--workdir DIR] [--player PROGRAM]\n"
    "                      [--opponent scripted|idle] [--opponent-timing early|middle|late]\n"
    "                      [--markdown]\n"
    "Plays the bot with orvandel-play on every map (*.map) of DIR against each race, for N\n"
    "frames and N seeds (S, S+1, ...), several games at once, and prints one row per game and\n"
    "a total line. Defaults: the project's real maps, every race (terran, zerg, protoss),\n"
    "24000 frames, 1 seed from 1, as many games at once as there are cores, no supply floor,\n"
    "a timeout of 30 s + 5 ms per frame, games in a fresh directory under the temporary\n"
    "directory (removed when every game went well), orvandel-play beside this program.\n"
    "--map keeps only the maps of that file name (without .map); --race keeps that race.\n"
    "--opponent and --opponent-timing are handed to orvandel-play only when given; without\n"
    "them it plays its default opponent. A timing is refused with the idle opponent.\n"
    "--markdown prints, after the table, its totals as a Markdown table: per enemy race and\n"
    "in all, the games, those won, lost and drawn, and the digest of their digests.\n"
    "A game's status: ok; lost (the bot lost); low (not won, and less supply than S at the\n"
    "end, in whole supply as the game shows it; a won game is never low, since a quick win\n"
    "ends with a small army); crash, exit, hang or no figures when the player failed.\n"
    "Exits with 1 when a game is not ok (a lost one only under a supply floor), with 2 on bad\n"
    "arguments.\n";

// The parsed command line; jobs and timeoutSeconds at 0 mean not given and are filled in at the
// end of parseArguments, and mapsDir starts from the ORVANDEL_MAPS_DIR macro.
struct Arguments {
  std::string mapsDir = ORVANDEL_MAPS_DIR;
  // File names without .map; a repeated --map adds nothing.
  std::set<std::string> maps;
  // Kept in the order given; empty until the end of parsing, where it becomes every race.
  std::vector<std::string> races;
  int frames = kDefaultFrames;
  int seeds = 1;
  unsigned firstSeed = 1;
  int jobs = 0;
  // With 0, judge marks low only a game whose supply figure is missing or negative.
  double minSupply = 0.0;
  double timeoutSeconds = 0.0;
  std::string workDir;
  std::string player;
  std::string opponent;
  std::string opponentTiming;
  bool markdown = false;
};

// Takes the whole text as one Number within min and max; a leftover character, a leading '+',
// overflow or a value out of range gives nothing.
template <class Number>
std::optional<Number> parseNumber(const std::string& text, Number min, Number max) {
  Number value{};
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < min || value > max)
    return std::nullopt;
  return value;
}

// The options that take a value, given as "--option VALUE".
const std::vector<std::string> kOptions = {
    "--maps", "--map", "--race", "--frames", "--seeds", "--first-seed", "--jobs", "--min-supply",
    "--timeout", "--workdir", "--player", "--opponent", "--opponent-timing"};

// Options may come in any order and repeat: --map and --race add to their lists, every other
// option keeps its last value. Every argument must be an option or the value right after one.
std::optional<Arguments> parseArguments(int argc, char** argv) {
  Arguments args;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--help" || option == "-h") {
      std::cout << kUsage;
      // Exits as soon as --help is reached; an error in an earlier argument returns first.
      std::exit(0);
    }
    if (option == "--markdown") {
      args.markdown = true;
      continue;
    }
    if (std::find(kOptions.begin(), kOptions.end(), option) == kOptions.end()) {
      if (option.starts_with("-")) {
        std::cerr << "orvandel-sweep: unknown option '" << option << "'\n" << kUsage;
      } else {
        std::cerr << "orvandel-sweep: unexpected argument '" << option
                  << "' (every value follows its option, as in --map NAME)\n"
                  << kUsage;
      }
      return std::nullopt;
    }
    if (i + 1 >= argc) {
      std::cerr << "orvandel-sweep: " << option << " needs a value\n" << kUsage;
      return std::nullopt;
    }
    const std::string value = argv[++i];
    // Reports the option's allowed values; the std::nullopt it returns converts to the function's
    // empty result at each use.
    auto bad = [&](const char* what) {
      std::cerr << "orvandel-sweep: " << option << " takes " << what << "\n";
      return std::nullopt;
    };
    if (option == "--maps") {
      args.mapsDir = value;
    } else if (option == "--map") {
      args.maps.insert(value);
    } else if (option == "--race") {
      if (std::find(kRaces.begin(), kRaces.end(), value) == kRaces.end())
        return bad("terran, zerg or protoss");
      args.races.push_back(value);
    } else if (option == "--frames") {
      auto frames = parseNumber(value, 1, 10'000'000);
      if (!frames) return bad("a number from 1 to 10000000");
      args.frames = *frames;
    } else if (option == "--seeds") {
      auto seeds = parseNumber(value, 1, 1000);
      if (!seeds) return bad("a number from 1 to 1000");
      args.seeds = *seeds;
    } else if (option == "--first-seed") {
      auto seed = parseNumber<unsigned>(value, 0, 4'000'000'000u);
      if (!seed) return bad("a number from 0 to 4000000000");
      args.firstSeed = *seed;
    } else if (option == "--jobs") {
      auto jobs = parseNumber(value, 1, 256);
      if (!jobs) return bad("a number from 1 to 256");
      args.jobs = *jobs;
    } else if (option == "--min-supply") {
      // Parsed as a whole number, so a floor such as 12.5 is refused; it is then held as a double
      // to compare with the supply figure.
      auto supply = parseNumber(value, 0, 200);
      if (!supply) return bad("a number from 0 to 200");
      args.minSupply = *supply;
    } else if (option == "--timeout") {
      auto seconds = parseNumber(value, 1, 1'000'000);
      if (!seconds) return bad("a number of seconds from 1 to 1000000");
      args.timeoutSeconds = *seconds;
    } else if (option == "--workdir") {
      args.workDir = value;
    } else if (option == "--player") {
      args.player = value;
    } else if (option == "--opponent") {
      if (std::find(kOpponents.begin(), kOpponents.end(), value) == kOpponents.end())
        return bad("scripted or idle");
      args.opponent = value;
    } else if (option == "--opponent-timing") {
      if (std::find(kTimings.begin(), kTimings.end(), value) == kTimings.end())
        return bad("early, middle or late");
      args.opponentTiming = value;
    }
  }
  // Checked after the loop so the two options may come in either order.
  if (args.opponent == "idle" && !args.opponentTiming.empty()) {
    std::cerr
        << "orvandel-sweep: --opponent-timing is the scripted opponent's, not the idle one's\n";
    return std::nullopt;
  }
  if (args.races.empty()) args.races = kRaces;
  // hardware_concurrency may return 0 when it cannot tell; the max keeps at least one job.
  if (args.jobs == 0) args.jobs = int(std::max(1u, std::thread::hardware_concurrency()));
  // Uses the final frame count whatever the order of --frames and --timeout.
  if (args.timeoutSeconds == 0.0)
    args.timeoutSeconds = kTimeoutBaseSeconds + kTimeoutPerFrameSeconds * args.frames;
  return args;
}

// orvandel-play beside this program.
std::string defaultPlayer() {
  // /proc/self/exe names this program's file on Linux; when it cannot be read, orvandel-play is
  // looked for in the current directory.
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  return ((error ? fs::path(".") : self.parent_path()) / "orvandel-play").string();
}

// The maps of the folder, by file name; null when it cannot be read.
std::optional<std::vector<fs::path>> listMaps(const Arguments& args) {
  std::vector<fs::path> maps;
  std::error_code error;
  // The error_code forms make a failure to open or step through the folder end the loop with error
  // set instead of throwing.
  for (fs::directory_iterator it(args.mapsDir, error), end; !error && it != end;
       it.increment(error)) {
    const fs::path path = it->path();
    if (path.extension() != ".map") continue;
    // With any --map given, only files whose stem was asked for are kept.
    if (!args.maps.empty() && !args.maps.count(path.stem().string())) continue;
    maps.push_back(path);
  }
  if (error) {
    std::cerr << "orvandel-sweep: cannot read " << args.mapsDir << ": " << error.message() << "\n";
    return std::nullopt;
  }
  // A map asked for by name that the folder does not hold is named.
  for (const std::string& name : args.maps) {
    if (std::none_of(maps.begin(), maps.end(), [&](const fs::path& map) { return map.stem() == name; })) {
      std::cerr << "orvandel-sweep: no map " << name << ".map in " << args.mapsDir << "\n";
      return std::nullopt;
    }
  }
  // Directory order is unspecified; sorting by path gives the same row and table order on each
  // run.
  std::sort(maps.begin(), maps.end());
  return maps;
}

// A fresh directory for the games: the one asked for, or a new one under the temporary
// directory; empty when none can be made.
std::string makeWorkDir(const Arguments& args) {
  std::error_code error;
  if (!args.workDir.empty()) {
    fs::create_directories(args.workDir, error);
    // create_directories succeeds on an existing directory, so a given one may already hold files;
    // it is returned as an absolute path.
    return error ? std::string() : fs::absolute(args.workDir).string();
  }
  std::string pattern = (fs::temp_directory_path(error) / "orvandel-sweep-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place with a unique suffix and creates the directory, or
  // returns null on failure.
  return mkdtemp(pattern.data()) ? pattern : std::string();
}

// Plays the games, `jobs` at once, and reports each on stderr as it ends.
void playAll(std::vector<Sweep::GameRow>& rows, const Arguments& args, const std::string& workDir,
             const std::string& player) {
  // next hands each row index to one thread; each thread writes only the rows it took, so rows
  // needs no lock, while reportLock guards finished and the progress lines.
  std::atomic<std::size_t> next{0};
  std::mutex reportLock;
  std::size_t finished = 0;
  auto work = [&] {
    for (std::size_t i = next++; i < rows.size(); i = next++) {
      Sweep::GameRow& row = rows[i];
      Sweep::PlaySettings settings;
      settings.player = player;
      // One directory per game, such as "crossing-zerg-3" for map crossing, race zerg and seed 3.
      settings.workDir = (fs::path(workDir) / (row.setup.mapName + "-" + row.setup.race + "-" +
                                               std::to_string(row.setup.seed)))
                             .string();
      settings.timeoutSeconds = args.timeoutSeconds;
      row.outcome = Sweep::playGame(row.setup, settings, args.minSupply);
      std::lock_guard<std::mutex> lock(reportLock);
      // Lines come in the order games end, not the order of rows; finished counts them up to
      // rows.size().
      std::fprintf(stderr, "[%zu/%zu] %s %s seed %u: %s\n", ++finished, rows.size(),
                   row.setup.mapName.c_str(), row.setup.race.c_str(), row.setup.seed,
                   Sweep::statusText(row.outcome).c_str());
    }
  };
  std::vector<std::thread> threads;
  // No more threads than rows are started; all are joined before returning, so every row has its
  // outcome before the table is written.
  const int count = std::min<int>(args.jobs, int(rows.size()));
  for (int i = 0; i < count; ++i) threads.emplace_back(work);
  for (std::thread& thread : threads) thread.join();
}

}  // namespace

// Exits with 2 on bad arguments or when nothing can be played, before any game starts; otherwise
// with 0 or 1 by the games' statuses.
int main(int argc, char** argv) {
  const std::optional<Arguments> args = parseArguments(argc, argv);
  if (!args) return 2;
  const std::optional<std::vector<fs::path>> maps = listMaps(*args);
  if (!maps) return 2;
  if (maps->empty()) {
    std::cerr << "orvandel-sweep: no map to play in " << args->mapsDir << "\n";
    return 2;
  }
  const std::string player = args->player.empty() ? defaultPlayer() : args->player;
  // access with X_OK checks that the player can be executed before any directory is made.
  if (access(player.c_str(), X_OK) != 0) {
    std::cerr << "orvandel-sweep: cannot run the player " << player << "\n";
    return 2;
  }
  const std::string workDir = makeWorkDir(*args);
  if (workDir.empty()) {
    std::cerr << "orvandel-sweep: cannot make a working directory\n";
    return 2;
  }

  // Rows go by map, then race, then seed: 2 maps, 3 races and 2 seeds make 12 games.
  std::vector<Sweep::GameRow> rows;
  for (const fs::path& map : *maps)
    for (const std::string& race : args->races)
      for (int i = 0; i < args->seeds; ++i) {
        Sweep::GameRow row;
        row.setup.mapFile = fs::absolute(map).string();
        row.setup.mapName = map.stem().string();
        row.setup.race = race;
        // With a first seed at most 4000000000 and at most 1000 seeds, the last is at most
        // 4000000999, within a 32-bit unsigned.
        row.setup.seed = args->firstSeed + unsigned(i);
        row.setup.frames = args->frames;
        row.setup.opponent = args->opponent;
        row.setup.opponentTiming = args->opponentTiming;
        rows.push_back(row);
      }

  playAll(rows, *args, workDir, player);
  Sweep::writeTable(rows, std::cout);
  // The Markdown totals follow the plain table after a blank line.
  if (args->markdown) {
    std::cout << "\n";
    Sweep::writeMarkdownTotals(rows, std::cout);
  }

  // A lost game ends with no supply: it fails only a sweep that holds games to a floor.
  const bool allOk = std::all_of(rows.begin(), rows.end(), [&args](const Sweep::GameRow& row) {
    const Sweep::Status status = row.outcome.status;
    return status == Sweep::Status::Ok || (status == Sweep::Status::Lost && args->minSupply <= 0.0);
  });
  // A directory given with --workdir is always kept; the temporary one is removed only when every
  // game counted as ok, and its path is printed otherwise.
  if (allOk && args->workDir.empty()) {
    std::error_code error;
    fs::remove_all(workDir, error);
  } else {
    std::cout << "The games' working directories (summary.txt, errors.txt, bwapi-data/logs): "
              << workDir << "\n";
  }
  return allOk ? 0 : 1;
}
