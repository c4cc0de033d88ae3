#include "terrain/BoundaryTrace.h"

#include <cstdint>
#include <optional>

#include "terrain/ConnectedComponents.h"
#include "terrain/TerrainLog.h"

namespace ZEMT {

namespace {

struct Direction {
  int row;     // dx + 1
  int column;  // dy + 1
  bool operator==(const Direction&) const = default;
};

constexpr Direction kRing[8] = {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}};

// Index of the direction in the ring; -1 for the centre.
int ringIndex(int row, int column) {
  for (int i = 0; i < 8; ++i) {
    if (kRing[i].row == row && kRing[i].column == column) return i;
  }
  return -1;
}

void stepRing(int& row, int& column, int places) {
  const int i = ringIndex(row, column);
  if (i < 0) return;
  const Direction next = kRing[((i + places) % 8 + 8) % 8];
  row = next.row;
  column = next.column;
}

// The first step of every trace: downwards.
constexpr Direction kFirstDirection{1, 2};

}  // namespace

void stepRingForward(int& row, int& column) { stepRing(row, column, 1); }

void stepRingBackward(int& row, int& column) { stepRing(row, column, -1); }

std::vector<BWAPI::Position> traceComponentOutline(const Grid2D<bool>& grid,
                                                   const ConnectedComponent& component) {
  const bool value = component.value != 0;
  const BWAPI::Position start(int(component.topLeftX), int(component.topLeftY));
  // Walkable boundaries step only orthogonally: they sweep two places at a time.
  const int sweepPlaces = value ? 2 : 1;
  const auto hasValue = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < grid.width() && y < grid.height() && grid.column(x)[y] == value;
  };

  std::vector<BWAPI::Position> outline = {start};
  BWAPI::Position at = start;
  Direction direction = kFirstDirection;
  std::optional<Direction> firstStep;
  // Each (cell, direction) state occurs once per round, so a round is shorter than this.
  const std::int64_t maxSteps = 8 * std::int64_t(grid.width()) * grid.height() + 8;
  for (std::int64_t steps = 0;; ++steps) {
    if (steps >= maxSteps) {
      terrainLog("Outline of component %d not closed after %lld steps.", int(component.id), (long long)steps);
      return outline;
    }
    stepRing(direction.row, direction.column, 2);
    bool found = false;
    for (int examined = 0; examined < 9; ++examined) {
      if (hasValue(at.x + direction.row - 1, at.y + direction.column - 1)) {
        found = true;
        break;
      }
      stepRing(direction.row, direction.column, -sweepPlaces);
    }
    if (!found) break;  // a cell without neighbours of its value
    if (at == start && firstStep == direction) {
      // Leaving the start as at first: the walk would repeat itself from here.
      outline.pop_back();
      break;
    }
    if (!firstStep) firstStep = direction;
    at = at + BWAPI::Position(direction.row - 1, direction.column - 1);
    outline.push_back(at);
  }
  return outline;
}

}  // namespace ZEMT
