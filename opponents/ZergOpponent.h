#pragma once

#include <set>

#include "opponents/ScriptedOpponent.h"

namespace Sim {

// Zerg Zerglings then Hydralisks: Spawning Pool, Extractor, the Hatchery at the nearest base,
// then a Hydralisk Den, and more Hatcheries in the main when minerals pile up. Larvae become
// Overlords when supply runs short, Drones up to 14 and then while the army's supply is at
// least half the Drones' (only Drones before the Pool), and otherwise Hydralisks once the Den
// stands, Zerglings before.
class ZergOpponent final : public ScriptedOpponent {
public:
  using ScriptedOpponent::ScriptedOpponent;

protected:
  void followBuild() override;
  void buildDetection() override;
  BWAPI::UnitType escortType() const override { return BWAPI::UnitTypes::Zerg_Overlord; }
  void trainArmy() override;
  void makeWorkers() override {}  // the larvae are shared out in trainArmy
  void makeSupply() override;

private:
  // Morphs a larva of any own Hatchery into the type; false when none could.
  bool morphLarva(BWAPI::UnitType type);
  // A Hatchery becomes a Lair, which then researches Pneumatized Carapace.
  void speedUpOverlords();

  std::set<BWAPI::Unit*> usedLarvae_;  // told to morph in this step
  int usedLarvaeFrame_ = -1;
  BWAPI::Unit* lairFrom_ = nullptr;  // the Hatchery told to become a Lair
};

}  // namespace Sim
