#pragma once

#include <string>

#include "arbitrator/BidEngine.h"
#include "host/BWAPI.h"

class BaseRegistry;
class BuildDispatcher;
class BuildPlanner;
class DefenseManager;
class EnemyIntel;
class FrontierTracker;
class ScoutManager;
class SupplyPlanner;
struct StrategyComponents;
class TechManager;
class UnitIndex;
class UpgradeManager;
class WorkerManager;

// The race whose opening and timings the bot plays: the enemy's, except that against
// Protoss a coin sends half of the games to the anti-Terran plan. None without an enemy.
extern BWAPI::Race opponentRace;
// The two random choices of onStart: the coin (1 or 2) and the announced timing (1 to 6).
extern int openingCoin;
extern int timingVariant;

// The bot: the module the host drives. It makes every component at the start of a game,
// runs them in a fixed order once per frame, hands them the unit events and answers the
// text the user types.
class Orvandel : public BWAPI::AIModule {
public:
  Orvandel() = default;
  ~Orvandel() override;
  Orvandel(const Orvandel&) = delete;
  Orvandel& operator=(const Orvandel&) = delete;

  void onStart() override;
  void onEnd(bool isWinner) override;
  void onFrame() override;
  bool onSendText(std::string text) override;
  void onUnitCreate(BWAPI::Unit* unit) override;
  void onUnitDestroy(BWAPI::Unit* unit) override;
  void onUnitMorph(BWAPI::Unit* unit) override;
  void onUnitShow(BWAPI::Unit* unit) override;
  void onUnitHide(BWAPI::Unit* unit) override;
  void onUnitRenegade(BWAPI::Unit* unit) override;

  bool isStarted() const { return started; }
  Arbitrator::BidEngine& bidEngine() { return arbitrator; }
  BaseRegistry* getBaseRegistry() const { return baseRegistry; }
  BuildDispatcher* getBuildDispatcher() const { return buildDispatcher; }
  BuildPlanner* getBuildPlanner() const { return buildPlanner; }
  DefenseManager* getDefenseManager() const { return defenseManager; }
  EnemyIntel* getEnemyIntel() const { return enemyIntel; }
  FrontierTracker* getFrontierTracker() const { return frontierTracker; }
  ScoutManager* getScoutManager() const { return scoutManager; }
  SupplyPlanner* getSupplyPlanner() const { return supplyPlanner; }
  TechManager* getTechManager() const { return techManager; }
  UpgradeManager* getUpgradeManager() const { return upgradeManager; }
  WorkerManager* getWorkerManager() const { return workerManager; }
  bool isDebug() const { return debug; }
  // The army's rally point; None until the strategy script sets it.
  BWAPI::Position getAttackTarget() const { return attackTarget; }

private:
  // Runs the work of the host callback `callback` unless the bot has stopped. An exception
  // must not reach the host: it stops the bot (stop), since the components may be half way
  // through a change.
  template <class Work>
  void guard(const char* callback, Work work);
  // Says once on the host's screen why the bot stopped; every later callback does nothing.
  void stop(const char* callback, const char* reason) noexcept;

  // The components as the strategy script sees them.
  StrategyComponents strategyComponents();

  // The army's rally point on the frontier; None from onStart on until the script sets it.
  BWAPI::Position attackTarget{0, 0};
  // True once onStart has passed the replay test and the terrain is ready. The unit callbacks
  // do nothing before: the components they inform do not exist yet (null), and a host may tell
  // of units before it calls onStart.
  bool started = false;
  // True once a callback failed: the bot does nothing more.
  bool stopped = false;
  // The one bid engine; every bidding manager gets its address.
  Arbitrator::BidEngine arbitrator;
  WorkerManager* workerManager = nullptr;
  SupplyPlanner* supplyPlanner = nullptr;
  // Owns the site finder and the construction, production and morph managers.
  BuildDispatcher* buildDispatcher = nullptr;
  TechManager* techManager = nullptr;
  UpgradeManager* upgradeManager = nullptr;
  BaseRegistry* baseRegistry = nullptr;
  ScoutManager* scoutManager = nullptr;
  BuildPlanner* buildPlanner = nullptr;
  DefenseManager* defenseManager = nullptr;
  EnemyIntel* enemyIntel = nullptr;
  FrontierTracker* frontierTracker = nullptr;
  UnitIndex* unitIndex = nullptr;
  bool debug = false;
};
