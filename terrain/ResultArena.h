#pragma once

#include "util/CreationOrderArena.h"

namespace ZEMT {

// The arena of the terrain result objects: regions, chokepoints, base locations and the
// kept obstacle polygons. Rewound when a run resets the results; it lasts until the process
// ends or the library is unloaded, after the results it holds are destroyed.
CreationOrderArena& resultArena();

}  // namespace ZEMT
