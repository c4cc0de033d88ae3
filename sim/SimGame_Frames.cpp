/*
 * Runs the frame loop and the end of a game. start() enters the work directory, seeds rand, and
 * gives each seat onStart and a first onFrame. Each step() frame applies queued commands and
 * advances the world under a null view, then refreshes vision and counts idle units. It then
 * delivers queued events and calls onFrame for seat 0, then seat 1, and finally checks for defeat.
 * callModule() wraps every callback in the seat's view and the inModule_ flag that command() reads
 * to limit orders to that seat's player. It times seat 0 alone.
 */
#include "sim/SimGame.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>

namespace Sim {

using namespace BWAPI;

namespace {

// Room made at the start for one frame's drawing calls.
constexpr std::size_t kDrawingsReserved = 4096;

}  // namespace

// --- The frame loop ------------------------------------------------------------------------------

void SimGame::setModule(AIModule* module) { seats_[0].module.reset(module); }
void SimGame::setEnemyModule(AIModule* module) { seats_[1].module.reset(module); }

// Skips an empty seat. In a replay the callback runs with a null view.
template <class Callback>
void SimGame::callModule(int seat, Callback&& callback) {
  AIModule* module = seats_[seat].module.get();
  if (!module) return;
  ViewAs view(*this, options_.replay ? nullptr : player(std::size_t(seat)));
  auto begin = std::chrono::steady_clock::now();
  inModule_ = true;
  callback(*module);
  inModule_ = false;
  // Only seat 0's callbacks are added to the frame's time, so frameClock_ measures the first seat
  // alone.
  if (seat == 0)
    frameSeconds_ +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

void SimGame::beginFrameTiming() { frameSeconds_ = 0.0; }
void SimGame::endFrameTiming() { frameClock_.record(frameSeconds_); }

// Runs before the modules' callbacks each frame.
void SimGame::keepBooks() {
  commands_.makeRoom();
  texts_.makeRoom();
  refileUnits();
}

// Adds one frame per completed non-building unit of the self player, plus one idle frame if it is
// idle. For example, 10 workers with 2 idle over 100 frames give an idle worker share of 200/1000
// = 0.2.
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

// Zero when no worker frame has been counted, avoiding a division by zero.
double SimGame::idleWorkerShare() const {
  return workerFrames_ > 0 ? double(idleWorkerFrames_) / double(workerFrames_) : 0.0;
}

double SimGame::idleArmyShare() const {
  return armyFrames_ > 0 ? double(idleArmyFrames_) / double(armyFrames_) : 0.0;
}

void SimGame::start() {
  // Runs once; step() calls it if needed.
  if (started_) return;
  if (!options_.workDir.empty()) {
    std::filesystem::create_directories(options_.workDir);
    previousDirectory_ = std::filesystem::current_path();
    // The bwapi-data directories below are then created inside the work directory.
    std::filesystem::current_path(options_.workDir);
  }
  std::filesystem::create_directories("bwapi-data/logs");
  std::filesystem::create_directories("bwapi-data/ZEMT");

  started_ = true;
  frame_ = 0;
  drawings_.clear();
  drawings_.reserve(kDrawingsReserved);
  // The same seed gives the same rand sequence, so runs with equal seeds repeat.
  std::srand(options_.seed);
  keepBooks();
  beginFrameTiming();
  // Seat 0's start and first frame are timed; seat 1's are not.
  callModule(0, [](AIModule& m) { m.onStart(); });
  callModule(0, [](AIModule& m) { m.onFrame(); });
  endFrameTiming();
  callModule(1, [](AIModule& m) { m.onStart(); });
  callModule(1, [](AIModule& m) { m.onFrame(); });
}

void SimGame::step(int frames) {
  if (!started_) start();
  // Stops early once the game has ended, even with frames left.
  for (int i = 0; i < frames && !ended_; ++i) {
    ++frame_;
    drawings_.clear();
    {
      // The world moves under a null view.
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
    // Runs after both seats have played, so both see the frame before a defeat ends it.
    checkDefeat();
  }
}

void SimGame::playSeat(int seat) {
  deliverEvents(seat);
  callModule(seat, [](AIModule& m) { m.onFrame(); });
}

// --- Unit events and the end of a game ---------------------------------------------------------

void SimGame::queueEvent(EventKind kind, SimUnit* unit) {
  // Queues the event for each viewer whose bit is set in seenBy; an unseen unit produces no event.
  for (int v = 0; v < Vision::kViewers; ++v)
    if (unit->seenBy & Vision::bit(v)) seats_[v].events.push_back({kind, unit});
}

void SimGame::end() {
  // Only a started, unfinished game ends here, and always as a draw.
  if (!started_ || ended_) return;
  finish(nullptr);
}

// A player whose last building died this frame has lost; both at once is a draw.
void SimGame::checkDefeat() {
  if (defeatCandidates_.empty()) return;
  // The set keeps each player once.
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
  // One loser hands the win to the other seat's player. Two losers leave winner null, a draw.
  if (defeated.size() == 1)
    winner = *defeated.begin() == selfPlayer() ? enemyPlayer() : selfPlayer();
  finish(winner);
}

void SimGame::finish(SimPlayer* winner) {
  ended_ = true;
  winner_ = winner;
  endFrame_ = frame_;
  for (int seat = 0; seat < Vision::kViewers; ++seat) {
    // In a replay, or with no winner, every seat receives false.
    bool isWinner = !options_.replay && winner && winner == player(std::size_t(seat));
    callModule(seat, [isWinner](AIModule& m) { m.onEnd(isWinner); });
  }
}

// The text is logged and passed to seat 0 alone.
void SimGame::typeText(const std::string& text) {
  texts_.add({frame_, TextKind::Typed, text});
  callModule(0, [&text](AIModule& m) { m.onSendText(text); });
}

void SimGame::deliverEvents(int seat) {
  std::deque<Event>& events = seats_[seat].events;
  while (!events.empty()) {
    // Each event is removed before its callback runs, in first-in order, each in its own
    // callModule().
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

}  // namespace Sim
