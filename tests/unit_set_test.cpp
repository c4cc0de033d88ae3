/*
 * Tests the unit-set helpers. unitMatches answers an integer code for a unit: codes 1 to 42 ask
 * state queries, codes from CanProduce upward ask the flags of the unit's type, codes from
 * FirstUnitType to Last ask the type itself, and a negative code asks the opposite of its positive
 * code. Filters built on unitMatches keep the matching units of a set. Sources such as getOwnUnits
 * and getEnemyUnits read units through the global theGame, and unitAttribute and
 * filterUnitsByAttribute read a unit's numbers by code. Each fixture or test points theGame at a
 * simulated game, or at a host wrapping one, and clears it afterward.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "host/BWAPI.h"
#include "support/ForwardingGame.h"
#include "support/TestGame.h"
#include "tools/GeneratedMaps.h"
#include "util/TheGame.h"
#include "util/UnitSet.h"

using namespace BWAPI;
namespace F = UnitFilterCode;
namespace A = UnitAttributeCode;

namespace {

// A game on the open test map, not started: units are spawned and set up by hand.
class UnitSets : public ::testing::Test {
protected:
  // Members are built before the body runs, so game exists when theGame is pointed at it.
  // everythingSeen is static because it is called during that initialization.
  UnitSets() : game(testing_support::openMapWithTwoStarts(), everythingSeen()) { theGame = &game; }

  // The enemy's units a test places are in the bot's sight.
  static Sim::GameOptions everythingSeen() {
    Sim::GameOptions options;
    options.vision = false;
    return options;
  }
  ~UnitSets() override { theGame = nullptr; }

  // Own units default to tile (30, 30) and enemy units to (40, 40). Tests that place several units
  // of one side therefore pass their own tiles.
  Sim::SimUnit* own(UnitType type, TilePosition tile = {30, 30}) {
    return game.spawn(game.selfPlayer(), type, tile);
  }
  Sim::SimUnit* enemy(UnitType type, TilePosition tile = {40, 40}) {
    return game.spawn(game.enemyPlayer(), type, tile);
  }

  // The state codes 1 to 42 that the unit answers yes to.
  static std::set<int> stateCodes(Unit* unit) {
    std::set<int> codes;
    // Only codes 1 to 42 are tried, so the set holds state answers and none of the flag or type
    // codes above them.
    for (int code = 1; code <= 42; ++code)
      if (unitMatches(unit, code)) codes.insert(code);
    return codes;
  }

  Sim::SimGame game;
};

// A unit whose host reports fractional velocities, which no simulated unit has.
class MovingUnit : public Unit {
public:
  // Tests set these fields directly, and the getters return them, so an attribute code can read
  // velocities such as 200.7 or -0.9.
  double velocityX = 0.0;
  double velocityY = 0.0;
  double getVelocityX() const override { return velocityX; }
  double getVelocityY() const override { return velocityY; }

  // Every other override returns a fixed value. The unit always exists and is completed, visible
  // and moving; it belongs to no player, is a Scout, and refuses every command.
  int getID() const override { return 0; }
  Player* getPlayer() const override { return nullptr; }
  UnitType getType() const override { return UnitTypes::Protoss_Scout; }
  UnitType getInitialType() const override { return UnitTypes::Protoss_Scout; }
  int getHitPoints() const override { return 0; }
  int getInitialHitPoints() const override { return 0; }
  int getShields() const override { return 0; }
  int getEnergy() const override { return 0; }
  int getResources() const override { return 0; }
  int getInitialResources() const override { return 0; }
  Position getPosition() const override { return {}; }
  Position getInitialPosition() const override { return {}; }
  TilePosition getTilePosition() const override { return {}; }
  TilePosition getInitialTilePosition() const override { return {}; }
  double getDistanceToUnit(const Unit*) const override { return 0.0; }
  double getDistanceToPosition(Position) const override { return 0.0; }
  Unit* getTarget() const override { return nullptr; }
  Position getTargetPosition() const override { return {}; }
  Order getOrder() const override { return Orders::Move; }
  Unit* getBuildUnit() const override { return nullptr; }
  int getRemainingBuildTime() const override { return 0; }
  int getRemainingTrainTime() const override { return 0; }
  std::vector<UnitType> getTrainingQueue() const override { return {}; }
  int getInterceptorCount() const override { return 0; }
  int getScarabCount() const override { return 0; }
  TechType getTech() const override { return TechTypes::None; }
  UpgradeType getUpgrade() const override { return UpgradeTypes::None; }
  int getRemainingResearchTime() const override { return 0; }
  int getRemainingUpgradeTime() const override { return 0; }
  Position getRallyPosition() const override { return {}; }
  Unit* getAddon() const override { return nullptr; }
  std::set<Unit*> getLarva() const override { return {}; }
  bool exists() const override { return true; }
  bool isBeingConstructed() const override { return false; }
  bool isBeingGathered() const override { return false; }
  bool isCarryingGas() const override { return false; }
  bool isCarryingMinerals() const override { return false; }
  bool isCompleted() const override { return true; }
  bool isConstructing() const override { return false; }
  bool isFollowing() const override { return false; }
  bool isGatheringGas() const override { return false; }
  bool isGatheringMinerals() const override { return false; }
  bool isIdle() const override { return false; }
  bool isLifted() const override { return false; }
  bool isMorphing() const override { return false; }
  bool isMoving() const override { return true; }
  bool isPatrolling() const override { return false; }
  bool isResearching() const override { return false; }
  bool isSieged() const override { return false; }
  bool isStasised() const override { return false; }
  bool isTraining() const override { return false; }
  bool isUnderStorm() const override { return false; }
  bool isUnpowered() const override { return false; }
  bool isUpgrading() const override { return false; }
  bool isVisible() const override { return true; }
  bool attackPosition(Position) override { return false; }
  bool attackUnit(Unit*) override { return false; }
  bool rightClickPosition(Position) override { return false; }
  bool rightClickUnit(Unit*) override { return false; }
  bool train(UnitType) override { return false; }
  bool build(TilePosition, UnitType) override { return false; }
  bool buildAddon(UnitType) override { return false; }
  bool research(TechType) override { return false; }
  bool upgrade(UpgradeType) override { return false; }
  bool stop() override { return false; }
  bool holdPosition() override { return false; }
  bool patrol(Position) override { return false; }
  bool follow(Unit*) override { return false; }
  bool morph(UnitType) override { return false; }
  bool lift() override { return false; }
  bool land(TilePosition) override { return false; }
  bool cancelTrain(int) override { return false; }
  bool cancelResearch() override { return false; }
  bool cancelUpgrade() override { return false; }
  bool useTechOnUnit(TechType, Unit*) override { return false; }
  bool useTechAtPosition(TechType, Position) override { return false; }
};

}  // namespace

TEST_F(UnitSets, ANegativeCodeAsksTheOppositeOfItsPositiveCode) {
  // Three units: a finished Gateway, a Gateway still warping in, and a Zealot still training. Each
  // unfinished one also has remaining build frames.
  Sim::SimUnit* finished = own(UnitTypes::Protoss_Gateway, {10, 10});
  Sim::SimUnit* warping = own(UnitTypes::Protoss_Gateway, {20, 10});
  warping->completed = false;
  warping->remainingBuildFrames = 300;
  Sim::SimUnit* training = own(UnitTypes::Protoss_Zealot);
  training->completed = false;
  training->remainingBuildFrames = 100;

  EXPECT_FALSE(unitMatches(finished, -F::IsCompleted));
  EXPECT_TRUE(unitMatches(warping, -F::IsCompleted));
  EXPECT_TRUE(unitMatches(training, -F::IsCompleted));
  // For every code in the table, 1 to 195, a code and its negation must give different answers on
  // each unit. ASSERT stops at the first code that breaks this, so one fault does not flood the
  // output.
  for (int code = 1; code <= 195; ++code) {
    for (Unit* unit : std::vector<Unit*>{finished, warping, training}) {
      ASSERT_NE(unitMatches(unit, code), unitMatches(unit, -code)) << "code " << code;
    }
  }
}

TEST_F(UnitSets, CodesOutsideTheTableAnswerNoAndTheirNegationsYes) {
  Unit* zealot = own(UnitTypes::Protoss_Zealot);
  // Zero and every code above 195 match nothing.
  for (int code : {0, 196, 1000, INT_MAX}) {
    EXPECT_FALSE(unitMatches(zealot, code)) << code;
  }
  // Negative codes past -195 are negations of codes that match nothing, so they match. INT_MIN,
  // which has no positive counterpart, is expected to match as well.
  for (int code : {-196, -1000, INT_MIN + 1, INT_MIN}) {
    EXPECT_TRUE(unitMatches(zealot, code)) << code;
  }
  // -0 is the same integer as 0, so it matches nothing rather than everything.
  EXPECT_FALSE(unitMatches(zealot, -0));
}

TEST_F(UnitSets, AFreshZealotIsOnlyExistingCompletedIdleAndVisible) {
  // A Zealot just spawned answers yes to exactly these four of codes 1 to 42. This is the baseline
  // the next test's flips are measured against.
  EXPECT_EQ(stateCodes(own(UnitTypes::Protoss_Zealot)),
            (std::set<int>{F::Exists, F::IsCompleted, F::IsIdle, F::BoolQuery42}));
}

// Each change of the unit's state flips exactly the codes of the queries that report it, so
// the codes follow the host's order of declaration.
TEST_F(UnitSets, StateCodesFollowTheHostsOrderOfDeclaration) {
  struct Case {
    const char* change;
    UnitType type;
    std::function<void(Sim::SimUnit&)> apply;
    std::set<int> flipped;
  };
  // "dies" and "is out of sight" differ only in BoolQuery42, which an unseen unit flips and a dead
  // one does not. The power case toggles the flag, so it flips BoolQuery40 whichever state the
  // Gateway starts in. Attack-moving flips IsIdle alone.
  const std::vector<Case> cases = {
      {"dies", UnitTypes::Protoss_Zealot, [](Sim::SimUnit& u) { u.alive = false; },
       {F::Exists, F::IsIdle}},
      {"is out of sight", UnitTypes::Protoss_Zealot, [](Sim::SimUnit& u) { u.seenBy = 0; },
       {F::Exists, F::IsIdle, F::BoolQuery42}},
      {"is being warped in", UnitTypes::Protoss_Gateway,
       [](Sim::SimUnit& u) {
         u.completed = false;
         u.remainingBuildFrames = 10;
       },
       {F::IsBeingConstructed, F::IsCompleted, F::IsIdle}},
      {"is being gathered", UnitTypes::Resource_Mineral_Field,
       [](Sim::SimUnit& u) { u.beingGathered = true; }, {F::BoolQuery4}},
      {"carries gas", UnitTypes::Protoss_Probe, [](Sim::SimUnit& u) { u.carryingGas = true; },
       {F::IsCarryingGas}},
      {"carries minerals", UnitTypes::Protoss_Probe,
       [](Sim::SimUnit& u) { u.carryingMinerals = true; }, {F::IsCarryingMinerals}},
      {"is unfinished", UnitTypes::Protoss_Zealot, [](Sim::SimUnit& u) { u.completed = false; },
       {F::IsCompleted, F::IsIdle}},
      {"constructs", UnitTypes::Protoss_Probe, [](Sim::SimUnit& u) { u.constructing = true; },
       {F::IsConstructing, F::IsIdle}},
      {"follows", UnitTypes::Protoss_Zealot, [](Sim::SimUnit& u) { u.order = Orders::Follow; },
       {F::BoolQuery16, F::IsIdle}},
      {"gathers gas", UnitTypes::Protoss_Probe, [](Sim::SimUnit& u) { u.gatheringGas = true; },
       {F::IsGatheringGas}},
      {"gathers minerals", UnitTypes::Protoss_Probe,
       [](Sim::SimUnit& u) { u.gatheringMinerals = true; }, {F::BoolQuery18}},
      {"attack-moves", UnitTypes::Protoss_Zealot,
       [](Sim::SimUnit& u) { u.order = Orders::AttackMove; }, {F::IsIdle}},
      {"is lifted", UnitTypes::Terran_Barracks, [](Sim::SimUnit& u) { u.lifted = true; },
       {F::IsLifted}},
      {"morphs", UnitTypes::Zerg_Hydralisk, [](Sim::SimUnit& u) { u.morphing = true; },
       {F::IsMorphing, F::IsIdle}},
      {"moves", UnitTypes::Protoss_Zealot, [](Sim::SimUnit& u) { u.moving = true; },
       {F::BoolQuery27}},
      {"patrols", UnitTypes::Protoss_Zealot, [](Sim::SimUnit& u) { u.order = Orders::Patrol; },
       {F::BoolQuery29, F::IsIdle}},
      {"researches", UnitTypes::Protoss_Forge,
       [](Sim::SimUnit& u) { u.currentTech = TechTypes::Stim_Packs; },
       {F::IsResearching, F::IsIdle}},
      {"is sieged", UnitTypes::Terran_Siege_Tank_Siege_Mode,
       [](Sim::SimUnit& u) { u.sieged = true; }, {F::BoolQuery34}},
      {"is in stasis", UnitTypes::Protoss_Zealot, [](Sim::SimUnit& u) { u.stasisFrames = 5; },
       {F::IsStasised}},
      {"trains", UnitTypes::Protoss_Gateway,
       [](Sim::SimUnit& u) { u.trainingQueue.push_back(UnitTypes::Protoss_Zealot); },
       {F::IsTraining, F::IsIdle}},
      {"stands in a storm", UnitTypes::Protoss_Zealot,
       [](Sim::SimUnit& u) { u.stormFrames = 5; }, {F::IsUnderStorm}},
      {"gains or loses power", UnitTypes::Protoss_Gateway,
       [](Sim::SimUnit& u) { u.powered = !u.powered; }, {F::BoolQuery40}},
      {"upgrades", UnitTypes::Protoss_Forge,
       [](Sim::SimUnit& u) { u.currentUpgrade = UpgradeTypes::Terran_Infantry_Weapons; },
       {F::IsUpgrading, F::IsIdle}},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    // Units are spaced six tiles apart in rows of eight: x = 2 + (i mod 8)·6 and y = 16 + (i /
    // 8)·6. For example, the ninth case (i = 8) lands at (2, 22).
    Sim::SimUnit* unit = game.spawn(game.selfPlayer(), c.type, {2 + i % 8 * 6, 16 + i / 8 * 6});
    ++i;
    const std::set<int> before = stateCodes(unit);
    c.apply(*unit);
    const std::set<int> after = stateCodes(unit);
    // The flipped set is the symmetric difference of the yes-codes before and after, so a code
    // turned on and a code turned off both count.
    std::set<int> flipped;
    for (int code = 1; code <= 42; ++code)
      if (before.count(code) != after.count(code)) flipped.insert(code);
    // The comparison is equality, not inclusion, so a change that flips one extra code fails its
    // case.
    EXPECT_EQ(flipped, c.flipped);
  }
}

TEST_F(UnitSets, TypeFlagCodesAskTheFlagsOfTheUnitsType) {
  struct Case {
    UnitType type;
    std::set<int> yes;
    std::set<int> no;
  };
  // Each case checks a few flags the type has and a few it lacks, spread across the races and
  // across buildings, workers, add-ons and flyers.
  const Case cases[] = {
      {UnitTypes::Protoss_Zealot, {F::CanAttack, F::CanMove}, {F::IsBuilding, F::IsWorker}},
      {UnitTypes::Protoss_Probe, {F::IsWorker, F::CanAttack}, {F::IsBuilding}},
      {UnitTypes::Protoss_Nexus, {F::IsResourceDepot, F::IsBuilding, F::CanProduce},
       {F::CanAttack, F::IsWorker, F::IsRefinery}},
      {UnitTypes::Protoss_Assimilator, {F::IsRefinery, F::IsBuilding}, {F::IsResourceDepot}},
      {UnitTypes::Protoss_Dark_Templar, {F::IsPermanentlyCloaked, F::CanAttack}, {F::IsFlyer}},
      {UnitTypes::Protoss_Gateway, {F::RequiresPower, F::IsBuilding}, {F::CanLiftOff}},
      {UnitTypes::Terran_Wraith, {F::IsCloakable, F::IsFlyer}, {F::IsPermanentlyCloaked}},
      {UnitTypes::Terran_Machine_Shop, {F::IsAddon, F::IsBuilding}, {F::CanMove}},
      {UnitTypes::Terran_Barracks, {F::CanLiftOff, F::IsBuilding}, {F::IsAddon}},
      {UnitTypes::Zerg_Spawning_Pool, {F::RequiresCreep, F::IsBuilding}, {F::RequiresPower}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type.getName());
    Unit* unit = own(c.type);
    for (int code : c.yes) EXPECT_TRUE(unitMatches(unit, code)) << code;
    for (int code : c.no) EXPECT_FALSE(unitMatches(unit, code)) << code;
  }
  // Every flag, on every type: code 43 + flag.
  Sim::SimUnit* unit = own(UnitTypes::Protoss_Zealot);
  // The one Zealot's type is overwritten for each type in turn, so no spawn is needed per type.
  // The code for flag n is CanProduce + n, which makes flag 0 the CanProduce code itself.
  for (UnitType type : UnitTypes::allUnitTypes()) {
    unit->type = type;
    for (int flag = 0; flag < UnitType::FlagCount; ++flag)
      ASSERT_EQ(unitMatches(unit, F::CanProduce + flag),
                type.hasFlag(static_cast<UnitType::Flag>(flag)))
          << type.getName() << " flag " << flag;
  }
}

TEST_F(UnitSets, TypeCodesNumberTheHostsTypesWithBothSiegeTankModesAsOne) {
  struct Case {
    UnitType type;
    int code;
  };
  // Each case lists a type and the only code between FirstUnitType and Last it may match. The two
  // Siege Tank modes share 72, and None and Unknown take the last two codes.
  const Case cases[] = {
      {UnitTypes::Terran_Marine, 68},
      {UnitTypes::Terran_Goliath, 71},
      {UnitTypes::Terran_Siege_Tank_Tank_Mode, 72},
      {UnitTypes::Terran_Siege_Tank_Siege_Mode, 72},
      {UnitTypes::Terran_SCV, 73},
      {UnitTypes::Terran_Vulture_Spider_Mine, 78},
      {UnitTypes::Terran_Nuclear_Missile, 79},
      {UnitTypes::Terran_Firebat, 80},
      {UnitTypes::Terran_Medic, 82},
      {UnitTypes::Zerg_Larva, 83},
      {UnitTypes::Zerg_Overlord, 90},
      {UnitTypes::Protoss_Dark_Templar, 100},
      {UnitTypes::Zerg_Devourer, 101},
      {UnitTypes::Protoss_Zealot, 104},
      {UnitTypes::Protoss_Dragoon, 105},
      {UnitTypes::Protoss_Observer, 114},
      {UnitTypes::Zerg_Lurker, 123},
      {UnitTypes::Terran_Command_Center, 125},
      {UnitTypes::Zerg_Lair, 147},
      {UnitTypes::Protoss_Nexus, 167},
      {UnitTypes::Protoss_Pylon, 169},
      {UnitTypes::Protoss_Gateway, 172},
      {UnitTypes::Protoss_Photon_Cannon, 173},
      {UnitTypes::Protoss_Forge, 177},
      {UnitTypes::Resource_Mineral_Field, 187},
      {UnitTypes::Spell_Dark_Swarm, 193},
      {UnitTypes::None, 194},
      {UnitTypes::Unknown, 195},
  };
  Sim::SimUnit* unit = own(UnitTypes::Protoss_Zealot);
  for (const Case& c : cases) {
    // The same unit's type is swapped for each case. Its set of matching type codes must be
    // exactly the listed one, so a type that also matched a neighbour's code would fail.
    unit->type = c.type;
    std::set<int> yes;
    for (int code = F::FirstUnitType; code <= F::Last; ++code)
      if (unitMatches(unit, code)) yes.insert(code);
    EXPECT_EQ(yes, std::set<int>{c.code}) << c.type.getName();
  }
  // The named constants must equal the numbers in the table, so tests written with names and tests
  // written with numbers check the same codes.
  EXPECT_EQ(F::Terran_Siege_Tank, 72);
  EXPECT_EQ(F::Protoss_Zealot, 104);
  EXPECT_EQ(F::Protoss_Gateway, 172);

  // Every code from 68 to 195 names exactly one type, except 72, which names two.
  std::vector<int> typesPerCode(F::Last + 1, 0);
  // typesPerCode is indexed by code up to F::Last and counts how many types match each code.
  // Entries below FirstUnitType stay zero and are never checked.
  for (UnitType type : UnitTypes::allUnitTypes()) {
    unit->type = type;
    for (int code = F::FirstUnitType; code <= F::Last; ++code)
      if (unitMatches(unit, code)) ++typesPerCode[code];
  }
  // Every code must be hit exactly once, so no type lacks a code and no code is shared, apart from
  // the Siege Tank code, which both modes hit.
  for (int code = F::FirstUnitType; code <= F::Last; ++code)
    EXPECT_EQ(typesPerCode[code], code == F::Terran_Siege_Tank ? 2 : 1) << code;
}

TEST_F(UnitSets, CodeSeventyTwoMatchesASiegeTankInEitherMode) {
  Unit* tank = own(UnitTypes::Terran_Siege_Tank_Tank_Mode, {10, 10});
  Unit* sieged = own(UnitTypes::Terran_Siege_Tank_Siege_Mode, {12, 10});
  Unit* goliath = own(UnitTypes::Terran_Goliath, {14, 10});
  EXPECT_TRUE(unitMatches(tank, 72));
  EXPECT_TRUE(unitMatches(sieged, 72));
  EXPECT_FALSE(unitMatches(goliath, 72));
  // -72 fails for both modes, so the negation applies to the shared code and not to the type of
  // one mode.
  EXPECT_FALSE(unitMatches(tank, -72));
  EXPECT_FALSE(unitMatches(sieged, -72));
  EXPECT_EQ(filterUnits({tank, sieged, goliath}, F::Terran_Siege_Tank), (UnitSet{tank, sieged}));
}

TEST_F(UnitSets, AttributeCodesReadTheHostsNumbersInDeclarationOrder) {
  // Each field an attribute code reads gets a distinct value, so a code that reads the wrong field
  // shows up as a wrong number.
  Sim::SimUnit* gateway = own(UnitTypes::Protoss_Gateway, {10, 12});
  gateway->hitPoints = 321;
  gateway->shields = 77;
  gateway->energy = 12;
  gateway->stasisFrames = 37;
  gateway->targetPosition = Position(640, 480);
  gateway->remainingBuildFrames = 11;
  gateway->remainingTrainFrames = 13;
  gateway->trainingQueue = {UnitTypes::Protoss_Zealot, UnitTypes::Protoss_Dragoon};
  gateway->interceptorCount = 4;
  gateway->scarabCount = 3;
  gateway->remainingResearchFrames = 17;
  gateway->remainingUpgradeFrames = 19;
  gateway->rallyPosition = Position(100, 200);
  // The initial position 384 = 10·32 + 64 is the centre of a building placed at tile 10, so half
  // its width is 64. After the move, x is 416, giving tile (416 − 64) / 32 = 11; y is 496, giving
  // tile (496 − 48) / 32 = 14.
  game.setPosition(gateway, Position(10 * 32 + 64 + 32, 12 * 32 + 48 + 64));
  Sim::SimUnit* mineral = game.spawn(game.neutralPlayer(), UnitTypes::Resource_Mineral_Field,
                                     {40, 40});
  mineral->resources = 1234;
  mineral->initialResources = 1500;

  struct Case {
    int code;
    Unit* unit;
    double value;
  };
  const Case cases[] = {
      {A::HitPoints, gateway, 321},
      {A::IntQuery1, gateway, double(UnitTypes::Protoss_Gateway.maxHitPoints())},
      {A::IntQuery2, gateway, 77},
      {A::Energy, gateway, 12},
      {A::Resources, mineral, 1234},
      {A::InitialResources, mineral, 1500},
      {A::IntQuery6, gateway, 0},
      {A::IntQuery18, gateway, 37},  // the stasis timer, 13th of the fourteen
      {A::PositionX, gateway, 10 * 32 + 96},
      {A::PositionY, gateway, 12 * 32 + 112},
      {A::InitialPositionX, gateway, 10 * 32 + 64},
      {A::InitialPositionY, gateway, 12 * 32 + 48},
      {A::TilePositionX, gateway, 11},
      {A::TilePositionY, gateway, 14},
      {A::InitialTilePositionX, gateway, 10},
      {A::InitialTilePositionY, gateway, 12},
      {A::DoubleQuery28, gateway, 0},
      {A::PositionQuery31X, gateway, 640},
      {A::PositionQuery31Y, gateway, 480},
      {A::RemainingBuildTime, gateway, 11},
      {A::RemainingTrainTime, gateway, 13},
      {A::TrainingQueueCount, gateway, 2},
      {A::ListQuery37Count, gateway, 0},
      {A::InterceptorCount, gateway, 4},
      {A::ScarabCount, gateway, 3},
      {A::RemainingResearchTime, gateway, 17},
      {A::RemainingUpgradeTime, gateway, 19},
      {A::PositionQuery43X, gateway, 100},
      {A::PositionQuery43Y, gateway, 200},
      {45, gateway, 0},
      {-1, gateway, 0},
      {INT_MIN, gateway, 0},
  };
  // The doubles are compared exactly, and every expected value is a whole number. Codes 45, -1 and
  // INT_MIN lie outside the table and read 0.
  for (const Case& c : cases) EXPECT_EQ(unitAttribute(c.code, c.unit), c.value) << c.code;
}

TEST_F(UnitSets, AttributeComparisonsTruncateTowardZeroAndRefuseUnknownOperators) {
  MovingUnit fast, backing, still;
  // Only velocityX is set, so the expectations below show that DoubleQuery29 reads the horizontal
  // velocity.
  fast.velocityX = 200.7;
  backing.velocityX = -0.9;
  still.velocityX = 0.0;
  const UnitSet units{&fast, &backing, &still};
  struct Case {
    std::string op;
    int value;
    UnitSet kept;
  };
  const std::vector<Case> cases = {
      {"<=", 200, {&fast, &backing, &still}},
      {"=", 200, {&fast}},
      {"==", 200, {&fast}},
      {"=", 0, {&backing, &still}},  // -0.9 counts as 0
      {"!=", 0, {&fast}},
      {"<>", 0, {&fast}},
      {"<", 0, {}},
      {"<", 200, {&backing, &still}},
      {">", 199, {&fast}},
      {">=", 0, {&fast, &backing, &still}},
      {"=<", 200, {}},
      {"", 200, {}},
      {"<= ", 200, {}},
  };
  // The value is truncated toward zero before comparing: 200.7 becomes 200 and -0.9 becomes 0. So
  // "<" 0 keeps none and ">" 199 keeps the fast unit only. Only the listed operator strings are
  // recognised; "=<", an empty string and "<= " with a trailing space keep nothing.
  for (const Case& c : cases)
    EXPECT_EQ(filterUnitsByAttribute(units, A::DoubleQuery29, c.op, c.value), c.kept)
        << "'" << c.op << "' " << c.value;
}

TEST_F(UnitSets, HitPointFilterKeepsUnitsAtOrBelowTheLimit) {
  Sim::SimUnit* hurt = own(UnitTypes::Protoss_Pylon, {10, 10});
  Sim::SimUnit* atLimit = own(UnitTypes::Protoss_Pylon, {14, 10});
  Sim::SimUnit* healthy = own(UnitTypes::Protoss_Pylon, {18, 10});
  hurt->hitPoints = 150;
  atLimit->hitPoints = 200;
  healthy->hitPoints = 201;
  const UnitSet pylons{hurt, atLimit, healthy};
  // The limit is inclusive: 150 and 200 pass "<=" 200, and 201 does not.
  EXPECT_EQ(filterUnitsByAttribute(pylons, A::HitPoints, "<=", 200), (UnitSet{hurt, atLimit}));
  EXPECT_EQ(pylons.size(), 3u) << "the input is left alone";
}

TEST_F(UnitSets, SourcesSelectOwnEnemyAndTypedUnits) {
  // The start sets are taken first, so each source is checked by how much it grows: exactly one
  // own unit and one enemy unit more.
  const UnitSet ownAtStart = getOwnUnits();
  const UnitSet enemyAtStart = getEnemyUnits();
  Sim::SimUnit* zealot = own(UnitTypes::Protoss_Zealot, {20, 20});
  Sim::SimUnit* deadZealot = own(UnitTypes::Protoss_Zealot, {22, 20});
  Sim::SimUnit* marine = enemy(UnitTypes::Terran_Marine, {40, 40});
  Sim::SimUnit* unfinishedMarine = enemy(UnitTypes::Terran_Marine, {42, 40});
  unfinishedMarine->completed = false;
  Sim::SimUnit* hiddenMarine = enemy(UnitTypes::Terran_Marine, {44, 40});
  // The kill and hide come after spawning. The own source must skip the dead Zealot, and the enemy
  // source must skip both the hidden and the unfinished Marine.
  game.kill(deadZealot);
  game.hide(hiddenMarine);

  UnitSet own = getOwnUnits();
  EXPECT_TRUE(own.count(zealot));
  EXPECT_FALSE(own.count(deadZealot));
  EXPECT_EQ(own.size(), ownAtStart.size() + 1);
  for (Unit* unit : own) EXPECT_EQ(unit->getPlayer(), game.self());

  UnitSet enemies = getEnemyUnits();
  EXPECT_TRUE(enemies.count(marine));
  EXPECT_FALSE(enemies.count(unfinishedMarine));
  EXPECT_FALSE(enemies.count(hiddenMarine));
  EXPECT_EQ(enemies.size(), enemyAtStart.size() + 1);
  for (Unit* unit : enemies) EXPECT_EQ(unit->getPlayer(), game.enemy());

  // getUnitsOfType keeps the unfinished Marine but not the hidden one, so it requires no
  // completion.
  EXPECT_EQ(getUnitsOfType(UnitTypes::Terran_Marine), (UnitSet{marine, unfinishedMarine}));
  // For mineral fields it must match the game's static minerals exactly.
  EXPECT_EQ(getUnitsOfType(UnitTypes::Resource_Mineral_Field), game.getStaticMinerals());
}

TEST_F(UnitSets, FiltersKeepTheUnitsThatPassTheirCodes) {
  Sim::SimUnit* zealot = own(UnitTypes::Protoss_Zealot, {10, 10});
  Sim::SimUnit* dragoon = own(UnitTypes::Protoss_Dragoon, {12, 10});
  Sim::SimUnit* darkTemplar = own(UnitTypes::Protoss_Dark_Templar, {14, 10});
  Sim::SimUnit* probe = own(UnitTypes::Protoss_Probe, {16, 10});
  Sim::SimUnit* gasProbe = own(UnitTypes::Protoss_Probe, {17, 10});
  Sim::SimUnit* mineralProbe = own(UnitTypes::Protoss_Probe, {18, 10});
  Sim::SimUnit* miningProbe = own(UnitTypes::Protoss_Probe, {19, 10});
  Sim::SimUnit* gateway = own(UnitTypes::Protoss_Gateway, {10, 20});
  Sim::SimUnit* factory = own(UnitTypes::Terran_Factory, {20, 20});
  Sim::SimUnit* shop = own(UnitTypes::Terran_Machine_Shop, {24, 21});
  // Giving the Factory the Machine Shop as its add-on is what filterUnitsWithoutAddon tells apart
  // below.
  factory->addon = shop;
  gasProbe->carryingGas = true;
  mineralProbe->carryingMinerals = true;
  miningProbe->gatheringGas = true;
  const UnitSet all{zealot, dragoon, darkTemplar, probe, gasProbe, mineralProbe, miningProbe,
                    gateway, factory, shop};
  const UnitSet probes{probe, gasProbe, mineralProbe, miningProbe};
  const UnitSet buildings{gateway, factory, shop};

  EXPECT_EQ(filterUnits(all, F::IsWorker), probes);
  EXPECT_EQ(filterUnits(all, -F::IsBuilding).size(), 7u);
  // A negative code and filterUnitsNot are two ways to exclude. Combining them negates twice, so
  // filterUnitsNot with -IsBuilding keeps the three buildings.
  EXPECT_EQ(filterUnitsNot(all, F::IsBuilding).size(), 7u);
  EXPECT_EQ(filterUnitsNot(all, -F::IsBuilding), buildings);
  EXPECT_EQ(filterUnitsEither(all, F::Protoss_Zealot, F::Protoss_Gateway),
            (UnitSet{zealot, gateway}));
  // A unit is kept when it matches any of the four codes. The fourth code, 0, matches nothing, so
  // it adds no unit.
  EXPECT_EQ(filterUnitsAnyOf4(all, F::Protoss_Dragoon, F::IsCarryingGas, F::IsAddon, 0),
            (UnitSet{dragoon, gasProbe, shop}));
  EXPECT_EQ(filterZealotsDragoonsDarkTemplars(all), (UnitSet{zealot, dragoon, darkTemplar}));
  EXPECT_EQ(filterNonBuildingNonWorker(all), (UnitSet{zealot, dragoon, darkTemplar}));
  // Of the four probes only the one with no carrying or gathering flag set is kept. The mineral
  // carrier is dropped as well.
  EXPECT_EQ(filterUnitsNotCarryingOrGatheringGas(probes), (UnitSet{probe}));
  // The Gateway and the Machine Shop have no add-on, so they stay; the Factory, whose add-on is
  // the shop, is dropped.
  EXPECT_EQ(filterUnitsWithoutAddon(buildings), (UnitSet{gateway, shop}));
  EXPECT_TRUE(filterUnits({}, F::Exists).empty());
}

TEST_F(UnitSets, OneFilterPassTellsWhatAChainOfFiltersTells) {
  Sim::SimUnit* zealot = own(UnitTypes::Protoss_Zealot, {10, 10});
  Sim::SimUnit* probe = own(UnitTypes::Protoss_Probe, {12, 10});
  Sim::SimUnit* idleDragoon = own(UnitTypes::Protoss_Dragoon, {14, 10});
  Sim::SimUnit* gateway = own(UnitTypes::Protoss_Gateway, {10, 20});
  // The Move order makes the Zealot not idle, so among the non-building, non-worker units only the
  // Dragoon is idle.
  zealot->order = Orders::Move;
  const UnitSet all{zealot, probe, idleDragoon, gateway};

  const auto idleArmy = [](Unit* unit) {
    return !unitMatches(unit, F::IsBuilding) && !unitMatches(unit, F::IsWorker) &&
           unitMatches(unit, F::IsIdle);
  };
  // One pass with the combined predicate must give what chaining the two filters gives.
  EXPECT_EQ(filterUnitsWhere(all, idleArmy),
            filterUnits(filterNonBuildingNonWorker(all), F::IsIdle));
  EXPECT_EQ(filterUnitsWhere(all, idleArmy), (UnitSet{idleDragoon}));
  EXPECT_EQ(filterUnitsWhere(all, [](Unit*) { return true; }), all);
  EXPECT_TRUE(filterUnitsWhere(all, [](Unit*) { return false; }).empty());

  EXPECT_TRUE(anyUnitMatches(all, F::Protoss_Gateway));
  // The Zealot is not a building, so a negative code matches within this set.
  EXPECT_TRUE(anyUnitMatches(all, -F::IsBuilding));
  EXPECT_FALSE(anyUnitMatches(all, F::Protoss_Nexus));
  EXPECT_FALSE(anyUnitMatches({}, -F::Protoss_Nexus)) << "an empty set has no unit to match";
}

TEST_F(UnitSets, OwnUnitsWhereAPredicateHoldsAreThoseTheFilterKeeps) {
  own(UnitTypes::Protoss_Zealot, {10, 10});
  own(UnitTypes::Protoss_Probe, {12, 10})->completed = false;
  own(UnitTypes::Protoss_Gateway, {10, 20});
  game.kill(own(UnitTypes::Protoss_Zealot, {14, 10}));
  enemy(UnitTypes::Protoss_Zealot, {40, 40});
  // Each code is compared against filtering getOwnUnits, so the unfinished Probe, the dead Zealot
  // and the enemy Zealot are handled exactly as that source handles them. Code 0 must give an
  // empty set from every getter.
  for (int code : {F::Protoss_Zealot, F::IsBuilding, -F::IsBuilding, F::IsCompleted,
                   -F::IsCompleted, F::Protoss_Nexus, F::Zerg_Larva, 0}) {
    SCOPED_TRACE(code);
    const UnitSet expected = filterUnits(getOwnUnits(), code);
    EXPECT_EQ(getOwnUnitsMatching(code), expected);
    EXPECT_EQ(getOwnUnitsWhere([code](Unit* unit) { return unitMatches(unit, code); }), expected);
  }
  EXPECT_EQ(getOwnUnitsWhere([](Unit*) { return true; }), getOwnUnits());
  // The set must be non-empty, so the always-true comparison above is not passing on two empty
  // sets.
  EXPECT_FALSE(getOwnUnits().empty());
}

TEST_F(UnitSets, RadiusFilterIncludesAUnitExactlyAtTheRadius) {
  // A Zealot's box reaches 11 pixels left of its centre: its left edge is 50 px from the point.
  Sim::SimUnit* zealot = own(UnitTypes::Protoss_Zealot);
  game.setPosition(zealot, Position(500, 300));
  const Position point(500 - 11 - 50, 300);
  // Distance is measured from the box edge at x = 489, not from the centre at 500. ASSERT stops
  // the test if the simulation measures otherwise, since both radius checks rely on exactly 50.
  ASSERT_EQ(zealot->getDistanceToPosition(point), 50.0);
  EXPECT_EQ(filterUnitsInRadius({zealot}, 50.0, point), (UnitSet{zealot}));
  // 49.999 leaves the Zealot out, so the comparison is inclusive at the radius and no wider.
  EXPECT_TRUE(filterUnitsInRadius({zealot}, 49.999, point).empty());
}

TEST_F(UnitSets, AttackOrdersPassOverEveryUnitTheHostRefuses) {
  // Pointers follow creation order, and so does the set: the refusing unit comes first.
  struct Case {
    const char* what;
    UnitType type;
    bool finished;
  };
  const Case cases[] = {
      {"a High Templar cannot attack", UnitTypes::Protoss_High_Templar, true},
      {"an Observer cannot attack", UnitTypes::Protoss_Observer, true},
      {"a Shuttle cannot attack", UnitTypes::Protoss_Shuttle, true},
      {"a Dark Archon cannot attack", UnitTypes::Protoss_Dark_Archon, true},
      {"a Pylon is a building", UnitTypes::Protoss_Pylon, true},
      {"an unfinished Zealot takes no order", UnitTypes::Protoss_Zealot, false},
  };
  const Position target(900, 900);
  for (const Case& c : cases) {
    // Each case spawns fresh units at the same tiles. Units from earlier cases stay in the game
    // but are not passed to the call.
    Sim::SimUnit* refuser = own(c.type, {10, 10});
    refuser->completed = c.finished;
    Sim::SimUnit* zealot = own(UnitTypes::Protoss_Zealot, {14, 10});
    Sim::SimUnit* dragoon = own(UnitTypes::Protoss_Dragoon, {16, 10});
    // These ASSERTs check the creation-order premise. Without it, the set's order, and so which
    // unit is ordered first, would differ.
    ASSERT_LT(refuser, zealot);
    ASSERT_LT(zealot, dragoon);
    // The mark records the command log's length, so only this case's commands are read.
    const std::size_t mark = testing_support::commandMark(game);

    // The call reports failure because one order was refused, yet it goes on to order the
    // remaining units.
    EXPECT_FALSE(attackPositionWithUnits({refuser, zealot, dragoon}, target)) << c.what;
    std::vector<Unit*> accepted;
    for (const Sim::CommandRecord& order : testing_support::commandsSince(game, mark)) {
      // A recorded command is refused exactly when it belongs to the refusing unit.
      EXPECT_EQ(order.unit == refuser, !order.accepted) << c.what;
      if (order.accepted && order.position == target) accepted.push_back(order.unit);
    }
    // accepted follows the log's order, so this also checks that the Zealot was ordered before the
    // Dragoon.
    EXPECT_EQ(accepted, (std::vector<Unit*>{zealot, dragoon}))
        << c.what << ": the units after the refusal attack all the same";
  }
}

TEST_F(UnitSets, AttackOrdersReportSuccessWhenEveryOrderIsAccepted) {
  Sim::SimUnit* zealot = own(UnitTypes::Protoss_Zealot, {10, 10});
  Sim::SimUnit* dragoon = own(UnitTypes::Protoss_Dragoon, {12, 10});
  // An empty set sends no command and still counts as success.
  EXPECT_TRUE(attackPositionWithUnits({}, Position(900, 900)));
  EXPECT_TRUE(game.commands().empty());
  EXPECT_TRUE(attackPositionWithUnits({zealot, dragoon}, Position(900, 900)));
  ASSERT_EQ(game.commands().size(), 2u);
  // Commands are recorded in the set's order, Zealot first, and one per unit.
  EXPECT_EQ(game.commands()[0].unit, zealot);
  EXPECT_EQ(game.commands()[1].unit, dragoon);
  for (const Sim::CommandRecord& c : game.commands()) {
    EXPECT_EQ(c.kind, Sim::CommandKind::AttackPosition);
    EXPECT_TRUE(c.accepted);
    EXPECT_EQ(c.position, Position(900, 900));
  }
}

// The own and enemy units are those a walk over every unit of the game keeps, in each
// player's view: on a map full of neutral mineral fields, with units in and out of sight,
// unfinished, hidden and dead.
TEST(UnitSetSources, KeepWhatAWalkOverAllUnitsKeepsInEveryView) {
  // The map comes from the generator with noise terrain. The ASSERT below depends on its neutral
  // fields to push the unit count past 400.
  Sim::SimGame game(Tools::generatedMap(Tools::TerrainKind::Noise, 64, 0, 1, {}, 500000));
  game.start();
  theGame = &game;
  Sim::SimPlayer* const players[] = {game.selfPlayer(), game.enemyPlayer()};
  for (Sim::SimPlayer* player : players) {
    for (int i = 0; i < 6; ++i) {
      // i % 3 != 0 leaves units 0 and 3 of each player unfinished, so each side has two unfinished
      // Zealots.
      game.spawn(player, UnitTypes::Protoss_Zealot, {8 + 8 * i, 30 + 2 * i})->completed = i % 3 != 0;
    }
  }
  game.kill(game.spawn(game.enemyPlayer(), UnitTypes::Terran_Marine, {30, 20}));
  game.hide(game.spawn(game.selfPlayer(), UnitTypes::Terran_Marine, {32, 20}));
  game.step(2);

  // walk is the reference. For own it keeps every existing unit of self; for enemy it keeps
  // existing, completed units whose owner self treats as an enemy, and nothing at all when there
  // is no self player.
  const auto walk = [](bool own) {
    UnitSet kept;
    const Player* self = theGame->self();
    for (Unit* unit : theGame->getAllUnits()) {
      const Player* owner = unit->getPlayer();
      const bool exists = unitMatches(unit, F::Exists);
      const bool enemy = self != nullptr && exists && owner != nullptr && self->isEnemy(owner) &&
                         unitMatches(unit, F::IsCompleted);
      if (own ? exists && owner == self : enemy) kept.insert(unit);
    }
    return kept;
  };
  // The null viewer stands for the view of every unit. The ViewAs object is held for one loop
  // pass, so each pass reads the game as that viewer.
  for (Sim::SimPlayer* viewer : {players[0], players[1], static_cast<Sim::SimPlayer*>(nullptr)}) {
    SCOPED_TRACE(viewer == nullptr ? "every unit" : viewer->getName());
    const Sim::SimGame::ViewAs view(game, viewer);
    ASSERT_GT(theGame->getAllUnits().size(), 400u) << "the fields are listed";
    EXPECT_EQ(getOwnUnits(), walk(true));
    EXPECT_EQ(getEnemyUnits(), walk(false));
    // Requiring a non-empty enemy set keeps the enemy comparison from passing on two empty sets.
    EXPECT_FALSE(getEnemyUnits().empty());
  }
  theGame = nullptr;
}

namespace {

// A host whose list of every unit leaves out some units that their players still list.
class HostListingFewerUnits final : public testing_support::ForwardingGame {
public:
  // listed_ is filled once, at construction, from the wrapped game's units minus leftOut, so units
  // spawned afterwards would not appear.
  HostListingFewerUnits(Sim::SimGame& game, const UnitSet& leftOut) : ForwardingGame(game) {
    for (Unit* unit : game.getAllUnits())
      if (!leftOut.count(unit)) listed_.insert(unit);
  }
  // This class overrides only getAllUnits; every other call, including each player's unit list,
  // goes through ForwardingGame.
  const std::set<Unit*>& getAllUnits() const override { return listed_; }

private:
  UnitSet listed_;
};

}  // namespace

// A unit that its player lists but the game does not is neither an own nor an enemy unit,
// wherever it lies among the player's units.
TEST(UnitSetSources, KeepOnlyTheUnitsTheGameListsToo) {
  Sim::GameOptions options;
  options.vision = false;
  Sim::SimGame game(testing_support::openMapWithTwoStarts(), options);
  std::vector<Unit*> ownMade, enemyMade;  // alternately, so that their addresses interleave
  for (int i = 0; i < 6; ++i) {
    ownMade.push_back(game.spawn(game.selfPlayer(), UnitTypes::Protoss_Zealot, {10 + 2 * i, 10}));
    enemyMade.push_back(game.spawn(game.enemyPlayer(), UnitTypes::Terran_Marine, {10 + 2 * i, 40}));
  }
  // firstOf and lastOf take the lowest and highest entries of a player's unit set, so the left-out
  // unit sits at either end of that ordering.
  const auto firstOf = [](Player* player) { return *player->getUnits().begin(); };
  const auto lastOf = [](Player* player) { return *player->getUnits().rbegin(); };
  struct Case {
    const char* what;
    UnitSet leftOut;
  };
  // The cases range from leaving nothing out to leaving out every living unit of both players.
  const Case cases[] = {
      {"none", {}},
      {"each player's first", {firstOf(game.selfPlayer()), firstOf(game.enemyPlayer())}},
      {"each player's last", {lastOf(game.selfPlayer()), lastOf(game.enemyPlayer())}},
      {"every other made", {ownMade[0], enemyMade[1], ownMade[2], enemyMade[3], ownMade[4]}},
      {"every own unit", game.selfPlayer()->getUnits()},
      {"every unit of both", game.livingUnits()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case builds its own host and points theGame at it, then resets theGame to null before
    // the host is destroyed at the end of the pass.
    HostListingFewerUnits host(game, c.leftOut);
    theGame = &host;
    UnitSet ownExpected, enemyExpected;
    // The expected sets come from the host's list, so a unit left out of it must be missing from
    // every source's result, even though its player still lists it.
    for (Unit* unit : host.getAllUnits()) {
      if (unit->getPlayer() == game.selfPlayer()) ownExpected.insert(unit);
      if (unit->getPlayer() == game.enemyPlayer()) enemyExpected.insert(unit);
    }
    EXPECT_EQ(getOwnUnits(), ownExpected);
    EXPECT_EQ(getOwnUnitsMatching(F::Protoss_Zealot),
              filterUnits(ownExpected, F::Protoss_Zealot));
    EXPECT_EQ(getEnemyUnits(), enemyExpected);
    theGame = nullptr;
  }
}
