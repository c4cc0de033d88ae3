#include "sim/SimGame.h"

#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>

namespace Sim {

using namespace BWAPI;

namespace {

constexpr int kStartingMinerals = 50;
constexpr int kStartingWorkers = 4;
constexpr int kStartingLarvae = 3;
// Clear tiles a resource depot keeps from minerals and geysers.
constexpr int kDepotResourceGap = 3;
// Pixels between a following unit's box and its target's at which it stops closing in.
constexpr int kFollowRangePx = 32;
// Room made at the start for one frame's drawing calls.
constexpr std::size_t kDrawingsReserved = 4096;

Position footprintCentre(TilePosition tile, UnitType type) {
  return {tile.x * 32 + type.tileWidth() * 16, tile.y * 32 + type.tileHeight() * 16};
}

bool rectanglesOverlap(int l1, int t1, int r1, int b1, int l2, int t2, int r2, int b2) {
  return l1 <= r2 && l2 <= r1 && t1 <= b2 && t2 <= b1;
}

bool isZergHive(UnitType type) { return Larvae::isHatcheryKind(type); }

// Whether a unit of the type serves as the kind: a Lair or Hive as a Hatchery, a Hive as a
// Lair, a Greater Spire as a Spire.
bool servesAs(UnitType type, UnitType kind) {
  if (type == kind) return true;
  if (kind == UnitTypes::Zerg_Hatchery)
    return type == UnitTypes::Zerg_Lair || type == UnitTypes::Zerg_Hive;
  if (kind == UnitTypes::Zerg_Lair) return type == UnitTypes::Zerg_Hive;
  if (kind == UnitTypes::Zerg_Spire) return type == UnitTypes::Zerg_Greater_Spire;
  return false;
}

// The player's units that serve as the kind: completed ones, and buildings morphing into the
// next kind as what they were (a Hatchery becoming a Lair still counts as a Hatchery).
int completedOfKind(const Player* player, UnitType kind) {
  int count = 0;
  for (Unit* u : player->getUnits()) {
    auto* unit = static_cast<const SimUnit*>(u);
    if (unit->completed)
      count += servesAs(unit->type, kind);
    else if (unit->morphFromBuilding)
      count += servesAs(unit->type.whatBuilds().first, kind);
  }
  return count;
}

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
  if (options_.latency < 1) options_.latency = 1;
  players_[0].emplace(*this, 0, "Orvandel", options_.selfRace, false);
  players_[1].emplace(*this, 1, "Opponent", options_.enemyRace, false);
  players_[2].emplace(*this, 2, "Neutral", Races::None, true);
  for (std::size_t seat = 0; seat < players_.size(); ++seat) playerSet_.insert(player(seat));
  for (TilePosition start : map_.startLocations) startLocations_.insert(start);
  tileUnits_.resize(std::size_t(map_.width) * map_.height);

  for (const MapResource& resource : map_.resources) {
    SimUnit* unit = makeUnit(neutralPlayer(), resource.type, footprintCentre(resource.tile, resource.type));
    unit->resources = unit->initialResources = resource.amount;
    (resource.type == UnitTypes::Resource_Mineral_Field ? staticMinerals_ : staticGeysers_)
        .insert(unit);
  }

  // Two distinct start locations, chosen by the seed unless given.
  std::vector<int> starts(map_.startLocations.size());
  for (std::size_t i = 0; i < starts.size(); ++i) starts[i] = int(i);
  std::mt19937 random(options_.seed);
  std::shuffle(starts.begin(), starts.end(), random);
  auto pick = [&](int wanted, int other) {
    if (wanted >= 0 && wanted < int(starts.size())) return wanted;
    for (int s : starts)
      if (s != other) return s;
    return -1;
  };
  int selfStart = pick(options_.selfStart, -1);
  int enemyStart = pick(options_.enemyStart, selfStart);
  if (selfStart >= 0) selfPlayer()->startLocation = map_.startLocations[selfStart];
  if (enemyStart >= 0 && enemyStart != selfStart)
    enemyPlayer()->startLocation = map_.startLocations[enemyStart];

  for (SimPlayer* player : {selfPlayer(), enemyPlayer()}) {
    player->mineralCount = kStartingMinerals;
    if (options_.startingUnits) placeStartingUnits(player);
  }
  refreshVision(false);
  // Between frames the game answers as the bot sees it.
  viewer_ = options_.replay ? nullptr : selfPlayer();
}

SimGame::~SimGame() {
  for (Seat& seat : seats_) seat.module.reset();
  if (!previousDirectory_.empty() && chdir(previousDirectory_.c_str()) != 0) {
    // The old directory is gone; nothing sensible is left to do.
  }
}

void SimGame::placeStartingUnits(SimPlayer* player) {
  TilePosition start = player->startLocation;
  if (start == TilePositions::None) return;
  Race race = player->race;
  UnitType depotType = race.getCenter();
  if (depotType == UnitTypes::None || depotType == UnitTypes::Unknown) return;
  SimUnit* depot = makeUnit(player, depotType, footprintCentre(start, depotType));

  // Workers stand by the depot's edge that faces the nearest minerals.
  Position centre = depot->getPosition();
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
  if (length < 1.0) dirX = 0.0, dirY = 1.0, length = 1.0;
  dirX /= length, dirY /= length;
  // Just outside the depot's box along that direction, then spread sideways.
  double reach = std::max(depotType.tileWidth(), depotType.tileHeight()) * 16 + 16;
  UnitType worker = race.getWorker();
  for (int i = 0; i < kStartingWorkers; ++i) {
    double side = (i - (kStartingWorkers - 1) / 2.0) * 24;
    Position at(int(centre.x + dirX * reach - dirY * side), int(centre.y + dirY * reach + dirX * side));
    makeUnit(player, worker, at);
  }
  if (race == Races::Zerg) {
    makeUnit(player, UnitTypes::Zerg_Overlord,
             Position(int(centre.x - dirX * reach), int(centre.y - dirY * reach)));
    for (int i = 0; i < kStartingLarvae; ++i) larvae_.spawn(*depot);
    depot->remainingTrainFrames = Larvae::kSpawnFrames;
  }
}

SimUnit* SimGame::makeUnit(SimPlayer* owner, UnitType type, Position centre, SimUnit* container) {
  SimUnit* unit = arena_.create(*this, int(arena_.size()), owner, type, centre);
  if (!unit) return nullptr;
  unit->container = container;
  unit->seenBy = vision_.seersOf(*unit);
  Vision::noteSightings(*unit);
  enterWorld(unit);
  updateFootprint(*unit);
  if (affectsPower(*unit)) construction_.refreshPower();
  return unit;
}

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

bool SimGame::affectsPower(const SimUnit& unit) const {
  return unit.type == UnitTypes::Protoss_Pylon || unit.type.requiresPower();
}

void SimGame::enterWorld(SimUnit* unit) {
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

void SimGame::refreshVision(bool raiseEvents) {
  for (const Vision::Turn& turn : vision_.update(arena_)) {
    if (!raiseEvents) continue;
    for (int v = 0; v < Vision::kViewers; ++v) {
      if (turn.lost & Vision::bit(v)) seats_[v].events.push_back({EventKind::Hide, turn.unit});
      if (turn.gained & Vision::bit(v)) seats_[v].events.push_back({EventKind::Show, turn.unit});
    }
  }
}

void SimGame::changedBetweenFrames() {
  if (!inWorldStep_) refreshVision(started_);
}

std::vector<SimUnit*> SimGame::everyUnit() const {
  std::vector<SimUnit*> units;
  units.reserve(arena_.size());
  for (std::size_t i = 0; i < arena_.size(); ++i) units.push_back(arena_.at(i));
  return units;
}

// --- Test interface ------------------------------------------------------------------------------

SimUnit* SimGame::spawn(SimPlayer* owner, UnitType type, TilePosition tile) {
  return spawnAt(owner, type, type.isBuilding() ? footprintCentre(tile, type)
                                                : Position(tile.x * 32 + 16, tile.y * 32 + 16));
}

SimUnit* SimGame::spawnAt(SimPlayer* owner, UnitType type, Position centre, SimUnit* container) {
  ViewAs world(*this, nullptr);
  SimUnit* unit = makeUnit(owner, type, centre, container);
  if (unit && started_) queueEvent(EventKind::Create, unit);
  if (unit) changedBetweenFrames();
  return unit;
}

void SimGame::kill(Unit* u) {
  SimUnit* unit = simUnit(u);
  if (!unit || !unit->alive) return;
  ViewAs world(*this, nullptr);
  if (unit->type.isBuilding() && !unit->owner->neutral) defeatCandidates_.insert(unit->owner);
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
  queueEvent(EventKind::Destroy, unit);
  leaveWorld(unit);
  unit->alive = false;
  unit->moving = false;
  unit->foe = nullptr;
  staticMinerals_.erase(unit);
  staticGeysers_.erase(unit);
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
  bool present = unit->alive;
  if (present) leaveWorld(unit);
  unit->owner = owner;
  // The new owner sees it at once; the others as before, until the sight is brought up to date.
  unit->seenBy |= vision_.seersOf(*unit);
  if (present) enterWorld(unit);
  if (affectsPower(*unit)) construction_.refreshPower();
  queueEvent(EventKind::Renegade, unit);
  changedBetweenFrames();
}

void SimGame::setType(Unit* u, UnitType type) {
  SimUnit* unit = simUnit(u);
  if (!unit || unit->type == type) return;
  ViewAs world(*this, nullptr);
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
  tileUnitsStale_ = true;
  updateFootprint(*unit);
  if (affectsPower(*unit)) construction_.refreshPower();
  changedBetweenFrames();
}

void SimGame::queueEvent(EventKind kind, SimUnit* unit) {
  for (int v = 0; v < Vision::kViewers; ++v)
    if (unit->seenBy & Vision::bit(v)) seats_[v].events.push_back({kind, unit});
}

// --- The frame loop ------------------------------------------------------------------------------

void SimGame::setModule(AIModule* module) { seats_[0].module.reset(module); }
void SimGame::setEnemyModule(AIModule* module) { seats_[1].module.reset(module); }

template <class Callback>
void SimGame::callModule(int seat, Callback&& callback) {
  AIModule* module = seats_[seat].module.get();
  if (!module) return;
  ViewAs view(*this, options_.replay ? nullptr : player(std::size_t(seat)));
  auto begin = std::chrono::steady_clock::now();
  inModule_ = true;
  callback(*module);
  inModule_ = false;
  if (seat == 0)
    frameSeconds_ +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

void SimGame::beginFrameTiming() { frameSeconds_ = 0.0; }
void SimGame::endFrameTiming() { frameClock_.record(frameSeconds_); }

void SimGame::keepBooks() {
  commands_.makeRoom();
  texts_.makeRoom();
  refileUnits();
}

void SimGame::countIdleUnits() {
  for (Unit* unit : selfPlayer()->units) {
    const UnitType type = unit->getType();
    if (type.isBuilding() || !unit->isCompleted()) continue;
    if (type.isWorker()) {
      ++workerFrames_;
      idleWorkerFrames_ += unit->isIdle();
    } else {
      ++armyFrames_;
      idleArmyFrames_ += unit->isIdle();
    }
  }
}

double SimGame::idleWorkerShare() const {
  return workerFrames_ > 0 ? double(idleWorkerFrames_) / double(workerFrames_) : 0.0;
}

double SimGame::idleArmyShare() const {
  return armyFrames_ > 0 ? double(idleArmyFrames_) / double(armyFrames_) : 0.0;
}

void SimGame::start() {
  if (started_) return;
  if (!options_.workDir.empty()) {
    std::filesystem::create_directories(options_.workDir);
    previousDirectory_ = std::filesystem::current_path().string();
    std::filesystem::current_path(options_.workDir);
  }
  std::filesystem::create_directories("bwapi-data/logs");
  std::filesystem::create_directories("bwapi-data/ZEMT");

  started_ = true;
  frame_ = 0;
  drawings_.clear();
  drawings_.reserve(kDrawingsReserved);
  std::srand(options_.seed);
  keepBooks();
  beginFrameTiming();
  callModule(0, [](AIModule& m) { m.onStart(); });
  callModule(0, [](AIModule& m) { m.onFrame(); });
  endFrameTiming();
  callModule(1, [](AIModule& m) { m.onStart(); });
  callModule(1, [](AIModule& m) { m.onFrame(); });
}

void SimGame::step(int frames) {
  if (!started_) start();
  for (int i = 0; i < frames && !ended_; ++i) {
    ++frame_;
    drawings_.clear();
    {
      ViewAs world(*this, nullptr);
      inWorldStep_ = true;
      applyCommands();
      advance();
      inWorldStep_ = false;
      refreshVision();
      countIdleUnits();
    }
    keepBooks();
    beginFrameTiming();
    playSeat(0);
    endFrameTiming();
    playSeat(1);
    checkDefeat();
  }
}

void SimGame::playSeat(int seat) {
  deliverEvents(seat);
  callModule(seat, [](AIModule& m) { m.onFrame(); });
}

void SimGame::end() {
  if (!started_ || ended_) return;
  finish(nullptr);
}

// A player whose last building died this frame has lost; both at once is a draw.
void SimGame::checkDefeat() {
  if (defeatCandidates_.empty()) return;
  std::set<SimPlayer*> defeated;
  for (SimPlayer* player : defeatCandidates_) {
    bool hasBuilding = std::any_of(player->units.begin(), player->units.end(), [](Unit* u) {
      return static_cast<SimUnit*>(u)->type.isBuilding();
    });
    if (!hasBuilding) defeated.insert(player);
  }
  defeatCandidates_.clear();
  if (defeated.empty()) return;
  SimPlayer* winner = nullptr;
  if (defeated.size() == 1)
    winner = *defeated.begin() == selfPlayer() ? enemyPlayer() : selfPlayer();
  finish(winner);
}

void SimGame::finish(SimPlayer* winner) {
  ended_ = true;
  winner_ = winner;
  endFrame_ = frame_;
  for (int seat = 0; seat < Vision::kViewers; ++seat) {
    bool isWinner = !options_.replay && winner && winner == player(std::size_t(seat));
    callModule(seat, [isWinner](AIModule& m) { m.onEnd(isWinner); });
  }
}

void SimGame::typeText(const std::string& text) {
  texts_.add({frame_, TextKind::Typed, text});
  callModule(0, [&text](AIModule& m) { m.onSendText(text); });
}

void SimGame::deliverEvents(int seat) {
  std::deque<Event>& events = seats_[seat].events;
  while (!events.empty()) {
    Event event = events.front();
    events.pop_front();
    Unit* unit = event.unit;
    callModule(seat, [&event, unit](AIModule& m) {
      switch (event.kind) {
        case EventKind::Create: m.onUnitCreate(unit); break;
        case EventKind::Destroy: m.onUnitDestroy(unit); break;
        case EventKind::Morph: m.onUnitMorph(unit); break;
        case EventKind::Show: m.onUnitShow(unit); break;
        case EventKind::Hide: m.onUnitHide(unit); break;
        case EventKind::Renegade: m.onUnitRenegade(unit); break;
      }
    });
  }
}

void SimGame::advance() {
  combat_.beginFrame(arena_, frame_);
  crowd_.beginFrame(arena_);
  // Units made during the frame (products, buildings) start working in the next one.
  std::size_t count = arena_.size();
  for (std::size_t i = 0; i < count; ++i) {
    SimUnit& unit = *arena_.at(i);
    if (!unit.alive) continue;
    combat_.tick(unit);
    spells_.tick(unit, frame_);
    if (unit.stasisFrames > 0) continue;  // frozen
    if (unit.morphing)
      morphing_.advance(unit);
    else if (!unit.completed && unit.type.isBuilding())
      construction_.advanceBuilding(unit);
    if (isZergHive(unit.type)) larvae_.advance(unit);
    if (!unit.trainingQueue.empty()) production_.advance(unit);
    if (unit.currentTech != TechTypes::None || unit.currentUpgrade != UpgradeTypes::None)
      research_.advance(unit);
    if (unit.alive) runOrder(unit);
  }
  spells_.advance(frame_);
  tileUnitsStale_ = true;
}

void SimGame::runOrder(SimUnit& unit) {
  auto* target = static_cast<SimUnit*>(unit.target);
  switch (unit.order.getID()) {
    case OrderIds::AttackMove:
      if (combat_.fightOnTheWay(unit)) return;
      [[fallthrough]];
    case OrderIds::Move:
      if (motion_.toPoint(unit, unit.targetPosition) != Travel::Moving) unit.becomeIdle();
      return;
    case OrderIds::Patrol: {
      if (combat_.fightOnTheWay(unit)) return;
      Travel travel = motion_.toPoint(unit, unit.targetPosition);
      if (travel == Travel::Stuck) unit.becomeIdle();
      if (travel == Travel::Arrived) std::swap(unit.targetPosition, unit.patrolOrigin);
      return;
    }
    case OrderIds::Follow: {
      if (!target || !target->alive || !(target->seenBy & Vision::bit(unit.owner->id))) {
        unit.becomeIdle();
        return;
      }
      unit.targetPosition = Position(int(target->x), int(target->y));
      if (motion_.toUnit(unit, *target, kFollowRangePx) == Travel::Stuck) unit.becomeIdle();
      return;
    }
    case OrderIds::AttackUnit:
      combat_.attackUnit(unit);
      return;
    case OrderIds::PlayerGuard:
    case OrderIds::HoldPosition:
    case OrderIds::Nothing:
      combat_.guard(unit);
      return;
    case OrderIds::Sieging:
    case OrderIds::Unsieging:
      siegeMode_.advance(unit);
      return;
    case OrderIds::CastPsionicStorm:
    case OrderIds::CastStasisField:
      spells_.advanceCaster(unit, frame_);
      return;
    case OrderIds::PlaceBuilding:
      construction_.advanceBuilder(unit);
      return;
    case OrderIds::ConstructingBuilding:
      construction_.advanceConstructor(unit);
      return;
    case OrderIds::BuildingLiftOff:
    case OrderIds::BuildingLand:
      flight_.advance(unit);
      return;
    case OrderIds::MoveToMinerals:
    case OrderIds::WaitForMinerals:
    case OrderIds::MiningMinerals:
    case OrderIds::ReturnMinerals:
    case OrderIds::MoveToGas:
    case OrderIds::WaitForGas:
    case OrderIds::HarvestGas:
    case OrderIds::ReturnGas:
      harvesting_.advance(unit);
      return;
    case OrderIds::ArchonWarp:
    case OrderIds::DarkArchonMeld:
    case OrderIds::WarpingArchon:
    case OrderIds::WarpingDarkArchon:
      merging_.advance(unit);
      return;
    default:
      unit.moving = false;
      return;
  }
}

// --- Players ---------------------------------------------------------------------------------------

// Self is the viewer (the bot's player in the view of all).
Player* SimGame::self() const {
  if (options_.replay) return nullptr;
  return viewer_ ? viewer_ : selfPlayer();
}
Player* SimGame::enemy() const {
  if (options_.replay) return nullptr;
  return self() == selfPlayer() ? enemyPlayer() : selfPlayer();
}

const std::set<Unit*>& SimGame::getAllUnits() const {
  return viewer_ ? vision_.shownTo(viewer_->id) : allUnits_;
}

// --- Map queries ------------------------------------------------------------------------------------

const std::set<Unit*>& SimGame::getUnitsOnTile(int tileX, int tileY) const {
  const std::set<Unit*>& all = unitsOnTile(tileX, tileY);
  if (!viewer_) return all;
  return vision_.shownAmong(viewer_->id, std::size_t(tileY) * map_.width + tileX, all);
}

const std::set<Unit*>& SimGame::unitsOnTile(int tileX, int tileY) const {
  static const std::set<Unit*> kNone;
  if (tileX < 0 || tileY < 0 || tileX >= map_.width || tileY >= map_.height) return kNone;
  refileUnits();
  return tileUnits_[std::size_t(tileY) * map_.width + tileX];
}

void SimGame::refileUnits() const {
  if (tileUnitsStale_) {
    // Refile only the units whose tiles changed. Units inside another unit stand on no tile.
    filedTiles_.resize(arena_.size());
    for (std::size_t i = 0; i < arena_.size(); ++i) {
      SimUnit* unit = arena_.at(i);
      WalkRect tiles;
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
    vision_.tilesChanged();
  }
}

bool SimGame::hasCreep(int tileX, int tileY) const { return creep_.has(tileX, tileY); }

bool SimGame::isVisible(int tileX, int tileY) const {
  if (!viewer_) return tileX >= 0 && tileY >= 0 && tileX < map_.width && tileY < map_.height;
  return vision_.isVisible(viewer_->id, tileX, tileY);
}

bool SimGame::isExplored(int tileX, int tileY) const {
  if (!viewer_) return tileX >= 0 && tileY >= 0 && tileX < map_.width && tileY < map_.height;
  return vision_.isExplored(viewer_->id, tileX, tileY);
}

// --- Tests -------------------------------------------------------------------------------------

bool SimGame::canBuildHere(const Unit* builder, TilePosition tile, UnitType type) const {
  if (!type.isBuilding() || tile == TilePositions::None || tile == TilePositions::Unknown)
    return false;
  int w = type.tileWidth(), h = type.tileHeight();
  if (tile.x < 0 || tile.y < 0 || tile.x + w > map_.width || tile.y + h > map_.height)
    return false;
  const Player* owner = builder ? builder->getPlayer() : self();

  // A refinery goes exactly on a free geyser; everything else on buildable ground.
  if (type.isRefinery()) {
    return std::any_of(staticGeysers_.begin(), staticGeysers_.end(), [&](Unit* geyser) {
      return geyser->exists() && geyser->getTilePosition() == tile &&
             geyser->getType() == UnitTypes::Resource_Vespene_Geyser;
    });
  }
  // Only Zerg buildings stand on creep.
  bool zerg = type.getRace() == Races::Zerg;
  for (int x = tile.x; x < tile.x + w; ++x)
    for (int y = tile.y; y < tile.y + h; ++y)
      if (!map_.isBuildable(x, y) || (!zerg && creep_.has(x, y))) return false;

  // Buildings, resources and ground units in the way (the builder excepted).
  int left = tile.x * 32, top = tile.y * 32, right = left + w * 32 - 1, bottom = top + h * 32 - 1;
  for (int x = tile.x; x < tile.x + w; ++x) {
    for (int y = tile.y; y < tile.y + h; ++y) {
      for (Unit* u : unitsOnTile(x, y)) {
        auto* unit = static_cast<SimUnit*>(u);
        if (unit == builder || unit->lifted || unit->type.isFlyer()) continue;
        // Judged as the viewer sees the game: a unit out of its sight is not in the way.
        if (viewer_ && !(unit->seenBy & Vision::bit(viewer_->id))) continue;
        if (rectanglesOverlap(left, top, right, bottom, unit->left(), unit->top(), unit->right(),
                              unit->bottom()))
          return false;
      }
    }
  }

  if (type.isResourceDepot()) {
    int gap = kDepotResourceGap * 32;
    for (Unit* resource : allUnits_) {
      if (!resource->getType().isResourceContainer()) continue;
      auto* r = static_cast<SimUnit*>(resource);
      if (rectanglesOverlap(left - gap, top - gap, right + gap, bottom + gap, r->left(), r->top(),
                            r->right(), r->bottom()))
        return false;
    }
  }

  if (type.requiresPower() && !construction_.isPowered(owner, footprintCentre(tile, type)))
    return false;

  if (type.requiresCreep()) {
    for (int x = tile.x; x < tile.x + w; ++x)
      for (int y = tile.y; y < tile.y + h; ++y)
        if (!hasCreep(x, y)) return false;
  }
  return true;
}

bool SimGame::canMake(const Unit* builder, UnitType type) const {
  const Player* player = builder ? builder->getPlayer() : self();
  if (!player || player->isNeutral() || type == UnitTypes::None || type == UnitTypes::Unknown)
    return false;
  auto [producerType, producerCount] = type.whatBuilds();
  if (producerType == UnitTypes::None) return false;
  if (player->minerals() < type.mineralPrice() || player->gas() < type.gasPrice()) return false;
  int supply = Morphing::supplyNeeded(type);
  if (supply > 0 && player->supplyTotal() - player->supplyUsed() < supply) return false;

  if (builder) {
    // A Hatchery makes what its larvae make.
    if (producerType == UnitTypes::Zerg_Larva && isZergHive(builder->getType())) {
      std::set<Unit*> larvae = builder->getLarva();
      return builder->exists() && std::any_of(larvae.begin(), larvae.end(), [&](Unit* larva) {
               return canMake(larva, type);
             });
    }
    if (!builder->exists() || builder->getType() != producerType) return false;
    if (!builder->isCompleted() && producerType != UnitTypes::Zerg_Larva) return false;
    // A building busy with its add-on makes nothing else.
    if (builder->getType().isBuilding() && builder->isConstructing()) return false;
    if (type.isAddon() && builder->getAddon()) return false;
    if (builder->isUnpowered() || (builder->isLifted() && !type.isAddon())) return false;
    // A type that needs an add-on of its producer needs it finished on this producer.
    for (auto [required, count] : type.requiredUnits()) {
      if (!required.isAddon() || required.whatBuilds().first != producerType) continue;
      const Unit* addon = builder->getAddon();
      if (!addon || addon->getType() != required || !addon->isCompleted()) return false;
    }
    auto* producer = static_cast<const SimUnit*>(builder);
    if (Production::isAmmunition(type) &&
        Production::ammunition(*producer) >= Production::ammunitionCapacity(*producer))
      return false;
  } else if (player->completedUnitCount(producerType) < producerCount) {
    return false;
  }

  for (auto [required, count] : type.requiredUnits())
    if (required != producerType && completedOfKind(player, required) < count) return false;
  TechType tech = type.requiredTech();
  if (tech != TechTypes::None && !player->hasResearched(tech)) return false;
  return true;
}

bool SimGame::canResearch(const Unit* unit, TechType tech) const {
  const Player* player = unit ? unit->getPlayer() : self();
  if (!player || player->isNeutral() || !tech.needsResearch()) return false;
  if (player->hasResearched(tech) || player->isResearching(tech)) return false;
  if (player->minerals() < tech.mineralPrice() || player->gas() < tech.gasPrice()) return false;
  if (tech.requiredUnit() != UnitTypes::None && completedOfKind(player, tech.requiredUnit()) == 0)
    return false;
  UnitType researcher = tech.whatResearches();
  if (unit) {
    bool typeFits = unit->getType() == researcher ||
                    (isZergHive(researcher) && isZergHive(unit->getType()));
    if (!unit->exists() || !typeFits || !unit->isCompleted() || unit->isResearching() ||
        unit->isUpgrading() || unit->isTraining() || unit->isUnpowered() || unit->isLifted() ||
        unit->isConstructing())
      return false;
  } else if (completedOfKind(player, researcher) == 0) {
    return false;
  }
  return true;
}

bool SimGame::canUpgrade(const Unit* unit, UpgradeType upgrade) const {
  const Player* player = unit ? unit->getPlayer() : self();
  if (!player || player->isNeutral() || upgrade == UpgradeTypes::None ||
      upgrade == UpgradeTypes::Unknown)
    return false;
  int next = player->getUpgradeLevel(upgrade) + 1;
  if (next > upgrade.maxRepeats() || player->isUpgrading(upgrade)) return false;
  if (player->minerals() < Research::mineralPrice(upgrade, next) ||
      player->gas() < Research::gasPrice(upgrade, next))
    return false;
  UnitType required = upgrade.whatsRequired(next);
  if (required != UnitTypes::None && completedOfKind(player, required) == 0) return false;
  UnitType upgrader = upgrade.whatUpgrades();
  if (unit) {
    bool typeFits = unit->getType() == upgrader ||
                    (isZergHive(upgrader) && isZergHive(unit->getType())) ||
                    (upgrader == UnitTypes::Zerg_Spire &&
                     unit->getType() == UnitTypes::Zerg_Greater_Spire);
    if (!unit->exists() || !typeFits || !unit->isCompleted() || unit->isResearching() ||
        unit->isUpgrading() || unit->isTraining() || unit->isUnpowered() || unit->isLifted() ||
        unit->isConstructing())
      return false;
  } else if (completedOfKind(player, upgrader) == 0) {
    return false;
  }
  return true;
}

// --- Text and drawing ------------------------------------------------------------------------------

void SimGame::showText(const std::string& text) { texts_.add({frame_, TextKind::Printf, text}); }

void SimGame::sendTextToAll(const std::string& text) {
  texts_.add({frame_, TextKind::SendText, text});
}

void SimGame::drawFormattedText(CoordinateType ctype, int x, int y, const std::string& text) {
  DrawRecord& record = drawings_.emplace_back();
  record.shape = ShapeKind::Text;
  record.coordinates = ctype;
  record.x1 = x, record.y1 = y;
  record.text = text;
}

void SimGame::drawBox(CoordinateType ctype, int left, int top, int right, int bottom, Color color,
                      bool isSolid) {
  DrawRecord& record = drawings_.emplace_back();
  record.shape = ShapeKind::Box;
  record.coordinates = ctype;
  record.x1 = left, record.y1 = top, record.x2 = right, record.y2 = bottom;
  record.color = color;
  record.solid = isSolid;
}

void SimGame::drawCircle(CoordinateType ctype, int x, int y, int radius, Color color, bool isSolid) {
  DrawRecord& record = drawings_.emplace_back();
  record.shape = ShapeKind::Circle;
  record.coordinates = ctype;
  record.x1 = x, record.y1 = y;
  record.radius = radius;
  record.color = color;
  record.solid = isSolid;
}

void SimGame::drawLine(CoordinateType ctype, int x1, int y1, int x2, int y2, Color color) {
  DrawRecord& record = drawings_.emplace_back();
  record.shape = ShapeKind::Line;
  record.coordinates = ctype;
  record.x1 = x1, record.y1 = y1, record.x2 = x2, record.y2 = y2;
  record.color = color;
}

}  // namespace Sim

// --- Commands --------------------------------------------------------------------------------------

namespace Sim {

const char* commandName(CommandKind kind) {
  switch (kind) {
    case CommandKind::AttackPosition: return "attackPosition";
    case CommandKind::AttackUnit: return "attackUnit";
    case CommandKind::RightClickPosition: return "rightClickPosition";
    case CommandKind::RightClickUnit: return "rightClickUnit";
    case CommandKind::Train: return "train";
    case CommandKind::Build: return "build";
    case CommandKind::BuildAddon: return "buildAddon";
    case CommandKind::Research: return "research";
    case CommandKind::Upgrade: return "upgrade";
    case CommandKind::Stop: return "stop";
    case CommandKind::HoldPosition: return "holdPosition";
    case CommandKind::Patrol: return "patrol";
    case CommandKind::Follow: return "follow";
    case CommandKind::Morph: return "morph";
    case CommandKind::Lift: return "lift";
    case CommandKind::Land: return "land";
    case CommandKind::CancelTrain: return "cancelTrain";
    case CommandKind::CancelResearch: return "cancelResearch";
    case CommandKind::CancelUpgrade: return "cancelUpgrade";
    case CommandKind::UseTechOnUnit: return "useTechOnUnit";
    case CommandKind::UseTechAtPosition: return "useTechAtPosition";
    case CommandKind::Siege: return "siege";
    case CommandKind::Unsiege: return "unsiege";
  }
  return "?";
}

bool SimGame::command(SimUnit& unit, CommandRecord record) {
  record.frame = frame_;
  record.unit = &unit;
  // During a module's callbacks only its player's units take orders.
  bool ownUnit = !inModule_ || unit.owner == viewer_;
  {
    ViewAs owner(*this, unit.owner->neutral ? nullptr : unit.owner);
    record.accepted = !ended_ && ownUnit && acceptable(unit, record);
  }
  commands_.add(record);
  if (unit.owner == selfPlayer()) commandTally_.count(record);
  if (unit.owner == selfPlayer() || unit.owner == enemyPlayer())
    commandDigests_[unit.owner == selfPlayer() ? 0 : 1].add(record);
  if (record.accepted) pending_.push_back({&unit, record});
  return record.accepted;
}

CommandDigest SimGame::gameDigest() const {
  CommandDigest game;
  for (const CommandDigest& player : commandDigests_) game.add(player);
  return game;
}

bool SimGame::acceptable(const SimUnit& unit, const CommandRecord& c) const {
  using K = CommandKind;
  // Judged as the unit's owner sees the game.
  if (options_.replay || !unit.exists() || unit.owner->neutral) return false;
  // Unfinished units (buildings under construction, units in production, an Archon warping
  // in) and workers inside a refinery take no commands.
  if (!unit.completed || unit.container) return false;
  // Nor does a building lifting off or setting down, a tank sieging or unsieging, or a unit
  // in stasis.
  if (Flight::busy(unit) || SiegeMode::busy(unit) || unit.stasisFrames > 0) return false;
  bool mobile = unit.type.canMove() || unit.lifted;
  auto usable = [&unit](Unit* u) { return u && u != &unit && u->exists(); };
  auto onMap = [this](Position p) {
    return p.x >= 0 && p.y >= 0 && p.x < map_.width * 32 && p.y < map_.height * 32;
  };

  switch (c.kind) {
    case K::AttackPosition:
      return unit.type.canAttack() && mobile && onMap(c.position);
    case K::RightClickPosition:
      // A producer that cannot move takes it as its rally point.
      return (mobile || unit.type.canProduce()) && onMap(c.position);
    case K::Patrol:
      return mobile && onMap(c.position);
    case K::AttackUnit:
      return unit.type.canAttack() && usable(c.targetUnit);
    case K::RightClickUnit:
      return (mobile || unit.type.canProduce()) && usable(c.targetUnit);
    case K::Follow:
      return mobile && usable(c.targetUnit);
    case K::Stop:
      return !(unit.type.isBuilding() && unit.constructing);  // its add-on goes on
    case K::HoldPosition:
      return mobile;
    case K::Train:
      // Larvae, and Hatcheries through their larvae, take what larvae make as a morph.
      if (c.unitType.whatBuilds().first == UnitTypes::Zerg_Larva) return canMake(&unit, c.unitType);
      return !c.unitType.isBuilding() &&
             int(unit.trainingQueue.size()) < Production::kQueueLength &&
             canMake(&unit, c.unitType);
    case K::Build:
      return c.unitType.isBuilding() && !c.unitType.isAddon() && unit.type.isWorker() &&
             canMake(&unit, c.unitType) && canBuildHere(&unit, c.tile, c.unitType);
    case K::BuildAddon:
      if (!c.unitType.isAddon() || unit.lifted || unit.addon || unit.isTraining() ||
          unit.isResearching() || unit.isUpgrading() || !canMake(&unit, c.unitType))
        return false;
      return canBuildHere(&unit, Addons::tileFor(unit.getTilePosition(), unit.type, c.unitType),
                          c.unitType);
    case K::Research:
      return canResearch(&unit, c.tech);
    case K::Upgrade:
      return canUpgrade(&unit, c.upgrade);
    case K::Morph:
      return Morphing::isMorph(c.unitType) && unit.type == c.unitType.whatBuilds().first &&
             !unit.isTraining() && !unit.isResearching() && !unit.isUpgrading() &&
             canMake(&unit, c.unitType);
    case K::Lift:
      return unit.type.canLiftOff() && !unit.lifted && !unit.isTraining() &&
             !unit.isResearching() && !unit.isUpgrading() && !unit.constructing;
    case K::Land:
      return unit.lifted && canBuildHere(&unit, c.tile, unit.type);
    case K::CancelTrain:
      return unit.isTraining() &&
             (c.slot == -2 || (c.slot >= 0 && c.slot < int(unit.trainingQueue.size())));
    case K::CancelResearch:
      return unit.isResearching();
    case K::CancelUpgrade:
      return unit.isUpgrading();
    case K::Siege:
      return unit.type == UnitTypes::Terran_Siege_Tank_Tank_Mode &&
             unit.owner->hasResearched(TechTypes::Tank_Siege_Mode);
    case K::Unsiege:
      return unit.type == UnitTypes::Terran_Siege_Tank_Siege_Mode;
    case K::UseTechOnUnit:
    case K::UseTechAtPosition: {
      if (!c.tech.whatUses().count(unit.type) || !unit.owner->hasResearched(c.tech) ||
          unit.energy < c.tech.energyCost())
        return false;
      if (c.kind == K::UseTechAtPosition) return onMap(c.position);
      if (!usable(c.targetUnit)) return false;
      // The two merges take a second finished templar of the same kind and owner that is not
      // merging with a third.
      if (c.tech == TechTypes::Archon_Warp || c.tech == TechTypes::Dark_Archon_Meld) {
        auto* partner = static_cast<const SimUnit*>(c.targetUnit);
        bool mergingElsewhere = (partner->order == Orders::ArchonWarp ||
                                 partner->order == Orders::DarkArchonMeld) &&
                                partner->target != &unit;
        return partner->type == unit.type && partner->owner == unit.owner &&
               partner->completed && !partner->container && !mergingElsewhere;
      }
      return true;
    }
  }
  return false;
}

void SimGame::applyCommands() {
  // Swapped, so that both keep their room from frame to frame.
  applying_.clear();
  applying_.swap(pending_);
  // Judged again: an earlier command of the batch may have spent the money or the place.
  for (PendingCommand& p : applying_) {
    SimUnit& unit = *p.unit;
    bool accepted = false;
    {
      ViewAs owner(*this, unit.owner->neutral ? nullptr : unit.owner);
      accepted = acceptable(unit, p.record);
    }
    if (accepted) applyCommand(unit, p.record);
  }
}

void SimGame::interrupt(SimUnit& unit) {
  harvesting_.stop(unit);
  construction_.halt(unit);
  unit.buildType = UnitTypes::None;
  unit.buildTile = TilePositions::None;
  unit.mergeLeader = false;
  unit.orderTimer = 0;
  unit.plan.version = 0;
  unit.foe = nullptr;
}

void SimGame::applyCommand(SimUnit& unit, const CommandRecord& c) {
  using K = CommandKind;
  SimUnit* target = simUnit(c.targetUnit);
  bool mobile = unit.type.canMove() || unit.lifted;
  switch (c.kind) {
    case K::Train:
      if (c.unitType.whatBuilds().first == UnitTypes::Zerg_Larva) {
        if (SimUnit* larva = larvae_.larvaFor(unit, c.unitType))
          morphing_.begin(*larva, c.unitType);
        return;
      }
      production_.train(unit, c.unitType);
      return;
    case K::CancelTrain: production_.cancelTrain(unit, c.slot); return;
    case K::Research: research_.research(unit, c.tech); return;
    case K::Upgrade: research_.upgrade(unit, c.upgrade); return;
    case K::CancelResearch: research_.cancelResearch(unit); return;
    case K::CancelUpgrade: research_.cancelUpgrade(unit); return;
    case K::RightClickUnit: applyRightClick(unit, *target); return;
    case K::RightClickPosition:
      if (!mobile) {
        unit.rallyPosition = c.position;
        return;
      }
      break;
    case K::Build:
      if (unit.order == Orders::PlaceBuilding && unit.buildTile == c.tile &&
          unit.buildType == c.unitType)
        return;  // the same order again
      break;
    case K::UseTechOnUnit:
      if (c.tech == TechTypes::Archon_Warp || c.tech == TechTypes::Dark_Archon_Meld) {
        interrupt(unit);
        merging_.merge(unit, *target, c.tech);
      }
      return;
    case K::BuildAddon: addons_.build(unit, c.unitType); return;
    case K::Morph: morphing_.begin(unit, c.unitType); return;
    case K::Lift: flight_.lift(unit); return;
    case K::Land: flight_.land(unit, c.tile); return;
    case K::UseTechAtPosition:
      if (Spells::isCast(c.tech)) {
        interrupt(unit);
        Spells::order(unit, c.tech, c.position);
      }
      return;
    case K::Siege:
      interrupt(unit);
      siegeMode_.siege(unit);
      return;
    case K::Unsiege:
      interrupt(unit);
      siegeMode_.unsiege(unit);
      return;
    default:
      break;
  }

  interrupt(unit);
  auto setOrder = [&unit](Order order, Unit* orderTarget, Position position) {
    unit.order = order;
    unit.target = orderTarget;
    unit.targetPosition = position;
  };
  switch (c.kind) {
    case K::AttackPosition: setOrder(Orders::AttackMove, nullptr, c.position); break;
    case K::AttackUnit: setOrder(Orders::AttackUnit, target, target->getPosition()); break;
    case K::RightClickPosition: setOrder(Orders::Move, nullptr, c.position); break;
    case K::Patrol:
      unit.patrolOrigin = unit.getPosition();
      setOrder(Orders::Patrol, nullptr, c.position);
      break;
    case K::Follow: setOrder(Orders::Follow, target, target->getPosition()); break;
    case K::Stop: unit.becomeIdle(); break;
    case K::HoldPosition: setOrder(Orders::HoldPosition, nullptr, unit.getPosition()); break;
    case K::Build: construction_.order(unit, c.tile, c.unitType); break;
    default: break;
  }
}

void SimGame::applyRightClick(SimUnit& unit, SimUnit& target) {
  if (!unit.type.canMove() && !unit.lifted) {
    unit.rallyPosition = target.getPosition();
    return;
  }
  UnitType targetType = target.type;
  bool own = target.owner == unit.owner;
  if (unit.type.isWorker()) {
    bool gatherable = targetType == UnitTypes::Resource_Mineral_Field ||
                      (targetType.isRefinery() && own && target.completed);
    if (gatherable) {
      if (unit.gatherResource != &target || !Harvesting::isGatherOrder(unit.order))
        interrupt(unit);
      harvesting_.gather(unit, target);
      return;
    }
    if (Construction::canResume(unit, target)) {
      construction_.resume(unit, target);
      return;
    }
    if (targetType.isResourceDepot() && own && target.operational() && !target.lifted &&
        (unit.carryingMinerals || unit.carryingGas)) {
      interrupt(unit);
      harvesting_.returnCargo(unit, target);
      return;
    }
  }
  interrupt(unit);
  unit.order = unit.owner->isEnemy(target.owner) && unit.type.canAttack() ? Orders::AttackUnit
                                                                          : Orders::Follow;
  unit.target = &target;
  unit.targetPosition = target.getPosition();
}

}  // namespace Sim
