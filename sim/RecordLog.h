#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Sim {

// The most recent records of one kind, in a bounded amount of memory. Records are added
// during a frame without allocating (room for at least `limit` more is made between frames);
// between frames, once more than `limit` are held, the oldest are dropped so that the newest
// limit / 2 remain. So a reader sees at least the last limit / 2 records (all of them in a
// short game), and a record's number in the whole game is dropped() + its index.
template <class Record>
class RecordLog {
public:
  explicit RecordLog(std::size_t limit) : limit_(limit < 2 ? 2 : limit) {
    records_.reserve(2 * limit_);
  }

  void add(Record record) { records_.push_back(std::move(record)); }

  // Between frames: drops the oldest records past the limit and keeps room for a frame.
  void makeRoom() {
    if (records_.size() <= limit_) return;
    const std::size_t drop = records_.size() - limit_ / 2;
    records_.erase(records_.begin(), records_.begin() + std::ptrdiff_t(drop));
    dropped_ += drop;
    if (records_.capacity() < records_.size() + limit_) records_.reserve(records_.size() + limit_);
  }

  // The records kept, oldest first.
  const std::vector<Record>& records() const { return records_; }
  // Records dropped so far: the first kept record is record number dropped() of the game.
  std::uint64_t dropped() const { return dropped_; }
  std::size_t limit() const { return limit_; }

private:
  std::size_t limit_;
  std::vector<Record> records_;
  std::uint64_t dropped_ = 0;
};

}  // namespace Sim
