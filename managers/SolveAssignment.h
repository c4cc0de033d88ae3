#pragma once

#include <map>
#include <optional>

#include "util/Grid2D.h"

// The assignment problem on a cost matrix held in a Grid2D of doubles: row r is the grid's
// first index and column c its second, so matrix.column(r)[c] is the cost of giving column c
// to row r (R = width rows, C = height columns). The worker manager fills it with pixel
// distances, rows being workers and columns worker slots.

// Pairs rows with columns by the Kuhn-Munkres (Hungarian) method so that the summed cost of
// the pairs is the smallest possible. The result maps row -> column; it holds min(R, C) pairs,
// each row and each column at most once, and is empty when R or C is 0. Negative costs are
// allowed; a rectangular matrix is solved as if padded square with zero cells, so on the
// longer side the rows (or columns) left over are simply absent from the result.
//
// The matrix is the method's working storage: its cells are left reduced (changed) and the
// caller discards it. Unusable costs are refused with no result, before anything changes:
// a cell that is not finite, or costs so far apart (their spread times n squared,
// n = max(R, C), beyond the largest double) that the method's sums could overflow.
//
// Cost: O(n^4) cell visits at worst with n = max(R, C), far less on the matrices the worker
// manager builds (see bench/HungarianBench.cpp).
std::optional<std::map<int, int>> solveAssignment(Grid2D<double>& matrix);

// A largest pairing of rows with columns over the cells that are exactly 0.0 (1e-12 is no
// zero), as row -> column: first a greedy pass (rows, then columns, with a single free zero
// are paired; when none is, the first free row with a free zero takes its first such column),
// then completed along alternating paths. Empty when no cell is zero.
std::map<int, int> extractZeroAssignment(const Grid2D<double>& matrix);
