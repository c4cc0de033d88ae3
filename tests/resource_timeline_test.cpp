// The planner's resource timeline: reservations by frame and the test whether one more price
// fits at a frame, with the resources in hand and the income per frame.

#include <gtest/gtest.h>

#include "managers/ResourceTimeline.h"

namespace {

// Every balance in these tests is taken at this frame, and case frames are offsets from it.
constexpr int kNow = 1000;

// Income defaults to zero, so unless a case says otherwise the resources stay flat over time.
ResourceBalance inHand(double minerals, double gas, double mineralsPerFrame = 0.0,
                       double gasPerFrame = 0.0) {
  return {kNow, minerals, gas, mineralsPerFrame, gasPerFrame};
}

// Holds the arguments of one reserve() call.
struct Reservation {
  int frame, minerals, gas;
};

}  // namespace

TEST(ResourceTimeline, APriceFitsOnlyWhereNoReservedFrameGoesShort) {
  struct Case {
    const char* what;
    ResourceBalance balance;
    std::vector<Reservation> reserved;
    int frame, minerals, gas;
    bool affordable;
  };
  const Case cases[] = {
      {"an empty timeline and enough in hand", inHand(100, 0), {}, kNow, 100, 0, true},
      {"one mineral short", inHand(99, 0), {}, kNow, 100, 0, false},
      // 100 - 100 - 150 + 0.5 * 200 = -50 at the reserved frame.
      {"an earlier task's reservation later on", inHand(100, 0, 0.5), {{kNow + 200, 150, 0}},
       kNow, 100, 0, false},
      {"the same without that reservation", inHand(100, 0, 0.5), {}, kNow, 100, 0, true},
      // Income until the frame of the price pays for it.
      {"income by a later frame", inHand(0, 0, 0.5), {}, kNow + 264, 100, 0, true},
      {"no income by the frame", inHand(0, 0, 0.5), {}, kNow, 100, 0, false},
      // Short at the earlier reservation (50 - 100 + 10), though income covers both later.
      {"a shortage before the frame refuses it", inHand(50, 0, 1.0), {{kNow + 10, 100, 0}},
       kNow + 300, 10, 0, false},
      {"short gas does not refuse a price without gas", inHand(100, 0), {{kNow, 0, 100}},
       kNow, 100, 0, true},
      {"short minerals do not refuse a price without minerals", inHand(0, 100),
       {{kNow, 100, 0}}, kNow, 0, 100, true},
      {"short gas refuses a price with gas", inHand(100, 50), {}, kNow, 50, 75, false},
      {"a reservation at the same frame adds up", inHand(200, 0), {{kNow + 5, 150, 0}},
       kNow + 5, 100, 0, false},
      {"a reservation after the frame also counts", inHand(200, 0), {{kNow + 500, 150, 0}},
       kNow, 100, 0, false},
      {"income covers a later reservation", inHand(200, 0, 0.5), {{kNow + 500, 150, 0}},
       kNow, 100, 0, true},
      {"a zero price always fits", inHand(-100, -100), {{kNow, 100, 100}}, kNow, 0, 0, true},
  };
  // Each case starts from a fresh timeline. Its entries are copied before the check, so the test
  // can confirm that isAffordableAt changes nothing.
  for (const Case& c : cases) {
    ResourceTimeline timeline;
    for (const Reservation& r : c.reserved) timeline.reserve(r.frame, r.minerals, r.gas);
    const ResourceTimeline::Entries before = timeline.entries();
    EXPECT_EQ(timeline.isAffordableAt(c.frame, c.minerals, c.gas, c.balance), c.affordable)
        << c.what;
    EXPECT_EQ(timeline.entries(), before) << c.what << ": the test leaves the timeline alone";
  }
}

// Reservations at one frame are summed into a single entry. A zero reservation still gets its own
// entry.
TEST(ResourceTimeline, ReservationsAtOneFrameAddUpAndClearEmptiesIt) {
  ResourceTimeline timeline;
  timeline.reserve(kNow, 100, 0);
  timeline.reserve(kNow, 50, 25);
  timeline.reserve(kNow + 1, 0, 0);
  const ResourceTimeline::Entries expected{{kNow, {150, 25}}, {kNow + 1, {0, 0}}};
  EXPECT_EQ(timeline.entries(), expected);
  timeline.clear();
  EXPECT_TRUE(timeline.entries().empty());
}
