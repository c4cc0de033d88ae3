#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "managers/SolveAssignment.h"
#include "util/Grid2D.h"

namespace {

using Costs = std::vector<std::vector<double>>;  // costs[row][column]

Grid2D<double> gridOf(const Costs& costs, int columns = -1) {
  const int rows = int(costs.size());
  if (columns < 0) columns = rows == 0 ? 0 : int(costs[0].size());
  Grid2D<double> grid(rows, columns);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) grid.column(r)[c] = costs[r][c];
  return grid;
}

// The smallest summed cost of min(R, C) pairs, by trying every pairing (dynamic programming
// over the sets of used columns, the shorter side taken as the one that must be paired).
double bruteForceOptimum(const Costs& costs) {
  const int rows = int(costs.size());
  const int columns = int(costs[0].size());
  const bool byRows = rows <= columns;
  const int paired = byRows ? rows : columns;  // the side each of whose entries gets a pair
  const int other = byRows ? columns : rows;
  auto cost = [&](int i, int j) { return byRows ? costs[i][j] : costs[j][i]; };
  const double none = std::numeric_limits<double>::infinity();
  std::vector<double> best(std::size_t(1) << other, none);
  best[0] = 0.0;
  for (unsigned mask = 0; mask < best.size(); ++mask) {
    if (best[mask] == none) continue;
    const int i = __builtin_popcount(mask);
    if (i >= paired) continue;
    for (int j = 0; j < other; ++j)
      if (!(mask & (1u << j)))
        best[mask | (1u << j)] = std::min(best[mask | (1u << j)], best[mask] + cost(i, j));
  }
  double optimum = none;
  for (unsigned mask = 0; mask < best.size(); ++mask)
    if (__builtin_popcount(mask) == paired) optimum = std::min(optimum, best[mask]);
  return optimum;
}

// Checks that the result pairs min(R, C) distinct rows with distinct columns in range, and
// returns its summed cost.
double checkedCost(const Costs& costs, const std::map<int, int>& result) {
  const int rows = int(costs.size());
  const int columns = int(costs[0].size());
  EXPECT_EQ(int(result.size()), std::min(rows, columns));
  std::vector<bool> used(columns, false);
  double total = 0.0;
  for (const auto& [row, column] : result) {
    EXPECT_TRUE(row >= 0 && row < rows) << row;
    EXPECT_TRUE(column >= 0 && column < columns) << column;
    if (column < 0 || column >= columns || row < 0 || row >= rows) continue;
    EXPECT_FALSE(used[column]) << "column " << column << " taken twice";
    used[column] = true;
    total += costs[row][column];
  }
  return total;
}

Costs randomCosts(std::mt19937& random, int rows, int columns, double low, double high,
                  bool integers) {
  std::uniform_real_distribution<double> real(low, high);
  Costs costs(rows, std::vector<double>(columns));
  for (auto& row : costs)
    for (double& cell : row) cell = integers ? std::floor(real(random)) : real(random);
  return costs;
}

TEST(SolveAssignment, AMatrixWithoutRowsOrColumnsYieldsNothing) {
  Grid2D<double> noRows(0, 4);
  Grid2D<double> noColumns(3, 0);
  EXPECT_EQ(solveAssignment(noRows), (std::map<int, int>{}));
  EXPECT_EQ(solveAssignment(noColumns), (std::map<int, int>{}));
}

TEST(SolveAssignment, AOneByOneMatrixPairsItsOnlyRowAndColumn) {
  Grid2D<double> grid = gridOf({{42.5}});
  EXPECT_EQ(solveAssignment(grid), (std::map<int, int>{{0, 0}}));
}

TEST(SolveAssignment, EqualCostsPairEachRowWithTheColumnOfItsIndex) {
  Grid2D<double> grid(5, 5);
  grid.fill(7.0);
  EXPECT_EQ(solveAssignment(grid), (std::map<int, int>{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}));
}

TEST(SolveAssignment, PicksTheCheapestPairingOfAKnownMatrix) {
  // Each row's cheapest column is column 0; only the pairing 0-1, 1-0, 2-2 costs 5.
  const Costs costs = {{1, 2, 9}, {1, 4, 9}, {1, 9, 2}};
  Grid2D<double> grid = gridOf(costs);
  EXPECT_EQ(solveAssignment(grid), (std::map<int, int>{{0, 1}, {1, 0}, {2, 2}}));
}

TEST(SolveAssignment, WithMoreRowsThanColumnsTheCheapestRowsArePaired) {
  // Row reduction alone would make both rows' only cell 0; the cheaper row must win.
  const Costs oneColumn = {{100}, {5}, {60}};
  Grid2D<double> grid = gridOf(oneColumn);
  EXPECT_EQ(solveAssignment(grid), (std::map<int, int>{{1, 0}}));

  const Costs twoColumns = {{50, 50}, {1, 90}, {90, 1}, {40, 40}};
  Grid2D<double> wide = gridOf(twoColumns);
  EXPECT_EQ(solveAssignment(wide), (std::map<int, int>{{1, 0}, {2, 1}}));
}

TEST(SolveAssignment, WithMoreColumnsThanRowsEveryRowIsPaired) {
  const Costs costs = {{9, 3, 8, 1}, {9, 2, 8, 1}};
  Grid2D<double> grid = gridOf(costs);
  EXPECT_EQ(solveAssignment(grid), (std::map<int, int>{{0, 3}, {1, 1}}));
}

TEST(SolveAssignment, MatchesTheBruteForceOptimumOnRandomMatrices) {
  struct Case {
    std::string name;
    double low, high;
    bool integers;
  };
  const std::vector<Case> cases = {
      {"pixel distances", 0.0, 2000.0, false},
      {"many ties", 0.0, 3.0, true},
      {"large values", 0.0, 1e12, true},
      {"negative and positive", -500.0, 500.0, true},
  };
  std::mt19937 random(20240611);
  for (const Case& c : cases) {
    for (int trial = 0; trial < 300; ++trial) {
      const int rows = 1 + int(random() % 7);
      const int columns = 1 + int(random() % 7);
      const Costs costs = randomCosts(random, rows, columns, c.low, c.high, c.integers);
      Grid2D<double> grid = gridOf(costs);
      const std::map<int, int> result = solveAssignment(grid).value();
      const double expected = bruteForceOptimum(costs);
      const double got = checkedCost(costs, result);
      // Integer costs are summed exactly; real ones up to rounding.
      EXPECT_NEAR(got, expected, c.integers ? 0.0 : 1e-9 * std::max(1.0, std::abs(expected)))
          << c.name << ", trial " << trial << ", " << rows << " x " << columns;
    }
  }
}

TEST(SolveAssignment, CompletesSquareMatricesWhoseZerosAGreedyPassPairsBadly) {
  // After the reductions the zeros are where the pattern has '0': taking row 0's first zero
  // (column 0) would leave rows 1 and 2 one column short.
  const std::vector<std::string> pattern = {"0x00", "00xx", "00xx", "0x00"};
  Costs costs(4, std::vector<double>(4));
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) costs[r][c] = pattern[r][c] == '0' ? 0.0 : 1.0;
  Grid2D<double> grid = gridOf(costs);
  const std::map<int, int> result = solveAssignment(grid).value();
  EXPECT_EQ(checkedCost(costs, result), 0.0);
}

TEST(SolveAssignment, LeavesTheMatrixReducedWithZerosUnderThePairs) {
  const Costs costs = {{4, 1, 3}, {2, 0, 5}, {3, 2, 2}};
  Grid2D<double> grid = gridOf(costs);
  const std::map<int, int> result = solveAssignment(grid).value();
  for (const auto& [row, column] : result) EXPECT_EQ(grid.column(row)[column], 0.0);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_GE(grid.column(r)[c], 0.0);
}

TEST(SolveAssignment, RefusesUnusableCostsWithNoResultBeforeChangingAnything) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const double huge = std::numeric_limits<double>::max() / 2;
  for (double bad : {nan, inf, -inf, huge}) {
    Grid2D<double> grid = gridOf({{1, 2}, {3, bad}});
    std::optional<std::map<int, int>> result;
    EXPECT_NO_THROW(result = solveAssignment(grid)) << bad;
    EXPECT_FALSE(result) << bad;
    EXPECT_EQ(grid.column(0)[1], 2.0) << bad;
  }
}

TEST(SolveAssignment, HandlesTheWorkerManagersLargestMatricesInFull) {
  std::mt19937 random(7);
  for (int n : {60, 120}) {
    const Costs costs = randomCosts(random, n, n, 0.0, 3000.0, true);
    Grid2D<double> grid = gridOf(costs);
    const std::map<int, int> result = solveAssignment(grid).value();
    EXPECT_EQ(int(result.size()), n);
    checkedCost(costs, result);
  }
}

TEST(ExtractZeroAssignment, FindsALargestPairingWhereTheGreedyPassFallsShort) {
  const std::vector<std::string> pattern = {"0x00", "00xx", "00xx", "0x00"};
  Grid2D<double> grid(4, 4);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) grid.column(r)[c] = pattern[r][c] == '0' ? 0.0 : 1.0;
  const std::map<int, int> result = extractZeroAssignment(grid);
  ASSERT_EQ(result.size(), 4u);
  for (const auto& [row, column] : result) EXPECT_EQ(pattern[row][column], '0');
}

TEST(ExtractZeroAssignment, CountsOnlyExactZeros) {
  Grid2D<double> grid = gridOf({{1e-12, 0.0}, {-1e-300, 5.0}});
  EXPECT_EQ(extractZeroAssignment(grid), (std::map<int, int>{{0, 1}}));
}

TEST(ExtractZeroAssignment, PairsRowsWithASingleZeroFirst) {
  // Row 1 can only take column 0, so row 0 gets column 1 although column 0 comes first.
  Grid2D<double> grid = gridOf({{0, 0}, {0, 3}});
  EXPECT_EQ(extractZeroAssignment(grid), (std::map<int, int>{{0, 1}, {1, 0}}));
}

}  // namespace
