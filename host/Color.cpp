/*
 * Builds the 256-entry palette at compile time and maps colours both ways: an index reads its red,
 * green and blue from the table, and an RGB triple picks the nearest entry by squared distance.
 */
#include "Color.h"

#include <array>

namespace BWAPI {
namespace {

struct Rgb {
  int r, g, b;
};

constexpr int kCubeLevels = 6;
constexpr int kCubeStep = 51;
constexpr int kCubeSize = kCubeLevels * kCubeLevels * kCubeLevels;  // 216
constexpr int kGreys = 256 - kCubeSize;                              // 40

constexpr std::array<Rgb, 256> makePalette() {
  std::array<Rgb, 256> palette{};
  for (int i = 0; i < kCubeSize; ++i)
    palette[i] = {i / 36 * kCubeStep, i / 6 % 6 * kCubeStep, i % 6 * kCubeStep};
  for (int i = 0; i < kGreys; ++i) {
    // Spreads the 40 greys evenly from 8 to 248 with integer division; i = 1 gives 8 + 240 / 39 =
    // 14.
    int level = 8 + i * 240 / (kGreys - 1);
    palette[kCubeSize + i] = {level, level, level};
  }
  return palette;
}

constexpr std::array<Rgb, 256> kPalette = makePalette();

}  // namespace

Color::Color(int red, int green, int blue) {
  int best = 0;
  int bestDistance = -1;
  for (int i = 0; i < 256; ++i) {
    int dr = kPalette[i].r - red, dg = kPalette[i].g - green, db = kPalette[i].b - blue;
    int distance = dr * dr + dg * dg + db * db;
    // Strict less-than keeps the lowest index on a tie; (255, 0, 0) lands on entry 180 at distance
    // 0.
    if (bestDistance < 0 || distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  id_ = best;
}

int Color::red() const { return kPalette[id_].r; }
int Color::green() const { return kPalette[id_].g; }
int Color::blue() const { return kPalette[id_].b; }

}  // namespace BWAPI
