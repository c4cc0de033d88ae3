/*
 * Counts refused commands in a fixed table indexed by command kind and by the type id of the unit
 * given the command, and keeps a running total beside it. The queries only read the table: one
 * cell, one summed row, or a walk that lists the nonzero cells.
 */
#include "sim/CommandTally.h"

#include <numeric>

#include "host/Unit.h"

namespace Sim {

void CommandTally::count(const CommandRecord& record) {
  // Accepted commands and records without a unit are skipped, so refusedInAll always equals the
  // sum of the table.
  if (record.accepted || !record.unit) return;
  ++refused_[std::size_t(record.kind)][std::size_t(record.unit->getType().getID())];
  ++refusedInAll_;
}

int CommandTally::refused(CommandKind kind, BWAPI::UnitType unitType) const {
  return refused_[std::size_t(kind)][std::size_t(unitType.getID())];
}

int CommandTally::refused(CommandKind kind) const {
  const auto& byType = refused_[std::size_t(kind)];
  return std::accumulate(byType.begin(), byType.end(), 0);
}

std::vector<CommandTally::Refusals> CommandTally::refusals() const {
  std::vector<Refusals> list;
  for (int kind = 0; kind < kKinds; ++kind)
    for (int id = 0; id < BWAPI::UnitTypeIds::Count; ++id)
      if (int n = refused_[std::size_t(kind)][std::size_t(id)]; n > 0)
        list.push_back({CommandKind(kind), BWAPI::UnitType(id), n});
  return list;
}

}  // namespace Sim
