#pragma once

#include "host/Position.h"

class BaseRegistry;
class BuildPlanner;
class BuildSiteFinder;
class DefenseManager;
class EnemyIntel;
class FrontierTracker;
class ScoutManager;
class WorkerManager;

// The components that the strategy script reads and writes, as the module wires them. None
// is owned. A null pointer makes every step that needs it do nothing (harnesses wire only
// what they test).
struct StrategyComponents {
  BuildPlanner* planner = nullptr;
  BaseRegistry* baseRegistry = nullptr;
  // The dispatcher's site finder: the script changes its build distance.
  BuildSiteFinder* siteFinder = nullptr;
  WorkerManager* workerManager = nullptr;
  ScoutManager* scoutManager = nullptr;
  DefenseManager* defenseManager = nullptr;
  FrontierTracker* frontier = nullptr;
  EnemyIntel* enemyIntel = nullptr;
  // The module's rally point on the frontier (pixels; None until set).
  BWAPI::Position* attackTarget = nullptr;
};
