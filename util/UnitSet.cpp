/*
 * Answers questions about units through integer codes and builds filtered sets of them.
 * unitMatches turns a filter code into one of 42 state queries, a unit-type flag or an exact unit
 * type, a negative code asking the opposite; unitAttribute turns an attribute code into an int
 * query or a switch case, read as a double. The get functions gather own, enemy or typed units
 * from the host's lists, and the filter functions hand a predicate to filterUnitsWhere.
 * InOrderMembership checks a player's list against the game's list in one forward walk, so its
 * units must be asked in ascending order.
 */
#include "util/UnitSet.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "host/Game.h"
#include "host/Player.h"
#include "host/Unit.h"
#include "util/TheGame.h"

namespace {

using StateQuery = bool (BWAPI::Unit::*)() const;

// Filter codes 1 to 42, in BWAPI::Unit's declaration order.
constexpr std::array<StateQuery, 42> kStateQueries = {
    &BWAPI::Unit::exists,          &BWAPI::Unit::isAccelerating,
    &BWAPI::Unit::isBeingConstructed, &BWAPI::Unit::isBeingGathered,
    &BWAPI::Unit::isBeingHealed,   &BWAPI::Unit::isBlind,
    &BWAPI::Unit::isBraking,       &BWAPI::Unit::isBurrowed,
    &BWAPI::Unit::isCarryingGas,   &BWAPI::Unit::isCarryingMinerals,
    &BWAPI::Unit::isCloaked,       &BWAPI::Unit::isCompleted,
    &BWAPI::Unit::isConstructing,  &BWAPI::Unit::isDefenseMatrixed,
    &BWAPI::Unit::isEnsnared,      &BWAPI::Unit::isFollowing,
    &BWAPI::Unit::isGatheringGas,  &BWAPI::Unit::isGatheringMinerals,
    &BWAPI::Unit::isHallucination, &BWAPI::Unit::isIdle,
    &BWAPI::Unit::isIrradiated,    &BWAPI::Unit::isLifted,
    &BWAPI::Unit::isLoaded,        &BWAPI::Unit::isLockedDown,
    &BWAPI::Unit::isMaelstrommed,  &BWAPI::Unit::isMorphing,
    &BWAPI::Unit::isMoving,        &BWAPI::Unit::isParasited,
    &BWAPI::Unit::isPatrolling,    &BWAPI::Unit::isPlagued,
    &BWAPI::Unit::isRepairing,     &BWAPI::Unit::isResearching,
    &BWAPI::Unit::isSelected,      &BWAPI::Unit::isSieged,
    &BWAPI::Unit::isStartingAttack, &BWAPI::Unit::isStasised,
    &BWAPI::Unit::isStimmed,       &BWAPI::Unit::isTraining,
    &BWAPI::Unit::isUnderStorm,    &BWAPI::Unit::isUnpowered,
    &BWAPI::Unit::isUpgrading,     &BWAPI::Unit::isVisible,
};
// Code c below FirstTypeFlag reads kStateQueries[c - 1], so the table must fill codes 1 to
// FirstTypeFlag - 1 exactly; the next assertion gives each type flag one code.
static_assert(kStateQueries.size() == UnitFilterCode::FirstTypeFlag - 1);
static_assert(UnitFilterCode::FirstUnitType - UnitFilterCode::FirstTypeFlag ==
              BWAPI::UnitType::FlagCount);

using IntQuery = int (BWAPI::Unit::*)() const;

// Attribute codes 0 to 19, in BWAPI::Unit's declaration order.
constexpr std::array<IntQuery, 20> kIntQueries = {
    &BWAPI::Unit::getHitPoints,           &BWAPI::Unit::getInitialHitPoints,
    &BWAPI::Unit::getShields,             &BWAPI::Unit::getEnergy,
    &BWAPI::Unit::getResources,           &BWAPI::Unit::getInitialResources,
    &BWAPI::Unit::getKillCount,           &BWAPI::Unit::getGroundWeaponCooldown,
    &BWAPI::Unit::getAirWeaponCooldown,   &BWAPI::Unit::getSpellCooldown,
    &BWAPI::Unit::getDefenseMatrixPoints, &BWAPI::Unit::getDefenseMatrixTimer,
    &BWAPI::Unit::getEnsnareTimer,        &BWAPI::Unit::getIrradiateTimer,
    &BWAPI::Unit::getLockdownTimer,       &BWAPI::Unit::getMaelstromTimer,
    &BWAPI::Unit::getPlagueTimer,         &BWAPI::Unit::getRemoveTimer,
    &BWAPI::Unit::getStasisTimer,         &BWAPI::Unit::getStimTimer,
};
// Codes 0 to PositionX - 1 index kIntQueries directly.
static_assert(kIntQueries.size() == UnitAttributeCode::PositionX);

// Codes 20 and up, each read by one query.
double otherAttribute(int code, const BWAPI::Unit& u) {
  namespace A = UnitAttributeCode;
  switch (code) {
    case A::PositionX: return u.getPosition().x;
    case A::PositionY: return u.getPosition().y;
    case A::InitialPositionX: return u.getInitialPosition().x;
    case A::InitialPositionY: return u.getInitialPosition().y;
    case A::TilePositionX: return u.getTilePosition().x;
    case A::TilePositionY: return u.getTilePosition().y;
    case A::InitialTilePositionX: return u.getInitialTilePosition().x;
    case A::InitialTilePositionY: return u.getInitialTilePosition().y;
    case A::DoubleQuery28: return u.getAngle();
    case A::DoubleQuery29: return u.getVelocityX();
    case A::DoubleQuery30: return u.getVelocityY();
    case A::PositionQuery31X: return u.getTargetPosition().x;
    case A::PositionQuery31Y: return u.getTargetPosition().y;
    case A::IntQuery33: return u.getOrderTimer();
    case A::RemainingBuildTime: return u.getRemainingBuildTime();
    case A::RemainingTrainTime: return u.getRemainingTrainTime();
    case A::TrainingQueueCount: return static_cast<double>(u.getTrainingQueue().size());
    case A::ListQuery37Count: return static_cast<double>(u.getLoadedUnits().size());
    case A::InterceptorCount: return u.getInterceptorCount();
    case A::ScarabCount: return u.getScarabCount();
    case A::IntQuery40: return u.getSpiderMineCount();
    case A::RemainingResearchTime: return u.getRemainingResearchTime();
    case A::RemainingUpgradeTime: return u.getRemainingUpgradeTime();
    case A::PositionQuery43X: return u.getRallyPosition().x;
    case A::PositionQuery43Y: return u.getRallyPosition().y;
    // A code with no case reads as 0.
    default: return 0.0;
  }
}

// Tells whether the units of `asked`, taken in pointer order, belong to `set`: one walk through
// `set` from the first of them answers for all (a lookup each would descend its tree).
class InOrderMembership {
public:
  InOrderMembership(const UnitSet& set, const UnitSet& asked)
      : next_(asked.empty() ? set.end() : set.lower_bound(*asked.begin())), end_(set.end()) {}
  // Each unit asked about comes after the one asked before.
  bool contains(BWAPI::Unit* unit) {
    // std::less orders any two pointers, which the built-in < does not promise for unrelated
    // objects. The cursor only moves forward, so a unit asked out of order is reported absent.
    while (next_ != end_ && std::less<BWAPI::Unit*>{}(*next_, unit)) {
      ++next_;
    }
    return next_ != end_ && *next_ == unit;
  }

private:
  UnitSet::const_iterator next_;
  UnitSet::const_iterator end_;
};

enum class Comparison { Equal, Different, Less, LessOrEqual, Greater, GreaterOrEqual, Invalid };

Comparison parseComparison(const std::string& op) {
  // Both spellings of equality and of inequality are accepted; any other text is Invalid.
  if (op == "=" || op == "==") return Comparison::Equal;
  if (op == "!=" || op == "<>") return Comparison::Different;
  if (op == "<") return Comparison::Less;
  if (op == "<=") return Comparison::LessOrEqual;
  if (op == ">") return Comparison::Greater;
  if (op == ">=") return Comparison::GreaterOrEqual;
  return Comparison::Invalid;
}

bool compare(double left, Comparison comparison, double right) {
  switch (comparison) {
    case Comparison::Equal: return left == right;
    case Comparison::Different: return left != right;
    case Comparison::Less: return left < right;
    case Comparison::LessOrEqual: return left <= right;
    case Comparison::Greater: return left > right;
    case Comparison::GreaterOrEqual: return left >= right;
    case Comparison::Invalid: return false;
  }
  return false;
}

}  // namespace

bool unitMatches(BWAPI::Unit* u, int code) {
  namespace F = UnitFilterCode;
  if (code < 0) {
    // Written so that the most negative int needs no negation.
    return code < -F::Last || !unitMatches(u, -code);
  }
  // Zero, codes above Last and a null unit match nothing.
  if (code == 0 || code > F::Last || u == nullptr) {
    return false;
  }
  if (code < F::FirstTypeFlag) {
    // Code 12, for example, reads kStateQueries[11], isCompleted.
    return (u->*kStateQueries[code - 1])();
  }
  if (code < F::FirstUnitType) {
    // Codes from FirstTypeFlag on test the type flag numbered code - FirstTypeFlag.
    return u->getType().hasFlag(static_cast<BWAPI::UnitType::Flag>(code - F::FirstTypeFlag));
  }
  // The remaining codes each name one unit type, compared with the code forUnitTypeId gives for
  // the unit's type.
  return F::forUnitTypeId(u->getType().getID()) == code;
}

double unitAttribute(int code, BWAPI::Unit* u) {
  // A null unit or an unknown code reads as 0.
  if (u == nullptr || code < 0 || code > UnitAttributeCode::Last) {
    return 0.0;
  }
  if (code < UnitAttributeCode::PositionX) {
    return (u->*kIntQueries[code])();
  }
  return otherAttribute(code, *u);
}

// Both sources keep units of the game by their owner. The host lists each player's units as
// well as all of them, so a player's list is walked instead of every unit of the game (on a
// map full of mineral fields, most of them neutral): each unit of the player's list that the
// game lists too and that passes is kept, which is every unit of the game that passes.

UnitSet getOwnUnits() {
  return getOwnUnitsWhere([](BWAPI::Unit*) { return true; });
}

UnitSet getOwnUnitsWhere(const std::function<bool(BWAPI::Unit*)>& keep) {
  const UnitSet& all = theGame->getAllUnits();
  const BWAPI::Player* self = theGame->self();
  const auto own = [self](BWAPI::Unit* unit) {
    // A unit must exist and belong to self to count.
    return unitMatches(unit, UnitFilterCode::Exists) && unit->getPlayer() == self;
  };
  if (self == nullptr) {
    // Without a self player every unit of the game is scanned with the same tests.
    return filterUnitsWhere(all, [&](BWAPI::Unit* unit) { return own(unit) && keep(unit); });
  }
  const UnitSet& listed = self->getUnits();
  // The game's list is searched from the first listed unit on; contains must be asked in listed's
  // order, and own skipping a unit keeps that order.
  InOrderMembership inGame(all, listed);
  return filterUnitsWhere(listed, [&](BWAPI::Unit* unit) {
    return own(unit) && inGame.contains(unit) && keep(unit);
  });
}

UnitSet getOwnUnitsMatching(int code) {
  return getOwnUnitsWhere([code](BWAPI::Unit* unit) { return unitMatches(unit, code); });
}

UnitSet getEnemyUnits() {
  const UnitSet& all = theGame->getAllUnits();
  const BWAPI::Player* self = theGame->self();
  if (self == nullptr) {
    // Without a self player no enemies can be told, so the result is empty.
    return {};
  }
  const auto enemy = [&](BWAPI::Unit* unit) {
    const BWAPI::Player* owner = unit->getPlayer();
    // Only existing, completed units of an enemy owner count, so enemy buildings still being built
    // are left out.
    return unitMatches(unit, UnitFilterCode::Exists) && owner != nullptr && self->isEnemy(owner) &&
           unitMatches(unit, UnitFilterCode::IsCompleted);
  };
  UnitSet enemies;
  for (const BWAPI::Player* player : theGame->getPlayers()) {
    // Null players and players that are not enemies are skipped before their lists are read.
    if (player == nullptr || !self->isEnemy(player)) {
      continue;
    }
    const UnitSet& listed = player->getUnits();
    InOrderMembership inGame(all, listed);
    for (BWAPI::Unit* unit : listed) {
      // inGame is asked in the order of this player's list, the order the loop walks.
      if (enemy(unit) && inGame.contains(unit)) {
        // With one enemy player every unit goes at the end.
        enemies.insert(enemies.end(), unit);
      }
    }
  }
  return enemies;
}

UnitSet getUnitsOfType(BWAPI::UnitType type) {
  return filterUnitsWhere(theGame->getAllUnits(), [type](BWAPI::Unit* unit) {
    // Scans every unit of the game, neutral ones included, for the exact type.
    return unit != nullptr && unit->getType() == type;
  });
}

bool anyUnitMatches(const UnitSet& units, int code) {
  // An empty set has no match.
  return std::any_of(units.begin(), units.end(),
                     [code](BWAPI::Unit* unit) { return unitMatches(unit, code); });
}

UnitSet filterUnits(const UnitSet& units, int code) {
  return filterUnitsWhere(units, [code](BWAPI::Unit* unit) { return unitMatches(unit, code); });
}

UnitSet filterUnitsNot(const UnitSet& units, int code) {
  // For a positive code a null unit matches nothing, so it is kept here.
  return filterUnitsWhere(units, [code](BWAPI::Unit* unit) { return !unitMatches(unit, code); });
}

UnitSet filterUnitsEither(const UnitSet& units, int a, int b) {
  return filterUnitsWhere(
      units, [a, b](BWAPI::Unit* unit) { return unitMatches(unit, a) || unitMatches(unit, b); });
}

UnitSet filterUnitsAnyOf4(const UnitSet& units, int a, int b, int c, int d) {
  return filterUnitsWhere(units, [a, b, c, d](BWAPI::Unit* unit) {
    return unitMatches(unit, a) || unitMatches(unit, b) || unitMatches(unit, c) ||
           unitMatches(unit, d);
  });
}

UnitSet filterZealotsDragoonsDarkTemplars(const UnitSet& units) {
  namespace F = UnitFilterCode;
  return filterUnitsWhere(units, [](BWAPI::Unit* unit) {
    return unitMatches(unit, F::Protoss_Zealot) || unitMatches(unit, F::Protoss_Dark_Templar) ||
           unitMatches(unit, F::Protoss_Dragoon);
  });
}

UnitSet filterNonBuildingNonWorker(const UnitSet& units) {
  namespace F = UnitFilterCode;
  return filterUnitsWhere(units, [](BWAPI::Unit* unit) {
    // A null unit matches neither flag, so it is kept.
    return !unitMatches(unit, F::IsBuilding) && !unitMatches(unit, F::IsWorker);
  });
}

UnitSet filterUnitsNotCarryingOrGatheringGas(const UnitSet& units) {
  namespace F = UnitFilterCode;
  return filterUnitsWhere(units, [](BWAPI::Unit* unit) {
    // Units carrying minerals or gas or gathering gas are removed; units gathering minerals
    // without cargo stay.
    return !unitMatches(unit, F::IsCarryingMinerals) && !unitMatches(unit, F::IsCarryingGas) &&
           !unitMatches(unit, F::IsGatheringGas);
  });
}

UnitSet filterUnitsWithoutAddon(const UnitSet& units) {
  return filterUnitsWhere(units, [](BWAPI::Unit* unit) {
    // Null units are dropped rather than asked for an add-on.
    return unit != nullptr && unit->getAddon() == nullptr;
  });
}

UnitSet filterUnitsByAttribute(const UnitSet& units, int attributeCode, const std::string& op,
                               int value) {
  const Comparison comparison = parseComparison(op);
  // An unknown operator gives an empty set without testing any unit.
  if (comparison == Comparison::Invalid) {
    return {};
  }
  // With op ">=" and value 12, a unit whose attribute reads 12.9 passes as 12, and one reading
  // -0.5 becomes -0, equal to 0.
  return filterUnitsWhere(units, [=](BWAPI::Unit* unit) {
    // Truncated toward zero; compared as doubles so that no value can overflow an int.
    return compare(std::trunc(unitAttribute(attributeCode, unit)), comparison, value);
  });
}

UnitSet filterUnitsInRadius(const UnitSet& units, double radius, BWAPI::Position p) {
  return filterUnitsWhere(units, [radius, p](BWAPI::Unit* unit) {
    // Inclusive: a unit exactly radius away is kept; null units are dropped.
    return unit != nullptr && unit->getDistanceToPosition(p) <= radius;
  });
}

bool attackPositionWithUnits(const UnitSet& units, BWAPI::Position p) {
  // True until a null unit or a refused order turns up; an empty set answers true.
  bool everyOrderTaken = true;
  for (BWAPI::Unit* unit : units) {
    // A refusal never ends the group's orders.
    if (unit == nullptr || !unit->attackPosition(p)) {
      everyOrderTaken = false;
    }
  }
  return everyOrderTaken;
}
