#pragma once

#include <string>

#include "Position.h"

namespace BWAPI {

class Game;
class Player;
class Unit;

// The callbacks through which the host drives a module, in the host's order. Every callback
// does nothing by default; onSendText answers true (the host then shows the typed text).
class AIModule {
public:
  virtual ~AIModule() = default;
  virtual void onStart() {}
  virtual void onEnd(bool isWinner) { (void)isWinner; }
  virtual void onFrame() {}
  virtual bool onSendText(std::string text) {
    (void)text;
    return true;
  }
  virtual void onReceiveText(Player* player, std::string text) { (void)player, (void)text; }
  virtual void onPlayerLeft(Player* player) { (void)player; }
  virtual void onNukeDetect(Position target) { (void)target; }
  virtual void onUnitCreate(Unit* unit) { (void)unit; }
  virtual void onUnitDestroy(Unit* unit) { (void)unit; }
  virtual void onUnitMorph(Unit* unit) { (void)unit; }
  virtual void onUnitShow(Unit* unit) { (void)unit; }
  virtual void onUnitHide(Unit* unit) { (void)unit; }
  virtual void onUnitRenegade(Unit* unit) { (void)unit; }
  virtual void onSaveGame(std::string gameName) { (void)gameName; }
};

// The one function a module library exports: the host calls it with its game and owns the
// module it returns.
using NewAIModuleFunction = AIModule* (*)(Game* game);
inline constexpr const char* kNewAIModuleSymbol = "newAIModule";

}  // namespace BWAPI
