// Fuzz target: the terrain data file loader, in the simulated host, on the map whose size the
// file's header gives: the project's own map of 128 x 128 tiles, else a small map of two rooms.
// Whatever the file, loadTerrainData either refuses it and leaves no result, or loads results
// that refer only to one another and that the writer writes again.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "sim/SimGame.h"
#include "terrain/BaseLocation.h"
#include "terrain/Chokepoint.h"
#include "terrain/Region.h"
#include "terrain/Terrain.h"
#include "terrain/TerrainDataFile.h"
#include "terrain/TerrainState.h"
#include "tests/support/TwoRoomMap.h"
#include "tools/CrossingMap.h"
#include "util/TheGame.h"

namespace {

// The games whose maps the files are loaded for, in a working directory of their own.
struct Host {
  std::filesystem::path directory;
  std::unique_ptr<Sim::SimGame> twoRooms;
  std::unique_ptr<Sim::SimGame> crossing;
  Sim::SimGame* current = nullptr;

  Host() {
    char pattern[] = "/tmp/orvandel-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    directory = pattern;
    Sim::GameOptions options;
    options.workDir = directory.string();
    options.startingUnits = false;
    twoRooms = std::make_unique<Sim::SimGame>(testing_support::twoRoomMap(), options);
    crossing = std::make_unique<Sim::SimGame>(Tools::makeCrossingMap(), options);
    twoRooms->start();
    crossing->start();
  }
  ~Host() {
    ZEMT::resetTerrainResults();
    theGame = nullptr;
    twoRooms.reset();
    crossing.reset();
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
  }

  // The map of the size that the header's width and height (lines 6 and 7) give, captured.
  void captureFor(std::string_view text) {
    std::size_t begin = 0;
    for (int line = 1; line < 6 && begin != std::string::npos; ++line) {
      begin = text.find('\n', begin);
      if (begin != std::string::npos) ++begin;
    }
    const std::string_view size = begin == std::string::npos ? "" : text.substr(begin, 8);
    Sim::SimGame* wanted = size == "128\n128\n" ? crossing.get() : twoRooms.get();
    if (wanted == current) return;
    ZEMT::resetTerrainResults();
    current = wanted;
    theGame = current;
    ZEMT::captureMapInfo();
  }
};

void require(bool condition) {
  if (!condition) std::abort();
}

// Every object the results refer to is one of the sets' own.
void checkResultsReferToThemselves() {
  using namespace ZEMT;
  for (Region* region : regions) {
    for (Chokepoint* c : region->getChokepoints()) require(chokepoints.count(c) == 1);
    for (BaseLocation* b : region->getBaseLocations()) require(baseLocations.count(b) == 1);
    for (Region* r : region->getReachableRegions()) require(regions.count(r) == 1);
  }
  for (Chokepoint* chokepoint : chokepoints) {
    require(regions.count(chokepoint->getRegions().first) == 1 && regions.count(chokepoint->getRegions().second) == 1);
  }
  for (BaseLocation* base : baseLocations) require(base->getRegion() == nullptr || regions.count(base->getRegion()) == 1);
  for (int x = 0; x < regionMap.width(); ++x) {
    for (int y = 0; y < regionMap.height(); ++y) {
      require(regionMap.column(x)[y] == nullptr || regions.count(regionMap.column(x)[y]) == 1);
      require(chokepointMap.column(x)[y] == nullptr || chokepoints.count(chokepointMap.column(x)[y]) == 1);
      require(baseLocationMap.column(x)[y] == nullptr || baseLocations.count(baseLocationMap.column(x)[y]) == 1);
      require(polygonMap.column(x)[y] == nullptr || polygons.count(polygonMap.column(x)[y]) == 1);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Host host;
  host.captureFor(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::string path = (host.directory / "fuzz.data").string();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  require(file != nullptr);
  require(std::fwrite(data, 1, size, file) == size);
  std::fclose(file);
  std::string problem;
  if (ZEMT::loadTerrainData(path, &problem)) {
    checkResultsReferToThemselves();
    require(ZEMT::saveTerrainData((host.directory / "again.data").string()));
  } else {
    require(!problem.empty());
    require(ZEMT::regions.empty() && ZEMT::chokepoints.empty() && ZEMT::baseLocations.empty() &&
            ZEMT::polygons.empty() && ZEMT::startBaseLocations.empty());
  }
  ZEMT::resetTerrainResults();
  return 0;
}
