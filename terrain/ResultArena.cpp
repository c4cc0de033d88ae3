#include "terrain/ResultArena.h"

#include <cstddef>

#include "terrain/TerrainLog.h"

namespace ZEMT {

namespace {

// Address space of the result arena; pages are committed only when used. The results of the
// real map with the most (Electric Circuit) take 17 kB in a 64-bit build, those of a crowded
// test map of the largest size (625 regions and bases) 320 kB.
constexpr std::size_t kResultArenaBytes = std::size_t(1) << 20;

}  // namespace

CreationOrderArena& resultArena() {
  // The terrain state's exit guard makes it during static initialisation, so it is destroyed
  // (its range given back) only after that guard has destroyed every result: when the process
  // ends or the library is unloaded. A pointer to a heap object here would be lost then.
  static CreationOrderArena arena(kResultArenaBytes, "terrain result arena", tellTerrainProblem);
  return arena;
}

}  // namespace ZEMT
