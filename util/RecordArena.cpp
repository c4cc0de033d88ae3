#include "util/RecordArena.h"

namespace {

// Address space for the records; pages are committed only when used. Records are reused only
// once all are freed, so a game's need grows with its length: about 1 kB every 1000 frames
// (20 kB at most over 24,000 frames on the real maps, 55 kB in a game of 60,000 frames, in a
// 64-bit build). A game that fills the range goes on with records from the heap.
constexpr std::size_t kRecordArenaBytes = std::size_t(1) << 20;

CreationOrderArena& arena() {
  static CreationOrderArena records(kRecordArenaBytes, "record arena");
  return records;
}

}  // namespace

void* allocateRecord(std::size_t bytes) { return arena().allocate(bytes); }

void freeRecord(void* block, std::size_t bytes) noexcept {
  if (block == nullptr) return;
  arena().deallocate(block, bytes);
  arena().rewind();
}

std::size_t liveRecords() { return arena().liveBlocks(); }

const CreationOrderArena& recordArena() { return arena(); }
