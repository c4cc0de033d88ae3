#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <vector>

#include "host/Unit.h"
#include "sim/Records.h"
#include "sim/UnitBox.h"
#include "sim/WalkRect.h"

namespace Sim {

class SimGame;
class SimPlayer;

// How a ground unit is finding its way: the goal its plan was made for, the point it heads for
// now, and the obstacle version the plan was made under.
struct MovePlan {
  WalkRect goal;
  BWAPI::Position waypoint = BWAPI::Positions::None;
  std::uint64_t version = 0;
  bool direct = false;  // heading straight for the goal
  bool waypointReached = false;
};

// A unit of the simulated game. Its state is plain data that the simulation (and tests)
// read and write directly; the bot sees it only through BWAPI::Unit.
class SimUnit final : public BWAPI::Unit {
public:
  SimUnit(SimGame& game, int id, SimPlayer* owner, BWAPI::UnitType type, BWAPI::Position centre);

  // --- State -------------------------------------------------------------------------------
  SimGame& game;
  const int id;
  SimPlayer* owner;
  BWAPI::UnitType type;
  const BWAPI::UnitType initialType;
  bool alive = true;

  double x, y;  // centre, pixels
  const BWAPI::Position initialPosition;
  const BWAPI::TilePosition initialTilePosition;

  int hitPoints, shields, energy;
  int damageFraction256 = 0;  // damage below a whole point taken off hitPoints (0 to 255)
  const int initialHitPoints;
  int resources = 0;
  int initialResources = 0;

  bool completed = true;
  int remainingBuildFrames = 0;  // under construction, morphing or in an egg

  BWAPI::Order order;
  BWAPI::Unit* target = nullptr;
  BWAPI::Position targetPosition = BWAPI::Positions::None;
  BWAPI::Position rallyPosition = BWAPI::Positions::None;

  BWAPI::Unit* buildUnit = nullptr;
  std::vector<BWAPI::UnitType> trainingQueue;
  int remainingTrainFrames = 0;
  BWAPI::TechType currentTech = BWAPI::TechTypes::None;
  int remainingResearchFrames = 0;
  BWAPI::UpgradeType currentUpgrade = BWAPI::UpgradeTypes::None;
  int remainingUpgradeFrames = 0;
  BWAPI::Unit* addon = nullptr;
  std::set<BWAPI::Unit*> larvae;
  SimUnit* hatchery = nullptr;  // the Hatchery a larva belongs to
  SimUnit* attachedTo = nullptr;  // the building an add-on belongs to

  bool lifted = false;
  bool constructing = false;
  bool morphing = false;
  bool carryingMinerals = false;
  bool carryingGas = false;
  bool gatheringGas = false;
  bool gatheringMinerals = false;
  bool beingGathered = false;
  bool moving = false;
  bool sieged = false;
  bool powered = true;
  int stasisFrames = 0;
  int stormFrames = 0;
  int interceptorCount = 0;
  int scarabCount = 0;

  // --- Who sees it (Vision) ----------------------------------------------------------------
  // A viewer mask: bit 1 << id of each player (self 0, enemy 1) that sees it now; for a dead
  // unit, those that saw it die.
  std::uint8_t seenBy = 0;
  std::uint8_t detectedBy = 0;  // of a cloaked unit: the players whose detectors cover it
  bool forcedHidden = false;    // out of everybody's sight by the test interface
  // How each player saw it at the last sight update that found it in that player's sight.
  struct Sighting {
    bool valid = false;
    BWAPI::Position position;
    BWAPI::UnitType type;
    SimPlayer* owner = nullptr;
  };
  std::array<Sighting, 2> lastSeen;

  // --- Fighting (Combat) -------------------------------------------------------------------
  int groundCooldownFrames = 0;  // until the weapon can fire again
  int airCooldownFrames = 0;
  SimUnit* foe = nullptr;        // what it fights of its own accord: acquired, or answered
  bool answering = false;        // the foe hit it: chased without a leash
  int chaseStallFrames = 0;      // frames in a row its chase got no nearer to its target
  int kills = 0;
  // A Carrier's Interceptors: the unit they swarm around and the last frame they are out;
  // the hit points and shields of the one in front (the others are whole).
  SimUnit* swarmTarget = nullptr;
  int swarmUntilFrame = -1;
  int interceptorHitPoints = 0;
  int interceptorShields = 0;
  bool inCloakingField = false;  // cloaked by an Arbiter of its owner

  // --- Work in progress: what the simulation keeps between frames --------------------------
  BWAPI::UnitType buildType = BWAPI::UnitTypes::None;  // a builder's building and site
  BWAPI::TilePosition buildTile = BWAPI::TilePositions::None;
  SimUnit* gatherResource = nullptr;  // the field or refinery a worker harvests
  int cargo = 0;                      // minerals or gas carried
  int orderTimer = 0;                 // frames left of mining, harvesting gas or a worker's
                                      // standing start of a leg of its round
  SimUnit* harvester = nullptr;       // on a resource: the worker mining it or inside it
  SimUnit* container = nullptr;       // the unit this one is inside: its producer while it is
                                      // trained, a refinery while it harvests; null on the map
  bool mergeLeader = false;           // of two merging templar, the one that becomes the Archon
  BWAPI::UnitType morphTarget = BWAPI::UnitTypes::None;  // what a morphing unit becomes
  bool morphFromBuilding = false;     // a finished building morphing into the next (a Hatchery
                                      // into a Lair): it works on as what it was meanwhile
  BWAPI::Position patrolOrigin = BWAPI::Positions::None;
  MovePlan plan;
  int blockedFrames = 0;              // frames in a row its way was blocked by other units
  int sidestep = 0;                   // the side it last stepped past a unit on: -1, 0 or 1
  int sidestepFrames = 0;             // frames left that it keeps to that side
  WalkRect footprint;                 // walk tiles this unit blocks (buildings and resources)

  // The idle order of this unit's type: Nothing for buildings, Larva for larvae, PlayerGuard
  // for the rest.
  BWAPI::Order idleOrder() const;
  // Drops the current order for the idle one. Cargo, queues and research stay.
  void becomeIdle();
  // Completed, or a building morphing into the next kind, which serves as its old kind
  // meanwhile (a Lair in the making takes cargo, spawns larvae and gives supply).
  bool operational() const { return completed || morphFromBuilding; }
  // Moves straight through the air: a flyer, or a lifted building.
  bool flies() const { return type.isFlyer() || lifted; }
  bool cloaked() const { return type.isPermanentlyCloaked() || inCloakingField; }
  // Bounding box in pixels, edges inclusive: its type's box (UnitBox) around its centre. A
  // building's is its footprint; another unit's the game's own (a Zergling's is 16 x 16).
  int left() const { return int(x) - unitBox(type).left; }
  int top() const { return int(y) - unitBox(type).top; }
  int right() const { return int(x) + unitBox(type).right; }
  int bottom() const { return int(y) + unitBox(type).bottom; }
  // Pixels strictly between this unit's bounding box and a box of pixels (edges inclusive):
  // 0 when they touch or overlap. The host's rule for distances between units.
  double distanceToBox(int boxLeft, int boxTop, int boxRight, int boxBottom) const;

  // --- BWAPI::Unit ---------------------------------------------------------------------------
  int getID() const override { return id; }
  BWAPI::Player* getPlayer() const override;
  BWAPI::UnitType getType() const override;
  BWAPI::UnitType getInitialType() const override { return initialType; }

  int getHitPoints() const override { return hitPoints; }
  int getInitialHitPoints() const override { return initialHitPoints; }
  int getShields() const override { return shields; }
  int getEnergy() const override { return energy; }
  int getResources() const override { return resources; }
  int getInitialResources() const override { return initialResources; }
  int getKillCount() const override { return kills; }
  int getGroundWeaponCooldown() const override { return groundCooldownFrames; }
  int getAirWeaponCooldown() const override { return airCooldownFrames; }
  int getStasisTimer() const override { return stasisFrames; }
  int getOrderTimer() const override { return orderTimer; }

  BWAPI::Position getPosition() const override;
  BWAPI::Position getInitialPosition() const override { return initialPosition; }
  BWAPI::TilePosition getTilePosition() const override;
  BWAPI::TilePosition getInitialTilePosition() const override { return initialTilePosition; }
  double getDistanceToUnit(const BWAPI::Unit* other) const override;
  double getDistanceToPosition(BWAPI::Position point) const override;

  BWAPI::Unit* getTarget() const override { return target ? target : foe; }
  BWAPI::Position getTargetPosition() const override { return targetPosition; }
  BWAPI::Order getOrder() const override { return order; }
  BWAPI::Unit* getBuildUnit() const override { return buildUnit; }
  int getRemainingBuildTime() const override { return remainingBuildFrames; }
  int getRemainingTrainTime() const override { return remainingTrainFrames; }
  std::vector<BWAPI::UnitType> getTrainingQueue() const override { return trainingQueue; }
  int getInterceptorCount() const override { return interceptorCount; }
  int getScarabCount() const override { return scarabCount; }
  BWAPI::TechType getTech() const override { return currentTech; }
  BWAPI::UpgradeType getUpgrade() const override { return currentUpgrade; }
  int getRemainingResearchTime() const override { return remainingResearchFrames; }
  int getRemainingUpgradeTime() const override { return remainingUpgradeFrames; }
  BWAPI::Position getRallyPosition() const override { return rallyPosition; }
  BWAPI::Unit* getAddon() const override { return addon; }
  std::set<BWAPI::Unit*> getLarva() const override { return larvae; }

  bool exists() const override { return alive && seen(); }
  bool isBeingConstructed() const override;
  bool isBeingGathered() const override { return beingGathered; }
  bool isCarryingGas() const override { return carryingGas; }
  bool isCarryingMinerals() const override { return carryingMinerals; }
  bool isCloaked() const override { return alive && cloaked(); }
  bool isCompleted() const override { return completed; }
  bool isConstructing() const override { return constructing; }
  bool isFollowing() const override { return order == BWAPI::Orders::Follow; }
  bool isGatheringGas() const override { return gatheringGas; }
  bool isGatheringMinerals() const override { return gatheringMinerals; }
  bool isIdle() const override;
  bool isLifted() const override { return lifted; }
  bool isMorphing() const override { return morphing; }
  bool isMoving() const override { return moving; }
  bool isPatrolling() const override { return order == BWAPI::Orders::Patrol; }
  bool isResearching() const override { return currentTech != BWAPI::TechTypes::None; }
  bool isSieged() const override { return sieged; }
  bool isStasised() const override { return stasisFrames > 0; }
  bool isTraining() const override { return !trainingQueue.empty(); }
  bool isUnderStorm() const override { return stormFrames > 0; }
  bool isUnpowered() const override { return !powered; }
  bool isUpgrading() const override { return currentUpgrade != BWAPI::UpgradeTypes::None; }
  bool isVisible() const override { return seen(); }
  bool isDetected() const override;

  bool attackPosition(BWAPI::Position position) override;
  bool attackUnit(BWAPI::Unit* unit) override;
  bool rightClickPosition(BWAPI::Position position) override;
  bool rightClickUnit(BWAPI::Unit* unit) override;
  bool train(BWAPI::UnitType unitType) override;
  bool build(BWAPI::TilePosition tile, BWAPI::UnitType unitType) override;
  bool buildAddon(BWAPI::UnitType unitType) override;
  bool research(BWAPI::TechType techType) override;
  bool upgrade(BWAPI::UpgradeType upgradeType) override;
  bool stop() override;
  bool holdPosition() override;
  bool patrol(BWAPI::Position position) override;
  bool follow(BWAPI::Unit* unit) override;
  bool morph(BWAPI::UnitType unitType) override;
  bool lift() override;
  bool land(BWAPI::TilePosition tile) override;
  bool cancelTrain(int slot = -2) override;
  bool cancelResearch() override;
  bool cancelUpgrade() override;
  bool useTechOnUnit(BWAPI::TechType techType, BWAPI::Unit* unit) override;
  bool useTechAtPosition(BWAPI::TechType techType, BWAPI::Position position) override;
  bool siege() override;
  bool unsiege() override;

private:
  bool command(CommandRecord command);
  // Whether the game's current viewer sees the unit (every viewer sees it in the view of all).
  bool seen() const;
  // How the current viewer last saw the unit while it is out of its sight; null when the
  // viewer sees it, or never did (the unit then answers as it is).
  const Sighting* sighting() const;
};

}  // namespace Sim
