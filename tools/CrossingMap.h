#pragma once

// "Orvandel Crossing", the project's own map, built from a few terrain shapes. Header-only so
// that both orvandel-mapgen and the tests build the same map.
//
// Layout (build tiles, 128 x 128, point-symmetric about the map centre): player one's main on
// a plateau in the top-left corner, player two's in the bottom-right. Each main leaves through
// a 3-tile ramp to its natural (below player one's main, above player two's), which opens to
// the middle through a 6-tile choke. The middle holds a lake at the map centre and is bounded by
// ridges with gaps of 6-7 tiles; a third base sits in each of the two free corners behind a
// cliff with two chokes (5 and 4 tiles). Details in maps/README.md.

#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "host/TilePosition.h"
#include "host/UnitType.h"
#include "sim/MapData.h"

namespace Tools {

inline constexpr int kCrossingWidthTiles = 128;
inline constexpr int kCrossingHeightTiles = 128;
inline constexpr int kCrossingMineralAmount = 1500;
inline constexpr int kCrossingGasAmount = 5000;

// The hash of a map's terrain: 32-bit FNV-1a over the walk rows then the build rows, each row
// as its '0'/'1' characters followed by a newline (the rows exactly as the map file holds them).
inline std::uint32_t gridHash(const Sim::MapData& map) {
  constexpr std::uint32_t kOffsetBasis = 2166136261u;
  constexpr std::uint32_t kPrime = 16777619u;
  std::uint32_t hash = kOffsetBasis;
  const auto add = [&hash](unsigned char byte) {
    hash ^= byte;
    hash *= kPrime;
  };
  const auto addRows = [&add](const std::vector<std::uint8_t>& cells, int columns) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
      add(cells[i] != 0 ? '1' : '0');
      if ((i + 1) % static_cast<std::size_t>(columns) == 0) add('\n');
    }
  };
  addRows(map.walkable, map.width * 4);
  addRows(map.buildable, map.width);
  return hash;
}

namespace detail {

struct TileRect {
  int x, y, w, h;  // build tiles
};

// Walk tiles plus the ramp marks; shapes given for player one are painted twice, the second
// time turned half round the map centre.
class CrossingCanvas {
public:
  static constexpr int kWalkPerTile = 4;

  CrossingCanvas(int widthTiles, int heightTiles)
      : widthTiles_(widthTiles), heightTiles_(heightTiles),
        walk_(static_cast<std::size_t>(widthTiles) * heightTiles * 16, 1),
        ramp_(static_cast<std::size_t>(widthTiles) * heightTiles, 0) {}

  TileRect turned(TileRect r) const {
    return {widthTiles_ - r.x - r.w, heightTiles_ - r.y - r.h, r.w, r.h};
  }

  // Sets the walk tiles of a rectangle of build tiles, on both sides of the map.
  void fillTiles(TileRect r, bool walkable) {
    fillWalk(r.x * kWalkPerTile, r.y * kWalkPerTile, r.w * kWalkPerTile, r.h * kWalkPerTile,
             walkable);
  }

  // A ramp: walkable, never buildable, its walkable part `insetWalk` walk tiles narrower on
  // the sides across its direction (`across` x: a ramp running north-south).
  void ramp(TileRect r, bool acrossX, int insetWalk) {
    fillTiles(r, false);
    const int wx = r.x * kWalkPerTile + (acrossX ? insetWalk : 0);
    const int wy = r.y * kWalkPerTile + (acrossX ? 0 : insetWalk);
    const int ww = r.w * kWalkPerTile - (acrossX ? 2 * insetWalk : 0);
    const int wh = r.h * kWalkPerTile - (acrossX ? 0 : 2 * insetWalk);
    fillWalk(wx, wy, ww, wh, true);
    for (const TileRect& t : {r, turned(r)}) {
      for (int y = t.y; y < t.y + t.h; ++y) {
        for (int x = t.x; x < t.x + t.w; ++x) ramp_[index(x, y, widthTiles_)] = 1;
      }
    }
  }

  // Sets the walk tiles whose centres lie within `radiusWalk` of the walk-grid corner
  // (centreX, centreY), on both sides of the map.
  void fillDisc(int centreX, int centreY, int radiusWalk, bool walkable) {
    const int columns = widthTiles_ * kWalkPerTile;
    const int rows = heightTiles_ * kWalkPerTile;
    for (const auto& [cx, cy] : {std::pair{centreX, centreY},
                                 std::pair{columns - centreX, rows - centreY}}) {
      for (int y = cy - radiusWalk - 1; y <= cy + radiusWalk; ++y) {
        for (int x = cx - radiusWalk - 1; x <= cx + radiusWalk; ++x) {
          const int dx = 2 * x + 1 - 2 * cx;
          const int dy = 2 * y + 1 - 2 * cy;
          if (x >= 0 && y >= 0 && x < columns && y < rows &&
              dx * dx + dy * dy <= 4 * radiusWalk * radiusWalk) {
            walk_[index(x, y, columns)] = walkable ? 1 : 0;
          }
        }
      }
    }
  }

  // The grids: a build tile is buildable when all its walk tiles are walkable and it is not
  // part of a ramp.
  void finish(Sim::MapData& map) const {
    map.width = widthTiles_;
    map.height = heightTiles_;
    map.walkable = walk_;
    map.buildable.assign(ramp_.size(), 0);
    const int columns = widthTiles_ * kWalkPerTile;
    for (int ty = 0; ty < heightTiles_; ++ty) {
      for (int tx = 0; tx < widthTiles_; ++tx) {
        bool open = ramp_[index(tx, ty, widthTiles_)] == 0;
        for (int i = 0; i < kWalkPerTile * kWalkPerTile && open; ++i) {
          open = walk_[index(tx * kWalkPerTile + i % kWalkPerTile,
                             ty * kWalkPerTile + i / kWalkPerTile, columns)] != 0;
        }
        map.buildable[index(tx, ty, widthTiles_)] = open ? 1 : 0;
      }
    }
  }

private:
  static std::size_t index(int x, int y, int columns) {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(columns) +
           static_cast<std::size_t>(x);
  }

  void fillWalk(int wx, int wy, int ww, int wh, bool walkable) {
    const int columns = widthTiles_ * kWalkPerTile;
    const int rows = heightTiles_ * kWalkPerTile;
    for (int pass = 0; pass < 2; ++pass) {
      const int x0 = pass == 0 ? wx : columns - wx - ww;
      const int y0 = pass == 0 ? wy : rows - wy - wh;
      for (int y = y0; y < y0 + wh; ++y) {
        for (int x = x0; x < x0 + ww; ++x) walk_[index(x, y, columns)] = walkable ? 1 : 0;
      }
    }
  }

  int widthTiles_;
  int heightTiles_;
  std::vector<std::uint8_t> walk_;  // 4W x 4H
  std::vector<std::uint8_t> ramp_;  // W x H
};

// One base of player one's side: its depot and resources (top-left tiles).
struct CrossingBase {
  BWAPI::TilePosition depot;
  std::vector<BWAPI::TilePosition> minerals;
  BWAPI::TilePosition geyser;
};

// Player one's main, natural and third; player two's are these turned half round.
inline std::vector<CrossingBase> crossingBasesOfOneSide() {
  return {
      // main: minerals in an arc towards the corner, geyser above
      {{10, 10}, {{5, 9}, {4, 10}, {5, 11}, {4, 12}, {5, 13}, {7, 6}, {9, 5}, {11, 6}}, {15, 5}},
      // natural: minerals along the west edge, geyser below
      {{9, 41}, {{4, 37}, {3, 38}, {4, 39}, {3, 40}, {4, 41}, {3, 42}, {4, 43}, {3, 44}}, {8, 47}},
      // third (top-right corner): minerals along the east edge, geyser above
      {{113, 8}, {{120, 5}, {121, 6}, {120, 7}, {121, 8}, {120, 9}, {121, 10}, {120, 11}},
       {111, 2}},
  };
}

inline void paintCrossingTerrain(CrossingCanvas& canvas) {
  // main plateau: cliffs south and east, a ramp down to the natural
  canvas.fillTiles({0, 28, 37, 3}, false);
  canvas.fillTiles({34, 0, 3, 31}, false);
  canvas.ramp({26, 28, 3, 3}, true, 1);
  // natural: closed to the south, a choke to the middle in its east wall
  canvas.fillTiles({0, 56, 37, 3}, false);
  canvas.fillTiles({34, 31, 3, 28}, false);
  canvas.fillTiles({34, 41, 3, 6}, true);
  // third base in the corner, chokes to the west and south
  canvas.fillTiles({97, 0, 3, 37}, false);
  canvas.fillTiles({97, 27, 31, 3}, false);
  canvas.fillTiles({97, 12, 3, 5}, true);
  canvas.fillTiles({110, 27, 4, 3}, true);
  // ridges around the middle: north of it (two gaps), east of it (one gap)
  canvas.fillTiles({44, 34, 56, 3}, false);
  canvas.fillTiles({80, 34, 6, 3}, true);
  canvas.fillTiles({91, 34, 3, 35}, false);
  canvas.fillTiles({91, 48, 3, 6}, true);
  // a lake at the map centre
  canvas.fillDisc(256, 256, 36, false);
  canvas.fillDisc(236, 232, 24, false);
}

}  // namespace detail

// The depots of the expansions: the two naturals, then the two thirds (not start locations).
inline std::vector<BWAPI::TilePosition> crossingExpansionDepots() {
  const auto bases = detail::crossingBasesOfOneSide();
  const auto turn = [](BWAPI::TilePosition t) {
    return BWAPI::TilePosition(kCrossingWidthTiles - t.x - 4, kCrossingHeightTiles - t.y - 3);
  };
  return {bases[1].depot, turn(bases[1].depot), bases[2].depot, turn(bases[2].depot)};
}

inline Sim::MapData makeCrossingMap() {
  using BWAPI::UnitTypes::Resource_Mineral_Field;
  using BWAPI::UnitTypes::Resource_Vespene_Geyser;
  Sim::MapData map;
  map.name = "Orvandel Crossing";
  map.fileName = "(2)Orvandel Crossing.scm";

  detail::CrossingCanvas canvas(kCrossingWidthTiles, kCrossingHeightTiles);
  detail::paintCrossingTerrain(canvas);
  canvas.finish(map);

  const auto turn = [](BWAPI::TilePosition t, BWAPI::UnitType type) {
    return BWAPI::TilePosition(kCrossingWidthTiles - t.x - type.tileWidth(),
                               kCrossingHeightTiles - t.y - type.tileHeight());
  };
  const auto bases = detail::crossingBasesOfOneSide();
  map.startLocations = {bases[0].depot, turn(bases[0].depot, BWAPI::UnitTypes::Protoss_Nexus)};
  for (const detail::CrossingBase& base : bases) {
    for (bool turned : {false, true}) {
      for (BWAPI::TilePosition mineral : base.minerals) {
        map.resources.push_back({Resource_Mineral_Field,
                                 turned ? turn(mineral, Resource_Mineral_Field) : mineral,
                                 kCrossingMineralAmount});
      }
      map.resources.push_back({Resource_Vespene_Geyser,
                               turned ? turn(base.geyser, Resource_Vespene_Geyser) : base.geyser,
                               kCrossingGasAmount});
    }
  }
  map.hash = gridHash(map);
  return map;
}

// The map file as committed in maps/: the written map with a comment block after its first line.
inline std::string crossingMapText() {
  const Sim::MapData map = makeCrossingMap();
  std::ostringstream written;
  map.write(written);
  std::string text = written.str();
  std::string comments =
      "# Orvandel Crossing: the project's own map, made by orvandel-mapgen (tools/CrossingMap.h);"
      " do not edit, regenerate.\n"
      "# hash from grids: 32-bit FNV-1a of the walk rows then the build rows, each row followed"
      " by a newline\n";
  for (const BWAPI::TilePosition& depot : crossingExpansionDepots()) {
    comments += "# expansion depot " + std::to_string(depot.x) + " " + std::to_string(depot.y) +
                "\n";
  }
  text.insert(text.find('\n') + 1, comments);
  return text;
}

}  // namespace Tools
