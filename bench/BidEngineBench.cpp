#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "arbitrator/BidEngine.h"

using Arbitrator::BidEngine;
using Arbitrator::UnitController;
using BWAPI::Unit;

namespace {

constexpr int kUnits = 200;
constexpr int kControllers = 8;

// Opaque unit keys, never dereferenced.
std::array<std::max_align_t, kUnits> unitSlots;

Unit* unit(int i) { return reinterpret_cast<Unit*>(&unitSlots[i]); }

// A manager-like bidder: accepts what it is offered and raises its bid to 100 on it, as the
// managers do, and drops its bid when it loses the unit.
class Bidder : public UnitController {
public:
  Bidder(BidEngine& engine, int id) : engine(engine), id(id) {}

  void onOffer(std::set<Unit*> units) override {
    for (Unit* u : units) {
      if (engine.accept(this, u)) {
        engine.setBid(this, u, 100);
      }
    }
  }
  void onRevoke(Unit* u, double) override { engine.removeBid(this, u); }
  std::string getName() const override { return "Bidder " + std::to_string(id); }
  void update() override {}

  BidEngine& engine;
  int id;
};

// One frame: every controller bids on its share of the units (each unit draws bids from
// several controllers), then the engine runs its offer passes. With churn, the bids move a
// little every frame so that some units change hands.
void runFrames(benchmark::State& state, bool churn) {
  BidEngine engine;
  std::vector<std::unique_ptr<Bidder>> bidders;
  for (int c = 0; c < kControllers; ++c) {
    bidders.push_back(std::make_unique<Bidder>(engine, c));
  }
  int frame = 0;
  for (auto _ : state) {
    for (int c = 0; c < kControllers; ++c) {
      for (int i = c % 3; i < kUnits; i += 3) {
        const int shift = churn ? (frame + i) % 7 : 0;
        engine.setBid(bidders[c].get(), unit(i), 10.0 + 10.0 * ((c + shift) % kControllers));
      }
    }
    engine.update();
    ++frame;
  }
  state.SetItemsProcessed(state.iterations() * kUnits);
}

void BM_FrameWithSteadyBids(benchmark::State& state) { runFrames(state, false); }
void BM_FrameWithChangingBids(benchmark::State& state) { runFrames(state, true); }

BENCHMARK(BM_FrameWithSteadyBids);
BENCHMARK(BM_FrameWithChangingBids);

}  // namespace
