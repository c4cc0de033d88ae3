#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/TilePosition.h"
#include "host/UnitType.h"

namespace Sim {

// A map file or its text was refused; the message names the file and line.
class MapFormatError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// A neutral resource that stands on the map at the start.
struct MapResource {
  BWAPI::UnitType type;       // Resource_Mineral_Field or Resource_Vespene_Geyser
  BWAPI::TilePosition tile;   // top-left tile of its footprint
  int amount = 0;
};

// The terrain of one map: what the map file format (maps/README.md) holds.
struct MapData {
  std::string name;      // in-game title
  std::string fileName;  // the map's file name
  std::uint32_t hash = 0;
  int width = 0;   // build tiles
  int height = 0;  // build tiles
  std::vector<BWAPI::TilePosition> startLocations;  // file order
  std::vector<MapResource> resources;               // file order
  std::vector<std::uint8_t> walkable;   // 4W x 4H walk tiles, row-major, y = 0 first
  std::vector<std::uint8_t> buildable;  // W x H build tiles, row-major, y = 0 first

  // False outside the map.
  bool isWalkable(int walkX, int walkY) const;
  bool isBuildable(int tileX, int tileY) const;

  // Reads a map file; throws MapFormatError naming the file and line on any breach of the
  // format (maps/README.md), or naming the file, with the system's reason where it has one,
  // when it cannot be opened or read, is not a regular file (a directory, a FIFO, a device)
  // or is longer than kMaxFileBytes; such a file is refused before it is read.
  static MapData read(const std::string& path);
  // Parses map text; `sourceName` names it in error messages ("<sourceName>:<line>: ...").
  // Accepts LF and CRLF line ends; sides are limited to kMaxSideTiles. Reads no more than
  // kMaxFileBytes + 1 bytes of the stream: a longer text is refused.
  static MapData parse(std::istream& in, const std::string& sourceName);
  // A plain map of the given size for tests: every tile walkable and buildable, no start
  // location or resource, name "grid". Throws std::invalid_argument unless both sides are
  // positive.
  static MapData grid(int width, int height);

  // Writes the map in the file format, LF line ends; parse(write(m)) gives m back. Throws
  // std::invalid_argument, writing nothing, for a map that parse would refuse (grids of the
  // wrong size or with cells other than 0 and 1, a start or resource off the map, no start
  // location, footprints that overlap, a line break or NUL in the name or file name, ...).
  void write(std::ostream& out) const;

  // The largest side, in build tiles, that parse accepts (the game's largest maps).
  static constexpr int kMaxSideTiles = 256;
  // The longest map text read. A map of 256 x 256 tiles with CRLF line ends takes about
  // 1.1 MB besides its resources, which cannot overlap; this leaves room for comments.
  static constexpr std::size_t kMaxFileBytes = std::size_t(4) << 20;
};

}  // namespace Sim
