#pragma once

// The terrain analysis's skeleton steps on their own, for the Voronoi and arrangement tests:
// obstacle polygons (hand-made or from a real map), the segment Delaunay graph, the Voronoi
// pieces, the arrangement, and a full description of an arrangement's structure for
// comparisons. Uses CGAL: only for tests named terrain_*.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "sim/MapData.h"
#include "sim/SimGame.h"
#include "terrain/ConnectedComponents.h"
#include "terrain/ObstaclePolygons.h"
#include "terrain/Polygon.h"
#include "terrain/SegmentDelaunayGraph.h"
#include "terrain/Terrain.h"
#include "terrain/TerrainArrangement.h"
#include "terrain/TerrainState.h"
#include "terrain/VoronoiEdges.h"
#include "TestGame.h"
#include "util/Grid2D.h"
#include "util/TheGame.h"

namespace testing_support {

// Real maps every run checks; ORVANDEL_ALL_MAPS=1 checks all real maps.
inline std::vector<std::string> skeletonMaps() {
  const char* all = std::getenv("ORVANDEL_ALL_MAPS");
  if (all != nullptr && std::string(all) == "1") {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(ORVANDEL_MAPS_DIR))) {
      if (entry.path().extension() == ".map") names.push_back(entry.path().stem().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  return {"destination", "heartbreak-ridge", "iccup-plasma", "fortress"};
}

// An obstacle polygon from its outline (walk tiles).
inline Polygon obstacle(std::vector<BWAPI::Position> outline, std::vector<Polygon> holes = {}) {
  Polygon polygon(std::move(outline));
  for (Polygon& hole : holes) polygon.holes().push_back(std::move(hole));
  return polygon;
}

// An axis-aligned rectangle with corners (x0, y0) and (x1, y1).
inline Polygon rectangle(int x0, int y0, int x1, int y1) {
  return obstacle({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

// The obstacles of a walk-tile grid and its size.
struct ObstacleField {
  std::vector<Polygon> obstacles;
  int walkWidth = 0;
  int walkHeight = 0;
};

// The filtered obstacle polygons of a map, as the pipeline makes them.
inline ObstacleField obstaclesOfMap(Sim::MapData map) {
  Sim::SimGame game(std::move(map));
  theGame = &game;
  ZEMT::captureMapInfo();
  theGame = nullptr;
  Grid2D<ZEMT::ConnectedComponent*> labels(0, 0);
  std::list<ZEMT::ConnectedComponent> components;
  ObstacleField field;
  ZEMT::labelConnectedComponents(ZEMT::walkability, labels, components);
  ZEMT::extractPolygons(ZEMT::walkability, components, field.obstacles);
  field.walkWidth = ZEMT::walkability.width();
  field.walkHeight = ZEMT::walkability.height();
  ZEMT::filterObstaclePolygons(field.obstacles, field.walkWidth, field.walkHeight);
  return field;
}

// The same of a real map.
inline ObstacleField obstaclesOfMap(const std::string& name) {
  return obstaclesOfMap(Sim::MapData::read(realMap(name + ".map")));
}

// The graph and the Voronoi pieces of a field of obstacles.
struct VoronoiRun {
  ObstacleField field;
  std::vector<ZEMT::SiteSegment> sites;
  std::unique_ptr<ZEMT::SegmentDelaunayGraph> graph;
  std::vector<ZEMT::ExactSegment> segments;
  ZEMT::NearestObstacleMap nearest;
  ZEMT::RadiusMap radii;

  explicit VoronoiRun(ObstacleField obstacles)
      : field(std::move(obstacles)), graph(std::make_unique<ZEMT::SegmentDelaunayGraph>()) {
    ZEMT::insertObstacleSites(field.obstacles, field.walkWidth, field.walkHeight, sites, *graph);
    ZEMT::getVoronoiEdges(*graph, segments, nearest, radii, field.obstacles);
  }

  ZEMT::ClearanceQuery clearance() const {
    const ZEMT::SegmentDelaunayGraph* g = graph.get();
    return [g](const ZEMT::ExactPoint& p) { return g->clearanceAt(ZEMT::toDouble(p.x()), ZEMT::toDouble(p.y())); };
  }
};

// An arrangement with its observer, filled from a run's obstacles and pieces and coloured as
// the pipeline does, by the direct insertion or by CGAL::insert for every segment.
struct SkeletonArrangement {
  ZEMT::Arrangement arrangement;
  ZEMT::My_observer observer{arrangement};

  SkeletonArrangement(const VoronoiRun& run, bool byZone) {
    if (byZone) {
      ZEMT::insertObstaclesByZone(arrangement, run.sites);
    } else {
      ZEMT::insertObstacles(arrangement, run.sites);
    }
    ZEMT::markObstacles(arrangement);
    if (byZone) {
      ZEMT::insertVoronoiSegmentsByZone(arrangement, run.segments, run.field.obstacles);
    } else {
      ZEMT::insertVoronoiSegments(arrangement, run.segments, run.field.obstacles);
    }
    ZEMT::markVoronoi(arrangement);
  }
};

// Everything of an arrangement's structure, with its features numbered in iteration order:
// every vertex (point, payload, its first incident halfedge), every halfedge (ends, twin,
// next, face, colour), every face (the first halfedge of each outer and inner boundary, its
// isolated vertices). Two arrangements with equal descriptions walk alike everywhere.
struct ArrangementDescription {
  std::vector<std::tuple<ZEMT::ExactPoint, int, bool, double, int>> vertices;
  std::vector<std::tuple<int, int, int, int, int, int>> halfedges;
  std::vector<std::tuple<bool, std::vector<int>, std::vector<int>, std::vector<int>>> faces;
  bool operator==(const ArrangementDescription&) const = default;
};

inline ArrangementDescription describe(const ZEMT::Arrangement& arrangement) {
  using A = ZEMT::Arrangement;
  std::map<const void*, int> vertexIndex, halfedgeIndex, faceIndex;
  for (auto v = arrangement.vertices_begin(); v != arrangement.vertices_end(); ++v) {
    vertexIndex.emplace(&*v, int(vertexIndex.size()));
  }
  for (auto h = arrangement.halfedges_begin(); h != arrangement.halfedges_end(); ++h) {
    halfedgeIndex.emplace(&*h, int(halfedgeIndex.size()));
  }
  for (auto f = arrangement.faces_begin(); f != arrangement.faces_end(); ++f) faceIndex.emplace(&*f, int(faceIndex.size()));
  const auto hIndex = [&](A::Halfedge_const_handle h) { return halfedgeIndex.at(&*h); };

  ArrangementDescription d;
  for (auto v = arrangement.vertices_begin(); v != arrangement.vertices_end(); ++v) {
    const int first = v->is_isolated() ? -1 : hIndex(A::Halfedge_const_handle(v->incident_halfedges()));
    d.vertices.emplace_back(v->point(), v->data().kind, v->data().hasNode, v->data().radius, first);
  }
  for (auto h = arrangement.halfedges_begin(); h != arrangement.halfedges_end(); ++h) {
    d.halfedges.emplace_back(vertexIndex.at(&*h->source()), vertexIndex.at(&*h->target()), hIndex(h->twin()),
                             hIndex(h->next()), faceIndex.at(&*h->face()), int(h->data()));
  }
  for (auto f = arrangement.faces_begin(); f != arrangement.faces_end(); ++f) {
    std::vector<int> outer, inner, isolated;
    for (auto c = f->outer_ccbs_begin(); c != f->outer_ccbs_end(); ++c) outer.push_back(hIndex(A::Halfedge_const_handle(*c)));
    for (auto c = f->inner_ccbs_begin(); c != f->inner_ccbs_end(); ++c) inner.push_back(hIndex(A::Halfedge_const_handle(*c)));
    for (auto v = f->isolated_vertices_begin(); v != f->isolated_vertices_end(); ++v) isolated.push_back(vertexIndex.at(&*v));
    d.faces.emplace_back(f->is_unbounded(), outer, inner, isolated);
  }
  return d;
}

}  // namespace testing_support
