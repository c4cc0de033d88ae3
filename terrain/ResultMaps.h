#pragma once

#include <set>

namespace ZEMT {

class BaseLocation;

// Gives every region its set of regions reachable by ground and fills the four per-tile
// result maps from regions, chokepoints, baseLocations and polygons.
void calculateReachabilityAndResultMaps();

// Attaches the resources to every base location and sets its distances, island and
// start-location flags and region; fills startBaseLocations.
void calculateBaseLocationProperties(const std::set<BaseLocation*>& locations);

// Attaches to every base location the static geysers and mineral fields within reach of its
// depot site (adds to what it has).
void attachResourcesToBaseLocations(const std::set<BaseLocation*>& locations);

}  // namespace ZEMT
