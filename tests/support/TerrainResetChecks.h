#pragma once

#include <gtest/gtest.h>

#include "terrain/ResultArena.h"
#include "terrain/TerrainState.h"
#include "util/Grid2D.h"

namespace testing_support {

// Every cell of the grid null, over the grid's own size.
template <class T>
void expectEveryCellNull(const Grid2D<T*>& grid, const char* name) {
  for (int x = 0; x < grid.width(); ++x)
    for (int y = 0; y < grid.height(); ++y)
      EXPECT_EQ(grid.column(x)[y], nullptr) << name << " cell (" << x << ", " << y << ")";
}

// No terrain result anywhere: the result sets empty, nothing alive in the result arena, every
// cell of the result maps null (whatever their size).
inline void expectNoTerrainResults() {
  EXPECT_TRUE(ZEMT::regions.empty());
  EXPECT_TRUE(ZEMT::chokepoints.empty());
  EXPECT_TRUE(ZEMT::baseLocations.empty());
  EXPECT_TRUE(ZEMT::startBaseLocations.empty());
  EXPECT_TRUE(ZEMT::polygons.empty());
  EXPECT_EQ(ZEMT::resultArena().liveBlocks(), 0u);
  expectEveryCellNull(ZEMT::regionMap, "regionMap");
  expectEveryCellNull(ZEMT::chokepointMap, "chokepointMap");
  expectEveryCellNull(ZEMT::baseLocationMap, "baseLocationMap");
  expectEveryCellNull(ZEMT::polygonMap, "polygonMap");
}

}  // namespace testing_support
