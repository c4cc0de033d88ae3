#include <gtest/gtest.h>

#include "module/SpellTargetMemory.h"

namespace {

// A memory as onStart leaves it, advanced into the first frame as onFrame does.
SpellTargetMemory freshMemory() {
  SpellTargetMemory memory;
  memory.clear();
  memory.advance();
  return memory;
}

}  // namespace

TEST(SpellTargetMemory, AClearedMemoryHasNoRecentCast) {
  SpellTargetMemory memory = freshMemory();
  EXPECT_EQ(memory.recentCastCount(), 0);
  EXPECT_FALSE(memory.coversRecently(1000.0, 1000.0));
}

TEST(SpellTargetMemory, APointCountsAsCoveredWhenTheSquaresOverlapByAQuarter) {
  struct Case {
    double x, y;
    bool covered;
  };
  // Against a cast at (1000, 1000): the overlap per axis is 96 less the distance, truncated.
  const Case cases[] = {
      {1000.0, 1000.0, true},   // 96 x 96
      {1040.0, 1000.0, true},   // 56 x 96 = 5376
      {1080.0, 1050.0, false},  // 16 x 46 = 736
      {1048.0, 1048.0, true},   // 48 x 48 = 2304: exactly a quarter
      {1048.5, 1048.0, false},  // 47 (47.5 truncated) x 48 = 2256
      {904.0, 1000.0, false},   // 0 x 96: the squares only touch
      {976.0, 952.0, true},     // 72 x 48, on the other sides
  };
  for (const Case& c : cases) {
    SpellTargetMemory memory = freshMemory();
    memory.record({1000, 1000});
    EXPECT_EQ(memory.coversRecently(c.x, c.y), c.covered) << c.x << "," << c.y;
  }
}

TEST(SpellTargetMemory, ACastCoversOnItsFrameAndTheNinetyFourFramesAfter) {
  SpellTargetMemory memory = freshMemory();
  memory.record({500, 500});
  for (int frame = 1; frame <= 94; ++frame) {
    memory.advance();
    ASSERT_TRUE(memory.coversRecently(500.0, 500.0)) << "frame " << frame << " after the cast";
  }
  memory.advance();
  EXPECT_FALSE(memory.coversRecently(500.0, 500.0)) << "95 frames after the cast";
  EXPECT_EQ(memory.recentCastCount(), 0);
}

TEST(SpellTargetMemory, RecentCastsAreListedOldestFirstAcrossFrames) {
  SpellTargetMemory memory = freshMemory();
  memory.record({100, 100});
  memory.advance();
  memory.record({200, 200});
  memory.record({300, 300});
  ASSERT_EQ(memory.recentCastCount(), 3);
  EXPECT_EQ(memory.recentCast(0), BWAPI::Position(100, 100));
  EXPECT_EQ(memory.recentCast(1), BWAPI::Position(200, 200));
  EXPECT_EQ(memory.recentCast(2), BWAPI::Position(300, 300));
}

// The ring keeps cast counts rather than positions modulo the capacity, so a window with
// exactly the capacity of casts (or more) keeps the newest ones instead of looking empty.
TEST(SpellTargetMemory, AWindowWithMoreCastsThanItHoldsKeepsTheNewest) {
  for (int casts : {SpellTargetMemory::kCastPositions, SpellTargetMemory::kCastPositions + 1,
                    3 * SpellTargetMemory::kCastPositions + 7}) {
    SpellTargetMemory memory = freshMemory();
    for (int i = 0; i < casts; ++i) {
      memory.record({1000 * (i + 1), 64});
      if (i % 5 == 4) memory.advance();
    }
    ASSERT_EQ(memory.recentCastCount(), SpellTargetMemory::kCastPositions) << casts << " casts";
    EXPECT_TRUE(memory.coversRecently(1000.0 * casts, 64.0)) << "the newest cast is held";
    EXPECT_EQ(memory.recentCast(0),
              BWAPI::Position(1000 * (casts - SpellTargetMemory::kCastPositions + 1), 64))
        << "the oldest held is the first not overwritten";
    EXPECT_EQ(memory.coversRecently(1000.0, 64.0), casts == SpellTargetMemory::kCastPositions)
        << "the first cast is overwritten only when more than the capacity were made";
  }
}

TEST(SpellTargetMemory, ClearingForgetsEveryRecentCast) {
  SpellTargetMemory memory = freshMemory();
  memory.record({700, 700});
  memory.advance();
  memory.record({710, 700});
  memory.clear();
  memory.advance();
  EXPECT_EQ(memory.recentCastCount(), 0);
  EXPECT_FALSE(memory.coversRecently(700.0, 700.0));
  memory.record({100, 100});
  EXPECT_EQ(memory.recentCastCount(), 1);
  EXPECT_EQ(memory.recentCast(0), BWAPI::Position(100, 100));
}
