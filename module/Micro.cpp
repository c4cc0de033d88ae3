/*
 * Issues direct orders to particular own units through runMicro, which calls eight steps in a
 * fixed order. Seven of the steps return unless the frame count is a multiple of their own period,
 * so each fires on its own schedule from the frame number alone; followCloakedEnemies runs every
 * frame. Unit sets are fetched afresh from getOwnUnits, getEnemyUnits and their filters on each
 * call, and picks such as begin() or rbegin() depend on set order. The only shared state is
 * spellTargetMemory, which castOnTargets reads and writes so that a cast avoids points covered by
 * recent ones.
 */
#include "module/Micro.h"

#include <cmath>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "host/BWAPI.h"
#include "module/Orvandel.h"
#include "terrain/Terrain.h"
#include "util/TheGame.h"
#include "util/UnitSet.h"

namespace {

namespace Units = BWAPI::UnitTypes;
namespace Codes = UnitFilterCode;

// Carriers refill below this many Interceptors, every kCarrierPeriod frames.
constexpr int kFullInterceptors = 8;
constexpr int kCarrierPeriod = 24;
// Workers are checked for attackers every 24 frames.
constexpr int kStrikeBackPeriod = 24;
// A Nexus with an armed enemy (not a worker) this near is defended, every kNexusDefensePeriod.
constexpr int kNexusDefensePeriod = 72;
constexpr double kNexusThreatRadiusPx = 320.0;
// A Dark Templar raid goes out every 960 frames.
constexpr int kDarkTemplarRaidPeriod = 960;
// Observers patrol every 744 frames.
constexpr int kObserverPatrolPeriod = 744;
// Storms and Stasis Fields are ordered on these frames only.
constexpr int kSpellPeriod = 3;
// Squared cast ranges, pixels: a storm against Protoss before kLongStormRangeFrame, and every
// other cast.
constexpr double kShortStormRangeSq = 192.0 * 192.0;
constexpr double kCastRangeSq = 256.0 * 256.0;
constexpr int kLongStormRangeFrame = 19200;
// The unsquared range is tested with a strict less-than after the squared test, so a target
// exactly 256 pixels away passes the squared test (less or equal) but is still not cast at.
constexpr double kCastRangePx = 256.0;
// The cast point lies this far beyond the target.
constexpr double kCastBeyondTargetPx = 32.0;
// Energy of a caster, and of a drained High Templar.
constexpr int kStormEnergy = 75;
constexpr int kStasisEnergy = 100;
constexpr int kDrainedEnergy = 25;
// Drained High Templar are paired on frames that are multiples of 4.
constexpr int kMergePeriod = 4;

int now() { return theGame->getFrameCount(); }

// One overload narrows a set already fetched; the other fetches the own units afresh.
UnitSet ownOfType(const UnitSet& own, int code) { return filterUnits(own, code); }
UnitSet ownOfType(int code) { return getOwnUnitsMatching(code); }

// The position of a base location chosen at random; None when there is none.
BWAPI::Position randomBaseLocationPosition() {
  // The base locations are copied into a vector so that one can be picked by index.
  const std::vector<ZEMT::BaseLocation*> bases(ZEMT::allBaseLocations().begin(),
                                               ZEMT::allBaseLocations().end());
  if (bases.empty()) return BWAPI::Positions::None;
  // The index is rand() modulo the count: with 5 bases, a draw of 12 picks index 2.
  return bases[std::size_t(std::rand()) % bases.size()]->getPosition();
}

// Enemy units that match one of these codes are not cast at.
constexpr int kNoSpellTargetCodes[] = {
    Codes::Zerg_Zergling, Codes::Terran_Firebat, Codes::Zerg_Overlord, Codes::Protoss_Observer,
    Codes::IsBuilding, Codes::IsRefinery, Codes::Terran_Medic, Codes::Zerg_Devourer,
    Codes::Zerg_Scourge, Codes::IsUnderStorm, Codes::Zerg_Larva,
    Codes::Terran_Vulture_Spider_Mine, Codes::IsStasised, Codes::Zerg_Egg};

// A single matching code is enough to exclude an enemy unit.
UnitSet spellTargets() {
  return filterUnitsWhere(getEnemyUnits(), [](BWAPI::Unit* unit) {
    for (int code : kNoSpellTargetCodes)
      if (unitMatches(unit, code)) return false;
    return true;
  });
}

// Every caster tries every target in turn; a cast or a stop does not end the caster's turn.
// Called on the spell frames only.
void castOnTargets(const UnitSet& casters, const UnitSet& targets, BWAPI::TechType spell,
                   double rangeSq) {
  for (BWAPI::Unit* caster : casters) {
    for (BWAPI::Unit* target : targets) {
      if (target->isUnderStorm() || target->isStasised()) continue;
      const BWAPI::Position from = caster->getPosition();
      const BWAPI::Position at = target->getPosition();
      const double dx = double(at.x) - from.x;
      const double dy = double(at.y) - from.y;
      const double distanceSq = dx * dx + dy * dy;
      // The squared distance is compared first, so targets out of range cost no square root.
      if (distanceSq > rangeSq) continue;
      const double distance = std::sqrt(distanceSq);
      // A caster standing on its target has no direction to cast beyond it.
      const double px = distance > 0.0 ? at.x + kCastBeyondTargetPx * dx / distance : at.x;
      const double py = distance > 0.0 ? at.y + kCastBeyondTargetPx * dy / distance : at.y;
      if (spellTargetMemory.coversRecently(px, py)) continue;
      if (!(distance < kCastRangePx)) continue;
      if (target->isUnderStorm() || target->isStasised()) {
        caster->stop();
        continue;
      }
      // The cast converts toward zero: (115.2, 153.6) becomes (115, 153).
      const BWAPI::Position point{static_cast<int>(px), static_cast<int>(py)};
      caster->useTechAtPosition(spell, point);
      // Recorded so that later coversRecently tests, including those for the following targets and
      // casters in this same pass, see this point.
      spellTargetMemory.record(point);
    }
  }
}

}  // namespace

void refillInterceptors() {
  // Every 24 frames each Carrier below 8 Interceptors gets one train order; one still short is
  // ordered again 24 frames later.
  if (now() % kCarrierPeriod != 0) return;
  for (BWAPI::Unit* carrier : ownOfType(Codes::Protoss_Carrier))
    if (carrier->getInterceptorCount() < kFullInterceptors)
      carrier->train(Units::Protoss_Interceptor);
}

void strikeBackWithWorkers() {
  if (now() % kStrikeBackPeriod != 0) return;
  const UnitSet enemies = getEnemyUnits();
  // A worker gets one attack order per enemy targeting it, in enemy-set order, each toward that
  // enemy's position.
  for (BWAPI::Unit* worker : ownOfType(Codes::IsWorker))
    for (BWAPI::Unit* enemy : enemies)
      if (enemy->getTarget() == worker) worker->attackPosition(enemy->getPosition());
}

void defendThreatenedNexus() {
  if (now() % kNexusDefensePeriod != 0) return;
  const UnitSet own = getOwnUnits();
  const UnitSet darkTemplars = ownOfType(own, Codes::Protoss_Dark_Templar);
  // Without any own Dark Templar, this step defends no Nexus at all.
  if (darkTemplars.empty()) return;
  const UnitSet threats =
      filterUnitsNot(filterUnits(getEnemyUnits(), Codes::CanAttack), Codes::IsWorker);
  const UnitSet defenders = filterUnitsAnyOf4(own, Codes::Protoss_Zealot, Codes::Protoss_Dragoon,
                                              Codes::Protoss_High_Templar, Codes::Protoss_Arbiter);
  for (BWAPI::Unit* nexus : ownOfType(own, Codes::Protoss_Nexus)) {
    const BWAPI::Position p = nexus->getPosition();
    // Each Nexus with a threat within 320 pixels sends every defender and the first Dark Templar
    // there; with two threatened Nexuses, both groups get orders for each in turn.
    if (filterUnitsInRadius(threats, kNexusThreatRadiusPx, p).empty()) continue;
    attackPositionWithUnits(defenders, p);
    (*darkTemplars.begin())->attackPosition(p);
  }
}

void raidWithLastDarkTemplar() {
  if (now() % kDarkTemplarRaidPeriod != 0) return;
  const UnitSet darkTemplars = ownOfType(Codes::Protoss_Dark_Templar);
  // A lone Dark Templar is never sent; with two or more, the last in set order goes.
  if (darkTemplars.size() <= 1) return;
  const BWAPI::Position target = randomBaseLocationPosition();
  if (target != BWAPI::Positions::None) (*darkTemplars.rbegin())->attackPosition(target);
}

void followCloakedEnemies() {
  const UnitSet observers = ownOfType(Codes::Protoss_Observer);
  if (observers.empty()) return;
  const UnitSet cloaked =
      filterUnitsAnyOf4(getEnemyUnits(), Codes::IsCloakable, Codes::IsPermanentlyCloaked,
                        Codes::Zerg_Lurker, Codes::Terran_Vulture_Spider_Mine);
  // Runs every frame: the first Observer follows the last matching enemy in set order.
  if (!cloaked.empty()) (*observers.begin())->follow(*cloaked.rbegin());
}

void patrolWithObservers() {
  if (now() % kObserverPatrolPeriod != 0 || ZEMT::allBaseLocations().empty()) return;
  const UnitSet observers = ownOfType(Codes::Protoss_Observer);
  // The first Observer never patrols here: with two, the second patrols; with three or more, the
  // last and the second, each to its own random draw.
  if (observers.size() > 1) (*observers.rbegin())->patrol(randomBaseLocationPosition());
  if (observers.size() > 2) (*std::next(observers.begin()))->patrol(randomBaseLocationPosition());
}

void castAreaSpells() {
  if (now() % kSpellPeriod != 0) return;
  const UnitSet stormCasters = filterUnitsByAttribute(
      ownOfType(Codes::Protoss_High_Templar), UnitAttributeCode::Energy, ">=", kStormEnergy);
  const UnitSet stasisCasters = filterUnitsByAttribute(
      ownOfType(Codes::Protoss_Arbiter), UnitAttributeCode::Energy, ">=", kStasisEnergy);
  if (stormCasters.empty() && stasisCasters.empty()) return;
  const UnitSet targets = spellTargets();
  // Against Protoss, storms reach only 192 pixels before frame 19200; otherwise both spells reach
  // 256.
  const bool shortStorms =
      opponentRace == BWAPI::Races::Protoss && now() < kLongStormRangeFrame;
  // Storms go first, so the stasis pass runs against the memory already holding this pass's storm
  // points.
  castOnTargets(stormCasters, targets, BWAPI::TechTypes::Psionic_Storm,
                shortStorms ? kShortStormRangeSq : kCastRangeSq);
  castOnTargets(stasisCasters, targets, BWAPI::TechTypes::Stasis_Field, kCastRangeSq);
}

void mergeDrainedTemplar() {
  if (now() % kMergePeriod != 0) return;
  const UnitSet drained =
      filterUnitsByAttribute(ownOfType(Codes::Protoss_High_Templar),
                             UnitAttributeCode::Energy, "<=", kDrainedEnergy);
  // With two or more High Templar at 25 energy or less, the first merges with the last; the others
  // wait, one pair per 4 frames.
  if (drained.size() > 1)
    (*drained.begin())->useTechOnUnit(BWAPI::TechTypes::Archon_Warp, *drained.rbegin());
}

void runMicro() {
  refillInterceptors();
  strikeBackWithWorkers();
  defendThreatenedNexus();
  raidWithLastDarkTemplar();
  followCloakedEnemies();
  patrolWithObservers();
  castAreaSpells();
  mergeDrainedTemplar();
}
