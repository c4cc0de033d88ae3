// orvandel-mapgen: writes the project's own map, "Orvandel Crossing", or a generated map whose
// terrain is cut up on purpose (tools/GeneratedMaps.h).

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>

#include "tools/CrossingMap.h"
#include "tools/GeneratedMaps.h"

namespace {

// Printed on standard output for --help or -h and appended after most command-line errors on
// standard error; parseArguments checks the ranges it states.
constexpr const char* kUsage =
    "usage: orvandel-mapgen [--kind KIND] [--size SIDE] [--density PERCENT] [--seed S]\n"
    "                       [--spacing N] [--width N] [--resources PERCENT] OUT.map\n"
    "Writes a map file. Without --kind: the project's own map, Orvandel Crossing. KIND noise,\n"
    "islands, corridors, pillars, diagonals or spiral: a square map of SIDE build tiles (48 to\n"
    "256, default 128) with two cleared start bases, whose terrain is random noise (PERCENT of\n"
    "the walk tiles unwalkable), islands in an unwalkable sea (covering PERCENT of it), rooms\n"
    "joined by narrow corridors (each there with the chance PERCENT), open ground strewn with\n"
    "small obstacles (covering PERCENT of it), thin walls running diagonally from top left to\n"
    "bottom right across the whole map (the walk tiles whose x - y modulo the spacing is\n"
    "below the width), or one square spiral wall winding out from the middle of the map past\n"
    "its edges; PERCENT from 0 to 100, default 10; seed S from 0 to 4294967295, default 1.\n"
    "The diagonals and the spiral take --spacing (walk tiles from a wall to the next one\n"
    "parallel to it, 2 to 1024, default 8) and --width (walk tiles, 1 to the spacing less 1,\n"
    "default 1) instead of the density and the seed. --resources adds mineral fields all over\n"
    "the map but within 10 tiles of the two bases: each place for one (two build tiles side by\n"
    "side in every row, on buildable ground) takes one with the chance PERCENT (default 0:\n"
    "none; 100 on 256 x 256 tiles: about 31,000 fields).\n"
    "The same options write the same map.\n";

// Filled by parseArguments; an empty kind writes the fixed Orvandel Crossing map, and then every
// field but out keeps its default, since any option other than the output path is refused without
// --kind.
struct Arguments {
  std::optional<Tools::TerrainKind> kind;
  // Build tiles per side, from Tools::kMinGeneratedSideTiles to Sim::MapData::kMaxSideTiles when
  // given.
  int side = 128;
  // Millionths.
  std::uint32_t density = 100000;
  std::uint32_t seed = 1;
  // Spacing and width for the wall kinds; their joint rule is checked by valid() only after every
  // argument is read, because --spacing and --width may come in either order.
  Tools::WallPattern walls;
  // Millionths.
  std::uint32_t resources = 0;
  std::string out;
};

// Takes the whole text as one Number within min and max: from_chars skips no leading whitespace
// and takes no '+', so " 12", "+12", "12x", an overflowing value and one out of range all give
// nothing.
template <class Number>
std::optional<Number> parseNumber(const std::string& text, Number min, Number max) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < min || value > max) return std::nullopt;
  return value;
}

// Prints why and returns nothing on a bad command line; exits at once for --help.
std::optional<Arguments> parseArguments(int argc, char** argv) {
  Arguments args;
  // These record which options were given, so that the checks after the loop can refuse options
  // that do not go with the chosen kind, whatever their order.
  bool sized = false;
  bool dense = false;
  bool seeded = false;
  bool walled = false;
  bool resourced = false;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    // Handled in argument order: an error in an earlier argument returns before --help is reached.
    if (option == "--help" || option == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    }
    // Any word not starting with '-' is the output path; a lone "-" starts with '-' and so is
    // refused as an unknown option.
    if (!option.starts_with("-")) {
      if (!args.out.empty()) {
        std::fprintf(stderr, "orvandel-mapgen: unexpected argument '%s' (one OUT.map only)\n%s", option.c_str(), kUsage);
        return std::nullopt;
      }
      args.out = option;
      continue;
    }
    if (option != "--kind" && option != "--size" && option != "--density" && option != "--seed" &&
        option != "--spacing" && option != "--width" && option != "--resources") {
      std::fprintf(stderr, "orvandel-mapgen: unknown option '%s'\n%s", option.c_str(), kUsage);
      return std::nullopt;
    }
    // Each known option takes the next argument as its value, even one that starts with '-'.
    if (i + 1 >= argc) {
      std::fprintf(stderr, "orvandel-mapgen: %s needs a value\n%s", option.c_str(), kUsage);
      return std::nullopt;
    }
    const std::string value = argv[++i];
    if (option == "--kind") {
      // A repeated option overwrites its earlier value, here and for every other option.
      args.kind = Tools::terrainKindNamed(value);
      if (!args.kind) {
        std::fprintf(stderr,
                     "orvandel-mapgen: --kind takes noise, islands, corridors, pillars, diagonals or spiral, not "
                     "'%s'\n",
                     value.c_str());
        return std::nullopt;
      }
    } else if (option == "--size") {
      const auto side = parseNumber(value, Tools::kMinGeneratedSideTiles, Sim::MapData::kMaxSideTiles);
      if (!side) {
        std::fprintf(stderr, "orvandel-mapgen: --size takes a number from %d to %d\n", Tools::kMinGeneratedSideTiles,
                     Sim::MapData::kMaxSideTiles);
        return std::nullopt;
      }
      args.side = *side;
      sized = true;
    } else if (option == "--density" || option == "--resources") {
      // The percentage is stored in millionths, rounded to the nearest: 12.5 gives 12.5 * 10000 +
      // 0.5 = 125000.5, truncated to 125000; 100 gives 1000000.
      const auto percent = parseNumber(value, 0.0, 100.0);
      if (!percent) {
        std::fprintf(stderr, "orvandel-mapgen: %s takes a percentage from 0 to 100\n", option.c_str());
        return std::nullopt;
      }
      (option == "--density" ? args.density : args.resources) = std::uint32_t(*percent * 10000.0 + 0.5);
      (option == "--density" ? dense : resourced) = true;
    } else if (option == "--spacing" || option == "--width") {
      // Both options take 1 to kMaxSpacing here; the spacing's lower bound and the width's limit
      // below the spacing are left to walls.valid().
      const auto walk = parseNumber(value, 1, Tools::WallPattern::kMaxSpacing);
      if (!walk) {
        std::fprintf(stderr, "orvandel-mapgen: %s takes a number of walk tiles from 1 to %d\n", option.c_str(),
                     Tools::WallPattern::kMaxSpacing);
        return std::nullopt;
      }
      (option == "--spacing" ? args.walls.spacing : args.walls.width) = *walk;
      walled = true;
    } else {
      // With the explicit type, the bounds and the result are std::uint32_t, so the whole 32-bit
      // range is accepted.
      const auto seed = parseNumber<std::uint32_t>(value, 0, 4294967295u);
      if (!seed) {
        std::fprintf(stderr, "orvandel-mapgen: --seed takes a number from 0 to 4294967295\n");
        return std::nullopt;
      }
      args.seed = *seed;
      seeded = true;
    }
  }
  if (args.out.empty()) {
    std::fprintf(stderr, "orvandel-mapgen: no OUT.map given\n%s", kUsage);
    return std::nullopt;
  }
  // The fixed map takes no options, so they are refused rather than ignored.
  if (!args.kind && (sized || dense || seeded || walled || resourced)) {
    std::fprintf(stderr, "orvandel-mapgen: --size, --density, --seed, --spacing, --width and --resources go with --kind\n");
    return std::nullopt;
  }
  // --size and --resources go with every kind; density and seed only with the kinds not drawn as
  // walls, spacing and width only with those that are.
  if (args.kind && Tools::drawnAsWalls(*args.kind) && (dense || seeded)) {
    std::fprintf(stderr, "orvandel-mapgen: --kind %s takes --spacing and --width, not --density or --seed\n",
                 Tools::terrainKindName(*args.kind));
    return std::nullopt;
  }
  if (args.kind && !Tools::drawnAsWalls(*args.kind) && walled) {
    std::fprintf(stderr, "orvandel-mapgen: --spacing and --width go with --kind diagonals or spiral\n");
    return std::nullopt;
  }
  if (!args.walls.valid()) {
    std::fprintf(stderr, "orvandel-mapgen: --spacing takes %d to %d walk tiles and --width 1 to the spacing less 1\n",
                 Tools::WallPattern::kMinSpacing, Tools::WallPattern::kMaxSpacing);
    return std::nullopt;
  }
  return args;
}

}  // namespace

// Exits with 2 on a bad command line, 1 when the file cannot be written and 0 otherwise; the whole
// map text is built in memory before the output path is looked at or opened.
int main(int argc, char** argv) {
  const std::optional<Arguments> args = parseArguments(argc, argv);
  if (!args) return 2;
  std::string text;
  if (args->kind) {
    std::ostringstream out;
    Tools::generatedMap(*args->kind, args->side, args->density, args->seed, args->walls, args->resources).write(out);
    text = out.str();
  } else {
    text = Tools::crossingMapText();
  }
  // Only a regular file is written: opening a FIFO would wait for a reader.
  std::error_code statusError;
  // The error_code overload does not throw: a path that does not exist yet gives a status for
  // which exists() is false, and fopen then creates the file.
  const std::filesystem::file_status status = std::filesystem::status(args->out, statusError);
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    std::fprintf(stderr, "orvandel-mapgen: cannot write %s: %s\n", args->out.c_str(),
                 std::filesystem::is_directory(status) ? std::strerror(EISDIR) : "not a regular file");
    return 1;
  }
  // Mode "wb" creates the file or truncates an existing one, and binary mode writes the text's
  // bytes unchanged.
  std::FILE* file = std::fopen(args->out.c_str(), "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "orvandel-mapgen: cannot write %s: %s\n", args->out.c_str(), std::strerror(errno));
    return 1;
  }
  int error = 0;
  // fflush pushes out what stdio still buffers so that a write error such as a full disk surfaces
  // here, with errno from the call that failed.
  if (std::fwrite(text.data(), 1, text.size(), file) != text.size() || std::fflush(file) != 0) error = errno;
  // A close error is kept only when no earlier one was, so the first cause is the one reported.
  if (std::fclose(file) != 0 && error == 0) error = errno;
  if (error != 0) {
    std::fprintf(stderr, "orvandel-mapgen: cannot write %s: %s\n", args->out.c_str(), std::strerror(error));
    return 1;
  }
  return 0;
}
