#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "sim/MapData.h"
#include "sim/SimGame.h"
#include "support/TerrainDataDigest.h"
#include "support/TestGame.h"
#include "terrain/Terrain.h"
#include "terrain/TerrainAnalysis.h"
#include "terrain/TerrainDataFile.h"
#include "terrain/TerrainState.h"
#include "util/Platform.h"
#include "util/TheGame.h"

// The data file that the analysis writes for a real map is byte for byte the one recorded in
// tests/terrain_data_digests.txt: a change to the analysis that keeps its results keeps every
// file, and the loader takes it back. A few maps in every run (among them the two whose files
// the mending of two faults changed); all of them with ORVANDEL_ALL_MAPS=1.

using namespace ZEMT;
namespace fs = std::filesystem;

namespace {

const fs::path kDigestsFile = fs::path(ORVANDEL_SOURCE_DIR) / "tests" / "terrain_data_digests.txt";

// Map name -> digest, from the lines "name digest" of the file ('#' starts a comment line).
std::map<std::string, std::string> recordedDigests() {
  std::map<std::string, std::string> digests;
  std::ifstream in(kDigestsFile);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name, digest;
    if (fields >> name >> digest) digests[name] = digest;
  }
  return digests;
}

std::vector<std::string> allRealMaps() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(fs::path(ORVANDEL_MAPS_DIR))) {
    if (entry.path().extension() == ".map") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> checkedMaps() {
  const char* all = std::getenv("ORVANDEL_ALL_MAPS");
  if (all != nullptr && std::string(all) == "1") return allRealMaps();
  return {"destination", "heartbreak-ridge", "iccup-seongangil", "fortress"};
}

// The analysis's data file for the map, as the game start saves it.
std::string analysedDataFile(const std::string& name) {
  Sim::SimGame game(Sim::MapData::read(testing_support::realMap(name + ".map")));
  theGame = &game;
  captureMapInfo();
  {
    // The analysis writes two line ends to the standard output.
    std::ostringstream sink;
    std::streambuf* previous = std::cout.rdbuf(sink.rdbuf());
    runTerrainAnalysis();
    std::cout.rdbuf(previous);
  }
  const fs::path path = fs::temp_directory_path() / ("orvandel-digest-" + std::to_string(Platform::currentProcess()) + ".data");
  const bool saved = saveTerrainData(path.string());
  // The loader takes back every file the analysis writes.
  std::string problem;
  const bool loaded = saved && loadTerrainData(path.string(), &problem);
  resetTerrainResults();
  theGame = nullptr;
  EXPECT_TRUE(saved) << name;
  EXPECT_TRUE(loaded) << name << ": " << problem;
  const std::string bytes = testing_support::readFile(path);  // closed before it is removed
  fs::remove(path);
  return bytes;
}

std::string hex(std::uint64_t digest) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", (unsigned long long)digest);
  return text;
}

class DataFileOfRealMap : public testing::TestWithParam<std::string> {};

}  // namespace

TEST(RecordedDigests, NameEveryRealMapAndNothingElse) {
  std::vector<std::string> recorded;
  for (const auto& [name, digest] : recordedDigests()) recorded.push_back(name);
  EXPECT_EQ(recorded, allRealMaps());
}

TEST_P(DataFileOfRealMap, IsByteForByteTheRecordedOne) {
  const std::string& map = GetParam();
  const std::map<std::string, std::string> digests = recordedDigests();
  const auto recorded = digests.find(map);
  ASSERT_NE(recorded, digests.end()) << "no digest recorded for " << map;
  const std::string file = analysedDataFile(map);
  EXPECT_EQ(hex(testing_support::dataDigest(file)), recorded->second);
}

INSTANTIATE_TEST_SUITE_P(SharedMaps, DataFileOfRealMap, testing::ValuesIn(checkedMaps()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });
