#include "terrain/NearestObstacle.h"

#include <algorithm>
#include <climits>

#include "terrain/Polygon.h"

namespace ZEMT {

namespace {

// Outline edges per box: small enough to bound tightly, large enough to cost little.
constexpr std::size_t kEdgesPerRun = 4;
// Runs per box of runs.
constexpr std::size_t kRunsPerGroup = 8;
// Holes per box of holes.
constexpr std::size_t kHolesPerGroup = 8;
// Room left for rounding when a box's exact distance rules out what a double measures.
constexpr double kRoundingRoom = 1e-6;

constexpr NearestObstacle::Box kNoBox{INT_MAX, INT_MAX, INT_MIN, INT_MIN};

long long squaredDistance(BWAPI::Position a, BWAPI::Position b) {
  const long long dx = (long long)a.x - b.x;
  const long long dy = (long long)a.y - b.y;
  return dx * dx + dy * dy;
}

// The nearest edge of a run (the first of equally near ones): its squared distance (-1 for no
// edge) and its index.
struct RunNearest {
  double squared = -1.0;
  std::size_t edge = 0;
};

RunNearest nearestEdgeOfRun(const std::vector<BWAPI::Position>& outline, std::size_t run, BWAPI::Position p) {
  RunNearest nearest;
  const std::size_t n = outline.size();
  for (std::size_t k = run * kEdgesPerRun; k < std::min(n, (run + 1) * kEdgesPerRun); ++k) {
    const double d = Polygon::squaredDistanceToEdge(outline[k], outline[(k + 1) % n], p);
    if (nearest.squared < 0.0 || d < nearest.squared) nearest = {d, k};
  }
  return nearest;
}

}  // namespace

void NearestObstacle::Box::add(BWAPI::Position p) {
  minX = std::min(minX, p.x);
  minY = std::min(minY, p.y);
  maxX = std::max(maxX, p.x);
  maxY = std::max(maxY, p.y);
}

bool NearestObstacle::Box::holds(BWAPI::Position p) const {
  return p.x >= minX && p.x <= maxX && p.y >= minY && p.y <= maxY;
}

long long NearestObstacle::Box::squaredDistance(BWAPI::Position p) const {
  const long long dx = std::max({(long long)minX - p.x, 0LL, (long long)p.x - maxX});
  const long long dy = std::max({(long long)minY - p.y, 0LL, (long long)p.y - maxY});
  return dx * dx + dy * dy;
}

NearestObstacle::Boundary::Boundary(const Polygon& shape) : polygon(&shape), bounds(kNoBox) {
  const std::vector<BWAPI::Position>& outline = shape.outline();
  const std::size_t n = outline.size();
  for (const BWAPI::Position& p : outline) bounds.add(p);
  for (std::size_t first = 0; first < n; first += kEdgesPerRun) {
    // Edges first .. first + kEdgesPerRun - 1, each from point i to point i + 1 (mod n).
    Box run = kNoBox;
    for (std::size_t i = first; i <= std::min(first + kEdgesPerRun, n); ++i) run.add(outline[i % n]);
    runs.push_back(run);
    if (runs.size() % kRunsPerGroup == 1) groups.push_back(kNoBox);
    groups.back().add({run.minX, run.minY});
    groups.back().add({run.maxX, run.maxY});
  }
  for (const Polygon& hole : shape.holes()) {
    holes.emplace_back(hole);
    if (holes.size() % kHolesPerGroup == 1) holeGroups.push_back(kNoBox);
    const Box& inner = holes.back().bounds;
    if (!inner.empty()) {
      bounds.add({inner.minX, inner.minY});
      bounds.add({inner.maxX, inner.maxY});
      holeGroups.back().add({inner.minX, inner.minY});
      holeGroups.back().add({inner.maxX, inner.maxY});
    }
  }
}

BWAPI::Position NearestObstacle::Boundary::nearestPoint(BWAPI::Position p) const {
  const std::vector<BWAPI::Position>& outline = polygon->outline();
  const std::size_t n = outline.size();
  // A first bound from a run near p (the nearest run of the nearest box of runs): runs
  // farther than its nearest edge cannot hold the nearest edge (nor one as near), so the walk
  // in order below passes over them. Taking each run's nearest edge in order, a later one
  // only when strictly nearer, gives the edge that taking every edge in order gives.
  const auto nearestOf = [&](const std::vector<Box>& boxes, std::size_t from, std::size_t to) {
    long long nearestBox = LLONG_MAX;
    std::size_t nearest = from;
    for (std::size_t i = from; i < to; ++i) {
      const long long distance = boxes[i].squaredDistance(p);
      if (distance < nearestBox) {
        nearestBox = distance;
        nearest = i;
      }
    }
    return nearest;
  };
  // The points asked for come one after another along a line, so the run of the last answer
  // usually lies near this one's: any run gives a bound.
  std::size_t firstRun = lastRun;
  if (firstRun >= runs.size()) {
    const std::size_t firstGroup = nearestOf(groups, 0, groups.size());
    firstRun = nearestOf(runs, firstGroup * kRunsPerGroup, std::min(runs.size(), (firstGroup + 1) * kRunsPerGroup));
  }
  const RunNearest first = runs.empty() ? RunNearest() : nearestEdgeOfRun(outline, firstRun, p);
  RunNearest best;
  const auto take = [&](const RunNearest& nearest) {
    if (nearest.squared >= 0.0 && (best.squared < 0.0 || nearest.squared < best.squared)) best = nearest;
  };
  const auto farther = [&](const Box& box) {
    const double limit = best.squared >= 0.0 ? std::min(best.squared, first.squared) : first.squared;
    return limit >= 0.0 && double(box.squaredDistance(p)) > limit + kRoundingRoom;
  };
  for (std::size_t group = 0; group < groups.size(); ++group) {
    if (farther(groups[group])) continue;
    const std::size_t lastRun = std::min(runs.size(), (group + 1) * kRunsPerGroup);
    for (std::size_t run = group * kRunsPerGroup; run < lastRun; ++run) {
      if (run == firstRun) {
        take(first);
      } else if (!farther(runs[run])) {
        take(nearestEdgeOfRun(outline, run, p));
      }
    }
  }
  BWAPI::Position answer = BWAPI::Positions::Unknown;
  if (best.squared >= 0.0) {
    answer = Polygon::nearestPointOfEdge(outline[best.edge], outline[(best.edge + 1) % n], p);
    lastRun = best.edge / kEdgesPerRun;
  }
  // A hole's nearest point lies in the hole's box, and in its group's: a hole whose box is
  // farther than the answer cannot replace it, and one without points never does.
  const auto farFromAnswer = [&](const Box& box) {
    const double current = p.getDistance(answer) + kRoundingRoom;
    return box.empty() || double(box.squaredDistance(p)) > current * current;
  };
  for (std::size_t group = 0; group < holeGroups.size(); ++group) {
    if (farFromAnswer(holeGroups[group])) continue;
    const std::size_t end = std::min(holes.size(), (group + 1) * kHolesPerGroup);
    for (std::size_t h = group * kHolesPerGroup; h < end; ++h) {
      const Boundary& hole = holes[h];
      if (farFromAnswer(hole.bounds)) continue;
      const BWAPI::Position nearest = hole.nearestPoint(p);
      if (p.getDistance(answer) > p.getDistance(nearest)) answer = nearest;
    }
  }
  return answer;
}

bool NearestObstacle::Boundary::mayReach(BWAPI::Position p, long long threshold) const {
  // A polygon without points answers Positions::Unknown: measured, never skipped.
  if (bounds.empty()) return true;
  if (bounds.squaredDistance(p) > threshold) return false;  // it holds every point
  if (lastRun < runs.size() && runs[lastRun].squaredDistance(p) <= threshold) return true;
  for (std::size_t group = 0; group < groups.size(); ++group) {
    if (groups[group].squaredDistance(p) > threshold) continue;
    const std::size_t lastRun = std::min(runs.size(), (group + 1) * kRunsPerGroup);
    for (std::size_t run = group * kRunsPerGroup; run < lastRun; ++run) {
      if (runs[run].squaredDistance(p) <= threshold) return true;
    }
  }
  for (std::size_t group = 0; group < holeGroups.size(); ++group) {
    if (holeGroups[group].empty() || holeGroups[group].squaredDistance(p) > threshold) continue;
    const std::size_t end = std::min(holes.size(), (group + 1) * kHolesPerGroup);
    for (std::size_t h = group * kHolesPerGroup; h < end; ++h) {
      if (!holes[h].bounds.empty() && holes[h].bounds.squaredDistance(p) <= threshold) return true;
    }
  }
  return false;
}

NearestObstacle::NearestObstacle(const std::set<Polygon*>& polygons) : polygons_(polygons.begin(), polygons.end()) {
  for (Polygon* polygon : polygons_) boundaries_.emplace_back(*polygon);
}

Polygon* NearestObstacle::at(BWAPI::Position p) {
  for (std::size_t i = 0; i < polygons_.size(); ++i) {
    if (boundaries_[i].bounds.holds(p) && polygons_[i]->contains(p)) {
      last = i;
      return polygons_[i];
    }
  }
  return nearestByBoundary(p);
}

Polygon* NearestObstacle::nearestByBoundary(BWAPI::Position p) {
  if (polygons_.empty()) return nullptr;
  // All points are integers: squared distances compare as the distances do.
  std::size_t best = last < polygons_.size() ? last : 0;
  long long bestDistance = squaredDistance(p, boundaries_[best].nearestPoint(p));
  for (std::size_t i = 0; i < polygons_.size(); ++i) {
    if (i == best) continue;
    // An earlier polygon wins a tie, a later one must be nearer.
    if (!boundaries_[i].mayReach(p, i < best ? bestDistance : bestDistance - 1)) continue;
    const long long distance = squaredDistance(p, boundaries_[i].nearestPoint(p));
    if (distance < bestDistance || (distance == bestDistance && i < best)) {
      best = i;
      bestDistance = distance;
    }
  }
  last = best;
  return polygons_[best];
}

}  // namespace ZEMT
