#pragma once

#include <array>
#include <cstdint>

namespace Sim {

// How long the module's callbacks took per frame, as tournaments count it. Times in
// milliseconds; the slowest frame's number is -1 when no frame was counted.
struct FrameTimes {
  int frames = 0;
  double meanMs = 0.0;
  double p99Ms = 0.0;
  double slowestMs = 0.0;
  int slowestFrame = -1;
  int over55ms = 0;
  int over1s = 0;
  int over10s = 0;
};

// The module's time per frame, kept in a fixed amount of memory however long the game: exact
// counts, sums and the slowest frame, and a histogram for the 99th percentile (to the
// microsecond below kFineLimitMs, within 1% above). Frame 0 (onStart and the first onFrame,
// where the terrain is analysed or loaded) is also reported on its own, since tournaments
// allow it far more time than the frames after it.
class FrameClock {
public:
  // The time of the next frame: frame 0 first, then one call per frame played.
  void record(double seconds);

  int framesRecorded() const { return frames_; }
  // Milliseconds of frame 0; 0 before it is recorded.
  double frameZeroMs() const { return frameZeroMs_; }
  // Every frame, frame 0 included.
  FrameTimes allFrames() const;
  // The frames after frame 0.
  FrameTimes afterFrameZero() const;

  // Times below this are binned to the microsecond.
  static constexpr int kFineLimitMs = 10;

private:
  struct Tally {
    int frames = 0;
    double totalMs = 0.0;
    double slowestMs = 0.0;
    int slowestFrame = -1;
    int over55ms = 0;
    int over1s = 0;
    int over10s = 0;

    void add(double ms, int frame);
    FrameTimes times() const;
  };

  static constexpr int kFineBins = kFineLimitMs * 1000;
  // Bins of 1% width from kFineLimitMs up to about 16 minutes; slower frames share the last.
  static constexpr int kCoarseBins = 1200;
  static int binOf(double ms);
  // The time a bin stands for: its microsecond, or the upper edge of a coarse bin.
  static double binMs(int bin);
  // Nearest rank: the smallest binned time that at least 99% of the frames (after frame 0,
  // or all of them) do not exceed.
  double p99Ms(bool withFrameZero) const;

  int frames_ = 0;
  double frameZeroMs_ = 0.0;
  Tally after_;
  Tally all_;
  // Frames after frame 0 per bin (frame 0 is kept apart).
  std::array<std::uint32_t, kFineBins + kCoarseBins> bins_{};
};

}  // namespace Sim
