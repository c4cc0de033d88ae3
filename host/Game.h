#pragma once

#include <set>
#include <string>

#include "Color.h"
#include "Position.h"
#include "TechType.h"
#include "TilePosition.h"
#include "UnitType.h"
#include "UpgradeType.h"

// Marks the printf-style members below for compilers that check formats. The stand-in formats
// with std::vsnprintf, which MinGW-w64's C++ library makes the C99 one ("printf" would be
// Microsoft's for GCC there).
#if defined(__GNUC__) && defined(__MINGW32__) && !defined(__clang__)
#define BWAPI_PRINTF_FORMAT(formatIndex, firstIndex) __attribute__((format(gnu_printf, formatIndex, firstIndex)))
#elif defined(__GNUC__) || defined(__clang__)
#define BWAPI_PRINTF_FORMAT(formatIndex, firstIndex) __attribute__((format(printf, formatIndex, firstIndex)))
#else
#define BWAPI_PRINTF_FORMAT(formatIndex, firstIndex)
#endif

namespace BWAPI {

class Player;
class Unit;

// Coordinates of a drawing call.
enum class CoordinateType { None = 0, Screen = 1, Map = 2, Mouse = 3 };

// The game as the host shows it to a module. Map sizes are in build tiles (32 pixels);
// walkability is per walk tile (8 pixels); buildability and creep per build tile. Queries
// outside the map answer false and never fail.
class Game {
public:
  virtual ~Game() = default;

  // Time: frames since the start (0 during onStart); latency in frames between a command and
  // its effect, at least 1.
  virtual int getFrameCount() const = 0;
  virtual int getLatency() const = 0;

  // Players: self and enemy are null in a replay.
  virtual Player* self() const = 0;
  virtual Player* enemy() const = 0;
  virtual Player* neutral() const = 0;
  virtual const std::set<Player*>& getPlayers() const = 0;

  // Units: every unit the host shows; the units whose bounding box touches a build tile
  // (the set lives until the next frame; empty outside the map); the neutral resources that
  // stood on the map at the start.
  virtual const std::set<Unit*>& getAllUnits() const = 0;
  virtual const std::set<Unit*>& getUnitsOnTile(int tileX, int tileY) const = 0;
  virtual const std::set<Unit*>& getStaticMinerals() const = 0;
  virtual const std::set<Unit*>& getStaticGeysers() const = 0;
  // Top-left tiles of the start locations' resource depots.
  virtual const std::set<TilePosition>& getStartLocations() const = 0;

  // The map.
  virtual int mapWidth() const = 0;
  virtual int mapHeight() const = 0;
  virtual std::string mapName() const = 0;
  virtual std::string mapFileName() const = 0;
  virtual int getMapHash() const = 0;
  virtual bool isWalkable(int walkX, int walkY) const = 0;
  virtual bool isBuildable(int tileX, int tileY) const = 0;
  virtual bool hasCreep(int tileX, int tileY) const = 0;
  // Whether the own player sees the build tile now, and whether it ever saw it.
  virtual bool isVisible(int tileX, int tileY) const = 0;
  virtual bool isExplored(int tileX, int tileY) const = 0;
  virtual bool isReplay() const = 0;

  // Tests. A null builder stands for any unit of the own player.
  virtual bool canBuildHere(const Unit* builder, TilePosition tile, UnitType type) const = 0;
  virtual bool canMake(const Unit* builder, UnitType type) const = 0;
  virtual bool canResearch(const Unit* unit, TechType tech) const = 0;
  virtual bool canUpgrade(const Unit* unit, UpgradeType upgrade) const = 0;

  // Text: printf shows a line on the own screen, sendText sends it to every player.
  void printf(const char* format, ...) BWAPI_PRINTF_FORMAT(2, 3);
  void sendText(const char* format, ...) BWAPI_PRINTF_FORMAT(2, 3);

  // Drawing, shown for the current frame only.
  void drawText(CoordinateType ctype, int x, int y, const char* format, ...) BWAPI_PRINTF_FORMAT(5, 6);
  void drawTextMap(int x, int y, const char* format, ...) BWAPI_PRINTF_FORMAT(4, 5);
  void drawTextScreen(int x, int y, const char* format, ...) BWAPI_PRINTF_FORMAT(4, 5);
  virtual void drawBox(CoordinateType ctype, int left, int top, int right, int bottom,
                       Color color, bool isSolid = false) = 0;
  virtual void drawCircle(CoordinateType ctype, int x, int y, int radius, Color color,
                          bool isSolid = false) = 0;
  virtual void drawLine(CoordinateType ctype, int x1, int y1, int x2, int y2, Color color) = 0;
  void drawBoxMap(int left, int top, int right, int bottom, Color color, bool isSolid = false);
  void drawCircleMap(int x, int y, int radius, Color color, bool isSolid = false);
  void drawLineMap(int x1, int y1, int x2, int y2, Color color);

protected:
  // The formatted texts of printf, sendText and the text drawing calls.
  virtual void showText(const std::string& text) = 0;
  virtual void sendTextToAll(const std::string& text) = 0;
  virtual void drawFormattedText(CoordinateType ctype, int x, int y, const std::string& text) = 0;
};

}  // namespace BWAPI

#undef BWAPI_PRINTF_FORMAT
