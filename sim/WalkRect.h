#pragma once

#include <cstdint>

namespace Sim {

// A rectangle of walk tiles (8 x 8 pixels), edges inclusive; empty when x1 < x0 or y1 < y0.
struct WalkRect {
  int x0 = 0, y0 = 0, x1 = -1, y1 = -1;

  bool empty() const { return x1 < x0 || y1 < y0; }
  bool contains(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
  bool operator==(const WalkRect&) const = default;

  // The walk tiles under a box of pixels, edges inclusive.
  static WalkRect ofPixels(int left, int top, int right, int bottom) {
    return {floorDiv8(left), floorDiv8(top), floorDiv8(right), floorDiv8(bottom)};
  }

private:
  static int floorDiv8(int v) { return v >= 0 ? v / 8 : -((7 - v) / 8); }
};

}  // namespace Sim
