#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "managers/SolveAssignment.h"
#include "util/Grid2D.h"

namespace {

// Workers and slots spread over a mineral line: positions in pixels around a depot.
struct Point {
  double x, y;
};

std::vector<Point> scatter(std::mt19937& random, int count, double spreadPx) {
  std::uniform_real_distribution<double> coordinate(0.0, spreadPx);
  std::vector<Point> points(count);
  for (Point& p : points) p = {coordinate(random), coordinate(random)};
  return points;
}

// The matrix the worker manager builds at a rebalance: workers x slots, pixel distances.
std::vector<double> distanceCells(int workers, int slots, double spreadPx) {
  std::mt19937 random(12345);
  const std::vector<Point> from = scatter(random, workers, spreadPx);
  const std::vector<Point> to = scatter(random, slots, spreadPx);
  std::vector<double> cells;
  for (const Point& w : from)
    for (const Point& s : to) cells.push_back(std::floor(std::hypot(w.x - s.x, w.y - s.y)));
  return cells;
}

// Uniform random costs with many ties, a harder case for the zero search.
std::vector<double> tiedCells(int rows, int columns) {
  std::mt19937 random(777);
  std::uniform_int_distribution<int> cost(0, 9);
  std::vector<double> cells(std::size_t(rows) * std::size_t(columns));
  for (double& cell : cells) cell = cost(random);
  return cells;
}

void solve(benchmark::State& state, const std::vector<double>& cells, int rows, int columns) {
  Grid2D<double> grid(rows, columns);
  for (auto _ : state) {
    state.PauseTiming();
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < columns; ++c)
        grid.column(r)[c] = cells[std::size_t(r) * std::size_t(columns) + std::size_t(c)];
    state.ResumeTiming();
    benchmark::DoNotOptimize(solveAssignment(grid));
  }
}

void BM_SolveDistances(benchmark::State& state) {
  const int n = int(state.range(0));
  solve(state, distanceCells(n, n, 600.0), n, n);
}
BENCHMARK(BM_SolveDistances)->Arg(8)->Arg(24)->Arg(60)->Arg(120)->Unit(benchmark::kMicrosecond);

void BM_SolveTiedCosts(benchmark::State& state) {
  const int n = int(state.range(0));
  solve(state, tiedCells(n, n), n, n);
}
BENCHMARK(BM_SolveTiedCosts)->Arg(60)->Unit(benchmark::kMicrosecond);

// More workers than slots (no mineral line for some of them).
void BM_SolveMoreRowsThanColumns(benchmark::State& state) {
  solve(state, distanceCells(60, 20, 600.0), 60, 20);
}
BENCHMARK(BM_SolveMoreRowsThanColumns)->Unit(benchmark::kMicrosecond);

}  // namespace
