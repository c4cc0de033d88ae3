/*
 * Reserves the arena's whole address range at construction, throwing bad_alloc on failure. At
 * destruction it destroys each made unit, then releases the range.
 */
#include "sim/UnitArena.h"

#include "util/Platform.h"

namespace Sim {

UnitArena::UnitArena() {
  base_ = static_cast<unsigned char*>(Platform::reserveAddressSpace(kCapacity * kSlot));
  if (base_ == nullptr) throw std::bad_alloc();
}

UnitArena::~UnitArena() {
  for (std::size_t i = 0; i < count_; ++i) at(i)->~SimUnit();
  Platform::releaseAddressSpace(base_, kCapacity * kSlot);
}

}  // namespace Sim
