/*
 * Renders one frame as an SVG document in map pixels. The terrain comes from the map's walk tiles,
 * merged into rectangles row by row. Over it go the resource footprints and unit boxes, then the
 * frame's map-coordinate drawing calls in order. Text from the game, the title and drawn texts,
 * goes through escapeXml, which checks each UTF-8 sequence with utf8SequenceLength.
 * PictureUnit::of gathers the unit boxes from a SimGame before write is called; an empty list
 * makes writeUnits write no group.
 */
#include "play/SvgPicture.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <ostream>
#include <tuple>

#include "sim/SimGame.h"

namespace Sim {
namespace {

constexpr int kTilePx = 32;
constexpr int kWalkTilePx = 8;
// Four walk tiles per side of a 32-pixel build tile.
constexpr int kWalkPerTile = kTilePx / kWalkTilePx;
// The document's displayed size against its size in map pixels.
constexpr double kDisplayScale = 0.5;
// Strokes and text, in map pixels.
constexpr int kStrokePx = 3;
constexpr int kFontPx = 14;

// The values index kTerrainClassNames, so the order of both lists must match.
enum TerrainClass { kUnwalkable, kWalkable, kBuildable };
constexpr const char* kTerrainClassNames[] = {"unwalkable", "walkable", "buildable"};

// The class names here must match those written by writeTerrain, writeResources and writeUnits, or
// the shapes lose their fill.
constexpr const char* kStyle =
    ".unwalkable{fill:#1e1e24}.walkable{fill:#7d6e52}.buildable{fill:#b8ab88}"
    ".mineral{fill:#2b6f9e;fill-opacity:0.7}.geyser{fill:#2f7a4d;fill-opacity:0.7}"
    ".self{fill:#2060ff}.enemy{fill:#e02020}.neutral{fill:#a0a0a0}"
    ".building{fill-opacity:0.55;stroke:#000000;stroke-width:2px}"
    "text{font-family:monospace;fill:#ffffff;stroke:#000000;stroke-width:2px;"
    "paint-order:stroke}";

// One rectangle of terrain, in walk tiles.
struct TerrainRect {
  // Position and size are in walk tiles and are multiplied by kWalkTilePx when written.
  int x, y, width, height;
  TerrainClass kind;
};

void writeRect(std::ostream& out, const char* cls, int x, int y, int width, int height) {
  out << "<rect class=\"" << cls << "\" x=\"" << x << "\" y=\"" << y << "\" width=\"" << width
      << "\" height=\"" << height << "\"/>\n";
}

// Length of the UTF-8 sequence that starts at text[i], or 0 when none valid does.
std::size_t utf8SequenceLength(const std::string& text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  std::size_t length = 0;
  unsigned minimum = 0;
  unsigned code = 0;
  // ASCII is one byte. Lead bytes 0x80 to 0xC1 and above 0xF4 start no valid sequence.
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    // The lead byte gives the length, its payload bits and the smallest code point that length may
    // encode. For example, "\xC3\xA9" has code 0x03, then (0x03 << 6) | 0x29 = 0xE9 ≥ 0x80, so it
    // returns 2.
    length = 2, code = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07, minimum = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is invalid, and this check keeps the loop from
  // reading past the end.
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i + k) & 0x3F);
  }
  // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
  if (code < minimum || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
  // U+FFFE and U+FFFF are not allowed in XML.
  if (code == 0xFFFE || code == 0xFFFF) return 0;
  return length;
}

// Pixels of a unit's rounded corners.
constexpr int kUnitCornerPx = 4;
constexpr const char* kSideNames[] = {"self", "enemy", "neutral"};

}  // namespace

std::vector<PictureUnit> PictureUnit::of(const SimGame& game) {
  std::vector<PictureUnit> units;
  for (const SimUnit* unit : game.everyUnit()) {
    // Neutral resource containers are drawn from the map data by writeResources. A resource
    // container owned by a player still shows here.
    bool resource = unit->type.isResourceContainer() && unit->owner->neutral;
    if (!unit->alive || unit->container || resource) continue;
    PictureUnit shown;
    shown.left = unit->left(), shown.top = unit->top();
    shown.right = unit->right(), shown.bottom = unit->bottom();
    // Any owner that is neither the self nor the enemy player, including the neutral player, shows
    // as Neutral.
    shown.side = unit->owner == game.selfPlayer()    ? Self
                 : unit->owner == game.enemyPlayer() ? Enemy
                                                     : Neutral;
    shown.building = unit->type.isBuilding();
    units.push_back(shown);
  }
  return units;
}

std::string SvgPicture::escapeXml(const std::string& text) {
  std::string escaped;
  escaped.reserve(text.size());
  // i advances by the sequence length, or by one byte when none is valid. So "a\xFFb" becomes "a",
  // one U+FFFD, then "b".
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const std::size_t length = utf8SequenceLength(text, i);
    if (length == 0) {
      escaped += "\xEF\xBF\xBD";  // U+FFFD
      ++i;
      continue;
    }
    // Multi-byte sequences are copied whole; none of their bytes can be markup.
    if (length > 1) {
      escaped.append(text, i, length);
    } else if (c < 0x20 || c == 0x7F) {
      // Colour codes and other control characters: no place in XML.
    } else if (c == '&') {
      escaped += "&amp;";
    } else if (c == '<') {
      escaped += "&lt;";
    } else if (c == '>') {
      escaped += "&gt;";
    } else if (c == '"') {
      escaped += "&quot;";
    } else if (c == '\'') {
      escaped += "&apos;";
    } else {
      escaped += char(c);
    }
    i += length;
  }
  return escaped;
}

std::string SvgPicture::colorHex(BWAPI::Color color) {
  // Eight bytes hold '#', six hex digits and the terminator. Masking each channel with 0xff keeps
  // it to two digits, so nothing is cut.
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", color.red() & 0xff, color.green() & 0xff,
                color.blue() & 0xff);
  return text;
}

void SvgPicture::write(std::ostream& out, const std::vector<DrawRecord>& drawings,
                       const std::string& title, const std::vector<PictureUnit>& units) const {
  // Map size is in build tiles, so a 128-tile map is 4096 pixels wide.
  const int widthPx = map_.width * kTilePx;
  const int heightPx = map_.height * kTilePx;
  // The viewBox is in map pixels and the displayed size is half of it, so 4096 pixels display as
  // 2048.
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " << widthPx << ' ' << heightPx
      << "\" width=\"" << int(widthPx * kDisplayScale) << "\" height=\""
      << int(heightPx * kDisplayScale) << "\">\n"
      << "<title>" << escapeXml(title) << "</title>\n"
      << "<style>" << kStyle << "</style>\n";
  // The order of these writes is the layer order; later elements paint over earlier ones.
  writeTerrain(out);
  writeResources(out);
  writeUnits(out, units);

  int offMap = 0;
  // The group's stroke width and font size are inherited by every drawing inside it.
  out << "<g stroke-width=\"" << kStrokePx << "\" font-size=\"" << kFontPx << "\">\n";
  for (const DrawRecord& drawing : drawings) {
    if (drawing.coordinates != BWAPI::CoordinateType::Map) {
      ++offMap;
      continue;
    }
    writeDrawing(out, drawing);
  }
  out << "</g>\n";
  if (offMap > 0)
    out << "<!-- left out: " << offMap << " drawing calls outside map coordinates -->\n";
  out << "</svg>\n";
}

bool SvgPicture::writeFile(const std::string& path, const std::vector<DrawRecord>& drawings,
                           const std::string& title, const std::vector<PictureUnit>& units) const {
  // trunc drops the old contents, and binary keeps each "\n" as written.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  write(out, drawings, title, units);
  // close flushes the buffered document, so a failed write such as a full disk shows up only in
  // the failbit checked afterwards.
  out.close();
  return !out.fail();
}

void SvgPicture::writeTerrain(std::ostream& out) const {
  const int columns = map_.width * kWalkPerTile;
  const int rows = map_.height * kWalkPerTile;
  // Walkability is per walk tile and buildability per build tile, so walk tile (9, 3) reads build
  // tile (2, 0).
  const auto classAt = [&](int x, int y) {
    if (!map_.isWalkable(x, y)) return kUnwalkable;
    return map_.isBuildable(x / kWalkPerTile, y / kWalkPerTile) ? kBuildable : kWalkable;
  };

  // Runs of one class along each row; a run that the next row repeats exactly grows downward.
  // Open runs by (first column, end column, class): their first row.
  std::vector<TerrainRect> rects;
  // Keyed by first column, end column (exclusive) and class; the value is the first row of the
  // run.
  std::map<std::tuple<int, int, int>, int> open;
  // y runs one past the last row. On that pass the inner loop does nothing and stillOpen stays
  // empty, so every remaining run is closed.
  for (int y = 0; y <= rows; ++y) {
    std::map<std::tuple<int, int, int>, int> stillOpen;
    for (int x = 0; y < rows && x < columns;) {
      const TerrainClass kind = classAt(x, y);
      int end = x + 1;
      while (end < columns && classAt(end, y) == kind) ++end;
      const std::tuple<int, int, int> key{x, end, kind};
      auto found = open.find(key);
      // A run matching a run in the row above in start, end and class extends it. For example,
      // columns 0 to 3 buildable on rows 0 to 2 keep one key and close at row 3 as a 4 by 3
      // rectangle.
      stillOpen[key] = found == open.end() ? y : found->second;
      x = end;
    }
    // Runs not repeated in this row end here, with height y - firstRow.
    for (const auto& [key, firstRow] : open) {
      if (stillOpen.count(key)) continue;
      const auto [x0, x1, kind] = key;
      rects.push_back({x0, firstRow, x1 - x0, y - firstRow, TerrainClass(kind)});
    }
    open = std::move(stillOpen);
  }

  // Runs close in key order as rows pass, so sorting puts the rectangles out row by row, left to
  // right.
  std::sort(rects.begin(), rects.end(), [](const TerrainRect& a, const TerrainRect& b) {
    return std::tie(a.y, a.x) < std::tie(b.y, b.x);
  });
  out << "<g id=\"terrain\" shape-rendering=\"crispEdges\">\n";
  for (const TerrainRect& r : rects)
    writeRect(out, kTerrainClassNames[r.kind], r.x * kWalkTilePx, r.y * kWalkTilePx,
              r.width * kWalkTilePx, r.height * kWalkTilePx);
  out << "</g>\n";
}

void SvgPicture::writeResources(std::ostream& out) const {
  out << "<g id=\"resources\">\n";
  for (const MapResource& resource : map_.resources) {
    // Any resource that is not a Vespene Geyser is drawn as a mineral.
    const char* cls =
        resource.type == BWAPI::UnitTypes::Resource_Vespene_Geyser ? "geyser" : "mineral";
    writeRect(out, cls, resource.tile.x * kTilePx, resource.tile.y * kTilePx,
              resource.type.tileWidth() * kTilePx, resource.type.tileHeight() * kTilePx);
  }
  out << "</g>\n";
}

void SvgPicture::writeUnits(std::ostream& out, const std::vector<PictureUnit>& units) {
  if (units.empty()) return;
  out << "<g id=\"units\">\n";
  for (const PictureUnit& unit : units) {
    // Edges are inclusive, so left 10 and right 41 give width 32.
    out << "<rect class=\"" << kSideNames[unit.side] << (unit.building ? " building" : "")
        << "\" x=\"" << unit.left << "\" y=\"" << unit.top << "\" width=\""
        << unit.right - unit.left + 1 << "\" height=\"" << unit.bottom - unit.top + 1 << "\"";
    // Only non-buildings get rounded corners.
    if (!unit.building) out << " rx=\"" << kUnitCornerPx << "\"";
    out << "/>\n";
  }
  out << "</g>\n";
}

void SvgPicture::writeDrawing(std::ostream& out, const DrawRecord& d) {
  const std::string color = colorHex(d.color);
  // A solid shape is filled; a hollow one is outlined in the colour. Lines ignore this and always
  // use a stroke.
  const std::string paint =
      d.solid ? "fill=\"" + color + "\"" : "fill=\"none\" stroke=\"" + color + "\"";
  switch (d.shape) {
    case ShapeKind::Line:
      out << "<line x1=\"" << d.x1 << "\" y1=\"" << d.y1 << "\" x2=\"" << d.x2 << "\" y2=\""
          << d.y2 << "\" stroke=\"" << color << "\"/>\n";
      break;
    case ShapeKind::Box: {
      // The host takes the corners in either order.
      const int left = std::min(d.x1, d.x2), top = std::min(d.y1, d.y2);
      out << "<rect x=\"" << left << "\" y=\"" << top << "\" width=\""
          << std::max(d.x1, d.x2) - left << "\" height=\"" << std::max(d.y1, d.y2) - top << "\" "
          << paint << "/>\n";
      break;
    }
    case ShapeKind::Circle:
      // A negative radius draws nothing.
      if (d.radius < 0) break;
      out << "<circle cx=\"" << d.x1 << "\" cy=\"" << d.y1 << "\" r=\"" << d.radius << "\" "
          << paint << "/>\n";
      break;
    case ShapeKind::Text:
      // The point is the text's top-left corner; SVG places the baseline.
      out << "<text x=\"" << d.x1 << "\" y=\"" << d.y1 + kFontPx << "\">" << escapeXml(d.text)
          << "</text>\n";
      break;
  }
}

}  // namespace Sim
