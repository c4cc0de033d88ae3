#pragma once

#include <optional>
#include <string>

namespace Sim {

// When a scripted opponent sends its army: the first wave leaves once the frame and the army
// size are both reached; each later wave leaves when the army at home has grown back to the
// size.
struct AttackTiming {
  enum class Kind { Early, Middle, Late };

  Kind kind = Kind::Middle;
  int firstFrame = 0;
  int armySize = 0;

  static AttackTiming of(Kind kind);
  // "early", "middle" or "late"; nothing for another name.
  static std::optional<AttackTiming> named(const std::string& name);
  // The timing a seed chooses: the three in turn.
  static AttackTiming forSeed(unsigned seed);
  std::string name() const;
};

}  // namespace Sim
