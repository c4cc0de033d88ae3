#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "sim/MapData.h"
#include "sim/Records.h"

namespace Sim {

class SimGame;

// A unit as a picture shows it: its bounding box (map pixels, edges inclusive) and whose it is.
struct PictureUnit {
  enum Side { Self, Enemy, Neutral };
  int left = 0, top = 0, right = 0, bottom = 0;
  Side side = Neutral;
  bool building = false;

  // The game's living units on the map (not inside another unit), whoever sees them, in
  // creation order; the neutral resources are left out (the map's own layer shows them).
  static std::vector<PictureUnit> of(const SimGame& game);
};

// A picture of one frame: the map's terrain with the drawing calls of that frame over it, as
// an SVG document in map pixels (one SVG unit per pixel, origin at the map's top-left corner).
//
// Layers, bottom up:
// - terrain per walk tile, as rectangles of class "unwalkable", "walkable" (walkable but not
//   buildable) or "buildable" (walkable on a buildable build tile), neighbouring tiles of a
//   class merged into larger rectangles;
// - the map's static resources, their footprints as rectangles of class "mineral" or "geyser";
// - the units given, their boxes as rectangles of class "self", "enemy" or "neutral" (each
//   player's colour), buildings with the extra class "building" (paler), others with rounded
//   corners;
// - the drawing calls in map coordinates, in call order: lines, boxes, circles (hollow or
//   solid) in their palette colours, and texts starting at their point. The game's text colour
//   codes and other control characters are left out of a text.
// Drawing calls in other coordinates (screen, mouse) have no place on the map and are left out;
// the document says in a comment how many were.
class SvgPicture {
public:
  explicit SvgPicture(const MapData& map) : map_(map) {}

  // Writes the document; `title` names it (the map and frame, say).
  void write(std::ostream& out, const std::vector<DrawRecord>& drawings, const std::string& title,
             const std::vector<PictureUnit>& units = {}) const;

  // Writes the document to the file at `path`, replacing it. False when the file cannot be
  // opened or written.
  bool writeFile(const std::string& path, const std::vector<DrawRecord>& drawings,
                 const std::string& title, const std::vector<PictureUnit>& units = {}) const;

  // Text made safe as XML character data or attribute value: markup characters escaped,
  // control characters dropped and each byte that is not part of valid UTF-8 replaced by
  // U+FFFD.
  static std::string escapeXml(const std::string& text);

  // "#rrggbb" of a palette entry.
  static std::string colorHex(BWAPI::Color color);

private:
  void writeTerrain(std::ostream& out) const;
  void writeResources(std::ostream& out) const;
  static void writeUnits(std::ostream& out, const std::vector<PictureUnit>& units);
  static void writeDrawing(std::ostream& out, const DrawRecord& drawing);

  const MapData& map_;
};

}  // namespace Sim
