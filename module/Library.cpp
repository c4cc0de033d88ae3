#include "module/Library.h"

#include "module/Orvandel.h"
#include "util/TheGame.h"

// The host's type tables are constant data of this library, so loading it needs no entry
// work of its own.
extern "C" ORVANDEL_EXPORT BWAPI::AIModule* newAIModule(BWAPI::Game* game) {
  theGame = game;
  return new Orvandel();
}
