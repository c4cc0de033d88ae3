// orvandel-mapgen: writes the project's own map, "Orvandel Crossing", or a generated map whose
// terrain is cut up on purpose (tools/GeneratedMaps.h).

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>

#include "tools/CrossingMap.h"
#include "tools/GeneratedMaps.h"

namespace {

constexpr const char* kUsage =
    "usage: orvandel-mapgen [--kind KIND] [--size SIDE] [--density PERCENT] [--seed S]\n"
    "                       [--resources PERCENT] OUT.map\n"
    "Writes a map file. Without --kind: the project's own map, Orvandel Crossing. KIND noise,\n"
    "islands, corridors or pillars: a square map of SIDE build tiles (48 to 256, default 128)\n"
    "with two cleared start bases, whose terrain is random noise (PERCENT of the walk tiles\n"
    "unwalkable), islands in an unwalkable sea (covering PERCENT of it), rooms joined by narrow\n"
    "corridors (each there with the chance PERCENT) or open ground strewn with small obstacles\n"
    "(covering PERCENT of it); PERCENT from 0 to 100, default 10; seed S from 0 to 4294967295,\n"
    "default 1. --resources adds mineral fields all over the map but within 10 tiles of the\n"
    "two bases: each place for one (two build tiles side by side in every row, on buildable\n"
    "ground) takes one with the chance PERCENT (default 0: none; 100 on 256 x 256 tiles: about\n"
    "31,000 fields).\n"
    "The same options write the same map.\n";

struct Arguments {
  std::optional<Tools::TerrainKind> kind;
  int side = 128;
  // Millionths.
  std::uint32_t density = 100000;
  std::uint32_t seed = 1;
  // Millionths.
  std::uint32_t resources = 0;
  std::string out;
};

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
  bool sized = false;
  bool dense = false;
  bool seeded = false;
  bool resourced = false;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--help" || option == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    }
    if (!option.starts_with("-")) {
      if (!args.out.empty()) {
        std::fprintf(stderr, "orvandel-mapgen: unexpected argument '%s' (one OUT.map only)\n%s", option.c_str(), kUsage);
        return std::nullopt;
      }
      args.out = option;
      continue;
    }
    if (option != "--kind" && option != "--size" && option != "--density" && option != "--seed" &&
        option != "--resources") {
      std::fprintf(stderr, "orvandel-mapgen: unknown option '%s'\n%s", option.c_str(), kUsage);
      return std::nullopt;
    }
    if (i + 1 >= argc) {
      std::fprintf(stderr, "orvandel-mapgen: %s needs a value\n%s", option.c_str(), kUsage);
      return std::nullopt;
    }
    const std::string value = argv[++i];
    if (option == "--kind") {
      args.kind = Tools::terrainKindNamed(value);
      if (!args.kind) {
        std::fprintf(stderr, "orvandel-mapgen: --kind takes noise, islands, corridors or pillars, not '%s'\n",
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
      const auto percent = parseNumber(value, 0.0, 100.0);
      if (!percent) {
        std::fprintf(stderr, "orvandel-mapgen: %s takes a percentage from 0 to 100\n", option.c_str());
        return std::nullopt;
      }
      (option == "--density" ? args.density : args.resources) = std::uint32_t(*percent * 10000.0 + 0.5);
      (option == "--density" ? dense : resourced) = true;
    } else {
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
  if (!args.kind && (sized || dense || seeded || resourced)) {
    std::fprintf(stderr, "orvandel-mapgen: --size, --density, --seed and --resources go with --kind\n");
    return std::nullopt;
  }
  return args;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Arguments> args = parseArguments(argc, argv);
  if (!args) return 2;
  std::string text;
  if (args->kind) {
    std::ostringstream out;
    Tools::generatedMap(*args->kind, args->side, args->density, args->seed, args->resources).write(out);
    text = out.str();
  } else {
    text = Tools::crossingMapText();
  }
  std::FILE* file = std::fopen(args->out.c_str(), "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "orvandel-mapgen: cannot write %s: %s\n", args->out.c_str(), std::strerror(errno));
    return 1;
  }
  int error = 0;
  if (std::fwrite(text.data(), 1, text.size(), file) != text.size() || std::fflush(file) != 0) error = errno;
  if (std::fclose(file) != 0 && error == 0) error = errno;
  if (error != 0) {
    std::fprintf(stderr, "orvandel-mapgen: cannot write %s: %s\n", args->out.c_str(), std::strerror(error));
    return 1;
  }
  return 0;
}
