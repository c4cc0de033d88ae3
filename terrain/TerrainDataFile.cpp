#include "terrain/TerrainDataFile.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "terrain/BaseLocationImpl.h"
#include "terrain/ChokepointImpl.h"
#include "terrain/DataFileChecks.h"
#include "terrain/DataFileReader.h"
#include "terrain/DataFileWriter.h"
#include "terrain/Polygon.h"
#include "terrain/RegionImpl.h"
#include "terrain/ResultMaps.h"
#include "terrain/TerrainLog.h"
#include "terrain/TerrainState.h"
#include "terrain/TileGeometry.h"
#include "util/Grid2D.h"
#include "util/Platform.h"

namespace ZEMT {

namespace {

constexpr const char* kDataPathFormat = "bwapi-data/ZEMT/%d.data";

// The fewest lines a record of each kind takes (besides the per-base and per-region lists,
// counted apart): polygon number, point count, hole count; base location number, position,
// tile, region, island and start flags; every value of a chokepoint; region number, point
// count, centre, chokepoint and base-location counts.
constexpr int kPolygonRecordLines = 3;
constexpr int kBaseRecordLines = 8;
constexpr int kChokepointRecordLines = 10;
constexpr int kRegionRecordLines = 6;
// Base locations that a file may hold without the map's clusters being counted (real maps
// have up to 20).
constexpr int kBaseLocationsWithoutClusters = 64;
// The largest data file the reader takes; the largest maps need well under a megabyte.
constexpr std::int64_t kMaxDataFileBytes = std::int64_t(64) << 20;
// The bytes at the start of a data file that its version is read from.
constexpr std::size_t kVersionBytes = 32;
// The bytes at its start that hold the base-location count, on its third line, when the file
// is whole (the version and the polygon count take no more than a few).
constexpr std::size_t kHeaderBytes = 64;
constexpr int kBaseCountLine = 3;

// A region's outline, when it has points, has at least this many (a face's boundary). An
// obstacle's may have fewer: simplifying a thin one can leave one or two points. A hole is
// traced around at least 256 square walk tiles, and simplifying within a walk tile leaves at
// least its two ends.
constexpr int kMinRegionOutlinePoints = 3;
constexpr int kMinObstacleOutlinePoints = 1;
constexpr int kMinHolePoints = 2;
// A width read back keeps 6 significant digits of the distance of the sides.
constexpr double kWidthTolerance = 1e-5;

// --- Writing ---

// The objects of one result set numbered 0, 1, 2, ... in the set's order.
template <class T>
class Numbering {
public:
  explicit Numbering(const std::set<T*>& objects) {
    int number = 0;
    for (T* object : objects) numbers_.emplace(object, number++);
  }
  // -1 for null; an object outside the set fails the writer.
  int numberOf(const T* object, DataFileWriter& out, const char* what) const {
    if (object == nullptr) return -1;
    const auto found = numbers_.find(object);
    if (found == numbers_.end()) {
      out.fail(std::string(what) + " refers to an object outside the result sets");
      return -1;
    }
    return found->second;
  }

private:
  std::unordered_map<const T*, int> numbers_;
};

struct Numberings {
  Numbering<Polygon> polygons{ZEMT::polygons};
  Numbering<BaseLocation> baseLocations{ZEMT::baseLocations};
  Numbering<Chokepoint> chokepoints{ZEMT::chokepoints};
  Numbering<Region> regions{ZEMT::regions};
};

void writePoints(DataFileWriter& out, const std::vector<BWAPI::Position>& points) {
  out.writeCount(points.size());
  for (BWAPI::Position p : points) {
    out.writeInt(p.x);
    out.writeInt(p.y);
  }
}

void writePolygons(DataFileWriter& out) {
  int number = 0;
  for (const Polygon* polygon : polygons) {
    out.writeInt(number++);
    writePoints(out, polygon->outline());
    out.writeCount(polygon->holes().size());
    for (const Polygon& hole : polygon->holes()) writePoints(out, hole.outline());
  }
}

void writeBaseLocations(DataFileWriter& out, const Numberings& numbers) {
  int number = 0;
  for (BaseLocation* base : baseLocations) {
    out.writeInt(number++);
    out.writeInt(base->getPosition().x);
    out.writeInt(base->getPosition().y);
    out.writeInt(base->getTilePosition().x);
    out.writeInt(base->getTilePosition().y);
    out.writeInt(numbers.regions.numberOf(base->getRegion(), out, "a base location's region"));
    for (BaseLocation* other : baseLocations) {
      out.writeDouble(base->getGroundDistance(other), "a ground distance");
      out.writeDouble(base->getAirDistance(other), "an air distance");
    }
    out.writeBool(base->isIsland());
    out.writeBool(base->isStartLocation());
  }
}

void writeChokepoints(DataFileWriter& out, const Numberings& numbers) {
  int number = 0;
  for (const Chokepoint* chokepoint : chokepoints) {
    out.writeInt(number++);
    const auto& [first, second] = chokepoint->getRegions();
    if (first == nullptr || second == nullptr) out.fail("a chokepoint lacks one of its two regions");
    out.writeInt(numbers.regions.numberOf(first, out, "a chokepoint's region"));
    out.writeInt(numbers.regions.numberOf(second, out, "a chokepoint's region"));
    const auto& sides = chokepoint->getSides();
    out.writeInt(sides.first.x);
    out.writeInt(sides.first.y);
    out.writeInt(sides.second.x);
    out.writeInt(sides.second.y);
    out.writeInt(chokepoint->getCenter().x);
    out.writeInt(chokepoint->getCenter().y);
    out.writeDouble(chokepoint->getWidth(), "a chokepoint's width");
  }
}

void writeRegions(DataFileWriter& out, const Numberings& numbers) {
  int number = 0;
  for (const Region* region : regions) {
    out.writeInt(number++);
    writePoints(out, region->getPolygon().outline());
    out.writeInt(region->getCenter().x);
    out.writeInt(region->getCenter().y);
    out.writeCount(region->getChokepoints().size());
    for (const Chokepoint* chokepoint : region->getChokepoints()) {
      if (chokepoint == nullptr) out.fail("a region lists a null chokepoint");
      out.writeInt(numbers.chokepoints.numberOf(chokepoint, out, "a region's chokepoint"));
    }
    out.writeCount(region->getBaseLocations().size());
    for (const BaseLocation* base : region->getBaseLocations()) {
      if (base == nullptr) out.fail("a region lists a null base location");
      out.writeInt(numbers.baseLocations.numberOf(base, out, "a region's base location"));
    }
    for (Region* other : regions) out.writeBool(region->isReachable(other));
  }
}

template <class T>
void writeTileMap(DataFileWriter& out, const Grid2D<T*>& map, const Numbering<T>& numbers, const char* what) {
  for (int x = 0; x < map.width(); ++x) {
    const T* const* column = map.column(x);
    for (int y = 0; y < map.height(); ++y) out.writeInt(numbers.numberOf(column[y], out, what));
  }
}

// The whole file's text; the writer fails on anything the reader would refuse.
void writeResults(DataFileWriter& out) {
  const Numberings numbers;
  const int width = regionMap.width();
  const int height = regionMap.height();
  if (chokepointMap.width() != width || chokepointMap.height() != height || baseLocationMap.width() != width ||
      baseLocationMap.height() != height || polygonMap.width() != width || polygonMap.height() != height) {
    out.fail("the per-tile maps differ in size");
    return;
  }
  out.writeInt(kDataFileVersion);
  out.writeCount(polygons.size());
  out.writeCount(baseLocations.size());
  out.writeCount(chokepoints.size());
  out.writeCount(regions.size());
  out.writeCount(std::size_t(width));
  out.writeCount(std::size_t(height));
  writePolygons(out);
  writeBaseLocations(out, numbers);
  writeChokepoints(out, numbers);
  writeRegions(out, numbers);
  writeTileMap(out, regionMap, numbers.regions, "a region map cell");
  writeTileMap(out, chokepointMap, numbers.chokepoints, "a chokepoint map cell");
  writeTileMap(out, baseLocationMap, numbers.baseLocations, "a base-location map cell");
  writeTileMap(out, polygonMap, numbers.polygons, "a polygon map cell");
}

// The process that a temporary data file is named after ("<hash>.data.<pid>.tmp"); 0 for any
// other name.
std::int64_t temporaryFileProcess(std::string_view name) {
  constexpr std::string_view kData = ".data.";
  constexpr std::string_view kTmp = ".tmp";
  const std::size_t data = name.find(kData);
  if (data == std::string_view::npos || !name.ends_with(kTmp) || data + kData.size() + kTmp.size() > name.size()) {
    return 0;
  }
  const std::string_view hash = name.substr(0, data);
  const std::string_view pid = name.substr(data + kData.size(), name.size() - kTmp.size() - data - kData.size());
  const auto whole = [](std::string_view digits, auto& value) {
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return !digits.empty() && error == std::errc() && end == digits.data() + digits.size();
  };
  int hashValue = 0;
  std::int64_t pidValue = 0;
  return whole(hash, hashValue) && whole(pid, pidValue) && pidValue > 0 ? pidValue : 0;
}

// Removes the temporary data files in the folder that processes which no longer run left
// behind (killed between writing and renaming); those of running processes stay.
void removeOrphanedTemporaries(const std::filesystem::path& folder) {
  std::error_code error;
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    const std::int64_t owner = temporaryFileProcess(entry->path().filename().string());
    if (owner > 0 && owner != Platform::currentProcess() && Platform::processHasEnded(owner)) {
      std::filesystem::remove(entry->path(), error);
      error.clear();
    }
  }
}

// Writes `text` to a temporary file beside `path` (named after this process, so that two
// games never share one), flushed to the disk, then renames it over `path`. On failure the
// temporary file is removed and `path` is left as it was. Temporary files of processes that
// no longer run are removed first.
bool replaceFile(const std::string& path, const std::string& text, std::string& problem) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  removeOrphanedTemporaries(folder.empty() ? std::filesystem::path(".") : folder);
  const std::string temporary = path + "." + std::to_string(Platform::currentProcess()) + ".tmp";
  bool created = false;
  std::string reason;
  if (!Platform::writeFileToDisk(temporary, text, created, reason)) {
    if (created) std::remove(temporary.c_str());
    problem = (created ? "cannot write " : "cannot create ") + temporary + ": " + reason;
    return false;
  }
  if (!Platform::renameOver(temporary, path, reason)) {
    std::remove(temporary.c_str());
    problem = "cannot rename " + temporary + " to " + path + ": " + reason;
    return false;
  }
  return true;
}

// --- Reading ---

struct Header {
  int polygons = 0;
  int baseLocations = 0;
  int chokepoints = 0;
  int regions = 0;
  int width = 0;
  int height = 0;
};

// The objects made before any record is read, each kind in number order.
struct LoadedObjects {
  std::vector<Polygon*> polygons;
  std::vector<BaseLocationImpl*> baseLocations;
  std::vector<ChokepointImpl*> chokepoints;
  std::vector<RegionImpl*> regions;
};

// The reader and what the file may still hold on the current map.
struct Reading {
  DataFileReader& in;
  Header header;
  DataFileLimits limits;
  // Outline points that the rest of the file may hold: the obstacles' (holes included) and the
  // regions'.
  std::int64_t obstaclePointsLeft = 0;
  std::int64_t regionPointsLeft = 0;
};

// Empty when the current map can hold `count` base locations; otherwise why not. Each base
// location holds a distance to every other: beyond what real maps have, the count must be one
// that the map's mineral clusters allow.
std::string baseLocationCountProblem(int count, const DataFileLimits& limits) {
  if (count > limits.baseLocations) {
    return "the base-location count " + std::to_string(count) + " is more than the map can hold (" +
           std::to_string(limits.baseLocations) + ")";
  }
  if (count > kBaseLocationsWithoutClusters) {
    const int possible = possibleBaseLocations();
    if (count > possible) {
      return "the base-location count " + std::to_string(count) + " is more than the " + std::to_string(possible) +
             " that the map's mineral clusters allow";
    }
  }
  return {};
}

// A count of the header, refused above what the current map can hold.
int readBoundedCount(DataFileReader& in, int linesPerItem, int limit, const char* what) {
  const int count = in.readCount(linesPerItem, what);
  if (in.ok() && count > limit) {
    in.fail(std::string(what) + " " + std::to_string(count) + " is more than the map can hold (" +
            std::to_string(limit) + ")");
  }
  return count;
}

void readHeader(Reading& reading) {
  DataFileReader& in = reading.in;
  Header& header = reading.header;
  const DataFileLimits& limits = reading.limits;
  in.expectInt(kDataFileVersion, "the version");
  header.polygons = readBoundedCount(in, kPolygonRecordLines, limits.polygons, "the polygon count");
  header.baseLocations = in.readCount(kBaseRecordLines, "the base-location count");
  if (in.ok()) {
    const std::string problem = baseLocationCountProblem(header.baseLocations, limits);
    if (!problem.empty()) in.fail(problem);
  }
  header.chokepoints = readBoundedCount(in, kChokepointRecordLines, limits.chokepoints, "the chokepoint count");
  header.regions = readBoundedCount(in, kRegionRecordLines, limits.regions, "the region count");
  const int chokepointLimit = limits.chokepointsFor(header.regions, header.polygons);
  if (in.ok() && header.chokepoints > chokepointLimit) {
    in.fail("the chokepoint count " + std::to_string(header.chokepoints) + " is more than " +
            std::to_string(header.regions) + " regions and " + std::to_string(header.polygons) + " polygons allow (" +
            std::to_string(chokepointLimit) + ")");
  }
  // The per-tile maps must be the current map's size.
  header.width = in.readCount(1, "the width");
  if (in.ok() && header.width != mapWidth) {
    in.fail("the width " + std::to_string(header.width) + " is not the current map's " + std::to_string(mapWidth));
  }
  header.height = in.readCount(1, "the height");
  if (in.ok() && header.height != mapHeight) {
    in.fail("the height " + std::to_string(header.height) + " is not the current map's " +
            std::to_string(mapHeight));
  }
  if (!in.ok()) return;
  // Every count fits in the file on its own; together, with the lists whose length follows
  // from them, they must fit as well. Counted in double: the products can exceed 64 bits.
  const double p = header.polygons, b = header.baseLocations, c = header.chokepoints, r = header.regions;
  const double needed = p * kPolygonRecordLines + b * (kBaseRecordLines + 2.0 * b) + c * kChokepointRecordLines +
                        r * (kRegionRecordLines + r) + 4.0 * header.width * header.height;
  if (needed > double(in.remainingLines())) in.fail("the counts need more lines than the file holds");
  reading.obstaclePointsLeft = limits.obstaclePoints;
  reading.regionPointsLeft = limits.regionPoints;
}

// Made in the order in which an analysis makes them, so that a loaded map's objects have the
// same addresses as an analysed one's; each kind iterates in its number order either way.
void makeObjects(const Header& header, LoadedObjects& objects) {
  for (int k = 0; k < header.baseLocations; ++k) {
    objects.baseLocations.push_back(new BaseLocationImpl());
    baseLocations.insert(objects.baseLocations.back());
  }
  for (int k = 0; k < header.polygons; ++k) objects.polygons.push_back(addObstaclePolygon(Polygon()));
  for (int k = 0; k < header.regions; ++k) {
    objects.regions.push_back(new RegionImpl());
    regions.insert(objects.regions.back());
  }
  for (int k = 0; k < header.chokepoints; ++k) {
    objects.chokepoints.push_back(new ChokepointImpl());
    chokepoints.insert(objects.chokepoints.back());
  }
}

BWAPI::Position readPosition(DataFileReader& in) {
  const int x = in.readInt();
  const int y = in.readInt();
  return {x, y};
}

// A position from (0, 0) to `corner`, both included.
bool withinBox(BWAPI::Position p, BWAPI::Position corner) {
  return p.x >= 0 && p.y >= 0 && p.x <= corner.x && p.y <= corner.y;
}

// The points that the outlines of one kind may still hold, and all they may hold.
struct PointBudget {
  std::int64_t& left;
  std::int64_t limit;
  const char* kind;
};

// An outline: at least `fewest` points (`emptyAllowed`: none too), each from (0, 0) to
// `corner`, counted against the points the file may still hold.
std::vector<BWAPI::Position> readOutline(DataFileReader& in, PointBudget budget, BWAPI::Position corner, int fewest,
                                         bool emptyAllowed, const char* what) {
  const int count = in.readCount(2, what);
  std::vector<BWAPI::Position> points;
  if (!in.ok()) return points;
  if (count < fewest && !(emptyAllowed && count == 0)) {
    in.fail(std::string(what) + " " + std::to_string(count) + " is too few for an outline");
    return points;
  }
  if (count > budget.left) {
    in.fail(std::string(what) + " " + std::to_string(count) + " takes the " + budget.kind + " outlines past the " +
            std::to_string(budget.limit) + " points an analysis writes");
    return points;
  }
  budget.left -= count;
  points.reserve(std::size_t(count));
  for (int i = 0; i < count && in.ok(); ++i) {
    points.push_back(readPosition(in));
    if (in.ok() && !withinBox(points.back(), corner)) in.fail("a point lies off the map");
  }
  return points;
}

void readPolygons(Reading& reading, const LoadedObjects& objects) {
  DataFileReader& in = reading.in;
  // Obstacles are traced over the walk tiles.
  const BWAPI::Position corner(kWalkPerTile * reading.header.width - 1, kWalkPerTile * reading.header.height - 1);
  const PointBudget budget{reading.obstaclePointsLeft, reading.limits.obstaclePoints, "obstacle"};
  for (std::size_t k = 0; k < objects.polygons.size() && in.ok(); ++k) {
    in.expectInt(int(k), "the polygon's number");
    Polygon& polygon = *objects.polygons[k];
    polygon.setOutline(readOutline(in, budget, corner, kMinObstacleOutlinePoints, false, "the polygon's point count"));
    const int holes = in.readCount(1, "the hole count");
    if (in.ok() && std::int64_t(holes) * kMinHolePoints > budget.left) {
      in.fail("the hole count " + std::to_string(holes) + " takes the obstacle outlines past the " +
              std::to_string(budget.limit) + " points an analysis writes");
    }
    for (int h = 0; h < holes && in.ok(); ++h) {
      std::vector<BWAPI::Position> hole =
          readOutline(in, budget, corner, kMinHolePoints, false, "the hole's point count");
      // Two ends at least, so not a point.
      if (in.ok() && std::all_of(hole.begin(), hole.end(), [&](BWAPI::Position p) { return p == hole.front(); })) {
        in.fail("the hole's points all coincide");
      }
      polygon.holes().emplace_back(std::move(hole));
    }
  }
}

void readBaseLocations(DataFileReader& in, const LoadedObjects& objects, const Header& header) {
  const int count = int(objects.baseLocations.size());
  for (int k = 0; k < count && in.ok(); ++k) {
    in.expectInt(k, "the base location's number");
    BaseLocationImpl& base = *objects.baseLocations[std::size_t(k)];
    base.position = readPosition(in);
    const BWAPI::Position tile = readPosition(in);
    base.tilePosition = BWAPI::TilePosition(tile.x, tile.y);
    if (in.ok() && !withinBox(tile, {header.width - kDepotWidthTiles, header.height - kDepotHeightTiles})) {
      in.fail("the base location's depot site lies off the map");
    } else if (in.ok() && base.position != BWAPI::Position(tile.x * kTilePixels + kDepotCentreOffsetPx.x,
                                                           tile.y * kTilePixels + kDepotCentreOffsetPx.y)) {
      in.fail("the base location's position is not the centre of its depot site");
    }
    const int region = in.readObjectNumber(int(objects.regions.size()), true, "the base location's region");
    base.region = region < 0 ? nullptr : objects.regions[std::size_t(region)];
    for (int h = 0; h < count; ++h) {
      BaseLocation* other = objects.baseLocations[std::size_t(h)];
      base.groundDistances[other] = in.readDouble("a ground distance");
      base.airDistances[other] = in.readDouble("an air distance");
    }
    base.island = in.readBool("the island flag");
    base.startLocation = in.readBool("the start-location flag");
    if (in.ok() && base.startLocation) startBaseLocations.insert(&base);
  }
}

bool sameWidth(double loaded, double exact) {
  return std::abs(loaded - exact) <= kWidthTolerance * std::max(1.0, std::abs(exact));
}

// The corner of the box that the Voronoi step's border closes, in pixels: the sides of the
// chokepoints and the regions' outlines lie in it.
BWAPI::Position borderCorner(const Header& header) {
  return {kWalkPixels * (kWalkPerTile * header.width - 1), kWalkPixels * (kWalkPerTile * header.height - 1)};
}

void readChokepoints(DataFileReader& in, const LoadedObjects& objects, const Header& header) {
  const int regionCount = int(objects.regions.size());
  const BWAPI::Position corner = borderCorner(header);
  for (std::size_t k = 0; k < objects.chokepoints.size() && in.ok(); ++k) {
    in.expectInt(int(k), "the chokepoint's number");
    ChokepointImpl& chokepoint = *objects.chokepoints[k];
    const int first = in.readObjectNumber(regionCount, false, "the chokepoint's first region");
    const int second = in.readObjectNumber(regionCount, false, "the chokepoint's second region");
    if (!in.ok()) return;
    if (first == second) {
      in.fail("the chokepoint joins a region to itself");
      return;
    }
    chokepoint.regions = {objects.regions[std::size_t(first)], objects.regions[std::size_t(second)]};
    chokepoint.sides.first = readPosition(in);
    chokepoint.sides.second = readPosition(in);
    if (in.ok() && !(withinBox(chokepoint.sides.first, corner) && withinBox(chokepoint.sides.second, corner))) {
      in.fail("a side of the chokepoint lies off the map");
    }
    chokepoint.center = readPosition(in);
    // The centre and the width follow from the sides, as when the analysis made them.
    const ChokepointImpl made(chokepoint.regions, chokepoint.sides);
    if (in.ok() && chokepoint.center != made.getCenter()) in.fail("the chokepoint's centre is not between its sides");
    chokepoint.width = in.readDouble("the chokepoint's width");
    if (in.ok() && !sameWidth(chokepoint.width, made.getWidth())) {
      in.fail("the chokepoint's width is not the distance of its sides");
    }
  }
}

// The region's listed chokepoints: each joins the region, none twice.
void readRegionChokepoints(DataFileReader& in, const LoadedObjects& objects, RegionImpl& region) {
  const int count = in.readCount(1, "the region's chokepoint count");
  for (int i = 0; i < count && in.ok(); ++i) {
    const int c = in.readObjectNumber(int(objects.chokepoints.size()), false, "a region's chokepoint");
    if (!in.ok()) return;
    ChokepointImpl* chokepoint = objects.chokepoints[std::size_t(c)];
    if (chokepoint->regions.first != &region && chokepoint->regions.second != &region) {
      in.fail("a region's chokepoint does not join the region");
    } else if (!region.chokepoints.insert(chokepoint).second) {
      in.fail("a region lists a chokepoint twice");
    }
  }
}

// The region's listed base locations: each in the region, none twice.
void readRegionBases(DataFileReader& in, const LoadedObjects& objects, RegionImpl& region) {
  const int count = in.readCount(1, "the region's base-location count");
  for (int i = 0; i < count && in.ok(); ++i) {
    const int b = in.readObjectNumber(int(objects.baseLocations.size()), false, "a region's base location");
    if (!in.ok()) return;
    BaseLocationImpl* base = objects.baseLocations[std::size_t(b)];
    if (base->region != &region) {
      in.fail("a region's base location lies in another region");
    } else if (!region.baseLocations.insert(base).second) {
      in.fail("a region lists a base location twice");
    }
  }
}

void readRegions(Reading& reading, const LoadedObjects& objects) {
  DataFileReader& in = reading.in;
  const BWAPI::Position corner = borderCorner(reading.header);
  const PointBudget budget{reading.regionPointsLeft, reading.limits.regionPoints, "region"};
  const int regionCount = int(objects.regions.size());
  for (int k = 0; k < regionCount && in.ok(); ++k) {
    in.expectInt(k, "the region's number");
    RegionImpl& region = *objects.regions[std::size_t(k)];
    region.polygon.setOutline(
        readOutline(in, budget, corner, kMinRegionOutlinePoints, true, "the region's point count"));
    region.center = readPosition(in);
    if (in.ok() && region.center != region.polygon.centroid()) in.fail("the region's centre is not its outline's");
    readRegionChokepoints(in, objects, region);
    readRegionBases(in, objects, region);
    for (int h = 0; h < regionCount; ++h) {
      if (in.readBool("a reachability flag")) region.reachableRegions.insert(objects.regions[std::size_t(h)]);
    }
  }
}

// Every chokepoint is listed by both of its regions, every base location by its region. The
// lists were checked as they were read: so the counts tell.
void checkListings(DataFileReader& in, const LoadedObjects& objects) {
  std::size_t chokepointListings = 0;
  std::size_t baseListings = 0;
  for (const RegionImpl* region : objects.regions) {
    chokepointListings += region->chokepoints.size();
    baseListings += region->baseLocations.size();
  }
  std::size_t basesInRegions = 0;
  for (const BaseLocationImpl* base : objects.baseLocations) basesInRegions += base->region != nullptr;
  if (chokepointListings != 2 * objects.chokepoints.size()) {
    in.fail("a chokepoint is not listed by both of its regions");
  } else if (baseListings != basesInRegions) {
    in.fail("a base location is not listed by its region");
  }
}

// Every cell is written: a failed reader gives null.
template <class T, class Impl>
void readTileMap(DataFileReader& in, Grid2D<T*>& map, const std::vector<Impl*>& objects, const Header& header,
                 const char* what) {
  map.resize(header.width, header.height);
  const int count = int(objects.size());
  for (int x = 0; x < header.width; ++x) {
    T** column = map.column(x);
    for (int y = 0; y < header.height; ++y) {
      const int number = in.readObjectNumber(count, true, what);
      column[y] = number < 0 ? nullptr : objects[std::size_t(number)];
    }
  }
}

// Fills the emptied results from the file; false when the reader failed anywhere.
bool readResults(DataFileReader& in) {
  Reading reading{in, {}, dataFileLimits()};
  readHeader(reading);
  if (!in.ok()) return false;
  const Header& header = reading.header;
  LoadedObjects objects;
  makeObjects(header, objects);
  readPolygons(reading, objects);
  readBaseLocations(in, objects, header);
  readChokepoints(in, objects, header);
  readRegions(reading, objects);
  if (in.ok()) checkListings(in, objects);
  if (!in.ok()) return false;
  readTileMap(in, regionMap, objects.regions, header, "a region map cell");
  readTileMap(in, chokepointMap, objects.chokepoints, header, "a chokepoint map cell");
  readTileMap(in, baseLocationMap, objects.baseLocations, header, "a base-location map cell");
  readTileMap(in, polygonMap, objects.polygons, header, "a polygon map cell");
  in.expectEnd();
  return in.ok();
}

// Up to `limit` bytes from the start of the regular file at `path`. False, with the path and
// the reason, when it cannot be opened or read.
bool readStart(const std::string& path, std::size_t limit, std::string& text, std::string& problem) {
  Platform::RegularFile file(path, Platform::RegularFile::Access::Read);
  if (!file.isOpen()) {
    problem = path + ": " + file.problem();
    return false;
  }
  std::string reason;
  if (file.read(limit, text, reason)) return true;
  problem = "cannot read " + path + ": " + reason;
  return false;
}

// The reason, with its line, when the file's header declares more base locations than the
// current map can hold: such a file is refused before it is read whole. Empty when the first
// lines cannot tell (the whole reading then finds what is wrong).
std::string declaredBaseLocationsProblem(const std::string& path) {
  std::string start;
  std::string reason;
  if (!readStart(path, kHeaderBytes, start, reason)) return {};
  // The base-location count stands on the third line.
  std::size_t begin = 0;
  for (int line = 1; line < kBaseCountLine; ++line) {
    begin = start.find('\n', begin);
    if (begin == std::string::npos) return {};
    ++begin;
  }
  const std::size_t end = start.find('\n', begin);
  if (end == std::string::npos) return {};
  std::string_view count(start.data() + begin, end - begin);
  if (count.ends_with('\r')) count.remove_suffix(1);
  int value = 0;
  const auto [last, error] = std::from_chars(count.data(), count.data() + count.size(), value);
  if (count.empty() || error != std::errc() || last != count.data() + count.size() || value < 0) return {};
  const std::string problem = baseLocationCountProblem(value, dataFileLimits());
  return problem.empty() ? problem : path + ":" + std::to_string(kBaseCountLine) + ": " + problem;
}

bool readWholeFile(const std::string& path, std::string& text, std::string& problem) {
  Platform::RegularFile file(path, Platform::RegularFile::Access::Read);
  if (!file.isOpen()) {
    problem = "cannot open " + path + ": " + file.problem();
    return false;
  }
  if (file.size() > kMaxDataFileBytes) {
    problem = path + " is too large";
    return false;
  }
  // One byte more than the size shows a file that grew meanwhile.
  std::string reason;
  const bool read = file.read(std::size_t(file.size()) + 1, text, reason);
  if (!read) problem = "cannot read " + path + ": " + reason;
  if (read && text.size() > std::size_t(kMaxDataFileBytes)) {
    problem = path + " is too large";
    return false;
  }
  return read;
}

}  // namespace

std::string terrainDataPath(int mapHash) {
  char path[64];
  std::snprintf(path, sizeof path, kDataPathFormat, mapHash);
  return path;
}

bool fileExists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

int readDataVersion(const std::string& path, std::string* problem) {
  std::string text;
  std::string reason;
  if (!readStart(path, kVersionBytes, text, reason)) {
    if (problem != nullptr) *problem = reason;
    return -1;
  }
  // As a stream reads an int: blanks first, then a sign and digits up to the first other byte.
  const auto first = std::find_if(text.begin(), text.end(), [](char c) { return !std::isspace((unsigned char)c); });
  const char* begin = text.data() + (first - text.begin());
  if (begin < text.data() + text.size() && *begin == '+') ++begin;
  int version = -1;
  const auto result = std::from_chars(begin, text.data() + text.size(), version);
  return result.ec == std::errc() ? version : -1;
}

bool saveTerrainData(const std::string& path) {
  DataFileWriter out;
  writeResults(out);
  std::string problem = out.error();
  if (out.ok() && replaceFile(path, out.text(), problem)) return true;
  terrainLog("Could not save map data: %s.", problem.c_str());
  showTerrainProblem("Could not save map data: %s.", problem.c_str());
  return false;
}

bool readTerrainData(const std::string& path, std::string* problem) {
  std::string text;
  std::string unread = declaredBaseLocationsProblem(path);
  if (!unread.empty() || !readWholeFile(path, text, unread)) {
    if (problem != nullptr) *problem = unread;
    resetTerrainResults();
    return false;
  }
  DataFileReader in(std::move(text));
  // Each run starts from empty results; a failed one leaves them empty.
  resetTerrainResults();
  if (!readResults(in)) {
    if (problem != nullptr) {
      *problem = path + (in.errorLine() > 0 ? ":" + std::to_string(in.errorLine()) : "") + ": " + in.error();
    }
    resetTerrainResults();
    return false;
  }
  return true;
}

bool loadTerrainData(const std::string& path, std::string* problem) {
  if (!readTerrainData(path, problem)) return false;
  attachResourcesToBaseLocations(baseLocations);
  // Values that fit the file's own format may still not fit the map in front of it.
  const std::string misfit = misfitWithMap();
  if (!misfit.empty()) {
    if (problem != nullptr) *problem = path + ": " + misfit;
    resetTerrainResults();
    return false;
  }
  return true;
}

}  // namespace ZEMT
