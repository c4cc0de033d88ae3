#pragma once

namespace ZEMT {

// Computes every result from the captured map inputs (see TerrainState.h): base locations
// at the mineral clusters, obstacle polygons, a segment Voronoi skeleton between the
// obstacles reduced to region and chokepoint nodes, the regions cut out along chokepoint
// walls, the chokepoints, reachability and the per-tile maps. Destroys every earlier result
// first; logs a line after each step. Does not reseed the C random generator. Runs on the
// calling thread and starts none.
void runTerrainAnalysis();

}  // namespace ZEMT
