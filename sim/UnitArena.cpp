#include "sim/UnitArena.h"

#include <sys/mman.h>

#include <cassert>

namespace Sim {

UnitArena::UnitArena() {
  void* region = mmap(nullptr, kCapacity * kSlot, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (region == MAP_FAILED) throw std::bad_alloc();
  base_ = static_cast<unsigned char*>(region);
}

UnitArena::~UnitArena() {
  for (std::size_t i = 0; i < count_; ++i) at(i)->~SimUnit();
  munmap(base_, kCapacity * kSlot);
}

SimUnit* UnitArena::at(std::size_t index) const {
  assert(index < count_);
  return std::launder(reinterpret_cast<SimUnit*>(base_ + kSlot * index));
}

}  // namespace Sim
