// orvandel-terrain-files: analyses maps and writes the data file of each, as the game start
// saves it, to a folder, one "<map>.data" per map, and prints each file's digest. With
// --against DIR each file is also compared byte for byte with DIR/<map>.data, the first
// differing line is shown, and the exit status is 1 when any differs or is missing.
//
//   orvandel-terrain-files OUT_DIR [--against DIR] [map files or directories ...]
//   (default maps: the project's real maps)

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "sim/MapData.h"
#include "sim/SimGame.h"
#include "tests/support/TerrainDataDigest.h"
#include "terrain/Terrain.h"
#include "terrain/TerrainAnalysis.h"
#include "terrain/TerrainDataFile.h"
#include "terrain/TerrainState.h"
#include "util/TheGame.h"

namespace fs = std::filesystem;
using namespace ZEMT;

namespace {

std::vector<fs::path> mapFiles(const std::vector<std::string>& arguments) {
  std::vector<fs::path> roots(arguments.begin(), arguments.end());
  if (roots.empty()) roots.emplace_back(fs::path(ORVANDEL_MAPS_DIR));
  std::vector<fs::path> files;
  for (const fs::path& root : roots) {
    if (!fs::is_directory(root)) {
      files.push_back(root);
      continue;
    }
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(root)) {
      if (entry.path().extension() == ".map") found.push_back(entry.path());
    }
    std::sort(found.begin(), found.end());
    files.insert(files.end(), found.begin(), found.end());
  }
  return files;
}

std::string contentsOf(const fs::path& path, bool& readable) {
  std::ifstream in(path, std::ios::binary);
  readable = bool(in);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// "identical", or where the two texts part.
std::string comparison(const std::string& written, const std::string& reference) {
  if (written == reference) return "identical";
  std::istringstream a(written), b(reference);
  std::string lineA, lineB;
  for (int line = 1;; ++line) {
    const bool moreA = bool(std::getline(a, lineA));
    const bool moreB = bool(std::getline(b, lineB));
    if (!moreA || !moreB || lineA != lineB) {
      return "differs at line " + std::to_string(line) + ": '" + (moreA ? lineA : "<end>") + "' against '" +
             (moreB ? lineB : "<end>") + "'";
    }
  }
}

// The analysis writes two line ends to the standard output; kept out of the listing.
void analyseQuietly() {
  std::ostringstream sink;
  std::streambuf* previous = std::cout.rdbuf(sink.rdbuf());
  runTerrainAnalysis();
  std::cout.rdbuf(previous);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    std::fprintf(stderr, "usage: %s OUT_DIR [--against DIR] [map files or directories ...]\n",
                 argc > 0 ? argv[0] : "orvandel-terrain-files");
    return 2;
  }
  const fs::path outDir = argv[1];
  fs::path against;
  std::vector<std::string> maps;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--against") == 0) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "--against needs a folder\n");
        return 2;
      }
      against = argv[++i];
    } else {
      maps.emplace_back(argv[i]);
    }
  }
  std::error_code error;
  fs::create_directories(outDir, error);
  if (error) {
    std::fprintf(stderr, "cannot make %s: %s\n", outDir.c_str(), error.message().c_str());
    return 1;
  }

  int failures = 0;
  int identical = 0;
  const std::vector<fs::path> files = mapFiles(maps);
  for (const fs::path& file : files) {
    const std::string name = file.stem().string();
    const fs::path out = outDir / (name + ".data");
    try {
      Sim::SimGame game(Sim::MapData::read(file.string()));
      theGame = &game;
      captureMapInfo();
      analyseQuietly();
      const bool saved = saveTerrainData(out.string());
      resetTerrainResults();
      theGame = nullptr;
      if (!saved) {
        std::printf("%-28s not saved\n", name.c_str());
        ++failures;
        continue;
      }
    } catch (const std::exception& e) {
      theGame = nullptr;
      std::printf("%-28s could not be read: %s\n", name.c_str(), e.what());
      ++failures;
      continue;
    }
    bool readable = false;
    const std::string written = contentsOf(out, readable);
    std::printf("%-28s %016llx", name.c_str(), (unsigned long long)testing_support::dataDigest(written));
    if (!against.empty()) {
      const std::string reference = contentsOf(against / (name + ".data"), readable);
      const std::string verdict = readable ? comparison(written, reference) : "no reference file";
      identical += verdict == "identical";
      failures += verdict != "identical";
      std::printf("  %s", verdict.c_str());
    }
    std::printf("\n");
    std::fflush(stdout);
  }
  if (!against.empty()) std::printf("%d of %zu files identical\n", identical, files.size());
  return failures == 0 ? 0 : 1;
}
