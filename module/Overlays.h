#pragma once

#include "host/Color.h"
#include "host/Position.h"

namespace Arbitrator {
class BidEngine;
}

// The module's drawing on the game map, in map pixels. Drawing has no effect on the game.
//
// Every frame: the terrain (regions, chokepoints, base locations), a progress bar over each own
// unit in production and a red circle around each damaged own Pylon and Gateway. While debug
// output is on, also every bid on every own unit.

// Each region's outline in green, closed on itself, then each region's chokepoints in yellow
// from side to side (a chokepoint is drawn once for each region it touches).
void drawRegionOverlay();

// Each base location: the 4 x 3 tile depot site in blue, a cyan circle of radius 30 around
// each of its mineral fields still present, each geyser's 4 x 2 tile footprint in orange, and
// a yellow circle of radius 80 around an island's position.
void drawBaseOverlay();

// A bar over each own building under construction (red) and each own unit that trains (green),
// filled by the part of the build or training time that has passed.
void drawProgressBars();

// One bar 18 pixels wide centred on `centre`: a blue frame, a dark blue background and a solid
// fill of `fraction` (taken as 0 below 0 and as 1 above 1) of the width in `colour`.
void drawProgressBar(BWAPI::Position centre, double fraction, BWAPI::Color colour);

// Every bid on every own unit that the engine has an entry for: one text line per bidder below
// the unit's position, highest bid first, the first line in the game's text colour 7 and the
// others in 22, each "<short name>: <bid>".
void drawBidOverlay(const Arbitrator::BidEngine& arbitrator);

// A red circle of radius 20 around each own Pylon and Gateway with at most 200 hit points.
void drawDamageCircles();
