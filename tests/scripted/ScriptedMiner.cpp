// A scripted module for orvandel-play: every frame it sends each idle worker of its own to the
// mineral field nearest to it, and has each idle resource depot train a worker while it can.
// It shows a start position mining before the bot's own managers do.

#include "host/AIModule.h"
#include "host/Game.h"
#include "host/Player.h"
#include "host/Unit.h"
#include "module/Library.h"

namespace {

class ScriptedMiner : public BWAPI::AIModule {
public:
  explicit ScriptedMiner(BWAPI::Game* game) : game_(game) {}

  void onFrame() override {
    BWAPI::Player* self = game_->self();
    if (!self) return;
    for (BWAPI::Unit* unit : self->getUnits()) {
      if (!unit->isCompleted() || !unit->isIdle()) continue;
      BWAPI::UnitType type = unit->getType();
      if (type.isWorker()) {
        if (BWAPI::Unit* field = nearestField(unit)) unit->rightClickUnit(field);
      } else if (type.isResourceDepot()) {
        BWAPI::UnitType worker = self->getRace().getWorker();
        if (game_->canMake(unit, worker)) unit->train(worker);
      }
    }
  }

private:
  BWAPI::Unit* nearestField(const BWAPI::Unit* worker) const {
    BWAPI::Unit* best = nullptr;
    double bestDistance = 0.0;
    for (BWAPI::Unit* unit : game_->getAllUnits()) {
      if (unit->getType() != BWAPI::UnitTypes::Resource_Mineral_Field) continue;
      double distance = worker->getDistanceToUnit(unit);
      if (!best || distance < bestDistance) best = unit, bestDistance = distance;
    }
    return best;
  }

  BWAPI::Game* game_;
};

}  // namespace

extern "C" ORVANDEL_EXPORT BWAPI::AIModule* newAIModule(BWAPI::Game* game) {
  return new ScriptedMiner(game);
}
