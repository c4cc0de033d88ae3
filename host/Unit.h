#pragma once

#include <set>
#include <vector>

#include "Order.h"
#include "Position.h"
#include "TechType.h"
#include "TilePosition.h"
#include "UnitType.h"
#include "UpgradeType.h"

namespace BWAPI {

class Player;

// A unit as the host shows it. The host owns every Unit and keeps its pointer valid for the
// whole game: a unit that died or went out of sight answers its last type, owner and
// position, and exists() is false.
//
// Distances are in pixels; times in frames. Commands answer whether the host accepted them;
// an accepted command takes effect from the next frame.
class Unit {
public:
  virtual ~Unit() = default;

  // Identity and owner.
  virtual int getID() const = 0;
  virtual Player* getPlayer() const = 0;
  virtual UnitType getType() const = 0;
  virtual UnitType getInitialType() const = 0;

  // Numbers, in the host's order (the unit attribute codes follow it).
  virtual int getHitPoints() const = 0;
  virtual int getInitialHitPoints() const = 0;
  virtual int getShields() const = 0;
  virtual int getEnergy() const = 0;
  virtual int getResources() const = 0;
  virtual int getInitialResources() const = 0;
  virtual int getKillCount() const { return 0; }
  virtual int getGroundWeaponCooldown() const { return 0; }
  virtual int getAirWeaponCooldown() const { return 0; }
  virtual int getSpellCooldown() const { return 0; }
  virtual int getDefenseMatrixPoints() const { return 0; }
  virtual int getDefenseMatrixTimer() const { return 0; }
  virtual int getEnsnareTimer() const { return 0; }
  virtual int getIrradiateTimer() const { return 0; }
  virtual int getLockdownTimer() const { return 0; }
  virtual int getMaelstromTimer() const { return 0; }
  virtual int getPlagueTimer() const { return 0; }
  virtual int getRemoveTimer() const { return 0; }
  virtual int getStasisTimer() const { return 0; }
  virtual int getStimTimer() const { return 0; }

  // Where it is: the centre of the unit, in pixels, and the tile of its top-left corner
  // (for a building, the top-left tile of its footprint).
  virtual Position getPosition() const = 0;
  virtual Position getInitialPosition() const = 0;
  virtual TilePosition getTilePosition() const = 0;
  virtual TilePosition getInitialTilePosition() const = 0;
  virtual double getAngle() const { return 0.0; }
  virtual double getVelocityX() const { return 0.0; }
  virtual double getVelocityY() const { return 0.0; }
  // Pixels between the edges of the two units' bounding boxes (0 when they overlap).
  virtual double getDistanceToUnit(const Unit* target) const = 0;
  // Pixels from the unit's bounding box to the point (0 when it lies inside).
  virtual double getDistanceToPosition(Position target) const = 0;

  // What it is doing.
  virtual Unit* getTarget() const = 0;
  virtual Position getTargetPosition() const = 0;
  virtual Order getOrder() const = 0;
  virtual int getOrderTimer() const { return 0; }
  // The unit this one is building, training or morphing into a second unit; null if none.
  virtual Unit* getBuildUnit() const = 0;
  virtual int getRemainingBuildTime() const = 0;
  virtual int getRemainingTrainTime() const = 0;
  virtual std::vector<UnitType> getTrainingQueue() const = 0;
  virtual std::vector<Unit*> getLoadedUnits() const { return {}; }
  virtual int getInterceptorCount() const = 0;
  virtual int getScarabCount() const = 0;
  virtual int getSpiderMineCount() const { return 0; }
  virtual TechType getTech() const = 0;
  virtual UpgradeType getUpgrade() const = 0;
  virtual int getRemainingResearchTime() const = 0;
  virtual int getRemainingUpgradeTime() const = 0;
  virtual Position getRallyPosition() const = 0;
  virtual Unit* getAddon() const = 0;
  virtual std::set<Unit*> getLarva() const = 0;

  // States, in the host's order (the unit filter codes 1 to 42 follow it).
  virtual bool exists() const = 0;
  virtual bool isAccelerating() const { return false; }
  virtual bool isBeingConstructed() const = 0;
  virtual bool isBeingGathered() const = 0;
  virtual bool isBeingHealed() const { return false; }
  virtual bool isBlind() const { return false; }
  virtual bool isBraking() const { return false; }
  virtual bool isBurrowed() const { return false; }
  virtual bool isCarryingGas() const = 0;
  virtual bool isCarryingMinerals() const = 0;
  virtual bool isCloaked() const { return false; }
  virtual bool isCompleted() const = 0;
  virtual bool isConstructing() const = 0;
  virtual bool isDefenseMatrixed() const { return false; }
  virtual bool isEnsnared() const { return false; }
  virtual bool isFollowing() const = 0;
  virtual bool isGatheringGas() const = 0;
  virtual bool isGatheringMinerals() const = 0;
  virtual bool isHallucination() const { return false; }
  virtual bool isIdle() const = 0;
  virtual bool isIrradiated() const { return false; }
  virtual bool isLifted() const = 0;
  virtual bool isLoaded() const { return false; }
  virtual bool isLockedDown() const { return false; }
  virtual bool isMaelstrommed() const { return false; }
  virtual bool isMorphing() const = 0;
  virtual bool isMoving() const = 0;
  virtual bool isParasited() const { return false; }
  virtual bool isPatrolling() const = 0;
  virtual bool isPlagued() const { return false; }
  virtual bool isRepairing() const { return false; }
  virtual bool isResearching() const = 0;
  virtual bool isSelected() const { return false; }
  virtual bool isSieged() const = 0;
  virtual bool isStartingAttack() const { return false; }
  virtual bool isStasised() const = 0;
  virtual bool isStimmed() const { return false; }
  virtual bool isTraining() const = 0;
  virtual bool isUnderStorm() const = 0;
  virtual bool isUnpowered() const = 0;
  virtual bool isUpgrading() const = 0;
  virtual bool isVisible() const = 0;
  // Not a filter code: false for a cloaked unit that no detector of its owner's enemies
  // covers; true for every unit that is not cloaked.
  virtual bool isDetected() const { return !isCloaked(); }

  // Commands.
  virtual bool attackPosition(Position target) = 0;
  virtual bool attackUnit(Unit* target) = 0;
  virtual bool rightClickPosition(Position target) = 0;
  // On a resource: gather it; on an own depot with cargo: return it; on another unit: follow
  // or attack, as the host decides.
  virtual bool rightClickUnit(Unit* target) = 0;
  virtual bool train(UnitType type) = 0;
  virtual bool build(TilePosition tile, UnitType type) = 0;
  virtual bool buildAddon(UnitType type) = 0;
  virtual bool research(TechType tech) = 0;
  virtual bool upgrade(UpgradeType upgrade) = 0;
  virtual bool stop() = 0;
  virtual bool holdPosition() = 0;
  virtual bool patrol(Position target) = 0;
  virtual bool follow(Unit* target) = 0;
  virtual bool morph(UnitType type) = 0;
  virtual bool lift() = 0;
  virtual bool land(TilePosition tile) = 0;
  // Cancels one entry of the training queue; slot -2 is the last one.
  virtual bool cancelTrain(int slot = -2) = 0;
  virtual bool cancelResearch() = 0;
  virtual bool cancelUpgrade() = 0;
  virtual bool useTechOnUnit(TechType tech, Unit* target) = 0;
  virtual bool useTechAtPosition(TechType tech, Position target) = 0;
  // A Siege Tank in Tank Mode sets up in Siege Mode (Tank_Siege_Mode researched), and back.
  virtual bool siege() { return false; }
  virtual bool unsiege() { return false; }
};

}  // namespace BWAPI
