#include "terrain/AnalysisHelpers.h"

#include <algorithm>
#include <cassert>

#include "terrain/Polygon.h"

namespace ZEMT {

int unionFindRoot(std::vector<int>& parent, unsigned i) {
  assert(i < parent.size());
  int root = int(i);
  // A forest has no cycle, so the walk ends within one step per element; the bound guards a
  // corrupted one.
  for (std::size_t steps = 0; parent[std::size_t(root)] != root && steps < parent.size(); ++steps) {
    root = parent[std::size_t(root)];
  }
  for (int k = int(i); k != root;) {
    const int next = parent[std::size_t(k)];
    parent[std::size_t(k)] = root;
    k = next;
  }
  return root;
}

double borderClearance(const Polygon& polygon, int width, int height) {
  double clearance = double(std::min(width / 2, height / 2));
  for (const BWAPI::Position& p : polygon.outline()) {
    clearance = std::min({clearance, double(p.x), double(p.y), double(width - p.x), double(height - p.y)});
  }
  return std::max(clearance, 0.0);
}

}  // namespace ZEMT
