#include "util/RecordArena.h"

namespace {

// Address space for the records; pages are committed only when used. Records are reused only
// once all are freed, so a game's need grows with its length: about 1 kB every 1000 frames
// (20 kB at most over 24,000 frames on the real maps, 55 kB in a game of 60,000 frames, in a
// 64-bit build). A game that fills the range goes on with records from the heap.
constexpr std::size_t kRecordArenaBytes = std::size_t(1) << 20;

// Made on first use and never destroyed: a host may delete the module, and with it the
// records, after this library's static destructors have run (a process that exits while its
// game still holds the module). The range goes back to the system once both have happened:
// the library's teardown retires the arena, and the last record freed releases the range.
union KeptArena {
  CreationOrderArena arena;
  KeptArena() : arena(kRecordArenaBytes, "record arena") {}
  ~KeptArena() {}
};

CreationOrderArena& arena() {
  static KeptArena kept;
  return kept.arena;
}

// The library's teardown: when the process ends or the library is unloaded.
struct RetiredAtTeardown {
  ~RetiredAtTeardown() { arena().retire(); }
} retiredAtTeardown;

}  // namespace

void* allocateRecord(std::size_t bytes) { return arena().allocate(bytes); }

void freeRecord(void* block, std::size_t bytes) noexcept {
  if (block == nullptr) return;
  arena().deallocate(block, bytes);
  arena().rewind();
}

std::size_t liveRecords() { return arena().liveBlocks(); }

const CreationOrderArena& recordArena() { return arena(); }
