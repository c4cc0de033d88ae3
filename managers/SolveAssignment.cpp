#include "managers/SolveAssignment.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace {

constexpr int kFree = -1;

// A pairing of rows with columns over zero cells.
struct ZeroMatching {
  ZeroMatching(int rows, int columns) : rowMate(rows, kFree), columnMate(columns, kFree) {}

  void pair(int row, int column) {
    rowMate[row] = column;
    columnMate[column] = row;
    ++size;
  }

  std::map<int, int> asMap() const {
    std::map<int, int> result;
    for (int row = 0; row < int(rowMate.size()); ++row)
      if (rowMate[row] != kFree) result.emplace(row, rowMate[row]);
    return result;
  }

  std::vector<int> rowMate;     // each row's column, or kFree
  std::vector<int> columnMate;  // each column's row, or kFree
  int size = 0;
};

// The rows and columns that alternating paths of zeros reach from the free rows.
struct Reach {
  std::vector<char> rows;
  std::vector<char> columns;
};

bool isZero(const Grid2D<double>& matrix, int row, int column) {
  return matrix.column(row)[column] == 0.0;
}

// The first free column holding a zero in the row, kFree when none; `count` gets how many.
int freeZeroColumn(const Grid2D<double>& matrix, const ZeroMatching& matching, int row,
                   int& count) {
  int first = kFree;
  count = 0;
  for (int column = 0; column < matrix.height(); ++column) {
    if (matching.columnMate[column] != kFree || !isZero(matrix, row, column)) continue;
    if (count++ == 0) first = column;
  }
  return first;
}

int freeZeroRow(const Grid2D<double>& matrix, const ZeroMatching& matching, int column,
                int& count) {
  int first = kFree;
  count = 0;
  for (int row = 0; row < matrix.width(); ++row) {
    if (matching.rowMate[row] != kFree || !isZero(matrix, row, column)) continue;
    if (count++ == 0) first = row;
  }
  return first;
}

// The greedy start: passes of single-zero rows and columns, and the first free zero when a
// pass pairs nothing. Every pass pairs something or ends the loop, so there are at most
// min(R, C) + 1 of them.
void pairGreedily(const Grid2D<double>& matrix, ZeroMatching& matching) {
  for (;;) {
    bool paired = false;
    int count = 0;
    for (int row = 0; row < matrix.width(); ++row) {
      if (matching.rowMate[row] != kFree) continue;
      const int column = freeZeroColumn(matrix, matching, row, count);
      if (count == 1) {
        matching.pair(row, column);
        paired = true;
      }
    }
    for (int column = 0; column < matrix.height(); ++column) {
      if (matching.columnMate[column] != kFree) continue;
      const int row = freeZeroRow(matrix, matching, column, count);
      if (count == 1) {
        matching.pair(row, column);
        paired = true;
      }
    }
    if (paired) continue;
    bool fallback = false;
    for (int row = 0; row < matrix.width() && !fallback; ++row) {
      if (matching.rowMate[row] != kFree) continue;
      const int column = freeZeroColumn(matrix, matching, row, count);
      if (column != kFree) {
        matching.pair(row, column);
        fallback = true;
      }
    }
    if (!fallback) return;
  }
}

// Searches breadth first from every free row along zeros (row to column) and pairs (column
// to its row). When a free column is reached, the pairing is flipped along that path, which
// pairs one more row, and the result is true. Otherwise `reach` holds what the free rows
// reach and the result is false: the pairing is then as large as the zeros allow.
bool augmentOnce(const Grid2D<double>& matrix, ZeroMatching& matching, Reach& reach) {
  const int rows = matrix.width();
  const int columns = matrix.height();
  reach.rows.assign(rows, 0);
  reach.columns.assign(columns, 0);
  std::vector<int> reachedFrom(columns, kFree);
  std::vector<int> queue;
  queue.reserve(rows);
  for (int row = 0; row < rows; ++row) {
    if (matching.rowMate[row] != kFree) continue;
    reach.rows[row] = 1;
    queue.push_back(row);
  }
  for (std::size_t head = 0; head < queue.size(); ++head) {
    const int row = queue[head];
    const double* cells = matrix.column(row);
    for (int column = 0; column < columns; ++column) {
      if (reach.columns[column] || cells[column] != 0.0) continue;
      reach.columns[column] = 1;
      reachedFrom[column] = row;
      const int mate = matching.columnMate[column];
      if (mate == kFree) {
        // Flip the path back to its free row.
        for (int c = column; c != kFree;) {
          const int r = reachedFrom[c];
          const int previous = matching.rowMate[r];
          matching.rowMate[r] = c;
          matching.columnMate[c] = r;
          c = previous;
        }
        ++matching.size;
        return true;
      }
      // A paired row is reached only through its own column, so it is new here.
      reach.rows[mate] = 1;
      queue.push_back(mate);
    }
  }
  return false;
}

void subtractRowMinimum(Grid2D<double>& matrix, int row) {
  double* cells = matrix.column(row);
  const double smallest = *std::min_element(cells, cells + matrix.height());
  for (int column = 0; column < matrix.height(); ++column) cells[column] -= smallest;
}

void subtractColumnMinimum(Grid2D<double>& matrix, int column) {
  double smallest = matrix.column(0)[column];
  for (int row = 1; row < matrix.width(); ++row)
    smallest = std::min(smallest, matrix.column(row)[column]);
  for (int row = 0; row < matrix.width(); ++row) matrix.column(row)[column] -= smallest;
}

// Covering lines are the rows not reached and the columns reached. The smallest uncovered
// cell (reached row, column not reached) is subtracted from every uncovered cell and added to
// every cell covered twice. All cells stay >= 0, the smallest uncovered one becomes exactly
// 0.0 (x - x), and the paired cells and the zeros of the search keep their value. False,
// changing nothing, when the smallest uncovered cell is not a positive finite number (only
// sums that overflowed could make it so).
bool adjust(Grid2D<double>& matrix, const Reach& reach) {
  double smallest = std::numeric_limits<double>::infinity();
  for (int row = 0; row < matrix.width(); ++row) {
    if (!reach.rows[row]) continue;
    const double* cells = matrix.column(row);
    for (int column = 0; column < matrix.height(); ++column)
      if (!reach.columns[column]) smallest = std::min(smallest, cells[column]);
  }
  if (!(smallest > 0.0 && std::isfinite(smallest))) return false;
  for (int row = 0; row < matrix.width(); ++row) {
    double* cells = matrix.column(row);
    for (int column = 0; column < matrix.height(); ++column) {
      if (reach.rows[row] && !reach.columns[column]) cells[column] -= smallest;
      if (!reach.rows[row] && reach.columns[column]) cells[column] += smallest;
    }
  }
  return true;
}

// Whether the costs are usable: every cell finite, and no spread so wide that the method's
// sums could overflow (a spread times n squared beyond the largest double; no real distance
// comes near).
bool usableCosts(const Grid2D<double>& matrix, int n) {
  double lowest = matrix.column(0)[0];
  double highest = lowest;
  for (int row = 0; row < matrix.width(); ++row) {
    for (int column = 0; column < matrix.height(); ++column) {
      const double cell = matrix.column(row)[column];
      if (!std::isfinite(cell)) return false;
      lowest = std::min(lowest, cell);
      highest = std::max(highest, cell);
    }
  }
  // Zero is a cell value too once the matrix is padded.
  const double spread = std::max(highest, 0.0) - std::min(lowest, 0.0);
  return std::isfinite(spread * double(n) * double(n));
}

}  // namespace

std::map<int, int> extractZeroAssignment(const Grid2D<double>& matrix) {
  ZeroMatching matching(matrix.width(), matrix.height());
  pairGreedily(matrix, matching);
  Reach reach;
  while (augmentOnce(matrix, matching, reach)) {
  }
  return matching.asMap();
}

std::optional<std::map<int, int>> solveAssignment(Grid2D<double>& matrix) {
  const int rows = matrix.width();
  const int columns = matrix.height();
  if (rows == 0 || columns == 0) return std::map<int, int>{};
  // Padded square with zero cells: the extra rows or columns take what is left over.
  const int n = std::max(rows, columns);
  if (!usableCosts(matrix, n)) return std::nullopt;
  Grid2D<double> work(n, n);
  work.fill(0.0);
  for (int row = 0; row < rows; ++row) std::copy_n(matrix.column(row), columns, work.column(row));

  for (int row = 0; row < n; ++row) subtractRowMinimum(work, row);
  for (int column = 0; column < n; ++column) subtractColumnMinimum(work, column);

  ZeroMatching matching(n, n);
  pairGreedily(work, matching);
  // Each round pairs one more row (at most n times) or adjusts; an adjustment lets the next
  // search reach at least one more column, so at most n adjustments come between two
  // pairings. The bound and the adjustment's own test end the loop should sums of huge costs
  // overflow; the pairing found so far is then the result.
  const long long maxRounds = static_cast<long long>(n) * (n + 1) + 1;
  Reach reach;
  for (long long round = 0; matching.size < n && round < maxRounds; ++round) {
    if (augmentOnce(work, matching, reach)) continue;
    if (!adjust(work, reach)) break;
  }

  for (int row = 0; row < rows; ++row) std::copy_n(work.column(row), columns, matrix.column(row));
  std::map<int, int> result;
  for (int row = 0; row < rows; ++row) {
    const int column = matching.rowMate[row];
    if (column != kFree && column < columns) result.emplace(row, column);
  }
  return result;
}
