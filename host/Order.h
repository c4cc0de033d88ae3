/*
 * Keeps the orders in one X-macro list and expands it into the id enum, the named constants here
 * and the name table in Order.cpp. One entry added to the list updates all three in step, and its
 * place in the list is its id.
 */
#pragma once

#include <compare>
#include <string>

namespace BWAPI {

// The orders a unit can be carrying out, as the host reports them.
#define BWAPI_ORDER_LIST(X)                                                                     \
  X(Die) X(Stop) X(Move) X(AttackMove) X(AttackUnit) X(Follow) X(Patrol) X(HoldPosition)        \
  X(PlayerGuard) X(Nothing) X(Guard)                                                            \
  X(PlaceBuilding) X(ConstructingBuilding) X(IncompleteBuilding) X(Repair) X(BuildAddon)        \
  X(Train) X(TrainFighter) X(ResearchTech) X(Upgrade)                                           \
  X(Larva) X(ZergUnitMorph) X(ZergBuildingMorph) X(ZergBirth)                                   \
  X(MoveToMinerals) X(WaitForMinerals) X(MiningMinerals) X(ReturnMinerals)                      \
  X(MoveToGas) X(WaitForGas) X(HarvestGas) X(ReturnGas) X(ResetCollision)                       \
  X(BuildingLiftOff) X(BuildingLand) X(Sieging) X(Unsieging)                                    \
  X(CastPsionicStorm) X(CastStasisField) X(ArchonWarp) X(DarkArchonMeld)                        \
  X(CompletingArchonSummon) X(WarpingArchon) X(WarpingDarkArchon)                               \
  X(None) X(Unknown)

namespace OrderIds {
// Ids count up from 0 in list order (Die = 0, Stop = 1), and Count ends up equal to the number of
// entries.
enum : int {
#define BWAPI_ORDER_ID(name) name,
  BWAPI_ORDER_LIST(BWAPI_ORDER_ID)
#undef BWAPI_ORDER_ID
  Count
};
}  // namespace OrderIds

class Order {
public:
  constexpr Order() = default;
  // Ids outside the table give Unknown.
  constexpr explicit Order(int id) : id_(id >= 0 && id < OrderIds::Count ? id : OrderIds::Unknown) {}

  constexpr int getID() const { return id_; }
  const std::string& getName() const;

  constexpr bool operator==(const Order&) const = default;
  constexpr auto operator<=>(const Order&) const = default;

private:
  int id_ = OrderIds::None;
};

namespace Orders {
// Each constant takes the name of its list entry, so Orders::Stop holds OrderIds::Stop.
#define BWAPI_ORDER_CONSTANT(name) inline constexpr Order name{OrderIds::name};
BWAPI_ORDER_LIST(BWAPI_ORDER_CONSTANT)
#undef BWAPI_ORDER_CONSTANT
}  // namespace Orders

}  // namespace BWAPI
