#include "terrain/ResultArena.h"

#include <cstddef>

#include "terrain/TerrainLog.h"

namespace ZEMT {

namespace {

// Address space of the result arena; pages are committed only when used. The results of the
// real map with the most (Electric Circuit) take 17 kB in a 64-bit build, those of a crowded
// test map of the largest size (625 regions and bases) 320 kB.
constexpr std::size_t kResultArenaBytes = std::size_t(1) << 20;

// Holds the arena without ever destroying it, so that no result is left in a range given
// back: retiring it (TerrainState.cpp) gives the range back once the last result is gone.
union KeptArena {
  CreationOrderArena arena;
  KeptArena() : arena(kResultArenaBytes, "terrain result arena", tellTerrainProblem) {}
  ~KeptArena() {}
};

}  // namespace

CreationOrderArena& resultArena() {
  static KeptArena kept;
  return kept.arena;
}

}  // namespace ZEMT
