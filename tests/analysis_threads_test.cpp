/*
 * Tests the analysis's thread limit, forEachInParallel and BackgroundWork. Each case sets its
 * limit through a ThreadLimit, whose destructor puts the default back for the tests that follow.
 * forEachInParallel must call its body exactly once per index and pass on a thrown exception only
 * after every call has run. BackgroundWork must run on the spot with one thread and elsewhere with
 * more.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "terrain/AnalysisThreads.h"

using namespace ZEMT;

namespace {

// Sets the analysis's thread limit for the test and restores the machine's default after.
class ThreadLimit {
public:
  explicit ThreadLimit(unsigned threads) { limitAnalysisThreads(threads); }
  ~ThreadLimit() { limitAnalysisThreads(0); }
};

}  // namespace

TEST(AnalysisThreads, AreAtLeastOneAtMostTheLimitAndFollowTheLimitSet) {
  EXPECT_GE(analysisThreads(), 1u);
  EXPECT_LE(analysisThreads(), kMaxAnalysisThreads);
  {
    const ThreadLimit limit(2);
    EXPECT_EQ(analysisThreads(), 2u);
  }
  {
    const ThreadLimit limit(99);
    // A limit of 99 is more than kMaxAnalysisThreads and is clamped to it.
    EXPECT_EQ(analysisThreads(), kMaxAnalysisThreads);
  }
}

TEST(ForEachInParallel, CallsTheBodyOnceForEveryIndexWithAnyNumberOfThreads) {
  for (unsigned threads : {1u, 2u, 4u}) {
    const ThreadLimit limit(threads);
    // Zero means the body is never called; 1000 indexes are far more than any thread count here.
    for (std::size_t count : {std::size_t(0), std::size_t(1), std::size_t(3), std::size_t(1000)}) {
      // Atomic counters, since calls may come from several threads; an index called twice would
      // read 2.
      std::vector<std::atomic<int>> calls(count);
      forEachInParallel(count, [&](std::size_t i) { ++calls[i]; }, threads);
      for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(calls[i].load(), 1) << threads << " threads, index " << i;
    }
  }
}

TEST(ForEachInParallel, ThrowsWhatACallThrewAfterTheOtherCallsHaveRun) {
  for (unsigned threads : {1u, 4u}) {
    const ThreadLimit limit(threads);
    std::atomic<int> calls{0};
    EXPECT_THROW(forEachInParallel(50,
                                   [&](std::size_t i) {
                                     ++calls;
                                     if (i == 7) throw std::runtime_error("seven");
                                   },
                                   threads),
                 std::runtime_error);
    // All 50 calls ran although index 7 threw, with one thread and with four.
    EXPECT_EQ(calls.load(), 50) << threads;
  }
}

TEST(BackgroundWork, WithOneThreadRunsOnTheSpotAndOtherwiseOnAnotherThread) {
  {
    const ThreadLimit limit(1);
    std::thread::id ranOn;
    BackgroundWork work([&] { ranOn = std::this_thread::get_id(); });
    // With one thread the work is done before the constructor returns.
    EXPECT_EQ(ranOn, std::this_thread::get_id()) << "already done by the constructor";
    work.join();
  }
  {
    const ThreadLimit limit(2);
    std::thread::id ranOn;
    BackgroundWork work([&] { ranOn = std::this_thread::get_id(); });
    work.join();
    EXPECT_NE(ranOn, std::this_thread::get_id());
  }
}

TEST(BackgroundWork, JoinThrowsWhatTheWorkThrewAndTheDestructorWaitsQuietly) {
  for (unsigned threads : {1u, 2u}) {
    const ThreadLimit limit(threads);
    BackgroundWork failing([] { throw std::runtime_error("failed"); });
    // join rethrows the work's exception on the joining thread.
    EXPECT_THROW(failing.join(), std::runtime_error);
    std::atomic<bool> done{false};
    {
      BackgroundWork unjoined([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        done = true;
      });
    }
    // The destructor of the unjoined work waited for its 20 ms sleep, so done is already set.
    EXPECT_TRUE(done.load()) << threads;
    { BackgroundWork unjoinedFailure([] { throw std::runtime_error("not asked for"); }); }
  }
}
