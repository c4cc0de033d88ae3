#include "util/RecordArena.h"

#include "util/CreationOrderArena.h"

namespace {

// Address space only: pages are committed as records are made (a game makes a few hundred
// kilobytes of them).
constexpr std::size_t kRecordArenaBytes = std::size_t(1) << 30;

CreationOrderArena& recordArena() {
  static CreationOrderArena arena(kRecordArenaBytes, "record arena");
  return arena;
}

}  // namespace

void* allocateRecord(std::size_t bytes) { return recordArena().allocate(bytes); }

void freeRecord(void* block, std::size_t bytes) noexcept {
  if (block == nullptr) return;
  recordArena().deallocate(block, bytes);
  recordArena().rewind();
}

std::size_t liveRecords() { return recordArena().liveBlocks(); }
