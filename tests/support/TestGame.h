#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "sim/MapData.h"
#include "sim/SimGame.h"
#include "util/Platform.h"

namespace testing_support {

// A fresh directory under the system's temporary directory, removed with the object.
class TempDirectory {
public:
  TempDirectory() {
#if defined(_WIN32)
    // No mkdtemp: random names until one is free.
    std::random_device random;
    do {
      path_ = std::filesystem::temp_directory_path() / ("orvandel-" + std::to_string(random()));
    } while (!std::filesystem::create_directory(path_));
#else
    std::string pattern = (std::filesystem::temp_directory_path() / "orvandel-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
#endif
  }
  ~TempDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;
  const std::filesystem::path& path() const { return path_; }

private:
  std::filesystem::path path_;
};

inline std::string realMap(const std::string& name) {
  return std::string(ORVANDEL_MAPS_DIR) + "/" + name;
}

inline std::string bundledMap() { return std::string(ORVANDEL_SOURCE_DIR) + "/maps/crossing.map"; }

// The number of commands given so far in the game: a mark for commandsSince.
inline std::size_t commandMark(const Sim::SimGame& game) {
  return std::size_t(game.commandsDropped()) + game.commands().size();
}

// The commands given since the mark (the game's log keeps only the most recent ones: those
// dropped since the mark are missing).
inline std::vector<Sim::CommandRecord> commandsSince(const Sim::SimGame& game, std::size_t mark) {
  const std::size_t dropped = std::size_t(game.commandsDropped());
  const std::size_t first = std::min(mark > dropped ? mark - dropped : 0, game.commands().size());
  return {game.commands().begin() + long(first), game.commands().end()};
}

// A plain open map with two start locations in opposite corners, each with a mineral line
// and a geyser.
inline Sim::MapData openMapWithTwoStarts(int size = 64) {
  Sim::MapData map = Sim::MapData::grid(size, size);
  map.name = "Open Field";
  map.startLocations = {{4, 6}, {size - 8, size - 9}};
  for (BWAPI::TilePosition start : map.startLocations) {
    bool top = start.y < size / 2;
    for (int i = 0; i < 4; ++i)
      map.resources.push_back({BWAPI::UnitTypes::Resource_Mineral_Field,
                               {start.x + 2 * i - 2, start.y + (top ? -4 : 6)}, 1500});
    map.resources.push_back(
        {BWAPI::UnitTypes::Resource_Vespene_Geyser, {start.x + (top ? 7 : -7), start.y}, 5000});
  }
  return map;
}

// A module that only records the unit callbacks it receives, in order.
class EventLog : public BWAPI::AIModule {
public:
  struct Entry {
    std::string kind;  // "create", "destroy", "morph", "show", "hide", "renegade"
    BWAPI::Unit* unit;
    BWAPI::UnitType type;  // the unit's type when the callback came
  };
  std::vector<Entry> entries;

  // Callbacks of the kind received for the unit.
  int count(const std::string& kind, const BWAPI::Unit* unit) const {
    return int(std::count_if(entries.begin(), entries.end(), [&](const Entry& e) {
      return e.kind == kind && e.unit == unit;
    }));
  }
  // The kinds received for the unit, in order.
  std::vector<std::string> kindsFor(const BWAPI::Unit* unit) const {
    std::vector<std::string> kinds;
    for (const Entry& e : entries)
      if (e.unit == unit) kinds.push_back(e.kind);
    return kinds;
  }

  void onUnitCreate(BWAPI::Unit* u) override { note("create", u); }
  void onUnitDestroy(BWAPI::Unit* u) override { note("destroy", u); }
  void onUnitMorph(BWAPI::Unit* u) override { note("morph", u); }
  void onUnitShow(BWAPI::Unit* u) override { note("show", u); }
  void onUnitHide(BWAPI::Unit* u) override { note("hide", u); }
  void onUnitRenegade(BWAPI::Unit* u) override { note("renegade", u); }

private:
  void note(const char* kind, BWAPI::Unit* u) { entries.push_back({kind, u, u->getType()}); }
};

// The first unit of the type on the tile, or null.
inline BWAPI::Unit* buildingOn(const BWAPI::Game& game, BWAPI::TilePosition tile,
                               BWAPI::UnitType type) {
  for (BWAPI::Unit* unit : game.getUnitsOnTile(tile.x, tile.y))
    if (unit->getType() == type) return unit;
  return nullptr;
}

// The static geyser whose top-left tile is the tile, or null.
inline BWAPI::Unit* geyserAt(const BWAPI::Game& game, BWAPI::TilePosition tile) {
  for (BWAPI::Unit* geyser : game.getStaticGeysers())
    if (geyser->getTilePosition() == tile) return geyser;
  return nullptr;
}

// The killed unit is gone: it does not exist, its destroy callback came once, and the game
// no longer lists it.
inline void expectDestroyedOnce(const BWAPI::Game& game, const EventLog& events,
                                BWAPI::Unit* victim) {
  EXPECT_FALSE(victim->exists());
  EXPECT_EQ(events.count("destroy", victim), 1);
  EXPECT_EQ(game.getAllUnits().count(victim), 0u);
}

// No unit of the game targets the unit or builds it.
inline void expectNoUnitRefersTo(const BWAPI::Game& game, const BWAPI::Unit* victim) {
  for (BWAPI::Unit* unit : game.getAllUnits()) {
    EXPECT_NE(unit->getTarget(), victim) << unit->getType().getName();
    EXPECT_NE(unit->getBuildUnit(), victim) << unit->getType().getName();
  }
}

// The player's units of a type, in pointer order.
inline std::vector<BWAPI::Unit*> unitsOfType(const BWAPI::Player* player, BWAPI::UnitType type) {
  std::vector<BWAPI::Unit*> units;
  for (BWAPI::Unit* unit : player->getUnits())
    if (unit->getType() == type) units.push_back(unit);
  return units;
}

// The first of the player's units of a type, or null.
inline BWAPI::Unit* firstOfType(const BWAPI::Player* player, BWAPI::UnitType type) {
  for (BWAPI::Unit* unit : player->getUnits())
    if (unit->getType() == type) return unit;
  return nullptr;
}

// The mineral fields of the game, nearest to the unit first (edge to edge).
inline std::vector<BWAPI::Unit*> mineralsNearest(const BWAPI::Game& game, const BWAPI::Unit* unit) {
  std::vector<BWAPI::Unit*> fields;
  for (BWAPI::Unit* u : game.getAllUnits())
    if (u->getType() == BWAPI::UnitTypes::Resource_Mineral_Field) fields.push_back(u);
  std::stable_sort(fields.begin(), fields.end(), [unit](BWAPI::Unit* a, BWAPI::Unit* b) {
    return a->getDistanceToUnit(unit) < b->getDistanceToUnit(unit);
  });
  return fields;
}

// Plays one frame at a time with `playFrame` until `done` holds, at most `maxFrames` frames;
// whether it came to hold.
template <class PlayFrame, class Condition>
bool playUntil(PlayFrame playFrame, Condition done, int maxFrames) {
  for (int i = 0; i < maxFrames; ++i) {
    if (done()) return true;
    playFrame();
  }
  return done();
}

// Steps the game one frame at a time until `done` holds, at most `maxFrames` frames; whether
// it came to hold.
template <class Condition>
bool stepUntil(Sim::SimGame& game, Condition done, int maxFrames) {
  return playUntil([&game] { game.step(); }, done, maxFrames);
}

// A started game whose module is an event log (set before the start, so it sees the starting
// units come), self with 5000 minerals and gas.
struct LoggedGame {
  Sim::SimGame game;
  EventLog* events;  // the game's module
  Sim::SimPlayer* self;

  LoggedGame(Sim::MapData map, Sim::GameOptions options) : game(std::move(map), options) {
    events = new EventLog;
    game.setModule(events);
    game.start();
    self = game.selfPlayer();
    self->mineralCount = 5000;
    self->gasCount = 5000;
  }

  bool until(const std::function<bool()>& done, int frames) {
    return stepUntil(game, done, frames);
  }
  Sim::SimUnit* spawn(BWAPI::UnitType type, BWAPI::TilePosition tile) {
    return game.spawn(self, type, tile);
  }
};

// A game on the bundled map with self (Protoss) at its first start location, started.
inline std::unique_ptr<Sim::SimGame> startedOnBundledMap(Sim::GameOptions options = {}) {
  options.selfStart = 0;
  options.enemyStart = 1;
  auto game = std::make_unique<Sim::SimGame>(Sim::MapData::read(bundledMap()), options);
  game->start();
  return game;
}

// The file's bytes; empty when it cannot be read.
inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The file's lines without their line ends; none when it cannot be read.
inline std::vector<std::string> readLines(const std::filesystem::path& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Writes the text to the file as it is, replacing what was there.
inline void writeFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// The system's reasons for a file that is not there and for a folder that is not there. POSIX
// says "No such file or directory" for both; Windows has words of its own (and wine others),
// learnt here from a file opened where nothing is.
inline std::string noSuchFileReason() {
#if defined(_WIN32)
  const TempDirectory empty;
  return Platform::RegularFile((empty.path() / "missing").string(), Platform::RegularFile::Access::Read).problem();
#else
  return "No such file or directory";
#endif
}
inline std::string noSuchFolderReason() {
#if defined(_WIN32)
  const TempDirectory empty;
  const std::string path = (empty.path() / "missing" / "file").string();
  return Platform::RegularFile(path, Platform::RegularFile::Access::Append).problem();
#else
  return "No such file or directory";
#endif
}

}  // namespace testing_support
