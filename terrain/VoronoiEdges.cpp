#include "terrain/VoronoiEdges.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>
#include <optional>
#include <unordered_map>

#include "terrain/ObstacleTiles.h"
#include "terrain/Polygon.h"

namespace ZEMT {

namespace {

// Truncated coordinates beyond this cannot belong to any map.
constexpr double kLargestCoordinate = 1e9;

bool finite(const SitePoint& p) { return isFiniteValue(p.x) && isFiniteValue(p.y); }
bool finite(const ExactPoint& p) { return isFiniteValue(p.x()) && isFiniteValue(p.y()); }

bool insideObstacle(const SitePoint& p, const ObstacleTiles& obstacles) { return obstacles.contains(p.x, p.y); }
bool insideObstacle(const ExactPoint& p, const ObstacleTiles& obstacles) {
  return obstacles.contains(toDouble(p.x()), toDouble(p.y()));
}

// Doubles as a key by their bits: equal keys are the same numbers bit for bit.
template <std::size_t N>
struct BitsOf {
  std::array<std::uint64_t, N> bits;
  template <class... Doubles>
  explicit BitsOf(Doubles... values) : bits{std::bit_cast<std::uint64_t>(double(values))...} {}
  bool operator==(const BitsOf&) const = default;
};
template <class... Doubles>
BitsOf(Doubles...) -> BitsOf<sizeof...(Doubles)>;

template <std::size_t N>
struct BitsHash {
  std::size_t operator()(const BitsOf<N>& key) const {
    std::uint64_t hash = 0x9e3779b97f4a7c15ULL;
    for (const std::uint64_t bits : key.bits) hash = (hash ^ bits) * 0xff51afd7ed558ccdULL ^ (hash >> 29);
    return std::size_t(hash);
  }
};

// The exact form of point sites, the same one every time a site is asked for (bit for bit the
// same doubles): equal points that share their numbers compare without exact evaluation.
class SitePoints {
public:
  const ExactPoint& of(const SitePoint& p) {
    return points_.try_emplace(BitsOf{p.x, p.y}, p.x, p.y).first->second;
  }

private:
  std::unordered_map<BitsOf<2>, ExactPoint, BitsHash<2>> points_;
};

// What is recorded for an end point kept: its clearance, measured to the obstacle of the
// piece's site p, and the nearest obstacle points of both sites.
struct EndRecord {
  ExactPoint end;
  VoronoiSite p;
  VoronoiSite q;
};

// Writes the records into the two maps, in the order given.
class EndRecorder {
public:
  EndRecorder(NearestObstacleMap& nearest, RadiusMap& radii) : nearest_(nearest), radii_(radii) {}

  void record(const EndRecord& r) {
    const ExactPoint towardP = nearestPoint(r.p, r.end);
    const ExactPoint towardQ = nearestPoint(r.q, r.end);
    setRadius(r.end, pointDistance(r.end, towardP));
    auto& points = nearest_[r.end];
    points.insert(towardP);
    points.insert(towardQ);
  }

private:
  // The point of `site` nearest to `p`: the point site itself, or the projection of p onto
  // the whole line through the segment site. A projection asked for again is the same object,
  // which compares equal to itself without evaluating it exactly.
  ExactPoint nearestPoint(const VoronoiSite& site, const ExactPoint& p) {
    if (site.isPoint || site.a == site.b) return sitePoints_.of(site.a);
    auto& ofSite = projections_[BitsOf{site.a.x, site.a.y, site.b.x, site.b.y}];
    const auto known = ofSite.lower_bound(p);
    if (known != ofSite.end() && !ExactPointLess()(p, known->first)) return known->second;
    const ExactPoint projection = projectOntoLine(site.a.x, site.a.y, site.b.x, site.b.y, p);
    ofSite.emplace_hint(known, p, projection);
    return projection;
  }

  // A point reached from several pieces keeps the smallest clearance written for it. Each
  // piece measures to its own site from the point as snapped, which may lie up to
  // kSnapDistance off that piece's end, so only the nearest of the sites is its clearance.
  void setRadius(const ExactPoint& end, double radius) {
    const auto [it, added] = radii_.emplace(end, radius);
    if (!added && radius < it->second) it->second = radius;
  }

  NearestObstacleMap& nearest_;
  RadiusMap& radii_;
  SitePoints sitePoints_;
  // The projections onto each segment site's line, by the point projected.
  std::unordered_map<BitsOf<4>, std::map<ExactPoint, ExactPoint, ExactPointLess>, BitsHash<4>> projections_;
};

// Reads the pieces one by one into segments, snapping end points to those taken before, and
// hands on a record for every end point kept.
class PieceReader {
public:
  PieceReader(std::vector<ExactSegment>& segments, const ObstacleTiles& obstacles, EndRecorder& recorder)
      : segments_(segments), obstacles_(obstacles), recorder_(recorder) {}

  void read(const VoronoiPiece& piece) {
    if (piece.parabolic) {
      readArc(piece);
    } else if (piece.points.size() == 2) {
      readStraight(piece);
    }
  }

private:
  void append(const ExactPoint& a, const ExactPoint& b) { segments_.emplace_back(a, b); }

  void record(const ExactPoint& end, const VoronoiPiece& piece) { recorder_.record({end, piece.p, piece.q}); }

  void readStraight(const VoronoiPiece& piece) {
    const SitePoint& a = piece.points[0];
    const SitePoint& b = piece.points[1];
    if (a == b) return;
    if (!finite(a) || !finite(b)) return;
    if (insideObstacle(a, obstacles_) || insideObstacle(b, obstacles_)) return;
    const ExactPoint p0 = taken_.snap(a);
    const ExactPoint p1 = taken_.snap(b);

    if (piece.p.isPoint && piece.q.isPoint) {
      // Between two point sites the clearance of every end is measured to p's point and both
      // points are recorded: what a record of the piece gives.
      const ExactPoint middle = CGAL::midpoint(sitePoints_.of(piece.p.a), sitePoints_.of(piece.q.a));
      if (CGAL::is_negative((p1 - middle) * (p0 - middle))) {
        append(p0, middle);
        append(middle, p1);
        for (const ExactPoint& end : {p0, middle, p1}) record(end, piece);
        return;
      }
    }
    append(p0, p1);
    record(p0, piece);
    record(p1, piece);
  }

  void readArc(const VoronoiPiece& piece) {
    // A sample that is not finite has no exact value: it joins no segment and gets no record.
    std::vector<std::optional<ExactPoint>>& samples = samples_;
    samples.clear();
    for (const SitePoint& sample : piece.points) {
      samples.push_back(finite(sample) ? std::optional<ExactPoint>(taken_.snap(sample)) : std::nullopt);
    }
    for (std::size_t i = 0; i + 1 < samples.size(); ++i) {
      if (!samples[i] || !samples[i + 1]) continue;
      const ExactPoint& from = *samples[i];
      const ExactPoint& to = *samples[i + 1];
      if (from == to || !finite(from) || !finite(to)) continue;
      if (insideObstacle(from, obstacles_) || insideObstacle(to, obstacles_)) continue;
      append(from, to);
    }
    for (const std::optional<ExactPoint>& sample : samples) {
      if (!sample || insideObstacle(*sample, obstacles_)) continue;
      record(*sample, piece);
    }
  }

  std::vector<ExactSegment>& segments_;
  const ObstacleTiles& obstacles_;
  EndPointSnapper taken_;
  SitePoints sitePoints_;
  EndRecorder& recorder_;
  // The samples of the arc being read, kept for the next arc.
  std::vector<std::optional<ExactPoint>> samples_;
};

// Reads every piece, recording its kept ends as it goes.
template <class ForEachPiece>
void readPieces(ForEachPiece forEachPiece, std::vector<ExactSegment>& voronoiSegments,
                NearestObstacleMap& nearestObstacleMap, RadiusMap& radiusMap, const ObstacleTiles& obstacles) {
  EndRecorder recorder(nearestObstacleMap, radiusMap);
  PieceReader reader(voronoiSegments, obstacles, recorder);
  forEachPiece([&](const VoronoiPiece& piece) { reader.read(piece); });
}

}  // namespace

bool isInsideAnyPolygon(double x, double y, const std::vector<Polygon>& polygons) {
  if (!(std::abs(x) < kLargestCoordinate && std::abs(y) < kLargestCoordinate)) return false;
  const BWAPI::Position tile{int(x), int(y)};
  return std::any_of(polygons.begin(), polygons.end(), [&](const Polygon& polygon) { return polygon.contains(tile); });
}

void getVoronoiEdges(const SegmentDelaunayGraph& graph, std::vector<ExactSegment>& voronoiSegments,
                     NearestObstacleMap& nearestObstacleMap, RadiusMap& radiusMap,
                     const std::vector<Polygon>& obstaclePolygons) {
  getVoronoiEdges(graph, voronoiSegments, nearestObstacleMap, radiusMap, ObstacleTiles(obstaclePolygons));
}

void getVoronoiEdges(const SegmentDelaunayGraph& graph, std::vector<ExactSegment>& voronoiSegments,
                     NearestObstacleMap& nearestObstacleMap, RadiusMap& radiusMap, const ObstacleTiles& obstacles) {
  readPieces([&](const auto& read) { graph.forEachVoronoiPiece(read); }, voronoiSegments, nearestObstacleMap, radiusMap,
             obstacles);
}

void getVoronoiEdges(const std::vector<VoronoiPiece>& pieces, std::vector<ExactSegment>& voronoiSegments,
                     NearestObstacleMap& nearestObstacleMap, RadiusMap& radiusMap,
                     const std::vector<Polygon>& obstaclePolygons) {
  readPieces(
      [&](const auto& read) {
        for (const VoronoiPiece& piece : pieces) read(piece);
      },
      voronoiSegments, nearestObstacleMap, radiusMap, ObstacleTiles(obstaclePolygons));
}

}  // namespace ZEMT
