/*
 * Hands out blocks by moving usedBytes_ up through one reserved range, or takes them from the heap
 * when the range is missing or full. Blocks of both kinds are counted in liveBlocks_, so rewind
 * and retire can tell when nothing is in use. deallocate tells the two kinds apart by address; a
 * block of the range is poisoned, not freed. The range goes back to the system only through
 * releaseRange, from the destructor or when a retired arena's last block is given back.
 */
#include "util/CreationOrderArena.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstdio>
#include <new>

#include "host/Game.h"
#include "util/Platform.h"
#include "util/TheGame.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace {

constexpr std::size_t kAlignment = alignof(std::max_align_t);
// Rounds up to a multiple of the alignment: with an alignment of 16, 1 byte becomes 16 and 17
// becomes 32.
std::size_t roundUp(std::size_t bytes) { return (bytes + kAlignment - 1) / kAlignment * kAlignment; }
// Rounds up, so 1025 bytes are shown as 2 kB.
std::size_t kilobytes(std::size_t bytes) { return bytes / 1024 + (bytes % 1024 != 0 ? 1 : 0); }

// Under AddressSanitizer, stale pointers into freed blocks are caught.
void poison([[maybe_unused]] const void* block, [[maybe_unused]] std::size_t bytes) {
#if defined(__SANITIZE_ADDRESS__)
  if (bytes != 0) __asan_poison_memory_region(block, bytes);
#endif
}

void unpoison([[maybe_unused]] const void* block, [[maybe_unused]] std::size_t bytes) {
#if defined(__SANITIZE_ADDRESS__)
  if (bytes != 0) __asan_unpoison_memory_region(block, bytes);
#endif
}

}  // namespace

void CreationOrderArena::tellOnScreen(const char* line) {
  if (theGame != nullptr) theGame->printf("%s", line);
}

CreationOrderArena::CreationOrderArena(std::size_t reservedBytes, const char* name, Teller tell)
    : name_(name), tell_(tell), askedBytes_(reservedBytes) {
  // A size that cannot be rounded up is one the system could not give either.
  if (reservedBytes > SIZE_MAX - kAlignment) return;
  const std::size_t rounded = roundUp(reservedBytes);
  base_ = static_cast<char*>(Platform::reserveAddressSpace(rounded));
  if (base_ != nullptr) reservedBytes_ = rounded;
}

CreationOrderArena::~CreationOrderArena() { releaseRange(); }

void* CreationOrderArena::allocate(std::size_t bytes) {
  // Tested before rounding up, which could wrap around; the room left is a multiple of the
  // alignment, so `bytes` rounded up still fits.
  const std::size_t room = reservedBytes_ - usedBytes_;
  if (bytes > room || (bytes == 0 && room == 0)) return allocateFromHeap(bytes);
  // A zero-byte request still takes one aligned slot, so every block gets an address of its own.
  const std::size_t size = roundUp(bytes == 0 ? 1 : bytes);
  char* block = base_ + usedBytes_;
  usedBytes_ += size;
  peakBytes_ = std::max(peakBytes_, usedBytes_);
  ++liveBlocks_;
  unpoison(block, size);
  return block;
}

void* CreationOrderArena::allocateFromHeap(std::size_t bytes) {
  // told_ limits the line to one per fill; rewind clears it and retire sets it.
  if (!told_) {
    told_ = true;
    char line[256];
    if (base_ == nullptr) {
      std::snprintf(line, sizeof line,
                    "Cannot reserve %zu kB of address space for the %s: its blocks come from the heap, "
                    "so this game may not repeat.",
                    kilobytes(askedBytes_), name_);
    } else {
      std::snprintf(line, sizeof line,
                    "The %s is full (%zu kB): its blocks come from the heap, so this game may not repeat.",
                    name_, kilobytes(reservedBytes_));
    }
    tell_(line);
  }
  void* block = ::operator new(bytes);
  // Heap blocks count as live too, so rewind and retire wait for them as well as for blocks of the
  // range.
  ++liveBlocks_;
  ++heapBlocks_;
  return block;
}

void CreationOrderArena::deallocate(void* block, std::size_t bytes) noexcept {
  if (block == nullptr) return;
  assert(liveBlocks_ > 0);
  --liveBlocks_;
  if (inRange(block)) {
    assert(owns(block));
    // The size is rounded as allocate rounded it, so the whole slot is poisoned; its bytes are not
    // handed out again before a rewind.
    poison(block, roundUp(bytes == 0 ? 1 : bytes));
  } else {
    ::operator delete(block, bytes);
  }
  // A retired arena gives its range back with its last block, whichever kind that block is.
  if (retired_ && liveBlocks_ == 0) releaseRange();
}

bool CreationOrderArena::rewind() noexcept {
  if (liveBlocks_ != 0) return false;
  poison(base_, usedBytes_);
  usedBytes_ = 0;
  // A new fill: running out again is said again, unless the owner is gone.
  told_ = retired_;
  return true;
}

void CreationOrderArena::retire() noexcept {
  retired_ = true;
  told_ = true;
  if (liveBlocks_ == 0) releaseRange();
}

bool CreationOrderArena::owns(const void* p) const {
  const auto address = reinterpret_cast<std::uintptr_t>(p);
  const auto base = reinterpret_cast<std::uintptr_t>(base_);
  return base_ != nullptr && address >= base && address < base + usedBytes_;
}

bool CreationOrderArena::inRange(const void* p) const {
  const auto address = reinterpret_cast<std::uintptr_t>(p);
  const auto base = reinterpret_cast<std::uintptr_t>(base_);
  // Subtracting before comparing avoids the overflow that base plus reservedBytes_ could cause
  // near the top of the address space.
  return base_ != nullptr && address >= base && address - base < reservedBytes_;
}

void CreationOrderArena::releaseRange() noexcept {
  if (base_ == nullptr) return;
  // Every poisoned byte lies below the peak; memory mapped here later starts clean.
  unpoison(base_, peakBytes_);
  Platform::releaseAddressSpace(base_, reservedBytes_);
  // With both sizes zero, every later allocate finds no room and goes to the heap.
  base_ = nullptr;
  reservedBytes_ = 0;
  usedBytes_ = 0;
}
