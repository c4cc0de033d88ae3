#pragma once

#include "host/TechType.h"

namespace Sim {

class Locomotion;
class SimGame;
class SimUnit;

// Two High Templar merging into an Archon (Archon_Warp), or two Dark Templar into a Dark
// Archon (Dark_Archon_Meld).
//
// useTechOnUnit(tech, partner) sets both templar to the merge order (ArchonWarp or
// DarkArchonMeld), each with the other as its target, and both walk towards each other. The
// templar that was given the command becomes the Archon: when the two meet, its type changes
// (same Unit*, onUnitMorph; order WarpingArchon or WarpingDarkArchon, incomplete, the
// Archon's build time counting down in getRemainingBuildTime), the partner is destroyed
// (onUnitDestroy) and the Archon stands at the pair's middle, or at the nearest place where
// its box has room. Supply does not change (two times 4 half units become 8). If either
// templar dies or takes another order before they meet, the other stands idle.
class Merging {
public:
  Merging(SimGame& game, Locomotion& motion) : game_(game), motion_(motion) {}

  void merge(SimUnit& templar, SimUnit& partner, BWAPI::TechType tech);
  // One frame of a merge order, or of an Archon's warp.
  void advance(SimUnit& unit);

  static constexpr int kMeetRangePx = 4;

private:
  void fuse(SimUnit& leader, SimUnit& partner);

  SimGame& game_;
  Locomotion& motion_;
};

}  // namespace Sim
