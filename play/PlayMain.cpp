// orvandel-play: plays one game of the bot in the simulated host and prints a summary.

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host/BWAPI.h"
#include "opponents/AttackTiming.h"
#include "opponents/ScriptedOpponent.h"
#include "play/GameSummary.h"
#include "play/PictureRequest.h"
#include "play/PlaySystem.h"
#include "play/SvgPicture.h"
#include "sim/MapData.h"
#include "sim/SimGame.h"
#include "util/Platform.h"
#include "util/TextEscape.h"

namespace {

constexpr int kDefaultFrames = 24000;  // about 16 minutes of game time
constexpr int kProgressPeriod = 240;

const std::string kUsage =
    "usage: orvandel-play [--map FILE] [--enemy-race terran|zerg|protoss] [--frames N]\n"
    "                     [--seed S] [--workdir DIR] [--bot LIBRARY] [--svg FRAME:FILE]...\n"
    "                     [--opponent scripted|idle] [--opponent-timing early|middle|late]\n"
    "Plays one game of the bot against an opponent in the simulated host and prints a\n"
    "summary. Defaults: the bundled map, a Terran enemy, " +
    std::to_string(kDefaultFrames) +
    " frames, seed 1,\n"
    "the current directory, and " +
    std::string(PlaySystem::kBotFileName) +
    " beside this program.\n"
    "The scripted opponent (the default) mines, builds its race's army, expands once, scouts\n"
    "and attacks the bot's start in waves; --opponent-timing says when its first wave leaves\n"
    "(by default the seed chooses: seed % 3 gives early, middle, late). An idle opponent does\n"
    "nothing.\n"
    "--svg writes an SVG picture of every unit and of what the bot drew in frame FRAME (0 is\n"
    "the first) over the map's terrain to FILE; it may be given several times. Drawing in\n"
    "screen coordinates is not shown. The game ends early when a player loses its last\n"
    "building.\n";

using PlaySystem::PictureFile;

struct Arguments {
  std::string map = ORVANDEL_BUNDLED_MAP;
  BWAPI::Race enemyRace = BWAPI::Races::Terran;
  int frames = kDefaultFrames;
  unsigned seed = 1;
  std::string workDir;
  std::string bot;
  std::vector<Sim::PictureRequest> pictures;
  // One per picture, in the same order, once the arguments are checked.
  std::vector<PictureFile> pictureFiles;
  bool scripted = true;
  std::optional<Sim::AttackTiming> timing;
};

std::optional<long long> parseNumber(const std::string& text, long long min, long long max) {
  long long value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < min || value > max)
    return std::nullopt;
  return value;
}

// The options that take a value; each is given as "--option VALUE".
const std::vector<std::string> kValueOptions = {
    "--map", "--enemy-race", "--frames", "--seed", "--workdir", "--bot", "--svg", "--opponent",
    "--opponent-timing"};

// Stores the value of one option; on a bad value prints why and returns false.
bool takeValue(const std::string& option, const std::string& value, Arguments& args) {
  if (option == "--map") {
    args.map = value;
  } else if (option == "--enemy-race") {
    args.enemyRace = BWAPI::Races::getRace(value);
    if (args.enemyRace != BWAPI::Races::Terran && args.enemyRace != BWAPI::Races::Zerg &&
        args.enemyRace != BWAPI::Races::Protoss) {
      std::cerr << "orvandel-play: unknown race '" << value << "'\n";
      return false;
    }
  } else if (option == "--frames") {
    auto frames = parseNumber(value, 1, 10'000'000);
    if (!frames) {
      std::cerr << "orvandel-play: --frames takes a number from 1 to 10000000\n";
      return false;
    }
    args.frames = int(*frames);
  } else if (option == "--seed") {
    auto seed = parseNumber(value, 0, 4294967295LL);
    if (!seed) {
      std::cerr << "orvandel-play: --seed takes a number from 0 to 4294967295\n";
      return false;
    }
    args.seed = unsigned(*seed);
  } else if (option == "--workdir") {
    args.workDir = value;
  } else if (option == "--bot") {
    args.bot = value;
  } else if (option == "--svg") {
    std::string error;
    std::optional<Sim::PictureRequest> picture = Sim::parsePictureRequest(value, error);
    if (!picture) {
      std::cerr << "orvandel-play: --svg takes FRAME:FILE: " << error << "\n";
      return false;
    }
    args.pictures.push_back(*picture);
  } else if (option == "--opponent") {
    if (value != "scripted" && value != "idle") {
      std::cerr << "orvandel-play: --opponent takes scripted or idle, not '" << value << "'\n";
      return false;
    }
    args.scripted = value == "scripted";
  } else if (option == "--opponent-timing") {
    args.timing = Sim::AttackTiming::named(value);
    if (!args.timing) {
      std::cerr << "orvandel-play: --opponent-timing takes early, middle or late, not '" << value
                << "'\n";
      return false;
    }
  }
  return true;
}

// Parses the command line; on a bad argument prints why and returns nothing.
std::optional<Arguments> parseArguments(int argc, char** argv) {
  Arguments args;
  for (int i = 1; i < argc; ++i) {
    std::string option = argv[i];
    if (option == "--help" || option == "-h") {
      std::cout << kUsage;
      std::exit(0);
    }
    if (std::find(kValueOptions.begin(), kValueOptions.end(), option) == kValueOptions.end()) {
      if (option.starts_with("-")) {
        std::cerr << "orvandel-play: unknown option '" << option << "'\n" << kUsage;
      } else {
        std::cerr << "orvandel-play: unexpected argument '" << option
                  << "' (every value follows its option, as in --map FILE)\n"
                  << kUsage;
      }
      return std::nullopt;
    }
    if (i + 1 >= argc) {
      std::cerr << "orvandel-play: " << option << " needs a value\n" << kUsage;
      return std::nullopt;
    }
    std::string value = argv[++i];
    if (value.empty()) {
      std::cerr << "orvandel-play: " << option << " needs a value, not an empty one\n";
      return std::nullopt;
    }
    if (!takeValue(option, value, args)) return std::nullopt;
  }
  if (!args.scripted && args.timing) {
    std::cerr << "orvandel-play: --opponent-timing is the scripted opponent's, not the idle one's\n";
    return std::nullopt;
  }
  for (const Sim::PictureRequest& picture : args.pictures) {
    if (picture.frame >= args.frames) {
      std::cerr << "orvandel-play: --svg frame " << picture.frame << " is not played (the last is "
                << args.frames - 1 << ")\n";
      return std::nullopt;
    }
  }
  // In frame order; the game runs in its own working directory, so paths are made absolute.
  // Each file is opened now rather than when its frame comes, at the end of a long game.
  std::stable_sort(args.pictures.begin(), args.pictures.end(),
                   [](const auto& a, const auto& b) { return a.frame < b.frame; });
  for (Sim::PictureRequest& picture : args.pictures) {
    picture.path = std::filesystem::absolute(picture.path).string();
    PictureFile file;
    const std::string problem = PlaySystem::openPictureFile(picture.path, file);
    if (!problem.empty()) {
      std::cerr << "orvandel-play: cannot write the picture " << picture.path << ": " << problem << "\n";
      for (PictureFile& opened : args.pictureFiles) PlaySystem::dropPictureFile(opened);
      return std::nullopt;
    }
    args.pictureFiles.push_back(file);
  }
  return args;
}

// Why the path holds a folder, a FIFO or a device rather than a regular file; empty for a
// regular file and for a path the system cannot open (the loader then says why).
std::string noRegularFile(const std::string& path) {
  const Platform::RegularFile file(path, Platform::RegularFile::Access::Read);
  const bool refused = file.failure() == Platform::RegularFile::Failure::Folder ||
                       file.failure() == Platform::RegularFile::Failure::NotRegular;
  return refused ? file.problem() : std::string();
}

// The bot library beside this program.
std::string defaultBot() {
  return (std::filesystem::path(PlaySystem::programFolder()) / PlaySystem::kBotFileName).string();
}

// Writes the pictures asked for the game's current frame, from picture `next` on; returns the
// first one of a later frame. A picture that cannot be written is reported and clears `ok`.
std::size_t takePictures(const Sim::SimGame& game, Arguments& args, std::size_t next, bool& ok) {
  const Sim::SvgPicture picture(game.map());
  for (; next < args.pictures.size() && args.pictures[next].frame == game.getFrameCount(); ++next) {
    const std::string title = game.map().name + ", frame " + std::to_string(game.getFrameCount());
    std::ostringstream text;
    picture.write(text, game.drawings(), title, Sim::PictureUnit::of(game));
    const std::string problem = PlaySystem::writePictureFile(args.pictureFiles[next], args.pictures[next].path, text.str());
    if (!problem.empty()) {
      std::cerr << "orvandel-play: cannot write the picture " << args.pictures[next].path << ": " << problem << "\n";
      ok = false;
    }
  }
  return next;
}

// Shows on standard error the lines that the bot printed on its screen (Game::printf) since
// the `shown` first texts of the whole game: a bot tells its user of its failures there. Their
// control bytes are escaped: a line may echo a file's.
void showScreenLines(const Sim::SimGame& game, std::uint64_t& shown, bool terminal) {
  const std::vector<Sim::TextRecord>& texts = game.texts();
  shown = std::max(shown, game.textsDropped());
  for (; shown < game.textsDropped() + texts.size(); ++shown) {
    const Sim::TextRecord& text = texts[shown - game.textsDropped()];
    if (text.kind != Sim::TextKind::Printf) continue;
    std::cerr << (terminal ? "\r" : "") << "orvandel-play: the bot printed at frame " << text.frame << ": "
              << escapeControlBytes(text.text) << "\n";
  }
}

// On the way out, however it goes, the files made for pictures not taken are removed.
struct UntakenPictures {
  Arguments& args;
  ~UntakenPictures() {
    for (PictureFile& file : args.pictureFiles) PlaySystem::dropPictureFile(file);
  }
};

}  // namespace

int main(int argc, char** argv) {
  std::optional<Arguments> args = parseArguments(argc, argv);
  if (!args) return 2;
  const UntakenPictures untaken{*args};

  Sim::MapData map;
  try {
    map = Sim::MapData::read(args->map);
  } catch (const Sim::MapFormatError& error) {
    std::cerr << "orvandel-play: " << error.what() << "\n";
    return 1;
  }

  // Load the bot as a host does: by its one export. The path is made absolute first, since
  // the game runs in its own working directory.
  std::string botPath = std::filesystem::absolute(args->bot.empty() ? defaultBot() : args->bot).string();
  PlaySystem::Library library;
  std::string problem;
  // A FIFO or a device at the path would hold up the loader: only a regular file is loaded.
  if (const std::string refused = noRegularFile(botPath); !refused.empty()) {
    std::cerr << "orvandel-play: cannot load the bot: " << botPath << ": " << refused << "\n";
    return 1;
  }
  if (!library.load(botPath, problem)) {
    std::cerr << "orvandel-play: cannot load the bot: " << problem << "\n";
    return 1;
  }
  auto newAIModule = reinterpret_cast<BWAPI::NewAIModuleFunction>(
      library.function(BWAPI::kNewAIModuleSymbol));
  if (!newAIModule) {
    std::cerr << "orvandel-play: " << botPath << " does not export newAIModule\n";
    return 1;
  }

  bool picturesWritten = true;
  {
    Sim::GameOptions options;
    options.seed = args->seed;
    options.enemyRace = args->enemyRace;
    options.workDir = args->workDir;
    Sim::SimGame game(std::move(map), options);
    try {
      game.setModule(newAIModule(&game));
      if (args->scripted) {
        Sim::AttackTiming timing = args->timing.value_or(Sim::AttackTiming::forSeed(args->seed));
        game.setEnemyModule(
            Sim::ScriptedOpponent::forRace(args->enemyRace, &game, timing).release());
        std::cout << "Opponent: scripted " << args->enemyRace.getName() << ", " << timing.name()
                  << " attacks\n";
      } else {
        std::cout << "Opponent: idle\n";
      }
      game.start();
    } catch (const std::filesystem::filesystem_error& error) {
      std::cerr << "orvandel-play: cannot prepare the working directory: " << error.what() << "\n";
      return 1;
    }
    bool terminal = PlaySystem::errorsGoToTerminal();
    std::uint64_t textsShown = 0;
    showScreenLines(game, textsShown, terminal);
    std::size_t nextPicture = takePictures(game, *args, 0, picturesWritten);
    while (game.getFrameCount() + 1 < args->frames && !game.ended()) {
      int steps = std::min(kProgressPeriod, args->frames - 1 - game.getFrameCount());
      // Stop on the frame of the next picture.
      if (nextPicture < args->pictures.size())
        steps = std::min(steps, args->pictures[nextPicture].frame - game.getFrameCount());
      game.step(steps);
      nextPicture = takePictures(game, *args, nextPicture, picturesWritten);
      showScreenLines(game, textsShown, terminal);
      if (terminal)
        std::fprintf(stderr, "\rframe %d / %d", game.getFrameCount() + 1, args->frames);
    }
    if (terminal) std::fprintf(stderr, "\n");
    for (; nextPicture < args->pictures.size(); ++nextPicture) {
      std::cerr << "orvandel-play: the game ended at frame " << game.endFrame()
                << ", before the picture of frame " << args->pictures[nextPicture].frame << "\n";
      picturesWritten = false;
    }
    game.end();
    showScreenLines(game, textsShown, terminal);
    Sim::writeSummary(game, std::cout);
  }
  return picturesWritten ? 0 : 1;
}
