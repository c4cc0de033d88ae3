#pragma once

#include <array>
#include <vector>

#include "host/UnitType.h"
#include "sim/Records.h"

namespace Sim {

// How many commands of each kind the host refused, by the type of the unit given them, over
// the whole game. Fixed size: counting never allocates.
class CommandTally {
public:
  static constexpr int kKinds = int(CommandKind::Unsiege) + 1;  // the last kind

  struct Refusals {
    CommandKind kind;
    BWAPI::UnitType unitType;
    int count;
  };

  void count(const CommandRecord& record);
  int refused(CommandKind kind, BWAPI::UnitType unitType) const;
  int refused(CommandKind kind) const;
  int refusedInAll() const { return refusedInAll_; }
  // Every kind and unit type with a refusal, by kind, then by type id.
  std::vector<Refusals> refusals() const;

private:
  std::array<std::array<int, BWAPI::UnitTypeIds::Count>, kKinds> refused_{};
  int refusedInAll_ = 0;
};

}  // namespace Sim
