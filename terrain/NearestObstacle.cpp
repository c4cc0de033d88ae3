#include "terrain/NearestObstacle.h"

#include <algorithm>
#include <climits>

#include "terrain/Polygon.h"

namespace ZEMT {

namespace {

// Outline edges per box: small enough to bound tightly, large enough to cost little.
constexpr std::size_t kEdgesPerRun = 16;
// Room left for rounding when a box's exact distance rules out what a double measures.
constexpr double kRoundingRoom = 1e-6;

long long squaredDistance(BWAPI::Position a, BWAPI::Position b) {
  const long long dx = (long long)a.x - b.x;
  const long long dy = (long long)a.y - b.y;
  return dx * dx + dy * dy;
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

NearestObstacle::NearestObstacle(const std::set<Polygon*>& polygons) {
  const auto boxAround = [](auto&& self, const Polygon& polygon, Box& box) -> void {
    for (const BWAPI::Position& p : polygon.outline()) box.add(p);
    for (const Polygon& hole : polygon.holes()) self(self, hole, box);
  };
  const Box nothing{INT_MAX, INT_MAX, INT_MIN, INT_MIN};  // holds nothing until a point is added
  for (Polygon* polygon : polygons) {
    Candidate candidate{polygon, nothing, {}, {}};
    boxAround(boxAround, *polygon, candidate.bounds);
    const std::vector<BWAPI::Position>& outline = polygon->outline();
    const std::size_t n = outline.size();
    for (std::size_t first = 0; first < n; first += kEdgesPerRun) {
      // Edges first .. first + kEdgesPerRun - 1, each from point i to point i + 1 (mod n).
      Box run = nothing;
      for (std::size_t i = first; i <= std::min(first + kEdgesPerRun, n); ++i) run.add(outline[i % n]);
      candidate.runs.push_back(run);
    }
    for (const Polygon& hole : polygon->holes()) {
      Box box = nothing;
      boxAround(boxAround, hole, box);
      candidate.holes.push_back(box);
    }
    candidates.push_back(std::move(candidate));
  }
}

Polygon* NearestObstacle::at(BWAPI::Position p) {
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (candidates[i].bounds.holds(p) && candidates[i].polygon->contains(p)) {
      last = i;
      return candidates[i].polygon;
    }
  }
  return nearestByBoundary(p);
}

Polygon* NearestObstacle::nearestByBoundary(BWAPI::Position p) {
  if (candidates.empty()) return nullptr;
  std::size_t best = last < candidates.size() ? last : 0;
  long long bestDistance = measured(best, p);
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (i == best) continue;
    const long long bound = lowerBound(candidates[i], p);
    if (bound > bestDistance || (bound == bestDistance && i > best)) continue;
    const long long distance = measured(i, p);
    if (distance < bestDistance || (distance == bestDistance && i < best)) {
      best = i;
      bestDistance = distance;
    }
  }
  last = best;
  return candidates[best].polygon;
}

long long NearestObstacle::lowerBound(const Candidate& candidate, BWAPI::Position p) {
  long long bound = LLONG_MAX;
  bool anyPoint = false;
  for (const Box& run : candidate.runs) {
    bound = std::min(bound, run.squaredDistance(p));
    anyPoint = true;
  }
  for (const Box& hole : candidate.holes) {
    if (hole.minX > hole.maxX) continue;
    bound = std::min(bound, hole.squaredDistance(p));
    anyPoint = true;
  }
  // A polygon without points answers Positions::Unknown: measured, never skipped.
  return anyPoint ? bound : LLONG_MIN;
}

long long NearestObstacle::measured(std::size_t i, BWAPI::Position p) const {
  // Polygon::nearestBoundaryPoint, edge by edge in the same order, passing over the runs whose
  // every edge lies farther than the nearest so far.
  const Candidate& candidate = candidates[i];
  const Polygon& polygon = *candidate.polygon;
  const std::vector<BWAPI::Position>& outline = polygon.outline();
  const std::size_t n = outline.size();
  BWAPI::Position answer = BWAPI::Positions::Unknown;
  double bestSquared = -1.0;
  for (std::size_t run = 0; run < candidate.runs.size(); ++run) {
    if (bestSquared >= 0.0 && double(candidate.runs[run].squaredDistance(p)) > bestSquared + kRoundingRoom) continue;
    for (std::size_t k = run * kEdgesPerRun; k < std::min(n, (run + 1) * kEdgesPerRun); ++k) {
      const double d = Polygon::squaredDistanceToEdge(outline[k], outline[(k + 1) % n], p);
      if (bestSquared < 0.0 || d < bestSquared) {
        bestSquared = d;
        answer = Polygon::nearestPointOfEdge(outline[k], outline[(k + 1) % n], p);
      }
    }
  }
  // A hole's nearest point lies in the hole's box: a hole whose box is farther than the answer
  // cannot replace it.
  for (std::size_t h = 0; h < candidate.holes.size(); ++h) {
    const Box& box = candidate.holes[h];
    if (box.minX > box.maxX) continue;  // no points: never nearer
    const double current = p.getDistance(answer) + kRoundingRoom;
    if (double(box.squaredDistance(p)) > current * current) continue;
    const BWAPI::Position nearest = polygon.holes()[h].nearestBoundaryPoint(p);
    if (p.getDistance(answer) > p.getDistance(nearest)) answer = nearest;
  }
  // All points are integers: squared distances compare as the distances do.
  return squaredDistance(p, answer);
}

}  // namespace ZEMT
