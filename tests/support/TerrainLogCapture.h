#pragma once

// While it lives, the working directory is a fresh one with the terrain log's folder, so that
// the terrain log's lines can be read back.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestGame.h"
#include "terrain/TerrainLog.h"

namespace testing_support {

class TerrainLogCapture {
public:
  TerrainLogCapture() : previous_(std::filesystem::current_path()) {
    std::filesystem::create_directories(directory_.path() / "bwapi-data/logs");
    std::filesystem::current_path(directory_.path());
  }
  ~TerrainLogCapture() { std::filesystem::current_path(previous_); }
  TerrainLogCapture(const TerrainLogCapture&) = delete;
  TerrainLogCapture& operator=(const TerrainLogCapture&) = delete;

  std::vector<std::string> lines() const {
    std::vector<std::string> lines;
    std::ifstream in(directory_.path() / ZEMT::kTerrainLogPath);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

private:
  TempDirectory directory_;
  std::filesystem::path previous_;
};

}  // namespace testing_support
