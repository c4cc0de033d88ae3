#include "managers/SolveAssignment.h"

#include <vector>

namespace {

constexpr int kNone = -1;

bool isZero(const Grid2D<double>& matrix, int row, int column) { return matrix.column(row)[column] == 0.0; }

// Rows and columns paired so far, and whether each is still free.
struct Pairing {
  Pairing(int rows, int columns) : rowFree(rows, true), columnFree(columns, true) {}

  void pair(int row, int column) {
    result.emplace(row, column);
    rowFree[row] = false;
    columnFree[column] = false;
  }

  std::map<int, int> result;
  std::vector<bool> rowFree;
  std::vector<bool> columnFree;
};

// The first free column with a zero in the row (kNone when there is none); `count` gets how
// many free columns hold one.
int freeZeroColumn(const Grid2D<double>& matrix, const Pairing& pairing, int row, int& count) {
  int first = kNone;
  count = 0;
  for (int column = 0; column < matrix.height(); ++column) {
    if (!pairing.columnFree[column] || !isZero(matrix, row, column)) continue;
    if (count++ == 0) first = column;
  }
  return first;
}

int freeZeroRow(const Grid2D<double>& matrix, const Pairing& pairing, int column, int& count) {
  int first = kNone;
  count = 0;
  for (int row = 0; row < matrix.width(); ++row) {
    if (!pairing.rowFree[row] || !isZero(matrix, row, column)) continue;
    if (count++ == 0) first = row;
  }
  return first;
}

// Subtracts from each row its smallest cell (the first cell, replaced only by a strictly
// smaller one), then the same for each column.
void reduce(Grid2D<double>& matrix) {
  const int rows = matrix.width();
  const int columns = matrix.height();
  for (int row = 0; row < rows; ++row) {
    double* cells = matrix.column(row);
    double smallest = cells[0];
    for (int column = 1; column < columns; ++column)
      if (cells[column] < smallest) smallest = cells[column];
    for (int column = 0; column < columns; ++column) cells[column] -= smallest;
  }
  for (int column = 0; column < columns; ++column) {
    double smallest = matrix.column(0)[column];
    for (int row = 1; row < rows; ++row)
      if (matrix.column(row)[column] < smallest) smallest = matrix.column(row)[column];
    for (int row = 0; row < rows; ++row) matrix.column(row)[column] -= smallest;
  }
}

// The lines that cover the zeros of the pairing: rows marked (every row without a column, then
// alternately the columns holding a zero in a marked row and the rows paired with a marked
// column, until nothing changes) are left uncovered, marked columns are covered.
struct Cover {
  std::vector<bool> rowMarked;
  std::vector<bool> columnMarked;

  Cover(const Grid2D<double>& matrix, const std::map<int, int>& pairing)
      : rowMarked(matrix.width(), true), columnMarked(matrix.height(), false) {
    std::vector<int> rowOfColumn(matrix.height(), kNone);
    for (const auto& [row, column] : pairing) {
      rowMarked[row] = false;
      rowOfColumn[column] = row;
    }
    for (bool changed = true; changed;) {
      changed = false;
      for (int row = 0; row < matrix.width(); ++row) {
        if (!rowMarked[row]) continue;
        for (int column = 0; column < matrix.height(); ++column) {
          if (columnMarked[column] || !isZero(matrix, row, column)) continue;
          columnMarked[column] = true;
          changed = true;
        }
      }
      for (int column = 0; column < matrix.height(); ++column) {
        const int row = rowOfColumn[column];
        if (!columnMarked[column] || row == kNone || rowMarked[row]) continue;
        rowMarked[row] = true;
        changed = true;
      }
    }
  }

  bool rowCovered(int row) const { return !rowMarked[row]; }
  bool columnCovered(int column) const { return columnMarked[column]; }
  int lines() const {
    int count = 0;
    for (bool marked : rowMarked) count += marked ? 0 : 1;
    for (bool marked : columnMarked) count += marked ? 1 : 0;
    return count;
  }
};

// Subtracts the smallest uncovered cell (the first in row-major order, replaced only by a
// strictly smaller one; kNoUncoveredCell when none is uncovered) from every uncovered cell and
// adds it to every cell covered twice.
void adjust(Grid2D<double>& matrix, const Cover& cover) {
  double smallest = kNoUncoveredCell;
  bool found = false;
  for (int row = 0; row < matrix.width(); ++row) {
    if (cover.rowCovered(row)) continue;
    for (int column = 0; column < matrix.height(); ++column) {
      if (cover.columnCovered(column)) continue;
      const double cell = matrix.column(row)[column];
      if (!found || cell < smallest) smallest = cell;
      found = true;
    }
  }
  for (int row = 0; row < matrix.width(); ++row) {
    double* cells = matrix.column(row);
    for (int column = 0; column < matrix.height(); ++column) {
      const bool rowCovered = cover.rowCovered(row);
      const bool columnCovered = cover.columnCovered(column);
      if (!rowCovered && !columnCovered) cells[column] -= smallest;
      if (rowCovered && columnCovered) cells[column] += smallest;
    }
  }
}

}  // namespace

std::map<int, int> extractZeroAssignment(const Grid2D<double>& matrix) {
  Pairing pairing(matrix.width(), matrix.height());
  int count = 0;
  for (;;) {
    bool paired = false;
    for (int row = 0; row < matrix.width(); ++row) {
      if (!pairing.rowFree[row]) continue;
      const int column = freeZeroColumn(matrix, pairing, row, count);
      if (count == 1) {
        pairing.pair(row, column);
        paired = true;
      }
    }
    for (int column = 0; column < matrix.height(); ++column) {
      if (!pairing.columnFree[column]) continue;
      const int row = freeZeroRow(matrix, pairing, column, count);
      if (count == 1) {
        pairing.pair(row, column);
        paired = true;
      }
    }
    if (paired) continue;
    bool fallback = false;
    for (int row = 0; row < matrix.width() && !fallback; ++row) {
      if (!pairing.rowFree[row]) continue;
      const int column = freeZeroColumn(matrix, pairing, row, count);
      if (column == kNone) continue;
      pairing.pair(row, column);
      fallback = true;
    }
    if (!fallback) return pairing.result;
  }
}

std::map<int, int> solveAssignment(Grid2D<double>& matrix) {
  const int rows = matrix.width();
  const int columns = matrix.height();
  if (rows == 0 || columns == 0) return {};
  reduce(matrix);
  for (int round = 0; round < kMaxRounds; ++round) {
    std::map<int, int> pairing = extractZeroAssignment(matrix);
    if (int(pairing.size()) == rows) return pairing;
    const Cover cover(matrix, pairing);
    if (cover.lines() == columns) break;
    adjust(matrix, cover);
  }
  return extractZeroAssignment(matrix);
}
