#pragma once

#include <map>

#include "util/Grid2D.h"

// The assignment problem on a cost matrix held in a Grid2D of doubles: row r is the grid's
// first index and column c its second, so matrix.column(r)[c] is the cost of giving column c
// to row r (R = width rows, C = height columns). The worker manager fills it with pixel
// distances, rows being workers and columns worker slots.

// Pairs rows with columns so that the summed cost is small, by the Kuhn-Munkres (Hungarian)
// method: row and column reduction, then rounds of zero assignment (extractZeroAssignment),
// covering lines and adjustment by the smallest uncovered cell. At most kMaxRounds rounds run,
// and a cell is a zero only when it is exactly 0.0, so the result is a good pairing, not always
// an optimal or a complete one: callers must accept rows without a column. The result maps
// row -> column, each row and each column at most once; it is empty when R or C is 0.
//
// The matrix is the method's working storage: its cells are left reduced (changed) and the
// caller discards it.
std::map<int, int> solveAssignment(Grid2D<double>& matrix);

// Rounds of zero assignment, covering and adjustment after the reductions.
inline constexpr int kMaxRounds = 11;
// The adjustment when no cell is left uncovered.
inline constexpr double kNoUncoveredCell = 1000000.0;

// A pairing of rows with columns over the cells that are exactly 0.0 (1e-12 is no zero), as
// row -> column, in passes: each free row with exactly one free zero is paired with its column
// (rows ascending), then each free column with exactly one free zero with its row (columns
// ascending); when a pass pairs neither way, the first free row with a free zero takes its
// first such column and passes go on; when no free row has a free zero, the pairing is done.
std::map<int, int> extractZeroAssignment(const Grid2D<double>& matrix);
