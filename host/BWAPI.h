#pragma once

// The host interface, whole.
#include "AIModule.h"
#include "Color.h"
#include "Game.h"
#include "Order.h"
#include "Player.h"
#include "Position.h"
#include "Race.h"
#include "TechType.h"
#include "TilePosition.h"
#include "Unit.h"
#include "UnitType.h"
#include "UpgradeType.h"
