/*
 * Checks SvgPicture, which turns a map's terrain and resources, optional units and recorded
 * drawing calls into one SVG document, and parsePictureRequest, which splits a FRAME:FILE string.
 * The helpers render to a string through write() and search for literal element text, so these
 * tests pin exact attribute order, spacing and layer order. Terrain tests require walk tiles to
 * merge into non-overlapping rectangles of class unwalkable, buildable or walkable. Drawing tests
 * require elements in call order, with screen-coordinate calls dropped and counted in a comment.
 * The escaping and colour helpers are called directly as static functions.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "play/PictureRequest.h"
#include "play/SvgPicture.h"
#include "sim/MapData.h"
#include "sim/Records.h"
#include "support/TestGame.h"

using Sim::DrawRecord;
using Sim::ShapeKind;
using Sim::SvgPicture;

namespace {

// Renders with no unit layer; the default title is used where a test does not care about it.
std::string picture(const Sim::MapData& map, const std::vector<DrawRecord>& drawings,
                    const std::string& title = "test") {
  std::ostringstream out;
  SvgPicture(map).write(out, drawings, title);
  return out.str();
}

int occurrences(const std::string& text, const std::string& part) {
  int count = 0;
  // Each search resumes one character after the previous match, so overlapping matches are counted
  // as well.
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

// x2 and y2 are the far end or corner for lines and boxes; circles take their size from radius,
// which callers set separately.
DrawRecord record(ShapeKind shape, int x1, int y1, int x2, int y2, BWAPI::Color color,
                  bool solid = false) {
  DrawRecord d;
  d.shape = shape;
  d.x1 = x1, d.y1 = y1, d.x2 = x2, d.y2 = y2;
  d.color = color;
  d.solid = solid;
  return d;
}

// Two build tiles side by side: the left one buildable with its top-left walk tile cliff, the
// right one walkable but not buildable.
Sim::MapData twoTileMap() {
  // Two build tiles are 8 x 4 walk tiles, 64 x 32 pixels: buildable index 1 is the right tile, and
  // walkable index 0 is walk tile (0, 0).
  Sim::MapData map = Sim::MapData::grid(2, 1);
  map.buildable[1] = 0;
  map.walkable[0] = 0;
  return map;
}

}  // namespace

TEST(SvgPicture, TerrainTilesOfOneKindMergeIntoRectanglesOfTheirClass) {
  const std::string svg = picture(twoTileMap(), {});
  EXPECT_EQ(occurrences(svg, "<rect class=\"unwalkable\""), 1);
  // The left tile, minus its cliff corner, is an L shape that needs two rectangles: the top walk
  // row to the right of the cliff, then the three rows below at full width.
  EXPECT_EQ(occurrences(svg, "<rect class=\"buildable\""), 2);
  EXPECT_EQ(occurrences(svg, "<rect class=\"walkable\""), 1);
  EXPECT_NE(svg.find("<rect class=\"unwalkable\" x=\"0\" y=\"0\" width=\"8\" height=\"8\"/>"),
            std::string::npos);
  EXPECT_NE(svg.find("<rect class=\"buildable\" x=\"8\" y=\"0\" width=\"24\" height=\"8\"/>"),
            std::string::npos);
  EXPECT_NE(svg.find("<rect class=\"buildable\" x=\"0\" y=\"8\" width=\"32\" height=\"24\"/>"),
            std::string::npos);
  EXPECT_NE(svg.find("<rect class=\"walkable\" x=\"32\" y=\"0\" width=\"32\" height=\"32\"/>"),
            std::string::npos);
  EXPECT_NE(svg.find("viewBox=\"0 0 64 32\""), std::string::npos);
}

TEST(SvgPicture, TerrainRectanglesCoverEveryWalkTileOnceWithItsClass) {
  Sim::MapData map = Sim::MapData::grid(5, 4);
  unsigned state = 12345;
  // A fixed seed makes the random map, and so any failure, the same on every run.
  const auto next = [&] { return (state = state * 1103515245u + 12345u) >> 16; };
  // About a quarter of walk tiles become unwalkable and about half of build tiles buildable, so
  // all three classes occur and sit next to each other.
  for (auto& cell : map.walkable) cell = next() % 4 != 0;
  for (auto& cell : map.buildable) cell = next() % 2;
  const std::string svg = picture(map, {});

  const int columns = map.width * 4, rows = map.height * 4;
  std::vector<std::string> painted(std::size_t(columns * rows));
  std::istringstream lines(svg);
  for (std::string line; std::getline(lines, line);) {
    // %15[a-z] reads at most 15 letters, leaving room for the terminating zero in cls[16].
    char cls[16] = {};
    int x = 0, y = 0, w = 0, h = 0;
    constexpr const char* kTerrainRect =
        "<rect class=\"%15[a-z]\" x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\"/>";
    // Fewer than five fields parsed means the line is not a plain terrain rectangle, for example
    // the header or a drawing.
    if (std::sscanf(line.c_str(), kTerrainRect, cls, &x, &y, &w, &h) != 5) continue;
    const std::string kind = cls;
    // Resource rectangles share the same form, so classes other than the three terrain kinds are
    // skipped.
    if (kind != "unwalkable" && kind != "walkable" && kind != "buildable") continue;
    // Pixels to walk tiles, 8 pixels each.
    x /= 8, y /= 8, w /= 8, h /= 8;
    for (int i = x; i < x + w; ++i)
      for (int j = y; j < y + h; ++j) {
        ASSERT_TRUE(i < columns && j < rows);
        std::string& cell = painted[std::size_t(j * columns + i)];
        // An empty cell marks a walk tile not yet painted; a second rectangle over it means
        // overlap.
        ASSERT_TRUE(cell.empty()) << "walk tile " << i << "," << j << " painted twice";
        cell = kind;
      }
  }
  for (int x = 0; x < columns; ++x)
    for (int y = 0; y < rows; ++y) {
      // Unwalkable wins over buildable, and buildability is looked up on the build tile that
      // contains the walk tile (4 walk tiles per build tile).
      const std::string expected = !map.isWalkable(x, y)            ? "unwalkable"
                                   : map.isBuildable(x / 4, y / 4) ? "buildable"
                                                                   : "walkable";
      EXPECT_EQ(painted[std::size_t(y * columns + x)], expected) << x << "," << y;
    }
}

TEST(SvgPicture, TheMapsResourcesAreShownByTheirFootprints) {
  Sim::MapData map = Sim::MapData::grid(8, 8);
  map.resources.push_back({BWAPI::UnitTypes::Resource_Mineral_Field, {1, 2}, 1500});
  map.resources.push_back({BWAPI::UnitTypes::Resource_Vespene_Geyser, {3, 4}, 5000});
  const std::string svg = picture(map, {});
  // Tile (1, 2) is pixel (32, 64), and the mineral field's 2 x 1 tile footprint is 64 x 32 pixels;
  // the geyser's 4 x 2 tiles at (3, 4) are 128 x 64 pixels at (96, 128).
  EXPECT_NE(svg.find("<rect class=\"mineral\" x=\"32\" y=\"64\" width=\"64\" height=\"32\"/>"),
            std::string::npos);
  EXPECT_NE(svg.find("<rect class=\"geyser\" x=\"96\" y=\"128\" width=\"128\" height=\"64\"/>"),
            std::string::npos);
}

TEST(SvgPicture, EveryUnitIsDrawnInItsPlayersColourUnderTheDrawings) {
  Sim::SimGame game(testing_support::openMapWithTwoStarts());
  game.spawn(game.neutralPlayer(), BWAPI::UnitTypes::Terran_Comsat_Station, {30, 30});
  game.drawCircleMap(100, 100, 20, BWAPI::Colors::Red);
  std::ostringstream out;
  // Passing PictureUnit::of(game) adds the unit layer that picture() leaves out.
  SvgPicture(game.map()).write(out, game.drawings(), "units", Sim::PictureUnit::of(game));
  const std::string svg = out.str();
  // Self's Nexus and Probes, the enemy's Command Center and SCVs (the bot sees neither), the
  // neutral add-on; the resources only in the map's own layer.
  EXPECT_EQ(occurrences(svg, "<rect class=\"self building\""), 1);
  // The closing quote after self keeps "self building" out of this count, so only the four mobile
  // units match.
  EXPECT_EQ(occurrences(svg, "<rect class=\"self\""), 4);
  EXPECT_EQ(occurrences(svg, "<rect class=\"enemy building\""), 1);
  EXPECT_EQ(occurrences(svg, "<rect class=\"enemy\""), 4);
  EXPECT_EQ(occurrences(svg, "<rect class=\"neutral building\""), 1);
  EXPECT_EQ(occurrences(svg, "<rect class=\"mineral\""), 8);
  const std::size_t units = svg.find("<g id=\"units\">");
  ASSERT_NE(units, std::string::npos);
  // Resources come before units, and units before the drawn circle, so drawings appear on top.
  EXPECT_LT(svg.find("<g id=\"resources\">"), units);
  EXPECT_LT(units, svg.find("<circle"));
  // A Probe's box is 23 x 23 pixels, with rounded corners; a building's its footprint.
  EXPECT_NE(svg.find("width=\"23\" height=\"23\" rx=\"4\"/>"), std::string::npos);
  // 128 x 96 is a 4 x 3 tile footprint with square corners, unlike mobile units' rounded boxes.
  EXPECT_NE(svg.find("width=\"128\" height=\"96\"/>"), std::string::npos);
}

TEST(SvgPicture, DrawingsInMapCoordinatesBecomeElementsInCallOrder) {
  DrawRecord circle = record(ShapeKind::Circle, 50, 60, 0, 0, BWAPI::Colors::Cyan);
  circle.radius = 30;
  DrawRecord disc = circle;
  disc.solid = true;
  disc.color = BWAPI::Colors::Yellow;
  DrawRecord text = record(ShapeKind::Text, 10, 20, 0, 0, BWAPI::Colors::Black);
  // The literal is split after \x07 because a following C would be read as another hex digit of
  // the escape.
  text.text = "\x07" "Con: <100> & \"more\"";
  DrawRecord screen = record(ShapeKind::Text, 5, 5, 0, 0, BWAPI::Colors::Black);
  screen.coordinates = BWAPI::CoordinateType::Screen;
  screen.text = "planner line";
  const std::vector<DrawRecord> drawings = {
      record(ShapeKind::Line, 1, 2, 3, 4, BWAPI::Colors::Green),
      record(ShapeKind::Box, 10, 20, 40, 30, BWAPI::Colors::Blue),
      // Corners given right to left and bottom to top.
      record(ShapeKind::Box, 40, 30, 10, 20, BWAPI::Colors::Red, true),
      circle,
      disc,
      text,
      screen,
  };
  const std::string svg = picture(Sim::MapData::grid(4, 4), drawings);

  const std::vector<std::string> expected = {
      "<line x1=\"1\" y1=\"2\" x2=\"3\" y2=\"4\" stroke=\"#00ff00\"/>",
      "<rect x=\"10\" y=\"20\" width=\"30\" height=\"10\" fill=\"none\" stroke=\"#0000ff\"/>",
      "<rect x=\"10\" y=\"20\" width=\"30\" height=\"10\" fill=\"#ff0000\"/>",
      "<circle cx=\"50\" cy=\"60\" r=\"30\" fill=\"none\" stroke=\"#00ffff\"/>",
      "<circle cx=\"50\" cy=\"60\" r=\"30\" fill=\"#ffff00\"/>",
      "<text x=\"10\" y=\"34\">Con: &lt;100&gt; &amp; &quot;more&quot;</text>",
  };
  std::size_t at = 0;
  for (const std::string& element : expected) {
    // Each search starts after the previous match, so finding every element in turn proves the
    // call order was kept.
    const std::size_t found = svg.find(element, at);
    ASSERT_NE(found, std::string::npos) << element << "\n" << svg;
    at = found + element.size();
  }
  EXPECT_EQ(svg.find("planner line"), std::string::npos);
  // Screen-coordinate calls are left out of the picture, and the document reports how many were
  // left out.
  EXPECT_NE(svg.find("<!-- left out: 1 drawing calls outside map coordinates -->"),
            std::string::npos);
  // "</svg>\n" is 7 characters, so the document ends with exactly that closing tag and one
  // newline.
  EXPECT_EQ(svg.rfind("</svg>\n"), svg.size() - 7);
}

TEST(SvgPicture, TheTitleIsEscapedToo) {
  const std::string svg = picture(Sim::MapData::grid(1, 1), {}, "a <b> & c");
  EXPECT_NE(svg.find("<title>a &lt;b&gt; &amp; c</title>"), std::string::npos);
}

TEST(SvgPicture, EscapingKeepsValidUtf8AndReplacesWhatXmlCannotHold) {
  struct Case {
    std::string text, escaped;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"a&b<c>d\"e'f", "a&amp;b&lt;c&gt;d&quot;e&apos;f"},
      {"\x07" "Wor: 10", "Wor: 10"},               // colour code dropped
      {"tab\there\x7f", "tabhere"},                 // control characters dropped
      {"caf\xC3\xA9", "caf\xC3\xA9"},               // valid UTF-8 kept
      {"\xE2\x82\xAC", "\xE2\x82\xAC"},             // euro sign
      {"\xFF", "\xEF\xBF\xBD"},                     // not UTF-8 at all
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},     // overlong form
      {"x\xE2\x82", "x\xEF\xBF\xBD\xEF\xBF\xBD"},   // cut short at the end
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
  };
  for (const Case& c : cases) EXPECT_EQ(SvgPicture::escapeXml(c.text), c.escaped) << c.text;
}

TEST(SvgPicture, ColoursComeFromTheHostsPalette) {
  EXPECT_EQ(SvgPicture::colorHex(BWAPI::Colors::Red), "#ff0000");
  EXPECT_EQ(SvgPicture::colorHex(BWAPI::Colors::Orange), "#ff9900");
  // The requested blue of 170 comes out as 0x99, so the palette entry decides the output, not the
  // components passed in.
  EXPECT_EQ(SvgPicture::colorHex(BWAPI::Color(0, 0, 170)), "#000099");
}

TEST(SvgPicture, WritingAFileGivesTheSameDocumentAndFailsSoftInAMissingDirectory) {
  testing_support::TempDirectory directory;
  const Sim::MapData map = twoTileMap();
  const std::vector<DrawRecord> drawings = {
      record(ShapeKind::Line, 0, 0, 64, 32, BWAPI::Colors::White)};
  const SvgPicture svg(map);

  const std::string path = (directory.path() / "frame.svg").string();
  ASSERT_TRUE(svg.writeFile(path, drawings, "frame"));
  // The file holds byte for byte what write() produces for the same input.
  EXPECT_EQ(testing_support::readFile(path), picture(map, drawings, "frame"));

  // A missing parent directory makes writeFile return false rather than throw.
  EXPECT_FALSE(svg.writeFile((directory.path() / "missing" / "frame.svg").string(), drawings,
                             "frame"));
  // writeFile does not create directories on the way.
  EXPECT_FALSE(std::filesystem::exists(directory.path() / "missing"));
}

TEST(PictureRequest, FrameAndFileAreSplitAtTheFirstColon) {
  std::string error;
  auto request = Sim::parsePictureRequest("1500:out/crossing.svg", error);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->frame, 1500);
  EXPECT_EQ(request->path, "out/crossing.svg");

  // Only the first colon separates, so the path may contain colons.
  request = Sim::parsePictureRequest("0:a:b.svg", error);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->frame, 0);
  EXPECT_EQ(request->path, "a:b.svg");
}

TEST(PictureRequest, BadValuesAreRefusedWithAReason) {
  struct Case {
    const char* text;
    const char* reason;
  };
  // Signs are rejected, an overflowing value is reported as not a number, and 10000000 is the
  // largest frame accepted.
  const Case cases[] = {
      {"crossing.svg", "is not FRAME:FILE"},
      {":crossing.svg", "is not a number"},
      {"-1:crossing.svg", "is not a number"},
      {"+5:crossing.svg", "is not a number"},
      {"12a:crossing.svg", "is not a number"},
      {"10000001:crossing.svg", "is not a number from 0 to 10000000"},
      {"99999999999999999999999:crossing.svg", "is not a number"},
      {"100:", "names no file"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(Sim::parsePictureRequest(c.text, error)) << c.text;
    // The error only has to contain the reason, so other wording around it may change.
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << ": " << error;
  }
}
