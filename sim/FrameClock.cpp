/*
 * Keeps each frame's callback time in fixed memory: two running tallies (every frame, and the
 * frames after frame 0) plus one histogram of the frames after frame 0. The reports take counts,
 * mean and slowest from a tally and the 99th percentile from the histogram. record must be called
 * once per frame in order, because the frame number is the call count. Frame 0 stays out of the
 * histogram and is added back only for the all-frames percentile.
 */
#include "sim/FrameClock.h"

#include <algorithm>
#include <cmath>

namespace Sim {

namespace {

// Coarse bin k spans 10·1.01^k to 10·1.01^(k+1) ms, so each bin is 1% wider than the one before
// it.
constexpr double kCoarseGrowth = 1.01;

}  // namespace

void FrameClock::Tally::add(double ms, int frame) {
  ++frames;
  totalMs += ms;
  // The slowestFrame < 0 test makes the first frame the slowest even at 0 ms. A tie keeps the
  // earlier frame.
  if (ms > slowestMs || slowestFrame < 0) slowestMs = ms, slowestFrame = frame;
  over55ms += ms > 55.0;
  over1s += ms > 1000.0;
  over10s += ms > 10000.0;
}

FrameTimes FrameClock::Tally::times() const {
  FrameTimes times;
  times.frames = frames;
  times.meanMs = frames > 0 ? totalMs / frames : 0.0;
  times.slowestMs = slowestMs;
  times.slowestFrame = slowestFrame;
  times.over55ms = over55ms;
  times.over1s = over1s;
  times.over10s = over10s;
  return times;
}

int FrameClock::binOf(double ms) {
  const double us = std::max(ms, 0.0) * 1000.0;
  if (us < kFineBins) return int(us);
  // Example: 20 ms gives log(2)/log(1.01) ≈ 69.66, truncated to 69, so the bin is 10069.
  const int coarse = int(std::log(ms / kFineLimitMs) / std::log(kCoarseGrowth));
  return kFineBins + std::clamp(coarse, 0, kCoarseBins - 1);
}

double FrameClock::binMs(int bin) {
  if (bin < kFineBins) return (bin + 1) / 1000.0;
  return kFineLimitMs * std::pow(kCoarseGrowth, bin - kFineBins + 1);
}

void FrameClock::record(double seconds) {
  const double ms = seconds * 1000.0;
  const int frame = frames_++;
  all_.add(ms, frame);
  // Frame 0 counts only in all_. It never enters after_ or bins_.
  if (frame == 0) {
    frameZeroMs_ = ms;
    return;
  }
  after_.add(ms, frame);
  ++bins_[std::size_t(binOf(ms))];
}

double FrameClock::p99Ms(bool withFrameZero) const {
  const Tally& tally = withFrameZero ? all_ : after_;
  if (tally.frames == 0) return 0.0;
  const int frameZeroBin = withFrameZero ? binOf(frameZeroMs_) : -1;
  // Nearest rank is ceil(0.99·frames) in integers. For example, 150 frames give (14850+99)/100 =
  // 149.
  const long long rank = std::max<long long>(1, (99LL * tally.frames + 99) / 100);
  long long seen = 0;
  for (std::size_t bin = 0; bin < bins_.size(); ++bin) {
    seen += bins_[bin] + (int(bin) == frameZeroBin ? 1 : 0);
    // The slowest frame bounds every bin it falls in.
    if (seen >= rank) return std::min(binMs(int(bin)), tally.slowestMs);
  }
  return tally.slowestMs;
}

FrameTimes FrameClock::afterFrameZero() const {
  FrameTimes times = after_.times();
  times.p99Ms = p99Ms(false);
  return times;
}

FrameTimes FrameClock::allFrames() const {
  FrameTimes times = all_.times();
  times.p99Ms = p99Ms(true);
  return times;
}

}  // namespace Sim
