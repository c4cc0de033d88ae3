/*
 * Sets up the simulated game and answers its test and query calls. The constructor builds the
 * mechanisms, places neutral resources as units, chooses start locations from the seed, and gives
 * each player its starting units. Every unit is made through makeUnit, which files it in the
 * arena, vision, the world sets, the path blockers and power. The test-interface mutators change a
 * unit under a null view, queue the matching callback, and let changedBetweenFrames bring sight up
 * to date. Tile queries refile units lazily, keyed on tileUnitsStale_, and filter through Vision
 * for the current viewer.
 */
#include "sim/SimGame.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <system_error>

namespace Sim {

using namespace BWAPI;

namespace {

constexpr int kStartingMinerals = 50;
constexpr int kStartingWorkers = 4;
constexpr int kStartingLarvae = 3;

}  // namespace

// --- Set-up -------------------------------------------------------------------------------------

SimGame::SimGame(MapData map, GameOptions options)
    : map_(std::move(map)),
      options_(std::move(options)),
      paths_(map_),
      crowd_(map_, paths_),
      motion_(paths_, crowd_),
      harvesting_(*this, motion_),
      construction_(*this, motion_),
      production_(*this),
      merging_(*this, motion_),
      creep_(map_),
      addons_(*this),
      flight_(*this, motion_, construction_, addons_),
      larvae_(*this),
      morphing_(*this),
      vision_(map_, options_.vision),
      combat_(*this, motion_, map_),
      spells_(motion_, combat_),
      siegeMode_(*this) {
  // The frame loop relies on at least one frame between a command and its reported effect.
  if (options_.latency < 1) options_.latency = 1;
  // Seats 0, 1 and 2 are self, enemy and neutral, matching player(0..2) and the Vision viewer bits
  // of the first two.
  players_[0].emplace(*this, 0, "Orvandel", options_.selfRace, false);
  players_[1].emplace(*this, 1, "Opponent", options_.enemyRace, false);
  players_[2].emplace(*this, 2, "Neutral", Races::None, true);
  for (std::size_t seat = 0; seat < players_.size(); ++seat) playerSet_.insert(player(seat));
  for (TilePosition start : map_.startLocations) startLocations_.insert(start);
  // One set per build tile, indexed y × width + x.
  tileUnits_.resize(std::size_t(map_.width) * map_.height);

  // Each map resource becomes a neutral unit centred on its footprint. Mineral fields are listed
  // as static minerals, and any other resource type as a static geyser.
  for (const MapResource& resource : map_.resources) {
    SimUnit* unit = makeUnit(neutralPlayer(), resource.type, footprintCentre(resource.tile, resource.type));
    unit->resources = unit->initialResources = resource.amount;
    (resource.type == UnitTypes::Resource_Mineral_Field ? staticMinerals_ : staticGeysers_)
        .insert(unit);
  }

  // Two distinct start locations, chosen by the seed unless given.
  std::vector<int> starts(map_.startLocations.size());
  // Shuffling the indices with a generator seeded from options makes the same seed pick the same
  // starts.
  for (std::size_t i = 0; i < starts.size(); ++i) starts[i] = int(i);
  std::mt19937 random(options_.seed);
  std::shuffle(starts.begin(), starts.end(), random);
  // An in-range explicit index wins. Otherwise the first shuffled index that differs from `other`
  // is used, and -1 if there is none (a one-start map gives the enemy none).
  auto pick = [&](int wanted, int other) {
    if (wanted >= 0 && wanted < int(starts.size())) return wanted;
    for (int s : starts)
      if (s != other) return s;
    return -1;
  };
  int selfStart = pick(options_.selfStart, -1);
  int enemyStart = pick(options_.enemyStart, selfStart);
  if (selfStart >= 0) selfPlayer()->startLocation = map_.startLocations[selfStart];
  // An explicit enemyStart equal to selfStart leaves the enemy without a start location, so it
  // gets no starting units.
  if (enemyStart >= 0 && enemyStart != selfStart)
    enemyPlayer()->startLocation = map_.startLocations[enemyStart];

  for (SimPlayer* player : {selfPlayer(), enemyPlayer()}) {
    player->mineralCount = kStartingMinerals;
    if (options_.startingUnits) placeStartingUnits(player);
  }
  // No events: no module has started yet, so the first sight is taken silently.
  refreshVision(false);
  // Between frames the game answers as the bot sees it.
  viewer_ = options_.replay ? nullptr : selfPlayer();
}

// The modules go first, so a module's destructor runs while the rest of the game is still in
// place. The error_code overload keeps a failed directory restore from throwing out of the
// destructor.
SimGame::~SimGame() {
  for (Seat& seat : seats_) seat.module.reset();
  if (!previousDirectory_.empty()) {
    // When the old directory is gone, nothing sensible is left to do.
    std::error_code gone;
    std::filesystem::current_path(previousDirectory_, gone);
  }
}

void SimGame::placeStartingUnits(SimPlayer* player) {
  TilePosition start = player->startLocation;
  if (start == TilePositions::None) return;
  Race race = player->race;
  UnitType depotType = race.getCenter();
  // A race with no depot (Random or None) gets nothing.
  if (depotType == UnitTypes::None || depotType == UnitTypes::Unknown) return;
  SimUnit* depot = makeUnit(player, depotType, footprintCentre(start, depotType));

  // Workers stand by the depot's edge that faces the nearest minerals.
  Position centre = depot->getPosition();
  // Averages the minerals within 12 tiles (384 px) of the depot centre. The direction from the
  // centre to that average points toward the mineral line; with none near, it points straight
  // down.
  double sumX = 0, sumY = 0;
  int near = 0;
  for (Unit* mineral : staticMinerals_) {
    if (mineral->getPosition().getDistance(centre) < 12 * 32) {
      sumX += mineral->getPosition().x;
      sumY += mineral->getPosition().y;
      ++near;
    }
  }
  double dirX = near ? sumX / near - centre.x : 0.0;
  double dirY = near ? sumY / near - centre.y : 1.0;
  double length = std::hypot(dirX, dirY);
  // Guards the division when the minerals average onto the centre itself.
  if (length < 1.0) dirX = 0.0, dirY = 1.0, length = 1.0;
  dirX /= length, dirY /= length;
  // Just outside the depot's box along that direction, then spread sideways.
  double reach = std::max(depotType.tileWidth(), depotType.tileHeight()) * 16 + 16;
  UnitType worker = race.getWorker();
  for (int i = 0; i < kStartingWorkers; ++i) {
    // Offsets along the perpendicular (−dirY, dirX): for four workers, (i − 1.5) × 24 gives −36,
    // −12, 12 and 36 px.
    double side = (i - (kStartingWorkers - 1) / 2.0) * 24;
    Position at(int(centre.x + dirX * reach - dirY * side), int(centre.y + dirY * reach + dirX * side));
    makeUnit(player, worker, at);
  }
  // The Overlord stands on the far side of the depot, opposite the workers.
  if (race == Races::Zerg) {
    makeUnit(player, UnitTypes::Zerg_Overlord,
             Position(int(centre.x - dirX * reach), int(centre.y - dirY * reach)));
    for (int i = 0; i < kStartingLarvae; ++i) larvae_.spawn(*depot);
    // The three larvae are already there, so the next one waits a full spawn interval.
    depot->remainingTrainFrames = Larvae::kSpawnFrames;
  }
}

SimUnit* SimGame::makeUnit(SimPlayer* owner, UnitType type, Position centre, SimUnit* container) {
  // The id is the arena index, so ids follow creation order. A null result means the arena made no
  // unit.
  SimUnit* unit = arena_.create(*this, int(arena_.size()), owner, type, centre);
  if (!unit) return nullptr;
  unit->container = container;
  // Sight is set before the unit enters the world, so Vision starts with the viewers that see it
  // from the first moment.
  unit->seenBy = vision_.seersOf(*unit);
  Vision::noteSightings(*unit);
  enterWorld(unit);
  updateFootprint(*unit);
  if (affectsPower(*unit)) construction_.refreshPower();
  return unit;
}

// Creep is updated on every call. The walk-tile block only changes when the rectangle does: a
// dead, lifted or non-building unit wants none, so its old block is freed.
void SimGame::updateFootprint(SimUnit& unit) {
  creep_.update(unit);
  WalkRect wanted;
  if (unit.alive && unit.type.isBuilding() && !unit.lifted)
    wanted = WalkRect::ofPixels(unit.left(), unit.top(), unit.right(), unit.bottom());
  if (wanted == unit.footprint) return;
  if (!unit.footprint.empty()) paths_.unblock(unit.footprint);
  if (!wanted.empty()) paths_.block(wanted);
  unit.footprint = wanted;
}

// True for a Pylon and for any type needing power, so either kind appearing or vanishing reassigns
// power.
bool SimGame::affectsPower(const SimUnit& unit) const {
  return unit.type == UnitTypes::Protoss_Pylon || unit.type.requiresPower();
}

void SimGame::enterWorld(SimUnit* unit) {
  // A dead unit is not listed as living.
  if (!unit->alive) return;
  allUnits_.insert(unit);
  unit->owner->units.insert(unit);
  vision_.enter(*unit);
  tileUnitsStale_ = true;
}

void SimGame::leaveWorld(SimUnit* unit) {
  allUnits_.erase(unit);
  unit->owner->units.erase(unit);
  vision_.leave(*unit);
  tileUnitsStale_ = true;
}

// A unit sight lost raises Hide and a sight gained raises Show, per viewer bit; with raiseEvents
// false the sight still changes, only the callbacks are skipped.
void SimGame::refreshVision(bool raiseEvents) {
  for (const Vision::Turn& turn : vision_.update(arena_)) {
    if (!raiseEvents) continue;
    for (int v = 0; v < Vision::kViewers; ++v) {
      if (turn.lost & Vision::bit(v)) seats_[v].events.push_back({EventKind::Hide, turn.unit});
      if (turn.gained & Vision::bit(v)) seats_[v].events.push_back({EventKind::Show, turn.unit});
    }
  }
}

// Inside the world step nothing is done here. Events are raised only after start(), so changes
// made before it produce no Show or Hide.
void SimGame::changedBetweenFrames() {
  if (!inWorldStep_) refreshVision(started_);
}

// Arena order is creation order, and dead units are still there.
std::vector<SimUnit*> SimGame::everyUnit() const {
  std::vector<SimUnit*> units;
  units.reserve(arena_.size());
  for (std::size_t i = 0; i < arena_.size(); ++i) units.push_back(arena_.at(i));
  return units;
}

// With top-left tile (10, 5) and a 4×3 type: (320 + 64, 160 + 48) = (384, 208).
Position SimGame::footprintCentre(TilePosition tile, UnitType type) {
  return {tile.x * 32 + type.tileWidth() * 16, tile.y * 32 + type.tileHeight() * 16};
}

// --- Test interface ------------------------------------------------------------------------------

SimUnit* SimGame::spawn(SimPlayer* owner, UnitType type, TilePosition tile) {
  // A non-building is centred on its tile: tile (10, 5) gives (336, 176).
  return spawnAt(owner, type, type.isBuilding() ? footprintCentre(tile, type)
                                                : Position(tile.x * 32 + 16, tile.y * 32 + 16));
}

SimUnit* SimGame::spawnAt(SimPlayer* owner, UnitType type, Position centre, SimUnit* container) {
  // The null view makes the work see every living unit, whoever owns it; the previous view returns
  // when the function exits.
  ViewAs world(*this, nullptr);
  SimUnit* unit = makeUnit(owner, type, centre, container);
  // Before start() nothing is queued: the modules learn of such units in other ways.
  if (unit && started_) queueEvent(EventKind::Create, unit);
  if (unit) changedBetweenFrames();
  return unit;
}

void SimGame::kill(Unit* u) {
  SimUnit* unit = simUnit(u);
  if (!unit || !unit->alive) return;
  ViewAs world(*this, nullptr);
  // Only buildings of non-neutral players can make their owner lose; the check itself comes later.
  if (unit->type.isBuilding() && !unit->owner->neutral) defeatCandidates_.insert(unit->owner);
  // A refinery is not destroyed: it stays alive and keeps its Unit*, with its workers ejected and
  // its construction state cleared.
  if (unit->type.isRefinery()) {
    // The geyser stays: the refinery turns back into it.
    harvesting_.eject(*unit);
    construction_.unitLost(*unit);
    construction_.refineryLost(*unit);
    unit->damageFraction256 = 0;
    changedBetweenFrames();
    return;
  }
  harvesting_.stop(*unit);
  production_.unitLost(*unit);
  research_.unitLost(*unit);
  construction_.unitLost(*unit);
  // Queued while the unit is still alive and in the world, so the event goes to the players that
  // see it die.
  queueEvent(EventKind::Destroy, unit);
  leaveWorld(unit);
  unit->alive = false;
  unit->moving = false;
  unit->foe = nullptr;
  staticMinerals_.erase(unit);
  staticGeysers_.erase(unit);
  // The unit is no longer alive, so its footprint is freed and its walk tiles become passable.
  updateFootprint(*unit);
  if (affectsPower(*unit)) construction_.refreshPower();
  // Last, so that their callbacks follow this one: an unfinished add-on and a Hatchery's larvae
  // die with it, a finished add-on comes off.
  addons_.unitLost(*unit);
  larvae_.unitLost(*unit);
  changedBetweenFrames();
}

void SimGame::hide(Unit* u) {
  SimUnit* unit = simUnit(u);
  if (!unit || !unit->alive || unit->forcedHidden) return;
  unit->forcedHidden = true;
  changedBetweenFrames();
}

void SimGame::show(Unit* u) {
  SimUnit* unit = simUnit(u);
  if (!unit || !unit->alive || !unit->forcedHidden) return;
  unit->forcedHidden = false;
  changedBetweenFrames();
}

void SimGame::setOwner(Unit* u, SimPlayer* owner) {
  SimUnit* unit = simUnit(u);
  if (!unit || !owner || unit->owner == owner) return;
  ViewAs world(*this, nullptr);
  // A dead unit changes owner without being re-filed in any owner's set.
  bool present = unit->alive;
  if (present) leaveWorld(unit);
  unit->owner = owner;
  // The new owner sees it at once; the others as before, until the sight is brought up to date.
  unit->seenBy |= vision_.seersOf(*unit);
  if (present) enterWorld(unit);
  if (affectsPower(*unit)) construction_.refreshPower();
  // Queued after the change, so the new owner, who now sees the unit, hears of it too.
  queueEvent(EventKind::Renegade, unit);
  changedBetweenFrames();
}

void SimGame::setType(Unit* u, UnitType type) {
  SimUnit* unit = simUnit(u);
  if (!unit || unit->type == type) return;
  ViewAs world(*this, nullptr);
  // Checked both before and after, so a Pylon turning into a type that does not affect power still
  // reassigns power.
  bool powerBefore = affectsPower(*unit);
  unit->type = type;
  tileUnitsStale_ = true;
  updateFootprint(*unit);
  if (powerBefore || affectsPower(*unit)) construction_.refreshPower();
  queueEvent(EventKind::Morph, unit);
  changedBetweenFrames();
}

void SimGame::setPosition(Unit* u, Position centre) {
  SimUnit* unit = simUnit(u);
  if (!unit) return;
  ViewAs world(*this, nullptr);
  unit->x = centre.x;
  unit->y = centre.y;
  unit->plan.version = 0;
  // A moved unit may stand on other tiles, so the tile index must be rebuilt before the next tile
  // query.
  tileUnitsStale_ = true;
  updateFootprint(*unit);
  if (affectsPower(*unit)) construction_.refreshPower();
  changedBetweenFrames();
}

// --- Players ---------------------------------------------------------------------------------------

// Self is the viewer (the bot's player in the view of all).
Player* SimGame::self() const {
  // A replay has neither self nor enemy. Under a null view, self is still the bot's player.
  if (options_.replay) return nullptr;
  return viewer_ ? viewer_ : selfPlayer();
}
Player* SimGame::enemy() const {
  if (options_.replay) return nullptr;
  // The other of the two playing seats: while the enemy is the viewer, enemy() is the bot's
  // player.
  return self() == selfPlayer() ? enemyPlayer() : selfPlayer();
}

const std::set<Unit*>& SimGame::getAllUnits() const {
  // With no viewer this is every living unit; otherwise only the units Vision shows to that
  // viewer.
  return viewer_ ? vision_.shownTo(viewer_->id) : allUnits_;
}

// --- Map queries ------------------------------------------------------------------------------------

const std::set<Unit*>& SimGame::getUnitsOnTile(int tileX, int tileY) const {
  const std::set<Unit*>& all = unitsOnTile(tileX, tileY);
  if (!viewer_) return all;
  // The tile index lets Vision filter this tile's set for the viewer.
  return vision_.shownAmong(viewer_->id, std::size_t(tileY) * map_.width + tileX, all);
}

const std::set<Unit*>& SimGame::unitsOnTile(int tileX, int tileY) const {
  static const std::set<Unit*> kNone;
  // Out-of-map tiles get a shared empty set, not an error.
  if (tileX < 0 || tileY < 0 || tileX >= map_.width || tileY >= map_.height) return kNone;
  refileUnits();
  return tileUnits_[std::size_t(tileY) * map_.width + tileX];
}

// Const but rebuilds the mutable index on demand. A unit's rectangle is compared with the one it
// was last filed under, and only units that changed are erased and reinserted.
void SimGame::refileUnits() const {
  if (tileUnitsStale_) {
    // Refile only the units whose tiles changed. Units inside another unit stand on no tile.
    filedTiles_.resize(arena_.size());
    for (std::size_t i = 0; i < arena_.size(); ++i) {
      SimUnit* unit = arena_.at(i);
      WalkRect tiles;
      // The pixel box in tiles, clamped to the map: left 40, right 70, top 100, bottom 130 gives
      // tiles x 1..2, y 3..4. Dead and contained units stand on no tile.
      if (unit->alive && !unit->container)
        tiles = {std::max(0, unit->left() / 32), std::max(0, unit->top() / 32),
                 std::min(map_.width - 1, unit->right() / 32),
                 std::min(map_.height - 1, unit->bottom() / 32)};
      WalkRect& filed = filedTiles_[i];
      if (tiles == filed) continue;
      for (int y = filed.y0; y <= filed.y1; ++y)
        for (int x = filed.x0; x <= filed.x1; ++x)
          tileUnits_[std::size_t(y) * map_.width + x].erase(unit);
      for (int y = tiles.y0; y <= tiles.y1; ++y)
        for (int x = tiles.x0; x <= tiles.x1; ++x)
          tileUnits_[std::size_t(y) * map_.width + x].insert(unit);
      filed = tiles;
    }
    tileUnitsStale_ = false;
    // Vision is told the tile contents changed, once per rebuild.
    vision_.tilesChanged();
  }
}

bool SimGame::hasCreep(int tileX, int tileY) const { return creep_.has(tileX, tileY); }

bool SimGame::isVisible(int tileX, int tileY) const {
  // With no viewer every tile on the map counts as visible; only the bounds are checked.
  if (!viewer_) return tileX >= 0 && tileY >= 0 && tileX < map_.width && tileY < map_.height;
  return vision_.isVisible(viewer_->id, tileX, tileY);
}

bool SimGame::isExplored(int tileX, int tileY) const {
  // As for isVisible: with no viewer, any in-bounds tile counts as explored.
  if (!viewer_) return tileX >= 0 && tileY >= 0 && tileX < map_.width && tileY < map_.height;
  return vision_.isExplored(viewer_->id, tileX, tileY);
}

}  // namespace Sim
