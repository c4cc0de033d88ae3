/*
 * Drives the bot module through a simulated game and checks what it announces, chooses, replies
 * and logs. Each test builds a BotGame, which opens a two-start map in a temporary working
 * directory and installs the module from newAIModule before any callback runs. The test then calls
 * start, steps frames, types text or ends the game, and reads back the texts sent or printed, the
 * globals the module sets (timingVariant, opponentRace, openingCoin, theGame) and its log file.
 * FailingHost wraps the game so that one isReplay call throws. The failure test points theGame at
 * it and restores theGame at the end of each case.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <stdexcept>

#include "module/Library.h"
#include "module/Orvandel.h"
#include "support/ForwardingGame.h"
#include "support/TestGame.h"
#include "util/TheGame.h"

using namespace BWAPI;
using testing_support::TempDirectory;

namespace {

// directory is declared before game, and members are built in declaration order, so the temporary
// path exists when game's constructor reads it through withDirectory.
struct BotGame {
  TempDirectory directory;
  Sim::SimGame game;

  explicit BotGame(Sim::GameOptions options = {})
      : game(testing_support::openMapWithTwoStarts(), withDirectory(options, directory)) {
    // The module is installed but not started, so tests can deliver unit callbacks before onStart
    // or inspect the module in its unstarted state.
    game.setModule(newAIModule(&game));
  }

  // Takes the options by value, so the caller's copy is untouched, and only overrides workDir.
  static Sim::GameOptions withDirectory(Sim::GameOptions options, const TempDirectory& dir) {
    options.workDir = dir.path().string();
    return options;
  }

  // Filters the game's text records by kind in the order they were recorded, so tests can compare
  // exact sequences.
  std::vector<std::string> texts(Sim::TextKind kind) const {
    std::vector<std::string> out;
    for (const Sim::TextRecord& t : game.texts())
      if (t.kind == kind) out.push_back(t.text);
    return out;
  }

  std::string moduleLog() const {
    // The log path is relative to the temporary working directory, so each BotGame reads only its
    // own log.
    return testing_support::readFile(directory.path() / "bwapi-data/logs/TORQEL.log");
  }
};

// A host whose next isReplay throws once armed (every callback of the bot asks it), as a
// host call that fails half way through a callback.
class FailingHost final : public testing_support::ForwardingGame {
public:
  using ForwardingGame::ForwardingGame;

  // Mutable because isReplay is const; it is cleared before the throw, so exactly one call fails
  // and later calls forward normally.
  mutable bool armed = false;

  bool isReplay() const override {
    if (armed) {
      armed = false;
      throw std::runtime_error("the host failed");
    }
    return ForwardingGame::isReplay();
  }
};

}  // namespace

TEST(Module, StartAnnouncesOneTimingVariantFromOneToSix) {
  std::set<int> seen;
  // A fresh game per seed; each start must send exactly one text naming the chosen variant.
  for (unsigned seed = 1; seed <= 40; ++seed) {
    Sim::GameOptions options;
    options.seed = seed;
    BotGame bot(options);
    bot.game.start();
    std::vector<std::string> sent = bot.texts(Sim::TextKind::SendText);
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0], "Implenting Timing " + std::to_string(timingVariant));
    EXPECT_GE(timingVariant, 1);
    EXPECT_LE(timingVariant, 6);
    seen.insert(timingVariant);
  }
  // Forty seeds must cover all six values, not just stay in range.
  EXPECT_EQ(seen.size(), 6u) << "every variant appears over forty seeds";
}

TEST(Module, AgainstProtossTheCoinPicksTerranOrProtossBySeed) {
  std::set<Race> seen;
  for (unsigned seed = 1; seed <= 20; ++seed) {
    Sim::GameOptions options;
    options.seed = seed;
    options.enemyRace = Races::Protoss;
    BotGame bot(options);
    bot.game.start();
    // Against Protoss the stored race follows the coin: a coin of 1 keeps Protoss, and any other
    // value records Terran.
    EXPECT_EQ(opponentRace, openingCoin == 1 ? Races::Protoss : Races::Terran);
    seen.insert(opponentRace);
  }
  EXPECT_EQ(seen, (std::set<Race>{Races::Terran, Races::Protoss}));
}

TEST(Module, AgainstTerranAndZergTheRaceIsKept) {
  for (Race race : {Races::Terran, Races::Zerg}) {
    Sim::GameOptions options;
    options.enemyRace = race;
    BotGame bot(options);
    bot.game.start();
    EXPECT_EQ(opponentRace, race);
  }
}

TEST(Module, TheSameSeedRepeatsTheChoices) {
  // The choices are read from globals right after start, so each call reflects only its own game.
  auto choices = [](unsigned seed) {
    Sim::GameOptions options;
    options.seed = seed;
    options.enemyRace = Races::Protoss;
    BotGame bot(options);
    bot.game.start();
    return std::pair(openingCoin, timingVariant);
  };
  EXPECT_EQ(choices(7), choices(7));
}

TEST(Module, DebugTypedTwiceTogglesWithoutReply) {
  BotGame bot;
  bot.game.start();
  auto* module = static_cast<Orvandel*>(bot.game.module());
  EXPECT_FALSE(module->isDebug());
  bot.game.typeText("debug");
  EXPECT_TRUE(module->isDebug());
  bot.game.typeText("debug");
  EXPECT_FALSE(module->isDebug());
  // Toggling debug must print nothing back.
  EXPECT_TRUE(bot.texts(Sim::TextKind::Printf).empty());
}

TEST(Module, RepliesToExpandAndUnknownTextButNotToTypeNames) {
  struct Case {
    const char* typed;
    bool replied;
  };
  const Case cases[] = {
      {"expand", true},
      {"hello there", true},
      {"%s%s%n%x", true},  // typed text is never a format
      {"protoss zealot", false},
      {"PROTOSS DRAGOON", false},
      {"Protoss_Gateway", false},
      {"psionic storm", false},
      {"leg enhancements", false},
  };
  // A fresh bot per case keeps each case's replies apart.
  for (const Case& c : cases) {
    BotGame bot;
    bot.game.start();
    bot.game.typeText(c.typed);
    std::vector<std::string> replies = bot.texts(Sim::TextKind::Printf);
    if (c.replied) {
      ASSERT_EQ(replies.size(), 1u) << c.typed;
      // The reply must contain the typed text literally, including the format-like case.
      EXPECT_EQ(replies[0], std::string("You typed '") + c.typed + "'!");
    } else {
      EXPECT_TRUE(replies.empty()) << c.typed;
    }
  }
}

TEST(Module, TypedTextIsAcceptedEvenInAReplay) {
  Sim::GameOptions options;
  options.replay = true;
  BotGame bot(options);
  bot.game.start();
  // In a replay onSendText still reports the text as handled, yet prints no reply.
  EXPECT_TRUE(bot.game.module()->onSendText("expand"));
  EXPECT_TRUE(bot.texts(Sim::TextKind::Printf).empty());
}

TEST(Module, AReplayRunsStartFramesAndEndWithoutEnemyOrSelf) {
  Sim::GameOptions options;
  options.replay = true;
  BotGame bot(options);
  // A replay has neither a self nor an enemy player, so the race falls back to None.
  ASSERT_EQ(bot.game.self(), nullptr);
  ASSERT_EQ(bot.game.enemy(), nullptr);
  bot.game.start();
  EXPECT_EQ(opponentRace, Races::None);
  EXPECT_EQ(bot.texts(Sim::TextKind::SendText).size(), 1u) << "the timing is still announced";
  auto* module = static_cast<Orvandel*>(bot.game.module());
  // Without a self player the module never reaches its started state, but frames and events must
  // still be survived.
  EXPECT_FALSE(module->isStarted());
  bot.game.step(50);
  // selfPlayer still yields a player whose unit can be killed, so a destroy event reaches the bot
  // during the replay.
  bot.game.kill(*bot.game.selfPlayer()->getUnits().begin());
  bot.game.step(2);
  bot.game.end();
  // The log holds only the end line with the win flag as 0.
  EXPECT_EQ(bot.moduleLog(), "onEnd(0)\n");
}

TEST(Module, UnitCallbacksBeforeTheStartAreIgnoredAndTheGameThenPlays) {
  // A host may tell of units before it calls onStart, when no component exists yet.
  BotGame bot;
  Unit* probe = testing_support::firstOfType(bot.game.self(), UnitTypes::Protoss_Probe);
  ASSERT_NE(probe, nullptr);
  AIModule& module = *bot.game.module();
  module.onUnitCreate(probe);
  module.onUnitShow(probe);
  module.onUnitMorph(probe);
  module.onUnitRenegade(probe);
  module.onUnitHide(probe);
  module.onUnitDestroy(probe);
  // The early callbacks neither start the module nor print a failure message.
  EXPECT_FALSE(static_cast<Orvandel&>(module).isStarted());
  EXPECT_TRUE(bot.texts(Sim::TextKind::Printf).empty()) << "nothing failed";

  bot.game.start();
  bot.game.step(50);
  EXPECT_TRUE(static_cast<Orvandel&>(module).isStarted());
  // A nonzero command mark after fifty frames shows the bot issued commands.
  EXPECT_GT(testing_support::commandMark(bot.game), 0u) << "the bot plays";
  EXPECT_TRUE(bot.texts(Sim::TextKind::Printf).empty());
}

TEST(Module, EndAppendsTheWinFlagToTheModuleLog) {
  BotGame bot;
  bot.game.start();
  bot.game.step(10);
  // Calling onEnd twice must append two lines rather than overwrite the log.
  bot.game.module()->onEnd(true);
  bot.game.module()->onEnd(false);
  EXPECT_EQ(bot.moduleLog(), "onEnd(1)\nonEnd(0)\n");
}

TEST(Module, LibraryExportKeepsTheGame) {
  TempDirectory directory;
  Sim::SimGame game(testing_support::openMapWithTwoStarts());
  AIModule* module = newAIModule(&game);
  ASSERT_NE(module, nullptr);
  EXPECT_NE(dynamic_cast<Orvandel*>(module), nullptr);
  // Creating the module records the passed game as theGame; the caller owns the returned module
  // and deletes it.
  EXPECT_EQ(theGame, &game);
  delete module;
}

TEST(Module, AnExceptionInACallbackStaysInTheBotWhichSaysSoOnceAndDoesNothingMore) {
  struct Case {
    const char* callback;
    // Plays up to the failure; the host is armed where the callback comes next.
    std::function<void(Sim::SimGame&, FailingHost&)> fail;
  };
  const auto startAndPlay = [](Sim::SimGame& game) {
    game.start();
    game.step(100);
  };
  // In every case the host is armed just before the callback under test, so that callback's
  // isReplay call is the one that throws.
  const Case cases[] = {
      {"onStart", [](Sim::SimGame& game, FailingHost& host) {
         host.armed = true;
         game.start();
       }},
      {"onFrame", [&](Sim::SimGame& game, FailingHost& host) {
         startAndPlay(game);
         host.armed = true;
         game.step();
       }},
      {"onSendText", [&](Sim::SimGame& game, FailingHost& host) {
         startAndPlay(game);
         host.armed = true;
         game.typeText("expand");
       }},
      {"onUnitDestroy", [&](Sim::SimGame& game, FailingHost& host) {
         startAndPlay(game);
         game.kill(testing_support::firstOfType(game.self(), UnitTypes::Protoss_Probe));
         host.armed = true;
         // The kill is queued first, so the armed call is made by onUnitDestroy, not by onFrame.
         game.step();  // its events come before its frame
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.callback);
    BotGame bot;
    FailingHost host(bot.game);
    // The bot's host calls go through theGame, so redirecting it makes them reach FailingHost.
    theGame = &host;
    c.fail(bot.game, host);
    // A cleared flag proves the armed call was actually made.
    EXPECT_FALSE(host.armed);
    const std::size_t mark = testing_support::commandMark(bot.game);
    // Only a failure in onStart leaves the command mark at zero; every other case had been
    // playing.
    EXPECT_EQ(mark == 0, std::string(c.callback) == "onStart") << "the bot was playing";
    bot.game.step(300);
    bot.game.typeText("expand");
    // Further frames and typed text must add no command after the failure.
    EXPECT_EQ(testing_support::commandMark(bot.game), mark) << "no command after the failure";
    // Exactly one message names the failed callback and the exception text.
    EXPECT_EQ(bot.texts(Sim::TextKind::Printf),
              std::vector<std::string>{std::string("Orvandel stopped in ") + c.callback +
                                       ": the host failed. It does nothing more in this game."});
    // Restored before the next case so later code does not use a host that is about to be
    // destroyed.
    theGame = &bot.game;
  }
}
