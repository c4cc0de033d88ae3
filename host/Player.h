#pragma once

#include <set>
#include <string>

#include "Race.h"
#include "TechType.h"
#include "TilePosition.h"
#include "UnitType.h"
#include "UpgradeType.h"

namespace BWAPI {

class Unit;

// A player as the host shows it. The host owns every Player for the whole game.
// Supply is counted in half units (a Zealot needs 4, a Pylon provides 16).
class Player {
public:
  virtual ~Player() = default;

  virtual int getID() const = 0;
  virtual const std::string& getName() const = 0;
  // The player's units that the host shows.
  virtual const std::set<Unit*>& getUnits() const = 0;
  virtual Race getRace() const = 0;
  virtual bool isEnemy(const Player* other) const = 0;
  virtual bool isAlly(const Player* other) const = 0;
  virtual bool isNeutral() const = 0;
  // TilePositions::None for the neutral player.
  virtual TilePosition getStartLocation() const = 0;

  virtual int minerals() const = 0;
  virtual int gas() const = 0;
  virtual int gatheredMinerals() const = 0;
  virtual int gatheredGas() const = 0;
  // Capped at 400 half units.
  virtual int supplyTotal() const = 0;
  // Units in production count.
  virtual int supplyUsed() const = 0;

  // Units of the type, complete or not (eggs and buildings under construction count).
  virtual int allUnitCount(UnitType type) const = 0;
  virtual int completedUnitCount(UnitType type) const = 0;
  virtual int incompleteUnitCount(UnitType type) const = 0;

  virtual int getUpgradeLevel(UpgradeType upgrade) const = 0;
  virtual bool hasResearched(TechType tech) const = 0;
  virtual bool isResearching(TechType tech) const = 0;
  virtual bool isUpgrading(UpgradeType upgrade) const = 0;
};

}  // namespace BWAPI
