// Which mineral fields a worker can walk to from a depot's site: hand-made grounds with a
// sealed back row, a walled pocket, a field closed in by a building, and one too far round.

#include <gtest/gtest.h>

#include <set>

#include "host/BWAPI.h"
#include "managers/FieldReach.h"
#include "support/TestGame.h"
#include "util/TheGame.h"

using namespace BWAPI;

namespace {

constexpr TilePosition kDepot{10, 10};

// A 32 x 32 map, open but for the walls the test draws, with mineral fields where it says.
struct Ground {
  Sim::MapData map = Sim::MapData::grid(32, 32);

  // Walk tiles of the build tiles x0 .. x1 - 1, y0 .. y1 - 1 become unwalkable.
  void wall(int x0, int y0, int x1, int y1) {
    for (int y = 4 * y0; y < 4 * y1; ++y)
      for (int x = 4 * x0; x < 4 * x1; ++x) map.walkable[std::size_t(y) * 128 + std::size_t(x)] = 0;
  }
  void field(int x, int y) {
    map.resources.push_back({UnitTypes::Resource_Mineral_Field, {x, y}, 1500});
  }
};

struct Played {
  Sim::SimGame game;
  explicit Played(Sim::MapData map) : game(std::move(map), options()) { theGame = &game; }
  ~Played() { theGame = nullptr; }
  static Sim::GameOptions options() {
    Sim::GameOptions o;
    o.startingUnits = false;
    return o;
  }
  std::set<Unit*> fieldsAt(std::initializer_list<TilePosition> tiles) const {
    std::set<Unit*> found;
    for (Unit* unit : game.getStaticMinerals())
      for (TilePosition tile : tiles)
        if (unit->getTilePosition() == tile) found.insert(unit);
    return found;
  }
};

}  // namespace

TEST(FieldReach, AFieldSealedBehindTheFrontRowIsNotReached) {
  // Above the depot a front row at y 7 and a back row right behind it at y 6, walled above
  // and at both ends, as on iccup-baekmagoji.
  Ground ground;
  for (int x : {8, 10, 12, 14}) {
    ground.field(x, 7);
    ground.field(x, 6);
  }
  ground.wall(0, 0, 32, 6);
  // Beside both rows: a worker could mine a back field from a corner beside the front row.
  ground.wall(6, 6, 8, 8);
  ground.wall(16, 6, 18, 8);
  Played played(ground.map);
  const std::set<Unit*> front = played.fieldsAt({{8, 7}, {10, 7}, {12, 7}, {14, 7}});
  const std::set<Unit*> all(played.game.getStaticMinerals().begin(),
                            played.game.getStaticMinerals().end());
  ASSERT_EQ(all.size(), 8u);
  EXPECT_EQ(reachableFields(kDepot, all, 480), front);
}

TEST(FieldReach, AFieldInAPocketOrClosedInByABuildingIsNotReached) {
  Ground ground;
  ground.field(4, 14);   // in the open
  ground.field(20, 14);  // walled all round
  ground.wall(18, 12, 24, 13);
  ground.wall(18, 16, 24, 17);
  ground.wall(18, 13, 19, 16);
  ground.wall(23, 13, 24, 16);
  ground.field(4, 4);    // in a nook that a Gateway closes
  ground.wall(0, 0, 10, 4);
  ground.wall(0, 4, 3, 9);
  ground.wall(7, 4, 10, 5);
  Played played(ground.map);
  const std::set<Unit*> all(played.game.getStaticMinerals().begin(),
                            played.game.getStaticMinerals().end());
  EXPECT_EQ(reachableFields(kDepot, all, 480),
            played.fieldsAt({{4, 14}, {4, 4}}));
  played.game.spawn(played.game.selfPlayer(), UnitTypes::Protoss_Gateway, {3, 5});
  EXPECT_EQ(reachableFields(kDepot, all, 480), played.fieldsAt({{4, 14}}))
      << "the Gateway closes the nook";
}

TEST(FieldReach, AFieldReachedOnlyFartherRoundThanTheWindowIsNotReached) {
  // A wall between the depot and a field just beyond it, open only far away at the bottom.
  Ground ground;
  ground.field(20, 10);
  ground.wall(17, 0, 18, 28);
  Played played(ground.map);
  const std::set<Unit*> all(played.game.getStaticMinerals().begin(),
                            played.game.getStaticMinerals().end());
  EXPECT_TRUE(reachableFields(kDepot, all, 480).empty()) << "the way round is over 480 pixels";
  EXPECT_EQ(reachableFields(kDepot, all, 1024), all) << "a wider window takes the way round";
  EXPECT_TRUE(reachableFields(kDepot, {}, 480).empty());
}
