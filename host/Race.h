#pragma once

#include <compare>
#include <set>
#include <string>

namespace BWAPI {

class UnitType;

// A race. The default is None.
class Race {
public:
  enum Id : int { ZergId, TerranId, ProtossId, RandomId, OtherId, NoneId, UnknownId, Count };

  constexpr Race() = default;
  // Ids outside the table give Unknown.
  constexpr explicit Race(int id) : id_(id >= 0 && id < Count ? id : UnknownId) {}

  constexpr int getID() const { return id_; }
  const std::string& getName() const;
  // The race's worker, resource depot, refinery, transport and supply provider; None for
  // a race that has none.
  UnitType getWorker() const;
  UnitType getCenter() const;
  UnitType getRefinery() const;
  UnitType getTransport() const;
  UnitType getSupplyProvider() const;

  constexpr bool operator==(const Race&) const = default;
  constexpr auto operator<=>(const Race&) const = default;

private:
  int id_ = NoneId;
};

namespace Races {
inline constexpr Race Zerg{Race::ZergId};
inline constexpr Race Terran{Race::TerranId};
inline constexpr Race Protoss{Race::ProtossId};
inline constexpr Race Random{Race::RandomId};
inline constexpr Race Other{Race::OtherId};
inline constexpr Race None{Race::NoneId};
inline constexpr Race Unknown{Race::UnknownId};

// Every race, None and Unknown included.
const std::set<Race>& allRaces();
// Lookup by name: spaces become underscores, case is ignored; no match gives Unknown.
Race getRace(std::string name);
}  // namespace Races

}  // namespace BWAPI
