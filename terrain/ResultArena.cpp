#include "terrain/ResultArena.h"

#include <cstddef>

#include "terrain/TerrainLog.h"

namespace ZEMT {

namespace {

// Address space of the result arena: far more than the objects of the largest map need
// (a few thousand objects of a few hundred bytes each).
constexpr std::size_t kResultArenaBytes = std::size_t(256) << 20;

}  // namespace

CreationOrderArena& resultArena() {
  // The terrain state's exit guard makes it during static initialisation, so it is destroyed
  // (its range given back) only after that guard has destroyed every result: when the process
  // ends or the library is unloaded. A pointer to a heap object here would be lost then.
  static CreationOrderArena arena(kResultArenaBytes, "terrain result arena", tellTerrainProblem);
  return arena;
}

}  // namespace ZEMT
