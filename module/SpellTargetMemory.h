#pragma once

#include <array>
#include <cstdint>

#include "host/Position.h"

// Where Psionic Storms and Stasis Fields were ordered in the last frames, so that a caster
// does not put a new one over a recent one.
//
// Words used here:
// - cast count: casts recorded since the memory was cleared; the position of cast number n
//   is kept in castPositions[n % kCastPositions];
// - ring: one slot per frame of the window, each holding the cast count as it stood at the
//   end of the last frame that used the slot; castRingIndex is the slot of the current frame;
// - recent casts: those of the current frame and the kCastRingSlots - 2 frames before it. When
//   more casts than kCastPositions fall in that window, the oldest are overwritten and only
//   the newest kCastPositions count.
struct SpellTargetMemory {
  static constexpr int kCastPositions = 200;
  static constexpr int kCastRingSlots = 96;
  // Side of the square, in pixels, that a cast covers in the overlap test.
  static constexpr double kCastSquarePx = 96.0;
  // Overlap area (square pixels) from which a point counts as covered by a recent cast: a
  // quarter of the square.
  static constexpr int kOverlapAreaPx2 = 2304;

  std::array<BWAPI::Position, kCastPositions> castPositions{};
  std::array<std::int64_t, kCastRingSlots> castRing{};
  int castRingIndex = 0;

  // onStart: every slot and the index to 0 (no recent cast). castPositions keep their stale
  // entries, which no slot reaches any more.
  void clear();
  // First of every frame: the next slot becomes current and starts from the current count.
  void advance();
  // Records a cast at the point in the current frame.
  void record(BWAPI::Position point);
  // Whether a recent cast covers the point: the 96 x 96 squares around both overlap by
  // kOverlapAreaPx2 or more (each side's overlap truncated toward zero, at least 0).
  bool coversRecently(double x, double y) const;
  // The recent casts, oldest first (at most kCastPositions).
  int recentCastCount() const;
  BWAPI::Position recentCast(int i) const;
};

// The memory of this process's game: cleared by onStart, advanced by every onFrame, also in a
// replay.
extern SpellTargetMemory spellTargetMemory;
