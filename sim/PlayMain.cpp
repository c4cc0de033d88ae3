// orvandel-play: plays one game of the bot in the simulated host and prints a summary.

#include <dlfcn.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "host/BWAPI.h"
#include "sim/GameSummary.h"
#include "sim/MapData.h"
#include "sim/SimGame.h"

namespace {

constexpr int kDefaultFrames = 24000;  // about 16 minutes of game time
// The loop steps at most this many frames at a time and then redraws the progress line.
constexpr int kProgressPeriod = 240;

const std::string kUsage =
    "usage: orvandel-play [--map FILE] [--enemy-race terran|zerg|protoss] [--frames N]\n"
    "                     [--seed S] [--workdir DIR] [--bot LIBRARY]\n"
    "Plays one game of the bot against an idle opponent in the simulated host and prints a\n"
    "summary. Defaults: the bundled map, a Terran enemy, " +
    std::to_string(kDefaultFrames) +
    " frames, seed 1,\n"
    "the current directory, and liborvandel.so beside this program.\n";

// An empty bot means the library beside this program, chosen in main. workDir goes to the game as
// given, empty or not.
struct Arguments {
  std::string map = ORVANDEL_BUNDLED_MAP;
  BWAPI::Race enemyRace = BWAPI::Races::Terran;
  int frames = kDefaultFrames;
  unsigned seed = 1;
  std::string workDir;
  std::string bot;
};

// from_chars has to consume the whole text, so "12x", " 12" and "+12" are refused. Values out of
// range for long long give an error and are refused as well. Both bounds are inclusive.
std::optional<long long> parseNumber(const std::string& text, long long min, long long max) {
  long long value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < min || value > max)
    return std::nullopt;
  return value;
}

// Parses the command line; on a bad argument prints why and returns nothing.
std::optional<Arguments> parseArguments(int argc, char** argv) {
  Arguments args;
  // Every option takes a value, so i moves on by two. --help is checked before that, so it needs
  // none.
  for (int i = 1; i < argc; ++i) {
    std::string option = argv[i];
    if (option == "--help" || option == "-h") {
      std::cout << kUsage;
      // The usage goes to standard output and the program exits with 0 from inside the parser.
      std::exit(0);
    }
    if (i + 1 >= argc) {
      std::cerr << "orvandel-play: " << option << " needs a value\n" << kUsage;
      return std::nullopt;
    }
    std::string value = argv[++i];
    if (option == "--map") {
      args.map = value;
    } else if (option == "--enemy-race") {
      // getRace's result is checked against the three playable races; any other result is refused.
      args.enemyRace = BWAPI::Races::getRace(value);
      if (args.enemyRace != BWAPI::Races::Terran && args.enemyRace != BWAPI::Races::Zerg &&
          args.enemyRace != BWAPI::Races::Protoss) {
        std::cerr << "orvandel-play: unknown race '" << value << "'\n";
        return std::nullopt;
      }
    } else if (option == "--frames") {
      // The upper bound keeps the conversion to int exact.
      auto frames = parseNumber(value, 1, 10'000'000);
      if (!frames) {
        std::cerr << "orvandel-play: --frames takes a number from 1 to 10000000\n";
        return std::nullopt;
      }
      args.frames = int(*frames);
    } else if (option == "--seed") {
      // The upper bound is the largest 32-bit unsigned value.
      auto seed = parseNumber(value, 0, 4294967295LL);
      if (!seed) {
        std::cerr << "orvandel-play: --seed takes a number from 0 to 4294967295\n";
        return std::nullopt;
      }
      args.seed = unsigned(*seed);
    } else if (option == "--workdir") {
      args.workDir = value;
    } else if (option == "--bot") {
      args.bot = value;
    } else {
      std::cerr << "orvandel-play: unknown option " << option << "\n" << kUsage;
      return std::nullopt;
    }
  }
  return args;
}

// The bot library beside this program.
std::string defaultBot() {
  std::error_code error;
  // On Linux, /proc/self/exe links to this program. If it cannot be read, the current directory is
  // used instead, giving ./liborvandel.so.
  auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  return (error ? std::filesystem::path(".") : self.parent_path()) / "liborvandel.so";
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<Arguments> args = parseArguments(argc, argv);
  // Exit code 2 is for bad arguments, 1 for failures after that.
  if (!args) return 2;

  Sim::MapData map;
  try {
    map = Sim::MapData::read(args->map);
  } catch (const Sim::MapFormatError& error) {
    std::cerr << "orvandel-play: " << error.what() << "\n";
    return 1;
  }

  // Load the bot as a host does: by its one export. The path is made absolute first, since
  // the game runs in its own working directory.
  std::string botPath = std::filesystem::absolute(args->bot.empty() ? defaultBot() : args->bot);
  // RTLD_NOW resolves every symbol at load time, so an unresolved one fails here and not during
  // the game.
  void* library = dlopen(botPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    std::cerr << "orvandel-play: cannot load the bot: " << dlerror() << "\n";
    return 1;
  }
  auto newAIModule = reinterpret_cast<BWAPI::NewAIModuleFunction>(
      dlsym(library, BWAPI::kNewAIModuleSymbol));
  if (!newAIModule) {
    std::cerr << "orvandel-play: " << botPath << " does not export newAIModule\n";
    dlclose(library);
    return 1;
  }

  {
    // The game lives in this block, so it is destroyed before dlclose unloads the library whose
    // code made its module.
    Sim::GameOptions options;
    options.seed = args->seed;
    options.enemyRace = args->enemyRace;
    options.workDir = args->workDir;
    Sim::SimGame game(std::move(map), options);
    try {
      game.setModule(newAIModule(&game));
      game.start();
    } catch (const std::filesystem::filesystem_error& error) {
      std::cerr << "orvandel-play: cannot prepare the working directory: " << error.what() << "\n";
      return 1;
    }
    // Progress is drawn only on a terminal, so redirected output gets no carriage-return lines.
    bool terminal = isatty(STDERR_FILENO);
    // Frames count from 0 and the display shows count + 1, so the loop stops once the count
    // reaches frames - 1, and each step is cut to what remains. With 500 frames the steps are 240,
    // 240 and 19, taking the count from 0 to 499.
    while (game.getFrameCount() + 1 < args->frames) {
      game.step(std::min(kProgressPeriod, args->frames - 1 - game.getFrameCount()));
      if (terminal)
        std::fprintf(stderr, "\rframe %d / %d", game.getFrameCount() + 1, args->frames);
    }
    if (terminal) std::fprintf(stderr, "\n");
    // The game is ended before the summary is written from it.
    game.end();
    Sim::writeSummary(game, std::cout);
  }
  dlclose(library);
  return 0;
}
