#pragma once

#include <functional>
#include <set>
#include <string>

#include "host/Position.h"
#include "host/UnitType.h"

namespace BWAPI {
class Unit;
}

// Unit sets and the integer codes that select and measure their units.
//
// A unit set is ordered by pointer value. Every function below returns a new set by value
// and leaves its input alone; every predicate asks the host at the moment it is evaluated
// (nothing is cached). All host calls go through theGame.
using UnitSet = std::set<BWAPI::Unit*>;

// Filter codes: yes/no questions about one unit. 1 to 195 are defined; a negative code asks
// the opposite of its positive code; 0 and every code above 195 answer no.
namespace UnitFilterCode {

// 1 to 42: the host's boolean state queries, in the order BWAPI::Unit declares them. The
// BoolQueryN codes only hold their places in the numbering.
inline constexpr int Exists = 1;
inline constexpr int BoolQuery2 = 2;  // isAccelerating
inline constexpr int IsBeingConstructed = 3;
inline constexpr int BoolQuery4 = 4;  // isBeingGathered
inline constexpr int BoolQuery5 = 5;  // isBeingHealed
inline constexpr int BoolQuery6 = 6;  // isBlind
inline constexpr int BoolQuery7 = 7;  // isBraking
inline constexpr int BoolQuery8 = 8;  // isBurrowed
inline constexpr int IsCarryingGas = 9;
inline constexpr int IsCarryingMinerals = 10;
inline constexpr int BoolQuery11 = 11;  // isCloaked
inline constexpr int IsCompleted = 12;
inline constexpr int IsConstructing = 13;
inline constexpr int BoolQuery14 = 14;  // isDefenseMatrixed
inline constexpr int BoolQuery15 = 15;  // isEnsnared
inline constexpr int BoolQuery16 = 16;  // isFollowing
inline constexpr int IsGatheringGas = 17;
inline constexpr int BoolQuery18 = 18;  // isGatheringMinerals
inline constexpr int BoolQuery19 = 19;  // isHallucination
inline constexpr int IsIdle = 20;
inline constexpr int BoolQuery21 = 21;  // isIrradiated
inline constexpr int IsLifted = 22;
inline constexpr int BoolQuery23 = 23;  // isLoaded
inline constexpr int BoolQuery24 = 24;  // isLockedDown
inline constexpr int BoolQuery25 = 25;  // isMaelstrommed
inline constexpr int IsMorphing = 26;
inline constexpr int BoolQuery27 = 27;  // isMoving
inline constexpr int BoolQuery28 = 28;  // isParasited
inline constexpr int BoolQuery29 = 29;  // isPatrolling
inline constexpr int BoolQuery30 = 30;  // isPlagued
inline constexpr int BoolQuery31 = 31;  // isRepairing
inline constexpr int IsResearching = 32;
inline constexpr int BoolQuery33 = 33;  // isSelected
inline constexpr int BoolQuery34 = 34;  // isSieged
inline constexpr int BoolQuery35 = 35;  // isStartingAttack
inline constexpr int IsStasised = 36;
inline constexpr int BoolQuery37 = 37;  // isStimmed
inline constexpr int IsTraining = 38;
inline constexpr int IsUnderStorm = 39;
inline constexpr int BoolQuery40 = 40;  // isUnpowered
inline constexpr int IsUpgrading = 41;
inline constexpr int BoolQuery42 = 42;  // isVisible

// 43 to 67: the flags of the unit's type, in the order of BWAPI::UnitType::Flag.
inline constexpr int CanProduce = 43;
inline constexpr int CanAttack = 44;
inline constexpr int CanMove = 45;
inline constexpr int IsFlyer = 46;
inline constexpr int RegeneratesHitPoints = 47;
inline constexpr int IsSpellcaster = 48;
inline constexpr int IsPermanentlyCloaked = 49;
inline constexpr int IsInvincible = 50;
inline constexpr int IsOrganic = 51;
inline constexpr int IsMechanical = 52;
inline constexpr int IsRobotic = 53;
inline constexpr int IsDetector = 54;
inline constexpr int IsResourceContainer = 55;
inline constexpr int IsResourceDepot = 56;
inline constexpr int IsRefinery = 57;
inline constexpr int IsWorker = 58;
inline constexpr int RequiresPower = 59;
inline constexpr int RequiresCreep = 60;
inline constexpr int SpawnsTwoPerEgg = 61;
inline constexpr int IsBurrowable = 62;
inline constexpr int IsCloakable = 63;
inline constexpr int IsBuilding = 64;
inline constexpr int IsAddon = 65;
inline constexpr int CanLiftOff = 66;
inline constexpr int IsNeutral = 67;

inline constexpr int FirstTypeFlag = CanProduce;
inline constexpr int FirstUnitType = 68;
inline constexpr int Last = 195;

// The code that asks for exactly the unit type with this id: the types follow the host's ids
// from 68 on, except that both Siege Tank modes share one code.
constexpr int forUnitTypeId(int id) {
  constexpr int siegeModeId = BWAPI::UnitTypeIds::Terran_Siege_Tank_Siege_Mode;
  constexpr int tankModeId = BWAPI::UnitTypeIds::Terran_Siege_Tank_Tank_Mode;
  static_assert(tankModeId < siegeModeId);
  if (id < siegeModeId) return FirstUnitType + id;
  if (id == siegeModeId) return FirstUnitType + tankModeId;
  return FirstUnitType + id - 1;
}

// 68 to 195: one constant per unit type of the host's table, named after it, then None (194)
// and Unknown (195). Terran_Siege_Tank (72) matches both modes; the names of the two modes
// are the same code.
#define UNIT_TYPE(name, ...) inline constexpr int name = forUnitTypeId(BWAPI::UnitTypeIds::name);
#include "host/UnitTypeTable.def"
#undef UNIT_TYPE
inline constexpr int Terran_Siege_Tank = Terran_Siege_Tank_Tank_Mode;
inline constexpr int None = forUnitTypeId(BWAPI::UnitTypeIds::None);
inline constexpr int Unknown = forUnitTypeId(BWAPI::UnitTypeIds::Unknown);

static_assert(Terran_Siege_Tank == 72 && Terran_Firebat == 80 && Protoss_Zealot == 104);
static_assert(Spell_Dark_Swarm == 193 && None == 194 && Unknown == Last);

}  // namespace UnitFilterCode

// Attribute codes: numbers read from one unit, 0 to 44. Any other code reads 0. The
// IntQueryN, DoubleQueryN, PositionQueryN and ListQueryN codes read the host query in that
// place of BWAPI::Unit's declaration order; they only hold their places in the numbering.
namespace UnitAttributeCode {
inline constexpr int HitPoints = 0;
inline constexpr int IntQuery1 = 1;  // getInitialHitPoints
inline constexpr int IntQuery2 = 2;  // getShields
inline constexpr int Energy = 3;
inline constexpr int Resources = 4;
inline constexpr int InitialResources = 5;
inline constexpr int IntQuery6 = 6;    // getKillCount
inline constexpr int IntQuery7 = 7;    // getGroundWeaponCooldown
inline constexpr int IntQuery8 = 8;    // getAirWeaponCooldown
inline constexpr int IntQuery9 = 9;    // getSpellCooldown
inline constexpr int IntQuery10 = 10;  // getDefenseMatrixPoints
inline constexpr int IntQuery11 = 11;  // getDefenseMatrixTimer
inline constexpr int IntQuery12 = 12;  // getEnsnareTimer
inline constexpr int IntQuery13 = 13;  // getIrradiateTimer
inline constexpr int IntQuery14 = 14;  // getLockdownTimer
inline constexpr int IntQuery15 = 15;  // getMaelstromTimer
inline constexpr int IntQuery16 = 16;  // getPlagueTimer
inline constexpr int IntQuery17 = 17;  // getRemoveTimer
inline constexpr int IntQuery18 = 18;  // getStasisTimer
inline constexpr int IntQuery19 = 19;  // getStimTimer
inline constexpr int PositionX = 20;
inline constexpr int PositionY = 21;
inline constexpr int InitialPositionX = 22;
inline constexpr int InitialPositionY = 23;
inline constexpr int TilePositionX = 24;
inline constexpr int TilePositionY = 25;
inline constexpr int InitialTilePositionX = 26;
inline constexpr int InitialTilePositionY = 27;
inline constexpr int DoubleQuery28 = 28;  // getAngle
inline constexpr int DoubleQuery29 = 29;  // getVelocityX
inline constexpr int DoubleQuery30 = 30;  // getVelocityY
inline constexpr int PositionQuery31X = 31;  // getTargetPosition
inline constexpr int PositionQuery31Y = 32;
inline constexpr int IntQuery33 = 33;  // getOrderTimer
inline constexpr int RemainingBuildTime = 34;
inline constexpr int RemainingTrainTime = 35;
inline constexpr int TrainingQueueCount = 36;
inline constexpr int ListQuery37Count = 37;  // getLoadedUnits
inline constexpr int InterceptorCount = 38;
inline constexpr int ScarabCount = 39;
inline constexpr int IntQuery40 = 40;  // getSpiderMineCount
inline constexpr int RemainingResearchTime = 41;
inline constexpr int RemainingUpgradeTime = 42;
inline constexpr int PositionQuery43X = 43;  // getRallyPosition
inline constexpr int PositionQuery43Y = 44;
inline constexpr int Last = 44;
}  // namespace UnitAttributeCode

// The filter code's question for u. A negative code gives the opposite answer of its
// positive code; 0 and codes above 195 give false. A null unit matches no positive code.
bool unitMatches(BWAPI::Unit* u, int code);

// The attribute's value for u; 0 for codes outside 0..44 and for a null unit.
double unitAttribute(int code, BWAPI::Unit* u);

// Sources. The own units: every existing unit of the game that the own player owns. The enemy
// units: every existing, completed unit whose owner is an enemy of the own player (none in a
// replay). The units of a type: every unit of the game of that type, whatever its owner or
// state.
UnitSet getOwnUnits();
UnitSet getEnemyUnits();
UnitSet getUnitsOfType(BWAPI::UnitType type);
// The own units for which keep(unit) holds, tested in pointer order: a filter of getOwnUnits()
// without the set of every own unit.
UnitSet getOwnUnitsWhere(const std::function<bool(BWAPI::Unit*)>& keep);
// The own units that match the filter code: filterUnits(getOwnUnits(), code).
UnitSet getOwnUnitsMatching(int code);

// Filters: each keeps the units of `units` that pass, tested in pointer order.
UnitSet filterUnits(const UnitSet& units, int code);
UnitSet filterUnitsNot(const UnitSet& units, int code);
UnitSet filterUnitsEither(const UnitSet& units, int a, int b);
UnitSet filterUnitsAnyOf4(const UnitSet& units, int a, int b, int c, int d);
// Zealots, Dark Templar and Dragoons.
UnitSet filterZealotsDragoonsDarkTemplars(const UnitSet& units);
// Neither buildings nor workers.
UnitSet filterNonBuildingNonWorker(const UnitSet& units);
// Neither carrying minerals, nor carrying gas, nor gathering gas.
UnitSet filterUnitsNotCarryingOrGatheringGas(const UnitSet& units);
// Units with no add-on.
UnitSet filterUnitsWithoutAddon(const UnitSet& units);
// Units whose attribute, truncated toward zero, compares with value by op: "=" or "==",
// "!=" or "<>", "<", "<=", ">", ">=". Any other operator text keeps no unit.
UnitSet filterUnitsByAttribute(const UnitSet& units, int attributeCode, const std::string& op,
                               int value);
// Units at most radius pixels from p (BWAPI::Unit::getDistanceToPosition; inclusive).
UnitSet filterUnitsInRadius(const UnitSet& units, double radius, BWAPI::Position p);
// Units for which keep(unit) holds: a chain of the filters above in one pass, without the sets
// between them.
template <class Predicate>
UnitSet filterUnitsWhere(const UnitSet& units, Predicate keep) {
  UnitSet kept;
  for (BWAPI::Unit* unit : units) {
    if (keep(unit)) {
      kept.insert(kept.end(), unit);
    }
  }
  return kept;
}
// Whether any unit of `units` matches the filter code (the filtered set would not be empty).
bool anyUnitMatches(const UnitSet& units, int code);

// Orders every unit, in set order, to attack-move to p; a unit that refuses (one that cannot
// attack, an unfinished unit, a building) is passed over and the rest are still ordered.
// True when no order was refused (also for an empty set).
bool attackPositionWithUnits(const UnitSet& units, BWAPI::Position p);
