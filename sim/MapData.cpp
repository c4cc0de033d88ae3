#include "sim/MapData.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <istream>
#include <ostream>
#include <string_view>

#include "util/Platform.h"
#include "util/TextEscape.h"

namespace Sim {
namespace {

constexpr int kWalkPerTile = 4;        // walk tiles per build tile, along each axis
constexpr int kDepotWidthTiles = 4;    // a start location is the top-left tile of a depot
constexpr int kDepotHeightTiles = 3;
constexpr std::size_t kQuoteLimit = 40;  // longest piece of a bad line quoted in a message
constexpr std::size_t kReadChunkBytes = std::size_t(64) << 10;

// The keys in file order; `start` and `unit` repeat, the others appear once.
enum Key : int { Format, Name, File, Hash, Size, Start, Unit, Walk, Build, End, KeyCount };
constexpr std::array<std::string_view, KeyCount> kKeyNames = {
    "format", "name", "file", "hash", "size", "start", "unit", "walk", "build", "end"};

int keyOf(std::string_view word) {
  for (int k = 0; k < KeyCount; ++k) {
    if (kKeyNames[k] == word) return k;
  }
  return -1;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// A piece of a line fit for an error message, in single quotes (quoteEscaped).
std::string quote(std::string_view text) { return quoteEscaped(text, kQuoteLimit, '\''); }

std::vector<std::string_view> splitWords(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && isBlank(line[i])) ++i;
    const std::size_t begin = i;
    while (i < line.size() && !isBlank(line[i])) ++i;
    if (i > begin) words.push_back(line.substr(begin, i - begin));
  }
  return words;
}

// Hands out the lines of a text one by one, skipping comments, and words the errors.
class LineReader {
public:
  LineReader(std::string_view text, const std::string& source) : text_(text), source_(source) {
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") text_.remove_prefix(3);  // UTF-8 byte order mark
  }

  // The next line that is not a comment, without its line end; false at the end of the text.
  bool next(std::string_view& line) {
    while (pos_ < text_.size()) {
      std::size_t stop = text_.find('\n', pos_);
      if (stop == std::string_view::npos) stop = text_.size();
      line = text_.substr(pos_, stop - pos_);
      pos_ = stop + 1;
      ++lineNumber_;
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (!line.empty() && line.front() == '#') continue;
      return true;
    }
    atEnd_ = true;
    return false;
  }

  // Throws for the line last handed out, or for the end of the text once it is reached.
  [[noreturn]] void fail(const std::string& what) const {
    const int line = atEnd_ ? lineNumber_ + 1 : lineNumber_;
    throw MapFormatError(source_ + ":" + std::to_string(line) + ": " + what);
  }

  [[noreturn]] void failAtEnd(const std::string& missing) const {
    fail("unexpected end of the text: missing " + missing);
  }

  // The 1-based number of the line last handed out.
  int line() const { return lineNumber_; }

private:
  std::string_view text_;
  const std::string& source_;
  std::size_t pos_ = 0;
  int lineNumber_ = 0;
  bool atEnd_ = false;
};

int parseInt(LineReader& reader, std::string_view word, const char* what) {
  int value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc() || end != word.data() + word.size()) {
    reader.fail("bad number " + quote(word) + " for the " + what);
  }
  return value;
}

std::uint32_t parseHash(LineReader& reader, std::string_view word) {
  std::uint32_t value = 0;
  bool hex = word.size() == 8;
  for (char c : word) {
    hex = hex && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
  }
  if (hex) std::from_chars(word.data(), word.data() + word.size(), value, 16);
  if (!hex) reader.fail("the hash must be 8 hex digits, found " + quote(word));
  return value;
}

// The value of a `name` or `file` line: the rest after the key and one blank.
std::string restOfLine(std::string_view line, Key key) {
  const std::size_t keyLength = kKeyNames[key].size();
  return std::string(line.size() > keyLength ? line.substr(keyLength + 1) : std::string_view());
}

// A `name` or `file` value holds any byte but a line break (LF or CR) and NUL, so that the
// writer's line reads back as the same value.
bool isValueText(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

bool fitsInside(const MapData& map, BWAPI::TilePosition tile, int widthTiles, int heightTiles) {
  return tile.x >= 0 && tile.y >= 0 && tile.x <= map.width - widthTiles &&
         tile.y <= map.height - heightTiles;
}

// The build tiles that the start locations' depots and the resources cover, each with what
// covers it, so that nothing is placed on anything else; only mineral fields without minerals
// may stand exactly on one another (real maps stack them into walls). Every footprint must
// lie inside the map.
class Footprints {
public:
  struct Cover {
    int line = 0;  // the file line (or list position) of what covers the tile; 0: nothing
    bool depot = false;
    BWAPI::TilePosition tile;  // its top-left tile
    BWAPI::UnitType type = BWAPI::UnitTypes::None;  // a resource's type
    int amount = 0;
  };

  // Covers the box of `cover.tile` when it is free and answers null; otherwise answers the
  // first cover in the way and covers nothing.
  const Cover* place(const MapData& map, int widthTiles, int heightTiles, const Cover& cover) {
    if (covers_.empty()) covers_.resize(static_cast<std::size_t>(map.width) * map.height);
    for (int y = cover.tile.y; y < cover.tile.y + heightTiles; ++y) {
      for (int x = cover.tile.x; x < cover.tile.x + widthTiles; ++x) {
        const Cover& old = covers_[static_cast<std::size_t>(y) * map.width + x];
        if (old.line != 0 && !stackable(old, cover)) return &old;
      }
    }
    for (int y = cover.tile.y; y < cover.tile.y + heightTiles; ++y) {
      for (int x = cover.tile.x; x < cover.tile.x + widthTiles; ++x) {
        covers_[static_cast<std::size_t>(y) * map.width + x] = cover;
      }
    }
    return nullptr;
  }

private:
  static bool stackable(const Cover& a, const Cover& b) {
    return !a.depot && !b.depot && a.type == BWAPI::UnitTypes::Resource_Mineral_Field &&
           b.type == a.type && a.tile == b.tile && a.amount == 0 && b.amount == 0;
  }

  std::vector<Cover> covers_;
};

// Why a start location's depot (when `depot`) or a resource cannot stand where `old` already
// stands; `where` names old's place ("line 7", "start location 1").
std::string overlapReason(bool depot, const Footprints::Cover& old, BWAPI::TilePosition tile,
                          const std::string& where) {
  if (depot && old.depot && old.tile == tile) {
    return "duplicate start location (" + std::to_string(tile.x) + ", " + std::to_string(tile.y) +
           "), as on " + where;
  }
  return std::string(depot ? "the start location's depot" : "the resource") + " overlaps " +
         (old.depot ? "the start location's depot" : "the resource") + " of " + where;
}

BWAPI::UnitType resourceTypeNamed(std::string_view name) {
  for (BWAPI::UnitType type :
       {BWAPI::UnitTypes::Resource_Mineral_Field, BWAPI::UnitTypes::Resource_Vespene_Geyser}) {
    if (type.getName() == name) return type;
  }
  return BWAPI::UnitTypes::None;
}

bool isResourceType(BWAPI::UnitType type) {
  return type == BWAPI::UnitTypes::Resource_Mineral_Field ||
         type == BWAPI::UnitTypes::Resource_Vespene_Geyser;
}

// The keys that may come at `expected`, for messages.
std::string expectedKeys(int expected) {
  if (expected == Start) return "'start', 'unit' or 'walk'";
  if (expected == Unit) return "'unit' or 'walk'";
  return "'" + std::string(kKeyNames[expected]) + "'";
}

// Checks that a line is exactly `key` (blanks around it allowed).
void expectKeyword(LineReader& reader, std::string_view line, Key key) {
  const auto words = splitWords(line);
  if (words.size() == 1 && words[0] == kKeyNames[key]) return;
  if (!words.empty() && words[0] == kKeyNames[key]) {
    reader.fail("unexpected text after '" + std::string(kKeyNames[key]) + "'");
  }
  const bool gridRow = !line.empty() && line.find_first_not_of("01") == std::string_view::npos;
  reader.fail(gridRow ? "more grid rows than the size allows, expected '" +
                            std::string(kKeyNames[key]) + "'"
                      : "expected '" + std::string(kKeyNames[key]) + "', found " + quote(line));
}

// Reads `rows` rows of `columns` '0'/'1' characters into `cells`.
void parseGrid(LineReader& reader, const char* gridName, int columns, int rows,
               std::vector<std::uint8_t>& cells) {
  cells.assign(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), 0);
  std::uint8_t* out = cells.data();
  std::string_view line;
  for (int y = 0; y < rows; ++y) {
    const auto rowCount = [&] {
      return "the " + std::string(gridName) + " grid has " + std::to_string(y) +
             " rows, expected " + std::to_string(rows);
    };
    if (!reader.next(line)) reader.failAtEnd("rows: " + rowCount());
    if (line.size() != static_cast<std::size_t>(columns)) {
      const auto words = splitWords(line);
      if (!words.empty() && keyOf(words[0]) >= 0) {
        reader.fail(rowCount() + ", found " + quote(line));
      }
      reader.fail(std::string(gridName) + " row " + std::to_string(y) + " has " +
                  std::to_string(line.size()) + " characters, expected " +
                  std::to_string(columns));
    }
    for (int x = 0; x < columns; ++x) {
      const char c = line[static_cast<std::size_t>(x)];
      if (c != '0' && c != '1') {
        reader.fail(std::string(gridName) + " row " + std::to_string(y) + ", column " +
                    std::to_string(x) + ": " + quote(std::string_view(&c, 1)) +
                    " is neither '0' nor '1'");
      }
      *out++ = static_cast<std::uint8_t>(c - '0');
    }
  }
}

// Reads the next line as a key line and checks the key's place in the order; `expected` moves
// past it. Returns the key.
int nextKey(LineReader& reader, std::string_view& line, std::vector<std::string_view>& words,
            int& expected) {
  if (!reader.next(line)) reader.failAtEnd("key " + expectedKeys(expected));
  words = splitWords(line);
  if (line.empty()) reader.fail("empty line, expected " + expectedKeys(expected));
  if (isBlank(line.front())) reader.fail("a line starts with a blank");
  const int key = keyOf(words[0]);
  if (key < 0 && line.find_first_not_of("01") == std::string_view::npos) {
    reader.fail("missing key " + expectedKeys(expected) + " before a grid row");
  }
  if (key < 0) reader.fail("unknown key " + quote(words[0]));
  const bool allowed = key == expected || (expected == Start && (key == Unit || key == Walk)) ||
                       (expected == Unit && key == Walk);
  if (!allowed) {
    if (key < expected && key <= Size) reader.fail("duplicate key " + quote(words[0]));
    if (key < expected) {
      reader.fail("key " + quote(words[0]) + " out of order, expected " + expectedKeys(expected));
    }
    reader.fail("missing key " + expectedKeys(expected) + " before " + quote(words[0]));
  }
  expected = key == Start || key == Unit ? key : key + 1;
  return key;
}

// Stores the value of one key line from `format` to `unit`.
void readKeyValue(LineReader& reader, int key, std::string_view line,
                  const std::vector<std::string_view>& words, MapData& map,
                  Footprints& footprints) {
  const auto place = [&](int widthTiles, int heightTiles, bool depot, BWAPI::TilePosition tile,
                         BWAPI::UnitType type = BWAPI::UnitTypes::None, int amount = 0) {
    const Footprints::Cover* old =
        footprints.place(map, widthTiles, heightTiles, {reader.line(), depot, tile, type, amount});
    if (old != nullptr) {
      reader.fail(overlapReason(depot, *old, tile, "line " + std::to_string(old->line)));
    }
  };
  const auto textValue = [&](Key textKey, const char* what) {
    std::string value = restOfLine(line, textKey);
    if (!isValueText(value)) {
      reader.fail(std::string("the ") + what + " holds a carriage return or a NUL byte: " +
                  quote(value));
    }
    return value;
  };
  const auto needWords = [&](std::size_t count, const char* form) {
    if (words.size() != count) {
      reader.fail("expected '" + std::string(form) + "', found " + quote(line));
    }
  };
  switch (key) {
    case Format:
      needWords(2, "format 1");
      if (words[1] != "1") reader.fail("unsupported format version " + quote(words[1]));
      break;
    case Name:
      map.name = textValue(Name, "name");
      break;
    case File:
      map.fileName = textValue(File, "file name");
      break;
    case Hash:
      needWords(2, "hash <8 hex digits>");
      map.hash = parseHash(reader, words[1]);
      break;
    case Size:
      needWords(3, "size <width> <height>");
      map.width = parseInt(reader, words[1], "width");
      map.height = parseInt(reader, words[2], "height");
      if (map.width <= 0 || map.height <= 0) reader.fail("the size must be positive");
      if (map.width > MapData::kMaxSideTiles || map.height > MapData::kMaxSideTiles) {
        reader.fail("the size exceeds " + std::to_string(MapData::kMaxSideTiles) + " tiles");
      }
      break;
    case Start: {
      needWords(3, "start <tx> <ty>");
      const BWAPI::TilePosition tile(parseInt(reader, words[1], "start x"),
                                     parseInt(reader, words[2], "start y"));
      if (!fitsInside(map, tile, kDepotWidthTiles, kDepotHeightTiles)) {
        reader.fail("the start location's depot lies outside the map");
      }
      place(kDepotWidthTiles, kDepotHeightTiles, true, tile);
      map.startLocations.push_back(tile);
      break;
    }
    case Unit: {
      needWords(5, "unit <TypeName> <tx> <ty> <amount>");
      MapResource resource;
      resource.type = resourceTypeNamed(words[1]);
      if (resource.type == BWAPI::UnitTypes::None) {
        reader.fail("unknown resource type " + quote(words[1]));
      }
      resource.tile = BWAPI::TilePosition(parseInt(reader, words[2], "unit x"),
                                          parseInt(reader, words[3], "unit y"));
      resource.amount = parseInt(reader, words[4], "amount");
      if (!fitsInside(map, resource.tile, resource.type.tileWidth(),
                      resource.type.tileHeight())) {
        reader.fail("the resource lies outside the map");
      }
      if (resource.amount < 0) reader.fail("the amount must not be negative");
      place(resource.type.tileWidth(), resource.type.tileHeight(), false, resource.tile,
            resource.type, resource.amount);
      map.resources.push_back(resource);
      break;
    }
    default:
      reader.fail("unexpected key " + quote(words[0]));
  }
}

// Parses the keys up to and including `walk`; every round takes one line of the text.
void parseKeys(LineReader& reader, MapData& map) {
  int expected = Format;
  std::string_view line;
  std::vector<std::string_view> words;
  Footprints footprints;
  while (true) {
    const int key = nextKey(reader, line, words, expected);
    if (key == Walk) {
      expectKeyword(reader, line, Walk);
      // A game needs somewhere to put its players.
      if (map.startLocations.empty()) reader.fail("the map has no start location");
      return;
    }
    readKeyValue(reader, key, line, words, map, footprints);
  }
}

MapData parseText(std::string_view text, const std::string& source) {
  LineReader reader(text, source);
  MapData map;
  parseKeys(reader, map);
  parseGrid(reader, "walk", map.width * kWalkPerTile, map.height * kWalkPerTile, map.walkable);
  std::string_view line;
  if (!reader.next(line)) reader.failAtEnd("'build'");
  expectKeyword(reader, line, Build);
  parseGrid(reader, "build", map.width, map.height, map.buildable);
  if (!reader.next(line)) reader.failAtEnd("'end'");
  expectKeyword(reader, line, End);
  while (reader.next(line)) {
    if (line.find_first_not_of(" \t") != std::string_view::npos) {
      reader.fail("unexpected text after 'end': " + quote(line));
    }
  }
  return map;
}

bool isZeroOrOne(const std::vector<std::uint8_t>& cells) {
  for (std::uint8_t cell : cells) {
    if (cell > 1) return false;
  }
  return true;
}

// Why the start locations' depots and the resources of `map`, all inside it, cannot stand
// together; empty when they can.
std::string footprintReason(const MapData& map) {
  if (map.startLocations.empty()) return "the map has no start location";
  Footprints footprints;
  for (std::size_t i = 0; i < map.startLocations.size(); ++i) {
    const BWAPI::TilePosition tile = map.startLocations[i];
    const Footprints::Cover* old = footprints.place(
        map, kDepotWidthTiles, kDepotHeightTiles, {static_cast<int>(i) + 1, true, tile});
    if (old != nullptr) {
      return "start location " + std::to_string(i) + ": " +
             overlapReason(true, *old, tile, "start location " + std::to_string(old->line - 1));
    }
  }
  for (std::size_t i = 0; i < map.resources.size(); ++i) {
    const MapResource& resource = map.resources[i];
    const int line = static_cast<int>(map.startLocations.size() + i) + 1;
    const Footprints::Cover* old = footprints.place(
        map, resource.type.tileWidth(), resource.type.tileHeight(),
        {line, false, resource.tile, resource.type, resource.amount});
    if (old != nullptr) {
      const std::string where =
          old->depot ? "start location " + std::to_string(old->line - 1)
                     : "resource " + std::to_string(old->line - 1 - int(map.startLocations.size()));
      return "resource " + std::to_string(i) + ": " + overlapReason(false, *old, resource.tile, where);
    }
  }
  return {};
}

// Why parse would not read back what write makes of `map`; empty when it would.
std::string unwritableReason(const MapData& map) {
  if (!isValueText(map.name)) return "the name holds a line break or a NUL byte";
  if (!isValueText(map.fileName)) return "the file name holds a line break or a NUL byte";
  if (map.width <= 0 || map.height <= 0 || map.width > MapData::kMaxSideTiles ||
      map.height > MapData::kMaxSideTiles) {
    return "the size is not between 1 and " + std::to_string(MapData::kMaxSideTiles);
  }
  const std::size_t tiles = static_cast<std::size_t>(map.width) * map.height;
  if (map.walkable.size() != tiles * kWalkPerTile * kWalkPerTile) return "walk grid size";
  if (map.buildable.size() != tiles) return "build grid size";
  if (!isZeroOrOne(map.walkable) || !isZeroOrOne(map.buildable)) return "a cell not 0 or 1";
  for (const BWAPI::TilePosition& start : map.startLocations) {
    if (!fitsInside(map, start, kDepotWidthTiles, kDepotHeightTiles)) return "start off the map";
  }
  for (const MapResource& resource : map.resources) {
    if (!isResourceType(resource.type)) return "not a resource type";
    if (!fitsInside(map, resource.tile, resource.type.tileWidth(), resource.type.tileHeight())) {
      return "resource off the map";
    }
    if (resource.amount < 0) return "negative amount";
  }
  return footprintReason(map);
}

void writeGrid(std::string& out, const std::vector<std::uint8_t>& cells, int columns, int rows) {
  const std::uint8_t* cell = cells.data();
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < columns; ++x) out += static_cast<char>('0' + *cell++);
    out += '\n';
  }
}

}  // namespace

bool MapData::isWalkable(int walkX, int walkY) const {
  const int columns = width * kWalkPerTile;
  if (walkX < 0 || walkY < 0 || walkX >= columns || walkY >= height * kWalkPerTile) return false;
  const std::size_t index = static_cast<std::size_t>(walkY) * columns + walkX;
  return index < walkable.size() && walkable[index] != 0;
}

bool MapData::isBuildable(int tileX, int tileY) const {
  if (tileX < 0 || tileY < 0 || tileX >= width || tileY >= height) return false;
  const std::size_t index = static_cast<std::size_t>(tileY) * width + tileX;
  return index < buildable.size() && buildable[index] != 0;
}

MapData MapData::read(const std::string& path) {
  // Opened without waiting, so that a FIFO with no writer cannot block; only a regular file
  // of a map's size is read.
  Platform::RegularFile file(path, Platform::RegularFile::Access::Read);
  switch (file.failure()) {
    case Platform::RegularFile::Failure::None:
      break;
    case Platform::RegularFile::Failure::Folder:
      throw MapFormatError(path + ": cannot read a directory as a map");
    case Platform::RegularFile::Failure::NotRegular:
      throw MapFormatError(path + ": not a regular file, cannot read it as a map");
    case Platform::RegularFile::Failure::Opening:
      throw MapFormatError(path + ": cannot open the map file: " + file.problem());
    case Platform::RegularFile::Failure::Status:
      throw MapFormatError(path + ": cannot read the map file: " + file.problem());
  }
  if (file.size() > static_cast<std::int64_t>(kMaxFileBytes)) {
    throw MapFormatError(path + ": " + std::to_string(file.size()) +
                         " bytes, more than a map file holds (" + std::to_string(kMaxFileBytes) +
                         ")");
  }
  // The file may still grow while it is read: no more than the limit is taken.
  std::string text;
  std::string chunk;
  std::string reason;
  while (text.size() <= kMaxFileBytes) {
    if (!file.read(kReadChunkBytes, chunk, reason)) {
      throw MapFormatError(path + ": cannot read the map file: " + reason);
    }
    text += chunk;
    if (chunk.size() < kReadChunkBytes) break;
  }
  if (text.size() > kMaxFileBytes) {
    throw MapFormatError(path + ": more than " + std::to_string(kMaxFileBytes) +
                         " bytes, more than a map file holds");
  }
  return parseText(text, path);
}

MapData MapData::parse(std::istream& in, const std::string& sourceName) {
  std::string text;
  if (in.rdbuf() != nullptr) {
    char chunk[kReadChunkBytes];
    while (text.size() <= kMaxFileBytes && in.read(chunk, sizeof chunk).gcount() > 0) {
      text.append(chunk, static_cast<std::size_t>(in.gcount()));
    }
  }
  if (in.bad()) throw MapFormatError(sourceName + ": cannot read the map text");
  if (text.size() > kMaxFileBytes) {
    throw MapFormatError(sourceName + ": more than " + std::to_string(kMaxFileBytes) +
                         " bytes, more than a map text holds");
  }
  return parseText(text, sourceName);
}

MapData MapData::grid(int width, int height) {
  if (width <= 0 || height <= 0) {
    throw std::invalid_argument("MapData::grid: the sides must be positive");
  }
  MapData map;
  map.name = "grid";
  map.width = width;
  map.height = height;
  const std::size_t tiles = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  map.walkable.assign(tiles * kWalkPerTile * kWalkPerTile, 1);
  map.buildable.assign(tiles, 1);
  return map;
}

void MapData::write(std::ostream& out) const {
  const std::string reason = unwritableReason(*this);
  if (!reason.empty()) {
    throw std::invalid_argument("MapData::write: cannot write map " + quote(name) + ": " + reason);
  }
  std::string text;
  text.reserve(walkable.size() + buildable.size() + 64 * (resources.size() + 16));
  char hashText[9];
  std::snprintf(hashText, sizeof hashText, "%08x", static_cast<unsigned>(hash));
  text += "format 1\nname " + name + "\nfile " + fileName + "\nhash " + hashText + "\nsize " +
          std::to_string(width) + " " + std::to_string(height) + "\n";
  for (const BWAPI::TilePosition& start : startLocations) {
    text += "start " + std::to_string(start.x) + " " + std::to_string(start.y) + "\n";
  }
  for (const MapResource& resource : resources) {
    text += "unit " + resource.type.getName() + " " + std::to_string(resource.tile.x) + " " +
            std::to_string(resource.tile.y) + " " + std::to_string(resource.amount) + "\n";
  }
  text += "walk\n";
  writeGrid(text, walkable, width * kWalkPerTile, height * kWalkPerTile);
  text += "build\n";
  writeGrid(text, buildable, width, height);
  text += "end\n";
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace Sim
