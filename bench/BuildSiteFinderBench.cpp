#include <benchmark/benchmark.h>

#include <memory>
#include <set>
#include <string>

#include "host/BWAPI.h"
#include "managers/BuildSiteFinder.h"
#include "sim/MapData.h"
#include "sim/SimGame.h"
#include "util/TheGame.h"

namespace {

// A game on a shared 128 x 128 map with the usual starting units and no Pylon, so nothing is
// powered and every Gateway site is refused.
struct UnpoweredGame {
  std::unique_ptr<Sim::SimGame> game;

  explicit UnpoweredGame(const std::string& mapName) {
    Sim::GameOptions options;
    options.selfStart = 0;
    options.enemyStart = 1;
    game = std::make_unique<Sim::SimGame>(
        Sim::MapData::read(std::string(ORVANDEL_MAPS_DIR) + "/" + mapName), options);
    theGame = game.get();
  }
  ~UnpoweredGame() { theGame = nullptr; }
};

// The spiral as the site test defines it, one full test per site.
BWAPI::TilePosition literalSpiral(const BuildSiteFinder& finder, BWAPI::TilePosition seed,
                                  BWAPI::UnitType type) {
  const int width = theGame->mapWidth();
  const int height = theGame->mapHeight();
  int x = seed.x, y = seed.y, dx = 0, dy = 1, leg = 1, steps = 0, legs = 0;
  while (leg < width) {
    if (x >= 0 && x < width && y >= 0 && y < height &&
        finder.canPlaceWithSpace(BWAPI::TilePosition(x, y), type))
      return BWAPI::TilePosition(x, y);
    x += dx;
    y += dy;
    if (++steps == leg) {
      steps = 0;
      const int turned = dy;
      dy = -dx;
      dx = turned;
      if (++legs % 2 == 0) ++leg;
    }
  }
  return BWAPI::TilePositions::None;
}

BWAPI::TilePosition startOf(const Sim::SimGame& game) { return game.self()->getStartLocation(); }
BWAPI::TilePosition centreOf(const Sim::SimGame& game) {
  return BWAPI::TilePosition(game.mapWidth() / 2, game.mapHeight() / 2);
}

template <BWAPI::TilePosition (*Seed)(const Sim::SimGame&)>
void BM_FailingGatewaySpiral(benchmark::State& state) {
  UnpoweredGame setup("andromeda.map");
  BuildSiteFinder finder;
  finder.buildDistance = 2;
  const BWAPI::TilePosition seed = Seed(*setup.game);
  for (auto _ : state) {
    BWAPI::TilePosition site = finder.findPlacementNear(seed, BWAPI::UnitTypes::Protoss_Gateway);
    if (site != BWAPI::TilePositions::None) state.SkipWithError("a site was found");
    benchmark::DoNotOptimize(site);
  }
}
BENCHMARK(BM_FailingGatewaySpiral<startOf>)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FailingGatewaySpiral<centreOf>)->Unit(benchmark::kMicrosecond);

template <BWAPI::TilePosition (*Seed)(const Sim::SimGame&)>
void BM_FailingGatewaySpiralLiteral(benchmark::State& state) {
  UnpoweredGame setup("andromeda.map");
  BuildSiteFinder finder;
  finder.buildDistance = 2;
  const BWAPI::TilePosition seed = Seed(*setup.game);
  for (auto _ : state) {
    BWAPI::TilePosition site = literalSpiral(finder, seed, BWAPI::UnitTypes::Protoss_Gateway);
    if (site != BWAPI::TilePositions::None) state.SkipWithError("a site was found");
    benchmark::DoNotOptimize(site);
  }
}
BENCHMARK(BM_FailingGatewaySpiralLiteral<startOf>)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FailingGatewaySpiralLiteral<centreOf>)->Unit(benchmark::kMicrosecond);

// No geyser is left, so every Assimilator site is refused by the host: without a margin test,
// each site of the spiral asks the host.
void BM_FailingAssimilatorSpiral(benchmark::State& state) {
  UnpoweredGame setup("andromeda.map");
  for (BWAPI::Unit* geyser : std::set<BWAPI::Unit*>(setup.game->getStaticGeysers()))
    setup.game->kill(geyser);
  BuildSiteFinder finder;
  const BWAPI::TilePosition seed = centreOf(*setup.game);
  for (auto _ : state) {
    BWAPI::TilePosition site =
        finder.findPlacementNear(seed, BWAPI::UnitTypes::Protoss_Assimilator);
    if (site != BWAPI::TilePositions::None) state.SkipWithError("a site was found");
    benchmark::DoNotOptimize(site);
  }
}
BENCHMARK(BM_FailingAssimilatorSpiral)->Unit(benchmark::kMicrosecond);

// Pylons stand around the start, and every tile they could power is reserved: the powered
// sites fail on their margins.
void BM_FailingGatewaySpiralWithPylonsAllReserved(benchmark::State& state) {
  UnpoweredGame setup("andromeda.map");
  const BWAPI::TilePosition start = startOf(*setup.game);
  BuildSiteFinder finder;
  finder.buildDistance = 2;
  for (BWAPI::TilePosition offset : {BWAPI::TilePosition(-6, 0), BWAPI::TilePosition(6, 0),
                                     BWAPI::TilePosition(0, -6), BWAPI::TilePosition(0, 6)}) {
    const BWAPI::TilePosition at = start + offset;
    if (setup.game->canBuildHere(nullptr, at, BWAPI::UnitTypes::Protoss_Pylon))
      setup.game->spawn(setup.game->selfPlayer(), BWAPI::UnitTypes::Protoss_Pylon, at);
  }
  finder.reserveArea(BWAPI::TilePosition(0, 0), setup.game->mapWidth(), setup.game->mapHeight());
  for (auto _ : state) {
    BWAPI::TilePosition site = finder.findPlacementNear(start, BWAPI::UnitTypes::Protoss_Gateway);
    if (site != BWAPI::TilePositions::None) state.SkipWithError("a site was found");
    benchmark::DoNotOptimize(site);
  }
}
BENCHMARK(BM_FailingGatewaySpiralWithPylonsAllReserved)->Unit(benchmark::kMicrosecond);

// The whole map is reserved, so every site of the spiral fails on its margin: the spiral is
// walked to its end.
template <BWAPI::TilePosition (*Seed)(const Sim::SimGame&)>
void BM_FailingPylonSpiralAllReserved(benchmark::State& state) {
  UnpoweredGame setup("andromeda.map");
  BuildSiteFinder finder;
  finder.buildDistance = 2;
  finder.reserveArea(BWAPI::TilePosition(0, 0), setup.game->mapWidth(), setup.game->mapHeight());
  const BWAPI::TilePosition seed = Seed(*setup.game);
  for (auto _ : state) {
    BWAPI::TilePosition site = finder.findPlacementNear(seed, BWAPI::UnitTypes::Protoss_Pylon);
    if (site != BWAPI::TilePositions::None) state.SkipWithError("a site was found");
    benchmark::DoNotOptimize(site);
  }
}
BENCHMARK(BM_FailingPylonSpiralAllReserved<startOf>)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FailingPylonSpiralAllReserved<centreOf>)->Unit(benchmark::kMicrosecond);

// The everyday case: a Pylon's site near the start location.
void BM_PylonSiteNearStart(benchmark::State& state) {
  UnpoweredGame setup("andromeda.map");
  BuildSiteFinder finder;
  finder.buildDistance = 2;
  const BWAPI::TilePosition start = startOf(*setup.game);
  for (auto _ : state) {
    BWAPI::TilePosition site = finder.findPlacementNear(start, BWAPI::UnitTypes::Protoss_Pylon);
    if (site == BWAPI::TilePositions::None) state.SkipWithError("no site was found");
    benchmark::DoNotOptimize(site);
  }
}
BENCHMARK(BM_PylonSiteNearStart)->Unit(benchmark::kMicrosecond);

// Ground a Pylon would power for a Gateway, nothing being powered yet: found near the start.
void BM_PoweredGroundNearStart(benchmark::State& state) {
  UnpoweredGame setup("andromeda.map");
  BuildSiteFinder finder;
  const BWAPI::TilePosition start = startOf(*setup.game);
  for (auto _ : state) {
    const BuildSiteFinder::PoweredGround ground =
        finder.findPoweredGround(start, BWAPI::UnitTypes::Protoss_Gateway);
    if (ground.site == BWAPI::TilePositions::None) state.SkipWithError("none was found");
    benchmark::DoNotOptimize(ground);
  }
}
BENCHMARK(BM_PoweredGroundNearStart)->Unit(benchmark::kMicrosecond);

// The whole map is reserved: the search for powered ground walks the spiral to its end.
void BM_PoweredGroundAllReserved(benchmark::State& state) {
  UnpoweredGame setup("andromeda.map");
  BuildSiteFinder finder;
  finder.reserveArea(BWAPI::TilePosition(0, 0), setup.game->mapWidth(), setup.game->mapHeight());
  const BWAPI::TilePosition start = startOf(*setup.game);
  for (auto _ : state) {
    const BuildSiteFinder::PoweredGround ground =
        finder.findPoweredGround(start, BWAPI::UnitTypes::Protoss_Gateway);
    if (ground.site != BWAPI::TilePositions::None) state.SkipWithError("one was found");
    benchmark::DoNotOptimize(ground);
  }
}
BENCHMARK(BM_PoweredGroundAllReserved)->Unit(benchmark::kMicrosecond);

}  // namespace
