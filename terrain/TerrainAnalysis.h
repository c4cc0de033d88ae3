#pragma once

namespace ZEMT {

// Computes every result from the captured map inputs (see TerrainState.h): base locations
// at the mineral clusters, obstacle polygons, a segment Voronoi skeleton between the
// obstacles reduced to region and chokepoint nodes, the regions cut out along chokepoint
// walls, the chokepoints, reachability and the per-tile maps. Destroys every earlier result
// first; logs a line after each step. Does not reseed the C random generator. Independent
// steps run on up to four threads (AnalysisThreads.h), all joined before it returns; the
// results do not depend on the number of threads, and the host and the terrain log are used
// from the calling thread only.
void runTerrainAnalysis();

}  // namespace ZEMT
