#pragma once

// Games for the tests of the construction, production, morph, tech and upgrade managers and
// the dispatcher: the bot itself in the simulated game, the managers on their own with a bid
// engine, and a host whose reported latency a test chooses.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "BidQueries.h"
#include "ForwardingGame.h"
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

// On the open 64 x 64 map: a Pylon's tile, and two tiles in its power field with room for a
// building of up to 4 x 3 tiles.
constexpr BWAPI::TilePosition kPylonTile{20, 20};
constexpr BWAPI::TilePosition kPoweredTile{22, 20};
constexpr BWAPI::TilePosition kSecondPoweredTile{22, 24};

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
    return playUntil([this] { step(); }, done, maxFrames);
  }

  // The controller's bid on the unit, or -1 when it has none.
  double bidOf(const Arbitrator::UnitController* controller, BWAPI::Unit* unit) const {
    return testing_support::bidOf(engine(), controller, unit);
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
    return playUntil([this] { frame(); }, done, maxFrames);
  }

  // The controller's bid on the unit, or -1 when it has none.
  double bidOf(const Arbitrator::UnitController* controller, BWAPI::Unit* unit) const {
    return testing_support::bidOf(engine, controller, unit);
  }

  // The commands given to the unit on the current frame, in order.
  std::vector<Sim::CommandRecord> commandsNow(const BWAPI::Unit* unit) const {
    std::vector<Sim::CommandRecord> out;
    for (const Sim::CommandRecord& c : game.commands())
      if (c.unit == unit && c.frame == game.getFrameCount()) out.push_back(c);
    return out;
  }
};

// One manager on its own (a controller built on the engine, with a site finder: the tech or
// the upgrade manager), its site finder the dispatcher's, and `money` minerals and gas for the
// player. The test runs its frames: the manager's update, then the engine's offers.
template <class Manager>
struct SoloManagerGame {
  ManagersGame g;
  Manager manager{&g.engine};

  SoloManagerGame(int money, Sim::GameOptions options) : g(options) {
    manager.setSiteFinder(&g.sites());
    g.self()->mineralCount = money;
    g.self()->gasCount = money;
  }

  void run() {
    manager.update();
    g.engine.update();
  }
  void frame() {
    g.game.step();
    run();
  }
  double bidOn(BWAPI::Unit* unit) const { return g.bidOf(&manager, unit); }
  // Lifts the held building and plays a frame: its one order is to land at the first site the
  // finder gives from the tile below its own.
  void expectLiftedBuildingLandsBelowItself(Sim::SimUnit* building) {
    const BWAPI::TilePosition below = building->getTilePosition() + BWAPI::TilePosition(0, 1);
    building->lifted = true;
    const BWAPI::TilePosition site = g.sites().findPlacementNear(below, building->getType());
    ASSERT_NE(site, BWAPI::TilePositions::None);

    frame();
    const std::vector<Sim::CommandRecord> orders = g.commandsNow(building);
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].kind, Sim::CommandKind::Land);
    EXPECT_EQ(orders[0].tile, site);
  }
  // A building of the type in the power field of the one Pylon, which comes first if missing.
  Sim::SimUnit* powered(BWAPI::UnitType type, BWAPI::TilePosition tile = kPoweredTile) {
    if (!firstOfType(g.self(), BWAPI::UnitTypes::Protoss_Pylon))
      g.game.spawn(g.self(), BWAPI::UnitTypes::Protoss_Pylon, kPylonTile);
    return g.game.spawn(g.self(), type, tile);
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
class LatencyGame final : public ForwardingGame {
public:
  LatencyGame(Sim::SimGame& game, int latency) : ForwardingGame(game), latency_(latency) {}

  int getLatency() const override { return latency_; }

private:
  int latency_;
};

}  // namespace testing_support
