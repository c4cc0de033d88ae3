/*
 * Decides how many threads the terrain analysis may use and runs work on them. analysisThreads
 * reads a shared atomic limit; at 0 it falls back to the core count, clamped to [1,
 * kMaxAnalysisThreads]. BackgroundWork either starts one piece of work on its own thread or runs
 * it inside the constructor, and in both cases stores any exception for join to rethrow.
 * forEachInParallel hands indices from a shared atomic counter to the caller and its helper
 * threads, and keeps only the first exception, under a mutex.
 */
#include "terrain/AnalysisThreads.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

namespace ZEMT {

namespace {

// 0: as many as the machine has cores.
std::atomic<unsigned> threadLimit{0};

}  // namespace

unsigned analysisThreads() {
  const unsigned limit = threadLimit.load();
  if (limit != 0) return limit;
  return std::clamp(std::thread::hardware_concurrency(), 1u, kMaxAnalysisThreads);
}

void limitAnalysisThreads(unsigned threads) { threadLimit.store(std::min(threads, kMaxAnalysisThreads)); }

BackgroundWork::BackgroundWork(std::function<void()> work) : work_(std::move(work)) {
  if (analysisThreads() > 1) {
    try {
      // The thread captures this, so the object must stay where it is until it is joined; copying
      // is deleted for that reason.
      thread_ = std::thread([this] { run(); });
      return;
    } catch (const std::system_error&) {
      // No thread to be had: the work runs here.
    }
  }
  // With one thread, or when no thread could start, the work is done before the constructor
  // returns; any exception still waits in failure_ for join.
  run();
}

BackgroundWork::BackgroundWork(std::function<void()> work, OnThreadOnly) : work_(std::move(work)) {
  thread_ = std::thread([this] { run(); });
}

std::unique_ptr<BackgroundWork> BackgroundWork::onThreadOnly(std::function<void()> work) {
  if (analysisThreads() <= 1) return nullptr;
  try {
    return std::unique_ptr<BackgroundWork>(new BackgroundWork(std::move(work), OnThreadOnly()));
  } catch (const std::system_error&) {
    return nullptr;
  }
}

void BackgroundWork::run() {
  try {
    work_();
  } catch (...) {
    failure_ = std::current_exception();
  }
}

BackgroundWork::~BackgroundWork() {
  if (thread_.joinable()) thread_.join();
}

void BackgroundWork::join() {
  if (thread_.joinable()) thread_.join();
  // exchange clears the stored exception, so a second join does not throw it again; the destructor
  // only joins and never rethrows.
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

void forEachInParallel(std::size_t count, const std::function<void(std::size_t)>& body, unsigned threads) {
  std::atomic<std::size_t> next{0};
  std::mutex failureMutex;
  std::exception_ptr failure;
  const auto drain = [&] {
    // Each next++ claims an index no other thread gets, so every i in [0, count) runs exactly
    // once.
    for (std::size_t i = next++; i < count; i = next++) {
      try {
        body(i);
      } catch (...) {
        const std::lock_guard<std::mutex> lock(failureMutex);
        if (!failure) failure = std::current_exception();
      }
    }
  };
  const unsigned allowed = std::clamp(threads, 1u, analysisThreads());
  // Example: count 3 with 4 allowed threads gives min(3, 2) = 2 helpers, so no thread starts
  // without an index to take.
  const std::size_t helpers = std::min<std::size_t>(allowed - 1, count > 0 ? count - 1 : 0);
  std::vector<std::thread> helperThreads;
  for (std::size_t k = 0; k < helpers; ++k) {
    try {
      helperThreads.emplace_back(drain);
    } catch (const std::system_error&) {
      break;  // the threads started so far, and this one, do the work
    }
  }
  drain();
  for (std::thread& thread : helperThreads) thread.join();
  // The exception is rethrown only after every helper has been joined.
  if (failure) std::rethrow_exception(failure);
}

}  // namespace ZEMT
