#pragma once

#include <vector>

class Polygon;

// Small routines that several steps of the terrain analysis share.
namespace ZEMT {

// The root of element i in a union-find forest where parent[k] is the parent of element k
// (a root is its own parent). Every element on the way from i gets the root as its parent.
// Joining two sets is the caller's: write one root's entry. i must index parent, and every
// parent entry must index it as well.
int unionFindRoot(std::vector<int>& parent, unsigned i);

// How far the polygon's outline keeps from the border of a width x height grid: the smallest
// of x, y, width - x and height - y over its points (holes are not looked at), at most
// min(width / 2, height / 2) (integer halves), and 0.0 when a point lies outside the grid.
double borderClearance(const Polygon& polygon, int width, int height);

}  // namespace ZEMT
