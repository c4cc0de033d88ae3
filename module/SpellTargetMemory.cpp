#include "module/SpellTargetMemory.h"

#include <algorithm>
#include <cmath>

SpellTargetMemory spellTargetMemory;

namespace {
// Overlap along one axis of two squares centred at a and b, truncated toward zero; 0 when
// they do not overlap.
int overlapPx(double a, double b) {
  const double overlap = SpellTargetMemory::kCastSquarePx - std::fabs(a - b);
  return overlap > 0.0 ? int(overlap) : 0;
}
}  // namespace

void SpellTargetMemory::clear() {
  castRing.fill(0);
  castRingIndex = 0;
}

void SpellTargetMemory::advance() {
  const int previous = castRingIndex;
  castRingIndex = (previous + 1) % kCastRingSlots;
  castRing[castRingIndex] = castRing[previous];
}

void SpellTargetMemory::record(BWAPI::Position point) {
  std::int64_t& count = castRing[castRingIndex];
  castPositions[count % kCastPositions] = point;
  ++count;
}

int SpellTargetMemory::recentCastCount() const {
  // The slot after the current one was current kCastRingSlots - 1 frames ago.
  const std::int64_t windowStart = castRing[(castRingIndex + 1) % kCastRingSlots];
  const std::int64_t count = castRing[castRingIndex];
  // More than kCastPositions casts in the window: only the newest are still held.
  return int(std::clamp<std::int64_t>(count - windowStart, 0, kCastPositions));
}

BWAPI::Position SpellTargetMemory::recentCast(int i) const {
  const std::int64_t first = castRing[castRingIndex] - recentCastCount();
  return castPositions[(first + i) % kCastPositions];
}

bool SpellTargetMemory::coversRecently(double x, double y) const {
  const int recent = recentCastCount();
  for (int i = 0; i < recent; ++i) {
    const BWAPI::Position cast = recentCast(i);
    if (overlapPx(x, cast.x) * overlapPx(y, cast.y) >= kOverlapAreaPx2) return true;
  }
  return false;
}
