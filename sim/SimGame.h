#pragma once

#include <array>
#include <chrono>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/AIModule.h"
#include "host/Game.h"
#include "sim/Addons.h"
#include "sim/Combat.h"
#include "sim/CommandDigest.h"
#include "sim/CommandTally.h"
#include "sim/Construction.h"
#include "sim/Creep.h"
#include "sim/Crowd.h"
#include "sim/Flight.h"
#include "sim/FrameClock.h"
#include "sim/Harvesting.h"
#include "sim/Larvae.h"
#include "sim/Locomotion.h"
#include "sim/MapData.h"
#include "sim/Merging.h"
#include "sim/Morphing.h"
#include "sim/PathFinder.h"
#include "sim/Production.h"
#include "sim/RecordLog.h"
#include "sim/Records.h"
#include "sim/Research.h"
#include "sim/SiegeMode.h"
#include "sim/SimPlayer.h"
#include "sim/SimUnit.h"
#include "sim/Spells.h"
#include "sim/UnitArena.h"
#include "sim/Vision.h"

namespace Sim {

// How a game is set up.
struct GameOptions {
  unsigned seed = 1;
  BWAPI::Race selfRace = BWAPI::Races::Protoss;
  BWAPI::Race enemyRace = BWAPI::Races::Terran;
  // A replay: isReplay is true and the module has neither self nor enemy.
  bool replay = false;
  // Frames between a command and its effect as reported to the module (at least 1); the
  // simulation applies a command at the start of the next frame.
  int latency = 2;
  // The game's working directory, where bwapi-data/logs and bwapi-data/ZEMT are made; empty
  // keeps the current directory. The process's directory is changed for the game's lifetime.
  std::string workDir;
  // Indices into the map's start locations; -1 lets the seed choose.
  int selfStart = -1;
  int enemyStart = -1;
  // Place each player's resource depot and workers (and the Zerg extras) at its start.
  bool startingUnits = true;
  // Each player sees only what its units see (Vision); off, every player sees every unit.
  bool vision = true;
};

// The simulated host: implements BWAPI::Game over a map and drives a module for each player:
// the bot's for self, and optionally one for the enemy.
//
// Frames: start() runs frame 0 (onStart, then onFrame); each later frame applies the
// commands given during the previous one, advances the world, brings each player's sight up
// to date, then for self and then for the enemy raises that player's unit callbacks and calls
// its onFrame. Every Unit* stays valid for the whole game.
//
// Advancing the world works through every living unit in creation order: its clocks (weapon
// cooldowns, regeneration, energy, stasis), then, unless it is in stasis, its construction or
// morph, larva, training, research and upgrade clocks, then one step of its order (Locomotion
// for moves, Combat for attacks and for idle units with a weapon, Harvesting, Construction for
// builders, Merging for templar, Flight for lifting and landing, SiegeMode, Spells for
// casters); then the storms rage. Commands are judged when they are given, and judged again
// when they are applied (a second train order that the first one made unaffordable is dropped
// then).
//
// Views. What the host answers depends on whose view it is: each player sees the game as
// Vision says (its own and neutral units always; another player's while in sight), and
// getAllUnits, getUnitsOnTile, Player::getUnits, Unit::exists and Unit::isVisible,
// isVisible(tile) and isExplored(tile), self() and enemy() answer for the viewer. A unit out
// of the viewer's sight is not listed, exists() is false, and it answers the type, owner and
// position it had when the viewer last saw it (as it is, if the viewer never saw it). The
// viewer is the player whose module is being called; between frames it is self (no one in a
// replay), unless a ViewAs scope names another player or none (null: every living unit,
// whoever owns it). Commands given between frames are judged as their unit's owner sees the
// game; during a module's callbacks only that player's units take orders.
//
// Where the interface leaves the host's behaviour open, this host does as follows.
// - Distances: getDistanceToUnit counts the pixels strictly between the two units' bounding
//   boxes (0 when they touch or overlap); getDistanceToPosition the pixels from the unit's box
//   to the point. Thresholds such as "within 100 pixels" apply to these numbers.
// - Motion: units go at their type's top speed from the first frame (no acceleration, no
//   turning); ground units take room and do not overlap (Crowd: flyers, lifted buildings,
//   larvae and workers on their gathering round excepted); an arrived unit is idle
//   (PlayerGuard). Ground paths: PathFinder. A goal that cannot be reached takes the unit as
//   near as the ground allows; one cut off entirely leaves it idle where it stands.
// - Callbacks: each player hears of the units it sees. onUnitCreate for a building when it is
//   placed and for a unit when its training starts, to the players that see it then;
//   onUnitShow and onUnitHide when a unit comes into or goes out of a player's sight (also by
//   hide() and show()); onUnitDestroy to the players that see it die, also for a mined-out
//   field; onUnitMorph and onUnitRenegade to the players that see the unit then (its new
//   owner too). A refinery is its geyser's Unit*: built, the geyser changes owner and type
//   (onUnitRenegade, onUnitMorph); destroyed, it turns back into the neutral geyser the same
//   way. Merging templar: onUnitMorph for the one that was given the command (it becomes the
//   Archon), onUnitDestroy for its partner. Zerg: onUnitMorph when a Drone becomes its
//   building, a larva its egg, an egg its unit and a building its next kind; onUnitCreate for a
//   new larva and for the second unit of a Zergling or Scourge egg; onUnitDestroy for a Drone
//   used up by its Extractor, and for larvae whose Hatchery died. Add-ons: onUnitCreate when
//   begun, onUnitRenegade when they come off (to neutral) or are taken back.
// - Commands: unfinished units (buildings under construction, units in training, eggs and
//   anything morphing, an Archon warping in), workers inside a refinery, buildings lifting
//   off or setting down and tanks sieging or unsieging take none. A building takes train,
//   research, upgrade and their cancels, stop, and attackUnit when it has a weapon; a building
//   that produces takes right-clicks on a point or a unit as its rally point; other buildings
//   take no right-click, move, patrol, follow or hold. A lifted building moves like a flyer.
//   Of the spells, Psionic Storm and Stasis Field take effect (Spells); Archon Warp and Dark
//   Archon Meld merge (Merging); the others are accepted by these rules and do nothing.
// - Races: Construction (SCVs stay at their building, Drones become it), Addons, Flight,
//   Larvae and Morphing say how. The choices this host makes where the real game is not
//   pinned down: a worker is isConstructing from its build order on (a Probe until it places
//   the building, a Drone until it turns into it, an SCV until the building is done, and a
//   building while it builds its add-on); an egg, cocoon or morphing building is not
//   completed, a building morphing into the next kind serves as the old one meanwhile
//   (depot, larvae, supply, requirements); larvae come every Larvae::kSpawnFrames (342) up to
//   three; lifting off and setting down take Flight::kLiftOffFrames and
//   Flight::kLandingFrames (24 each); creep is a disc around its sources (Creep). Only Zerg
//   buildings stand on creep, and all but the Hatchery and the Extractor need it.
// - Starting units: each player gets its race's depot on its start location and four
//   workers by it; a Zerg player also an Overlord and three larvae, its Hatchery's creep and
//   its larva clock running.
// - The end: a player whose last building dies (by any cause) loses, in the frame it died,
//   after that frame's callbacks: onEnd(isWinner) goes to both modules and further steps are
//   refused. end() at the frame limit is a draw (onEnd(false) to both). A player that never
//   had a building (a test's) cannot lose.
//
// Where things live: SimGame.cpp sets the game up and holds the test interface and the
// queries of players and the map; SimGame_Frames.cpp the frame loop, the modules' callbacks,
// the unit events and the end of a game; SimGame_WorldStep.cpp the world's step (each unit's
// clocks and order); SimGame_Commands.cpp the commands, judged, recorded and applied;
// SimGame_Rules.cpp the rules behind canBuildHere, canMake, canResearch and canUpgrade;
// SimGame_Records.cpp the texts and drawings. Each mechanism is a class of its own (Locomotion,
// Combat, Construction, ...).
class SimGame final : public BWAPI::Game {
public:
  explicit SimGame(MapData map, GameOptions options = {});
  ~SimGame() override;
  SimGame(const SimGame&) = delete;
  SimGame& operator=(const SimGame&) = delete;

  // --- Driving the modules ---------------------------------------------------------------------
  // The module of self (the bot) and of the enemy; the game owns them and destroys them with
  // itself. Either may be null. A module is given this game as its BWAPI::Game: during its
  // callbacks the game answers as its player sees it.
  void setModule(BWAPI::AIModule* module);
  void setEnemyModule(BWAPI::AIModule* module);
  BWAPI::AIModule* module() const { return seats_[0].module.get(); }
  BWAPI::AIModule* enemyModule() const { return seats_[1].module.get(); }
  // Frame 0: seeds the C random generator from the game's seed, then onStart and onFrame of
  // self, then of the enemy.
  void start();
  // Plays this many frames after the current one; stops early when the game ends.
  void step(int frames = 1);
  // Ends the game at the frame limit: a draw, onEnd(false) to both modules. Nothing once the
  // game has ended; further steps are refused.
  void end();
  bool started() const { return started_; }
  bool ended() const { return ended_; }
  // The player that won, or null (a draw, or the game goes on); the frame the game ended on.
  SimPlayer* winner() const { return winner_; }
  int endFrame() const { return endFrame_; }

  // --- Views -------------------------------------------------------------------------------------
  // The player whose view the host's answers give (null: every living unit); see the class
  // comment.
  SimPlayer* viewer() const { return viewer_; }
  // While it lives, the game answers as `player` sees it (null: every living unit); the view
  // before comes back when it goes.
  class ViewAs {
  public:
    ViewAs(const SimGame& game, SimPlayer* player) : game_(game), before_(game.viewer_) {
      game_.viewer_ = player;
    }
    ~ViewAs() { game_.viewer_ = before_; }
    ViewAs(const ViewAs&) = delete;
    ViewAs& operator=(const ViewAs&) = delete;

  private:
    const SimGame& game_;
    SimPlayer* before_;
  };
  // Text typed by the user, handed to the module at once (onSendText).
  void typeText(const std::string& text);

  // --- Test interface ------------------------------------------------------------------------
  const MapData& map() const { return map_; }
  const GameOptions& options() const { return options_; }
  SimPlayer* selfPlayer() const { return player(0); }
  SimPlayer* enemyPlayer() const { return player(1); }
  SimPlayer* neutralPlayer() const { return player(2); }
  // A new unit of any type for any player, complete, at a tile (a building's top-left tile;
  // other units are centred on the tile) or a pixel centre. The modules of the players that
  // see it hear of it as created in the next frame (not when made before start()). Null when
  // the unit limit is hit. A unit made inside another (a product in training) stands on no
  // tile and only its owner sees it.
  SimUnit* spawn(SimPlayer* owner, BWAPI::UnitType type, BWAPI::TilePosition tile);
  SimUnit* spawnAt(SimPlayer* owner, BWAPI::UnitType type, BWAPI::Position centre,
                   SimUnit* container = nullptr);
  // The unit dies now (exists() false); onUnitDestroy follows in the next frame.
  void kill(BWAPI::Unit* unit);
  // The unit goes out of every player's sight, its owner's too, or comes back to what Vision
  // says (onUnitHide / onUnitShow next frame).
  void hide(BWAPI::Unit* unit);
  void show(BWAPI::Unit* unit);
  // The unit changes owner (onUnitRenegade) or type (onUnitMorph) now.
  void setOwner(BWAPI::Unit* unit, SimPlayer* owner);
  void setType(BWAPI::Unit* unit, BWAPI::UnitType type);
  void setPosition(BWAPI::Unit* unit, BWAPI::Position centre);
  // The ground paths, with the obstacles of the current frame.
  const PathFinder& paths() const { return paths_; }
  // The room ground units take, as of the current step.
  Crowd& crowd() { return crowd_; }
  SimUnit* simUnit(BWAPI::Unit* unit) const { return static_cast<SimUnit*>(unit); }
  // Every unit made so far, dead ones included, in creation order.
  std::vector<SimUnit*> everyUnit() const;
  // Every living unit, whoever sees it; the living units whose bounding box touches the tile.
  const std::set<BWAPI::Unit*>& livingUnits() const { return allUnits_; }
  const std::set<BWAPI::Unit*>& unitsOnTile(int tileX, int tileY) const;
  const Vision& vision() const { return vision_; }

  // Records of the game (the texts and drawings of both modules). Commands and texts are the most recent ones (RecordLog: at least
  // the last kCommandLogLimit / 2 and kTextLogLimit / 2, all of them in a short game); the
  // first one kept is number commandsDropped() (textsDropped()) of the game.
  const std::vector<CommandRecord>& commands() const { return commands_.records(); }
  std::uint64_t commandsDropped() const { return commands_.dropped(); }
  const std::vector<TextRecord>& texts() const { return texts_.records(); }
  std::uint64_t textsDropped() const { return texts_.dropped(); }
  // The drawing calls of the current frame.
  const std::vector<DrawRecord>& drawings() const { return drawings_; }
  // The bot's commands refused over the whole game, by kind and unit type (the opponent's are
  // in the command log only).
  const CommandTally& commandTally() const { return commandTally_; }
  // Digests of every command given over the whole game to the bot's (self's) units, to the
  // enemy's, and of both together: equal digests, equal command logs.
  const CommandDigest& selfCommandDigest() const { return commandDigests_[0]; }
  const CommandDigest& enemyCommandDigest() const { return commandDigests_[1]; }
  CommandDigest gameDigest() const;
  // The time spent in the bot's (self's) callbacks, one frame per frame played; only the module's
  // own work is timed (the host's bookkeeping and world step are done outside).
  const FrameClock& frameClock() const { return frameClock_; }
  // Of the frames each own completed worker lived, the share in which it stood idle (0 when
  // none lived yet). Counted at the end of every frame the world advanced.
  double idleWorkerShare() const;
  // Of the frames each own completed army unit (neither a worker nor a building) lived, the
  // share in which it stood idle (0 when none lived yet); counted as the idle worker share.
  double idleArmyShare() const;

  static constexpr std::size_t kCommandLogLimit = 1 << 14;
  static constexpr std::size_t kTextLogLimit = 1 << 12;

  // Called by SimUnit's commands: accepted or refused now, applied next frame.
  bool command(SimUnit& unit, CommandRecord record);
  // The unit drops its work for a new order: a field it mines, a refinery it is in, a merge,
  // a building site, a building it constructs.
  void interrupt(SimUnit& unit);
  // Blocks the walk tiles under a living building or resource and spreads its creep, or frees
  // and withdraws them, after the unit appeared, died, moved, lifted, landed, changed type or
  // finished.
  void updateFootprint(SimUnit& unit);
  // Units were moved outside the world's step (pushed off a footprint).
  void positionsChanged() { tileUnitsStale_ = true; }

  // --- BWAPI::Game ---------------------------------------------------------------------------
  int getFrameCount() const override { return frame_; }
  int getLatency() const override { return options_.latency; }
  BWAPI::Player* self() const override;
  BWAPI::Player* enemy() const override;
  BWAPI::Player* neutral() const override { return neutralPlayer(); }
  const std::set<BWAPI::Player*>& getPlayers() const override { return playerSet_; }
  const std::set<BWAPI::Unit*>& getAllUnits() const override;
  const std::set<BWAPI::Unit*>& getUnitsOnTile(int tileX, int tileY) const override;
  const std::set<BWAPI::Unit*>& getStaticMinerals() const override { return staticMinerals_; }
  const std::set<BWAPI::Unit*>& getStaticGeysers() const override { return staticGeysers_; }
  const std::set<BWAPI::TilePosition>& getStartLocations() const override {
    return startLocations_;
  }
  int mapWidth() const override { return map_.width; }
  int mapHeight() const override { return map_.height; }
  std::string mapName() const override { return map_.name; }
  std::string mapFileName() const override { return map_.fileName; }
  int getMapHash() const override { return int(map_.hash); }
  bool isWalkable(int walkX, int walkY) const override { return map_.isWalkable(walkX, walkY); }
  bool isBuildable(int tileX, int tileY) const override { return map_.isBuildable(tileX, tileY); }
  bool hasCreep(int tileX, int tileY) const override;
  bool isVisible(int tileX, int tileY) const override;
  bool isExplored(int tileX, int tileY) const override;
  bool isReplay() const override { return options_.replay; }

  bool canBuildHere(const BWAPI::Unit* builder, BWAPI::TilePosition tile,
                    BWAPI::UnitType type) const override;
  bool canMake(const BWAPI::Unit* builder, BWAPI::UnitType type) const override;
  bool canResearch(const BWAPI::Unit* unit, BWAPI::TechType tech) const override;
  bool canUpgrade(const BWAPI::Unit* unit, BWAPI::UpgradeType upgrade) const override;

  void drawBox(BWAPI::CoordinateType ctype, int left, int top, int right, int bottom,
               BWAPI::Color color, bool isSolid = false) override;
  void drawCircle(BWAPI::CoordinateType ctype, int x, int y, int radius, BWAPI::Color color,
                  bool isSolid = false) override;
  void drawLine(BWAPI::CoordinateType ctype, int x1, int y1, int x2, int y2,
                BWAPI::Color color) override;

protected:
  void showText(const std::string& text) override;
  void sendTextToAll(const std::string& text) override;
  void drawFormattedText(BWAPI::CoordinateType ctype, int x, int y,
                         const std::string& text) override;

private:
  enum class EventKind { Create, Destroy, Morph, Show, Hide, Renegade };
  struct Event {
    EventKind kind;
    SimUnit* unit;
  };
  struct PendingCommand {
    SimUnit* unit;
    CommandRecord record;
  };
  // A player with its module and the unit callbacks waiting for it.
  struct Seat {
    std::unique_ptr<BWAPI::AIModule> module;
    std::deque<Event> events;
  };

  // The centre (pixels) of the type's footprint with its top-left corner on the tile.
  static BWAPI::Position footprintCentre(BWAPI::TilePosition tile, BWAPI::UnitType type);
  SimUnit* makeUnit(SimPlayer* owner, BWAPI::UnitType type, BWAPI::Position centre,
                    SimUnit* container = nullptr);
  void placeStartingUnits(SimPlayer* player);
  void enterWorld(SimUnit* unit);
  void leaveWorld(SimUnit* unit);
  // Sight brought up to date after the world changed (every unit's seenBy mask); a player
  // that loses sight of a living unit hears onUnitHide, one that gains it onUnitShow.
  void refreshVision(bool raiseEvents = true);
  // Between frames, a change made by the test interface is seen at once.
  void changedBetweenFrames();
  // The event goes to every player that sees the unit now.
  void queueEvent(EventKind kind, SimUnit* unit);
  void deliverEvents(int seat);
  void playSeat(int seat);
  void checkDefeat();
  void finish(SimPlayer* winner);
  void applyCommands();
  void applyCommand(SimUnit& unit, const CommandRecord& record);
  void applyRightClick(SimUnit& unit, SimUnit& target);
  bool acceptable(const SimUnit& unit, const CommandRecord& record) const;
  void advance();
  void runOrder(SimUnit& unit);
  bool affectsPower(const SimUnit& unit) const;
  // Runs one callback of the seat's module as its player sees the game, adding self's time
  // to the current frame's.
  template <class Callback>
  void callModule(int seat, Callback&& callback);
  void beginFrameTiming();
  void endFrameTiming();
  // Between frames: records trimmed, the units on each tile filed anew, idle workers and
  // army units counted; so none of it is timed as the module's work.
  void keepBooks();
  // Brings the units on each tile up to date.
  void refileUnits() const;
  void countIdleUnits();

  MapData map_;
  GameOptions options_;
  UnitArena arena_;
  PathFinder paths_;
  Crowd crowd_;
  Locomotion motion_;
  Harvesting harvesting_;
  Construction construction_;
  Production production_;
  Research research_;
  Merging merging_;
  Creep creep_;
  Addons addons_;
  Flight flight_;
  Larvae larvae_;
  Morphing morphing_;
  Vision vision_;
  Combat combat_;
  Spells spells_;
  SiegeMode siegeMode_;
  // Self, enemy, neutral, side by side: the modules order players by address. The host hands
  // out non-const players from const queries, as the interface does.
  mutable std::array<std::optional<SimPlayer>, 3> players_;
  SimPlayer* player(std::size_t seat) const { return &*players_[seat]; }
  std::set<BWAPI::Player*> playerSet_;
  std::set<BWAPI::Unit*> allUnits_;  // living
  std::set<BWAPI::Unit*> staticMinerals_;
  std::set<BWAPI::Unit*> staticGeysers_;
  std::set<BWAPI::TilePosition> startLocations_;

  Seat seats_[Vision::kViewers];  // self, enemy
  int frame_ = 0;
  bool started_ = false;
  bool ended_ = false;
  bool inModule_ = false;
  bool inWorldStep_ = false;
  std::set<SimPlayer*> defeatCandidates_;  // owners of buildings that died this frame
  SimPlayer* winner_ = nullptr;
  int endFrame_ = -1;
  mutable SimPlayer* viewer_ = nullptr;
  std::filesystem::path previousDirectory_;

  // Commands accepted in this frame, and the batch being applied (kept to reuse its room).
  std::vector<PendingCommand> pending_;
  std::vector<PendingCommand> applying_;
  RecordLog<CommandRecord> commands_{kCommandLogLimit};
  RecordLog<TextRecord> texts_{kTextLogLimit};
  std::vector<DrawRecord> drawings_;
  CommandTally commandTally_;
  std::array<CommandDigest, 2> commandDigests_;  // self's, the enemy's
  FrameClock frameClock_;
  double frameSeconds_ = 0.0;
  long long workerFrames_ = 0;
  long long idleWorkerFrames_ = 0;
  long long armyFrames_ = 0;
  long long idleArmyFrames_ = 0;

  // Units touching each build tile, brought up to date on demand after any change; the tiles
  // each unit was filed under last, by unit id.
  mutable std::vector<std::set<BWAPI::Unit*>> tileUnits_;
  mutable std::vector<WalkRect> filedTiles_;
  mutable bool tileUnitsStale_ = true;
};

}  // namespace Sim
