#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "sim/MapData.h"
#include "sim/SimGame.h"

namespace testing_support {

// A fresh directory under the system's temporary directory, removed with the object.
class TempDirectory {
public:
  TempDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvandel-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;
  const std::filesystem::path& path() const { return path_; }

private:
  std::filesystem::path path_;
};

inline std::string sharedMap(const std::string& name) {
  return std::string(ORVANDEL_SHARED_DIR) + "/maps/" + name;
}

inline std::string bundledMap() { return std::string(ORVANDEL_SOURCE_DIR) + "/maps/crossing.map"; }

// A plain open map with two start locations in opposite corners, each with a mineral line
// and a geyser.
inline Sim::MapData openMapWithTwoStarts(int size = 64) {
  Sim::MapData map = Sim::MapData::grid(size, size);
  map.name = "Open Field";
  map.startLocations = {{4, 6}, {size - 8, size - 9}};
  for (BWAPI::TilePosition start : map.startLocations) {
    bool top = start.y < size / 2;
    for (int i = 0; i < 4; ++i)
      map.resources.push_back({BWAPI::UnitTypes::Resource_Mineral_Field,
                               {start.x + 2 * i - 2, start.y + (top ? -4 : 6)}, 1500});
    map.resources.push_back(
        {BWAPI::UnitTypes::Resource_Vespene_Geyser, {start.x + (top ? 7 : -7), start.y}, 5000});
  }
  return map;
}

inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace testing_support
