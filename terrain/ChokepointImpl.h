#pragma once

#include <cstddef>
#include <utility>

#include "terrain/Chokepoint.h"

namespace ZEMT {

// The one implementation of Chokepoint. Objects live in the result arena (see
// ResultArena.h), so their addresses follow their creation order.
class ChokepointImpl final : public Chokepoint {
public:
  // Null regions, sides and centre (0, 0), width 0.0.
  ChokepointImpl();
  // Centre: the sum of the sides with each coordinate halved toward zero; width: the
  // Euclidean distance of the sides.
  ChokepointImpl(std::pair<Region*, Region*> regions, std::pair<BWAPI::Position, BWAPI::Position> sides);

  const std::pair<Region*, Region*>& getRegions() const override;
  const std::pair<BWAPI::Position, BWAPI::Position>& getSides() const override;
  BWAPI::Position getCenter() const override;
  double getWidth() const override;

  static void* operator new(std::size_t bytes);
  static void operator delete(void* block, std::size_t bytes) noexcept;

  std::pair<Region*, Region*> regions{nullptr, nullptr};
  // In pixels.
  std::pair<BWAPI::Position, BWAPI::Position> sides{{0, 0}, {0, 0}};
  BWAPI::Position center{0, 0};
  // In pixels.
  double width = 0.0;
};

}  // namespace ZEMT
