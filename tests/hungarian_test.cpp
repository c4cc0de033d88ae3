#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "managers/SolveAssignment.h"
#include "util/Grid2D.h"

namespace {

using Costs = std::vector<std::vector<double>>;  // costs[row][column]

Grid2D<double> gridOf(const Costs& costs) {
  const int rows = int(costs.size());
  const int columns = rows == 0 ? 0 : int(costs[0].size());
  Grid2D<double> grid(rows, columns);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) grid.column(r)[c] = costs[r][c];
  return grid;
}

// A matrix whose zeros are where the pattern has '0' and whose other cells are 1.
Grid2D<double> zerosOf(const std::vector<std::string>& pattern) {
  Grid2D<double> grid(int(pattern.size()), int(pattern[0].size()));
  for (int r = 0; r < grid.width(); ++r)
    for (int c = 0; c < grid.height(); ++c) grid.column(r)[c] = pattern[r][c] == '0' ? 0.0 : 1.0;
  return grid;
}

// Each row and each column at most once, all in range.
void expectAPairing(const std::map<int, int>& result, int rows, int columns) {
  std::vector<bool> used(std::size_t(std::max(columns, 0)), false);
  for (const auto& [row, column] : result) {
    ASSERT_TRUE(row >= 0 && row < rows) << row;
    ASSERT_TRUE(column >= 0 && column < columns) << column;
    EXPECT_FALSE(used[column]) << "column " << column << " taken twice";
    used[column] = true;
  }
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
  // All zeros after the reductions: the first free row takes the first free column until the
  // last row has a single free zero left.
  Grid2D<double> grid(5, 5);
  grid.fill(7.0);
  EXPECT_EQ(solveAssignment(grid), (std::map<int, int>{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}));
}

TEST(SolveAssignment, FindsTheCheapestPairingOfSmallMatricesThroughTheRounds) {
  struct Case {
    const char* what;
    Costs costs;
    std::map<int, int> expected;
  };
  const Case cases[] = {
      // Each row's cheapest column is column 0; only 0-1, 1-0, 2-2 costs 5.
      {"the reductions alone", {{1, 2, 9}, {1, 4, 9}, {1, 9, 2}}, {{0, 1}, {1, 0}, {2, 2}}},
      {"a round of adjustment", {{4, 1, 3}, {2, 0, 5}, {3, 2, 2}}, {{0, 1}, {1, 0}, {2, 2}}},
  };
  for (const Case& c : cases) {
    Grid2D<double> grid = gridOf(c.costs);
    EXPECT_EQ(solveAssignment(grid), c.expected) << c.what;
  }
}

TEST(SolveAssignment, WithMoreRowsThanColumnsAtMostAsManyRowsAsColumnsArePaired) {
  // Every row of a single column reduces to 0: the greedy pass pairs the first, and the
  // covering lines then number the columns.
  Grid2D<double> oneColumn = gridOf({{100}, {5}, {60}});
  EXPECT_EQ(solveAssignment(oneColumn), (std::map<int, int>{{0, 0}}));

  Grid2D<double> wide = gridOf({{50, 50}, {1, 90}, {90, 1}, {40, 40}});
  const std::map<int, int> result = solveAssignment(wide);
  EXPECT_LE(result.size(), 2u);
  expectAPairing(result, 4, 2);
}

TEST(SolveAssignment, EveryPairLiesOnAZeroOfTheReducedMatrixAndNoCellIsNegative) {
  std::mt19937 random(20240611);
  std::uniform_real_distribution<double> pixels(0.0, 2000.0);
  for (int trial = 0; trial < 300; ++trial) {
    const int rows = 1 + int(random() % 9);
    const int columns = 1 + int(random() % 9);
    Grid2D<double> grid(rows, columns);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < columns; ++c) grid.column(r)[c] = std::floor(pixels(random));
    const std::map<int, int> result = solveAssignment(grid);
    expectAPairing(result, rows, columns);
    EXPECT_LE(int(result.size()), std::min(rows, columns));
    for (const auto& [row, column] : result) EXPECT_EQ(grid.column(row)[column], 0.0) << trial;
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < columns; ++c) EXPECT_GE(grid.column(r)[c], 0.0) << trial;
  }
}

TEST(SolveAssignment, ASquareMatrixWhoseZerosTheGreedyPassPairsBadlyMayLeaveARowOut) {
  // Row 0 has no single zero, so the fallback gives it its first one (column 0); rows 1 and 2
  // are then one column short. Every row and column is on a covering line, so the rounds end
  // there and row 2 has no column: the result need not be complete.
  Grid2D<double> grid = zerosOf({"0x00", "00xx", "00xx", "0x00"});
  EXPECT_EQ(solveAssignment(grid), (std::map<int, int>{{0, 0}, {1, 1}, {3, 2}}));
}

TEST(SolveAssignment, CostsThatAreNotNumbersEndInAPairingWithoutThrowing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (double bad : {nan, inf, -inf}) {
    Grid2D<double> grid = gridOf({{1, 2}, {3, bad}});
    std::map<int, int> result;
    EXPECT_NO_THROW(result = solveAssignment(grid)) << bad;
    expectAPairing(result, 2, 2);
  }
}

TEST(ExtractZeroAssignment, PairsRowsWithASingleZeroFirst) {
  // Row 1 can only take column 0, so row 0 gets column 1 although column 0 comes first.
  Grid2D<double> grid = gridOf({{0, 0}, {0, 3}});
  EXPECT_EQ(extractZeroAssignment(grid), (std::map<int, int>{{0, 1}, {1, 0}}));
}

TEST(ExtractZeroAssignment, ThenColumnsWithASingleZero) {
  // No row has a single zero; column 2 has one, in row 1.
  Grid2D<double> grid = zerosOf({"00x", "0x0", "00x"});
  const std::map<int, int> result = extractZeroAssignment(grid);
  EXPECT_EQ(result.at(1), 2);
  EXPECT_EQ(result.size(), 3u);
}

TEST(ExtractZeroAssignment, TheGreedyFallbackMayFallShortOfALargestPairing) {
  Grid2D<double> grid = zerosOf({"0x00", "00xx", "00xx", "0x00"});
  EXPECT_EQ(extractZeroAssignment(grid), (std::map<int, int>{{0, 0}, {1, 1}, {3, 2}}));
}

TEST(ExtractZeroAssignment, CountsOnlyExactZeros) {
  Grid2D<double> grid = gridOf({{1e-12, 0.0}, {-1e-300, 5.0}});
  EXPECT_EQ(extractZeroAssignment(grid), (std::map<int, int>{{0, 1}}));
}

}  // namespace
