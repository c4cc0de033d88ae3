#include "terrain/ObstaclePolygons.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>

#include "terrain/AnalysisHelpers.h"
#include "terrain/BoundaryTrace.h"
#include "terrain/ConnectedComponents.h"
#include "terrain/TerrainLog.h"

namespace ZEMT {

namespace {

// Traced outlines of at most this area are dropped (walk tiles squared).
constexpr double kMinTracedArea = 16.0;
// The least area of a walkable outline that becomes a hole.
constexpr double kMinHoleArea = 256.0;
// Simplified outlines keep within this many walk tiles of the traced ones.
constexpr double kSimplifyTolerance = 1.0;
// The filter drops obstacles of at most this area ...
constexpr double kMaxFilteredArea = 256.0;
// ... that keep more than this from the map border (walk tiles).
constexpr double kMaxKeptBorderClearance = 1.0;

// Whether all points strictly between i and j lie closer than tolerance to the line through
// points i and j. When the two coincide every distance is NaN, which is not "too far".
bool withinTolerance(const std::vector<BWAPI::Position>& p, std::size_t i, std::size_t j, double tolerance) {
  const double dx = double(p[i].x) - p[j].x;
  const double dy = double(p[i].y) - p[j].y;
  const double length = std::sqrt(dx * dx + dy * dy);
  for (std::size_t k = i + 1; k < j; ++k) {
    const double distance = std::abs((p[k].x - p[i].x) * dy - (p[k].y - p[i].y) * dx) / length;
    if (distance >= tolerance) return false;
  }
  return true;
}

}  // namespace

bool polygonAreaGreater(const Polygon& a, const Polygon& b) { return a.area() > b.area(); }

void simplifyPolygon(Polygon& polygon, double tolerance) {
  if (polygon.outline().empty()) return;
  std::vector<BWAPI::Position> points = polygon.outline();
  points.push_back(points.front());  // so that the closing edge is simplified too
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    std::size_t last = i + 1;
    for (std::size_t j = i + 2; j < points.size() && withinTolerance(points, i, j, tolerance); ++j) last = j;
    points.erase(points.begin() + std::ptrdiff_t(i + 1), points.begin() + std::ptrdiff_t(last));
  }
  points.pop_back();
  polygon.setOutline(std::move(points));
}

void extractPolygons(const Grid2D<bool>& grid, const std::list<ConnectedComponent>& components,
                     std::vector<Polygon>& out) {
  traceObstaclePolygons(grid, components, out);
  terrainLog("Simplified polygons.");
}

void traceObstaclePolygons(const Grid2D<bool>& grid, const std::list<ConnectedComponent>& components,
                           std::vector<Polygon>& out) {
  const std::size_t firstNew = out.size();
  std::vector<Polygon> walkable;
  for (const ConnectedComponent& component : components) {
    Polygon traced(traceComponentOutline(grid, component));
    if (traced.area() <= kMinTracedArea) continue;
    (component.value == 0 ? out : walkable).push_back(std::move(traced));
  }
  const auto obstacles = out.begin() + std::ptrdiff_t(firstNew);
  std::stable_sort(obstacles, out.end(), polygonAreaGreater);
  std::stable_sort(walkable.begin(), walkable.end(), polygonAreaGreater);

  for (Polygon& island : walkable) {
    const double area = island.area();
    if (area < kMinHoleArea) break;  // sorted: the rest are smaller still
    for (auto o = obstacles; o != out.end(); ++o) {
      if (area < o->area() && o->contains(island.outline().front())) {
        o->holes().push_back(std::move(island));
        break;
      }
    }
  }

  for (auto o = obstacles; o != out.end(); ++o) {
    simplifyPolygon(*o, kSimplifyTolerance);
    for (Polygon& hole : o->holes()) simplifyPolygon(hole, kSimplifyTolerance);
  }
}

std::size_t skeletonSiteCount(const std::vector<Polygon>& polygons) {
  std::size_t sites = kBorderSites;
  for (const Polygon& polygon : polygons) {
    sites += polygon.outline().size();
    for (const Polygon& hole : polygon.holes()) sites += hole.outline().size();
  }
  return sites;
}

int coarsenObstaclePolygons(std::vector<Polygon>& polygons, std::size_t maxSites) {
  int scale = 1;
  while (skeletonSiteCount(polygons) > maxSites) {
    scale *= 2;
    const double tolerance = kSimplifyTolerance * scale;
    const double smallest = kMaxFilteredArea * scale * scale;
    for (Polygon& polygon : polygons) {
      simplifyPolygon(polygon, tolerance);
      for (Polygon& hole : polygon.holes()) simplifyPolygon(hole, tolerance);
      std::erase_if(polygon.holes(), [&](const Polygon& hole) { return hole.area() < smallest; });
    }
    std::erase_if(polygons, [&](const Polygon& polygon) { return polygon.area() <= smallest; });
  }
  return scale;
}

int filterObstaclePolygons(std::vector<Polygon>& polygons, int width, int height) {
  std::erase_if(polygons, [&](const Polygon& polygon) {
    return polygon.area() <= kMaxFilteredArea &&
           borderClearance(polygon, width, height) > kMaxKeptBorderClearance;
  });
  return coarsenObstaclePolygons(polygons, kMaxSkeletonSites);
}

}  // namespace ZEMT
