/*
 * Produces named, deliberately altered copies of a version-5 map analysis data file, each
 * differing from the original by one edit. dataFileVariants splits the text into lines, Layout
 * finds where every record and per-tile map stands, and each group function hands edits to a
 * Collector, which copies the original lines, applies one edit and stores the joined text under
 * its name. Record edits touch at most the first kRecordsPerKind records of each kind. Tile-map
 * cell edits draw from a std::mt19937 seeded by the caller, so a seed and a text always give the
 * same list, and the caller's other files are appended unchanged at the end.
 */
#include "tools/DataFileVariants.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <random>
#include <stdexcept>

namespace tools {

namespace {

using Lines = std::vector<std::string>;

// Records of each kind taken for the per-record variants, at most.
constexpr int kRecordsPerKind = 14;
// Points and holes that pad a polygon, more than an analysis ever writes.
constexpr int kPaddingPoints = 30000;
// How far a spike pulls a region's point out, and how near the map's border it may come, in
// pixels.
constexpr int kSpikePixels = 2000;
constexpr int kSpikeBorderClearance = 64;
// Changed cells per per-tile map.
constexpr int kCellsPerMap = 15;
// The base-location count of the largest file seen (about 58 MB).
constexpr int kHugeBaseCount = 3900;

// The whole line must be one int: std::stoi throws on a non-number or an overflow, and trailing
// text such as "1.5", "12 " or a '\r' is rejected here, so a distance like "1e+308" cannot be read
// back through this.
int number(const std::string& line) {
  std::size_t end = 0;
  const int value = std::stoi(line, &end);
  if (end != line.size()) throw std::invalid_argument("not a number: " + line);
  return value;
}

// Where the values of a data file stand: line indices (0-based).
struct Layout {
  int polygons = 0, bases = 0, chokepoints = 0, regions = 0, width = 0, height = 0;
  // One entry per record: the index of its number line, which the record's other fields follow at
  // fixed offsets or, for polygons and regions, after a point count.
  std::vector<std::size_t> polygon, base, chokepoint, region;  // each record's number line
  std::vector<std::size_t> polygonHoles, polygonEnd;  // hole count, the line after the record
  // A hole's point always stands after the header, so 0 can only mean the file has no hole.
  std::size_t firstHolePoint = 0;                      // x of the first hole's first point (0: none)
  std::vector<std::size_t> regionCentre, regionChokepoints, regionBases, regionFlags;
  std::size_t tileMaps = 0;  // the first cell of the region map

  // Walks the file once, with `next` reading a count line and moving past it. Throws when the
  // version is not 5, the file ends early, a count line is not a number, or the line total
  // disagrees with the per-tile maps.
  explicit Layout(const Lines& lines) {
    std::size_t at = 0;
    const auto next = [&] {
      if (at >= lines.size()) throw std::invalid_argument("the file ends early");
      return number(lines[at++]);
    };
    if (next() != 5) throw std::invalid_argument("not of version 5");
    polygons = next(), bases = next(), chokepoints = next(), regions = next(), width = next(), height = next();
    for (int k = 0; k < polygons; ++k) {
      polygon.push_back(at++);
      at += 2 * std::size_t(next());
      polygonHoles.push_back(at);
      for (int holes = next(); holes > 0; --holes) {
        // Here `at` is the hole's point-count line, so `at + 1` is its first x.
        if (firstHolePoint == 0) firstHolePoint = at + 1;
        at += 2 * std::size_t(next());
      }
      polygonEnd.push_back(at);
    }
    for (int k = 0; k < bases; ++k) {
      base.push_back(at);
      // A base record is its number, four position lines, its region, a ground and air distance
      // pair per base, and the island and start flags: with 3 bases, 14 lines.
      at += 8 + 2 * std::size_t(bases);
    }
    for (int k = 0; k < chokepoints; ++k) {
      chokepoint.push_back(at);
      at += 10;
    }
    for (int k = 0; k < regions; ++k) {
      region.push_back(at++);
      at += 2 * std::size_t(next());
      regionCentre.push_back(at);
      at += 2;
      regionChokepoints.push_back(at);
      at += std::size_t(next());
      regionBases.push_back(at);
      at += std::size_t(next());
      regionFlags.push_back(at);
      // A region record ends with one reachability flag per region.
      at += std::size_t(regions);
    }
    tileMaps = at;
    // Four per-tile maps of width x height lines must end the file exactly, e.g. 4 x 128 x 128 =
    // 65536 lines.
    if (tileMaps + 4 * std::size_t(width) * std::size_t(height) != lines.size()) {
      throw std::invalid_argument("the per-tile maps do not end the file");
    }
  }
  // The maps run region, chokepoint, base-location, polygon; within a map cells go column by
  // column, so (x, y) is x * height + y into it.
  std::size_t cell(int map, int x, int y) const {
    return tileMaps + std::size_t(map) * std::size_t(width) * std::size_t(height) + std::size_t(x) * std::size_t(height) +
           std::size_t(y);
  }
};

// Every line must end in '\n'; empty text gives no lines, which Layout then reports as an early
// end.
Lines splitLines(const std::string& text) {
  Lines lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  if (start != text.size()) throw std::invalid_argument("the last line has no line end");
  return lines;
}

// Puts back each newline, so unedited lines rebuild the original text byte for byte.
std::string joinLines(const Lines& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

void addNumber(Lines& lines, std::size_t at, int delta) { lines[at] = std::to_string(number(lines[at]) + delta); }

// Cuts the outline whose point count stands at `countLine` to `keep` points.
void cutOutline(Lines& lines, std::size_t countLine, int keep) {
  const int count = number(lines[countLine]);
  if (keep >= count) return;
  // Keeps the first `keep` x/y pairs: with 5 points and keep 2, lines countLine+5 to countLine+10
  // go, lines countLine+1 to countLine+4 stay.
  lines.erase(lines.begin() + std::ptrdiff_t(countLine + 1 + 2 * std::size_t(keep)),
              lines.begin() + std::ptrdiff_t(countLine + 1 + 2 * std::size_t(count)));
  lines[countLine] = std::to_string(keep);
}

// Holds the original lines by reference, so they must outlive it; each add copies the whole file,
// so every variant carries only its own edit.
class Collector {
public:
  Collector(const Lines& lines, std::vector<DataFileVariant>& out) : lines_(lines), out_(out) {}
  void add(const std::string& name, const std::function<void(Lines&)>& edit) {
    Lines copy = lines_;
    edit(copy);
    out_.push_back({name, joinLines(copy)});
  }
  const Lines& lines() const { return lines_; }

private:
  const Lines& lines_;
  std::vector<DataFileVariant>& out_;
};

void headerVariants(Collector& add, const Layout& layout) {
  const char* names[4] = {"polygon", "base-location", "chokepoint", "region"};
  const int counts[4] = {layout.polygons, layout.bases, layout.chokepoints, layout.regions};
  for (std::size_t i = 0; i < 4; ++i) {
    const std::string name = std::string("header: ") + names[i] + " count ";
    add.add(name + "plus one", [i](Lines& l) { addNumber(l, 1 + i, 1); });
    if (counts[i] > 0) add.add(name + "minus one", [i](Lines& l) { addNumber(l, 1 + i, -1); });
    add.add(name + "doubled", [i, c = counts[i]](Lines& l) { l[1 + i] = std::to_string(2 * c); });
    add.add(name + "zero", [i](Lines& l) { l[1 + i] = "0"; });
  }
  add.add("header: " + std::to_string(kHugeBaseCount) + " base locations",
          [](Lines& l) { l[2] = std::to_string(kHugeBaseCount); });
  for (std::size_t i : {5u, 6u}) {
    const std::string name = i == 5 ? "header: width " : "header: height ";
    add.add(name + "plus one", [i](Lines& l) { addNumber(l, i, 1); });
    add.add(name + "minus one", [i](Lines& l) { addNumber(l, i, -1); });
  }
}

void polygonVariants(Collector& add, const Layout& layout) {
  for (int k = 0; k < std::min(layout.polygons, kRecordsPerKind); ++k) {
    // `count` is polygon k's point-count line, so count+1 and count+2 are its first point's x and
    // y.
    const std::size_t count = layout.polygon[std::size_t(k)] + 1;
    const std::string name = "polygon " + std::to_string(k) + ": ";
    add.add(name + "two points", [count](Lines& l) { cutOutline(l, count, 2); });
    add.add(name + "no point", [count](Lines& l) { cutOutline(l, count, 0); });
    // The largest int value.
    add.add(name + "x of 2^31 - 1", [count](Lines& l) { l[count + 1] = "2147483647"; });
    add.add(name + "a point moved by 1", [count](Lines& l) { addNumber(l, count + 1, 1); });
    add.add(name + "a point moved by 100", [count](Lines& l) {
      addNumber(l, count + 1, 100);
      addNumber(l, count + 2, 100);
    });
  }
}

// Padding of the kind an analysis never writes: one-point holes (copies of a hole's point, or
// of the polygon's own first point), and an outline point repeated.
void paddedPolygonVariants(Collector& add, const Layout& layout) {
  if (layout.polygons == 0) return;
  const std::size_t count = layout.polygon[0] + 1;
  // Copies the first hole's first point, found in whichever polygon has a hole, or polygon 0's
  // first point when no polygon has one.
  const std::size_t source = layout.firstHolePoint != 0 ? layout.firstHolePoint : count + 1;
  add.add("polygon 0: " + std::to_string(kPaddingPoints) + " one-point holes",
          [&layout, source](Lines& l) {
            Lines holes;
            for (int i = 0; i < kPaddingPoints; ++i) holes.insert(holes.end(), {"1", l[source], l[source + 1]});
            // The hole-count line lies before polygonEnd[0], so the insertion after it leaves its
            // index valid; the new holes become polygon 0's last ones.
            addNumber(l, layout.polygonHoles[0], kPaddingPoints);
            l.insert(l.begin() + std::ptrdiff_t(layout.polygonEnd[0]), holes.begin(), holes.end());
          });
  add.add("polygon 0: its first point " + std::to_string(kPaddingPoints) + " times more", [count](Lines& l) {
    Lines points;
    for (int i = 0; i < kPaddingPoints; ++i) points.insert(points.end(), {l[count + 1], l[count + 2]});
    addNumber(l, count, kPaddingPoints);
    // Inserted right after the count line, so the first point stands 30001 times in a row.
    l.insert(l.begin() + std::ptrdiff_t(count + 1), points.begin(), points.end());
  });
}

void baseVariants(Collector& add, const Layout& layout) {
  // The flags follow all the distance pairs, at offsets 6 + pairs (island) and 7 + pairs (start).
  const std::size_t pairs = 2 * std::size_t(layout.bases);
  for (int k = 0; k < std::min(layout.bases, kRecordsPerKind); ++k) {
    const std::size_t at = layout.base[std::size_t(k)];
    // Offset of the next base's distance pair, wrapping: with 3 bases, base 2 gets base 0's pair;
    // with one base, its own.
    const std::size_t other = 2 * std::size_t((k + 1) % layout.bases);
    const std::string name = "base " + std::to_string(k) + ": ";
    add.add(name + "region -1", [at](Lines& l) { l[at + 5] = "-1"; });
    if (layout.regions > 1) {
      add.add(name + "another region", [at, r = layout.regions](Lines& l) {
        l[at + 5] = std::to_string((number(l[at + 5]) + 1) % r);
      });
    }
    // "1" becomes "0" and any other text becomes "1".
    add.add(name + "start flag flipped", [at, pairs](Lines& l) { l[at + 7 + pairs] = l[at + 7 + pairs] == "1" ? "0" : "1"; });
    add.add(name + "island flag flipped", [at, pairs](Lines& l) { l[at + 6 + pairs] = l[at + 6 + pairs] == "1" ? "0" : "1"; });
    // Within a pair, at + 6 + offset is the ground distance and at + 7 + offset the air distance.
    add.add(name + "negative ground distance", [at, other](Lines& l) { l[at + 6 + other] = "-50"; });
    add.add(name + "ground distance 1e308", [at, other](Lines& l) { l[at + 6 + other] = "1e+308"; });
    add.add(name + "air distance doubled", [at, other](Lines& l) {
      // The "+ 1" also changes a distance of 0.
      l[at + 7 + other] = std::to_string(2 * std::stod(l[at + 7 + other]) + 1);
    });
    add.add(name + "distance to itself 1", [at, self = 2 * std::size_t(k)](Lines& l) { l[at + 6 + self] = "1"; });
    // Pixel x and tile x move together, 32 pixels to a tile.
    add.add(name + "moved a tile right", [at](Lines& l) {
      addNumber(l, at + 1, 32);
      addNumber(l, at + 3, 1);
    });
    if (k > 0) {
      add.add(name + "on base 0's tile", [at, first = layout.base[0]](Lines& l) {
        for (std::size_t i = 1; i <= 4; ++i) l[at + i] = l[first + i];
      });
    }
    // Keeps pixel and tile x consistent: with width 128 and tile x 10, pixel x grows by 32 x 117
    // and tile x becomes 127.
    add.add(name + "depot off the map", [at, w = layout.width](Lines& l) {
      addNumber(l, at + 1, 32 * (w - 1 - number(l[at + 3])));
      l[at + 3] = std::to_string(w - 1);
    });
  }
}

void chokepointVariants(Collector& add, const Layout& layout) {
  for (int k = 0; k < std::min(layout.chokepoints, kRecordsPerKind); ++k) {
    // A chokepoint record: number, two region ids (+1, +2), two sides x1 y1 x2 y2 (+3 to +6),
    // centre (+7, +8) and width (+9).
    const std::size_t at = layout.chokepoint[std::size_t(k)];
    const std::string name = "chokepoint " + std::to_string(k) + ": ";
    add.add(name + "centre (-99999, 99999)", [at](Lines& l) {
      l[at + 7] = "-99999";
      l[at + 8] = "99999";
    });
    add.add(name + "width -50", [at](Lines& l) { l[at + 9] = "-50"; });
    add.add(name + "width doubled", [at](Lines& l) { l[at + 9] = std::to_string(2 * std::stod(l[at + 9])); });
    add.add(name + "a side moved", [at](Lines& l) { addNumber(l, at + 5, 32); });
    // Worked case: sides (0, 0) and (64, 0) become (0, 0) and (96, 0), centre (48, 0), width "96".
    add.add(name + "a side moved with its centre and width", [at](Lines& l) {
      addNumber(l, at + 5, 32);
      const int x1 = number(l[at + 3]), y1 = number(l[at + 4]), x2 = number(l[at + 5]), y2 = number(l[at + 6]);
      l[at + 7] = std::to_string((x1 + x2) / 2);
      l[at + 8] = std::to_string((y1 + y2) / 2);
      char width[32];
      // %g writes at most six significant digits.
      std::snprintf(width, sizeof width, "%g", std::sqrt(double(x2 - x1) * (x2 - x1) + double(y2 - y1) * (y2 - y1)));
      l[at + 9] = width;
    });
    // Offsets 3, 5, 7 are the x values; adding the axis moves to the y values 4, 6, 8.
    for (const auto& [axis, what] : {std::pair{0, "moved 96 right"}, std::pair{1, "moved 96 down"}}) {
      add.add(name + what, [at, axis = axis](Lines& l) {
        for (std::size_t i : {3, 5, 7}) addNumber(l, at + i + std::size_t(axis), 96);
      });
    }
    add.add(name + "its regions swapped", [at](Lines& l) { std::swap(l[at + 1], l[at + 2]); });
    // std::max keeps the modulus nonzero when there are no regions.
    add.add(name + "another second region", [at, r = layout.regions](Lines& l) {
      l[at + 2] = std::to_string((number(l[at + 2]) + 1) % std::max(r, 1));
    });
    if (k + 1 < layout.chokepoints) {
      add.add(name + "record swapped with the next", [at](Lines& l) {
        for (std::size_t i = 1; i < 10; ++i) std::swap(l[at + i], l[at + 10 + i]);
      });
    }
  }
}

void regionVariants(Collector& add, const Layout& layout) {
  for (int k = 0; k < std::min(layout.regions, kRecordsPerKind); ++k) {
    const std::size_t at = layout.region[std::size_t(k)];
    const std::string name = "region " + std::to_string(k) + ": ";
    // Region k's flag for region (k + 1) % regions; with 3 regions, region 2's entry for region 0.
    // Flipping it on one side only leaves the pair disagreeing.
    const std::size_t flag = layout.regionFlags[std::size_t(k)] + std::size_t((k + 1) % layout.regions);
    add.add(name + "one-way reachability", [flag](Lines& l) { l[flag] = l[flag] == "1" ? "0" : "1"; });
    // Checked on the original lines; regions without outline points get no point edits.
    if (number(add.lines()[at + 1]) > 0) {
      add.add(name + "a point moved by 8", [at](Lines& l) { addNumber(l, at + 2, 8); });
      add.add(name + "two points", [at](Lines& l) { cutOutline(l, at + 1, 2); });
      // Out from the first point and back, across the map but clear of its border: no area, so
      // the same centre.
      add.add(name + "a spike of " + std::to_string(kSpikePixels) + " px", [at, w = layout.width](Lines& l) {
        const int x = number(l[at + 2]), y = number(l[at + 3]);
        // The map is 4w walk tiles of 8 pixels wide, so the last one starts at 8 * (4w - 1); with
        // w 128, right is 4088 - 64 = 4024.
        const int right = 8 * (4 * w - 1) - kSpikeBorderClearance;
        const int rightTip = std::clamp(x + kSpikePixels, kSpikeBorderClearance, right);
        const int leftTip = std::clamp(x - kSpikePixels, kSpikeBorderClearance, right);
        // Takes whichever clamped tip lies farther: x 100, w 128 gives 2100 against 64, so 2100.
        const int tipX = std::abs(rightTip - x) >= std::abs(leftTip - x) ? rightTip : leftTip;
        // The tip's y sits one pixel off the first point's y, upward unless y is 0 or less.
        const Lines spike = {std::to_string(tipX), std::to_string(y > 0 ? y - 1 : y + 1), l[at + 2], l[at + 3]};
        addNumber(l, at + 1, 2);
        // Inserted after the first point, so the outline runs first point, tip, first point again,
        // then the rest; the count grows by 2.
        l.insert(l.begin() + std::ptrdiff_t(at + 4), spike.begin(), spike.end());
      });
      // Out to the point of the next region with points farthest from the first one, on an
      // obstacle as well, and back.
      for (int m = k + 1; m < layout.regions; ++m) {
        const std::size_t other = layout.region[std::size_t(m)];
        // Only the first later region with points gets a spike; the loop breaks after it.
        if (number(add.lines()[other + 1]) == 0) continue;
        add.add(name + "a spike to region " + std::to_string(m) + "'s point", [at, other](Lines& l) {
          const double x = number(l[at + 2]), y = number(l[at + 3]);
          std::size_t farthest = other + 2;
          // Strict ">" keeps the earliest of equally distant points.
          for (std::size_t p = other + 2; p < other + 2 + 2 * std::size_t(number(l[other + 1])); p += 2) {
            const auto distance = [&](std::size_t q) { return std::hypot(number(l[q]) - x, number(l[q + 1]) - y); };
            if (distance(p) > distance(farthest)) farthest = p;
          }
          const Lines spike = {l[farthest], l[farthest + 1], l[at + 2], l[at + 3]};
          addNumber(l, at + 1, 2);
          l.insert(l.begin() + std::ptrdiff_t(at + 4), spike.begin(), spike.end());
        });
        break;
      }
    }
    add.add(name + "centre moved by 1", [c = layout.regionCentre[std::size_t(k)]](Lines& l) { addNumber(l, c, 1); });
    const std::size_t listed = layout.regionChokepoints[std::size_t(k)];
    // With one chokepoint (id + 1) % c would give back the same id.
    if (number(add.lines()[listed]) > 0 && layout.chokepoints > 1) {
      add.add(name + "another chokepoint listed", [listed, c = layout.chokepoints](Lines& l) {
        l[listed + 1] = std::to_string((number(l[listed + 1]) + 1) % c);
      });
    }
    const std::size_t bases = layout.regionBases[std::size_t(k)];
    if (number(add.lines()[bases]) > 0) {
      add.add(name + "no base location listed", [bases](Lines& l) {
        l.erase(l.begin() + std::ptrdiff_t(bases + 1), l.begin() + std::ptrdiff_t(bases + 1 + std::size_t(number(l[bases]))));
        l[bases] = "0";
      });
    }
  }
}

void tileMapVariants(Collector& add, const Layout& layout, std::mt19937& random) {
  const char* names[4] = {"region map", "chokepoint map", "base-location map", "polygon map"};
  const int counts[4] = {layout.regions, layout.chokepoints, layout.bases, layout.polygons};
  for (int m = 0; m < 4; ++m) {
    const std::string name = std::string(names[m]) + ": ";
    // The lambda takes `layout` by reference; add runs it at once, while layout is alive.
    add.add(name + "all null", [&layout, m](Lines& l) {
      for (int x = 0; x < layout.width; ++x)
        for (int y = 0; y < layout.height; ++y) l[layout.cell(m, x, y)] = "-1";
    });
    // Transposing keeps the cell count only when the map is square.
    if (layout.width == layout.height) {
      add.add(name + "transposed", [&layout, m](Lines& l) {
        const Lines old = l;
        for (int x = 0; x < layout.width; ++x)
          for (int y = 0; y < layout.height; ++y) l[layout.cell(m, x, y)] = old[layout.cell(m, y, x)];
      });
    }
    // Row 0 keeps its old values and the last row's old values are lost.
    add.add(name + "shifted a row down", [&layout, m](Lines& l) {
      const Lines old = l;
      for (int x = 0; x < layout.width; ++x)
        for (int y = 1; y < layout.height; ++y) l[layout.cell(m, x, y)] = old[layout.cell(m, x, y - 1)];
    });
    // The cell and the change are drawn here, not in the lambda, so the draws happen in a fixed
    // order per seed.
    for (int i = 0; i < kCellsPerMap; ++i) {
      const int x = int(random() % unsigned(layout.width));
      const int y = int(random() % unsigned(layout.height));
      const std::size_t at = layout.cell(m, x, y);
      std::string value = add.lines()[at];
      // One digit changed, or the sign: a single-character flip.
      const std::size_t digit = random() % value.size();
      // A sign is dropped by removing the first character: "-1" becomes "1".
      if (value[digit] == '-') {
        value.erase(0, 1);
      } else {
        // Adding 1 to 9 modulo 10 always changes the digit: '7' with a draw of 4 becomes '2'.
        value[digit] = char('0' + (value[digit] - '0' + 1 + int(random() % 9)) % 10);
      }
      // One leading zero is removed: "12" turned to "02" becomes "2".
      if (value.size() > 1 && value[0] == '0') value.erase(0, 1);
      // Brings a value past the count back under it: count 5, value 17 becomes 2.
      if (number(value) >= counts[m]) value = std::to_string(number(value) % std::max(counts[m], 1));
      // When the change came back to the original, shifts it within -1 to count - 1: count 4 and
      // value 3 give -1, value 1 gives 2.
      if (value == add.lines()[at]) value = std::to_string((number(value) + 2) % (std::max(counts[m], 1) + 1) - 1);
      add.add(name + "cell (" + std::to_string(x) + ", " + std::to_string(y) + ") " + add.lines()[at] + " to " + value,
              [at, value](Lines& l) { l[at] = value; });
    }
  }
}

}  // namespace

// Throws std::invalid_argument from splitLines or Layout when `text` is not a whole version-5
// file.
std::vector<DataFileVariant> dataFileVariants(const std::string& text, const std::vector<std::string>& otherFiles,
                                              unsigned seed) {
  const Lines lines = splitLines(text);
  const Layout layout(lines);
  std::mt19937 random(seed);
  std::vector<DataFileVariant> variants;
  Collector add(lines, variants);
  headerVariants(add, layout);
  polygonVariants(add, layout);
  paddedPolygonVariants(add, layout);
  baseVariants(add, layout);
  chokepointVariants(add, layout);
  regionVariants(add, layout);
  tileMapVariants(add, layout, random);
  // Keeps the first half of the lines.
  add.add("text: cut in half", [](Lines& l) { l.resize(l.size() / 2); });
  add.add("text: a blank line in the middle", [](Lines& l) { l.insert(l.begin() + std::ptrdiff_t(l.size() / 2), ""); });
  add.add("text: a line more at the end", [](Lines& l) { l.push_back("0"); });
  // The other files are added verbatim, without being parsed.
  for (std::size_t i = 0; i < otherFiles.size(); ++i) {
    variants.push_back({"another map's file " + std::to_string(i), otherFiles[i]});
  }
  return variants;
}

}  // namespace tools
