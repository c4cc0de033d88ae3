#pragma once

#include <cstddef>

// Memory whose addresses follow creation order: every block lies above the block handed out
// before it. Containers ordered by address therefore iterate the objects in the order they
// were made, and two runs that make the same objects in the same order see them in the same
// order, wherever the general heap would have put them.
//
// The arena reserves one contiguous range of address space when it is made
// (Platform::reserveAddressSpace); pages are committed only when first touched. A freed block
// is not reused until every block is free and the arena is rewound.
//
// The bot lives in the game's process, whose address space is small: when the range cannot
// be reserved, or a block no longer fits in it, the block comes from the general heap
// instead, and the arena says so once (until its next rewind) with its teller: creation order
// no longer holds, so the game may not repeat. deallocate tells heap blocks from its own by
// the range.
class CreationOrderArena {
public:
  // Shows one line to the user.
  using Teller = void (*)(const char* line);
  // The default teller: the host's screen (BWAPI::Game::printf), nothing without a game.
  static void tellOnScreen(const char* line);

  // `name` says what the arena holds ("record arena") in the line shown when blocks come from
  // the heap; it must outlive the arena.
  CreationOrderArena(std::size_t reservedBytes, const char* name, Teller tell = tellOnScreen);
  // Gives the range back; no block of the range may be in use any more.
  ~CreationOrderArena();
  CreationOrderArena(const CreationOrderArena&) = delete;
  CreationOrderArena& operator=(const CreationOrderArena&) = delete;

  // A block of at least `bytes` bytes, aligned for any object, above every earlier block of
  // the range, or from the heap when the range has no room for it (std::bad_alloc only when
  // the heap has none either).
  void* allocate(std::size_t bytes);
  // Gives back a block of this arena, with the size it was asked for.
  void deallocate(void* block, std::size_t bytes) noexcept;
  // When no block is in use, starts again at the bottom of the range and answers true;
  // otherwise changes nothing and answers false.
  bool rewind() noexcept;
  // For an arena whose owner is torn down while some of its blocks may still be in use: the
  // range is given back as soon as no block is in use, at once when none is. Later blocks
  // come from the heap without a word (the game may be gone by then).
  void retire() noexcept;

  // Blocks handed out and not yet given back, from the range or the heap.
  std::size_t liveBlocks() const { return liveBlocks_; }
  // Whether p points into the part of the range handed out since the last rewind.
  bool owns(const void* p) const;
  // The size of the range; 0 when it could not be reserved or has been given back.
  std::size_t reservedBytes() const { return reservedBytes_; }
  // The most bytes of the range handed out between two rewinds since the arena was made.
  std::size_t peakBytes() const { return peakBytes_; }
  // Blocks that came from the heap since the arena was made.
  std::size_t heapBlocks() const { return heapBlocks_; }

private:
  void* allocateFromHeap(std::size_t bytes);
  bool inRange(const void* p) const;
  void releaseRange() noexcept;

  const char* name_;
  Teller tell_;
  char* base_ = nullptr;
  std::size_t askedBytes_;
  std::size_t reservedBytes_ = 0;
  std::size_t usedBytes_ = 0;
  std::size_t peakBytes_ = 0;
  std::size_t liveBlocks_ = 0;
  std::size_t heapBlocks_ = 0;
  bool told_ = false;
  bool retired_ = false;
};
