#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <thread>

// Threads for the independent steps of one terrain analysis. The analysis runs inside the
// host's callback; every thread it starts is joined before the analysis returns, and each
// piece of work touches only what no other piece reads or writes meanwhile, so the results do
// not depend on the number of threads or on their timing. The host and the terrain log are
// used only by the calling thread.
//
// The analysis uses up to kMaxAnalysisThreads threads, the calling one included, and no more
// than the machine has cores; on a machine with one core (or when a thread cannot be started)
// every piece of work runs on the calling thread, one after another, in the order the
// analysis starts them.
namespace ZEMT {

inline constexpr unsigned kMaxAnalysisThreads = 4;

// The threads the analysis may use now, the calling one included: at least 1.
unsigned analysisThreads();
// Sets the most threads the analysis may use (at least 1, at most kMaxAnalysisThreads); 0
// goes back to the machine's cores. For measurements and checks of the thread count.
void limitAnalysisThreads(unsigned threads);

// A piece of work on a thread of its own, or, with one thread, run on the spot by the
// constructor. join() waits for it and throws what it threw; the destructor waits too, and
// swallows what join() was not asked for.
class BackgroundWork {
public:
  explicit BackgroundWork(std::function<void()> work);
  ~BackgroundWork();
  BackgroundWork(const BackgroundWork&) = delete;
  BackgroundWork& operator=(const BackgroundWork&) = delete;

  void join();

private:
  std::function<void()> work_;
  std::thread thread_;
  std::exception_ptr failure_;
};

// Calls body(i) for every i in [0, count), spread over analysisThreads() threads (the
// calling one among them), and returns when all calls are done; throws the first exception a
// call threw (the others still run to their end). The calls for different i must be
// independent.
void forEachInParallel(std::size_t count, const std::function<void(std::size_t)>& body);

}  // namespace ZEMT
