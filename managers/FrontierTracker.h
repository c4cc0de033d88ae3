#pragma once

#include <set>

class EnemyIntel;
namespace ZEMT {
class BaseLocation;
class Chokepoint;
class Region;
}  // namespace ZEMT

// Splits the terrain's regions into an own side, an enemy side and the rest, and keeps the
// chokepoints on the edge of each side (its border chokepoints).
//
// The own side is every region reachable from an own base without entering a region that
// holds a known enemy base, less the regions that the enemy side reaches the same way; the
// enemy side likewise. Without a known enemy base the own side is only the regions of the own
// bases. A region that holds both an own and an enemy base belongs to both sides.
//
// Inputs: the base locations of the own bases, which BaseRegistry writes into ownBases
// before it calls recompute, and the enemy bases of EnemyIntel, compared every update. All
// pointers are terrain objects used as identities; every set iterates in address order.
class FrontierTracker {
public:
  // Every set empty, no intelligence wired.
  FrontierTracker() = default;
  FrontierTracker(const FrontierTracker&) = delete;
  FrontierTracker& operator=(const FrontierTracker&) = delete;

  // Recomputes when EnemyIntel's enemy bases differ from the copy taken last time, then
  // draws the border chokepoints of both sides, whatever the debug switch says: a line in map
  // pixels from each chokepoint's first side to its second, red for the own side and orange
  // for the enemy's.
  void update();
  // Rebuilds the sides and their borders from ownBases and the copy of the enemy bases.
  void recompute();

  // The enemy bases as last copied from EnemyIntel.
  const std::set<ZEMT::BaseLocation*>& enemyBases() const { return enemyBases_; }
  const std::set<ZEMT::Region*>& ownRegions() const { return ownRegions_; }
  const std::set<ZEMT::Region*>& enemyRegions() const { return enemyRegions_; }
  // The chokepoints between a region of the side and a region outside it.
  const std::set<ZEMT::Chokepoint*>& ownBorderChokepoints() const { return ownBorderChokepoints_; }
  const std::set<ZEMT::Chokepoint*>& enemyBorderChokepoints() const {
    return enemyBorderChokepoints_;
  }

  // Wired by the module; not owned. Without it the enemy side stays empty.
  EnemyIntel* enemyIntel = nullptr;
  // The base locations of the own bases; BaseRegistry inserts and erases, then recomputes.
  std::set<ZEMT::BaseLocation*> ownBases;

private:
  std::set<ZEMT::BaseLocation*> enemyBases_;
  std::set<ZEMT::Region*> ownRegions_;
  std::set<ZEMT::Region*> enemyRegions_;
  std::set<ZEMT::Chokepoint*> ownBorderChokepoints_;
  std::set<ZEMT::Chokepoint*> enemyBorderChokepoints_;
};
