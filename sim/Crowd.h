#pragma once

#include <vector>

#include "host/Position.h"
#include "sim/PathFinder.h"
#include "sim/UnitGrid.h"

namespace Sim {

struct MapData;
class SimUnit;
class UnitArena;

// The room units take. A ground unit's bounding box may not move onto another's: boxes may
// touch, not overlap. Units that overlap already (made on one spot, say) may move apart but
// not closer. Flyers, lifted buildings, larvae and workers on their gathering round take no
// room (workers pass through each other at the minerals, as in the game). Buildings,
// resources and cliffs are obstacles of the ground itself (PathFinder): a ground unit's box
// may stand only on passable walk tiles, or, where it overlaps obstacles already (a building
// went up on it), move so as to overlap no more of them. Flyers keep apart only where they
// come to rest (flyerPlaceNear).
//
// Units on the map are filed by area at the start of a frame and filed again as each one
// moves, so a unit's step sees where the units before it went this frame.
class Crowd {
public:
  Crowd(const MapData& map, const PathFinder& paths);

  // Files every ground unit on the map.
  void beginFrame(const UnitArena& arena);
  // The unit's centre changed: filed again where it stands.
  void moved(SimUnit& unit);

  // Whether the unit takes room now (see above).
  static bool takesRoom(const SimUnit& unit);
  // The unit's box around its centre, as PathFinder plans with it.
  static BoxReach reachOf(const SimUnit& unit);
  // Whether the ground lets the unit's box stand at (x, y) (see above); always for a flyer.
  bool fits(const SimUnit& unit, double x, double y) const;
  // The unit whose room the unit would take at (x, y): the first unit taking room whose box
  // its box would overlap there, leaving out those it overlaps already and would not come
  // closer to. Null when there is none, or when the unit takes no room itself.
  SimUnit* blocker(const SimUnit& unit, double x, double y) const;
  // Whether two units' boxes overlap with their centres at the given points.
  static bool overlap(const SimUnit& a, double ax, double ay, const SimUnit& b, double bx,
                      double by);
  // Whether the unit may stand at (x, y): the ground lets it (fits) and it takes no one's room.
  bool free(const SimUnit& unit, double x, double y) const;
  // The nearest place to the point, within maxPx, where the unit's box stands on passable
  // ground and overlaps no unit taking room (searched in rings 8 pixels apart); the point
  // itself when there is none.
  BWAPI::Position freePlaceNear(const SimUnit& unit, BWAPI::Position point, int maxPx) const;
  // For a flyer: the nearest place to the point, within maxPx, where its box overlaps no other
  // flyer's (searched as freePlaceNear does; lifted buildings count for nothing); the point
  // itself when there is none.
  BWAPI::Position flyerPlaceNear(const SimUnit& unit, BWAPI::Position point, int maxPx) const;

private:
  // Whether the unit is filed: on the map and not a building.
  static bool filed(const SimUnit& unit);
  // Whether the unit's box at (x, y) would overlap a unit taking room (a flyer when `air`).
  bool taken(const SimUnit& unit, int x, int y, bool air = false) const;
  // The first place in rings around the point, within maxPx, that `open` accepts.
  template <class Open>
  static BWAPI::Position placeNear(BWAPI::Position point, int maxPx, Open open);
  void file(SimUnit& unit, int cell);
  void unfile(SimUnit& unit);

  const PathFinder& paths_;
  UnitGrid grid_;             // units on the map but buildings, as they move
  std::vector<int> filedIn_;  // by unit id: the cell it is filed in, or -1
};

}  // namespace Sim
