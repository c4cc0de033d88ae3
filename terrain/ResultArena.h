#pragma once

#include "util/CreationOrderArena.h"

namespace ZEMT {

// The arena of the terrain result objects: regions, chokepoints, base locations and the
// kept obstacle polygons. Rewound when a run resets the results. Never destroyed: the terrain
// state's exit guard destroys the results and retires it when the process ends or the
// library is unloaded, and its range goes back to the system once no result lives in it.
CreationOrderArena& resultArena();

}  // namespace ZEMT
