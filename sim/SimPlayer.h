#pragma once

#include <map>
#include <set>
#include <string>

#include "host/Player.h"

namespace Sim {

class SimGame;

// A player of the simulated game. Resources, research and upgrade state are plain data that
// the simulation (and tests) set directly; unit counts and supply are computed from its units.
class SimPlayer final : public BWAPI::Player {
public:
  SimPlayer(const SimGame& game, int id, std::string name, BWAPI::Race race, bool neutral);

  // --- State -------------------------------------------------------------------------------
  const int id;
  const std::string name;
  BWAPI::Race race;
  const bool neutral;
  BWAPI::TilePosition startLocation = BWAPI::TilePositions::None;
  int mineralCount = 0;
  int gasCount = 0;
  int gatheredMineralCount = 0;
  int gatheredGasCount = 0;
  std::set<BWAPI::Unit*> units;     // the living units
  std::set<BWAPI::Unit*> shown[2];  // the living units that self (0) and the enemy (1) see
  int unitsLost = 0;                // units that died of damage (Combat, Spells)
  int unitsKilled = 0;              // other players' units that its units' damage killed
  std::set<BWAPI::TechType> researched;
  std::set<BWAPI::TechType> researching;
  std::map<BWAPI::UpgradeType, int> upgradeLevels;
  std::set<BWAPI::UpgradeType> upgrading;

  // --- BWAPI::Player -------------------------------------------------------------------------
  int getID() const override { return id; }
  const std::string& getName() const override { return name; }
  // The units that the game's viewer sees (all living ones in the view of all).
  const std::set<BWAPI::Unit*>& getUnits() const override;
  BWAPI::Race getRace() const override { return race; }
  bool isEnemy(const BWAPI::Player* other) const override;
  bool isAlly(const BWAPI::Player* other) const override;
  bool isNeutral() const override { return neutral; }
  BWAPI::TilePosition getStartLocation() const override { return startLocation; }

  int minerals() const override { return mineralCount; }
  int gas() const override { return gasCount; }
  int gatheredMinerals() const override { return gatheredMineralCount; }
  int gatheredGas() const override { return gatheredGasCount; }
  int supplyTotal() const override;
  int supplyUsed() const override;

  int allUnitCount(BWAPI::UnitType type) const override;
  int completedUnitCount(BWAPI::UnitType type) const override;
  int incompleteUnitCount(BWAPI::UnitType type) const override;

  int getUpgradeLevel(BWAPI::UpgradeType upgrade) const override;
  bool hasResearched(BWAPI::TechType tech) const override;
  bool isResearching(BWAPI::TechType tech) const override;
  bool isUpgrading(BWAPI::UpgradeType upgrade) const override;

private:
  const SimGame& game_;
};

}  // namespace Sim
