#pragma once

#include <cassert>
#include <map>
#include <utility>
#include <vector>

// A binary heap of (key, value) entries in a vector that also knows the slot of every key, so
// that the value of any key can be changed, or the key removed, in O(log n) swaps.
//
// A max-heap (the default) keeps the largest value on top, a min-heap the smallest. Every key
// occurs at most once. Entries with equal values never swap, so of two equal values the one
// that was on top stays there. Keys need only the ordering of std::map.
template <class Key, class Value>
class IndexedHeap {
public:
  using Entry = std::pair<Key, Value>;

  IndexedHeap() = default;
  explicit IndexedHeap(bool minHeap) : isMinHeap(minHeap) {}

  // Adds the entry; a key already present keeps its value and slot.
  void push(const Key& key, const Value& value) {
    if (index.find(key) != index.end()) {
      return;
    }
    entries.emplace_back(key, value);
    const int slot = lastSlot();
    index[key] = slot;
    siftUp(slot);
    assert(index.size() == entries.size());
  }

  // Removes the top entry; nothing when empty.
  void pop() {
    if (entries.empty()) {
      return;
    }
    index.erase(entries.front().first);
    entries.front() = std::move(entries.back());
    entries.pop_back();
    if (!entries.empty()) {
      index[entries.front().first] = 0;
      siftDown(0);
    }
    assert(index.size() == entries.size());
  }

  // The best entry. Only valid when the heap is not empty.
  const Entry& top() const {
    assert(!entries.empty());
    return entries.front();
  }

  // Gives the key this value, inserting it when absent, and restores the order. Always true.
  bool set(const Key& key, const Value& value) {
    auto it = index.find(key);
    if (it == index.end()) {
      push(key, value);
      return true;
    }
    entries[it->second].second = value;
    siftDown(siftUp(it->second));
    assert(index.size() == entries.size());
    return true;
  }

  // The value of a key. Only valid for a key that is present (see contains).
  const Value& get(const Key& key) const {
    auto it = index.find(key);
    assert(it != index.end());
    return entries[it->second].second;
  }

  bool contains(const Key& key) const { return index.find(key) != index.end(); }

  // Removes the key; false when it is absent.
  bool erase(const Key& key) {
    auto it = index.find(key);
    if (it == index.end()) {
      return false;
    }
    if (entries.size() == 1) {
      clear();
      return true;
    }
    const int slot = it->second;
    index.erase(it);
    const int last = lastSlot();
    if (slot != last) {
      entries[slot] = std::move(entries[last]);
      index[entries[slot].first] = slot;
    }
    entries.pop_back();
    if (slot != last) {
      siftDown(siftUp(slot));
    }
    assert(index.size() == entries.size());
    return true;
  }

  void clear() {
    entries.clear();
    index.clear();
  }

  bool empty() const { return entries.empty(); }
  int size() const { return static_cast<int>(entries.size()); }

private:
  // True when value a belongs above value b; equal values are not better than each other.
  bool better(const Value& a, const Value& b) const { return isMinHeap ? b > a : a > b; }

  int lastSlot() const { return static_cast<int>(entries.size()) - 1; }

  // Swaps two slots and records both keys' new slots.
  void swapSlots(int a, int b) {
    std::swap(entries[a], entries[b]);
    index[entries[a].first] = a;
    index[entries[b].first] = b;
  }

  // Moves the entry at slot i up while it is better than its parent. Returns its final slot,
  // or -1 for a slot outside the heap.
  int siftUp(int i) {
    if (i < 0 || i > lastSlot()) {
      return -1;
    }
    while (i > 0) {
      const int parent = (i - 1) / 2;
      if (!better(entries[i].second, entries[parent].second)) {
        break;
      }
      swapSlots(i, parent);
      i = parent;
    }
    index[entries[i].first] = i;
    return i;
  }

  // Moves the entry at slot i down while its better child is better than it. Returns its
  // final slot, or -1 for a slot outside the heap.
  int siftDown(int i) {
    const int last = lastSlot();
    if (i < 0 || i > last) {
      return -1;
    }
    for (;;) {
      const int left = 2 * i + 1;
      const int right = left + 1;
      if (left > last) {
        break;
      }
      int child = left;
      if (right <= last && better(entries[right].second, entries[left].second)) {
        child = right;
      }
      if (!better(entries[child].second, entries[i].second)) {
        break;
      }
      swapSlots(i, child);
      i = child;
    }
    index[entries[i].first] = i;
    return i;
  }

  std::vector<Entry> entries;
  std::map<Key, int> index;
  bool isMinHeap = false;
};
