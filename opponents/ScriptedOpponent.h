#pragma once

#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "host/AIModule.h"
#include "host/Position.h"
#include "host/Race.h"
#include "host/TilePosition.h"
#include "host/UnitType.h"
#include "host/UpgradeType.h"
#include "opponents/AttackTiming.h"
#include "opponents/OpponentMap.h"

namespace BWAPI {
class Game;
class Player;
class Unit;
}  // namespace BWAPI

namespace Sim {

// A scripted player for the enemy's slot, written as a module: it knows only its own units,
// what it sees and the start locations. What every race does is here: all workers mine and
// more are made, supply is built ahead, one base is taken, a worker scouts for the enemy's
// start, the army defends the own bases and leaves in waves for the enemy's start (the
// timing says when). Each race's build order is its subclass's.
//
// Detection: from kDetectionFrame on, or once one of its units died with no enemy in sight
// near it (a cloaked attacker), it builds what a player of its race builds against cloaked
// units (buildDetection), and a detector of its own (escortType) goes with each wave, which
// keeps pace with it.
//
// A guard is a building that stands within kNearDepotPx of a finished depot (its detector).
//
// It thinks every kStepFrames frames and uses no random numbers: a game with the same seed
// repeats.
//
// Where things live: ScriptedOpponent.cpp its steps and what it knows of the enemy (the
// enemy's buildings, the scout that finds its start); ScriptedOpponent_Economy.cpp the
// workers, supply, spending, build orders and detection; ScriptedOpponent_Sites.cpp the search
// for building sites; ScriptedOpponent_Army.cpp the defence of the bases, the waves and their
// escort.
class ScriptedOpponent : public BWAPI::AIModule {
public:
  ScriptedOpponent(BWAPI::Game* game, AttackTiming timing);
  ~ScriptedOpponent() override;

  // The opponent of the race (Terran, Zerg or Protoss; null for another).
  static std::unique_ptr<ScriptedOpponent> forRace(BWAPI::Race race, BWAPI::Game* game,
                                                   AttackTiming timing);

  void onStart() override;
  void onFrame() override;
  void onUnitDestroy(BWAPI::Unit* unit) override;

  // What it did so far, for its user and tests.
  const AttackTiming& timing() const { return timing_; }
  int firstWaveFrame() const { return firstWaveFrame_; }
  int wavesSent() const { return wavesSent_; }
  // The enemy's start location once the scout found it (or it was the only one left).
  BWAPI::TilePosition enemyStart() const { return enemyStart_; }
  int enemyStartFoundFrame() const { return enemyStartFoundFrame_; }
  // The frame its worker scout saw the enemy's start; -1 before.
  int scoutedFrame() const { return scoutedFrame_; }
  // The expansion's base, once ordered; null before.
  const OpponentMap::Base* expansion() const { return expansion_; }
  // The army units out in waves, and the detector that goes with them (null when none does).
  const std::set<BWAPI::Unit*>& wave() const { return wave_; }
  const BWAPI::Unit* escort() const { return escort_; }

  static constexpr int kStepFrames = 4;
  static constexpr int kDetectionFrame = 8000;

protected:
  // Detection, once wanted: the race's buildings and units that find cloaked units.
  virtual void buildDetection() {}
  // The detector that goes with the waves (None: none does).
  virtual BWAPI::UnitType escortType() const { return BWAPI::UnitTypes::None; }
  bool wantsDetection() const;
  // At each finished depot, a guard of the type, unless one of it (or of `alsoCounts`) stands
  // near the depot already or is on its way. A type that needs power and finds no powered
  // site gets a Pylon first, with room for the guard beside it. True when every finished
  // depot has its guard (standing or ordered).
  bool buildAtDepots(BWAPI::UnitType type, BWAPI::UnitType alsoCounts = BWAPI::UnitTypes::None);

  // The race's buildings and research, in its order; called every step.
  virtual void followBuild() = 0;
  // The race's army units from its producers; called every step after the workers.
  virtual void trainArmy() = 0;
  // Workers from every idle depot while fewer than workerTarget.
  virtual void makeWorkers();
  // One more supply provider.
  virtual void makeSupply();
  // The race's own unit control after the army's orders (e.g. Siege Mode).
  virtual void controlUnits() {}

  BWAPI::Game& game() const { return *game_; }
  BWAPI::Player& self() const;
  // Half supply in use (a Zealot takes 4).
  int supplyUsed() const;
  // Of the type: all own units, complete or not, and the build orders not yet placed.
  int planned(BWAPI::UnitType type) const;
  int completed(BWAPI::UnitType type) const;
  // The own units of the type, complete or not.
  std::vector<BWAPI::Unit*> mine(BWAPI::UnitType type) const;
  // The price is there, with what placed build orders will be charged kept back.
  bool canAfford(BWAPI::UnitType type) const;
  bool canAfford(int minerals, int gas) const;
  // The price of an order given this step is kept back until the host charges it.
  void spend(BWAPI::UnitType type);
  void spend(int minerals, int gas);
  // A worker is sent to build one more of the type at a free site near the main (a refinery
  // on a free geyser by an own depot); false when none was sent. Unaffordable, its price is
  // kept back for the rest of the step, so that it is saved for.
  bool build(BWAPI::UnitType type);
  // The depot at the nearest free base is ordered, once (again if it was lost), saved for
  // like a build.
  void expandOnce();
  // Each idle, completed producer of the type trains the unit while it can.
  void trainAt(BWAPI::UnitType producer, BWAPI::UnitType unit);
  // A completed building of the type starts the upgrade's first level, saved for, unless it
  // is done or under way.
  void upgradeAt(BWAPI::UnitType building, BWAPI::UpgradeType upgrade);
  int workerTarget() const;
  // Own buildings that make units (depots included).
  int producers() const;
  // A mining worker near the place, taken from the minerals for another errand; null if none.
  BWAPI::Unit* takeWorkerNear(BWAPI::Position place);
  // Whether an enemy ground unit is within the distance of the unit.
  bool enemyNear(const BWAPI::Unit* unit, double pixels, bool groundOnly) const;

private:
  static constexpr double kDepotReachPx = 10 * 32;  // fields and geysers of a depot's base
  static constexpr double kStartReachPx = 12 * 32;  // an enemy building this near a start holds it
  static constexpr double kNearDepotPx = 8 * 32;    // a guard this near a depot guards it
  // Footprints this many tiles apart (or nearer) put a guard within kNearDepotPx of its depot.
  static constexpr int kGuardReachTiles = 6;

  // Tiles between two footprints (0 when they touch or overlap), as the crow flies.
  static double gapTiles(BWAPI::TilePosition a, BWAPI::UnitType aType, BWAPI::TilePosition b,
                         BWAPI::UnitType bType);
  // The centre (pixels) of the type's footprint with its top-left corner on the tile.
  static BWAPI::Position centreOf(BWAPI::TilePosition tile, BWAPI::UnitType type);

  struct PendingBuild {
    BWAPI::UnitType type;
    BWAPI::Unit* worker;
    BWAPI::TilePosition tile;
    int frame;
    BWAPI::Position from;  // where the worker was sent from
  };

  // What it knows of the enemy.
  void rememberEnemies();
  void scoutForEnemy();

  // The economy.
  void settlePendingBuilds();
  void gatherResources();
  void keepSupplyAhead();
  BWAPI::Unit* freeWorkerNear(BWAPI::Position place) const;
  bool busy(const BWAPI::Unit* worker) const;
  bool order(BWAPI::Unit* worker, BWAPI::TilePosition tile, BWAPI::UnitType type);
  std::vector<BWAPI::Unit*> depots() const;

  // Building sites.
  BWAPI::TilePosition siteFor(BWAPI::UnitType type, const BWAPI::Unit* builder) const;
  BWAPI::TilePosition siteAround(BWAPI::UnitType type, const BWAPI::Unit* builder,
                                 BWAPI::TilePosition around, int radius) const;
  bool roomyAndClear(BWAPI::TilePosition tile, BWAPI::UnitType type) const;
  // How much room a guard's site needs: a tile clear around it off the workers' ways to the
  // resources, none off those ways, or any buildable place.
  enum class Room { Spacious, Tight, Anywhere };
  // The guard's site by the depot, nearest first and as spacious as there is; with `beside`,
  // only where a site of the same size is free next to it too (for that type). None when
  // there is none.
  BWAPI::TilePosition guardSite(BWAPI::UnitType type, const BWAPI::Unit* builder,
                                const BWAPI::Unit* depot, BWAPI::UnitType beside) const;
  bool guardFits(BWAPI::TilePosition tile, BWAPI::UnitType type, const BWAPI::Unit* builder,
                 Room room, const std::vector<BWAPI::Position>& miningWays) const;
  // Points along the workers' ways between the depot and its resources (pixels).
  std::vector<BWAPI::Position> miningWays(const BWAPI::Unit* depot) const;
  // Whether a unit of the kind guards the depot: one near it, complete or not (unless
  // `unfinishedOnly`, then only one not complete yet), or a build order there.
  bool guarded(const BWAPI::Unit* depot, BWAPI::UnitType kind, bool unfinishedOnly = false) const;

  // The army.
  void commandArmy();
  void sendWave(const std::vector<BWAPI::Unit*>& army, BWAPI::Position target);
  void leadWave();
  void escortWave();
  // The middle of the wave's front (pixels): its units near the one nearest the place it was
  // sent to; None with no wave out.
  BWAPI::Position waveFront() const;
  bool waitsForEscort(const BWAPI::Unit* unit) const;
  BWAPI::Position attackTarget() const;
  BWAPI::Position rally() const;
  BWAPI::Unit* threatToBases() const;
  BWAPI::Position nextWaveGoal(const BWAPI::Unit* unit);
  static void attackTo(BWAPI::Unit* unit, BWAPI::Position target);

  BWAPI::Game* game_;
  AttackTiming timing_;
  OpponentMap map_;
  BWAPI::TilePosition start_ = BWAPI::TilePositions::None;
  BWAPI::Position home_;

  std::vector<PendingBuild> pending_;
  int spentMinerals_ = 0;  // this step
  int spentGas_ = 0;
  std::map<BWAPI::UnitType, int> noSiteUntil_;      // frame
  std::map<BWAPI::TilePosition, int> refusedSites_;  // a builder gave up there: until frame
  std::map<std::pair<const BWAPI::Unit*, BWAPI::UnitType>, int> noGuardSiteUntil_;  // frame
  std::map<BWAPI::Unit*, BWAPI::Unit*> gatherers_;   // worker -> field or refinery
  std::map<const BWAPI::Unit*, int> stuckUntil_;     // a builder that did not get away: frame

  BWAPI::Unit* scout_ = nullptr;
  int scoutLostFrame_ = -1;
  int scoutedFrame_ = -1;
  std::vector<BWAPI::TilePosition> unscoutedStarts_;  // nearest first
  BWAPI::TilePosition enemyStart_ = BWAPI::TilePositions::None;
  int enemyStartFoundFrame_ = -1;
  std::map<BWAPI::Unit*, BWAPI::Position> enemyBuildings_;  // last seen

  const OpponentMap::Base* expansion_ = nullptr;
  std::set<BWAPI::Unit*> wave_;
  std::map<const BWAPI::Unit*, BWAPI::Position> waveGoals_;  // where each wave unit was sent
  std::set<const OpponentMap::Base*> visitedBases_;  // by the waves, found empty
  int firstWaveFrame_ = -1;
  bool cloakedSuspected_ = false;
  BWAPI::Unit* escort_ = nullptr;
  int wavesSent_ = 0;
};

}  // namespace Sim
