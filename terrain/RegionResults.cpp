/*
 * Turns the final region graph into RegionImpl and ChokepointImpl objects. createRegions makes one
 * region per region node and records it in results.regionOf. createChokepoints finds both
 * neighbours of each chokepoint node in that map, so it must run after createRegions, and records
 * into chokepointOf. linkRegionsToChokepoints then fills each region's chokepoint set from the two
 * maps.
 */
#include "terrain/RegionResults.h"

#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "terrain/ChokepointImpl.h"
#include "terrain/Polygon.h"
#include "terrain/RegionImpl.h"
#include "terrain/TerrainState.h"

namespace ZEMT {

namespace {

// Pixels per walk tile.
constexpr double kPixelsPerWalkTile = 8.0;

// int() truncates toward zero: 2.9 walk tiles is 23.2, giving 23 pixels, and -0.1 is -0.8, giving
// 0.
int toPixels(double walkTiles) { return int(walkTiles * kPixelsPerWalkTile); }

BWAPI::Position toPixels(const ExactPoint& p) { return {toPixels(toDouble(p.x())), toPixels(toDouble(p.y()))}; }

}  // namespace

void createRegions(const RegionGraph& regionGraph, NodeResults& results) {
  for (const Node* node : regionGraph.regionNodes()) {
    std::vector<BWAPI::Position> outline;
    for (const SitePoint& p : node->get_polygon()) outline.emplace_back(toPixels(p.x), toPixels(p.y));
    auto region = std::make_unique<RegionImpl>(Polygon(std::move(outline)));
    // The unique_ptr holds the region until it is in `regions`; release then leaves only raw
    // pointers.
    regions.insert(region.get());
    results.regionOf[node] = region.release();
  }
}

void createChokepoints(const RegionGraph& regionGraph, NodeResults& results) {
  for (const Node* node : regionGraph.chokepointNodes()) {
    // A node without exactly two neighbours makes no chokepoint.
    if (node->neighbours.size() != 2) continue;
    const auto a = results.regionOf.find(*node->neighbours.begin());
    const auto b = results.regionOf.find(*std::next(node->neighbours.begin()));
    if (a == results.regionOf.end() || b == results.regionOf.end()) continue;
    auto chokepoint = std::make_unique<ChokepointImpl>(std::make_pair(a->second, b->second),
                                                       std::make_pair(toPixels(node->side1), toPixels(node->side2)));
    chokepoints.insert(chokepoint.get());
    results.chokepointOf[node] = chokepoint.release();
  }
}

void linkRegionsToChokepoints(const RegionGraph& regionGraph, const NodeResults& results) {
  for (const Node* node : regionGraph.regionNodes()) {
    const auto region = results.regionOf.find(node);
    if (region == results.regionOf.end()) continue;
    // Clearing first replaces the set rather than adding to it, so a second call gives the same
    // result.
    region->second->chokepoints.clear();
    for (const Node* neighbour : node->neighbours) {
      const auto chokepoint = results.chokepointOf.find(neighbour);
      if (chokepoint != results.chokepointOf.end()) region->second->chokepoints.insert(chokepoint->second);
    }
  }
}

}  // namespace ZEMT
