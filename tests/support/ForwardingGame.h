/*
 * Wraps a Sim::SimGame, held by reference, behind the BWAPI::Game interface so that code reading
 * the host through that interface sees the simulated game, except for answers a subclass replaces.
 * Each shown override passes its arguments on unchanged and returns the simulated game's result.
 * Unit queries, build checks, map data and drawings therefore match the simulated game exactly.
 * The wrapper keeps no state of its own besides that reference, so the simulated game must outlive
 * it.
 */
#pragma once

// A host that passes every call on to a simulated game. Tests derive from it and override
// the one answer they set themselves (the frame count, the latency); commands still go to the
// simulated units, and texts and drawings are recorded by the simulated game.

#include <set>
#include <string>

#include "host/BWAPI.h"
#include "sim/SimGame.h"

namespace testing_support {

class ForwardingGame : public BWAPI::Game {
public:
  // Stores only a reference: the game is neither copied nor owned, and it must already exist when
  // the wrapper is built.
  explicit ForwardingGame(Sim::SimGame& game) : game_(game) {}

  // Overriding this in a subclass changes only what callers read through the wrapper. The
  // simulated game keeps counting its own frames.
  int getFrameCount() const override { return game_.getFrameCount(); }
  // A subclass can replace this answer while commands still reach the simulated units with the
  // simulated game's own timing.
  int getLatency() const override { return game_.getLatency(); }
  BWAPI::Player* self() const override { return game_.self(); }
  BWAPI::Player* enemy() const override { return game_.enemy(); }
  BWAPI::Player* neutral() const override { return game_.neutral(); }
  const std::set<BWAPI::Player*>& getPlayers() const override { return game_.getPlayers(); }
  const std::set<BWAPI::Unit*>& getAllUnits() const override { return game_.getAllUnits(); }
  const std::set<BWAPI::Unit*>& getUnitsOnTile(int tileX, int tileY) const override {
    return game_.getUnitsOnTile(tileX, tileY);
  }
  const std::set<BWAPI::Unit*>& getStaticMinerals() const override {
    return game_.getStaticMinerals();
  }
  const std::set<BWAPI::Unit*>& getStaticGeysers() const override {
    return game_.getStaticGeysers();
  }
  const std::set<BWAPI::TilePosition>& getStartLocations() const override {
    return game_.getStartLocations();
  }
  int mapWidth() const override { return game_.mapWidth(); }
  int mapHeight() const override { return game_.mapHeight(); }
  std::string mapName() const override { return game_.mapName(); }
  std::string mapFileName() const override { return game_.mapFileName(); }
  int getMapHash() const override { return game_.getMapHash(); }
  bool isWalkable(int walkX, int walkY) const override { return game_.isWalkable(walkX, walkY); }
  bool isBuildable(int tileX, int tileY) const override { return game_.isBuildable(tileX, tileY); }
  bool hasCreep(int tileX, int tileY) const override { return game_.hasCreep(tileX, tileY); }
  bool isVisible(int tileX, int tileY) const override { return game_.isVisible(tileX, tileY); }
  bool isExplored(int tileX, int tileY) const override { return game_.isExplored(tileX, tileY); }
  bool isReplay() const override { return game_.isReplay(); }
  bool canBuildHere(const BWAPI::Unit* builder, BWAPI::TilePosition tile,
                    BWAPI::UnitType type) const override {
    return game_.canBuildHere(builder, tile, type);
  }
  bool canMake(const BWAPI::Unit* builder, BWAPI::UnitType type) const override {
    return game_.canMake(builder, type);
  }
  bool canResearch(const BWAPI::Unit* unit, BWAPI::TechType tech) const override {
    return game_.canResearch(unit, tech);
  }
  bool canUpgrade(const BWAPI::Unit* unit, BWAPI::UpgradeType upgrade) const override {
    return game_.canUpgrade(unit, upgrade);
  }
  void drawBox(BWAPI::CoordinateType ctype, int left, int top, int right, int bottom,
               BWAPI::Color color, bool isSolid) override {
    game_.drawBox(ctype, left, top, right, bottom, color, isSolid);
  }
  void drawCircle(BWAPI::CoordinateType ctype, int x, int y, int radius, BWAPI::Color color,
                  bool isSolid) override {
    game_.drawCircle(ctype, x, y, radius, color, isSolid);
  }
  void drawLine(BWAPI::CoordinateType ctype, int x1, int y1, int x2, int y2,
                BWAPI::Color color) override {
    game_.drawLine(ctype, x1, y1, x2, y2, color);
  }

protected:
  // The simulated game's own text calls are protected: reach them through the public ones.
  void showText(const std::string& text) override { game_.printf("%s", text.c_str()); }
  // The text goes in as the argument to "%s", not as the format itself, so a percent sign in it is
  // sent literally rather than read as a conversion. showText above does the same.
  void sendTextToAll(const std::string& text) override { game_.sendText("%s", text.c_str()); }
  void drawFormattedText(BWAPI::CoordinateType ctype, int x, int y,
                         const std::string& text) override {
    // The same "%s" wrapping as the other text calls keeps the caller's text from being treated as
    // a format.
    game_.drawText(ctype, x, y, "%s", text.c_str());
  }

private:
  // Bound once at construction and never reseated, so one wrapper forwards to the same simulated
  // game for its whole life.
  Sim::SimGame& game_;
};

}  // namespace testing_support
