#include "managers/BuildSiteFinder.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "host/Game.h"
#include "host/Player.h"
#include "host/Position.h"
#include "host/Unit.h"
#include "util/TheGame.h"

namespace {

// Columns an add-on takes on the right of its parent.
constexpr int kAddonWidthTiles = 2;
// Left of this column no add-on-capable building fits beside a site, so none is looked for.
constexpr int kAddonClearanceMinTileX = 3;
// How far, in pixels, a completed Pylon's power field reaches from its centre, with a tile to
// spare: the game powers about 8 tiles to either side and 5 above and below. A site whose
// centre lies farther from every such Pylon is never powered, so the host is not asked.
constexpr int kPowerReachXPx = 9 * 32;
constexpr int kPowerReachYPx = 6 * 32;

bool takesAddon(BWAPI::UnitType type) {
  return type == BWAPI::UnitTypes::Terran_Command_Center ||
         type == BWAPI::UnitTypes::Terran_Factory || type == BWAPI::UnitTypes::Terran_Starport ||
         type == BWAPI::UnitTypes::Terran_Science_Facility;
}

// A grounded building that takes an add-on stands on the tile.
bool addonParentOn(int x, int y) {
  for (const BWAPI::Unit* unit : theGame->getUnitsOnTile(x, y)) {
    if (!unit->isLifted() && takesAddon(unit->getType())) {
      return true;
    }
  }
  return false;
}

// What a site test needs to know of a type, for one build distance.
struct Shape {
  int width;   // footprint, widened for an add-on
  int height;
  int distance;
  bool refinery;

  Shape(BWAPI::UnitType type, int buildDistance)
      : width(type.tileWidth() + (takesAddon(type) ? kAddonWidthTiles : 0)),
        height(type.tileHeight()),
        distance(std::max(buildDistance, 0)),
        refinery(type.isRefinery()) {}
};

// The margin rectangle of a site, clipped to the map: columns x0 .. x1 - 1, rows y0 .. y1 - 1.
struct Margin {
  int x0, y0, x1, y1;

  Margin(BWAPI::TilePosition tile, const Shape& shape, int mapWidth, int mapHeight)
      : x0(std::max(tile.x - shape.distance, 0)),
        y0(std::max(tile.y - shape.distance, 0)),
        x1(std::min(tile.x + shape.width + shape.distance, mapWidth)),
        y1(std::min(tile.y + shape.height + shape.distance, mapHeight)) {}

  // The widened footprint runs past the map's right edge.
  bool cutOnRight(BWAPI::TilePosition tile, const Shape& shape) const {
    return x1 < tile.x + shape.width;
  }
  // The columns left of the margin where a grounded add-on parent would block the site.
  int clearanceX0() const { return std::max(x0 - kAddonWidthTiles, 0); }
};

// Visits the square spiral around the seed, testing the positions on the map in order, and
// returns the first that passes or None.
template <class Test>
BWAPI::TilePosition spiralSearch(BWAPI::TilePosition seed, int mapWidth, int mapHeight,
                                 Test&& passes) {
  // The spiral reaches no farther than mapWidth from its seed in either axis: a seed farther
  // off the map (the None tile) finds nothing, and its coordinates cannot overflow.
  if (seed.x < -mapWidth || seed.x >= 2 * mapWidth || seed.y < -mapWidth ||
      seed.y >= mapHeight + mapWidth) {
    return BWAPI::TilePositions::None;
  }
  int x = seed.x;
  int y = seed.y;
  int dx = 0;
  int dy = 1;
  int legLength = 1;
  int stepsInLeg = 0;
  int legsDone = 0;
  while (legLength < mapWidth) {
    if (x >= 0 && x < mapWidth && y >= 0 && y < mapHeight && passes(BWAPI::TilePosition(x, y))) {
      return BWAPI::TilePosition(x, y);
    }
    x += dx;
    y += dy;
    if (++stepsInLeg == legLength) {
      // (0, +1) -> (+1, 0) -> (0, -1) -> (-1, 0) -> (0, +1)
      stepsInLeg = 0;
      const int turned = dy;
      dy = -dx;
      dx = turned;
      if (++legsDone % 2 == 0) {
        ++legLength;
      }
    }
  }
  return BWAPI::TilePositions::None;
}

}  // namespace

// One spiral search: the tests of canPlaceWithSpace, cheapest first, with each tile's host
// queries asked once and remembered. The host's placement test, the dear one, is skipped for
// sites that no Pylon can power (types that need power) and for tiles where no geyser stands
// (refineries): the host refuses those anyway. Nothing changes the game during a search, so
// every answer is the one canPlaceWithSpace gives.
class BuildSiteFinder::Search {
public:
  Search(const BuildSiteFinder& finder, BWAPI::UnitType type)
      : finder_(finder),
        type_(type),
        shape_(type, finder.buildDistance),
        mapWidth_(finder.reserved_.width()),
        mapHeight_(finder.reserved_.height()),
        free_(cellCount(), kUnknown),
        addonParent_(cellCount(), kUnknown) {
    if (type.requiresPower()) {
      markPowerReach();
    }
    if (shape_.refinery) {
      markGeyserSites();
    }
  }

  // No site can pass: the type needs power and no Pylon can give it, or it is a refinery
  // and no geyser stands anywhere.
  bool hopeless() const {
    auto none = [](const std::vector<std::uint8_t>& marks) {
      return std::find(marks.begin(), marks.end(), 1) == marks.end();
    };
    return (type_.requiresPower() && none(powerReach_)) || (shape_.refinery && none(geyserSite_));
  }

  // canPlaceWithSpace but for the host's test of the type: the widened footprint on the map,
  // the margin (footprint included) buildable, unreserved and free of grounded buildings, no
  // add-on parent beside it, and no creep under the footprint.
  bool fitsUnpowered(BWAPI::TilePosition tile) {
    const Margin margin(tile, shape_, mapWidth_, mapHeight_);
    if (margin.cutOnRight(tile, shape_) || tile.y + shape_.height > mapHeight_) {
      return false;
    }
    if (!marginFree(margin)) {
      return false;
    }
    if (tile.x > kAddonClearanceMinTileX && addonParentBeside(margin)) {
      return false;
    }
    for (int x = tile.x; x < tile.x + type_.tileWidth(); ++x) {
      for (int y = tile.y; y < tile.y + shape_.height; ++y) {
        if (theGame->hasCreep(x, y)) {
          return false;
        }
      }
    }
    return true;
  }

  // The nearest Pylon site whose field surely powers the type at the site, with the build
  // distance kept between the two footprints; None when there is none.
  BWAPI::TilePosition pylonFor(BWAPI::TilePosition site) {
    const BWAPI::UnitType pylon = BWAPI::UnitTypes::Protoss_Pylon;
    const Shape pylonShape(pylon, finder_.buildDistance);
    const int centreX = site.x * 32 + type_.tileWidth() * 16;
    const int centreY = site.y * 32 + type_.tileHeight() * 16;
    const int halfPylonPx = pylon.tileWidth() * 16;
    std::vector<BWAPI::TilePosition> candidates;
    for (int x = (centreX - BuildSiteFinder::kSurePowerXPx - halfPylonPx + 31) / 32;
         x * 32 + halfPylonPx <= centreX + BuildSiteFinder::kSurePowerXPx; ++x) {
      for (int y = (centreY - BuildSiteFinder::kSurePowerYPx - halfPylonPx + 31) / 32;
           y * 32 + halfPylonPx <= centreY + BuildSiteFinder::kSurePowerYPx; ++y) {
        if (x >= 0 && y >= 0 && x < mapWidth_ && y < mapHeight_ && apart(site, {x, y})) {
          candidates.push_back({x, y});
        }
      }
    }
    auto distance = [&](BWAPI::TilePosition p) {
      return std::abs(p.x * 32 + halfPylonPx - centreX) + std::abs(p.y * 32 + halfPylonPx - centreY);
    };
    std::stable_sort(candidates.begin(), candidates.end(),
                     [&](auto a, auto b) { return distance(a) < distance(b); });
    for (BWAPI::TilePosition candidate : candidates) {
      const Margin margin(candidate, pylonShape, mapWidth_, mapHeight_);
      if (!margin.cutOnRight(candidate, pylonShape) && marginFree(margin) &&
          finder_.canPlaceWithSpace(candidate, pylon)) {
        return candidate;
      }
    }
    return BWAPI::TilePositions::None;
  }

  bool passes(BWAPI::TilePosition tile) {
    const Margin margin(tile, shape_, mapWidth_, mapHeight_);
    if (margin.cutOnRight(tile, shape_)) {
      return false;
    }
    if (!powerReach_.empty() && !powerReach_[cell(tile.x, tile.y)]) {
      return false;
    }
    if (!geyserSite_.empty() && !geyserSite_[cell(tile.x, tile.y)]) {
      return false;
    }
    if (!shape_.refinery && !marginFree(margin)) {
      return false;
    }
    if (tile.x > kAddonClearanceMinTileX && addonParentBeside(margin)) {
      return false;
    }
    return finder_.canPlaceAt(type_, tile);
  }

private:
  static constexpr std::uint8_t kUnknown = 0;
  static constexpr std::uint8_t kYes = 1;
  static constexpr std::uint8_t kNo = 2;

  std::size_t cellCount() const {
    return static_cast<std::size_t>(mapWidth_) * static_cast<std::size_t>(mapHeight_);
  }
  std::size_t cell(int x, int y) const {
    return static_cast<std::size_t>(x) * static_cast<std::size_t>(mapHeight_) +
           static_cast<std::size_t>(y);
  }

  // Buildable, no grounded building, not reserved. (x, y) on the map.
  bool tileFree(int x, int y) {
    std::uint8_t& known = free_[cell(x, y)];
    if (known == kUnknown) {
      known = !finder_.reserved_.column(x)[y] && finder_.isTileBuildable(x, y) ? kYes : kNo;
    }
    return known == kYes;
  }

  bool hasAddonParent(int x, int y) {
    std::uint8_t& known = addonParent_[cell(x, y)];
    if (known == kUnknown) {
      known = addonParentOn(x, y) ? kYes : kNo;
    }
    return known == kYes;
  }

  // Marks the sites whose centre lies within reach of a completed own Pylon.
  void markPowerReach() {
    powerReach_.assign(cellCount(), 0);
    const BWAPI::Player* self = theGame->self();
    if (self == nullptr) {
      return;
    }
    const int halfWidthPx = type_.tileWidth() * 16;
    const int halfHeightPx = type_.tileHeight() * 16;
    for (const BWAPI::Unit* unit : self->getUnits()) {
      if (unit->getType() != BWAPI::UnitTypes::Protoss_Pylon || !unit->isCompleted()) {
        continue;
      }
      const BWAPI::Position pylon = unit->getPosition();
      const int xFirst = std::max((pylon.x - kPowerReachXPx - halfWidthPx) / 32 - 1, 0);
      const int xLast = std::min((pylon.x + kPowerReachXPx) / 32 + 1, mapWidth_ - 1);
      const int yFirst = std::max((pylon.y - kPowerReachYPx - halfHeightPx) / 32 - 1, 0);
      const int yLast = std::min((pylon.y + kPowerReachYPx) / 32 + 1, mapHeight_ - 1);
      for (int x = xFirst; x <= xLast; ++x) {
        for (int y = yFirst; y <= yLast; ++y) {
          const int dx = x * 32 + halfWidthPx - pylon.x;
          const int dy = y * 32 + halfHeightPx - pylon.y;
          if (std::abs(dx) <= kPowerReachXPx && std::abs(dy) <= kPowerReachYPx) {
            powerReach_[cell(x, y)] = 1;
          }
        }
      }
    }
  }

  // Marks the tiles where a geyser stood at the start or stands now: a refinery goes on a
  // geyser's top-left tile, and geysers never move.
  void markGeyserSites() {
    geyserSite_.assign(cellCount(), 0);
    auto mark = [this](BWAPI::TilePosition tile) {
      if (tile.x >= 0 && tile.y >= 0 && tile.x < mapWidth_ && tile.y < mapHeight_) {
        geyserSite_[cell(tile.x, tile.y)] = 1;
      }
    };
    for (const BWAPI::Unit* geyser : theGame->getStaticGeysers()) {
      mark(geyser->getInitialTilePosition());
      mark(geyser->getTilePosition());
    }
    for (const BWAPI::Unit* unit : theGame->getAllUnits()) {
      if (unit->getType() == BWAPI::UnitTypes::Resource_Vespene_Geyser) {
        mark(unit->getTilePosition());
      }
    }
  }

  // The Pylon's footprint and the site's (as wide as the shape) are the build distance apart
  // or more, so that each keeps its margin clear of the other.
  bool apart(BWAPI::TilePosition site, BWAPI::TilePosition pylon) const {
    const int d = shape_.distance;
    const int pylonSize = BWAPI::UnitTypes::Protoss_Pylon.tileWidth();
    return pylon.x + pylonSize + d <= site.x || site.x + shape_.width + d <= pylon.x ||
           pylon.y + pylonSize + d <= site.y || site.y + shape_.height + d <= pylon.y;
  }

  bool marginFree(const Margin& margin) {
    for (int x = margin.x0; x < margin.x1; ++x) {
      for (int y = margin.y0; y < margin.y1; ++y) {
        if (!tileFree(x, y)) {
          return false;
        }
      }
    }
    return true;
  }

  bool addonParentBeside(const Margin& margin) {
    for (int x = margin.clearanceX0(); x < margin.x0; ++x) {
      for (int y = margin.y0; y < margin.y1; ++y) {
        if (hasAddonParent(x, y)) {
          return true;
        }
      }
    }
    return false;
  }

  const BuildSiteFinder& finder_;
  const BWAPI::UnitType type_;
  const Shape shape_;
  const int mapWidth_;
  const int mapHeight_;
  std::vector<std::uint8_t> free_;
  std::vector<std::uint8_t> addonParent_;
  // Only for types that need power: 1 for sites that a Pylon may power.
  std::vector<std::uint8_t> powerReach_;
  // Only for refineries: 1 for the tiles a geyser stands on.
  std::vector<std::uint8_t> geyserSite_;
};

BuildSiteFinder::BuildSiteFinder()
    : reserved_(theGame != nullptr ? theGame->mapWidth() : 0,
                theGame != nullptr ? theGame->mapHeight() : 0) {
  reserved_.fill(false);
}

bool BuildSiteFinder::onMap(int x, int y) const {
  return x >= 0 && y >= 0 && x < reserved_.width() && y < reserved_.height();
}

bool BuildSiteFinder::isReserved(int x, int y) const {
  return onMap(x, y) && reserved_.column(x)[y];
}

bool BuildSiteFinder::canPlaceAt(BWAPI::UnitType type, BWAPI::TilePosition tile) const {
  if (!theGame->canBuildHere(nullptr, tile, type)) {
    return false;
  }
  for (int x = tile.x; x < tile.x + type.tileWidth(); ++x) {
    for (int y = tile.y; y < tile.y + type.tileHeight(); ++y) {
      if (!onMap(x, y) || reserved_.column(x)[y]) {
        return false;
      }
    }
  }
  return true;
}

bool BuildSiteFinder::canPlaceWithSpace(BWAPI::TilePosition tile, BWAPI::UnitType type) const {
  if (!canPlaceAt(type, tile)) {
    return false;
  }
  const Shape shape(type, buildDistance);
  const Margin margin(tile, shape, reserved_.width(), reserved_.height());
  if (margin.cutOnRight(tile, shape)) {
    return false;
  }
  if (!shape.refinery) {
    for (int x = margin.x0; x < margin.x1; ++x) {
      for (int y = margin.y0; y < margin.y1; ++y) {
        if (!isTileBuildable(x, y) || reserved_.column(x)[y]) {
          return false;
        }
      }
    }
  }
  if (tile.x > kAddonClearanceMinTileX) {
    for (int x = margin.clearanceX0(); x < margin.x0; ++x) {
      for (int y = margin.y0; y < margin.y1; ++y) {
        if (addonParentOn(x, y)) {
          return false;
        }
      }
    }
  }
  return true;
}

BWAPI::TilePosition BuildSiteFinder::findPlacementNear(BWAPI::TilePosition seed,
                                                       BWAPI::UnitType type) const {
  Search search(*this, type);
  if (search.hopeless()) {
    return BWAPI::TilePositions::None;
  }
  return spiralSearch(seed, reserved_.width(), reserved_.height(),
                      [&search](BWAPI::TilePosition tile) { return search.passes(tile); });
}

BuildSiteFinder::PoweredGround BuildSiteFinder::findPoweredGround(BWAPI::TilePosition seed,
                                                                  BWAPI::UnitType type) const {
  PoweredGround ground;
  if (!type.requiresPower() || !type.isBuilding()) {
    return ground;
  }
  Search search(*this, type);
  ground.site = spiralSearch(seed, reserved_.width(), reserved_.height(),
                             [&](BWAPI::TilePosition tile) {
                               if (!search.fitsUnpowered(tile)) {
                                 return false;
                               }
                               ground.pylon = search.pylonFor(tile);
                               return ground.pylon != BWAPI::TilePositions::None;
                             });
  if (ground.site == BWAPI::TilePositions::None) {
    ground.pylon = BWAPI::TilePositions::None;
  }
  return ground;
}

bool BuildSiteFinder::isTileBuildable(int x, int y) const {
  if (!theGame->isBuildable(x, y)) {
    return false;
  }
  for (const BWAPI::Unit* unit : theGame->getUnitsOnTile(x, y)) {
    if (unit->getType().isBuilding() && !unit->isLifted()) {
      return false;
    }
  }
  return true;
}

void BuildSiteFinder::reserveArea(BWAPI::TilePosition tile, int width, int height) {
  setArea(tile, width, height, true);
}

void BuildSiteFinder::freeArea(BWAPI::TilePosition tile, int width, int height) {
  setArea(tile, width, height, false);
}

void BuildSiteFinder::setArea(BWAPI::TilePosition tile, int width, int height, bool value) {
  // Clipped to the map in both directions; computed in 64 bits so no size can overflow.
  const long long x0 = std::max<long long>(tile.x, 0);
  const long long y0 = std::max<long long>(tile.y, 0);
  const long long x1 =
      std::min<long long>(static_cast<long long>(tile.x) + width, reserved_.width());
  const long long y1 =
      std::min<long long>(static_cast<long long>(tile.y) + height, reserved_.height());
  for (long long x = x0; x < x1; ++x) {
    bool* column = reserved_.column(static_cast<int>(x));
    for (long long y = y0; y < y1; ++y) {
      column[y] = value;
    }
  }
}
