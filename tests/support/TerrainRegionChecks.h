#pragma once

// Properties that every analysis's regions and chokepoints must have, checked on the result
// sets: each chokepoint joins two distinct regions of the result and is listed by both; each
// region has an outline of its own (no two regions share one, as two regions cut from one
// face would), lists only chokepoints that name it, and its outline contains its centre's
// build tile or touches it. The centre is the outline's area centroid, which a
// concave outline (an L or a C wrapped around an obstacle) need not contain: such regions are
// counted apart, and only a convex outline that misses its centre is a problem. Used by the
// terrain tests and the survey tool.

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "host/Position.h"
#include "terrain/Chokepoint.h"
#include "terrain/Polygon.h"
#include "terrain/Region.h"
#include "terrain/TerrainState.h"

namespace testing_support {

// Whether the segment a-b meets the closed box [x0, x1] x [y0, y1] (Liang-Barsky clipping).
inline bool segmentMeetsBox(BWAPI::Position a, BWAPI::Position b, double x0, double y0, double x1, double y1) {
  double t0 = 0.0, t1 = 1.0;
  const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x - x0, x1 - a.x, a.y - y0, y1 - a.y};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0.0) {
      if (q[i] < 0.0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0.0) {
      t0 = std::max(t0, t);
    } else {
      t1 = std::min(t1, t);
    }
    if (t0 > t1) return false;
  }
  return true;
}

// Whether the region's outline contains the build tile of its centre, or touches it.
inline bool outlineReachesCentreTile(const ZEMT::Region& region) {
  const Polygon& polygon = region.getPolygon();
  const std::vector<BWAPI::Position>& outline = polygon.outline();
  if (outline.size() < 3) return false;
  const BWAPI::Position centre = region.getCenter();
  const int x0 = centre.x / 32 * 32, y0 = centre.y / 32 * 32;
  const int x1 = x0 + 31, y1 = y0 + 31;
  for (BWAPI::Position corner : {BWAPI::Position(x0, y0), BWAPI::Position(x1, y0), BWAPI::Position(x0, y1),
                                 BWAPI::Position(x1, y1), centre}) {
    if (polygon.contains(corner)) return true;
  }
  for (std::size_t i = 0; i < outline.size(); ++i) {
    if (segmentMeetsBox(outline[i], outline[(i + 1) % outline.size()], x0, y0, x1, y1)) return true;
  }
  return false;
}

// Whether the outline turns one way only (collinear points allowed).
inline bool outlineIsConvex(const std::vector<BWAPI::Position>& outline) {
  bool left = false, right = false;
  const std::size_t n = outline.size();
  for (std::size_t i = 0; i < n; ++i) {
    const BWAPI::Position a = outline[i], b = outline[(i + 1) % n], c = outline[(i + 2) % n];
    const long long cross =
        (long long)(b.x - a.x) * (c.y - b.y) - (long long)(b.y - a.y) * (c.x - b.x);
    left = left || cross > 0;
    right = right || cross < 0;
  }
  return !(left && right);
}

struct RegionCheck {
  // Each problem as " name"; empty when none.
  std::string problems;
  // Regions with a concave outline whose centre's tile lies outside it.
  int concaveCentresOutside = 0;
};

inline RegionCheck checkRegionsAndChokepoints() {
  RegionCheck check;
  std::string& problems = check.problems;
  const auto note = [&](const char* problem) {
    if (problems.find(problem) == std::string::npos) problems += std::string(" ") + problem;
  };
  for (ZEMT::Chokepoint* chokepoint : ZEMT::chokepoints) {
    const auto [a, b] = chokepoint->getRegions();
    if (a == nullptr || b == nullptr || a == b || !ZEMT::regions.count(a) || !ZEMT::regions.count(b)) {
      note("chokepoint-regions");
      continue;
    }
    if (!a->getChokepoints().count(chokepoint) || !b->getChokepoints().count(chokepoint)) note("chokepoint-unlisted");
  }
  std::set<std::vector<BWAPI::Position>> outlines;
  for (ZEMT::Region* region : ZEMT::regions) {
    if (!outlines.insert(region->getPolygon().outline()).second) note("shared-outline");
    if (region->getPolygon().outline().size() < 3) {
      note("outline-empty");
    } else if (!outlineReachesCentreTile(*region)) {
      if (outlineIsConvex(region->getPolygon().outline())) {
        note("centre-outside");
      } else {
        ++check.concaveCentresOutside;
      }
    }
    for (ZEMT::Chokepoint* chokepoint : region->getChokepoints()) {
      const auto [a, b] = chokepoint->getRegions();
      if (!ZEMT::chokepoints.count(chokepoint) || (a != region && b != region)) note("region-chokepoints");
    }
  }
  return check;
}

}  // namespace testing_support
