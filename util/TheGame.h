#pragma once

namespace BWAPI {
class Game;
}

// The host's game object, given to newAIModule; every host call of the bot goes through it.
extern BWAPI::Game* theGame;
