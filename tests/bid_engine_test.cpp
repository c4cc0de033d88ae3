/*
 * Tests the unit bidding engine by driving it through controllers that record every call they
 * receive. Each test builds a World: one engine and four Recorder controllers that write "Name
 * offer …" and "Name revoke …" lines into a shared journal. The test places bids, runs
 * engine.update(), and compares the journal and the highest-first bidder list with expected lines.
 * Units are fixed addresses in a static array and serve only as keys. World::own sets up an owner
 * before the step under test and leaves the journal empty, so each expectation lists only what the
 * tested update produced.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "arbitrator/BidEngine.h"
#include "arbitrator/Controller.h"
#include "util/ModuleLog.h"

using Arbitrator::BidEngine;
using Arbitrator::UnitController;
using BWAPI::Unit;

namespace {

// Units are opaque keys to the engine: addresses of array slots, in index order, never
// dereferenced.
std::array<std::max_align_t, 8> unitSlots;

// Each index from 0 to 7 gives its own address, and that address stays the same for the whole run,
// so unit(i) names the same key in every World. A higher index gives a higher address, so a
// std::set<Unit*> lists units in index order.
Unit* unit(int i) { return reinterpret_cast<Unit*>(&unitSlots[i]); }

// Turns the pointer back into its slot index by subtracting the array start, so unit(3) prints as
// "u3". The result has meaning only for pointers made by unit().
std::string unitName(Unit* u) {
  return "u" + std::to_string(reinterpret_cast<std::max_align_t*>(u) - unitSlots.data());
}

// Uses default stream formatting, so 80.0 prints as "80", -5 as "-5" and 0 as "0". Every expected
// journal and bidder string is written in this form.
std::string bidText(double bid) {
  std::ostringstream text;
  text << bid;
  return text.str();
}

// A controller that writes every call it gets into a shared journal ("Con offer u0 u2",
// "Work revoke u0 80") and then runs what the test gave it to do.
class Recorder : public UnitController {
public:
  using OfferAction = std::function<void(Recorder&, const std::set<Unit*>&)>;
  using RevokeAction = std::function<void(Recorder&, Unit*, double)>;

  // Keeps references to the engine and the journal, so both must outlive the Recorder. World
  // declares them before its controllers for this reason.
  Recorder(std::string name, BidEngine& engine, std::vector<std::string>& journal)
      : engine(engine), name(std::move(name)), journal(journal) {}

  // Units are written in set order, which is address order: an offer of {u2, u0} is logged as "Con
  // offer u0 u2". The counter is raised before the action runs, so an action sees offersReceived
  // == 1 during the first offer.
  void onOffer(std::set<Unit*> units) override {
    std::string line = name + " offer";
    for (Unit* u : units) {
      line += " " + unitName(u);
    }
    journal.push_back(line);
    ++offersReceived;
    if (whenOffered) {
      whenOffered(*this, units);
    }
  }

  // The bid is printed as received. 0 means every bid on the unit is gone; any other value is the
  // bid that took the unit away.
  void onRevoke(Unit* u, double bid) override {
    journal.push_back(name + " revoke " + unitName(u) + " " + bidText(bid));
    if (whenRevoked) {
      whenRevoked(*this, u, bid);
    }
  }

  std::string getName() const override { return name; }
  void update() override {}

  // Accepts every offered unit.
  void acceptOffers() {
    // Accepting returns true when called during the Recorder's own offer. The EXPECT_TRUE
    // therefore fails the test if the engine refuses a unit it has just offered.
    whenOffered = [](Recorder& self, const std::set<Unit*>& units) {
      for (Unit* u : units) {
        EXPECT_TRUE(self.engine.accept(&self, u));
      }
    };
  }

  // Callbacks reach the engine through self.engine, so they can call back into it while it is
  // running an update.
  BidEngine& engine;
  std::string name;
  std::vector<std::string>& journal;
  // When left empty, offers go unanswered. The engine then treats each offered unit as declined.
  OfferAction whenOffered;
  RevokeAction whenRevoked;
  // Counts offers over the Recorder's whole life and is never reset, so the bound test can compare
  // it with multiples of kMaxOfferPasses.
  int offersReceived = 0;
};

// One engine with four recording controllers, declared in address order.
struct World {
  // Members are initialized in declaration order, so journal and engine must come before
  // controllers, whose Recorders bind references to them.
  std::vector<std::string> journal;
  BidEngine engine;
  // Array elements sit at rising addresses in this order, so tests that expect controllers to be
  // offered in address order expect Work, Con, Scout, then Prod.
  std::array<Recorder, 4> controllers{Recorder("Work", engine, journal),
                                      Recorder("Con", engine, journal),
                                      Recorder("Scout", engine, journal),
                                      Recorder("Prod", engine, journal)};
  // These references point into the array, so a World must not be copied or moved: the copies
  // would still refer to the old controllers.
  Recorder& work = controllers[0];
  Recorder& con = controllers[1];
  Recorder& scout = controllers[2];
  Recorder& prod = controllers[3];

  // Makes r the owner of u at the given bid through one update, then clears the journal.
  void own(Recorder& r, Unit* u, double bid) {
    // The test's own offer action is saved and restored around the forced accept. A test may
    // therefore set whenOffered before calling own and still have it in effect afterwards.
    Recorder::OfferAction saved = r.whenOffered;
    r.acceptOffers();
    EXPECT_TRUE(engine.setBid(&r, u, bid));
    engine.update();
    // Exactly one offer line is expected. This holds only when no other controller has a pending
    // bid on u at a higher value when own is called.
    EXPECT_EQ(journal, (std::vector<std::string>{r.name + " offer " + unitName(u)}));
    r.whenOffered = saved;
    journal.clear();
  }

  // The bids on u, highest first, as "Name bid".
  std::vector<std::string> bidders(Unit* u) const {
    std::vector<std::string> result;
    // Relies on getAllBidders returning controller–bid pairs that are already ordered highest
    // first. This helper does no sorting itself.
    for (const auto& [c, bid] : engine.getAllBidders(u)) {
      result.push_back(c->getName() + " " + bidText(bid));
    }
    return result;
  }

  // Used to turn table entries into controllers. An unknown name records a test failure but
  // returns Work, so the test keeps running.
  Recorder& byName(const std::string& name) {
    for (Recorder& r : controllers) {
      if (r.name == name) {
        return r;
      }
    }
    // Returning a real controller instead of throwing lets the test report every mismatch it
    // finds.
    ADD_FAILURE() << "no controller " << name;
    return controllers[0];
  }
};

using Lines = std::vector<std::string>;

// Table rows print as their names in test output.
template <class Case>
  requires requires(const Case& c) { c.name; }
// GoogleTest finds PrintTo through argument-dependent lookup in this namespace. The constraint
// limits it to types that have a name member, so failure messages show the case name instead of
// raw bytes.
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

// Runs a test in a fresh directory that holds the module log's folder.
class ScopedLogDirectory {
public:
  // Remembers the working directory before changing it, so the destructor can return there.
  // Creates bwapi-data/logs inside the new directory and then moves into it, so the module log's
  // relative path resolves under the temporary tree.
  ScopedLogDirectory() : previous(std::filesystem::current_path()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "bidlog-XXXXXX").string();
    // mkdtemp overwrites the XXXXXX part in place, so it needs the string's writable buffer.
    if (mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("cannot make a temporary directory");
    }
    directory = pattern;
    std::filesystem::create_directories(directory / "bwapi-data" / "logs");
    std::filesystem::current_path(directory);
  }
  // Moves back to the previous directory before deleting the temporary one, so the process is
  // never left inside a removed directory.
  ~ScopedLogDirectory() {
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(directory);
  }
  // Reads the module log from the temporary directory. If no log file was ever written, the stream
  // is not open, nothing is copied, and the result is an empty string; the quiet-cascade test
  // relies on this.
  std::string log() const {
    std::ifstream file(directory / kModuleLogPath);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

private:
  std::filesystem::path previous;
  std::filesystem::path directory;
};

// ---------------------------------------------------------------------------------------
// Offers

struct OfferCase {
  std::string name;
  std::vector<std::pair<std::string, double>> bids;  // in the order they are placed on u0
  Lines expected;
};

class BidEngineOffer : public testing::TestWithParam<OfferCase> {};

// Every controller accepts, so the first offer settles the unit. The second update must add no
// lines, which shows the owner with the highest bid is not offered the unit again.
TEST_P(BidEngineOffer, GoesToTheHighestBidderOnly) {
  World w;
  for (Recorder& r : w.controllers) {
    r.acceptOffers();
  }
  for (const auto& [who, bid] : GetParam().bids) {
    EXPECT_TRUE(w.engine.setBid(&w.byName(who), unit(0), bid));
  }
  w.engine.update();
  EXPECT_EQ(w.journal, GetParam().expected);
  // Owned by its highest bidder: the next update offers nothing.
  w.engine.update();
  EXPECT_EQ(w.journal, GetParam().expected);
}

// In EqualBidsGoToTheOneOnTop the scout manager wins, even though its address is higher, because
// it placed its 50 first; a tie is not broken by address. ARaisedBidCounts and ALoweredBidCounts
// show that a controller's latest setBid replaces its earlier bid on the same unit.
INSTANTIATE_TEST_SUITE_P(
    Cases, BidEngineOffer,
    testing::Values(
        OfferCase{"OneBid", {{"Work", 10}}, {"Work offer u0"}},
        OfferCase{"HigherOfTwo", {{"Work", 10}, {"Con", 80}}, {"Con offer u0"}},
        OfferCase{"HighestOfThree", {{"Scout", 50}, {"Work", 10}, {"Con", 80}}, {"Con offer u0"}},
        OfferCase{"ZeroIsABidLikeAnyOther", {{"Work", 0}}, {"Work offer u0"}},
        OfferCase{"NegativeBidsCompareAsNumbers", {{"Work", -5}, {"Con", -1}}, {"Con offer u0"}},
        OfferCase{"ARaisedBidCounts", {{"Work", 10}, {"Con", 5}, {"Con", 20}}, {"Con offer u0"}},
        OfferCase{"ALoweredBidCounts", {{"Con", 80}, {"Work", 10}, {"Con", 5}}, {"Work offer u0"}},
        OfferCase{"EqualBidsGoToTheOneOnTop", {{"Scout", 50}, {"Con", 50}}, {"Scout offer u0"}}),
    [](const testing::TestParamInfo<OfferCase>& info) { return info.param.name; });

// u0 goes to Con at 80 over Work's 10. Work still gets u1 and u3 together in one offer. Work's
// line comes before Con's despite Con's higher bid, because offers go out per controller in
// address order.
TEST(BidEngine, OffersAControllerAllItsUnitsAtOnceAndControllersInAddressOrder) {
  World w;
  for (Recorder& r : w.controllers) {
    r.acceptOffers();
  }
  EXPECT_TRUE(w.engine.setBid(&w.con, std::set<Unit*>{unit(2), unit(0)}, 80));
  EXPECT_TRUE(w.engine.setBid(&w.work, std::set<Unit*>{unit(3), unit(1), unit(0)}, 10));
  w.engine.update();
  EXPECT_EQ(w.journal, (Lines{"Work offer u1 u3", "Con offer u0 u2"}));
}

// The outgoing owner is told the winner's bid: Con's 80, not its own 10. Removing Work's bid
// afterwards produces no callback, because only the current owner is told when every bid on the
// unit is gone.
TEST(BidEngine, AcceptTakesTheUnitAndTellsThePreviousOwnerTheWinningBid) {
  World w;
  w.own(w.work, unit(0), 10);
  w.con.acceptOffers();
  EXPECT_TRUE(w.engine.setBid(&w.con, unit(0), 80));
  w.engine.update();
  EXPECT_EQ(w.journal, (Lines{"Con offer u0", "Work revoke u0 80"}));

  // The construction manager is now the owner: it is the one told when the bids go.
  w.journal.clear();
  EXPECT_TRUE(w.engine.removeBid(&w.con, unit(0)));
  EXPECT_TRUE(w.engine.removeBid(&w.work, unit(0)));
  w.engine.update();
  EXPECT_EQ(w.journal, (Lines{"Con revoke u0 0"}));
}

// Con accepts and then raises its bid to 100 from inside its own offer. The scout manager's 90 is
// then below the owner's bid. Because the journal is not cleared, an unchanged journal shows the
// second update made no offer.
TEST(BidEngine, AnAcceptedUnitRaisedTo100IsNotTakenByALowerBidder) {
  World w;
  w.own(w.work, unit(0), 10);
  w.con.whenOffered = [](Recorder& self, const std::set<Unit*>& units) {
    for (Unit* u : units) {
      EXPECT_TRUE(self.engine.accept(&self, u));
      EXPECT_TRUE(self.engine.setBid(&self, u, 100));
    }
  };
  EXPECT_TRUE(w.engine.setBid(&w.con, unit(0), 80));
  w.engine.update();
  EXPECT_EQ(w.bidders(unit(0)), (Lines{"Con 100", "Work 10"}));

  w.scout.acceptOffers();
  EXPECT_TRUE(w.engine.setBid(&w.scout, unit(0), 90));
  w.engine.update();
  EXPECT_EQ(w.journal, (Lines{"Con offer u0", "Work revoke u0 80"}));
}

// ---------------------------------------------------------------------------------------
// Declines and unanswered offers

struct DeclineCase {
  std::string name;
  double newBid;
  Lines expectedJournal;
  Lines expectedBidders;
};

class BidEngineDecline : public testing::TestWithParam<DeclineCase> {};

// The worker manager owns u0 at 10; the construction manager bids 80, declines on its first
// offer and accepts any later one.
TEST_P(BidEngineDecline, LowersOrWithdrawsTheBid) {
  // The case outlives the test body, so capturing it by reference in the offer action below is
  // valid.
  const DeclineCase& c = GetParam();
  World w;
  w.own(w.work, unit(0), 10);
  w.con.whenOffered = [&c](Recorder& self, const std::set<Unit*>& units) {
    for (Unit* u : units) {
      // Only the first offer declines. If the lowered bid is still on top, the same update offers
      // the unit again, and this time Con accepts.
      if (self.offersReceived == 1) {
        EXPECT_TRUE(self.engine.decline(&self, u, c.newBid));
      } else {
        EXPECT_TRUE(self.engine.accept(&self, u));
      }
    }
  };
  EXPECT_TRUE(w.engine.setBid(&w.con, unit(0), 80));
  w.engine.update();
  EXPECT_EQ(w.journal, c.expectedJournal);
  EXPECT_EQ(w.bidders(unit(0)), c.expectedBidders);
}

// Test expectations: a decline to 0, NaN, or any bid at or above the declined 80 removes Con's
// bid. A lower bid stays. At 40 it still tops Work's 10, so Con is offered the unit again and
// takes it. At 5 or -5 it stays below the owner's bid, so no offer follows.
INSTANTIATE_TEST_SUITE_P(
    Cases, BidEngineDecline,
    testing::Values(
        DeclineCase{"ZeroWithdrawsAndTheOwnerKeepsTheUnit", 0, {"Con offer u0"}, {"Work 10"}},
        DeclineCase{"AnEqualBidWithdraws", 80, {"Con offer u0"}, {"Work 10"}},
        DeclineCase{"AHigherBidWithdraws", 120, {"Con offer u0"}, {"Work 10"}},
        DeclineCase{"NotANumberWithdraws", std::numeric_limits<double>::quiet_NaN(),
                    {"Con offer u0"}, {"Work 10"}},
        DeclineCase{"ALowerBidStillOnTopIsOfferedAgain", 40,
                    {"Con offer u0", "Con offer u0", "Work revoke u0 40"},
                    {"Con 40", "Work 10"}},
        DeclineCase{"ABidBelowTheOwnersLeavesTheUnitWithItsOwner", 5, {"Con offer u0"},
                    {"Work 10", "Con 5"}},
        DeclineCase{"ANegativeBidIsKept", -5, {"Con offer u0"}, {"Work 10", "Con -5"}}),
    [](const testing::TestParamInfo<DeclineCase>& info) { return info.param.name; });

struct UnansweredCase {
  std::string name;
  std::string owner;                                  // empty: no owner
  std::vector<std::pair<std::string, double>> bids;   // on u0, placed in this order
  std::vector<std::string> answering;                 // controllers that accept offers
  Lines expectedJournal;
  Lines expectedBidders;
};

class BidEngineUnanswered : public testing::TestWithParam<UnansweredCase> {};

// An unanswered offer counts as a decline. The bid is dropped and the unit goes to the next bidder
// in the same update. The entry stays even when no bids remain, which is why hasBid is still true.
TEST_P(BidEngineUnanswered, LosesTheBidAndTheUnitGoesDownTheList) {
  const UnansweredCase& c = GetParam();
  World w;
  // An empty owner name means the unit starts unowned.
  if (!c.owner.empty()) {
    w.own(w.byName(c.owner), unit(0), 10);
  }
  for (const std::string& name : c.answering) {
    w.byName(name).acceptOffers();
  }
  for (const auto& [who, bid] : c.bids) {
    EXPECT_TRUE(w.engine.setBid(&w.byName(who), unit(0), bid));
  }
  w.engine.update();
  EXPECT_EQ(w.journal, c.expectedJournal);
  EXPECT_EQ(w.bidders(unit(0)), c.expectedBidders);
  EXPECT_TRUE(w.engine.hasBid(unit(0)));
}

// When the next bidder down is the current owner, it is not offered its own unit and keeps it.
// When another bidder comes before the owner, that bidder can take the unit, and the owner is
// revoked with 30.
INSTANTIATE_TEST_SUITE_P(
    Cases, BidEngineUnanswered,
    testing::Values(
        UnansweredCase{"ToTheNextBidderInTheSameUpdate",
                       "",
                       {{"Con", 80}, {"Scout", 30}},
                       {"Scout"},
                       {"Con offer u0", "Scout offer u0"},
                       {"Scout 30"}},
        UnansweredCase{"NotToTheNextBidderWhenItOwnsTheUnit",
                       "Work",
                       {{"Con", 80}},
                       {},
                       {"Con offer u0"},
                       {"Work 10"}},
        UnansweredCase{"PastTheOwnerWhenItIsNotNext",
                       "Work",
                       {{"Con", 80}, {"Scout", 30}},
                       {"Scout"},
                       {"Con offer u0", "Scout offer u0", "Work revoke u0 30"},
                       {"Scout 30", "Work 10"}},
        UnansweredCase{"UntilNobodyBidsAnyMore",
                       "",
                       {{"Con", 80}, {"Scout", 30}, {"Work", 10}},
                       {},
                       {"Con offer u0", "Scout offer u0", "Work offer u0"},
                       {}}),
    [](const testing::TestParamInfo<UnansweredCase>& info) { return info.param.name; });

// The action accepts u0 and ignores u1. Only u1, which was left unanswered, loses Con's bid; the
// accepted u0 keeps Con's 80.
TEST(BidEngine, OnlyTheUnansweredUnitsOfAnOfferAreDeclined) {
  World w;
  w.con.whenOffered = [](Recorder& self, const std::set<Unit*>&) {
    EXPECT_TRUE(self.engine.accept(&self, unit(0)));
  };
  EXPECT_TRUE(w.engine.setBid(&w.con, std::set<Unit*>{unit(0), unit(1)}, 80));
  w.engine.update();
  EXPECT_EQ(w.journal, (Lines{"Con offer u0 u1"}));
  EXPECT_EQ(w.bidders(unit(0)), (Lines{"Con 80"}));
  EXPECT_EQ(w.bidders(unit(1)), (Lines{}));
}

// Lowering to 20 inside the offer puts Con under the scout manager's 30. The engine then passes
// the unit on without withdrawing Con's new bid, which stays at 20.
TEST(BidEngine, AnUnansweredUnitThatTheControllerNoLongerTopsIsNotDeclinedForIt) {
  World w;
  // During its offer the construction manager lowers its bid below the scout manager's.
  w.con.whenOffered = [](Recorder& self, const std::set<Unit*>&) {
    EXPECT_TRUE(self.engine.setBid(&self, unit(0), 20));
  };
  w.scout.acceptOffers();
  EXPECT_TRUE(w.engine.setBid(&w.scout, unit(0), 30));
  EXPECT_TRUE(w.engine.setBid(&w.con, unit(0), 80));
  w.engine.update();
  EXPECT_EQ(w.journal, (Lines{"Con offer u0", "Scout offer u0"}));
  EXPECT_EQ(w.bidders(unit(0)), (Lines{"Scout 30", "Con 20"}));
}

// Only Prod accepts. Each unanswered offer drops one bid, so u0 moves down all four bidders in a
// single update, and Prod's 10 is the only bid left.
TEST(BidEngine, AUnitPassesDownEveryBidderWithinOneUpdate) {
  World w;
  w.prod.acceptOffers();
  EXPECT_TRUE(w.engine.setBid(&w.work, unit(0), 40));
  EXPECT_TRUE(w.engine.setBid(&w.con, unit(0), 30));
  EXPECT_TRUE(w.engine.setBid(&w.scout, unit(0), 20));
  EXPECT_TRUE(w.engine.setBid(&w.prod, unit(0), 10));
  w.engine.update();
  EXPECT_EQ(w.journal,
            (Lines{"Work offer u0", "Con offer u0", "Scout offer u0", "Prod offer u0"}));
  EXPECT_EQ(w.bidders(unit(0)), (Lines{"Prod 10"}));
}

// ---------------------------------------------------------------------------------------
// What controllers may do from inside the callbacks

enum Phase { Outside, OwnOffer, RevokeByAccept, RevokeWithZero, PhaseCount };

// Indexed by Phase values, so phase must be below PhaseCount.
const char* phaseName(int phase) {
  static const char* const names[] = {"outside an update", "during its own offer",
                                      "during a revocation by accept",
                                      "during a revocation with 0"};
  return names[phase];
}

struct CallbackCase {
  std::string name;
  int target;  // the unit whose bids must stay unchanged when the call is refused
  std::function<bool(World&, Recorder& actor)> call;
  // Indexed by Phase: outside, own offer, revoke by accept, revoke with 0.
  std::array<bool, PhaseCount> allowed;
};

// Every case starts from: the actor owns u1 at 40, the scout manager owns u3 at 60, and u0
// is the unit of the phase (the actor bids on it unless the phase took its bid away). The
// actor is the construction manager during its own offer of u0 at 80, and the worker manager
// (owner of u0 at 10) in the other phases.
class BidEngineCallbacks : public testing::TestWithParam<CallbackCase> {};

// Each phase gets a fresh World, so one phase's changes cannot affect the next. act records that
// it ran, checks the call's result against the table, and on refusal checks that the bids on the
// target unit are unchanged.
TEST_P(BidEngineCallbacks, AllowOrRefuseAsTheRulesSay) {
  const CallbackCase& c = GetParam();
  for (int phase = 0; phase < PhaseCount; ++phase) {
    SCOPED_TRACE(phaseName(phase));
    World w;
    // During its own offer the actor is Con, which bids on u0. In every other phase it is Work,
    // which owns u0 at 10.
    Recorder& actor = phase == OwnOffer ? w.con : w.work;
    w.own(actor, unit(1), 40);
    w.own(w.scout, unit(3), 60);
    // In the own-offer phase u0 has no owner, so Con's offer is not followed by a revocation.
    if (phase != OwnOffer) {
      w.own(w.work, unit(0), 10);
    }
    bool ran = false;
    auto act = [&]() {
      ran = true;
      const Lines before = w.bidders(unit(c.target));
      const bool result = c.call(w, actor);
      EXPECT_EQ(result, c.allowed[phase]);
      if (!result) {
        EXPECT_EQ(w.bidders(unit(c.target)), before) << "a refusal changed the bids";
      }
    };
    switch (phase) {
      case Outside:
        act();
        break;
      case OwnOffer:
        w.con.whenOffered = [&](Recorder&, const std::set<Unit*>&) { act(); };
        EXPECT_TRUE(w.engine.setBid(&w.con, unit(0), 80));
        w.engine.update();
        break;
      // Con accepts u0 at 80, so Work is revoked with 80 and acts from inside that onRevoke call.
      case RevokeByAccept:
        w.work.whenRevoked = [&](Recorder&, Unit* u, double) {
          if (u == unit(0)) {
            act();
          }
        };
        w.con.acceptOffers();
        EXPECT_TRUE(w.engine.setBid(&w.con, unit(0), 80));
        w.engine.update();
        break;
      // Work removes its only bid on u0. The update then revokes it with 0, and it acts from that
      // callback.
      case RevokeWithZero:
        w.work.whenRevoked = [&](Recorder&, Unit* u, double bid) {
          if (u == unit(0) && bid == 0) {
            act();
          }
        };
        EXPECT_TRUE(w.engine.removeBid(&w.work, unit(0)));
        w.engine.update();
        break;
    }
    // Fails if the phase's callback never happened. Without this check the act expectations would
    // pass without running.
    EXPECT_TRUE(ran);
  }
}

// The table expects the following. Lowering a bid and a first bid on a fresh unit are always
// allowed. During an offer, raises are allowed only on offered units. During revocation by accept,
// no raise is allowed. Revocation with 0 allows what is allowed outside an update. Accept and
// decline succeed only during the controller's own offer, only on the offered unit, and only for
// the controller being offered.
INSTANTIATE_TEST_SUITE_P(
    Cases, BidEngineCallbacks,
    testing::Values(
        // allowed: outside, own offer, revoke by accept, revoke with 0
        CallbackCase{"RaiseOnTheUnitOfThePhase", 0,
                     [](World& w, Recorder& a) { return w.engine.setBid(&a, unit(0), 100); },
                     {true, true, false, true}},
        CallbackCase{"LowerOnTheUnitOfThePhase", 0,
                     [](World& w, Recorder& a) { return w.engine.setBid(&a, unit(0), 1); },
                     {true, true, true, true}},
        CallbackCase{"RaiseOnAUnitOutsideTheOffer", 1,
                     [](World& w, Recorder& a) { return w.engine.setBid(&a, unit(1), 50); },
                     {true, false, false, true}},
        CallbackCase{"LowerOnAUnitOutsideTheOffer", 1,
                     [](World& w, Recorder& a) { return w.engine.setBid(&a, unit(1), 30); },
                     {true, true, true, true}},
        CallbackCase{"FirstBidOnAFreshUnit", 2,
                     [](World& w, Recorder& a) { return w.engine.setBid(&a, unit(2), 500); },
                     {true, true, true, true}},
        CallbackCase{"AnotherControllerRaisesOutsideTheOffer", 3,
                     [](World& w, Recorder&) { return w.engine.setBid(&w.scout, unit(3), 90); },
                     {true, false, false, true}},
        CallbackCase{"RaisesInASetWhereOneIsAllowed", 1,
                     [](World& w, Recorder& a) {
                       // Target 1 checks u1: when the set call is refused, u1's 40 must be
                       // unchanged. The own-offer entry expects the call to succeed because the
                       // set includes the offered u0.
                       return w.engine.setBid(&a, std::set<Unit*>{unit(0), unit(1)}, 99);
                     },
                     {true, true, false, true}},
        CallbackCase{"AcceptTheUnitOfThePhase", 0,
                     [](World& w, Recorder& a) { return w.engine.accept(&a, unit(0)); },
                     {false, true, false, false}},
        CallbackCase{"DeclineTheUnitOfThePhase", 0,
                     [](World& w, Recorder& a) { return w.engine.decline(&a, unit(0), 0); },
                     {false, true, false, false}},
        CallbackCase{"AcceptAUnitItDoesNotTop", 3,
                     [](World& w, Recorder& a) { return w.engine.accept(&a, unit(3)); },
                     {false, false, false, false}},
        CallbackCase{"DeclineAUnitItDoesNotTop", 3,
                     [](World& w, Recorder& a) { return w.engine.decline(&a, unit(3), 0); },
                     {false, false, false, false}},
        CallbackCase{"AcceptForAnotherController", 0,
                     [](World& w, Recorder&) { return w.engine.accept(&w.prod, unit(0)); },
                     {false, false, false, false}}),
    [](const testing::TestParamInfo<CallbackCase>& info) { return info.param.name; });

// During Con's offer of u0, the scout manager may raise its bid on u0, which is being offered, but
// not on u1, which it owns outside the offer. Its bid on u1 stays at 5.
TEST(BidEngine, AnotherControllerMayRaiseDuringAnOfferOnlyOnTheOfferedUnits) {
  World w;
  w.own(w.scout, unit(1), 5);
  EXPECT_TRUE(w.engine.setBid(&w.scout, unit(0), 5));
  bool onOffered = false;
  bool outside = true;
  w.con.whenOffered = [&](Recorder& self, const std::set<Unit*>&) {
    onOffered = self.engine.setBid(&w.scout, unit(0), 50);
    outside = self.engine.setBid(&w.scout, unit(1), 50);
  };
  EXPECT_TRUE(w.engine.setBid(&w.con, unit(0), 80));
  w.engine.update();
  EXPECT_TRUE(onOffered);
  EXPECT_FALSE(outside);
  EXPECT_EQ(w.bidders(unit(1)), (Lines{"Scout 5"}));
}

struct NullCase {
  std::string name;
  std::function<bool(BidEngine&, UnitController*)> call;
};

class BidEngineBadArguments : public testing::TestWithParam<NullCase> {};

// Each refused call must leave Work's bid as it was. A null unit is also never reported as having
// bids or bidders.
TEST_P(BidEngineBadArguments, AreRefused) {
  World w;
  w.own(w.work, unit(0), 10);
  EXPECT_FALSE(GetParam().call(w.engine, &w.work));
  EXPECT_EQ(w.bidders(unit(0)), (Lines{"Work 10"}));
  EXPECT_FALSE(w.engine.hasBid(nullptr));
  EXPECT_TRUE(w.engine.getAllBidders(nullptr).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BidEngineBadArguments,
    testing::Values(
        NullCase{"SetBidWithoutController",
                 [](BidEngine& e, UnitController*) { return e.setBid(nullptr, unit(0), 90); }},
        NullCase{"SetBidWithoutUnit",
                 [](BidEngine& e, UnitController* c) { return e.setBid(c, nullptr, 90); }},
        NullCase{"SetBidOfNotANumber",
                 [](BidEngine& e, UnitController* c) {
                   return e.setBid(c, unit(0), std::numeric_limits<double>::quiet_NaN());
                 }},
        NullCase{"SetBidOnNoUnits",
                 [](BidEngine& e, UnitController* c) { return e.setBid(c, std::set<Unit*>{}, 9); }},
        NullCase{"RemoveBidWithoutController",
                 [](BidEngine& e, UnitController*) { return e.removeBid(nullptr, unit(0)); }},
        NullCase{"RemoveBidWithoutUnit",
                 [](BidEngine& e, UnitController* c) { return e.removeBid(c, nullptr); }},
        NullCase{"AcceptWithoutController",
                 [](BidEngine& e, UnitController*) { return e.accept(nullptr, unit(0)); }},
        NullCase{"AcceptWithoutUnit",
                 [](BidEngine& e, UnitController* c) { return e.accept(c, nullptr); }},
        NullCase{"DeclineWithoutController",
                 [](BidEngine& e, UnitController*) { return e.decline(nullptr, unit(0), 0); }},
        NullCase{"DeclineWithoutUnit",
                 [](BidEngine& e, UnitController* c) { return e.decline(c, nullptr, 0); }}),
    [](const testing::TestParamInfo<NullCase>& info) { return info.param.name; });

// Removing a bid that was never placed returns true and triggers no callback.
TEST(BidEngine, RemovingABidThatDoesNotExistIsTrueAndChangesNothing) {
  World w;
  w.own(w.work, unit(0), 10);
  EXPECT_TRUE(w.engine.removeBid(&w.con, unit(0)));
  w.engine.update();
  EXPECT_EQ(w.journal, Lines{});
  EXPECT_EQ(w.bidders(unit(0)), (Lines{"Work 10"}));
}

// ---------------------------------------------------------------------------------------
// Revocation with 0, removal and the bidder list

TEST(BidEngine, AnOwnerIsToldWith0WhenEveryBidGoesAndTheUnitIsFreeAgain) {
  // When every bid on an owned unit goes, the owner is told with 0. The unit's entry survives, but
  // the owner is dropped, so a new bid, even from the old owner, leads to a fresh offer.
  World w;
  w.own(w.work, unit(0), 10);
  EXPECT_TRUE(w.engine.removeBid(&w.work, unit(0)));
  w.engine.update();
  EXPECT_EQ(w.journal, (Lines{"Work revoke u0 0"}));
  EXPECT_TRUE(w.engine.hasBid(unit(0)));

  // No owner remains: a new bid, even the old owner's, makes an offer.
  w.journal.clear();
  w.work.acceptOffers();
  EXPECT_TRUE(w.engine.setBid(&w.work, unit(0), 10));
  w.engine.update();
  EXPECT_EQ(w.journal, (Lines{"Work offer u0"}));
}

// A unit that never had an owner loses its bids without any callback. Its empty entry still counts
// for hasBid.
TEST(BidEngine, AUnitThatNeverHadAnOwnerIsDroppedSilentlyWhenItsBidsGo) {
  World w;
  EXPECT_TRUE(w.engine.setBid(&w.con, unit(0), 80));
  EXPECT_TRUE(w.engine.removeBid(&w.con, unit(0)));
  w.engine.update();
  EXPECT_EQ(w.journal, Lines{});
  EXPECT_TRUE(w.engine.hasBid(unit(0)));
  EXPECT_EQ(w.bidders(unit(0)), Lines{});
}

TEST(BidEngine, HasBidStaysTrueWithoutBidsUntilTheUnitIsRemoved) {
  World w;
  EXPECT_FALSE(w.engine.hasBid(unit(0)));
  // removeBid creates an empty entry for an unknown unit. Only onRemoveObject deletes it.
  EXPECT_TRUE(w.engine.removeBid(&w.con, unit(0)));  // a look-up makes an empty entry
  EXPECT_TRUE(w.engine.hasBid(unit(0)));
  w.engine.onRemoveObject(unit(0));
  EXPECT_FALSE(w.engine.hasBid(unit(0)));
}

// onRemoveObject discards the owner and the pending raise, and makes no callbacks. A later bid on
// the same address is treated as a new unit, so no revocation follows Con's offer.
TEST(BidEngine, ARemovedUnitIsForgottenWithoutCallbacks) {
  World w;
  w.own(w.work, unit(0), 10);
  w.con.acceptOffers();
  EXPECT_TRUE(w.engine.setBid(&w.con, unit(0), 80));  // a pending change
  w.engine.onRemoveObject(unit(0));
  w.engine.update();
  EXPECT_EQ(w.journal, Lines{});
  EXPECT_FALSE(w.engine.hasBid(unit(0)));

  // The same address coming back is a fresh unit: no previous owner to revoke.
  EXPECT_TRUE(w.engine.setBid(&w.con, unit(0), 80));
  w.engine.update();
  EXPECT_EQ(w.journal, (Lines{"Con offer u0"}));
}

// The list is kept ordered by bid. Lowering Con to 1 moves it from first to last. Short names are
// the first three characters of each name.
TEST(BidEngine, ListsAllBiddersHighestFirst) {
  World w;
  EXPECT_TRUE(w.engine.setBid(&w.scout, unit(0), 50));
  EXPECT_TRUE(w.engine.setBid(&w.work, unit(0), 10));
  EXPECT_TRUE(w.engine.setBid(&w.con, unit(0), 80));
  EXPECT_EQ(w.bidders(unit(0)), (Lines{"Con 80", "Scout 50", "Work 10"}));

  std::vector<std::string> shortNames;
  for (const auto& [c, bid] : w.engine.getAllBidders(unit(0))) {
    shortNames.push_back(c->getShortName());
  }
  EXPECT_EQ(shortNames, (Lines{"Con", "Sco", "Wor"}));

  EXPECT_TRUE(w.engine.setBid(&w.con, unit(0), 1));
  EXPECT_EQ(w.bidders(unit(0)), (Lines{"Scout 50", "Work 10", "Con 1"}));
  // Listing does not consume anything.
  EXPECT_EQ(w.bidders(unit(0)), (Lines{"Scout 50", "Work 10", "Con 1"}));
}

// Unlike removeBid, asking for bidders does not create an entry, so hasBid stays false.
TEST(BidEngine, ListingTheBiddersOfAnUnknownUnitMakesNoEntry) {
  World w;
  EXPECT_TRUE(w.engine.getAllBidders(unit(5)).empty());
  EXPECT_FALSE(w.engine.hasBid(unit(5)));
}

// ---------------------------------------------------------------------------------------
// Mended faults

TEST(BidEngine, AcceptingAUnitTheControllerAlreadyOwnsRevokesNobody) {
  // Accepting u0 a second time, and accepting u1, which Con has owned since an earlier update,
  // both return true. Neither causes a second revocation or changes Con's 40 on u1.
  World w;
  w.own(w.con, unit(1), 40);
  w.own(w.work, unit(0), 10);
  w.con.whenOffered = [](Recorder& self, const std::set<Unit*>&) {
    EXPECT_TRUE(self.engine.accept(&self, unit(0)));
    EXPECT_TRUE(self.engine.accept(&self, unit(0)));  // again: it owns it now
    EXPECT_TRUE(self.engine.accept(&self, unit(1)));  // owned since an earlier frame
  };
  EXPECT_TRUE(w.engine.setBid(&w.con, unit(0), 80));
  w.engine.update();
  EXPECT_EQ(w.journal, (Lines{"Con offer u0", "Work revoke u0 80"}));
  EXPECT_EQ(w.bidders(unit(1)), (Lines{"Con 40"}));
}

struct RebidCase {
  std::string name;
  int rebidUnit;
  Lines expected;
};

class BidEngineRebidFromRevoke : public testing::TestWithParam<RebidCase> {};

// A bid placed from inside onRevoke(u, 0) is kept: the pass that made the revocation offered
// nothing, so no other pass follows in that update, and the next update offers it.
TEST_P(BidEngineRebidFromRevoke, IsKeptForTheNextPass) {
  // The case is captured by reference in the revoke action below; it lives for the whole test.
  const RebidCase& c = GetParam();
  World w;
  w.own(w.work, unit(0), 10);
  w.work.acceptOffers();
  w.work.whenRevoked = [&c](Recorder& self, Unit*, double) {
    EXPECT_TRUE(self.engine.setBid(&self, unit(c.rebidUnit), 5));
  };
  EXPECT_TRUE(w.engine.removeBid(&w.work, unit(0)));
  w.engine.update();
  EXPECT_EQ(w.journal, Lines{"Work revoke u0 0"});
  EXPECT_EQ(w.bidders(unit(c.rebidUnit)), (Lines{"Work 5"}));

  // The bid placed during the revocation is offered now. Work accepts it, and the third update
  // confirms that nothing is left pending.
  w.engine.update();
  EXPECT_EQ(w.journal, c.expected);
  // Owned after that: nothing is left for the next frame.
  w.engine.update();
  EXPECT_EQ(w.journal, c.expected);
}

// Here the pass that revoked u0 also offered u1 to the scout manager, so another pass follows in
// the same update. That pass offers Work's new bid on u2.
TEST(BidEngine, ABidFromARevocationInAPassThatMadeOffersIsOfferedInTheNextPass) {
  World w;
  w.own(w.work, unit(0), 10);
  w.work.acceptOffers();
  w.scout.acceptOffers();
  w.work.whenRevoked = [](Recorder& self, Unit*, double) {
    EXPECT_TRUE(self.engine.setBid(&self, unit(2), 5));
  };
  EXPECT_TRUE(w.engine.removeBid(&w.work, unit(0)));
  EXPECT_TRUE(w.engine.setBid(&w.scout, unit(1), 30));
  w.engine.update();
  EXPECT_EQ(w.journal, (Lines{"Work revoke u0 0", "Scout offer u1", "Work offer u2"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BidEngineRebidFromRevoke,
    testing::Values(RebidCase{"OnAnotherUnit", 1, {"Work revoke u0 0", "Work offer u1"}},
                    RebidCase{"OnTheRevokedUnit", 0, {"Work revoke u0 0", "Work offer u0"}}),
    [](const testing::TestParamInfo<RebidCase>& info) { return info.param.name; });

// Each offer declines and immediately bids 80 again, so every pass produces another offer. The
// test expects exactly kMaxOfferPasses offers per update, and a log line containing the text as
// written here, ending with a newline.
TEST(BidEngine, AControllerThatDeclinesAndBidsAgainForeverIsStoppedAndLogged) {
  ScopedLogDirectory logDirectory;
  World w;
  w.con.whenOffered = [](Recorder& self, const std::set<Unit*>& units) {
    for (Unit* u : units) {
      EXPECT_TRUE(self.engine.decline(&self, u, 0));
      EXPECT_TRUE(self.engine.setBid(&self, u, 80));
    }
  };
  EXPECT_TRUE(w.engine.setBid(&w.con, unit(0), 80));
  w.engine.update();
  EXPECT_EQ(w.con.offersReceived, BidEngine::kMaxOfferPasses);
  EXPECT_NE(logDirectory.log().find("stopped after 100 offer passes"), std::string::npos)
      << logDirectory.log();
  EXPECT_EQ(logDirectory.log().back(), '\n');

  // The unit is still pending: the next frame goes on with it, bounded again.
  w.engine.update();
  // The unit is still pending after the first update, so the second update runs another full set
  // of passes, bringing the count to twice the bound.
  EXPECT_EQ(w.con.offersReceived, 2 * BidEngine::kMaxOfferPasses);
}

// k from 0 to 3 gives Work 40, Con 30, Scout 20 and Prod 10 on each of the eight units. Every
// controller except Prod leaves its offer unanswered. All units travel down together, so there are
// four journal lines, one offer to Prod, and no log file.
TEST(BidEngine, ALongSoundCascadeStaysWithinTheBoundAndLogsNothing) {
  ScopedLogDirectory logDirectory;
  World w;
  // Every unit goes down all four bidders; the last one takes them.
  w.prod.acceptOffers();
  for (int i = 0; i < 8; ++i) {
    for (int k = 0; k < 4; ++k) {
      EXPECT_TRUE(w.engine.setBid(&w.controllers[k], unit(i), 40 - 10 * k));
    }
  }
  w.engine.update();
  EXPECT_EQ(w.prod.offersReceived, 1);
  EXPECT_EQ(w.journal.size(), 4u);
  EXPECT_EQ(logDirectory.log(), "");
}

// The nested update does nothing except write a log entry containing "ignored". Con's offer is
// still unanswered, so the outer update treats it as declined and offers u0 to the scout manager.
TEST(BidEngine, AnUpdateCalledFromInsideAnOfferIsIgnored) {
  ScopedLogDirectory logDirectory;
  World w;
  w.scout.acceptOffers();
  w.con.whenOffered = [](Recorder& self, const std::set<Unit*>&) { self.engine.update(); };
  EXPECT_TRUE(w.engine.setBid(&w.con, unit(0), 80));
  EXPECT_TRUE(w.engine.setBid(&w.scout, unit(0), 30));
  w.engine.update();
  // The outer update declines for the construction manager and goes on to the scout manager.
  EXPECT_EQ(w.journal, (Lines{"Con offer u0", "Scout offer u0"}));
  EXPECT_NE(logDirectory.log().find("ignored"), std::string::npos);
}

// ---------------------------------------------------------------------------------------
// Controller names

class Named : public UnitController {
public:
  // A minimal controller whose callbacks do nothing. It is used only for name and lifetime checks.
  explicit Named(std::string name) : name(std::move(name)) {}
  void onOffer(std::set<Unit*>) override {}
  void onRevoke(Unit*, double) override {}
  std::string getName() const override { return name; }
  void update() override {}

private:
  std::string name;
};

TEST(Controller, ShortNameIsTheFirstThreeCharactersOrQuestionMarks) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Tech Manager", "Tec"}, {"Upgrade Manager", "Upg"}, {"Abc", "Abc"},
      {"Ab", "???"},           {"", "???"}};
  for (const auto& [name, expected] : cases) {
    EXPECT_EQ(Named(name).getShortName(), expected) << name;
  }
}

// getShortName is called through a UnitController pointer and still returns the override's "Work",
// which shows the call is resolved virtually.
TEST(Controller, AnOverriddenShortNameIsUsed) {
  class Worker : public Named {
  public:
    Worker() : Named("Worker Manager") {}
    std::string getShortName() const override { return "Work"; }
  } worker;
  UnitController* asController = &worker;
  EXPECT_EQ(asController->getShortName(), "Work");
}

// Deleting through unique_ptr<UnitController> must run Owned's destructor. liveRecords() is
// expected to rise by one while the controller exists and to return to its earlier value after
// deletion.
TEST(Controller, OneDeletedThroughTheInterfaceRunsItsOwnDestructorAndGivesBackItsRecord) {
  class Owned : public Named {
  public:
    explicit Owned(bool& destroyed) : Named("Owned"), destroyed(destroyed) {}
    ~Owned() { destroyed = true; }

  private:
    bool& destroyed;
  };
  const std::size_t before = liveRecords();
  bool destroyed = false;
  std::unique_ptr<UnitController> controller = std::make_unique<Owned>(destroyed);
  EXPECT_EQ(liveRecords(), before + 1);
  controller.reset();
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(liveRecords(), before);
}

}  // namespace
