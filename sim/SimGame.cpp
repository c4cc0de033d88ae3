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
constexpr int kTrainingQueueLength = 5;
// Clear tiles a resource depot keeps from minerals and geysers.
constexpr int kDepotResourceGap = 3;
// Half axes of a Pylon's power field, in pixels: an ellipse 16 tiles wide and 10 tall.
constexpr double kPowerHalfWidth = 8 * 32;
constexpr double kPowerHalfHeight = 5 * 32;
// Radius of creep around a Hatchery, Lair or Hive, and around a Creep Colony, in tiles.
constexpr int kHatcheryCreepTiles = 10;
constexpr int kColonyCreepTiles = 6;

Position footprintCentre(TilePosition tile, UnitType type) {
  return {tile.x * 32 + type.tileWidth() * 16, tile.y * 32 + type.tileHeight() * 16};
}

bool rectanglesOverlap(int l1, int t1, int r1, int b1, int l2, int t2, int r2, int b2) {
  return l1 <= r2 && l2 <= r1 && t1 <= b2 && t2 <= b1;
}

bool isZergHive(UnitType type) {
  return type == UnitTypes::Zerg_Hatchery || type == UnitTypes::Zerg_Lair ||
         type == UnitTypes::Zerg_Hive;
}

}  // namespace

// --- Set-up -------------------------------------------------------------------------------------

SimGame::SimGame(MapData map, GameOptions options)
    : map_(std::move(map)), options_(std::move(options)) {
  if (options_.latency < 1) options_.latency = 1;
  players_.push_back(std::make_unique<SimPlayer>(0, "Orvandel", options_.selfRace, false));
  players_.push_back(std::make_unique<SimPlayer>(1, "Opponent", options_.enemyRace, false));
  players_.push_back(std::make_unique<SimPlayer>(2, "Neutral", Races::None, true));
  for (auto& player : players_) playerSet_.insert(player.get());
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
}

SimGame::~SimGame() {
  module_.reset();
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
    for (int i = 0; i < kStartingLarvae; ++i) {
      SimUnit* larva = makeUnit(player, UnitTypes::Zerg_Larva,
                                Position(centre.x - 24 + 24 * i, depot->bottom() + 8));
      larva->hatchery = depot;
      depot->larvae.insert(larva);
    }
  }
}

SimUnit* SimGame::makeUnit(SimPlayer* owner, UnitType type, Position centre) {
  SimUnit* unit = arena_.create(*this, int(arena_.size()), owner, type, centre);
  if (unit) enterWorld(unit);
  return unit;
}

void SimGame::enterWorld(SimUnit* unit) {
  if (!unit->exists()) return;
  allUnits_.insert(unit);
  unit->owner->units.insert(unit);
  tileUnitsStale_ = true;
}

void SimGame::leaveWorld(SimUnit* unit) {
  allUnits_.erase(unit);
  unit->owner->units.erase(unit);
  tileUnitsStale_ = true;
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

SimUnit* SimGame::spawnAt(SimPlayer* owner, UnitType type, Position centre) {
  SimUnit* unit = makeUnit(owner, type, centre);
  if (unit && started_) queueEvent(EventKind::Create, unit);
  return unit;
}

void SimGame::kill(Unit* u) {
  SimUnit* unit = simUnit(u);
  if (!unit || !unit->alive) return;
  bool wasVisible = unit->exists();
  unit->alive = false;
  if (wasVisible) leaveWorld(unit);
  staticMinerals_.erase(unit);
  staticGeysers_.erase(unit);
  if (unit->hatchery) unit->hatchery->larvae.erase(unit);
  queueEvent(EventKind::Destroy, unit);
}

void SimGame::hide(Unit* u) {
  SimUnit* unit = simUnit(u);
  if (!unit || !unit->exists()) return;
  leaveWorld(unit);
  unit->visible = false;
  queueEvent(EventKind::Hide, unit);
}

void SimGame::show(Unit* u) {
  SimUnit* unit = simUnit(u);
  if (!unit || !unit->alive || unit->visible) return;
  unit->visible = true;
  enterWorld(unit);
  queueEvent(EventKind::Show, unit);
}

void SimGame::setOwner(Unit* u, SimPlayer* owner) {
  SimUnit* unit = simUnit(u);
  if (!unit || !owner || unit->owner == owner) return;
  bool present = unit->exists();
  if (present) leaveWorld(unit);
  unit->owner = owner;
  if (present) enterWorld(unit);
  queueEvent(EventKind::Renegade, unit);
}

void SimGame::setType(Unit* u, UnitType type) {
  SimUnit* unit = simUnit(u);
  if (!unit || unit->type == type) return;
  unit->type = type;
  tileUnitsStale_ = true;
  queueEvent(EventKind::Morph, unit);
}

void SimGame::setPosition(Unit* u, Position centre) {
  SimUnit* unit = simUnit(u);
  if (!unit) return;
  unit->x = centre.x;
  unit->y = centre.y;
  tileUnitsStale_ = true;
}

void SimGame::queueEvent(EventKind kind, SimUnit* unit) { events_.push_back({kind, unit}); }

// --- The frame loop ------------------------------------------------------------------------------

void SimGame::setModule(AIModule* module) { module_.reset(module); }

template <class Callback>
void SimGame::callModule(Callback&& callback) {
  if (!module_) return;
  auto begin = std::chrono::steady_clock::now();
  inModule_ = true;
  callback(*module_);
  inModule_ = false;
  frameSeconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

void SimGame::beginFrameTiming() { frameSeconds_ = 0.0; }
void SimGame::endFrameTiming() { callbackSeconds_.push_back(frameSeconds_); }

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
  std::srand(options_.seed);
  beginFrameTiming();
  callModule([](AIModule& m) { m.onStart(); });
  callModule([](AIModule& m) { m.onFrame(); });
  endFrameTiming();
}

void SimGame::step(int frames) {
  if (!started_) start();
  for (int i = 0; i < frames && !ended_; ++i) {
    ++frame_;
    drawings_.clear();
    applyCommands();
    advance();
    beginFrameTiming();
    deliverEvents();
    callModule([](AIModule& m) { m.onFrame(); });
    endFrameTiming();
  }
}

void SimGame::end() {
  if (!started_ || ended_) return;
  bool enemyHasBuildings = std::any_of(
      enemyPlayer()->units.begin(), enemyPlayer()->units.end(),
      [](Unit* u) { return u->getType().isBuilding(); });
  bool isWinner = !options_.replay && !enemyHasBuildings;
  callModule([isWinner](AIModule& m) { m.onEnd(isWinner); });
  ended_ = true;
}

void SimGame::typeText(const std::string& text) {
  texts_.push_back({frame_, TextKind::Typed, text});
  callModule([&text](AIModule& m) { m.onSendText(text); });
}

void SimGame::deliverEvents() {
  while (!events_.empty()) {
    Event event = events_.front();
    events_.pop_front();
    Unit* unit = event.unit;
    switch (event.kind) {
      case EventKind::Create: callModule([unit](AIModule& m) { m.onUnitCreate(unit); }); break;
      case EventKind::Destroy: callModule([unit](AIModule& m) { m.onUnitDestroy(unit); }); break;
      case EventKind::Morph: callModule([unit](AIModule& m) { m.onUnitMorph(unit); }); break;
      case EventKind::Show: callModule([unit](AIModule& m) { m.onUnitShow(unit); }); break;
      case EventKind::Hide: callModule([unit](AIModule& m) { m.onUnitHide(unit); }); break;
      case EventKind::Renegade: callModule([unit](AIModule& m) { m.onUnitRenegade(unit); }); break;
    }
  }
}

void SimGame::advance() {
  // The world's motion, work and production join here.
}

// --- Players ---------------------------------------------------------------------------------------

Player* SimGame::self() const { return options_.replay ? nullptr : selfPlayer(); }
Player* SimGame::enemy() const { return options_.replay ? nullptr : enemyPlayer(); }

// --- Map queries ------------------------------------------------------------------------------------

const std::set<Unit*>& SimGame::getUnitsOnTile(int tileX, int tileY) const {
  static const std::set<Unit*> kNone;
  if (tileX < 0 || tileY < 0 || tileX >= map_.width || tileY >= map_.height) return kNone;
  if (tileUnitsStale_) {
    for (auto& tile : tileUnits_) tile.clear();
    for (Unit* u : allUnits_) {
      auto* unit = static_cast<SimUnit*>(u);
      int x0 = std::max(0, unit->left() / 32), x1 = std::min(map_.width - 1, unit->right() / 32);
      int y0 = std::max(0, unit->top() / 32), y1 = std::min(map_.height - 1, unit->bottom() / 32);
      for (int x = x0; x <= x1; ++x)
        for (int y = y0; y <= y1; ++y) tileUnits_[std::size_t(y) * map_.width + x].insert(unit);
    }
    tileUnitsStale_ = false;
  }
  return tileUnits_[std::size_t(tileY) * map_.width + tileX];
}

bool SimGame::hasCreep(int tileX, int tileY) const {
  if (tileX < 0 || tileY < 0 || tileX >= map_.width || tileY >= map_.height) return false;
  Position point(tileX * 32 + 16, tileY * 32 + 16);
  for (Unit* unit : allUnits_) {
    UnitType type = unit->getType();
    int reach = isZergHive(type) ? kHatcheryCreepTiles
                : type == UnitTypes::Zerg_Creep_Colony || type == UnitTypes::Zerg_Sunken_Colony ||
                        type == UnitTypes::Zerg_Spore_Colony
                    ? kColonyCreepTiles
                    : 0;
    if (reach && unit->getPosition().getDistance(point) <= reach * 32) return true;
  }
  return false;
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
  for (int x = tile.x; x < tile.x + w; ++x)
    for (int y = tile.y; y < tile.y + h; ++y)
      if (!map_.isBuildable(x, y)) return false;

  int left = tile.x * 32, top = tile.y * 32, right = left + w * 32 - 1, bottom = top + h * 32 - 1;
  for (Unit* u : allUnits_) {
    auto* unit = static_cast<SimUnit*>(u);
    if (unit == builder || unit->lifted || unit->type.isFlyer()) continue;
    if (rectanglesOverlap(left, top, right, bottom, unit->left(), unit->top(), unit->right(),
                          unit->bottom()))
      return false;
  }

  if (type.isResourceDepot()) {
    int gap = kDepotResourceGap * 32;
    for (Unit* resource : allUnits_) {
      if (!resource->getType().isResourceContainer() || resource->getType().isRefinery()) continue;
      auto* r = static_cast<SimUnit*>(resource);
      if (rectanglesOverlap(left - gap, top - gap, right + gap, bottom + gap, r->left(), r->top(),
                            r->right(), r->bottom()))
        return false;
    }
  }

  if (type.requiresPower()) {
    Position centre = footprintCentre(tile, type);
    bool powered = owner && std::any_of(owner->getUnits().begin(), owner->getUnits().end(),
                                        [&](Unit* pylon) {
      if (pylon->getType() != UnitTypes::Protoss_Pylon || !pylon->isCompleted()) return false;
      double dx = (centre.x - pylon->getPosition().x) / kPowerHalfWidth;
      double dy = (centre.y - pylon->getPosition().y) / kPowerHalfHeight;
      return dx * dx + dy * dy <= 1.0;
    });
    if (!powered) return false;
  }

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
  if (type.supplyRequired() > 0 &&
      player->supplyTotal() - player->supplyUsed() < type.supplyRequired())
    return false;

  if (builder) {
    if (!builder->exists() || builder->getType() != producerType) return false;
    if (!builder->isCompleted() && producerType != UnitTypes::Zerg_Larva) return false;
    if (type.isAddon() && builder->getAddon()) return false;
  } else if (player->completedUnitCount(producerType) < producerCount) {
    return false;
  }

  for (auto [required, count] : type.requiredUnits()) {
    if (required == producerType) continue;
    int have = player->completedUnitCount(required);
    // A Lair or Hive stands in for a Hatchery, a Hive for a Lair, a Greater Spire for a Spire.
    if (required == UnitTypes::Zerg_Hatchery)
      have += player->completedUnitCount(UnitTypes::Zerg_Lair) +
              player->completedUnitCount(UnitTypes::Zerg_Hive);
    if (required == UnitTypes::Zerg_Lair) have += player->completedUnitCount(UnitTypes::Zerg_Hive);
    if (required == UnitTypes::Zerg_Spire)
      have += player->completedUnitCount(UnitTypes::Zerg_Greater_Spire);
    if (have < count) return false;
  }
  TechType tech = type.requiredTech();
  if (tech != TechTypes::None && !player->hasResearched(tech)) return false;
  return true;
}

bool SimGame::canResearch(const Unit* unit, TechType tech) const {
  const Player* player = unit ? unit->getPlayer() : self();
  if (!player || player->isNeutral() || !tech.needsResearch()) return false;
  if (player->hasResearched(tech) || player->isResearching(tech)) return false;
  if (player->minerals() < tech.mineralPrice() || player->gas() < tech.gasPrice()) return false;
  if (tech.requiredUnit() != UnitTypes::None &&
      player->completedUnitCount(tech.requiredUnit()) +
              (tech.requiredUnit() == UnitTypes::Zerg_Lair
                   ? player->completedUnitCount(UnitTypes::Zerg_Hive)
                   : 0) ==
          0)
    return false;
  if (unit) {
    UnitType researcher = tech.whatResearches();
    bool typeFits = unit->getType() == researcher ||
                    (isZergHive(researcher) && isZergHive(unit->getType()));
    if (!unit->exists() || !typeFits || !unit->isCompleted() || unit->isResearching() ||
        unit->isUpgrading() || unit->isTraining())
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
  int minerals = upgrade.mineralPriceBase() + upgrade.mineralPriceFactor() * (next - 1);
  int gas = upgrade.gasPriceBase() + upgrade.gasPriceFactor() * (next - 1);
  if (player->minerals() < minerals || player->gas() < gas) return false;
  UnitType required = upgrade.whatsRequired(next);
  if (required != UnitTypes::None) {
    int have = player->completedUnitCount(required);
    if (required == UnitTypes::Zerg_Lair) have += player->completedUnitCount(UnitTypes::Zerg_Hive);
    if (have == 0) return false;
  }
  if (unit) {
    UnitType upgrader = upgrade.whatUpgrades();
    bool typeFits = unit->getType() == upgrader ||
                    (isZergHive(upgrader) && isZergHive(unit->getType())) ||
                    (upgrader == UnitTypes::Zerg_Spire &&
                     unit->getType() == UnitTypes::Zerg_Greater_Spire);
    if (!unit->exists() || !typeFits || !unit->isCompleted() || unit->isResearching() ||
        unit->isUpgrading() || unit->isTraining())
      return false;
  }
  return true;
}

// --- Text and drawing ------------------------------------------------------------------------------

void SimGame::showText(const std::string& text) { texts_.push_back({frame_, TextKind::Printf, text}); }

void SimGame::sendTextToAll(const std::string& text) {
  texts_.push_back({frame_, TextKind::SendText, text});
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
  }
  return "?";
}

bool SimGame::command(SimUnit& unit, CommandRecord record) {
  record.frame = frame_;
  record.unit = &unit;
  record.accepted = !ended_ && acceptable(unit, record);
  commands_.push_back(record);
  if (record.accepted) pending_.push_back({&unit, record});
  return record.accepted;
}

bool SimGame::acceptable(const SimUnit& unit, const CommandRecord& c) const {
  using K = CommandKind;
  if (options_.replay || !unit.exists() || unit.owner->neutral) return false;
  // During the module's callbacks only the module's own units take orders; between frames
  // (tests, scripted opponents) any player's units do.
  if (inModule_ && unit.owner != selfPlayer()) return false;
  bool mobile = unit.type.canMove() || unit.lifted;
  auto usable = [](Unit* u) { return u && u->exists(); };
  auto onMap = [this](Position p) {
    return p.x >= 0 && p.y >= 0 && p.x < map_.width * 32 && p.y < map_.height * 32;
  };

  switch (c.kind) {
    case K::AttackPosition:
      return unit.completed && unit.type.canAttack() && mobile && onMap(c.position);
    case K::RightClickPosition:
    case K::Patrol:
      return unit.completed && (mobile || unit.type.canProduce()) && onMap(c.position) &&
             (c.kind != K::Patrol || mobile);
    case K::AttackUnit:
      return unit.completed && unit.type.canAttack() && usable(c.targetUnit);
    case K::RightClickUnit:
      return unit.completed && usable(c.targetUnit) && c.targetUnit != &unit;
    case K::Follow:
      return unit.completed && mobile && usable(c.targetUnit) && c.targetUnit != &unit;
    case K::Stop:
    case K::HoldPosition:
      return unit.completed && (mobile || c.kind == K::Stop);
    case K::Train:
      return !c.unitType.isBuilding() && int(unit.trainingQueue.size()) < kTrainingQueueLength &&
             canMake(&unit, c.unitType);
    case K::Build:
      return c.unitType.isBuilding() && !c.unitType.isAddon() && unit.type.isWorker() &&
             unit.completed && canMake(&unit, c.unitType) && canBuildHere(&unit, c.tile, c.unitType);
    case K::BuildAddon: {
      if (!c.unitType.isAddon() || unit.lifted || unit.addon || !canMake(&unit, c.unitType))
        return false;
      TilePosition at = unit.getTilePosition() + TilePosition(unit.type.tileWidth(),
                                                              unit.type.tileHeight() -
                                                                  c.unitType.tileHeight());
      return canBuildHere(nullptr, at, c.unitType);
    }
    case K::Research:
      return canResearch(&unit, c.tech);
    case K::Upgrade:
      return canUpgrade(&unit, c.upgrade);
    case K::Morph:
      return unit.type == c.unitType.whatBuilds().first && !unit.morphing &&
             canMake(&unit, c.unitType);
    case K::Lift:
      return unit.type.canLiftOff() && unit.completed && !unit.lifted && !unit.isTraining() &&
             !unit.isResearching() && !unit.isUpgrading();
    case K::Land:
      return unit.lifted && canBuildHere(&unit, c.tile, unit.type);
    case K::CancelTrain:
      return unit.isTraining() &&
             (c.slot == -2 || (c.slot >= 0 && c.slot < int(unit.trainingQueue.size())));
    case K::CancelResearch:
      return unit.isResearching();
    case K::CancelUpgrade:
      return unit.isUpgrading();
    case K::UseTechOnUnit:
    case K::UseTechAtPosition: {
      if (!unit.completed || !c.tech.whatUses().count(unit.type) || !unit.owner->hasResearched(c.tech) ||
          unit.energy < c.tech.energyCost())
        return false;
      if (c.kind == K::UseTechAtPosition) return onMap(c.position);
      if (!usable(c.targetUnit)) return false;
      // The two merges take a second templar of the same kind and owner.
      if (c.tech == TechTypes::Archon_Warp || c.tech == TechTypes::Dark_Archon_Meld)
        return c.targetUnit != &unit && c.targetUnit->getType() == unit.type &&
               c.targetUnit->getPlayer() == unit.owner && c.targetUnit->isCompleted();
      return true;
    }
  }
  return false;
}

void SimGame::applyCommands() {
  std::vector<PendingCommand> pending;
  pending.swap(pending_);
  for (PendingCommand& p : pending)
    if (p.unit->exists()) applyCommand(*p.unit, p.record);
}

void SimGame::applyCommand(SimUnit& unit, const CommandRecord& c) {
  using K = CommandKind;
  auto setOrder = [&unit](Order order, Unit* target, Position position) {
    unit.order = order;
    unit.target = target;
    unit.targetPosition = position;
  };
  switch (c.kind) {
    case K::AttackPosition: setOrder(Orders::AttackMove, nullptr, c.position); break;
    case K::AttackUnit: setOrder(Orders::AttackUnit, c.targetUnit, c.targetUnit->getPosition()); break;
    case K::RightClickPosition:
      if (unit.type.canMove() || unit.lifted)
        setOrder(Orders::Move, nullptr, c.position);
      else
        unit.rallyPosition = c.position;
      break;
    case K::RightClickUnit: {
      UnitType targetType = c.targetUnit->getType();
      if (unit.type.isWorker() && targetType == UnitTypes::Resource_Mineral_Field)
        setOrder(Orders::MoveToMinerals, c.targetUnit, c.targetUnit->getPosition());
      else if (unit.type.isWorker() && targetType.isRefinery() &&
               c.targetUnit->getPlayer() == unit.owner)
        setOrder(Orders::MoveToGas, c.targetUnit, c.targetUnit->getPosition());
      else if (unit.type.isWorker() && targetType.isResourceDepot() &&
               c.targetUnit->getPlayer() == unit.owner && (unit.carryingMinerals || unit.carryingGas))
        setOrder(unit.carryingGas ? Orders::ReturnGas : Orders::ReturnMinerals, c.targetUnit,
                 c.targetUnit->getPosition());
      else if (!unit.type.canMove() && !unit.lifted)
        unit.rallyPosition = c.targetUnit->getPosition();
      else if (unit.owner->isEnemy(c.targetUnit->getPlayer()) && unit.type.canAttack())
        setOrder(Orders::AttackUnit, c.targetUnit, c.targetUnit->getPosition());
      else
        setOrder(Orders::Follow, c.targetUnit, c.targetUnit->getPosition());
      break;
    }
    case K::Patrol: setOrder(Orders::Patrol, nullptr, c.position); break;
    case K::Follow: setOrder(Orders::Follow, c.targetUnit, c.targetUnit->getPosition()); break;
    case K::Stop: setOrder(unit.idleOrder(), nullptr, Positions::None); break;
    case K::HoldPosition: setOrder(Orders::HoldPosition, nullptr, unit.getPosition()); break;
    case K::Build: setOrder(Orders::PlaceBuilding, nullptr, footprintCentre(c.tile, c.unitType)); break;
    default:
      // Production, research, morphs, lift and land, spells: the work the world does.
      break;
  }
}

}  // namespace Sim
