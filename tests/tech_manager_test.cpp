// The tech manager: queues per researcher type, buildings won by bidding, the research orders,
// cancelled foreign research, lifted and lost buildings, and typed tech names through the
// module. Games on the open 64 x 64 map; self at the top-left start.

#include <gtest/gtest.h>

#include <list>
#include <vector>

#include "host/BWAPI.h"
#include "managers/TechManager.h"
#include "support/BuildManagers.h"

using namespace BWAPI;
using testing_support::BotGame;
using testing_support::commandFrames;
using testing_support::kPoweredTile;
using testing_support::kPylonTile;
using testing_support::kSecondPoweredTile;

namespace {

// Both minerals and gas start at this amount in every game here, so the tests read what was paid
// or refunded as the distance of the player's minerals and gas from it.
constexpr int kPlentyOfMoney = 1000;

// The tech manager on its own.
struct TechGame : testing_support::SoloManagerGame<TechManager> {
  // The options are passed through untouched; the Terran tests set selfRace here before any unit
  // is spawned.
  explicit TechGame(Sim::GameOptions options = {}) : SoloManagerGame(kPlentyOfMoney, options) {}
  // A Pylon and a Templar Archives in its power field.
  Sim::SimUnit* poweredArchives(TilePosition tile = kPoweredTile) {
    // Tests that need two archives pass kSecondPoweredTile for the second one.
    return powered(UnitTypes::Protoss_Templar_Archives, tile);
  }
};

// Copies the queue front first into a vector, so gtest can compare it in order with a vector
// literal and print it on failure.
std::vector<TechType> techs(const std::list<TechType>& queue) {
  return {queue.begin(), queue.end()};
}

// The frames on which the unit was ordered to research the tech.
std::vector<int> researchOrderFrames(const Sim::SimGame& game, const Unit* unit, TechType tech) {
  // Scans every recorded command in recording order and keeps the frames of Research commands
  // given to this unit for this tech. Unlike commandFrames, which filters by unit and kind only,
  // this tells orders for different techs apart. The result is empty when there are none.
  std::vector<int> frames;
  for (const Sim::CommandRecord& c : game.commands())
    if (c.unit == unit && c.kind == Sim::CommandKind::Research && c.tech == tech)
      frames.push_back(c.frame);
  return frames;
}

// Dereferences the bot's tech manager without a check, so it is only used in BotGame tests whose
// bot owns one.
TechManager& techOf(BotGame& g) { return *g.bot().getTechManager(); }

}  // namespace

// A fresh game per case keeps the queues and planned techs of one case out of the next. A refused
// tech must land in no queue at all: for those cases queueOf(UnitTypes::None) has to be empty, not
// hold the tech.
TEST(TechManager, QueuesTechsUnderTheirResearcherAndRefusesWhatNoBuildingResearches) {
  struct Case {
    TechType tech;
    UnitType researcher;
    bool accepted;
  };
  // Scanner Sweep is refused because no building type researches it, as the case comment says;
  // None and Unknown have no researcher either.
  const Case cases[] = {
      {TechTypes::Psionic_Storm, UnitTypes::Protoss_Templar_Archives, true},
      {TechTypes::Stim_Packs, UnitTypes::Terran_Academy, true},
      {TechTypes::Burrowing, UnitTypes::Zerg_Hatchery, true},
      {TechTypes::Scanner_Sweep, UnitTypes::None, false},  // every Comsat has it
      {TechTypes::None, UnitTypes::None, false},
      {TechTypes::Unknown, UnitTypes::None, false},
  };
  for (const Case& c : cases) {
    TechGame t;
    EXPECT_EQ(t.manager.queueResearch(c.tech), c.accepted) << c.tech.getName();
    EXPECT_EQ(t.manager.plannedTechs().count(c.tech), c.accepted ? 1u : 0u) << c.tech.getName();
    EXPECT_EQ(techs(t.manager.queueOf(c.researcher)),
              c.accepted ? std::vector<TechType>{c.tech} : std::vector<TechType>{})
        << c.tech.getName();
  }
}

TEST(TechManager, ATechQueuedTwiceHasTwoEntriesAndOnePlannedTech) {
  TechGame t;
  // Marking Hallucination as researched before queuing it shows that queueResearch does not look
  // at what the player already has.
  t.g.self()->researched.insert(TechTypes::Hallucination);
  EXPECT_TRUE(t.manager.queueResearch(TechTypes::Psionic_Storm));
  EXPECT_TRUE(t.manager.queueResearch(TechTypes::Psionic_Storm));
  EXPECT_TRUE(t.manager.queueResearch(TechTypes::Hallucination))
      << "already researched: still queued";
  EXPECT_EQ(techs(t.manager.queueOf(UnitTypes::Protoss_Templar_Archives)),
            (std::vector<TechType>{TechTypes::Psionic_Storm, TechTypes::Psionic_Storm,
                                   TechTypes::Hallucination}));
  // plannedTechs is a set, so the two Storm entries collapse: the queue holds three entries and
  // the set two techs.
  EXPECT_EQ(t.manager.plannedTechs(),
            (std::set<TechType>{TechTypes::Psionic_Storm, TechTypes::Hallucination}));
}

// Tracing the bids: the first update bids 50 on the only archives for the front tech. The engine's
// update awards the building, and on acceptance the bid rises to 100, Storm is held and popped
// from the queue. On the next frame the update lowers the bid to 50 again because Hallucination
// still waits for a Templar Archives. The building keeps Storm through that, and only one research
// order is ever given.
TEST(TechManager, BidsFiftyThenHundredOnTheBuildingItTakesAndFiftyAgainWhileMoreWait) {
  TechGame t;
  Sim::SimUnit* archives = t.poweredArchives();
  ASSERT_TRUE(t.manager.queueResearch(TechTypes::Psionic_Storm));
  ASSERT_TRUE(t.manager.queueResearch(TechTypes::Hallucination));

  t.manager.update();
  EXPECT_DOUBLE_EQ(t.bidOn(archives), 50.0);
  // The engine's answer is what makes the manager take the building, raise its bid and pop the
  // queue; the manager's own update only bids.
  t.g.engine.update();
  EXPECT_DOUBLE_EQ(t.bidOn(archives), 100.0) << "raised on acceptance";
  EXPECT_EQ(t.manager.techOf(archives), TechTypes::Psionic_Storm);
  EXPECT_EQ(techs(t.manager.queueOf(UnitTypes::Protoss_Templar_Archives)),
            std::vector<TechType>{TechTypes::Hallucination});

  // Steps the game first, so the research order given on acceptance is recorded on a frame that
  // can be checked below.
  t.g.game.step();
  t.manager.update();
  EXPECT_DOUBLE_EQ(t.bidOn(archives), 50.0) << "Hallucination still waits for its type";
  t.g.engine.update();
  EXPECT_EQ(t.manager.techOf(archives), TechTypes::Psionic_Storm) << "still held";
  // Exactly one Research command, on the frame reached by the step, so the second update does not
  // repeat the order.
  EXPECT_EQ(commandFrames(t.g.game, archives, Sim::CommandKind::Research),
            std::vector<int>{t.g.game.getFrameCount()});
}

// In each case EMP is queued and the facility is offered. A taken facility holds EMP at bid 100
// and its queue empties. A declined one ends with no bid (-1) and EMP still queued, and the next
// update bids 50 on it again because the tech still waits.
TEST(TechManager, AnOfferedBuildingIsDeclinedWhenItIsBusyOrCanResearchNothingQueued) {
  enum class State { Idle, LiftingOff, Poor };
  struct Case {
    const char* what;
    State state;
    bool taken;
  };
  const Case cases[] = {
      {"an idle Science Facility takes EMP", State::Idle, true},
      {"one lifting off is declined, though the host would let it research", State::LiftingOff,
       false},
      {"one whose player cannot pay is declined", State::Poor, false},
  };
  for (const Case& c : cases) {
    Sim::GameOptions options;
    options.selfRace = Races::Terran;
    TechGame t(options);
    Unit* facility = t.g.game.spawn(t.g.self(), UnitTypes::Terran_Science_Facility, {20, 20});
    ASSERT_TRUE(t.manager.queueResearch(TechTypes::EMP_Shockwave));
    // The facility is lifted and stepped once so it is no longer idle while the host still reports
    // canResearch. The refusal must then come from the manager's own busy check, not from the
    // host.
    if (c.state == State::LiftingOff) {
      ASSERT_TRUE(facility->lift());
      t.g.game.step();
      ASSERT_FALSE(facility->isIdle()) << c.what;
      ASSERT_TRUE(t.g.game.canResearch(facility, TechTypes::EMP_Shockwave)) << c.what;
    }
    // Only gas is cleared and minerals stay, so the refusal rests on gas alone.
    if (c.state == State::Poor) t.g.self()->gasCount = 0;
    t.run();
    EXPECT_EQ(t.manager.techOf(facility), c.taken ? TechTypes::EMP_Shockwave : TechTypes::None)
        << c.what;
    EXPECT_DOUBLE_EQ(t.bidOn(facility), c.taken ? 100.0 : -1.0) << c.what;
    EXPECT_EQ(t.manager.queueOf(UnitTypes::Terran_Science_Facility).size(), c.taken ? 0u : 1u)
        << c.what;
    t.manager.update();
    EXPECT_DOUBLE_EQ(t.bidOn(facility), c.taken ? 100.0 : 50.0)
        << c.what << ": bid for again in the next update while the tech waits";
  }
}

// Storm is held, and then the archives is ordered to research Hallucination between frames. On the
// next frame the manager cancels that research without ordering Storm. One frame later the refund
// has landed and Storm is ordered, on foundFrame + 1. On the frame after that the archives
// researches Storm and the player has paid its price.
TEST(TechManager, AHeldBuildingResearchingAnotherTechCancelsItAndThenResearchesItsOwn) {
  TechGame t;
  Sim::SimUnit* archives = t.poweredArchives();
  ASSERT_TRUE(t.manager.queueResearch(TechTypes::Psionic_Storm));
  t.run();
  ASSERT_EQ(t.manager.techOf(archives), TechTypes::Psionic_Storm);
  // Given straight to the unit, outside the manager, so the next frame finds the building busy
  // with a tech it did not ask for.
  ASSERT_TRUE(archives->research(TechTypes::Hallucination));  // given between frames

  t.frame();
  ASSERT_EQ(archives->getTech(), TechTypes::Hallucination);
  const int foundFrame = t.g.game.getFrameCount();
  EXPECT_EQ(commandFrames(t.g.game, archives, Sim::CommandKind::CancelResearch),
            std::vector<int>{foundFrame});
  // No Storm order on the cancelling frame: ordering it before the refund lands would find the
  // building still busy.
  EXPECT_TRUE(researchOrderFrames(t.g.game, archives, TechTypes::Psionic_Storm).empty());

  t.frame();
  // Minerals back at kPlentyOfMoney show that Hallucination's price was returned before Storm was
  // paid.
  EXPECT_EQ(t.g.self()->minerals(), kPlentyOfMoney) << "the cancelled research is refunded";
  EXPECT_EQ(researchOrderFrames(t.g.game, archives, TechTypes::Psionic_Storm),
            std::vector<int>{foundFrame + 1});
  t.frame();
  EXPECT_EQ(archives->getTech(), TechTypes::Psionic_Storm);
  EXPECT_EQ(t.g.self()->minerals(), kPlentyOfMoney - TechTypes::Psionic_Storm.mineralPrice());
  EXPECT_EQ(t.g.self()->gas(), kPlentyOfMoney - TechTypes::Psionic_Storm.gasPrice());
}

TEST(TechManager, AHeldBuildingWhoseTechThePlayerHasIsReleasedWithoutAnyOrder) {
  TechGame t;
  Sim::SimUnit* archives = t.poweredArchives();
  ASSERT_TRUE(t.manager.queueResearch(TechTypes::Psionic_Storm));
  t.run();
  ASSERT_EQ(t.manager.techOf(archives), TechTypes::Psionic_Storm);
  // The player gains Storm while the archives is still held for it.
  t.g.self()->researched.insert(TechTypes::Psionic_Storm);

  const std::size_t commandsBefore = t.g.game.commands().size();
  t.frame();
  EXPECT_EQ(t.manager.techOf(archives), TechTypes::None);
  EXPECT_DOUBLE_EQ(t.bidOn(archives), -1.0);
  // An unchanged command count shows the release issues no cancel or research order.
  EXPECT_EQ(t.g.game.commands().size(), commandsBefore);
}

// A drop gives the dropped building's tech back at the front of its queue, ahead of techs queued
// later, unless the player already has it. A second drop of the same unit must leave the queue as
// it was, so the tech is not put back twice.
TEST(TechManager, ALostBuildingPutsItsTechBackAtTheFrontUnlessThePlayerHasIt) {
  struct Case {
    const char* what;
    bool researched;
    std::vector<TechType> queueAfter;
  };
  const Case cases[] = {
      {"lost before", false, {TechTypes::Psionic_Storm, TechTypes::Hallucination}},
      {"lost after", true, {TechTypes::Hallucination}},
  };
  for (const Case& c : cases) {
    TechGame t;
    Sim::SimUnit* archives = t.poweredArchives();
    ASSERT_TRUE(t.manager.queueResearch(TechTypes::Psionic_Storm));
    ASSERT_TRUE(t.manager.queueResearch(TechTypes::Hallucination));
    t.run();
    ASSERT_EQ(t.manager.techOf(archives), TechTypes::Psionic_Storm) << c.what;
    if (c.researched) t.g.self()->researched.insert(TechTypes::Psionic_Storm);
    t.manager.dropUnit(archives);
    EXPECT_EQ(t.manager.techOf(archives), TechTypes::None) << c.what;
    EXPECT_EQ(techs(t.manager.queueOf(UnitTypes::Protoss_Templar_Archives)), c.queueAfter)
        << c.what;
    t.manager.dropUnit(archives);
    EXPECT_EQ(techs(t.manager.queueOf(UnitTypes::Protoss_Templar_Archives)), c.queueAfter)
        << c.what << ": a second drop changes nothing";
  }
}

// Removing the manager's bid and letting the engine update takes the building away. The manager
// must then treat it as lost and put Storm back in the queue.
TEST(TechManager, ARevokedBuildingPutsItsTechBackAtTheFront) {
  TechGame t;
  Sim::SimUnit* archives = t.poweredArchives();
  ASSERT_TRUE(t.manager.queueResearch(TechTypes::Psionic_Storm));
  t.run();
  ASSERT_EQ(t.manager.techOf(archives), TechTypes::Psionic_Storm);
  // Nobody bids any more: the engine takes the building back.
  t.g.engine.removeBid(&t.manager, archives);
  t.g.engine.update();
  EXPECT_EQ(t.manager.techOf(archives), TechTypes::None);
  EXPECT_EQ(techs(t.manager.queueOf(UnitTypes::Protoss_Templar_Archives)),
            std::vector<TechType>{TechTypes::Psionic_Storm});
}

TEST(TechManager, ALiftedHeldBuildingIsLandedBelowItselfBeforeItResearches) {
  Sim::GameOptions options;
  options.selfRace = Races::Terran;
  TechGame t(options);
  Sim::SimUnit* facility = t.g.game.spawn(t.g.self(), UnitTypes::Terran_Science_Facility, {20, 20});
  ASSERT_TRUE(t.manager.queueResearch(TechTypes::Irradiate));
  t.run();
  ASSERT_EQ(t.manager.techOf(facility), TechTypes::Irradiate);
  // The support check drives the lifted facility until it lands under its own position. No
  // Research command may be given while it is lifted.
  t.expectLiftedBuildingLandsBelowItself(facility);
  EXPECT_TRUE(commandFrames(t.g.game, facility, Sim::CommandKind::Research).empty());
}

TEST(TechManager, ALiftedBuildingWithNoSiteFinderStaysUpAndNothingBreaks) {
  Sim::GameOptions options;
  options.selfRace = Races::Terran;
  TechGame t(options);
  // With no site finder the manager cannot choose where to land.
  t.manager.setSiteFinder(nullptr);
  Sim::SimUnit* facility = t.g.game.spawn(t.g.self(), UnitTypes::Terran_Science_Facility, {20, 20});
  ASSERT_TRUE(t.manager.queueResearch(TechTypes::Irradiate));
  t.run();
  // Sets the flag directly instead of ordering a lift, so the next frame finds a held building
  // already airborne.
  facility->lifted = true;
  t.frame();
  // No command at all this frame, and the facility stays held rather than being released.
  EXPECT_TRUE(t.g.commandsNow(facility).empty());
  EXPECT_EQ(t.manager.techOf(facility), TechTypes::Irradiate) << "still held";
}

// There are two archives and Storm is queued twice before Hallucination. The first archives gets
// Storm. The second gets Hallucination instead of the duplicate Storm, since Storm is already
// being researched. Each tech is ordered and paid once, the duplicate Storm stays queued, and both
// buildings are released once their research is done.
TEST(TechManager, ATechQueuedTwiceIsGivenToOneBuildingAndPaidOnce) {
  TechGame t;
  Sim::SimUnit* first = t.poweredArchives();
  Sim::SimUnit* second = t.poweredArchives(kSecondPoweredTile);
  for (TechType tech :
       {TechTypes::Psionic_Storm, TechTypes::Psionic_Storm, TechTypes::Hallucination})
    ASSERT_TRUE(t.manager.queueResearch(tech));

  t.run();
  EXPECT_EQ(t.manager.techOf(first), TechTypes::Psionic_Storm);
  EXPECT_EQ(t.manager.techOf(second), TechTypes::Hallucination)
      << "not the second Storm, which it could only wait on";
  // Storm's research time plus ten frames of margin, enough for both techs to finish and both
  // buildings to be released.
  for (int i = 0; i < TechTypes::Psionic_Storm.researchTime() + 10; ++i) t.frame();

  EXPECT_TRUE(t.g.self()->hasResearched(TechTypes::Psionic_Storm));
  EXPECT_TRUE(t.g.self()->hasResearched(TechTypes::Hallucination));
  // Minerals fall by one Storm and one Hallucination only, so the duplicate Storm was never paid
  // for.
  EXPECT_EQ(t.g.self()->minerals(), kPlentyOfMoney - TechTypes::Psionic_Storm.mineralPrice() -
                                        TechTypes::Hallucination.mineralPrice());
  EXPECT_EQ(commandFrames(t.g.game, first, Sim::CommandKind::Research).size() +
                commandFrames(t.g.game, second, Sim::CommandKind::Research).size(),
            2u);
  EXPECT_EQ(techs(t.manager.queueOf(UnitTypes::Protoss_Templar_Archives)),
            std::vector<TechType>{TechTypes::Psionic_Storm})
      << "the duplicate stays queued and is never started";
  EXPECT_EQ(t.manager.techOf(first), TechTypes::None);
  EXPECT_EQ(t.manager.techOf(second), TechTypes::None);
}

// This runs the whole bot: typed text queues the tech, the manager wins the archives through the
// engine, and the research runs to completion. A Printf text would mean the module replied to the
// typed name, which a recognised tech must not cause.
TEST(TechManager, ATypedTechNameIsResearchedAtItsBuildingThroughTheModule) {
  BotGame g;
  g.self()->mineralCount = kPlentyOfMoney;
  g.self()->gasCount = kPlentyOfMoney;
  g.game.spawn(g.self(), UnitTypes::Protoss_Pylon, kPylonTile);
  Unit* archives = g.game.spawn(g.self(), UnitTypes::Protoss_Templar_Archives, kPoweredTile);
  // A powered Forge cannot research Storm; its bid of -1 below shows the manager bids only on the
  // tech's researcher type.
  Unit* forge = g.game.spawn(g.self(), UnitTypes::Protoss_Forge, kSecondPoweredTile);
  g.game.typeText("psionic storm");
  EXPECT_EQ(techs(techOf(g).queueOf(UnitTypes::Protoss_Templar_Archives)),
            std::vector<TechType>{TechTypes::Psionic_Storm});
  for (const Sim::TextRecord& text : g.game.texts())
    EXPECT_NE(text.kind, Sim::TextKind::Printf) << "no reply: " << text.text;

  ASSERT_TRUE(g.stepUntil([&] { return archives->isResearching(); }, 10));
  EXPECT_EQ(archives->getTech(), TechTypes::Psionic_Storm);
  EXPECT_DOUBLE_EQ(g.bidOf(&techOf(g), archives), 100.0);
  EXPECT_DOUBLE_EQ(g.bidOf(&techOf(g), forge), -1.0);
  ASSERT_TRUE(g.stepUntil([&] { return g.self()->hasResearched(TechTypes::Psionic_Storm); },
                          TechTypes::Psionic_Storm.researchTime() + 5));
  // One more step after completion, for the manager to see that the player has Storm and to let
  // the building go.
  g.step();
  EXPECT_EQ(techOf(g).techOf(archives), TechTypes::None) << "released";
  EXPECT_DOUBLE_EQ(g.bidOf(&techOf(g), archives), -1.0);
  EXPECT_EQ(g.self()->minerals(), kPlentyOfMoney - TechTypes::Psionic_Storm.mineralPrice());
  EXPECT_EQ(g.self()->gas(), kPlentyOfMoney - TechTypes::Psionic_Storm.gasPrice());
}

// The first archives dies 100 steps into Storm. After one step, both the manager and the engine
// have forgotten it, Storm is back at the front ahead of Hallucination, and the player is no
// longer researching it. A new archives then takes Storm, finishes it, and goes on to
// Hallucination.
TEST(TechManager, AResearcherDestroyedMidResearchHandsItsTechToTheNextOne) {
  BotGame g;
  g.self()->mineralCount = kPlentyOfMoney;
  g.self()->gasCount = kPlentyOfMoney;
  g.game.spawn(g.self(), UnitTypes::Protoss_Pylon, kPylonTile);
  Unit* first = g.game.spawn(g.self(), UnitTypes::Protoss_Templar_Archives, kPoweredTile);
  g.game.typeText("psionic storm");
  g.game.typeText("hallucination");
  ASSERT_TRUE(g.stepUntil([&] { return first->isResearching(); }, 10));
  g.step(100);

  g.game.kill(first);
  g.step();
  // The manager must have forgotten the dead unit after a single step; the engine check below
  // requires that its bid is gone as well.
  EXPECT_EQ(techOf(g).techOf(first), TechTypes::None) << "forgotten";
  EXPECT_FALSE(g.engine().hasBid(first)) << "and forgotten by the engine first";
  EXPECT_EQ(techs(techOf(g).queueOf(UnitTypes::Protoss_Templar_Archives)),
            (std::vector<TechType>{TechTypes::Psionic_Storm, TechTypes::Hallucination}))
      << "ahead of the tech queued earlier";
  EXPECT_FALSE(g.self()->isResearching(TechTypes::Psionic_Storm));

  Unit* second = g.game.spawn(g.self(), UnitTypes::Protoss_Templar_Archives, kSecondPoweredTile);
  ASSERT_TRUE(g.stepUntil([&] { return second->isResearching(); }, 10));
  EXPECT_EQ(second->getTech(), TechTypes::Psionic_Storm);
  ASSERT_TRUE(g.stepUntil([&] { return g.self()->hasResearched(TechTypes::Psionic_Storm); },
                          TechTypes::Psionic_Storm.researchTime() + 5));
  ASSERT_TRUE(g.stepUntil([&] { return second->getTech() == TechTypes::Hallucination; }, 10));
}

// The facility is taken for Irradiate within five steps and lifted before the research order is
// carried out. It must come back down through a Land command within 600 steps and only then
// research. Only one Irradiate price is paid.
TEST(TechManager, AResearcherLiftedAfterItWasTakenLandsAndThenResearchesThroughTheModule) {
  Sim::GameOptions options;
  options.selfRace = Races::Terran;
  BotGame g(options);
  g.self()->mineralCount = kPlentyOfMoney;
  g.self()->gasCount = kPlentyOfMoney;
  Unit* facility = g.game.spawn(g.self(), UnitTypes::Terran_Science_Facility, {20, 20});
  g.game.typeText("irradiate");
  ASSERT_TRUE(g.stepUntil([&] { return techOf(g).techOf(facility) == TechTypes::Irradiate; }, 5));
  ASSERT_TRUE(facility->lift());  // before the research order is carried out

  ASSERT_TRUE(g.stepUntil([&] { return facility->isLifted(); }, 60));
  ASSERT_TRUE(g.stepUntil([&] { return !facility->isLifted(); }, 600)) << "landed";
  EXPECT_FALSE(commandFrames(g.game, facility, Sim::CommandKind::Land).empty());
  ASSERT_TRUE(g.stepUntil([&] { return facility->isResearching(); }, 10));
  EXPECT_EQ(facility->getTech(), TechTypes::Irradiate);
  EXPECT_EQ(g.self()->minerals(), kPlentyOfMoney - TechTypes::Irradiate.mineralPrice());
}
