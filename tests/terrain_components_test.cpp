/*
 * Checks the terrain pipeline on small grids: it labels walkable and unwalkable cells into
 * connected components, traces each component's outline, turns outlines into obstacle polygons
 * with holes, simplifies them, filters small obstacles and coarsens polygons to fit a site budget.
 * The helpers build grids from text or from seeded random draws and label them. They also supply
 * independent checks: a union-find labelling, a flood fill that finds holes, and a shoelace area.
 * The random tests compare the labelling with union-find and each outline with Pick's theorem,
 * while fixed grids pin down pinches, walk bounds, area thresholds and ordering. Tests that read
 * the terrain log move the working directory into a temporary one and restore it before asserting.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <list>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "host/Position.h"
#include "support/TestGame.h"
#include "terrain/BoundaryTrace.h"
#include "terrain/ConnectedComponents.h"
#include "terrain/ObstaclePolygons.h"
#include "terrain/Polygon.h"
#include "terrain/TerrainLog.h"
#include "util/Grid2D.h"

using BWAPI::Position;
using namespace ZEMT;
using Outline = std::vector<Position>;

namespace {

// A grid drawn as text, one string per row (y = 0 first): '#' unwalkable, anything else
// walkable.
Grid2D<bool> drawn(const std::vector<std::string>& rows) {
  // Width comes from the first row, so every row must be at least that long; row y, character x
  // becomes column(x)[y]. For example, drawn({"#.", ".."}) is 2 x 2 with only (0, 0) unwalkable.
  Grid2D<bool> grid(int(rows.front().size()), int(rows.size()));
  for (int y = 0; y < grid.height(); ++y)
    for (int x = 0; x < grid.width(); ++x) grid.column(x)[y] = rows[std::size_t(y)][std::size_t(x)] != '#';
  return grid;
}

// Each cell is walkable with probability walkableShare, drawn column by column. That draw order
// decides which grid a given seed produces, and the seeded tests' expectations, such as the count
// of checked components, rest on it.
Grid2D<bool> randomGrid(std::mt19937& random, int width, int height, double walkableShare) {
  std::bernoulli_distribution walkable(walkableShare);
  Grid2D<bool> grid(width, height);
  for (int x = 0; x < width; ++x)
    for (int y = 0; y < height; ++y) grid.column(x)[y] = walkable(random);
  return grid;
}

// Holds the labelling of one grid, in which each cell of labels points at an element of
// components. A std::list keeps its elements' addresses when Labelled is moved out of label(), so
// those pointers stay usable.
struct Labelled {
  Grid2D<ConnectedComponent*> labels{0, 0};
  std::list<ConnectedComponent> components;
};

Labelled label(const Grid2D<bool>& grid) {
  Labelled result;
  labelConnectedComponents(grid, result.labels, result.components);
  return result;
}

bool inside(const Grid2D<bool>& grid, int x, int y) {
  return x >= 0 && y >= 0 && x < grid.width() && y < grid.height();
}

// The joining rule being checked: unwalkable cells (value false) join all eight neighbours,
// walkable ones only the four orthogonal ones. For example, joins(true, 1, 1) is false and
// joins(false, 1, 1) is true.
bool joins(bool value, int dx, int dy) { return !value || dx == 0 || dy == 0; }

// An independent labelling by union-find: cell index x * height + y -> its set's root.
std::vector<int> unionFindLabels(const Grid2D<bool>& grid) {
  // Cells are numbered x * h + y, the same column-major order the other scans use.
  const int h = grid.height();
  std::vector<int> parent(std::size_t(grid.width()) * h);
  std::iota(parent.begin(), parent.end(), 0);
  // Find with path halving: each node passed is pointed at its grandparent, which keeps the trees
  // shallow.
  const auto find = [&](int i) {
    while (parent[std::size_t(i)] != i)
      i = parent[std::size_t(i)] = parent[std::size_t(parent[std::size_t(i)])];
    return i;
  };
  for (int x = 0; x < grid.width(); ++x) {
    for (int y = 0; y < h; ++y) {
      const bool value = grid.column(x)[y];
      // Only four of the eight offsets are tried: right, down and the two right-hand diagonals.
      // The other four are their reverses, so each neighbouring pair is still examined from one of
      // its two cells.
      for (const auto& [dx, dy] : {std::pair{1, 0}, {0, 1}, {1, 1}, {1, -1}}) {
        const int nx = x + dx, ny = y + dy;
        // Cells join only when their values are equal and joins allows the step, so walkable
        // diagonal neighbours stay apart.
        if (!inside(grid, nx, ny) || grid.column(nx)[ny] != value || !joins(value, dx, dy)) continue;
        parent[std::size_t(find(x * h + y))] = find(nx * h + ny);
      }
    }
  }
  std::vector<int> roots(parent.size());
  // Every cell is resolved to its final root after all unions, since a parent recorded early may
  // have become a child later.
  for (std::size_t i = 0; i < parent.size(); ++i) roots[i] = find(int(i));
  return roots;
}

// The cells of a component.
std::vector<Position> cellsOf(const Labelled& labelled, const ConnectedComponent& component) {
  std::vector<Position> cells;
  for (int x = 0; x < labelled.labels.width(); ++x)
    for (int y = 0; y < labelled.labels.height(); ++y)
      if (labelled.labels.column(x)[y] == &component) cells.emplace_back(x, y);
  return cells;
}

// Whether every cell outside the component can be reached from beyond the grid's border,
// stepping between outside cells that the component does not separate (orthogonally around
// an unwalkable component, which joins diagonally; also diagonally around a walkable one).
bool isHoleFree(const Labelled& labelled, const ConnectedComponent& component) {
  // The labels are padded by one cell on every side so the flood can start at (0, 0), outside the
  // grid, and pass all the way round the component along the padding.
  const int w = labelled.labels.width() + 2, h = labelled.labels.height() + 2;
  const auto inComponent = [&](int x, int y) {  // padded coordinates
    return x >= 1 && y >= 1 && x < w - 1 && y < h - 1 && labelled.labels.column(x - 1)[y - 1] == &component;
  };
  std::vector<char> seen(std::size_t(w) * h, 0);
  std::vector<Position> stack = {Position(0, 0)};
  seen[0] = 1;
  while (!stack.empty()) {
    const Position c = stack.back();
    stack.pop_back();
    for (int dx = -1; dx <= 1; ++dx) {
      for (int dy = -1; dy <= 1; ++dy) {
        const int nx = c.x + dx, ny = c.y + dy;
        if (nx < 0 || ny < 0 || nx >= w || ny >= h || (dx == 0 && dy == 0)) continue;
        // Around an unwalkable component the outside walk steps only orthogonally, because a
        // diagonal step could slip between two of its cells that touch at a corner and are
        // therefore joined. Around a walkable component diagonal steps are allowed.
        if (component.value == 0 && dx != 0 && dy != 0) continue;
        // Cells of other components count as outside too; only this component's cells block the
        // walk.
        if (inComponent(nx, ny) || seen[std::size_t(nx) * h + ny]) continue;
        seen[std::size_t(nx) * h + ny] = 1;
        stack.emplace_back(nx, ny);
      }
    }
  }
  // Any non-component cell the flood missed is enclosed by the component, which means it is a
  // hole.
  for (int x = 0; x < w; ++x)
    for (int y = 0; y < h; ++y)
      if (!inComponent(x, y) && !seen[std::size_t(x) * h + y]) return false;
  return true;
}

// Twice the signed area of a closed outline.
long long doubleArea(const Outline& outline) {
  long long sum = 0;
  for (std::size_t i = 0; i < outline.size(); ++i) {
    const Position a = outline[i], b = outline[(i + 1) % outline.size()];
    sum += (long long)a.x * b.y - (long long)b.x * a.y;
  }
  return std::llabs(sum);
}

// Corners run from the top-left with x first, so the polygon spans side by side and has area side
// * side; square(0, 0, 16) has area 256.
Polygon square(int left, int top, int side) {
  return Polygon({{left, top}, {left + side, top}, {left + side, top + side}, {left, top + side}});
}

}  // namespace

TEST(ConnectedComponents, AgreeWithAnIndependentLabellingOnRandomGrids) {
  // A fixed seed, so each run labels the same 80 grids, 5 to 44 cells a side, with the walkable
  // share cycling through 0.3 to 0.7.
  std::mt19937 random(4);
  for (int round = 0; round < 80; ++round) {
    const Grid2D<bool> grid =
        randomGrid(random, 5 + int(random() % 40), 5 + int(random() % 40), 0.3 + 0.1 * (round % 5));
    const Labelled labelled = label(grid);
    const std::vector<int> roots = unionFindLabels(grid);
    const int h = grid.height();
    // The same partition: labels and roots correspond one to one.
    std::map<const ConnectedComponent*, int> rootOfLabel;
    std::map<int, const ConnectedComponent*> labelOfRoot;
    for (int x = 0; x < grid.width(); ++x) {
      for (int y = 0; y < h; ++y) {
        const ConnectedComponent* c = labelled.labels.column(x)[y];
        ASSERT_NE(c, nullptr);
        ASSERT_EQ(c->value, grid.column(x)[y] ? 1 : 0);
        const int root = roots[std::size_t(x) * h + y];
        // emplace keeps an existing entry, so the value it returns is the root first seen with
        // this label, and it must equal the current root. The next check does the reverse, and
        // together they make the two partitions identical.
        ASSERT_EQ(rootOfLabel.emplace(c, root).first->second, root) << x << "," << y;
        ASSERT_EQ(labelOfRoot.emplace(root, c).first->second, c) << x << "," << y;
      }
    }
    // Equal sizes mean every listed component labels at least one cell.
    ASSERT_EQ(rootOfLabel.size(), labelled.components.size());
    // Ids count up in the scan order of the components' first cells, which are their top-left points.
    int expectedId = 1;
    // met is indexed by id, which starts at 1, hence the one extra slot.
    std::vector<char> met(labelled.components.size() + 1, 0);
    // The list is walked alongside the scan, so the list's order must be the scan order of the
    // components' first cells.
    auto component = labelled.components.begin();
    for (int x = 0; x < grid.width(); ++x) {
      for (int y = 0; y < h; ++y) {
        const ConnectedComponent* c = labelled.labels.column(x)[y];
        // Only a component's first cell in the x-then-y scan is checked; its later cells are
        // skipped.
        if (met[std::size_t(c->id)]) continue;
        met[std::size_t(c->id)] = 1;
        ASSERT_EQ(c, &*component);
        EXPECT_EQ(c->id, expectedId++);
        EXPECT_EQ(c->topLeftX, x);
        EXPECT_EQ(c->topLeftY, y);
        ++component;
      }
    }
  }
}

TEST(ConnectedComponents, AnAllWalkableGridIsOneWalkableComponent) {
  Grid2D<bool> grid(7, 5);
  grid.fill(true);
  const Labelled labelled = label(grid);
  ASSERT_EQ(labelled.components.size(), 1u);
  EXPECT_EQ(labelled.components.front().id, 1);
  EXPECT_EQ(labelled.components.front().value, 1);
  std::vector<Polygon> obstacles;
  // The only component is walkable, and no obstacle polygon comes of it.
  extractPolygons(grid, labelled.components, obstacles);
  EXPECT_TRUE(obstacles.empty());
}

TEST(ConnectedComponents, CornersJoinUnwalkableCellsButNotWalkableOnes) {
  // The two '#' cells on the diagonal share a component, while in the second grid the two '.'
  // cells on the diagonal stay apart.
  const Labelled unwalkable = label(drawn({"#..", ".#.", "..."}));
  EXPECT_EQ(unwalkable.labels.column(0)[0], unwalkable.labels.column(1)[1]);
  const Labelled walkable = label(drawn({".##", "#.#", "###"}));
  EXPECT_NE(walkable.labels.column(0)[0], walkable.labels.column(1)[1]);
  // Three components: the two lone walkable cells and the ring of unwalkable cells around them.
  EXPECT_EQ(walkable.components.size(), 3u);
}

TEST(FloodFillComponent, DoesNothingForANullComponent) {
  const Grid2D<bool> grid = drawn({"..", ".."});
  Grid2D<ConnectedComponent*> labels(2, 2);
  labels.fill(nullptr);
  // With a null component the fill writes nothing, so every label stays null.
  floodFillComponent(grid, 0, 0, nullptr, kFourNeighbours, labels);
  for (int x = 0; x < 2; ++x)
    for (int y = 0; y < 2; ++y) EXPECT_EQ(labels.column(x)[y], nullptr);
}

TEST(DirectionRing, StepsClockwiseForwardAndBackThroughAllEightNeighbours) {
  const std::pair<int, int> ring[8] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}};
  for (int i = 0; i < 8; ++i) {
    // Offsets are shifted by one into the range 0 to 2 before stepping and shifted back for the
    // comparison.
    int row = ring[i].first + 1, column = ring[i].second + 1;
    stepRingForward(row, column);
    EXPECT_EQ(std::pair(row - 1, column - 1), ring[(i + 1) % 8]) << i;
    stepRingBackward(row, column);
    // Two steps back from entry i + 1 land on entry i - 1, so both directions and the wrap between
    // entries 7 and 0 are covered. For example, i = 7 steps forward to ring[0], then back to
    // ring[6].
    stepRingBackward(row, column);
    EXPECT_EQ(std::pair(row - 1, column - 1), ring[(i + 7) % 8]) << i;
  }
}

TEST(BoundaryTrace, EveryOutlineOfAHoleFreeComponentSatisfiesPicksTheorem) {
  // Fixed seed 11 gives 150 grids of 4 to 27 cells a side, with walkable shares from 0.25 to 0.75.
  std::mt19937 random(11);
  int checked = 0;
  for (int round = 0; round < 150; ++round) {
    const Grid2D<bool> grid =
        randomGrid(random, 4 + int(random() % 24), 4 + int(random() % 24), 0.25 + 0.1 * (round % 6));
    const Labelled labelled = label(grid);
    for (const ConnectedComponent& component : labelled.components) {
      const Outline outline = traceComponentOutline(grid, component);
      const std::vector<Position> cells = cellsOf(labelled, component);
      ASSERT_FALSE(outline.empty());
      // The walk starts at the component's top-left cell, the first cell the scan meets.
      EXPECT_EQ(outline.front(), Position(int(component.topLeftX), int(component.topLeftY)));
      // The walk stays in the component and steps to a joined neighbour, closing edge included.
      for (std::size_t i = 0; i < outline.size(); ++i) {
        const Position a = outline[i], b = outline[(i + 1) % outline.size()];
        ASSERT_EQ(labelled.labels.column(a.x)[a.y], &component);
        // A one-point outline has no steps to check.
        if (outline.size() > 1) {
          const int dx = b.x - a.x, dy = b.y - a.y;
          // Each step, the closing one included, moves to one of the eight neighbours, and for a
          // walkable component only orthogonally.
          ASSERT_TRUE(std::max(std::abs(dx), std::abs(dy)) == 1 && joins(component.value != 0, dx, dy))
              << "step " << i << " of component " << component.id;
        }
      }
      // Pick's theorem holds only for outlines without holes, so components with holes are skipped
      // here.
      if (!isHoleFree(labelled, component)) continue;
      // Pick: area = interior + boundary / 2 - 1, the boundary being the walk's steps.
      const long long cellCount = (long long)cells.size();
      // A lone cell's outline counts as zero steps, giving an area of 0 = 2 * 1 - 0 - 2.
      const long long steps = outline.size() > 1 ? (long long)outline.size() : 0;
      // With cells = interior + boundary, Pick gives 2 * area = 2 * cells - steps - 2. For
      // example, a 2 x 2 block traces 4 steps round an area of 1, and 2 = 8 - 4 - 2.
      EXPECT_EQ(doubleArea(outline), 2 * cellCount - steps - 2)
          << "component " << component.id << " of round " << round << ": " << cellCount << " cells, " << steps
          << " steps";
      ++checked;
    }
  }
  // Guards against seeds or grids that leave too few hole-free components to test.
  EXPECT_GT(checked, 1000);
}

TEST(BoundaryTrace, AFigureEightWhoseStartCellIsThePinchKeepsBothLobes) {
  // Two unwalkable blocks that meet only at the corners of their leftmost cell, (0, 3).
  const Grid2D<bool> grid = drawn({
      ".###...",
      ".###...",
      ".###...",
      "#......",
      ".###...",
      ".###...",
      ".###...",
  });
  const Labelled labelled = label(grid);
  // Takes the pinch cell's component; its top-left must be that cell so the walk starts at the
  // pinch.
  const ConnectedComponent& figureEight = *labelled.labels.column(0)[3];
  ASSERT_EQ(figureEight.value, 0);
  ASSERT_EQ(Position(int(figureEight.topLeftX), int(figureEight.topLeftY)), Position(0, 3));
  const Outline outline = traceComponentOutline(grid, figureEight);
  // Out to each lobe, its 8 rim steps and back: the start is passed twice.
  EXPECT_EQ(outline.size(), 20u);
  EXPECT_EQ(std::count(outline.begin(), outline.end(), Position(0, 3)), 2);
  for (const Position corner : {Position(3, 0), Position(1, 0), Position(3, 6), Position(1, 6)})
    EXPECT_EQ(std::count(outline.begin(), outline.end(), corner), 1) << corner.x << "," << corner.y;
  // 19 cells are 9 per lobe plus the pinch, and 2 * 19 - 20 - 2 = 16 is twice the two lobes' 2 x 2
  // areas between cell centres.
  EXPECT_EQ(doubleArea(outline), 2 * 19 - 20 - 2);
}

TEST(BoundaryTrace, AWalkablePinchAtTheStartCellKeepsBothLobes) {
  // A walkable block to the right of the start and another below it, joined only through it.
  const Grid2D<bool> grid = drawn({
      "#########",
      "##.....##",
      "##.....##",
      "##.....##",
      "#......##",
      "#.#######",
      "#....####",
      "#....####",
      "#....####",
      "#########",
  });
  const Labelled labelled = label(grid);
  const auto walkable = std::find_if(labelled.components.begin(), labelled.components.end(),
                                     [](const ConnectedComponent& c) { return c.value == 1; });
  ASSERT_NE(walkable, labelled.components.end());
  // The column-first scan meets (1, 4) before the upper block, which begins at x = 2, so the walk
  // starts at the pinch.
  ASSERT_EQ(Position(int(walkable->topLeftX), int(walkable->topLeftY)), Position(1, 4));
  const Outline outline = traceComponentOutline(grid, *walkable);
  EXPECT_EQ(std::count(outline.begin(), outline.end(), Position(6, 1)), 1);  // far corner of the upper lobe
  EXPECT_EQ(std::count(outline.begin(), outline.end(), Position(4, 8)), 1);  // far corner of the lower lobe
  // The start cell is passed twice, once on the way to each lobe.
  EXPECT_EQ(std::count(outline.begin(), outline.end(), Position(1, 4)), 2);
  // 34 cells: the 5 x 4 upper block, the start cell, the connecting cell (1, 5) and the 4 x 3
  // lower block.
  EXPECT_EQ(doubleArea(outline), 2 * (20 + 1 + 1 + 12) - (long long)outline.size() - 2);
}

TEST(BoundaryTrace, ASingleCellIsItsOwnOutline) {
  const Grid2D<bool> grid = drawn({"...", ".#.", "..."});
  const Labelled labelled = label(grid);
  // The walkable ring comes first in scan order, at (0, 0), so the next component is the centre
  // cell.
  const auto cell = std::next(labelled.components.begin());
  ASSERT_EQ(cell->value, 0);
  EXPECT_EQ(traceComponentOutline(grid, *cell), (Outline{{1, 1}}));
  std::vector<Polygon> obstacles;
  extractPolygons(grid, labelled.components, obstacles);
  // A one-point outline encloses no area, so no obstacle comes of it.
  EXPECT_TRUE(obstacles.empty());
}

TEST(BoundaryTrace, AWalkThatNeverClosesStopsAtItsBoundAndSaysSo) {
  // A component record whose start is not one of its cells: the walk circles the block
  // next to it and never comes back.
  testing_support::TempDirectory directory;
  const std::filesystem::path previous = std::filesystem::current_path();
  // The log path is relative, so the working directory is moved into a temporary one that holds
  // bwapi-data/logs, then restored before any assertion.
  std::filesystem::current_path(directory.path());
  std::filesystem::create_directories("bwapi-data/logs");
  const Grid2D<bool> grid = drawn({"......", ".####.", ".####.", "......"});
  // The record claims value 0 and starts at (0, 0), which is walkable ground in this grid.
  ConnectedComponent stray;
  stray.topLeftX = 0;
  stray.topLeftY = 0;
  stray.value = 0;
  stray.id = 7;
  const Outline outline = traceComponentOutline(grid, stray);
  std::filesystem::current_path(previous);
  // 201 points are the start and 200 steps, the bound named in the log line.
  EXPECT_EQ(outline.size(), 8u * 24 + 8 + 1);
  EXPECT_EQ(testing_support::readFile(directory.path() / kTerrainLogPath),
            "Outline of component 7 not closed after 200 steps.\n");
}

TEST(SimplifyPolygon, KeepsOnlyThePointsThatLeaveTheLineByTheTolerance) {
  struct Case {
    const char* what;
    Outline outline;
    Outline simplified;
  };
  // At tolerance 1.0, the zig-zag's (2, 1) lies exactly 1 from the chord (0, 0)-(4, 0) and stays,
  // so a point at the tolerance is kept. By contrast, (5, 1) lies about 0.5 from (0, 0)-(10, 1)
  // and is dropped.
  const Case cases[] = {
      {"a straight run keeps its ends",
       {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {4, 4}, {0, 4}},
       {{0, 0}, {4, 0}, {4, 4}, {0, 4}}},
      {"a zig-zag one tile off the chord keeps its corners",
       {{0, 0}, {2, 1}, {4, 0}, {6, 1}, {8, 0}, {8, 8}},
       {{0, 0}, {2, 1}, {4, 0}, {6, 1}, {8, 0}, {8, 8}}},
      {"a point half a tile off the chord goes",
       {{0, 0}, {5, 1}, {10, 1}, {10, 10}, {0, 10}},
       {{0, 0}, {10, 1}, {10, 10}, {0, 10}}},
      {"a spike out and back loses its tip",
       {{0, 0}, {4, 0}, {4, 4}, {6, 4}, {4, 4}, {0, 4}},
       {{0, 0}, {4, 0}, {4, 4}, {0, 4}}},
      {"the closing edge is simplified too",
       {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 2}},
       {{0, 0}, {4, 0}, {4, 4}, {0, 4}}},
      {"one point stays", {{3, 3}}, {{3, 3}}},
  };
  for (const Case& c : cases) {
    Polygon polygon(c.outline);
    // The hole has a collinear middle point, (2, 1), so an unchanged size of 4 shows that holes
    // are not simplified.
    polygon.holes().push_back(Polygon({{1, 1}, {2, 1}, {3, 1}, {3, 3}}));
    simplifyPolygon(polygon, 1.0);
    EXPECT_EQ(polygon.outline(), c.simplified) << c.what;
    EXPECT_EQ(polygon.holes().front().outline().size(), 4u) << c.what << ": holes are left alone";
  }
}

TEST(ExtractPolygons, DropsOutlinesOfSixteenOrLessAndSortsTheRestLargestFirst) {
  // A 5 x 5 block traces an outline of area 16 (cell centres); a 6 x 5 one of area 20.
  const Grid2D<bool> grid = drawn({
      "..............",
      ".#####..######",
      ".#####..######",
      ".#####..######",
      ".#####..######",
      ".#####..######",
      "..............",
      "..############",
      "..############",
      "..############",
  });
  // The three blocks are 5 x 5 cells at (1, 1) with area 4 x 4 = 16, which is dropped; 6 x 5 at
  // (8, 1) with area 20; and 12 x 3 at (2, 7) with area 11 x 2 = 22.
  const Labelled labelled = label(grid);
  std::vector<Polygon> obstacles;
  extractPolygons(grid, labelled.components, obstacles);
  // Traced areas 22 (12 x 3 cells) and 20 (6 x 5), in that order; simplifying cuts corners.
  ASSERT_EQ(obstacles.size(), 2u);
  // Each outline's first point is its block's top-left cell, which identifies the block.
  EXPECT_EQ(obstacles[0].outline().front(), Position(2, 7));
  EXPECT_EQ(obstacles[1].outline().front(), Position(8, 1));
}

TEST(ExtractPolygons, ALargeWalkableIslandBecomesAHoleOfTheObstacleAroundIt) {
  // An unwalkable ring (area 24 x 24 = 576 between cell centres) around a walkable island of
  // 17 x 17 cells (area 256).
  std::vector<std::string> rows(30, std::string(30, '.'));
  // The ring covers cells 2 to 26 each way, 25 x 25, so its cell centres span 24.
  for (int y = 2; y <= 26; ++y)
    for (int x = 2; x <= 26; ++x) rows[std::size_t(y)][std::size_t(x)] = '#';
  for (int y = 6; y <= 22; ++y)
    for (int x = 6; x <= 22; ++x) rows[std::size_t(y)][std::size_t(x)] = '.';
  const Grid2D<bool> grid = drawn(rows);
  const Labelled labelled = label(grid);
  std::vector<Polygon> obstacles;
  extractPolygons(grid, labelled.components, obstacles);
  // The walkable ground outside the ring gives no obstacle, and the island of area 256 becomes the
  // ring's hole.
  ASSERT_EQ(obstacles.size(), 1u);
  ASSERT_EQ(obstacles[0].holes().size(), 1u);
  // Both simplified to four corners, each cut by less than a tile.
  EXPECT_EQ(obstacles[0].outline().size(), 4u);
  EXPECT_EQ(obstacles[0].holes()[0].outline().size(), 4u);
  EXPECT_EQ(obstacles[0].holes()[0].outline().front(), Position(6, 6));
  // (14, 14) is on the island, so the hole takes it out of the obstacle, while (4, 14) lies in the
  // ring band.
  EXPECT_FALSE(obstacles[0].contains(Position(14, 14)));
  EXPECT_TRUE(obstacles[0].contains(Position(4, 14)));

  // One row less: the island's area is 16 x 15 = 240 and it stays walkable ground.
  for (int x = 6; x <= 22; ++x) rows[22][std::size_t(x)] = '#';
  // Turning row 22 of the island unwalkable leaves 17 x 16 cells, an area of 16 x 15 = 240, and no
  // hole.
  const Grid2D<bool> smaller = drawn(rows);
  const Labelled smallerLabelled = label(smaller);
  std::vector<Polygon> withoutHole;
  extractPolygons(smaller, smallerLabelled.components, withoutHole);
  ASSERT_EQ(withoutHole.size(), 1u);
  EXPECT_TRUE(withoutHole[0].holes().empty());
}

TEST(ExtractPolygons, AnIslandInsideAnotherIslandGoesToTheSmallerObstacleAroundIt) {
  // Ring A around island I1; inside I1 an unwalkable ring B around island I2. I2's first
  // point is inside A's outline but in A's hole, so it goes to B.
  std::vector<std::string> rows(60, std::string(60, '.'));
  // Fills the square from..to on both axes with c, so successive calls draw nested squares.
  const auto fill = [&](int from, int to, char c) {
    for (int y = from; y <= to; ++y)
      for (int x = from; x <= to; ++x) rows[std::size_t(y)][std::size_t(x)] = c;
  };
  fill(1, 58, '#');   // A
  fill(4, 55, '.');   // I1
  fill(10, 49, '#');  // B
  fill(13, 46, '.');  // I2: 34 x 34 cells, area 33 x 33 = 1089
  const Grid2D<bool> grid = drawn(rows);
  const Labelled labelled = label(grid);
  std::vector<Polygon> obstacles;
  extractPolygons(grid, labelled.components, obstacles);
  // Sorted largest first: A's outline spans 57 x 57 = 3249 and B's 39 x 39 = 1521, so A comes
  // first.
  ASSERT_EQ(obstacles.size(), 2u);
  ASSERT_EQ(obstacles[0].holes().size(), 1u);
  EXPECT_EQ(obstacles[0].holes()[0].outline().front(), Position(4, 4));
  ASSERT_EQ(obstacles[1].holes().size(), 1u);
  EXPECT_EQ(obstacles[1].holes()[0].outline().front(), Position(13, 13));
}

TEST(ExtractPolygons, LogsThatItSimplifiedThePolygons) {
  testing_support::TempDirectory directory;
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(directory.path());
  std::filesystem::create_directories("bwapi-data/logs");
  // A grid with no unwalkable cells still gets the log line.
  const Grid2D<bool> grid = drawn({"...", "..."});
  const Labelled labelled = label(grid);
  std::vector<Polygon> obstacles;
  extractPolygons(grid, labelled.components, obstacles);
  std::filesystem::current_path(previous);
  EXPECT_EQ(testing_support::readFile(directory.path() / kTerrainLogPath), "Simplified polygons.\n");
}

TEST(FilterObstaclePolygons, RemovesSmallObstaclesAwayFromTheBorderAndKeepsTheOrder) {
  // 100 x 100 walk tiles. Area 256 = a 16 x 16 square.
  std::vector<Polygon> polygons = {
      square(40, 40, 16),                                           // 256, clearance 40: removed
      square(2, 60, 16),                                            // 256, clearance 2: removed
      Polygon({{20, 20}, {37, 20}, {37, 35}, {20, 35}, {20, 21}}),  // 17 x 15 = 255 ... removed
      square(1, 10, 16),                                            // clearance exactly 1: stays
      Polygon({{60, 60}, {76, 60}, {76, 75}, {77, 76}, {60, 76}}),  // 256.5: stays
      square(90, 90, 10),                                           // touches the border: stays
      square(10, 70, 3),                                            // small, clearance 10: removed
      square(30, 30, 40),                                           // large: stays
  };
  // The step at (76, 75)-(77, 76) adds half a tile to a 16 x 16 square, taking it just over 256.
  ASSERT_EQ(polygons[4].area(), 256.5);
  // Copies of the expected survivors in input order, taken before filtering changes the vector.
  const Polygon kept[] = {polygons[3], polygons[4], polygons[5], polygons[7]};
  // Per these cases, a polygon goes when its area is at most 256 and it lies at least 2 tiles from
  // every border of the 100 x 100 map; a clearance of 0 or 1, or an area over 256, keeps it.
  filterObstaclePolygons(polygons, 100, 100);
  ASSERT_EQ(polygons.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(polygons[i].outline(), kept[i].outline()) << i;
}

namespace {

// A square of `side` walk tiles at (left, top) whose edges zig-zag by one walk tile at every
// step: 4 x side outline points, which simplifying within one walk tile keeps.
Polygon jaggedSquare(int left, int top, int side) {
  Outline points;
  // Each edge alternates between the straight line and one tile off it. For example, side 4 at (0,
  // 0) starts (0, 0), (1, 1), (2, 0), (3, 1).
  for (int i = 0; i < side; ++i) points.push_back({left + i, top + i % 2});
  for (int i = 0; i < side; ++i) points.push_back({left + side - i % 2, top + i});
  for (int i = 0; i < side; ++i) points.push_back({left + side - i, top + side - i % 2});
  for (int i = 0; i < side; ++i) points.push_back({left + i % 2, top + side - i});
  return Polygon(points);
}

// Whether every point of `part` is a point of `whole`, in the same order.
bool isSubsequence(const Outline& part, const Outline& whole) {
  // Greedy: each point of part is searched for after the previous match, so repeated points must
  // appear repeatedly in whole, and an empty part always passes.
  auto next = whole.begin();
  for (const Position p : part) {
    next = std::find(next, whole.end(), p);
    if (next == whole.end()) return false;
    ++next;
  }
  return true;
}

}  // namespace

TEST(CoarsenObstaclePolygons, LeavesPolygonsThatFitTheBudgetAsTheyAre) {
  std::vector<Polygon> polygons = {jaggedSquare(0, 0, 50), square(100, 100, 10)};
  // 4 border sites plus one per outline point: 200 for the jagged square of side 50 and 4 for the
  // plain one.
  const std::size_t sites = skeletonSiteCount(polygons);
  EXPECT_EQ(sites, 4u + 200u + 4u) << "the border's four, then one per outline point";
  const std::vector<Polygon> before = polygons;
  // A budget the polygons already meet returns scale 1 and leaves them untouched.
  EXPECT_EQ(coarsenObstaclePolygons(polygons, sites), 1);
  ASSERT_EQ(polygons.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(polygons[i].outline(), before[i].outline()) << i;
  // One site fewer and the scale doubles to 2.
  EXPECT_EQ(coarsenObstaclePolygons(polygons, sites - 1), 2) << "one site over: coarsened";
}

TEST(CoarsenObstaclePolygons, DoublesTheScaleUntilTheSitesFitAndOnlyDropsPointsAndSmallPieces) {
  Polygon large = jaggedSquare(0, 0, 200);
  large.holes().push_back(square(20, 20, 10));    // area 100: left out at scale 2
  large.holes().push_back(square(100, 100, 50));  // area 2,500: stays
  std::vector<Polygon> polygons = {
      large,
      square(300, 0, 20),           // area 400, at the border: left out at scale 2
      jaggedSquare(300, 300, 100),  // stays, its zig-zags gone
  };
  // 1216 sites (800 and 400 for the jagged squares, 8 for the two holes, 4 for the plain square, 4
  // for the border) exceed the budget of 1000, so scale 2 is needed.
  ASSERT_EQ(skeletonSiteCount(polygons), 4u + 800u + 8u + 4u + 400u);
  EXPECT_EQ(coarsenObstaclePolygons(polygons, 1000), 2);
  EXPECT_LE(skeletonSiteCount(polygons), 1000u);
  ASSERT_EQ(polygons.size(), 2u);
  // Coarsening only drops points, so the result is an in-order subsequence of the original
  // outline.
  EXPECT_TRUE(isSubsequence(polygons[0].outline(), large.outline()));
  EXPECT_EQ(polygons[0].outline().front(), Position(0, 0)) << "the first point stays";
  ASSERT_EQ(polygons[0].holes().size(), 1u);
  EXPECT_EQ(polygons[0].holes()[0].outline(), square(100, 100, 50).outline());
  EXPECT_TRUE(isSubsequence(polygons[1].outline(), jaggedSquare(300, 300, 100).outline()));
  // From 400 points to under 20 once the one-tile zig-zags are gone at scale 2.
  EXPECT_LT(polygons[1].outline().size(), 20u);

  // A budget that scale 2 does not meet doubles the scale again.
  const std::size_t atScaleTwo = skeletonSiteCount(polygons);
  std::vector<Polygon> again = {large, square(300, 0, 20), jaggedSquare(300, 300, 100)};
  EXPECT_EQ(coarsenObstaclePolygons(again, atScaleTwo - 1), 4);
  EXPECT_LT(skeletonSiteCount(again), atScaleTwo);
}

TEST(CoarsenObstaclePolygons, EndsWithNothingLeftWhenOnlyTheBorderFits) {
  std::vector<Polygon> polygons = {jaggedSquare(0, 0, 1000), square(10, 10, 900)};
  // A budget of 4 leaves room only for the border's four sites, so every polygon is dropped.
  const int scale = coarsenObstaclePolygons(polygons, 4);
  EXPECT_TRUE(polygons.empty());
  EXPECT_LE(scale, 128) << "the first scale whose area bound passes the largest polygon";
}
