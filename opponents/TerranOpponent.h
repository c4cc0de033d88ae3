#pragma once

#include <map>

#include "opponents/ScriptedOpponent.h"

namespace Sim {

// Terran infantry and tanks: Barracks, Refinery, a second Barracks, a Factory with its Machine
// Shop and Siege Mode, the Command Center at the nearest base, then a third Barracks and a
// second Factory, and more Barracks (up to six) while minerals pile up. Marines from every Barracks, Siege Tanks from every Factory with a shop;
// a tank sieges while an enemy ground unit is near and packs up when none is.
class TerranOpponent final : public ScriptedOpponent {
public:
  using ScriptedOpponent::ScriptedOpponent;

protected:
  void followBuild() override;
  void buildDetection() override;
  void trainArmy() override;
  void controlUnits() override;

private:
  // An SCV goes back to each building left unfinished (its builder died or was called off).
  void resumeUnfinished();

  std::map<BWAPI::Unit*, int> shopRetry_;  // a Factory whose shop was refused: frame to retry
  std::map<BWAPI::Unit*, BWAPI::Unit*> resuming_;  // unfinished building -> the SCV sent to it
};

}  // namespace Sim
