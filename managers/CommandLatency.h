#pragma once

#include <algorithm>

#include "host/Game.h"
#include "util/TheGame.h"

// The host's command latency in frames, taken as at least 1, so that periods and waits built
// on it stay sound (no modulo by zero, no order every frame) should a host ever report 0.
inline int commandLatencyFrames() { return std::max(theGame->getLatency(), 1); }
