#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "sim/MapData.h"
#include "sim/SimGame.h"
#include "terrain/Terrain.h"
#include "terrain/TerrainAnalysis.h"
#include "terrain/TerrainDataFile.h"
#include "terrain/TerrainState.h"
#include "util/TheGame.h"

// The whole terrain analysis of every real map, and the load of the data file it saves,
// as the game start does them. After the usual output a table gives both per map: the median
// over the repetitions (--benchmark_repetitions=N) of each one's wall-clock time per run.
// Both run on the calling thread, as in a game.

using namespace ZEMT;
namespace fs = std::filesystem;

namespace {

// The targets the table marks: a whole analysis of a real map, and any load.
constexpr double kAnalysisTargetMs = 250.0;
constexpr double kLoadTargetMs = 20.0;
// And the median of the analyses over the maps.
constexpr double kMedianAnalysisTargetMs = 110.0;

const fs::path kMapsDir = fs::path(ORVANDEL_MAPS_DIR);

std::vector<std::string> realMapNames() {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(kMapsDir, error))
    if (entry.path().extension() == ".map") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A directory of this run's own for the games' working directories, removed at the end.
const fs::path& scratchDirectory() {
  static const fs::path directory = [] {
    std::string pattern = (fs::temp_directory_path() / "terrain-bench-XXXXXX").string();
    return fs::path(mkdtemp(pattern.data()));
  }();
  return directory;
}

// The map that the terrain reads now: one simulated game without a module, in a working
// directory of its own (with bwapi-data/ZEMT), its map captured.
struct CurrentMap {
  std::string name;
  std::unique_ptr<Sim::SimGame> game;
};
CurrentMap current;

void releaseMap() {
  resetTerrainResults();
  theGame = nullptr;
  current.game.reset();  // gives the process its directory back
  current.name.clear();
}

void selectMap(const std::string& name) {
  if (current.name == name) return;
  releaseMap();
  Sim::GameOptions options;
  options.workDir = (scratchDirectory() / name).string();
  current.game = std::make_unique<Sim::SimGame>(Sim::MapData::read((kMapsDir / (name + ".map")).string()), options);
  current.game->start();
  theGame = current.game.get();
  captureMapInfo();
  current.name = name;
}

// The analysis writes two line ends to the standard output; kept out of the report.
class QuietStdout {
public:
  QuietStdout() : previous_(std::cout.rdbuf(sink_.rdbuf())) {}
  ~QuietStdout() { std::cout.rdbuf(previous_); }

private:
  std::ostringstream sink_;
  std::streambuf* previous_;
};

void countResults(benchmark::State& state) {
  state.counters["regions"] = double(regions.size());
  state.counters["chokepoints"] = double(chokepoints.size());
  state.counters["bases"] = double(baseLocations.size());
}

void analyseAndSave() {
  {
    QuietStdout quiet;
    runTerrainAnalysis();
  }
  saveTerrainData(terrainDataPath(mapHash));
}

void BM_Analysis(benchmark::State& state, const std::string& name) {
  selectMap(name);
  {
    QuietStdout quiet;
    for (auto _ : state) runTerrainAnalysis();
  }
  countResults(state);
  const std::string path = terrainDataPath(mapHash);
  if (!saveTerrainData(path)) {
    state.SkipWithError("the data file was not saved");
    return;
  }
  state.counters["file_kB"] = double(fs::file_size(path)) / 1024.0;
}

// The game start's path with a data file present: existence and version tests, then the load
// with the resources attached again.
void BM_Load(benchmark::State& state, const std::string& name) {
  selectMap(name);
  const std::string path = terrainDataPath(mapHash);
  if (!fileExists(path)) analyseAndSave();
  std::string problem;
  if (!loadTerrainData(path, &problem)) {
    state.SkipWithError(("the data file does not load: " + problem).c_str());
    return;
  }
  for (auto _ : state) loadOrAnalyzeTerrain();
  countResults(state);
  state.counters["file_kB"] = double(fs::file_size(path)) / 1024.0;
}

// One row of the table per map.
struct Row {
  std::string size;
  double analysisMs = -1.0;
  double loadMs = -1.0;
  double regions = 0, chokepoints = 0, bases = 0, fileKb = 0;
  // Milliseconds of each repetition.
  std::vector<double> analysisRuns, loadRuns;
};

double median(std::vector<double> values) {
  if (values.empty()) return -1.0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// The console's report, and the rows of the table gathered from it.
class TableReporter : public benchmark::ConsoleReporter {
public:
  std::map<std::string, Row> rows;

  // Plain text, counters as columns.
  TableReporter() : ConsoleReporter(OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      const std::string name = run.benchmark_name();
      const std::size_t slash = name.find('/');
      if (slash == std::string::npos) continue;
      Row& row = rows[name.substr(slash + 1, name.find('/', slash + 1) - slash - 1)];
      const double ms = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e3;
      auto counter = [&](const char* key) {
        const auto found = run.counters.find(key);
        return found == run.counters.end() ? 0.0 : double(found->second);
      };
      if (name.starts_with("TerrainAnalysis/")) row.analysisRuns.push_back(ms);
      if (name.starts_with("TerrainLoad/")) row.loadRuns.push_back(ms);
      row.analysisMs = median(row.analysisRuns);
      row.loadMs = median(row.loadRuns);
      row.fileKb = counter("file_kB");
      row.regions = counter("regions");
      row.chokepoints = counter("chokepoints");
      row.bases = counter("bases");
    }
  }
};

void printTable(const std::map<std::string, Row>& rows) {
  std::printf("\n%-28s %-9s %12s %9s %8s %6s %6s %8s\n", "map", "tiles", "analysis ms", "load ms", "regions",
              "chokes", "bases", "file kB");
  int slowAnalyses = 0;
  int slowLoads = 0;
  for (const auto& [name, row] : rows) {
    const bool slowAnalysis = row.analysisMs > kAnalysisTargetMs;
    const bool slowLoad = row.loadMs > kLoadTargetMs;
    slowAnalyses += slowAnalysis;
    slowLoads += slowLoad;
    std::printf("%-28s %-9s %11.1f%s %8.2f%s %8.0f %6.0f %6.0f %8.1f\n", name.c_str(), row.size.c_str(), row.analysisMs,
                slowAnalysis ? "*" : " ", row.loadMs, slowLoad ? "*" : " ", row.regions, row.chokepoints, row.bases,
                row.fileKb);
  }
  std::printf("%zu maps; * over target (analysis %.0f ms, load %.0f ms): %d analyses, %d loads\n", rows.size(),
              kAnalysisTargetMs, kLoadTargetMs, slowAnalyses, slowLoads);
  std::vector<double> analyses, loads;
  for (const auto& [name, row] : rows) {
    if (row.analysisMs >= 0.0) analyses.push_back(row.analysisMs);
    if (row.loadMs >= 0.0) loads.push_back(row.loadMs);
  }
  const double medianAnalysis = median(analyses);
  std::printf("median over the maps: analysis %.1f ms%s, load %.2f ms\n", medianAnalysis,
              medianAnalysis > kMedianAnalysisTargetMs ? " (over target)" : "", median(loads));
  std::printf("targets: every analysis under %.0f ms, their median under %.0f ms, every load under %.0f ms\n",
              kAnalysisTargetMs, kMedianAnalysisTargetMs, kLoadTargetMs);
}

std::string mapSize(const std::string& name) {
  std::ifstream in(kMapsDir / (name + ".map"));
  for (std::string line; std::getline(in, line);) {
    int width = 0;
    int height = 0;
    if (std::sscanf(line.c_str(), "size %d %d", &width, &height) == 2) {
      return std::to_string(width) + "x" + std::to_string(height);
    }
  }
  return "?";
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> names = realMapNames();
  if (names.empty()) std::fprintf(stderr, "no real maps in %s\n", kMapsDir.c_str());
  for (const std::string& name : names) {
    benchmark::RegisterBenchmark(("TerrainAnalysis/" + name).c_str(), BM_Analysis, name)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("TerrainLoad/" + name).c_str(), BM_Load, name)->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  releaseMap();
  for (auto& [name, row] : reporter.rows) row.size = mapSize(name);
  printTable(reporter.rows);
  std::error_code ignored;
  fs::remove_all(scratchDirectory(), ignored);
  return 0;
}
