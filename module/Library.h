#pragma once

#include "host/AIModule.h"

// The library's one export: the host calls it with its game, keeps the returned module and
// destroys it when the game is over.
extern "C" BWAPI::AIModule* newAIModule(BWAPI::Game* game);
