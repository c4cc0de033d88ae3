/*
 * The host's game pointer, null until the module sets it.
 */
#include "util/TheGame.h"

BWAPI::Game* theGame = nullptr;
