/*
 * Issues the script's time-based requests once per frame. runStrategyClock sets the race's
 * scouting window and gas frame, records the last seen enemy depot and building, keeps two Dark
 * Templar requested at a fixed period, and narrows the build margin on one frame. runTimetable
 * branches on the opponent's race. For Terran and Zerg, the own Leg Enhancements reaching level 1
 * stamps timingStart and fires a one-off burst; for Protoss, the first own Forge does, and the
 * script then walks a chain of stages. Once started, each race's table of step lists fires on
 * exact frames after timingStart, and runStep turns every step into a call on one component, doing
 * nothing when that component is null. startStrategyClock resets the shared clock and stage before
 * the first run.
 */
#include "module/StrategyClock.h"

#include <initializer_list>
#include <vector>

#include "host/BWAPI.h"
#include "managers/BaseRegistry.h"
#include "managers/BuildPlanner.h"
#include "managers/BuildSiteFinder.h"
#include "managers/FrontierTracker.h"
#include "managers/ScoutManager.h"
#include "managers/WorkerManager.h"
#include "module/Army.h"
#include "module/Orvandel.h"
#include "module/ScriptState.h"
#include "terrain/Chokepoint.h"
#include "util/TheGame.h"
#include "util/UnitSet.h"

namespace {

using BWAPI::UnitType;
namespace Units = BWAPI::UnitTypes;
namespace Techs = BWAPI::TechTypes;
namespace Upgrades = BWAPI::UpgradeTypes;

// --- Scouting and gas -------------------------------------------------------------------------

// A race's scouting window (exclusive bounds) and the frame on which gas mining starts.
struct RaceTimings {
  // Scouts are wanted only on frames strictly after this one.
  int scoutingAfterFrame;
  // Scouts are wanted only on frames strictly before this one, though kScoutingEndsFrame cuts
  // every race's window shorter.
  int scoutingBeforeFrame;
  // Compared with equality, so the worker count per refinery is written on this single frame and
  // never again by this code.
  int gasFrame;
};
// Terran example: two scouts are wanted on frames 1681 to 3600, and three workers per refinery are
// set on frame 4200.
constexpr RaceTimings kTerranTimings{1680, 4800, 4200};
constexpr RaceTimings kZergTimings{1440, 4800, 3240};
constexpr RaceTimings kProtossTimings{1200, 4800, 2400};
// Scouts wanted inside the window; none after kScoutingEndsFrame, whatever the window says.
constexpr int kScoutsInWindow = 2;
// Applied after the window test in the same frame, so frames 3601 to 4799 end with zero wanted
// scouts even inside every race's window.
constexpr int kScoutingEndsFrame = 3600;
// Workers per refinery once gas mining starts.
constexpr int kGasWorkersPerRefinery = 3;

// --- Dark Templar refill and build distance ----------------------------------------------------

// From this many frames after timingStart on, every kRefillPeriod frames, two Dark Templar
// are kept requested.
constexpr int kRefillAfterFrames = 6000;
// Checked against the absolute frame count, not the distance from timingStart. With timingStart
// 5000, refills need a frame after 11000 that is a multiple of 720, so the first one is 11520.
constexpr int kRefillPeriod = 720;
constexpr int kRefillDarkTemplars = 2;
// The refill uses requestTotal, so it asks for two Dark Templar in all, not two more each period.
constexpr int kRefillPriority = 80;
// On this frame the margin around new buildings shrinks to one tile.
constexpr int kTightenBuildDistanceFrame = 1200;
// Also written when the Protoss stage-2 wait ends; the timetables later switch the distance
// between 0 and 1 with their own steps.
constexpr int kTightBuildDistance = 1;

// --- The Nexus guard ---------------------------------------------------------------------------

constexpr int kGuardPeriod = 720;
// Frames after timingStart from which the guard runs, by race.
constexpr int kTerranGuardAfterFrames = 4800;
// Like the refill, the guard also needs the absolute frame to be a multiple of kGuardPeriod, so
// its first run can come up to 719 frames after this offset.
constexpr int kZergGuardAfterFrames = 6000;
constexpr int kProtossGuardAfterFrames = 6000;
// A Nexus without an own Pylon (then without a Photon Cannon) this near gets one.
constexpr double kGuardRadiusPx = 256.0;
// Above every priority in the race tables and bursts, but below the Protoss frontier cannons (135
// to 150) and the border Pylon (200).
constexpr int kGuardPriority = 90;

// --- The Protoss stages ------------------------------------------------------------------------

constexpr int kStageBorderPylon = 4;
constexpr int kStageCannons = 3;
constexpr int kStageWait = 2;
constexpr int kStageBurst = 1;
constexpr int kStageTimed = 0;
// Frames that stage 2 waits for.
constexpr int kStageWaitFrames = 840;
// Priority of the expansion requested on the frame the first own Forge is seen.
constexpr int kForgeExpandPriority = 86;

// --- Timetable steps ---------------------------------------------------------------------------

// Where a unit request is seeded.
enum class Seed {
  None,        // no tile: the planner's own start location
  LastDepot,   // the last own resource depot in set order
  FirstDepot,  // the first own resource depot in set order
  BorderTile,  // the centre of the first own border chokepoint
  TargetTile,  // the module's rally point
};

// One step of a timetable.
struct ScriptStep {
  enum class Call {
    Total,              // keep count units of the type at the priority
    Extra,              // count more units of the type at the priority
    Research,           // research the tech at the priority
    Upgrade,            // the upgrade up to level count at the priority
    Expand,             // BaseRegistry::expand at the priority
    ExpandOnNamedMaps,  // the same, only on the two early-expansion maps
    BuildDistance,      // the site finder's build distance := count
  };
  // Selects which of the fields below runStep reads; the builders below leave the other fields at
  // None or 0.
  Call call;
  UnitType type = Units::None;
  BWAPI::TechType tech = Techs::None;
  BWAPI::UpgradeType upgrade = Upgrades::None;
  // Means a unit count for Total and Extra, a level for Upgrade and tiles for BuildDistance. It is
  // 1 for Research and 0 for the expand calls, and runStep reads it for neither.
  int count = 0;
  // 0 for BuildDistance, where it is not read.
  int priority = 0;
  // Read only for Total and Extra; the other calls take no tile.
  Seed seed = Seed::None;
};
using Call = ScriptStep::Call;

// The steps of one offset after timingStart.
struct TimedSteps {
  // Every entry whose offset matches the frame runs, so two entries with the same offset would
  // both fire, in table order.
  int offsetFrames;
  std::vector<ScriptStep> steps;
};

// Each builder fills the fields its call does not read with None or 0, so a table entry states
// only what its call uses.
constexpr ScriptStep total(int count, UnitType type, int priority) {
  return {Call::Total, type, Techs::None, Upgrades::None, count, priority, Seed::None};
}
constexpr ScriptStep extra(int count, UnitType type, int priority, Seed seed = Seed::None) {
  return {Call::Extra, type, Techs::None, Upgrades::None, count, priority, seed};
}
constexpr ScriptStep research(BWAPI::TechType tech, int priority) {
  return {Call::Research, Units::None, tech, Upgrades::None, 1, priority, Seed::None};
}
constexpr ScriptStep upgrade(BWAPI::UpgradeType upgrade, int level, int priority) {
  return {Call::Upgrade, Units::None, Techs::None, upgrade, level, priority, Seed::None};
}
constexpr ScriptStep expand(int priority) {
  return {Call::Expand, Units::None, Techs::None, Upgrades::None, 0, priority, Seed::None};
}
constexpr ScriptStep expandOnNamedMaps(int priority) {
  return {Call::ExpandOnNamedMaps, Units::None, Techs::None, Upgrades::None, 0, priority,
          Seed::None};
}
constexpr ScriptStep buildDistance(int tiles) {
  return {Call::BuildDistance, Units::None, Techs::None, Upgrades::None, tiles, 0, Seed::None};
}

// Short aliases that keep the table literals below readable.
constexpr UnitType Zealot = Units::Protoss_Zealot;
constexpr UnitType Dragoon = Units::Protoss_Dragoon;
constexpr UnitType HighTemplar = Units::Protoss_High_Templar;
constexpr UnitType Observer = Units::Protoss_Observer;
constexpr UnitType Arbiter = Units::Protoss_Arbiter;
constexpr UnitType Carrier = Units::Protoss_Carrier;
constexpr UnitType Gateway = Units::Protoss_Gateway;
constexpr UnitType Assimilator = Units::Protoss_Assimilator;
constexpr UnitType Pylon = Units::Protoss_Pylon;
constexpr UnitType PhotonCannon = Units::Protoss_Photon_Cannon;
constexpr UnitType Stargate = Units::Protoss_Stargate;
constexpr UnitType FleetBeacon = Units::Protoss_Fleet_Beacon;
constexpr UnitType TemplarArchives = Units::Protoss_Templar_Archives;
constexpr BWAPI::UpgradeType GroundWeapons = Upgrades::Protoss_Ground_Weapons;

// The shared tails of the trigger bursts: four High Templar and ten Zealots at each priority.
void appendTemplarAndZealots(std::vector<ScriptStep>& steps,
                             std::initializer_list<int> priorities) {
  // Priorities are taken in list order, and each one adds a pair of requests. A repeated priority,
  // as in the Protoss list, adds another pair at the same level.
  for (int p : priorities) {
    steps.push_back(extra(4, HighTemplar, p));
    steps.push_back(extra(10, Zealot, p));
  }
}

// Runs once, on the Terran trigger frame, before any timed step: an expansion at 100, then army,
// tech and production requests at falling priorities.
std::vector<ScriptStep> terranTriggerBurst() {
  std::vector<ScriptStep> steps = {
      expand(100),
      extra(1, Assimilator, 83),
      research(Techs::Psionic_Storm, 82),
      extra(4, HighTemplar, 82),
      extra(3, HighTemplar, 81),
      extra(4, Dragoon, 83),
      extra(3, Zealot, 83),
      upgrade(GroundWeapons, 2, 82),
      upgrade(Upgrades::Singularity_Charge, 1, 81),
      extra(2, Gateway, 82),
      extra(4, Dragoon, 82),
      extra(3, Gateway, 81),
      extra(9, Zealot, 81),
      extra(9, Zealot, 79),
      extra(3, HighTemplar, 79),
      extra(8, Dragoon, 75),
      extra(10, Zealot, 74),
      extra(3, HighTemplar, 73),
      extra(4, HighTemplar, 71),
      extra(10, Zealot, 72),
      extra(4, HighTemplar, 70),
      extra(10, Zealot, 68),
  };
  // Adds 5 × (4 High Templar + 10 Zealots) = 20 High Templar and 50 Zealots at priorities 67 down
  // to 63.
  appendTemplarAndZealots(steps, {67, 66, 65, 64, 63});
  return steps;
}

// Unlike the Terran burst, it first keeps one Templar Archives at 84 and has no Dragoon requests;
// a five-Zealot request at 82 stands where the Terran list asks for Dragoons.
std::vector<ScriptStep> zergTriggerBurst() {
  std::vector<ScriptStep> steps = {
      total(1, TemplarArchives, 84),
      expand(100),
      extra(1, Assimilator, 83),
      research(Techs::Psionic_Storm, 82),
      extra(4, HighTemplar, 82),
      extra(3, HighTemplar, 81),
      extra(3, Zealot, 83),
      upgrade(GroundWeapons, 2, 82),
      upgrade(Upgrades::Singularity_Charge, 1, 81),
      extra(5, Zealot, 82),
      extra(2, Gateway, 82),
      extra(3, Gateway, 81),
      extra(9, Zealot, 81),
      extra(9, Zealot, 79),
      extra(3, HighTemplar, 79),
      extra(10, Zealot, 74),
      extra(3, HighTemplar, 73),
      extra(4, HighTemplar, 71),
      extra(10, Zealot, 72),
      extra(4, HighTemplar, 70),
      extra(10, Zealot, 68),
  };
  // The same tail as Terran: 20 High Templar and 50 Zealots at priorities 67 to 63.
  appendTemplarAndZealots(steps, {67, 66, 65, 64, 63});
  return steps;
}

// Run once when the Protoss stages reach kStageBurst, not on an upgrade trigger. It holds no
// expansion because one was already requested when the Forge appeared.
std::vector<ScriptStep> protossStageOneBurst() {
  std::vector<ScriptStep> steps = {
      research(Techs::Psionic_Storm, 82),
      upgrade(GroundWeapons, 1, 82),
      extra(4, HighTemplar, 81),
      extra(4, Gateway, 81),
      extra(4, Dragoon, 80),
      extra(6, Zealot, 80),
      upgrade(Upgrades::Leg_Enhancements, 1, 79),
      upgrade(Upgrades::Singularity_Charge, 1, 79),
      extra(5, Dragoon, 78),
      extra(10, Zealot, 78),
      extra(3, HighTemplar, 78),
      extra(4, Dragoon, 75),
      extra(10, Zealot, 74),
      extra(3, HighTemplar, 73),
      extra(4, HighTemplar, 71),
      extra(8, Dragoon, 73),
      upgrade(GroundWeapons, 2, 72),
      extra(4, Zealot, 72),
      extra(8, Dragoon, 71),
      extra(4, HighTemplar, 70),
      extra(10, Zealot, 68),
      extra(4, HighTemplar, 67),
      extra(5, Zealot, 67),
      upgrade(GroundWeapons, 3, 67),
  };
  // Ten priorities, with 65, 64 and 63 repeated, give 40 High Templar and 100 Zealots in the tail.
  appendTemplarAndZealots(steps, {66, 65, 64, 63, 65, 64, 63, 65, 64, 63});
  return steps;
}

// Steps shared by the Terran and Zerg tables.
const std::vector<ScriptStep> kObserversAndStasis = {
    total(1, Observer, 82), total(4, Observer, 75), buildDistance(1), total(1, Stargate, 75),
    research(Techs::Stasis_Field, 74)};
// Build distance 0 comes first, so the cannons at the last and first depot are requested with no
// margin. With one own depot, both cannons are seeded at the same tile. The Terran and Zerg tables
// set the distance back to 1 at offset 6960.
const std::vector<ScriptStep> kDepotCannons = {
    buildDistance(0), extra(1, PhotonCannon, 90, Seed::LastDepot),
    extra(1, PhotonCannon, 90, Seed::FirstDepot)};
// Only the first Assimilator is seeded at the last depot; the second is requested with no tile.
const std::vector<ScriptStep> kTwoAssimilatorsOneAtLastDepot = {
    extra(1, Assimilator, 81, Seed::LastDepot), extra(1, Assimilator, 81)};
const std::vector<ScriptStep> kAssimilatorAtLastDepot = {
    extra(1, Assimilator, 81, Seed::LastDepot)};
// Sends the planner no tile, unlike the seeded variants above.
const std::vector<ScriptStep> kOneAssimilator = {extra(1, Assimilator, 81)};

// Terran offsets after the trigger. At 6000 the shared Observer and Stasis steps set build
// distance 1, at 6480 the depot cannons set it to 0, and at 6960 it goes back to 1. From 7200 on,
// expansion and Carrier waves alternate with Assimilator top-ups a little over 2000 frames later.
const std::vector<TimedSteps> kTerranTable = {
    {1920, {expandOnNamedMaps(78)}},
    {2400,
     {expand(100), extra(2, Gateway, 74), upgrade(Upgrades::Khaydarin_Amulet, 1, 80),
      total(2, Stargate, 74), total(4, Arbiter, 74), upgrade(Upgrades::Carrier_Capacity, 1, 74),
      extra(4, HighTemplar, 73), extra(10, Zealot, 73), extra(4, HighTemplar, 72),
      extra(10, Zealot, 72)}},
    {2640, {extra(1, Pylon, 81, Seed::LastDepot), extra(1, Assimilator, 81, Seed::LastDepot)}},
    {6000, kObserversAndStasis},
    {6480, kDepotCannons},
    {6960, {buildDistance(1)}},
    {7200,
     {expand(78), extra(3, Assimilator, 80), upgrade(GroundWeapons, 3, 74), total(2, Arbiter, 74),
      total(3, Carrier, 72), extra(4, HighTemplar, 73), extra(10, Zealot, 73)}},
    {9360, kTwoAssimilatorsOneAtLastDepot},
    {12000,
     {expand(74), extra(3, Assimilator, 80), extra(2, Gateway, 74), total(4, Stargate, 73),
      total(2, Arbiter, 74), total(6, Carrier, 72), extra(4, HighTemplar, 73),
      extra(10, Zealot, 73)}},
    {14160, kTwoAssimilatorsOneAtLastDepot},
    {16800,
     {expand(72), extra(1, Assimilator, 80), extra(2, Gateway, 72), total(6, Stargate, 73),
      total(2, Arbiter, 73), total(10, Carrier, 72), extra(4, HighTemplar, 73),
      extra(10, Zealot, 73)}},
    {18960, kAssimilatorAtLastDepot},
    {19200,
     {expand(72), extra(1, Assimilator, 80), extra(1, Gateway, 73), total(2, Arbiter, 74),
      total(10, Carrier, 73), extra(4, HighTemplar, 73), extra(10, Zealot, 73)}},
    {21360, kTwoAssimilatorsOneAtLastDepot},
    {21600,
     {expand(72), extra(3, Assimilator, 81), total(2, Arbiter, 74), extra(4, HighTemplar, 73),
      extra(10, Zealot, 73)}},
    {23760, kOneAssimilator},
    {24000,
     {expand(72), extra(3, Assimilator, 81), total(2, Arbiter, 74), total(10, Carrier, 74),
      extra(5, HighTemplar, 73), extra(10, Zealot, 73)}},
    {26160, kTwoAssimilatorsOneAtLastDepot},
    {26400,
     {expand(72), extra(3, Assimilator, 81), total(2, Arbiter, 74), extra(5, HighTemplar, 73),
      extra(10, Zealot, 73)}},
    {28560, kTwoAssimilatorsOneAtLastDepot},
};

// Follows the Terran pattern, with the early expansion at priority 85 instead of 78, the first
// large wave at 4800 instead of 2400, and no Carrier requests.
const std::vector<TimedSteps> kZergTable = {
    {1920, {expandOnNamedMaps(85)}},
    {4800,
     {expand(100), extra(4, Gateway, 74), total(2, Stargate, 74), total(4, Arbiter, 74),
      extra(4, HighTemplar, 73), extra(10, Zealot, 73), extra(4, HighTemplar, 72),
      extra(10, Zealot, 72)}},
    {5040,
     {upgrade(Upgrades::Khaydarin_Amulet, 1, 80), extra(1, Pylon, 81, Seed::LastDepot),
      extra(1, Assimilator, 81, Seed::LastDepot)}},
    {6000, kObserversAndStasis},
    {6480, kDepotCannons},
    {6960, {buildDistance(1)}},
    {7200,
     {expand(72), extra(3, Assimilator, 80), upgrade(GroundWeapons, 3, 74), extra(2, Gateway, 74),
      total(4, Arbiter, 74), extra(4, HighTemplar, 73), extra(10, Zealot, 73)}},
    {9360, kTwoAssimilatorsOneAtLastDepot},
    {16800,
     {expand(72), extra(1, Assimilator, 80), extra(2, Gateway, 74), total(4, Arbiter, 74),
      extra(4, HighTemplar, 73), extra(10, Zealot, 73)}},
    {18960, kAssimilatorAtLastDepot},
    {19200,
     {expand(70), extra(1, Assimilator, 80), extra(1, Gateway, 74), total(4, Arbiter, 74),
      extra(4, HighTemplar, 73), extra(10, Zealot, 73)}},
    {21360, kTwoAssimilatorsOneAtLastDepot},
    {21600,
     {expand(70), extra(3, Assimilator, 81), extra(1, Gateway, 74), total(4, Arbiter, 74),
      extra(4, HighTemplar, 73), extra(10, Zealot, 73)}},
    {23760, kOneAssimilator},
    {24000,
     {expand(65), extra(3, Assimilator, 81), total(4, Arbiter, 74), extra(5, HighTemplar, 73),
      extra(10, Zealot, 73)}},
    {26160, kTwoAssimilatorsOneAtLastDepot},
    {26400,
     {expand(60), extra(3, Assimilator, 81), total(4, Arbiter, 74), extra(5, HighTemplar, 73),
      extra(10, Zealot, 73)}},
    {28560, kTwoAssimilatorsOneAtLastDepot},
};

// Has no early-expansion entry, no depot-cannon entry and no use of the shared Observer and Stasis
// list; its first entry at 5040 requests the Observers itself, and Stasis and the Fleet Beacon
// come at 7200.
const std::vector<TimedSteps> kProtossTable = {
    {5040,
     {total(1, Observer, 82), total(4, Observer, 75), upgrade(Upgrades::Khaydarin_Amulet, 1, 80),
      extra(1, Pylon, 81, Seed::LastDepot), extra(1, Assimilator, 81, Seed::LastDepot)}},
    {7200,
     {expand(80), extra(3, Assimilator, 80), upgrade(GroundWeapons, 3, 74), extra(2, Gateway, 74),
      total(4, Arbiter, 74), total(1, FleetBeacon, 80), research(Techs::Stasis_Field, 74),
      upgrade(Upgrades::Carrier_Capacity, 1, 75), extra(4, HighTemplar, 73),
      extra(10, Zealot, 73)}},
    {9360, kTwoAssimilatorsOneAtLastDepot},
    {14400,
     {expand(77), extra(1, Assimilator, 80), extra(2, Gateway, 74), total(4, Arbiter, 74),
      extra(4, HighTemplar, 73), extra(10, Zealot, 73)}},
    {16560, kAssimilatorAtLastDepot},
    {16800,
     {expand(72), extra(1, Assimilator, 80), extra(1, Gateway, 74), total(3, Carrier, 74),
      total(4, Arbiter, 74), extra(4, HighTemplar, 73), extra(10, Zealot, 73)}},
    {18960, kTwoAssimilatorsOneAtLastDepot},
    {21600,
     {expand(72), extra(3, Assimilator, 81), extra(1, Gateway, 74), extra(4, Stargate, 74),
      total(8, Carrier, 74), total(4, Arbiter, 74), extra(4, HighTemplar, 73),
      extra(10, Zealot, 73)}},
    {23760, kOneAssimilator},
    {24000,
     {expand(60), extra(3, Assimilator, 81), total(8, Carrier, 74), total(4, Arbiter, 74),
      extra(5, HighTemplar, 73), extra(10, Zealot, 73)}},
    {26160, kTwoAssimilatorsOneAtLastDepot},
    {26400,
     {expand(60), extra(3, Assimilator, 81), total(10, Carrier, 74), total(4, Arbiter, 74),
      extra(5, HighTemplar, 74), extra(10, Zealot, 74)}},
    {28560, kTwoAssimilatorsOneAtLastDepot},
};

// The Protoss stage-4 steps, once the rally point is set.
const std::vector<ScriptStep> kFrontierCannons = {
    buildDistance(0),
    extra(2, PhotonCannon, 150, Seed::TargetTile),
    extra(2, PhotonCannon, 150),
    extra(1, PhotonCannon, 135, Seed::TargetTile),
    extra(1, Pylon, 84, Seed::TargetTile),
    extra(1, PhotonCannon, 84, Seed::TargetTile),
    extra(1, Assimilator, 83),
};
// Seeded at the centre of the first own border chokepoint; when the frontier is null or has no
// such chokepoint, the request is dropped.
const ScriptStep kBorderPylon = extra(1, Pylon, 200, Seed::BorderTile);

// --- Running steps -----------------------------------------------------------------------------

int now() { return theGame->getFrameCount(); }

// The tile a step is seeded at; false when the step needs a unit or a chokepoint that is
// missing (the step is then skipped).
bool seedTile(Seed seed, const StrategyComponents& c, BWAPI::TilePosition& tile) {
  // The depots are taken from the current own units, so LastDepot and FirstDepot follow whatever
  // depots exist on the frame the step runs.
  switch (seed) {
    case Seed::None:
      tile = BWAPI::TilePositions::None;
      return true;
    case Seed::LastDepot:
    case Seed::FirstDepot: {
      const UnitSet depots = filterUnits(getOwnUnits(), UnitFilterCode::IsResourceDepot);
      if (depots.empty()) return false;
      // Set order, not build order, decides which depot counts as first or last; with a single
      // depot both seeds give its tile.
      tile = (seed == Seed::LastDepot ? *depots.rbegin() : *depots.begin())->getTilePosition();
      return true;
    }
    case Seed::BorderTile:
      // A null frontier or attackTarget skips the step instead of falling back to no tile.
      if (!c.frontier || c.frontier->ownBorderChokepoints().empty()) return false;
      tile = BWAPI::TilePosition((*c.frontier->ownBorderChokepoints().begin())->getCenter());
      return true;
    case Seed::TargetTile:
      // The rally point counts as missing both when its pointer is null and when it still holds
      // Positions::None.
      if (!c.attackTarget || *c.attackTarget == BWAPI::Positions::None) return false;
      tile = BWAPI::TilePosition(*c.attackTarget);
      return true;
  }
  // Reached only for a value outside the enum.
  return false;
}

void runStep(const ScriptStep& step, const StrategyComponents& c) {
  switch (step.call) {
    case Call::Total:
    case Call::Extra: {
      BWAPI::TilePosition tile;
      // A missing planner or seed drops the request silently. Because timed steps fire on one
      // frame only, a dropped step is not retried later.
      if (!c.planner || !seedTile(step.seed, c, tile)) return;
      if (step.call == Call::Total)
        c.planner->requestTotal(step.count, step.type, step.priority, tile);
      else
        c.planner->requestExtra(step.count, step.type, step.priority, tile);
      return;
    }
    case Call::Research:
      if (c.planner) c.planner->requestResearch(step.tech, step.priority);
      return;
    case Call::Upgrade:
      if (c.planner) c.planner->requestUpgrade(step.count, step.upgrade, step.priority);
      return;
    case Call::ExpandOnNamedMaps:
      // Off the early-expansion maps the step does nothing; on them it falls through to the plain
      // expand below.
      if (!onEarlyExpansionMap()) return;
      [[fallthrough]];
    case Call::Expand:
      if (c.baseRegistry) c.baseRegistry->expand(step.priority);
      return;
    case Call::BuildDistance:
      // Writes the field directly, and the value stays until another step or runStrategyClock
      // writes it again.
      if (c.siteFinder) c.siteFinder->buildDistance = step.count;
      return;
  }
}

void runSteps(const std::vector<ScriptStep>& steps, const StrategyComponents& c) {
  // Steps run in list order, so a buildDistance step at the head of a list is already set when the
  // later requests in that list are made.
  for (const ScriptStep& step : steps) runStep(step, c);
}

// The steps whose offset after timingStart is now.
void runTimedSteps(const std::vector<TimedSteps>& table, const StrategyComponents& c) {
  // Example: with timingStart 1000, frame 3000 runs only the entries with offset 2000, and no
  // other frame runs them.
  const int t = now();
  for (const TimedSteps& entry : table)
    if (t == timingStart + entry.offsetFrames) runSteps(entry.steps, c);
}

// Each own Nexus without an own Pylon within kGuardRadiusPx gets one; failing that, one
// without an own Photon Cannon gets one. At most one request per Nexus.
void guardNexuses(const StrategyComponents& c) {
  // With no planner, nothing is requested.
  if (!c.planner) return;
  const UnitSet own = getOwnUnits();
  const UnitSet pylons = filterUnits(own, UnitFilterCode::Protoss_Pylon);
  const UnitSet cannons = filterUnits(own, UnitFilterCode::Protoss_Photon_Cannon);
  for (BWAPI::Unit* nexus : filterUnits(own, UnitFilterCode::Protoss_Nexus)) {
    const BWAPI::Position p = nexus->getPosition();
    // The tile under the Nexus's position, which seeds both requests below.
    const BWAPI::TilePosition tile(p);
    // A Nexus with a Pylon in range but no Cannon gets a Cannon, and one with both gets nothing,
    // so each Nexus gets at most one request per guard run.
    if (filterUnitsInRadius(pylons, kGuardRadiusPx, p).empty())
      c.planner->requestExtra(1, Pylon, kGuardPriority, tile);
    else if (filterUnitsInRadius(cannons, kGuardRadiusPx, p).empty())
      c.planner->requestExtra(1, PhotonCannon, kGuardPriority, tile);
  }
}

void runGuardWhenDue(int guardAfterFrames, const StrategyComponents& c) {
  const int t = now();
  // Terran example with timingStart 3000: guard frames are multiples of 720 after 7800, so the
  // first is 7920.
  if (t > timingStart + guardAfterFrames && t % kGuardPeriod == 0) guardNexuses(c);
}

// Terran and Zerg: the trigger, then, once the clock runs, the raid, the guard, the timed
// steps, the periodic attack and the waves.
void runUpgradeTriggeredTimetable(const std::vector<ScriptStep>& triggerBurst,
                                  const std::vector<TimedSteps>& table, int guardAfterFrames,
                                  const StrategyComponents& c) {
  // Only the first frame with Leg Enhancements at level 1 starts the clock. The equality test
  // against kClockNotStarted keeps the burst from running a second time once timingStart holds a
  // frame.
  if (theGame->self()->getUpgradeLevel(Upgrades::Leg_Enhancements) == 1 &&
      timingStart == kClockNotStarted) {
    timingStart = now();
    runSteps(triggerBurst, c);
  }
  // Until the trigger, none of the raid, guard, table or attack steps run.
  if (timingStart <= kClockNotStarted) return;
  raidAfterTrigger(c);
  runGuardWhenDue(guardAfterFrames, c);
  runTimedSteps(table, c);
  attackPeriodically(c);
  runAttackWaves(c);
}

void runProtossTimetable(const StrategyComponents& c) {
  // Built on the first call and reused by every later frame.
  static const std::vector<ScriptStep> kStageOneBurst = protossStageOneBurst();
  // Runs every frame, before the Forge test and whatever the stage.
  raidWithDarkTemplars(c);
  const int t = now();
  // On the frame any own Forge first shows up, an expansion at 86 is requested, and both
  // timingStart and protossScriptStage take the current frame.
  if (protossScriptStage == kClockNotStarted &&
      !getOwnUnitsMatching(UnitFilterCode::Protoss_Forge).empty()) {
    runStep(expand(kForgeExpandPriority), c);
    timingStart = t;
    protossScriptStage = t;
  }
  // Each stage that completes falls through to the next test in the same frame.
  if (protossScriptStage > kClockNotStarted) {
    protossScriptStage = kStageBorderPylon;
    runStep(kBorderPylon, c);
  }
  // The stage holds here frame after frame until the rally point is set; then the frontier cannons
  // are requested once.
  if (protossScriptStage == kStageBorderPylon && c.attackTarget &&
      *c.attackTarget != BWAPI::Positions::None) {
    runSteps(kFrontierCannons, c);
    protossScriptStage = kStageCannons;
  }
  if (protossScriptStage == kStageCannons) {
    // Example: cannons requested on frame 5000 give stageWaitUntil 5840, and the build margin
    // tightens on frame 5841.
    stageWaitUntil = t + kStageWaitFrames;
    protossScriptStage = kStageWait;
  }
  if (protossScriptStage == kStageWait && t > stageWaitUntil) {
    // Without a site finder the margin is left as it was, but the stage still moves on.
    if (c.siteFinder) c.siteFinder->buildDistance = kTightBuildDistance;
    protossScriptStage = kStageBurst;
  }
  if (protossScriptStage == kStageBurst) {
    // Runs once, on the frame the stage reaches kStageBurst, which can be the same frame as the
    // wait's end.
    runSteps(kStageOneBurst, c);
    protossScriptStage = kStageTimed;
  }
  // Any stage before 0 ends the frame here.
  if (protossScriptStage != kStageTimed) return;
  runGuardWhenDue(kProtossGuardAfterFrames, c);
  runTimedSteps(kProtossTable, c);
  attackPeriodically(c);
  runAttackWaves(c);
}

// Returns null for any race but these three, which leaves scouting and gas untouched.
const RaceTimings* timingsFor(BWAPI::Race race) {
  if (race == BWAPI::Races::Terran) return &kTerranTimings;
  if (race == BWAPI::Races::Zerg) return &kZergTimings;
  if (race == BWAPI::Races::Protoss) return &kProtossTimings;
  return nullptr;
}

void runScoutingAndGasTimings(const StrategyComponents& c) {
  const RaceTimings* timings = timingsFor(opponentRace);
  if (!timings) return;
  const int t = now();
  // Written on every frame inside the window, so another writer's value is overwritten while the
  // window lasts.
  if (c.scoutManager && t > timings->scoutingAfterFrame && t < timings->scoutingBeforeFrame)
    c.scoutManager->wantedScouts = kScoutsInWindow;
  // Only the exact gas frame writes the value; later frames leave workersPerRefinery as other code
  // sets it.
  if (c.workerManager && t == timings->gasFrame)
    c.workerManager->workersPerRefinery = kGasWorkersPerRefinery;
  if (c.scoutManager && t > kScoutingEndsFrame) c.scoutManager->wantedScouts = 0;
}

void rememberEnemyBuildings() {
  const UnitSet enemies = getEnemyUnits();
  const UnitSet depots = filterUnits(enemies, UnitFilterCode::IsResourceDepot);
  // The last depot in set order among the enemy units seen now. When none is seen, the earlier
  // memory stays.
  if (!depots.empty()) rememberedEnemyDepot = *depots.rbegin();
  // Buildings and refineries count, resource depots do not, so this slot never holds the depot
  // remembered above.
  const UnitSet buildings = filterUnitsNot(
      filterUnitsEither(enemies, UnitFilterCode::IsBuilding, UnitFilterCode::IsRefinery),
      UnitFilterCode::IsResourceDepot);
  // Kept from earlier frames when no such building is seen now; only
  // forgetRememberedEnemyBuildings clears it.
  if (!buildings.empty()) rememberedEnemyBuilding = *buildings.rbegin();
}

}  // namespace

void startStrategyClock() {
  // Both trigger tests compare against kClockNotStarted, so this must run before the first
  // runTimetable call of a game.
  timingStart = kClockNotStarted;
  protossScriptStage = kClockNotStarted;
}

void forgetRememberedEnemyBuildings() {
  rememberedEnemyDepot = nullptr;
  rememberedEnemyBuilding = nullptr;
}

void runStrategyClock(const StrategyComponents& c) {
  runScoutingAndGasTimings(c);
  rememberEnemyBuildings();
  const int t = now();
  // Checked on every frame, independent of race. The two Dark Templar go to the planner with no
  // tile and at priority 80, on multiples of 720 once more than 6000 frames have passed since
  // timingStart.
  if (c.planner && t > timingStart + kRefillAfterFrames && t % kRefillPeriod == 0)
    c.planner->requestTotal(kRefillDarkTemplars, Units::Protoss_Dark_Templar, kRefillPriority,
                            BWAPI::TilePositions::None);
  // Fires on frame 1200 only; later writers, such as the depot cannons or the Protoss wait,
  // replace the value.
  if (c.siteFinder && t == kTightenBuildDistanceFrame)
    c.siteFinder->buildDistance = kTightBuildDistance;
}

void runTimetable(const StrategyComponents& c) {
  // The trigger bursts are built on the first call and kept for every later call in the process.
  static const std::vector<ScriptStep> kTerranTrigger = terranTriggerBurst();
  static const std::vector<ScriptStep> kZergTrigger = zergTriggerBurst();
  // Only opponentRace picks the branch, and a race other than these three runs nothing.
  if (opponentRace == BWAPI::Races::Terran)
    runUpgradeTriggeredTimetable(kTerranTrigger, kTerranTable, kTerranGuardAfterFrames, c);
  else if (opponentRace == BWAPI::Races::Zerg)
    runUpgradeTriggeredTimetable(kZergTrigger, kZergTable, kZergGuardAfterFrames, c);
  else if (opponentRace == BWAPI::Races::Protoss)
    runProtossTimetable(c);
}
