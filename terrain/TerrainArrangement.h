#pragma once

// The terrain arrangement: the planar subdivision (walk tiles, exact) in which the analysis
// draws the obstacle outlines, the Voronoi skeleton between them and, later, the chokepoint
// walls. Brings in CGAL: include it only from the terrain analysis's own sources.
//
// Vocabulary: an obstacle edge is part of an obstacle outline or of the map border; a
// Voronoi edge is part of the skeleton; a Voronoi vertex is a vertex of the skeleton that is
// not an obstacle vertex. Walking from a vertex v: v->incident_halfedges() circulates
// clockwise over the halfedges whose target is v, starting at v's own incident halfedge;
// each one's source() is a neighbour, its twin() leads away from v, and its data() is the
// edge's colour (both halfedges of an edge carry the same). v->degree() counts its edges of
// every colour.

#include <CGAL/Arr_extended_dcel.h>
#include <CGAL/Arr_observer.h>
#include <CGAL/Arr_segment_traits_2.h>
#include <CGAL/Arrangement_2.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "terrain/ExactGeometry.h"
#include "terrain/SegmentDelaunayGraph.h"
#include "terrain/VoronoiEdges.h"

class Polygon;

namespace ZEMT {

// Vertex kinds.
inline constexpr std::int32_t kKindNone = 0;      // not classified yet
inline constexpr std::int32_t kKindObstacle = 1;  // a vertex of an obstacle outline or of the border
inline constexpr std::int32_t kKindVoronoi = 2;   // any other vertex, once the skeleton is in
inline constexpr std::int32_t kKindWalled = 3;    // any non-obstacle vertex once the walls are in

// The payload of every vertex. A new vertex starts with kind 0, both flags false, radius 0.
struct VertexData {
  std::int32_t kind = kKindNone;
  // A region node stands at this vertex.
  bool hasNode = false;
  // Kept for the layout of the payload; nothing reads it.
  bool spareFlag = false;
  // Clearance of a Voronoi vertex: its distance to the nearest obstacle (walk tiles).
  double radius = 0.0;
};

// The payload of every halfedge; an edge's two halfedges carry the same colour once it is
// set. Used as an enumeration (Color::Voronoi, comparisons, switch); a class only so that a
// new halfedge starts Unset, since the arrangement leaves its halfedges' payloads
// uninitialised. Any value other than Obstacle, Voronoi and Wall counts as no colour.
class Color {
public:
  enum Value : std::int32_t {
    Unset = 0,     // not coloured by any pass yet
    Obstacle = 1,  // part of an obstacle outline or of the map border
    Voronoi = 2,   // part of the Voronoi skeleton
    Wall = 3,      // part of a chokepoint wall
  };

  constexpr Color() = default;
  constexpr Color(Value value) : value_(value) {}
  constexpr operator Value() const { return value_; }

private:
  Value value_ = Unset;
};

// Whether `color` is one of Obstacle, Voronoi and Wall.
bool isColour(Color color);

using ArrangementTraits = CGAL::Arr_segment_traits_2<ExactKernel>;
// Faces carry an int that nothing reads.
using ArrangementDcel = CGAL::Arr_extended_dcel<ArrangementTraits, VertexData, Color, int>;
using Arrangement = CGAL::Arrangement_2<ArrangementTraits, ArrangementDcel>;

// Keeps the colours when the arrangement splits an edge. Attach it right after creating the
// arrangement and keep it until the arrangement goes (destroy the observer first).
class My_observer : public CGAL::Arr_observer<Arrangement> {
public:
  explicit My_observer(Arrangement& arrangement);

  void after_split_edge(Halfedge_handle e1, Halfedge_handle e2) override;

  // Of e1, e2, the twin of e1 and the twin of e2, in this order, the first one that has a
  // colour gives it to the other three; without one nothing changes.
  static void propagateColourOnSplit(Halfedge_handle e1, Halfedge_handle e2);
};

// The order of the leaf pruning: a before b when a's radius is smaller, or the radii are equal
// and a's point is smaller (x, then y, exactly). Distinct vertices never tie.
struct VertexRadiusLess {
  bool operator()(Arrangement::Vertex_const_handle a, Arrangement::Vertex_const_handle b) const;
};

// The clearance of a point that the Voronoi pieces did not record: its distance to the
// nearest obstacle (walk tiles).
using ClearanceQuery = std::function<double(const ExactPoint&)>;

// Inserts the obstacle sites in list order, each split at and splitting whatever it crosses;
// a site whose ends coincide or are not finite is skipped. The arrangement becomes what
// CGAL's incremental insertion (CGAL::insert) of each site in turn makes of it, to the order
// of its vertices, edges and faces and the direction of every halfedge, but a site that meets
// the arrangement only at existing vertices at its ends is inserted without the zone
// computation, which walks the whole boundary of the faces it enters.
void insertObstacles(Arrangement& arrangement, const std::vector<SiteSegment>& sites);

// Every halfedge becomes Obstacle and every vertex kind 1.
void markObstacles(Arrangement& arrangement);

// Inserts the Voronoi segments in list order like the obstacles, skipping also every segment
// with an end inside an obstacle polygon (isInsideAnyPolygon).
void insertVoronoiSegments(Arrangement& arrangement, const std::vector<ExactSegment>& segments,
                           const std::vector<Polygon>& obstaclePolygons);

// The same two insertions with CGAL::insert for every segment (the tests compare the two).
void insertObstaclesByZone(Arrangement& arrangement, const std::vector<SiteSegment>& sites);
void insertVoronoiSegmentsByZone(Arrangement& arrangement, const std::vector<ExactSegment>& segments,
                                 const std::vector<Polygon>& obstaclePolygons);

// Every halfedge that is not Obstacle becomes Voronoi (with its twin), every vertex that is
// not kind 1 kind 2.
void markVoronoi(Arrangement& arrangement);

// Reduces the raw skeleton to the one the node passes read, in three phases: cuts every
// Voronoi edge that touches an obstacle vertex, in edge order (both ends stay, even when
// isolated); gives every Voronoi vertex its radius (radiusMap's value, or
// `clearance` for a point the arrangement made where pieces cross); then prunes leaves,
// narrowest first: a leaf narrower than 10 walk tiles, or no wider than its neighbour, goes
// with its edge, and an isolated Voronoi vertex narrower than 10 goes.
void pruneVoronoiGraph(Arrangement& arrangement, const RadiusMap& radiusMap, const ClearanceQuery& clearance);

// Removes every Voronoi edge with those of its end vertices that become isolated, in edge
// order, then every isolated vertex of kind 2, in vertex order.
void removeVoronoiEdges(Arrangement& arrangement);

// The same two passes in their plain form, restarting the scan (or rebuilding the ordered
// vertex set) after every removal. Quadratic; the passes above give exactly their results,
// which the tests check.
void pruneVoronoiGraphByRescans(Arrangement& arrangement, const RadiusMap& radiusMap,
                                const ClearanceQuery& clearance);
void removeVoronoiEdgesByRescans(Arrangement& arrangement);

}  // namespace ZEMT
