/*
 * Tests Grid2D, a width-by-height grid addressed as column(x)[y] with its columns laid end to end,
 * which either borrows caller storage or owns its cells. The tests cover the cell layout, fill,
 * resize, moves that pass the cells along, and sizes below zero.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <ostream>
#include <type_traits>
#include <utility>
#include <vector>

#include "util/Grid2D.h"

namespace {

// Copying is ruled out and moves cannot throw, so the cells have one holder at a time.
static_assert(!std::is_copy_constructible_v<Grid2D<int>>);
static_assert(!std::is_copy_assignable_v<Grid2D<int>>);
static_assert(std::is_nothrow_move_constructible_v<Grid2D<int>>);
static_assert(std::is_nothrow_move_assignable_v<Grid2D<int>>);

// Cell (x, y) sits at x * height + y: for width 3 and height 2, cell (2, 1) is storage[5].
TEST(Grid2D, CellsAreStoredColumnByColumn) {
  std::vector<int> storage(6);
  Grid2D<int> grid(3, 2, storage.data());
  EXPECT_EQ(&grid.column(2)[1], &storage[5]);
  for (int x = 0; x < 3; ++x) {
    for (int y = 0; y < 2; ++y) {
      EXPECT_EQ(&grid.column(x)[y], &storage[x * 2 + y]) << x << "," << y;
    }
  }
}

// iota fills the cells with 0 to 5, so column 1 starts at storage[2] and reads 2. The write
// through the grid lands in storage[1] and is still there after the grid is destroyed at the
// closing brace.
TEST(Grid2D, BorrowedStorageIsReadAndWrittenInPlace) {
  std::vector<int> storage(6);
  std::iota(storage.begin(), storage.end(), 0);
  {
    Grid2D<int> grid(3, 2, storage.data());
    EXPECT_EQ(grid.column(1)[0], 2);
    grid.column(0)[1] = 42;
  }
  EXPECT_EQ(storage[1], 42);
}

TEST(Grid2D, OwnedGridHoldsWhatFillAndColumnsWrite) {
  Grid2D<double> grid(4, 3);
  EXPECT_EQ(grid.width(), 4);
  EXPECT_EQ(grid.height(), 3);
  grid.fill(1.5);
  grid.column(3)[2] = -2.0;
  // Of the 12 cells, 11 keep 1.5 and one holds -2.0, so the sum is 14.5.
  double sum = 0;
  for (int x = 0; x < grid.width(); ++x) {
    for (int y = 0; y < grid.height(); ++y) {
      sum += grid.column(x)[y];
    }
  }
  EXPECT_DOUBLE_EQ(sum, 11 * 1.5 - 2.0);
}

TEST(Grid2D, ColumnsOfAnOwnedGridDoNotOverlap) {
  Grid2D<int> grid(5, 7);
  for (int x = 0; x < 5; ++x) {
    for (int y = 0; y < 7; ++y) {
      grid.column(x)[y] = x * 100 + y;
    }
  }
  for (int x = 0; x < 5; ++x) {
    if (x + 1 < 5) {
      // Column pointers step by the height, here 7.
      EXPECT_EQ(grid.column(x + 1) - grid.column(x), 7);
    }
    for (int y = 0; y < 7; ++y) {
      EXPECT_EQ(grid.column(x)[y], x * 100 + y);
    }
  }
}

TEST(Grid2D, BoolGridsFill) {
  Grid2D<bool> grid(2, 2);
  grid.fill(true);
  grid.column(1)[0] = false;
  EXPECT_TRUE(grid.column(0)[0]);
  EXPECT_TRUE(grid.column(0)[1]);
  EXPECT_FALSE(grid.column(1)[0]);
  EXPECT_TRUE(grid.column(1)[1]);
}

TEST(Grid2D, ResizeToTheSameSizeKeepsEveryCell) {
  Grid2D<int> grid(3, 3);
  grid.fill(7);
  grid.column(2)[2] = 9;
  grid.resize(3, 3);
  EXPECT_EQ(grid.column(0)[0], 7);
  EXPECT_EQ(grid.column(2)[2], 9);
}

TEST(Grid2D, ResizeToAnotherSizeGivesAGridOfThatSize) {
  Grid2D<int> grid(1, 1);
  grid.resize(64, 48);
  EXPECT_EQ(grid.width(), 64);
  EXPECT_EQ(grid.height(), 48);
  grid.fill(3);
  grid.column(63)[47] = 4;
  EXPECT_EQ(grid.column(0)[0], 3);
  EXPECT_EQ(grid.column(63)[47], 4);
  // After the resize, the column stride is the new height, 48.
  EXPECT_EQ(grid.column(1) - grid.column(0), 48);
}

TEST(Grid2D, ResizingABorrowingGridLeavesTheStorageAloneAndOwnsTheNewCells) {
  std::vector<int> storage(4, 5);
  Grid2D<int> grid(2, 2, storage.data());
  // Resizing a borrowing grid gives it new cells of its own and leaves the borrowed vector
  // untouched, still all 5.
  grid.resize(3, 1);
  grid.fill(-1);
  EXPECT_EQ(storage, (std::vector<int>{5, 5, 5, 5}));
  EXPECT_NE(grid.column(0), storage.data());
  // Resizing again frees the grid's own cells (the sanitizer build checks the pairing).
  grid.resize(2, 2);
  grid.fill(0);
  EXPECT_EQ(storage, (std::vector<int>{5, 5, 5, 5}));
}

TEST(Grid2D, MovingHandsTheCellsOverAndEmptiesTheSource) {
  Grid2D<int> source(2, 3);
  source.fill(8);
  int* cells = source.column(0);
  Grid2D<int> target(std::move(source));
  // The target takes over the source's cell pointer itself, and the source is left 0 by 0.
  EXPECT_EQ(target.column(0), cells);
  EXPECT_EQ(target.width(), 2);
  EXPECT_EQ(target.height(), 3);
  EXPECT_EQ(source.width(), 0);
  EXPECT_EQ(source.height(), 0);

  Grid2D<int> other(1, 1);
  other = std::move(target);
  // Move assignment replaces other's 1-by-1 cells with target's 2-by-3 ones, which were filled
  // with 8.
  EXPECT_EQ(other.column(1)[2], 8);
  // A moved-from grid can be sized again.
  source.resize(2, 2);
  source.fill(1);
  EXPECT_EQ(source.column(1)[1], 1);
}

TEST(Grid2D, MovingABorrowingGridKeepsItBorrowing) {
  std::vector<int> storage(2, 6);
  {
    Grid2D<int> source(1, 2, storage.data());
    Grid2D<int> target(std::move(source));
    EXPECT_EQ(target.column(0), storage.data());
  }
  // After both grids are destroyed, the borrowed vector is unchanged.
  EXPECT_EQ(storage, (std::vector<int>{6, 6}));
}

struct SizeCase {
  int width;
  int height;
  int expectedWidth;
  int expectedHeight;
};

// Makes gtest name each parameter as "width x height" in its output.
void PrintTo(const SizeCase& c, std::ostream* out) { *out << c.width << " x " << c.height; }

class Grid2DSizes : public testing::TestWithParam<SizeCase> {};

// A negative width or height becomes 0, both in the constructor and in resize, and fill still runs
// on the resulting empty grid.
TEST_P(Grid2DSizes, NegativeSizesCountAsZero) {
  const SizeCase& c = GetParam();
  Grid2D<int> built(c.width, c.height);
  EXPECT_EQ(built.width(), c.expectedWidth);
  EXPECT_EQ(built.height(), c.expectedHeight);
  built.fill(1);

  Grid2D<int> resized(2, 2);
  resized.resize(c.width, c.height);
  EXPECT_EQ(resized.width(), c.expectedWidth);
  EXPECT_EQ(resized.height(), c.expectedHeight);
  resized.fill(1);
}

INSTANTIATE_TEST_SUITE_P(Cases, Grid2DSizes,
                         testing::Values(SizeCase{0, 0, 0, 0}, SizeCase{0, 5, 0, 5},
                                         SizeCase{5, 0, 5, 0}, SizeCase{-3, 4, 0, 4},
                                         SizeCase{4, -1, 4, 0}));

}  // namespace
