#pragma once

// Games for the tests of the construction, production and morph managers and their
// dispatcher: the bot itself in the simulated game, the managers on their own with a bid
// engine, and a host whose reported latency a test chooses.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "TestGame.h"
#include "arbitrator/BidEngine.h"
#include "managers/BuildDispatcher.h"
#include "managers/BuildSiteFinder.h"
#include "managers/ConstructionManager.h"
#include "managers/MorphManager.h"
#include "managers/ProductionManager.h"
#include "module/Library.h"
#include "module/Orvandel.h"
#include "util/TheGame.h"

namespace testing_support {

// Stands in for the miners: bids 10 on every completed own worker and takes what it is
// offered, without ordering anything.
class MinerBids : public Arbitrator::UnitController {
public:
  static constexpr double kBid = 10.0;

  explicit MinerBids(Arbitrator::BidEngine* engine) : engine_(engine) {}
  void onOffer(std::set<BWAPI::Unit*> units) override {
    for (BWAPI::Unit* unit : units) engine_->accept(this, unit);
  }
  void onRevoke(BWAPI::Unit*, double) override {}
  std::string getName() const override { return "Miner Bids"; }
  void update() override {
    for (BWAPI::Unit* unit : theGame->self()->getUnits())
      if (unit->getType().isWorker() && unit->isCompleted()) engine_->setBid(this, unit, kBid);
  }

private:
  Arbitrator::BidEngine* engine_;
};

inline Sim::GameOptions withWorkDir(Sim::GameOptions options, const TempDirectory& directory) {
  options.workDir = directory.path().string();
  if (options.selfStart < 0) options.selfStart = 0;
  if (options.enemyStart < 0) options.enemyStart = 1;
  return options;
}

// The bot in a simulated game on the open 64 x 64 map (self at the top-left start: its
// resource depot at (4, 6), minerals above it, the geyser at (11, 6)), started, with the
// miners' stand-in bidding through the bot's engine.
struct BotGame {
  TempDirectory directory;
  Sim::SimGame game;
  std::unique_ptr<MinerBids> miners;

  explicit BotGame(Sim::GameOptions options = {}, Sim::MapData map = openMapWithTwoStarts())
      : game(std::move(map), withWorkDir(options, directory)) {
    game.setModule(newAIModule(&game));
    game.start();
    miners = std::make_unique<MinerBids>(&engine());
  }

  Orvandel& bot() const { return *static_cast<Orvandel*>(game.module()); }
  Arbitrator::BidEngine& engine() const { return bot().bidEngine(); }
  BuildDispatcher& dispatcher() const { return *bot().getBuildDispatcher(); }
  ConstructionManager& construction() const { return *dispatcher().construction(); }
  ProductionManager& production() const { return *dispatcher().production(); }
  MorphManager& morph() const { return *dispatcher().morph(); }
  Sim::SimPlayer* self() const { return game.selfPlayer(); }

  // Plays frames, the miners bidding before each.
  void step(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      miners->update();
      game.step();
    }
  }
  // Plays frames until `done` holds, at most maxFrames; whether it came to hold.
  template <class Condition>
  bool stepUntil(Condition done, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      step();
    }
    return done();
  }

  // The controller's bid on the unit, or -1 when it has none.
  double bidOf(const Arbitrator::UnitController* controller, BWAPI::Unit* unit) const {
    for (const auto& [bidder, bid] : engine().getAllBidders(unit))
      if (bidder == controller) return bid;
    return -1.0;
  }
};

// The managers on their own, in a simulated game without a bot: a bid engine, a site finder
// and a dispatcher, whose frames the test runs itself (update, then the engine's offers).
struct ManagersGame {
  Sim::SimGame game;
  Arbitrator::BidEngine engine;
  std::unique_ptr<BuildDispatcher> dispatcher;

  explicit ManagersGame(Sim::GameOptions options = {}, Sim::MapData map = openMapWithTwoStarts())
      : game(std::move(map), startsAtTopLeft(options)) {
    game.start();
    theGame = &game;
    dispatcher = std::make_unique<BuildDispatcher>(&engine);
  }
  ~ManagersGame() { dispatcher.reset(); }

  static Sim::GameOptions startsAtTopLeft(Sim::GameOptions options) {
    if (options.selfStart < 0) options.selfStart = 0;
    if (options.enemyStart < 0) options.enemyStart = 1;
    return options;
  }

  ConstructionManager& construction() const { return *dispatcher->construction(); }
  ProductionManager& production() const { return *dispatcher->production(); }
  MorphManager& morph() const { return *dispatcher->morph(); }
  BuildSiteFinder& sites() const { return *dispatcher->siteFinder(); }
  Sim::SimPlayer* self() const { return game.selfPlayer(); }

  // The dispatcher's frame and the engine's offers, as the module runs them.
  void runManagers() {
    dispatcher->update();
    engine.update();
  }
  // Plays one frame, then runs the managers on it.
  void frame() {
    game.step();
    runManagers();
  }
  void frames(int count) {
    for (int i = 0; i < count; ++i) frame();
  }
  template <class Condition>
  bool frameUntil(Condition done, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      frame();
    }
    return done();
  }

  // The controller's bid on the unit, or -1 when it has none.
  double bidOf(const Arbitrator::UnitController* controller, BWAPI::Unit* unit) const {
    for (const auto& [bidder, bid] : engine.getAllBidders(unit))
      if (bidder == controller) return bid;
    return -1.0;
  }

  // The commands given to the unit on the current frame, in order.
  std::vector<Sim::CommandRecord> commandsNow(const BWAPI::Unit* unit) const {
    std::vector<Sim::CommandRecord> out;
    for (const Sim::CommandRecord& c : game.commands())
      if (c.unit == unit && c.frame == game.getFrameCount()) out.push_back(c);
    return out;
  }
};

// The frames on which the unit was given commands of the kind.
inline std::vector<int> commandFrames(const Sim::SimGame& game, const BWAPI::Unit* unit,
                                      Sim::CommandKind kind) {
  std::vector<int> frames;
  for (const Sim::CommandRecord& c : game.commands())
    if (c.unit == unit && c.kind == kind) frames.push_back(c.frame);
  return frames;
}

// A host that answers every query as the simulated game does, except the command latency,
// which the test sets (a host could report 0).
class LatencyGame final : public BWAPI::Game {
public:
  LatencyGame(Sim::SimGame& game, int latency) : game_(game), latency_(latency) {}

  int getFrameCount() const override { return game_.getFrameCount(); }
  int getLatency() const override { return latency_; }
  BWAPI::Player* self() const override { return game_.self(); }
  BWAPI::Player* enemy() const override { return game_.enemy(); }
  BWAPI::Player* neutral() const override { return game_.neutral(); }
  const std::set<BWAPI::Player*>& getPlayers() const override { return game_.getPlayers(); }
  const std::set<BWAPI::Unit*>& getAllUnits() const override { return game_.getAllUnits(); }
  const std::set<BWAPI::Unit*>& getUnitsOnTile(int x, int y) const override {
    return game_.getUnitsOnTile(x, y);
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
  bool isWalkable(int x, int y) const override { return game_.isWalkable(x, y); }
  bool isBuildable(int x, int y) const override { return game_.isBuildable(x, y); }
  bool hasCreep(int x, int y) const override { return game_.hasCreep(x, y); }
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
  void showText(const std::string&) override {}
  void sendTextToAll(const std::string&) override {}
  void drawFormattedText(BWAPI::CoordinateType, int, int, const std::string&) override {}

private:
  Sim::SimGame& game_;
  int latency_;
};

}  // namespace testing_support
