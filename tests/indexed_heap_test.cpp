/*
 * Checks IndexedHeap, a priority queue whose entries are found by key, through push, set, erase,
 * pop, top, get, contains and clear. Small hand-built heaps trace single sift-up and sift-down
 * moves slot by slot. A parameterised table changes one entry's value and checks the whole pop
 * order, and single tests cover duplicate keys, empty heaps, ties, copies, int extremes and BWAPI
 * position keys. A randomised run compares every step against a std::map holding the same
 * key-to-value pairs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "host/Position.h"
#include "host/TilePosition.h"
#include "util/IndexedHeap.h"

namespace {

// Pops everything and returns the values in the order they came out.
template <class Key, class Value>
std::vector<Value> drain(IndexedHeap<Key, Value> heap) {
  // The heap parameter is taken by value, so popping here empties only this copy and the caller's
  // heap keeps all its entries.
  std::vector<Value> values;
  while (!heap.empty()) {
    values.push_back(heap.top().second);
    heap.pop();
  }
  return values;
}

// Like drain, but collects keys, so a test can tell which entry came out when values tie or when
// the value itself is what changed.
template <class Key, class Value>
std::vector<Key> drainKeys(IndexedHeap<Key, Value> heap) {
  std::vector<Key> keys;
  while (!heap.empty()) {
    keys.push_back(heap.top().first);
    heap.pop();
  }
  return keys;
}

using Heap = IndexedHeap<std::string, int>;

// Table rows print as their names in test output.
template <class Case>
  requires requires(const Case& c) { c.name; }
// GoogleTest picks up this PrintTo overload for parameter values; the requires-clause limits it to
// types with a name member, such as SetCase, so other types keep the default printer.
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

// Pushes in the given order into a default-built heap, which pops largest first; the slot layouts
// traced in the tests below depend on that order.
Heap maxHeapOf(const std::vector<std::pair<std::string, int>>& entries) {
  Heap heap;
  for (const auto& [key, value] : entries) {
    heap.push(key, value);
  }
  return heap;
}

TEST(IndexedHeap, MaxHeapGivesLargestOnTopAndNextAfterErasingIt) {
  Heap heap = maxHeapOf({{"a", 10}, {"b", 80}, {"c", 50}});
  EXPECT_EQ(heap.top(), (std::pair<std::string, int>("b", 80)));
  EXPECT_TRUE(heap.erase("b"));
  EXPECT_EQ(heap.top(), (std::pair<std::string, int>("c", 50)));
  EXPECT_EQ(heap.size(), 2);
}

TEST(IndexedHeap, MinHeapPopsSmallestFirst) {
  IndexedHeap<std::string, int> heap(true);
  heap.push("x", 7);
  heap.push("y", 3);
  heap.push("z", 9);
  EXPECT_EQ(drain(heap), (std::vector<int>{3, 7, 9}));
}

TEST(IndexedHeap, ErasingADeepEntryMovesABetterReplacementUp) {
  // Pushed in this order nothing moves: slots hold 100 | 50 90 | 10 20 80 85. Erasing 10
  // (slot 3) brings 85, which is better than the hole's parent 50.
  Heap heap = maxHeapOf(
      {{"a", 100}, {"b", 50}, {"c", 90}, {"d", 10}, {"e", 20}, {"f", 80}, {"g", 85}});
  // The last slot's 85 fills slot 3, beats its parent 50 in slot 1 and swaps with it, giving 100 |
  // 85 90 | 50 20 80; it stops below 100, so the top is unchanged.
  ASSERT_TRUE(heap.erase("d"));
  EXPECT_EQ(heap.top().second, 100);
  EXPECT_EQ(drain(heap), (std::vector<int>{100, 90, 85, 80, 50, 20}));
}

// Pushed in this order nothing moves: 100 | 90 50 | 80 85 40 10. Erasing 90 in slot 1 puts the
// last entry, 10, in the hole; both children 80 and 85 are better, so it swaps with the larger,
// giving 100 | 85 50 | 80 10 40.
TEST(IndexedHeap, ErasingAnEntryWhoseReplacementIsWorseMovesItDown) {
  Heap heap = maxHeapOf(
      {{"a", 100}, {"b", 90}, {"c", 50}, {"d", 80}, {"e", 85}, {"f", 40}, {"g", 10}});
  ASSERT_TRUE(heap.erase("b"));
  EXPECT_EQ(drain(heap), (std::vector<int>{100, 85, 80, 50, 40, 10}));
}

struct SetCase {
  std::string name;
  int newValue;
  std::vector<std::string> keysInPopOrder;
};

class IndexedHeapSet : public testing::TestWithParam<SetCase> {};

TEST_P(IndexedHeapSet, ReordersTheChangedEntry) {
  const SetCase& c = GetParam();
  // Pushed in order the slots are a60 | b50 c40 | d30 e20, so b sits in slot 1 with d and e as
  // children and a change can move it up to the top or down to a leaf.
  Heap heap = maxHeapOf({{"a", 60}, {"b", 50}, {"c", 40}, {"d", 30}, {"e", 20}});
  EXPECT_TRUE(heap.set("b", c.newValue));
  EXPECT_EQ(heap.get("b"), c.newValue);
  EXPECT_EQ(drainKeys(heap), c.keysInPopOrder);
}

// With 10, b sinks below d 30 and e 20 and pops last; with 60 it only ties a, and the expected
// order shows a tie does not lift it past the entry already on top.
INSTANTIATE_TEST_SUITE_P(
    Cases, IndexedHeapSet,
    testing::Values(SetCase{"BetterValueMovesUpToTheTop", 70, {"b", "a", "c", "d", "e"}},
                    SetCase{"WorseValueMovesDown", 10, {"a", "c", "d", "e", "b"}},
                    SetCase{"SameValueStays", 50, {"a", "b", "c", "d", "e"}},
                    SetCase{"TieWithTheTopStaysBelowIt", 60, {"a", "b", "c", "d", "e"}}),
    [](const testing::TestParamInfo<SetCase>& info) { return info.param.name; });

TEST(IndexedHeap, SetOfAnAbsentKeyPushesIt) {
  Heap heap = maxHeapOf({{"a", 5}});
  EXPECT_TRUE(heap.set("b", 9));
  EXPECT_TRUE(heap.contains("b"));
  EXPECT_EQ(heap.top().first, "b");
}

// push never overwrites: b keeps 3 although 99 would have put it on top, so changing a value has
// to go through set.
TEST(IndexedHeap, PushOfAPresentKeyChangesNothingNotEvenTheValue) {
  Heap heap = maxHeapOf({{"a", 5}, {"b", 3}});
  heap.push("b", 99);
  EXPECT_EQ(heap.get("b"), 3);
  EXPECT_EQ(heap.top().first, "a");
  EXPECT_EQ(heap.size(), 2);
}

TEST(IndexedHeap, PopOnEmptyDoesNothingAndEraseOfAbsentKeyIsFalse) {
  Heap heap;
  heap.pop();
  EXPECT_TRUE(heap.empty());
  EXPECT_FALSE(heap.erase("nobody"));
  heap.push("a", 1);
  EXPECT_FALSE(heap.erase("nobody"));
  EXPECT_EQ(heap.size(), 1);
}

TEST(IndexedHeap, EqualValuesKeepTheEntryThatWasOnTop) {
  Heap heap = maxHeapOf({{"first", 5}, {"second", 5}, {"third", 5}});
  EXPECT_EQ(heap.top().first, "first");
  heap.set("first", 5);
  EXPECT_EQ(heap.top().first, "first");
  heap.pop();
  EXPECT_EQ(heap.size(), 2);
  EXPECT_EQ(heap.top().second, 5);
}

// Once the last entry is erased its key must be forgotten, so a later push of the same key is
// taken as new rather than ignored as a duplicate.
TEST(IndexedHeap, ErasingTheOnlyEntryEmptiesTheHeap) {
  Heap heap = maxHeapOf({{"a", 1}});
  EXPECT_TRUE(heap.erase("a"));
  EXPECT_TRUE(heap.empty());
  EXPECT_FALSE(heap.contains("a"));
  heap.push("a", 2);
  EXPECT_EQ(heap.top().second, 2);
}

TEST(IndexedHeap, ClearForgetsEveryKey) {
  Heap heap = maxHeapOf({{"a", 1}, {"b", 2}});
  heap.clear();
  EXPECT_TRUE(heap.empty());
  EXPECT_FALSE(heap.contains("a"));
  heap.push("a", 7);
  EXPECT_EQ(heap.get("a"), 7);
}

// The copy pops 3 and raises a to 10; the original must still drain 3, 2, 1 and the copy 10, 2, so
// neither entries nor key lookup are shared.
TEST(IndexedHeap, ACopyIsIndependentOfTheOriginal) {
  Heap original = maxHeapOf({{"a", 1}, {"b", 2}, {"c", 3}});
  Heap copy = original;
  copy.pop();
  copy.set("a", 10);
  EXPECT_EQ(original.size(), 3);
  EXPECT_EQ(original.get("a"), 1);
  EXPECT_EQ(drain(original), (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(drain(copy), (std::vector<int>{10, 2}));
}

TEST(IndexedHeap, MinHeapHandlesTheExtremesOfInt) {
  IndexedHeap<int, int> heap(true);
  heap.push(1, INT_MAX);
  heap.push(2, INT_MIN);
  heap.push(3, 0);
  EXPECT_EQ(drain(heap), (std::vector<int>{INT_MIN, 0, INT_MAX}));
}

TEST(IndexedHeap, MinHeapWorksOnUnsignedValues) {
  IndexedHeap<int, unsigned> heap(true);
  heap.push(1, 4000000000u);
  heap.push(2, 1u);
  heap.push(3, 70u);
  EXPECT_EQ(drain(heap), (std::vector<unsigned>{1u, 70u, 4000000000u}));
}

TEST(IndexedHeap, TilePositionKeysRunADistanceSearchInPlace) {
  IndexedHeap<BWAPI::TilePosition, int> open(true);
  open.push(BWAPI::TilePosition(3, 4), 50);
  open.push(BWAPI::TilePosition(1, 1), 20);
  open.push(BWAPI::TilePosition(4, 3), 30);
  // A shorter way to (3, 4) is found: its distance is changed, not pushed twice.
  open.set(BWAPI::TilePosition(3, 4), 10);
  EXPECT_EQ(open.size(), 3);
  EXPECT_EQ(drainKeys(open), (std::vector<BWAPI::TilePosition>{
                                 {3, 4}, {1, 1}, {4, 3}}));
}

// (1, 2) and (2, 1) swap the same coordinates and must be two keys, while the second push of (1,
// 2) is a duplicate that leaves its value at 5.
TEST(IndexedHeap, PositionKeysAreToldApartByXThenY) {
  IndexedHeap<BWAPI::Position, int> heap(true);
  heap.push(BWAPI::Position(1, 2), 5);
  heap.push(BWAPI::Position(2, 1), 6);
  heap.push(BWAPI::Position(1, 2), 1);
  EXPECT_EQ(heap.size(), 2);
  EXPECT_EQ(heap.get(BWAPI::Position(1, 2)), 5);
}

// Random operations against a plain map of key -> value, checking after each that the top is
// a best value, and at the end that everything pops in order.
void runAgainstReference(bool isMinHeap, unsigned seed) {
  std::mt19937 random(seed);
  IndexedHeap<int, int> heap(isMinHeap);
  std::map<int, int> reference;
  // Scans the whole reference for the best value; it dereferences begin(), so it is only called
  // while the reference is non-empty.
  auto best = [&]() {
    int bestValue = reference.begin()->second;
    for (const auto& [key, value] : reference) {
      bestValue = isMinHeap ? std::min(bestValue, value) : std::max(bestValue, value);
    }
    return bestValue;
  };
  for (int step = 0; step < 4000; ++step) {
    // Few keys and few values, so that keys repeat and values tie often.
    const int key = static_cast<int>(random() % 40);
    const int value = static_cast<int>(random() % 25) - 12;
    // Equal odds for push, set, erase, pop and, as the default, a lookup. std::map's emplace also
    // leaves an existing value alone, matching push, and operator[] assignment matches set.
    switch (random() % 5) {
      case 0:
        heap.push(key, value);
        reference.emplace(key, value);
        break;
      case 1:
        EXPECT_TRUE(heap.set(key, value));
        reference[key] = value;
        break;
      case 2:
        EXPECT_EQ(heap.erase(key), reference.erase(key) == 1);
        break;
      case 3:
        // Pop is issued even on an empty heap to check it stays a no-op; a non-empty pop only has
        // to yield some key of the reference with its current value, since ties allow any of them.
        if (!reference.empty()) {
          const auto top = heap.top();
          ASSERT_EQ(reference.count(top.first), 1u);
          EXPECT_EQ(reference[top.first], top.second);
          reference.erase(top.first);
        }
        heap.pop();
        break;
      default:
        EXPECT_EQ(heap.contains(key), reference.count(key) == 1);
        if (reference.count(key) == 1) {
          EXPECT_EQ(heap.get(key), reference[key]);
        }
        break;
    }
    // ASSERT in a void helper returns from the helper, so a run stops at its first mismatch
    // instead of piling up follow-on failures.
    ASSERT_EQ(heap.size(), static_cast<int>(reference.size()));
    ASSERT_EQ(heap.empty(), reference.empty());
    if (!reference.empty()) {
      ASSERT_EQ(heap.top().second, best()) << "step " << step;
      ASSERT_EQ(reference.at(heap.top().first), heap.top().second);
    }
  }
  // Values are compared rather than keys because tied values may leave in any key order; the
  // multiset keeps duplicates, and reversing it gives the max-heap's descending order.
  std::multiset<int> expected;
  for (const auto& [key, value] : reference) {
    expected.insert(value);
  }
  std::vector<int> sorted(expected.begin(), expected.end());
  if (!isMinHeap) {
    std::reverse(sorted.begin(), sorted.end());
  }
  EXPECT_EQ(drain(heap), sorted);
}

TEST(IndexedHeap, RandomOperationsOnAMaxHeapMatchAPlainMap) {
  for (unsigned seed = 1; seed <= 5; ++seed) {
    runAgainstReference(false, seed);
  }
}

TEST(IndexedHeap, RandomOperationsOnAMinHeapMatchAPlainMap) {
  for (unsigned seed = 11; seed <= 15; ++seed) {
    runAgainstReference(true, seed);
  }
}

}  // namespace
