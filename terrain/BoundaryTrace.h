#pragma once

#include <vector>

#include "host/Position.h"
#include "util/Grid2D.h"

namespace ZEMT {

struct ConnectedComponent;

// The eight neighbours of a cell form a ring, clockwise on the map (y grows downwards):
// (-1,-1), (0,-1), (1,-1), (1,0), (1,1), (0,1), (-1,1), (-1,0). A direction (dx, dy) is held
// as row dx + 1 and column dy + 1 of the 3 x 3 neighbourhood.
//
// Moves a direction one place along the ring (forward: clockwise), in place. (1, 1), the
// centre, is no direction and stays.
void stepRingForward(int& row, int& column);
void stepRingBackward(int& row, int& column);

// The outer boundary of a component of `grid` (walk tiles), traced from its top-left cell
// with the outside kept on the right: the cells in the order they are walked, the start not
// repeated at the end. A cell where the boundary pinches is visited once per pass through it.
// Unwalkable components step through all eight neighbours, walkable ones only orthogonally.
// A single cell gives just itself. The walk ends when the start cell is left again in the
// direction of the first step; should that never happen, it stops after 8 steps per grid
// cell, logs it and returns what it walked.
std::vector<BWAPI::Position> traceComponentOutline(const Grid2D<bool>& grid,
                                                   const ConnectedComponent& component);

}  // namespace ZEMT
