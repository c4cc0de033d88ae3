#pragma once

#include "opponents/ScriptedOpponent.h"

namespace Sim {

// Protoss Zealots and Dragoons: Gateway, Assimilator, Cybernetics Core, a second Gateway, the
// Nexus at the nearest base, then a third and a fourth Gateway, and more (up to eight) while
// minerals pile up. Each Gateway warps in a
// Dragoon while there is gas for one (the Cybernetics Core done), else a Zealot.
class ProtossOpponent final : public ScriptedOpponent {
public:
  using ScriptedOpponent::ScriptedOpponent;

protected:
  void followBuild() override;
  void buildDetection() override;
  BWAPI::UnitType escortType() const override { return BWAPI::UnitTypes::Protoss_Observer; }
  void trainArmy() override;
};

}  // namespace Sim
