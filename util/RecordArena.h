#pragma once

#include <cstddef>

#include "util/CreationOrderArena.h"

// The bot's own records that containers order by address (the managers as bidders, own bases,
// construction jobs) are made in one creation-order arena (CreationOrderArena.h): their
// addresses follow the order in which the bot made them, whatever the general heap held
// before, so a game orders them alike whether its terrain was analysed or loaded. Freed
// memory is reused only once every record is gone (the arena then starts at its bottom again).

// A block for a record of `bytes` bytes, above every block made before (from the heap, and
// said on the host's screen, when the arena has no room).
void* allocateRecord(std::size_t bytes);
// Gives back a block of allocateRecord with the size it was asked for.
void freeRecord(void* block, std::size_t bytes) noexcept;
// Records made and not yet freed.
std::size_t liveRecords();
// The arena itself, for its figures.
const CreationOrderArena& recordArena();

// The allocator of a container whose elements are such records (the nodes of a std::list).
template <class T>
struct RecordAllocator {
  using value_type = T;

  RecordAllocator() = default;
  template <class U>
  RecordAllocator(const RecordAllocator<U>&) noexcept {}

  T* allocate(std::size_t count) { return static_cast<T*>(allocateRecord(count * sizeof(T))); }
  void deallocate(T* block, std::size_t count) noexcept { freeRecord(block, count * sizeof(T)); }

  template <class U>
  bool operator==(const RecordAllocator<U>&) const noexcept {
    return true;
  }
};
