#include "util/CreationOrderArena.h"

#include <sys/mman.h>

#include <cassert>
#include <cstdint>
#include <new>

#include <sanitizer/asan_interface.h>

namespace {

constexpr std::size_t kAlignment = alignof(std::max_align_t);
std::size_t roundUp(std::size_t bytes) { return (bytes + kAlignment - 1) / kAlignment * kAlignment; }

}  // namespace

CreationOrderArena::CreationOrderArena(std::size_t reservedBytes) : reservedBytes_(roundUp(reservedBytes)) {
  void* range = mmap(nullptr, reservedBytes_, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (range == MAP_FAILED) throw std::bad_alloc();
  base_ = static_cast<char*>(range);
}

CreationOrderArena::~CreationOrderArena() {
  ASAN_UNPOISON_MEMORY_REGION(base_, usedBytes_);
  munmap(base_, reservedBytes_);
}

void* CreationOrderArena::allocate(std::size_t bytes) {
  // Tested before rounding up, which could wrap around; the room left is a multiple of the
  // alignment, so the rounded size still fits.
  if (bytes > reservedBytes_ - usedBytes_) throw std::bad_alloc();
  const std::size_t size = roundUp(bytes == 0 ? 1 : bytes);
  if (size > reservedBytes_ - usedBytes_) throw std::bad_alloc();
  char* block = base_ + usedBytes_;
  usedBytes_ += size;
  ++liveBlocks_;
  ASAN_UNPOISON_MEMORY_REGION(block, size);
  return block;
}

void CreationOrderArena::deallocate(void* block, std::size_t bytes) noexcept {
  if (block == nullptr) return;
  assert(owns(block));
  assert(liveBlocks_ > 0);
  --liveBlocks_;
  // Stale pointers into a freed block are caught under AddressSanitizer.
  ASAN_POISON_MEMORY_REGION(block, roundUp(bytes == 0 ? 1 : bytes));
  (void)bytes;
}

bool CreationOrderArena::rewind() noexcept {
  if (liveBlocks_ != 0) return false;
  ASAN_POISON_MEMORY_REGION(base_, usedBytes_);
  usedBytes_ = 0;
  return true;
}

bool CreationOrderArena::owns(const void* p) const {
  const auto address = reinterpret_cast<std::uintptr_t>(p);
  const auto base = reinterpret_cast<std::uintptr_t>(base_);
  return address >= base && address < base + usedBytes_;
}
