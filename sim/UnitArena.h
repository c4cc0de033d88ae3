#pragma once

#include <cassert>
#include <cstddef>
#include <new>
#include <utility>

#include "sim/SimUnit.h"

namespace Sim {

// Storage for every unit of a game, in one reserved address range, so that units made later
// have higher addresses (the bot iterates units in pointer order, and a seeded game must
// repeat exactly). Units are never freed before the arena: a dead unit's pointer stays valid
// for the whole game. Pages are committed only as units are made.
class UnitArena {
public:
  // Room for this many units in a game; the real game never has more than 1700 at once.
  static constexpr std::size_t kCapacity = 1 << 18;

  UnitArena();
  ~UnitArena();
  UnitArena(const UnitArena&) = delete;
  UnitArena& operator=(const UnitArena&) = delete;

  // A new unit, at a higher address than every earlier one; null when the arena is full.
  template <class... Args>
  SimUnit* create(Args&&... args) {
    if (count_ == kCapacity) return nullptr;
    SimUnit* unit = new (base_ + kSlot * count_) SimUnit(std::forward<Args>(args)...);
    ++count_;
    return unit;
  }
  // Units made so far, in creation order.
  SimUnit* at(std::size_t index) const {
    assert(index < count_);
    return std::launder(reinterpret_cast<SimUnit*>(base_ + kSlot * index));
  }
  std::size_t size() const { return count_; }

private:
  static constexpr std::size_t kSlot =
      (sizeof(SimUnit) + alignof(SimUnit) - 1) / alignof(SimUnit) * alignof(SimUnit);

  unsigned char* base_ = nullptr;
  std::size_t count_ = 0;
};

}  // namespace Sim
