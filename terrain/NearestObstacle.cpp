#include "terrain/NearestObstacle.h"

#include <algorithm>
#include <climits>

#include "terrain/Polygon.h"

namespace ZEMT {

namespace {

// Outline edges per box: small enough to bound tightly, large enough to cost little.
constexpr std::size_t kEdgesPerPiece = 16;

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
    Candidate candidate{polygon, nothing, {}};
    boxAround(boxAround, *polygon, candidate.bounds);
    const std::vector<BWAPI::Position>& outline = polygon->outline();
    const std::size_t n = outline.size();
    for (std::size_t first = 0; first < n; first += kEdgesPerPiece) {
      // Edges first .. first + kEdgesPerPiece - 1, each from point i to point i + 1 (mod n).
      Box piece = nothing;
      for (std::size_t i = first; i <= std::min(first + kEdgesPerPiece, n); ++i) piece.add(outline[i % n]);
      candidate.pieces.push_back(piece);
    }
    for (const Polygon& hole : polygon->holes()) {
      Box piece = nothing;
      boxAround(boxAround, hole, piece);
      if (piece.minX <= piece.maxX) candidate.pieces.push_back(piece);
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
  // A polygon without points answers Positions::Unknown: measured, never skipped.
  if (candidate.pieces.empty()) return LLONG_MIN;
  long long bound = LLONG_MAX;
  for (const Box& piece : candidate.pieces) bound = std::min(bound, piece.squaredDistance(p));
  return bound;
}

long long NearestObstacle::measured(std::size_t i, BWAPI::Position p) const {
  // All points are integers: squared distances compare as the distances do.
  return squaredDistance(p, candidates[i].polygon->nearestBoundaryPoint(p));
}

}  // namespace ZEMT
