#include "terrain/ResultMaps.h"

namespace ZEMT {

// Not built yet: no reachability, the per-tile maps stay null, base locations keep their
// defaults.

void calculateReachabilityAndResultMaps() {}

void calculateBaseLocationProperties(const std::set<BaseLocation*>& /*locations*/) {}

void attachResourcesToBaseLocations(const std::set<BaseLocation*>& /*locations*/) {}

}  // namespace ZEMT
