#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "TestGame.h"
#include "terrain/Terrain.h"
#include "terrain/TerrainDataFile.h"
#include "terrain/TerrainLog.h"
#include "terrain/TerrainState.h"
#include "util/TheGame.h"

namespace testing_support {

// A game of the simulated host without a module, in its own working directory (which has
// bwapi-data/logs and bwapi-data/ZEMT), with its map captured.
struct CapturedGame {
  TempDirectory directory;
  Sim::SimGame game;

  explicit CapturedGame(Sim::MapData map) : game(std::move(map), inDirectory(directory)) {
    game.start();
    theGame = &game;
    ZEMT::captureMapInfo();
  }
  ~CapturedGame() {
    ZEMT::resetTerrainResults();
    theGame = nullptr;
  }
  static Sim::GameOptions inDirectory(const TempDirectory& dir) {
    Sim::GameOptions options;
    options.workDir = dir.path().string();
    return options;
  }
  std::filesystem::path dataPath() const { return directory.path() / ZEMT::terrainDataPath(ZEMT::mapHash); }
  std::filesystem::path path(const std::string& name) const { return directory.path() / name; }
  std::vector<std::string> log() const { return readLines(directory.path() / ZEMT::kTerrainLogPath); }
  void clearLog() const { std::filesystem::remove(directory.path() / ZEMT::kTerrainLogPath); }
};

}  // namespace testing_support
