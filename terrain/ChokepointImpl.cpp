/*
 * Builds chokepoints from their two regions and two side points, working out the centre and the
 * width once in the constructor; the getters return the stored fields. Objects are allocated from
 * the result arena.
 */
#include "terrain/ChokepointImpl.h"

#include <cmath>
#include <cstdint>

#include "terrain/ResultArena.h"

namespace ZEMT {

namespace {

// Half of a + b, truncated toward zero, without overflow.
int halfSum(int a, int b) { return int((std::int64_t(a) + b) / 2); }

// The differences are taken in double, so coordinates far apart cannot overflow int.
double distance(BWAPI::Position a, BWAPI::Position b) {
  const double dx = double(a.x) - double(b.x);
  const double dy = double(a.y) - double(b.y);
  return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

ChokepointImpl::ChokepointImpl() = default;

// Example: sides (10, 0) and (-3, 4) give centre (7 / 2, 4 / 2) = (3, 2) and width sqrt(13² + 4²)
// ≈ 13.6.
ChokepointImpl::ChokepointImpl(std::pair<Region*, Region*> regions,
                               std::pair<BWAPI::Position, BWAPI::Position> sides)
    : regions(regions),
      sides(sides),
      center(halfSum(sides.first.x, sides.second.x), halfSum(sides.first.y, sides.second.y)),
      width(distance(sides.first, sides.second)) {}

const std::pair<Region*, Region*>& ChokepointImpl::getRegions() const { return regions; }

const std::pair<BWAPI::Position, BWAPI::Position>& ChokepointImpl::getSides() const { return sides; }

BWAPI::Position ChokepointImpl::getCenter() const { return center; }

double ChokepointImpl::getWidth() const { return width; }

// The arena allocation keeps the addresses in creation order, and address order is how base
// locations compare.
void* ChokepointImpl::operator new(std::size_t bytes) { return resultArena().allocate(bytes); }

void ChokepointImpl::operator delete(void* block, std::size_t bytes) noexcept {
  resultArena().deallocate(block, bytes);
}

}  // namespace ZEMT
