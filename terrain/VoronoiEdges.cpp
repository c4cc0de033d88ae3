#include "terrain/VoronoiEdges.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>
#include <optional>
#include <tuple>

#include "terrain/ObstacleTiles.h"
#include "terrain/Polygon.h"

namespace ZEMT {

namespace {

// Truncated coordinates beyond this cannot belong to any map.
constexpr double kLargestCoordinate = 1e9;

ExactPoint exact(const SitePoint& p) { return ExactPoint(p.x, p.y); }

bool finite(const SitePoint& p) { return isFiniteValue(p.x) && isFiniteValue(p.y); }
bool finite(const ExactPoint& p) { return isFiniteValue(p.x()) && isFiniteValue(p.y()); }

bool insideObstacle(const SitePoint& p, const ObstacleTiles& obstacles) { return obstacles.contains(p.x, p.y); }
bool insideObstacle(const ExactPoint& p, const ObstacleTiles& obstacles) {
  return obstacles.contains(toDouble(p.x()), toDouble(p.y()));
}

// The exact form of point sites, the same one every time a site is asked for (bit for bit the
// same doubles): equal points that share their numbers compare without exact evaluation.
class SitePoints {
public:
  const ExactPoint& of(const SitePoint& p) {
    const std::pair<std::uint64_t, std::uint64_t> key{std::bit_cast<std::uint64_t>(p.x), std::bit_cast<std::uint64_t>(p.y)};
    const auto known = points_.find(key);
    if (known != points_.end()) return known->second;
    return points_.emplace(key, exact(p)).first->second;
  }

private:
  std::map<std::pair<std::uint64_t, std::uint64_t>, ExactPoint> points_;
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
  // A segment site and a point projected onto its line.
  using Projection = std::tuple<double, double, double, double, ExactPoint>;
  struct ProjectionLess {
    bool operator()(const Projection& a, const Projection& b) const {
      const auto sa = std::tie(std::get<0>(a), std::get<1>(a), std::get<2>(a), std::get<3>(a));
      const auto sb = std::tie(std::get<0>(b), std::get<1>(b), std::get<2>(b), std::get<3>(b));
      if (sa != sb) return sa < sb;
      return ExactPointLess()(std::get<4>(a), std::get<4>(b));
    }
  };

  // The point of `site` nearest to `p`: the point site itself, or the projection of p onto
  // the whole line through the segment site. A projection asked for again is the same object,
  // which compares equal to itself without evaluating it exactly.
  ExactPoint nearestPoint(const VoronoiSite& site, const ExactPoint& p) {
    if (site.isPoint || site.a == site.b) return sitePoints_.of(site.a);
    const ExactPoint a = exact(site.a);
    const Projection key{site.a.x, site.a.y, site.b.x, site.b.y, p};
    const auto known = projections_.find(key);
    if (known != projections_.end()) return known->second;
    const ExactPoint projection = ExactKernel::Line_2(a, exact(site.b)).projection(p);
    projections_.emplace(key, projection);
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
  std::map<Projection, ExactPoint, ProjectionLess> projections_;
};

// Reads the pieces one by one into segments, snapping end points to those taken before, and
// hands on a record for every end point kept.
class PieceReader {
public:
  PieceReader(std::vector<ExactSegment>& segments, const std::vector<Polygon>& polygons, EndRecorder& recorder)
      : segments_(segments), obstacles_(polygons), recorder_(recorder) {}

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
    std::vector<std::optional<ExactPoint>> samples;
    samples.reserve(piece.points.size());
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
  ObstacleTiles obstacles_;
  EndPointSnapper taken_;
  SitePoints sitePoints_;
  EndRecorder& recorder_;
};

// Reads every piece, recording its kept ends as it goes.
template <class ForEachPiece>
void readPieces(ForEachPiece forEachPiece, std::vector<ExactSegment>& voronoiSegments,
                NearestObstacleMap& nearestObstacleMap, RadiusMap& radiusMap,
                const std::vector<Polygon>& obstaclePolygons) {
  EndRecorder recorder(nearestObstacleMap, radiusMap);
  PieceReader reader(voronoiSegments, obstaclePolygons, recorder);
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
  readPieces([&](const auto& read) { graph.forEachVoronoiPiece(read); }, voronoiSegments, nearestObstacleMap, radiusMap,
             obstaclePolygons);
}

void getVoronoiEdges(const std::vector<VoronoiPiece>& pieces, std::vector<ExactSegment>& voronoiSegments,
                     NearestObstacleMap& nearestObstacleMap, RadiusMap& radiusMap,
                     const std::vector<Polygon>& obstaclePolygons) {
  readPieces(
      [&](const auto& read) {
        for (const VoronoiPiece& piece : pieces) read(piece);
      },
      voronoiSegments, nearestObstacleMap, radiusMap, obstaclePolygons);
}

}  // namespace ZEMT
