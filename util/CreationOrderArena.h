#pragma once

#include <cstddef>

// Memory whose addresses follow creation order: every block lies above the block handed out
// before it. Containers ordered by address therefore iterate the objects in the order they
// were made, and two runs that make the same objects in the same order see them in the same
// order, wherever the general heap would have put them.
//
// The arena reserves one contiguous range of address space when it is made; pages are
// committed only when first touched. A freed block is not reused until every block is free
// and the arena is rewound. Asking for more than the reserved range holds throws
// std::bad_alloc.
class CreationOrderArena {
public:
  explicit CreationOrderArena(std::size_t reservedBytes);
  ~CreationOrderArena();
  CreationOrderArena(const CreationOrderArena&) = delete;
  CreationOrderArena& operator=(const CreationOrderArena&) = delete;

  // A block of at least `bytes` bytes, aligned for any object, above every earlier block.
  void* allocate(std::size_t bytes);
  // Gives back a block of this arena, with the size it was asked for.
  void deallocate(void* block, std::size_t bytes) noexcept;
  // When no block is in use, starts again at the bottom of the range and answers true;
  // otherwise changes nothing and answers false.
  bool rewind() noexcept;

  // Blocks handed out and not yet given back.
  std::size_t liveBlocks() const { return liveBlocks_; }
  // Whether p points into the part of the range handed out since the last rewind.
  bool owns(const void* p) const;

private:
  char* base_;
  std::size_t reservedBytes_;
  std::size_t usedBytes_ = 0;
  std::size_t liveBlocks_ = 0;
};
