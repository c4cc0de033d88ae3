#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Threads for the independent steps of one terrain analysis. The analysis runs inside the
// host's callback; every thread it starts is joined before the analysis returns, and each
// piece of work touches only what no other piece reads or writes meanwhile, so the results do
// not depend on the number of threads or on their timing. The host and the terrain log are
// used only by the calling thread.
//
// The analysis runs up to kMaxAnalysisThreads threads at a time, the calling one included, and
// no more than the machine has cores (analysisThreads()); on a machine with one core (or when
// a thread cannot be started) every piece of work runs on the calling thread, one after
// another, in the order the analysis starts them.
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

  // The work on a thread of its own; null, the work not done, when the analysis has one thread
  // or no thread can be started (for work that must not run before its caller goes on).
  static std::unique_ptr<BackgroundWork> onThreadOnly(std::function<void()> work);

  void join();

private:
  struct OnThreadOnly {};
  BackgroundWork(std::function<void()> work, OnThreadOnly);
  void run();

  std::function<void()> work_;
  std::thread thread_;
  std::exception_ptr failure_;
};

// Items handed from one thread to another in the order they were sent. Unbounded.
template <class Item>
class WorkChannel {
public:
  void send(Item item) {
    const std::lock_guard<std::mutex> lock(mutex_);
    waiting_.push_back(std::move(item));
    if (waiting_.size() == 1) arrived_.notify_one();
  }
  // No item follows (also when the sender failed).
  void close() {
    const std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    arrived_.notify_one();
  }
  // The items sent since the last call, in order, after waiting for some; false once the
  // channel is closed and empty.
  bool receive(std::vector<Item>& items) {
    items.clear();
    std::unique_lock<std::mutex> lock(mutex_);
    arrived_.wait(lock, [&] { return closed_ || !waiting_.empty(); });
    items.swap(waiting_);
    return !items.empty();
  }

private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<Item> waiting_;
  bool closed_ = false;
};

// Calls body(i) for every i in [0, count), spread over `threads` threads (the calling one
// among them; at most analysisThreads()), and returns when all calls are done; throws the
// first exception a call threw (the others still run to their end). The calls for different
// i must be independent.
void forEachInParallel(std::size_t count, const std::function<void(std::size_t)>& body, unsigned threads);

}  // namespace ZEMT
