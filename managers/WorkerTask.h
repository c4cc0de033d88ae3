#pragma once

namespace BWAPI {
class Unit;
}

// What the worker manager keeps for each worker it owns.
struct WorkerTask {
  // The resource the worker counts as mining (its income goes by this resource's type); null
  // until the worker takes up its assigned resource.
  BWAPI::Unit* currentResource = nullptr;
  // The mineral field or refinery the worker is assigned to; null while it has none.
  BWAPI::Unit* assignedResource = nullptr;
  // Frame of the last order to take cargo home; 0 before the first.
  int lastReturnOrderFrame = 0;
};
