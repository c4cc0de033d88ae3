#pragma once

// Legal maps whose terrain is cut up on purpose, made to find the terrain analysis's faults and
// the steps that grow too fast: random noise, islands in an unwalkable sea, rooms joined by
// narrow corridors, open ground strewn with small obstacles, long thin diagonal walls, and one
// square spiral wall. Header-only so that orvandel-mapgen, the tests and the benchmarks make
// the same maps.
//
// Every map is square and has two start locations, each on a cleared base (its depot site,
// eight mineral fields to its west and a geyser above it) near opposite corners. The same
// kind, side, density and seed (spacing and width for walls) give the same map on every
// machine: the random numbers are std::mt19937's, which the standard fixes, used without the
// library's distributions.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "host/TilePosition.h"
#include "host/UnitType.h"
#include "sim/MapData.h"
#include "tools/CrossingMap.h"

namespace Tools {

enum class TerrainKind { Noise, Islands, Corridors, Pillars, Diagonals, Spiral };

// "noise", "islands", "corridors", "pillars", "diagonals", "spiral"; nothing for another name.
inline std::optional<TerrainKind> terrainKindNamed(const std::string& name) {
  if (name == "noise") return TerrainKind::Noise;
  if (name == "islands") return TerrainKind::Islands;
  if (name == "corridors") return TerrainKind::Corridors;
  if (name == "pillars") return TerrainKind::Pillars;
  if (name == "diagonals") return TerrainKind::Diagonals;
  if (name == "spiral") return TerrainKind::Spiral;
  return std::nullopt;
}

// Whether the kind is drawn as walls of a fixed spacing and width (WallPattern) rather than
// by density and seed.
inline bool drawnAsWalls(TerrainKind kind) { return kind == TerrainKind::Diagonals || kind == TerrainKind::Spiral; }

inline const char* terrainKindName(TerrainKind kind) {
  switch (kind) {
    case TerrainKind::Noise: return "noise";
    case TerrainKind::Islands: return "islands";
    case TerrainKind::Corridors: return "corridors";
    case TerrainKind::Pillars: return "pillars";
    case TerrainKind::Diagonals: return "diagonals";
    case TerrainKind::Spiral: return "spiral";
  }
  return "?";
}

// Walk tiles: how far apart the walls of the diagonals and spiral kinds are (from a wall to the
// next one parallel to it) and how thick each is.
struct WallPattern {
  static constexpr int kMinSpacing = 2;
  static constexpr int kMaxSpacing = 1024;

  int spacing = 8;
  int width = 1;

  // A spacing from kMinSpacing to kMaxSpacing and a width from 1 to spacing - 1, so that
  // ground is left between the walls.
  bool valid() const { return spacing >= kMinSpacing && spacing <= kMaxSpacing && width >= 1 && width < spacing; }
};

// Build tiles: the smallest side that leaves room for the two cleared bases.
inline constexpr int kMinGeneratedSideTiles = 48;

namespace detail {

// The walk-tile grid of a generated map and its random numbers.
class GeneratedCanvas {
public:
  static constexpr int kWalkPerTile = 4;

  GeneratedCanvas(int sideTiles, std::uint32_t seed)
      : side_(sideTiles), walkSide_(sideTiles * kWalkPerTile), random_(seed),
        walk_(std::size_t(walkSide_) * std::size_t(walkSide_), 1) {}

  int walkSide() const { return walkSide_; }

  // A whole number from 0 to n - 1 (n > 0).
  int below(int n) { return int(random_() % std::uint32_t(n)); }
  // True with the given chance, in millionths.
  bool chance(std::uint32_t perMillion) { return random_() % 1000000u < perMillion; }

  void set(int x, int y, bool walkable) {
    if (x >= 0 && y >= 0 && x < walkSide_ && y < walkSide_) walk_[index(x, y)] = walkable ? 1 : 0;
  }
  void fillAll(bool walkable) { std::fill(walk_.begin(), walk_.end(), walkable ? 1 : 0); }
  // A rectangle of walk tiles, clipped to the map.
  void fillRect(int x0, int y0, int w, int h, bool walkable) {
    for (int y = y0; y < y0 + h; ++y) {
      for (int x = x0; x < x0 + w; ++x) set(x, y, walkable);
    }
  }
  // The walk tiles whose centres lie within `radius` of the walk tile (cx, cy)'s centre.
  void fillDisc(int cx, int cy, int radius, bool walkable) {
    for (int y = cy - radius; y <= cy + radius; ++y) {
      for (int x = cx - radius; x <= cx + radius; ++x) {
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius) set(x, y, walkable);
      }
    }
  }

  // The bases, their resources and the grids; a build tile is buildable when all of its walk
  // tiles are walkable.
  Sim::MapData finish(const std::string& name) {
    Sim::MapData map;
    map.name = name;
    map.fileName = name + ".scm";
    map.width = side_;
    map.height = side_;
    for (const BWAPI::TilePosition depot : {BWAPI::TilePosition(10, 10), BWAPI::TilePosition(side_ - 14, side_ - 13)}) {
      // Cleared around the depot, its minerals and its geyser.
      fillRect((depot.x - 8) * kWalkPerTile, (depot.y - 8) * kWalkPerTile, 20 * kWalkPerTile, 19 * kWalkPerTile, true);
      map.startLocations.push_back(depot);
      for (int i = 0; i < 8; ++i) {
        map.resources.push_back({BWAPI::UnitTypes::Resource_Mineral_Field, {depot.x - 6, depot.y - 3 + i}, 1500});
      }
      map.resources.push_back({BWAPI::UnitTypes::Resource_Vespene_Geyser, {depot.x, depot.y - 6}, 5000});
    }
    map.walkable = walk_;
    map.buildable.assign(std::size_t(side_) * std::size_t(side_), 0);
    for (int ty = 0; ty < side_; ++ty) {
      for (int tx = 0; tx < side_; ++tx) {
        bool open = true;
        for (int i = 0; i < kWalkPerTile * kWalkPerTile && open; ++i) {
          open = walk_[index(tx * kWalkPerTile + i % kWalkPerTile, ty * kWalkPerTile + i / kWalkPerTile)] != 0;
        }
        map.buildable[std::size_t(ty) * std::size_t(side_) + std::size_t(tx)] = open ? 1 : 0;
      }
    }
    map.hash = gridHash(map);
    return map;
  }

private:
  std::size_t index(int x, int y) const { return std::size_t(y) * std::size_t(walkSide_) + std::size_t(x); }

  int side_;
  int walkSide_;
  std::mt19937 random_;
  std::vector<std::uint8_t> walk_;  // row-major, y = 0 first
};

// Every walk tile unwalkable with the chance `perMillion`.
inline void paintNoise(GeneratedCanvas& canvas, std::uint32_t perMillion) {
  for (int y = 0; y < canvas.walkSide(); ++y) {
    for (int x = 0; x < canvas.walkSide(); ++x) canvas.set(x, y, !canvas.chance(perMillion));
  }
}

// An unwalkable sea with walkable islands, discs of 2 to 40 walk tiles across, until about
// the share `perMillion` of the map is covered; every third island of radius 10 or more holds
// a lake, and every other lake an islet.
inline void paintIslands(GeneratedCanvas& canvas, std::uint32_t perMillion) {
  canvas.fillAll(false);
  const int side = canvas.walkSide();
  const long long wanted = (long long)side * side * perMillion / 1000000;
  long long covered = 0;
  for (int island = 0; covered < wanted; ++island) {
    const int radius = 1 + canvas.below(20);
    const int x = canvas.below(side);
    const int y = canvas.below(side);
    canvas.fillDisc(x, y, radius, true);
    covered += 3LL * radius * radius;
    if (radius >= 10 && island % 3 == 0) {
      canvas.fillDisc(x, y, radius / 2, false);
      if (island % 2 == 0) canvas.fillDisc(x, y, radius / 5, true);
    }
  }
}

// Unwalkable ground with walkable rooms of 6 to 30 walk tiles a side on a grid of cells, each
// room joined to the next one east and south by a corridor 1 to 6 walk tiles wide (most of
// them 1 to 3: narrower than the analysis's three-tile erosion leaves open). `perMillion`
// is the chance that a corridor is there at all.
inline void paintCorridors(GeneratedCanvas& canvas, std::uint32_t perMillion) {
  canvas.fillAll(false);
  constexpr int kCell = 36;
  const int cells = canvas.walkSide() / kCell;
  std::vector<int> roomSide(std::size_t(cells) * std::size_t(cells));
  for (int cy = 0; cy < cells; ++cy) {
    for (int cx = 0; cx < cells; ++cx) {
      const int room = 6 + canvas.below(25);
      roomSide[std::size_t(cy) * std::size_t(cells) + std::size_t(cx)] = room;
      canvas.fillRect(cx * kCell + 2, cy * kCell + 2, room, room, true);
    }
  }
  for (int cy = 0; cy < cells; ++cy) {
    for (int cx = 0; cx < cells; ++cx) {
      const int room = roomSide[std::size_t(cy) * std::size_t(cells) + std::size_t(cx)];
      for (int direction = 0; direction < 2; ++direction) {
        if (!canvas.chance(perMillion)) continue;
        const int width = canvas.below(4) == 0 ? 4 + canvas.below(3) : 1 + canvas.below(3);
        const int across = 2 + canvas.below(std::max(room - width, 1));
        if (direction == 0 && cx + 1 < cells) canvas.fillRect(cx * kCell + 2, cy * kCell + across, kCell, width, true);
        if (direction == 1 && cy + 1 < cells) canvas.fillRect(cx * kCell + across, cy * kCell + 2, width, kCell, true);
      }
    }
  }
}

// Open ground strewn with square obstacles of 1 to 24 walk tiles a side, until about the
// share `perMillion` of the map is covered.
inline void paintPillars(GeneratedCanvas& canvas, std::uint32_t perMillion) {
  const int side = canvas.walkSide();
  const long long wanted = (long long)side * side * perMillion / 1000000;
  for (long long covered = 0; covered < wanted;) {
    const int pillar = 1 + canvas.below(canvas.below(3) == 0 ? 24 : 6);
    canvas.fillRect(canvas.below(side), canvas.below(side), pillar, pillar, false);
    covered += (long long)pillar * pillar;
  }
}

// Walls running from top left to bottom right across the whole map: the walk tiles whose x - y,
// taken modulo the spacing, is below the width are unwalkable. Each wall is one obstacle as
// long as the map is wide, and only the bases break them.
inline void paintDiagonals(GeneratedCanvas& canvas, WallPattern walls) {
  for (int y = 0; y < canvas.walkSide(); ++y) {
    for (int x = 0; x < canvas.walkSide(); ++x) {
      const int offset = ((x - y) % walls.spacing + walls.spacing) % walls.spacing;
      canvas.set(x, y, offset >= walls.width);
    }
  }
}

// One square spiral wall winding out from the middle of the map until it leaves the map: arms
// of 1, 1, 2, 2, 3, 3, ... spacings, turning right (east, south, west, north), so that each arm
// runs one spacing outside the parallel arm before it. Its passage is one long corridor.
inline void paintSpiral(GeneratedCanvas& canvas, WallPattern walls) {
  const int side = canvas.walkSide();
  int x = side / 2;
  int y = side / 2;
  constexpr int kSteps[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
  for (int arm = 0;; ++arm) {
    const int length = walls.spacing * (arm / 2 + 1);
    if (length > 2 * side + 2 * walls.spacing) break;  // every later arm lies wholly off the map
    const int toX = x + kSteps[arm % 4][0] * length;
    const int toY = y + kSteps[arm % 4][1] * length;
    canvas.fillRect(std::min(x, toX), std::min(y, toY), std::abs(toX - x) + walls.width, std::abs(toY - y) + walls.width,
                    false);
    x = toX;
    y = toY;
  }
}

}  // namespace detail

namespace detail {

// Mineral fields (2 x 1 build tiles) on the slots of even columns of every row, each slot on
// buildable ground taken with the chance `perMillion`: a map full of resources. None within
// 10 tiles of a cleared base, so that its own resources stay a group of their own (resources
// join within 9 tiles) and the bot has room to build. The fields' own random numbers, so that
// the terrain is that of the same map without them; their tiles go into the map's hash, so
// that the two have data files of their own.
inline void scatterFields(Sim::MapData& map, std::uint32_t perMillion, std::uint32_t seed) {
  constexpr std::uint32_t kFieldSeedMix = 0x9e3779b9u;
  constexpr int kFieldWidth = 2;
  constexpr int kFieldAmount = 1500;
  constexpr int kBaseMargin = 10;
  std::mt19937 random(seed ^ kFieldSeedMix);
  const auto nearBase = [&map](int x, int y) {
    for (const BWAPI::TilePosition depot : map.startLocations) {
      // The cleared base: 20 x 19 tiles from (depot.x - 8, depot.y - 8).
      if (x + kFieldWidth > depot.x - 8 - kBaseMargin && x < depot.x + 12 + kBaseMargin &&
          y >= depot.y - 8 - kBaseMargin && y < depot.y + 11 + kBaseMargin) {
        return true;
      }
    }
    return false;
  };
  for (int y = 0; y < map.height; ++y) {
    for (int x = 0; x + kFieldWidth <= map.width; x += kFieldWidth) {
      const bool open = map.isBuildable(x, y) && map.isBuildable(x + 1, y);
      if (random() % 1000000u >= perMillion || !open || nearBase(x, y)) continue;
      map.resources.push_back({BWAPI::UnitTypes::Resource_Mineral_Field, {x, y}, kFieldAmount});
      for (const int value : {x, y}) {
        map.hash ^= std::uint32_t(value);
        map.hash *= 16777619u;
      }
    }
  }
}

}  // namespace detail

// A map of `sideTiles` x `sideTiles` build tiles (kMinGeneratedSideTiles to 256) of the given
// kind. `perMillion` sets how much: the chance of an unwalkable walk tile (noise), the share
// covered by islands or by obstacles, or the chance of a corridor. The diagonals and the
// spiral take their walls' spacing and width from `walls` (valid) instead of the density and
// the seed, which do not change them. `fieldsPerMillion` adds mineral fields all over the map
// (detail::scatterFields); 0 adds none.
inline Sim::MapData generatedMap(TerrainKind kind, int sideTiles, std::uint32_t perMillion, std::uint32_t seed,
                                 WallPattern walls = {}, std::uint32_t fieldsPerMillion = 0) {
  detail::GeneratedCanvas canvas(sideTiles, seed);
  switch (kind) {
    case TerrainKind::Noise: detail::paintNoise(canvas, perMillion); break;
    case TerrainKind::Islands: detail::paintIslands(canvas, perMillion); break;
    case TerrainKind::Corridors: detail::paintCorridors(canvas, perMillion); break;
    case TerrainKind::Pillars: detail::paintPillars(canvas, perMillion); break;
    case TerrainKind::Diagonals: detail::paintDiagonals(canvas, walls); break;
    case TerrainKind::Spiral: detail::paintSpiral(canvas, walls); break;
  }
  std::string name = std::string("Generated ") + terrainKindName(kind) + " " + std::to_string(sideTiles) + " ";
  name += drawnAsWalls(kind) ? "spacing " + std::to_string(walls.spacing) + " width " + std::to_string(walls.width)
                             : std::to_string(perMillion) + " " + std::to_string(seed);
  if (fieldsPerMillion == 0) return canvas.finish(name);
  Sim::MapData map = canvas.finish(name + " fields " + std::to_string(fieldsPerMillion));
  detail::scatterFields(map, fieldsPerMillion, seed);
  return map;
}

// The same for a kind drawn as walls.
inline Sim::MapData generatedWallMap(TerrainKind kind, int sideTiles, WallPattern walls) {
  return generatedMap(kind, sideTiles, 0, 0, walls);
}

}  // namespace Tools
