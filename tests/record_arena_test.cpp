// The bot's records that containers order by address follow their creation order, whatever
// the heap held before they were made; the arena holds a long game's records with room to
// spare and outlives the library's teardown while records live.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "arbitrator/BidEngine.h"
#include "host/BWAPI.h"
#include "module/Library.h"
#include "opponents/AttackTiming.h"
#include "opponents/ScriptedOpponent.h"
#include "play/PlaySystem.h"
#include "sim/SimGame.h"
#include "support/TestGame.h"
#include "util/RecordArena.h"

namespace {

struct Bidder : Arbitrator::UnitController {
  void onOffer(std::set<BWAPI::Unit*>) override {}
  void onRevoke(BWAPI::Unit*, double) override {}
  std::string getName() const override { return "Bidder"; }
  void update() override {}
};

// Blocks of the general heap, every other one freed: holes that a later allocation may fill
// below earlier ones.
struct HeapHoles {
  std::vector<std::unique_ptr<char[]>> blocks;
  explicit HeapHoles(int count) {
    for (int i = 0; i < count; ++i) blocks.emplace_back(new char[std::size_t(64 + 48 * (i % 7))]);
    for (std::size_t i = 0; i < blocks.size(); i += 2) blocks[i].reset();
  }
};

template <class Pointers>
bool risesInCreationOrder(const Pointers& made) {
  for (std::size_t i = 1; i < made.size(); ++i)
    if (!(made[i - 1] < made[i])) return false;
  return true;
}

// The game of the host that the process still holds when it exits, and the bot's library,
// which it never gives back.
Sim::SimGame* heldGame = nullptr;
PlaySystem::Library* heldLibrary = nullptr;

// Loads the bot's library as a host does, plays a few hundred frames and exits with the game
// still held: the host deletes it, and with it the module and its controllers, only after the
// library's static destructors have run (their handlers were registered after this one).
[[noreturn]] void exitWhileTheHostHoldsTheModule(const std::filesystem::path& directory) {
  std::atexit([] { delete heldGame; });
  heldLibrary = new PlaySystem::Library;
  std::string reason;
  if (!heldLibrary->load(ORVANDEL_BOT_LIBRARY, reason)) std::_Exit(2);
  auto newModule = reinterpret_cast<BWAPI::NewAIModuleFunction>(heldLibrary->function(BWAPI::kNewAIModuleSymbol));
  if (newModule == nullptr) std::_Exit(3);
  Sim::GameOptions options;
  options.workDir = directory.string();
  heldGame = new Sim::SimGame(testing_support::openMapWithTwoStarts(), options);
  heldGame->setModule(newModule(heldGame));
  heldGame->start();
  heldGame->step(300);
  std::exit(0);
}

}  // namespace

TEST(RecordArena, ControllersMadeAmongHeapHolesLieInCreationOrder) {
  std::vector<std::unique_ptr<Bidder>> bidders;
  std::vector<const Bidder*> made;
  for (int round = 0; round < 20; ++round) {
    const HeapHoles holes(50);
    bidders.push_back(std::make_unique<Bidder>());
    made.push_back(bidders.back().get());
  }
  EXPECT_TRUE(risesInCreationOrder(made));
}

TEST(RecordArena, ListNodesLieInCreationOrderAndTheArenaStartsAgainOnceAllAreGone) {
  const std::size_t before = liveRecords();
  std::vector<const int*> made;
  {
    std::list<int, RecordAllocator<int>> records;
    for (int i = 0; i < 20; ++i) {
      const HeapHoles holes(50);
      made.push_back(&records.emplace_back(i));
      if (i % 3 == 2) records.pop_front();  // freed, not reused while others live
    }
    EXPECT_TRUE(risesInCreationOrder(made));
    EXPECT_EQ(liveRecords(), before + records.size());
  }
  EXPECT_EQ(liveRecords(), before);
  if (before == 0) {
    std::list<int, RecordAllocator<int>> again{1};
    EXPECT_EQ(&again.front(), made.front()) << "the arena started at its bottom again";
  }
}

// A long game with many units on both sides: its records need about 19 kB in a 64-bit build, as
// much as the longest games on the real maps need (16 to 19 kB for those with the most units);
// they grow by about 1 kB every 1000 frames. Played to its end or 24,000 frames, whichever
// comes first: who wins and when moves with every change of the host, and the bot's random
// choices come from the C library's rand(), whose sequence for a seed differs on Windows.
TEST(RecordArena, TheLongGameWithTheLargestNeedFillsAtMostATenthOfTheArena) {
  const testing_support::TempDirectory directory;
  Sim::GameOptions options;
  options.enemyRace = BWAPI::Races::Protoss;
  options.seed = 2;
  options.workDir = directory.path().string();
  Sim::SimGame game(Sim::MapData::read(testing_support::realMap("empire-of-the-sun.map")), options);
  game.setModule(newAIModule(&game));
  game.setEnemyModule(
      Sim::ScriptedOpponent::forRace(options.enemyRace, &game, Sim::AttackTiming::forSeed(options.seed)).release());
  game.start();
  while (!game.ended() && game.getFrameCount() < 23999) game.step();
  EXPECT_GT(recordArena().peakBytes(), 10u << 10) << "the records of a long game";
  EXPECT_LE(recordArena().peakBytes() * 10, recordArena().reservedBytes());
  EXPECT_EQ(recordArena().heapBlocks(), 0u);
}

// Deleting the module after the library's teardown neither frees into nor reads memory given
// back to the system: the arena keeps its range until the last record is freed.
TEST(RecordArenaDeathTest, AModuleDeletedAfterTheLibrarysTeardownFreesItsRecordsIntoLiveMemory) {
  const testing_support::TempDirectory directory;
  EXPECT_EXIT(exitWhileTheHostHoldsTheModule(directory.path()), ::testing::ExitedWithCode(0), "");
}
