#pragma once

#include "host/AIModule.h"

// How the library marks its one export for the system's loader.
#if defined(_WIN32)
#define ORVANDEL_EXPORT __declspec(dllexport)
#elif defined(__GNUC__)
#define ORVANDEL_EXPORT __attribute__((visibility("default")))
#else
#define ORVANDEL_EXPORT
#endif

// The library's one export: the host calls it with its game, keeps the returned module and
// destroys it when the game is over.
extern "C" ORVANDEL_EXPORT BWAPI::AIModule* newAIModule(BWAPI::Game* game);
