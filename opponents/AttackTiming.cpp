/*
 * Maps each attack kind to its first-wave frame and army size (Early 3000 and 6, Middle 8000 and
 * 12, Late 13000 and 20), to its name and from a seed; unknown Kind values fall back to Late.
 */
#include "opponents/AttackTiming.h"

namespace Sim {

AttackTiming AttackTiming::of(Kind kind) {
  switch (kind) {
    case Kind::Early:
      return {kind, 3000, 6};
    case Kind::Middle:
      return {kind, 8000, 12};
    case Kind::Late:
      break;
  }
  return {Kind::Late, 13000, 20};
}

std::optional<AttackTiming> AttackTiming::named(const std::string& name) {
  for (Kind kind : {Kind::Early, Kind::Middle, Kind::Late})
    if (of(kind).name() == name) return of(kind);
  return std::nullopt;
}

AttackTiming AttackTiming::forSeed(unsigned seed) {
  static constexpr Kind kinds[] = {Kind::Early, Kind::Middle, Kind::Late};
  // Seeds cycle through the three kinds: seed 7 gives 7 % 3 = 1, which is Middle.
  return of(kinds[seed % 3]);
}

std::string AttackTiming::name() const {
  switch (kind) {
    case Kind::Early:
      return "early";
    case Kind::Middle:
      return "middle";
    case Kind::Late:
      break;
  }
  return "late";
}

}  // namespace Sim
