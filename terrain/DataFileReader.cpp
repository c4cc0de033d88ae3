/*
 * Reads a terrain data file's text, held whole in memory, as one typed value per line, keeping the
 * first failure. Every read goes through nextLine, which checks ok_, moves position_ past the next
 * "\n" and counts linesRead_. The value is then parsed by parseWhole, so text after the number
 * fails too. failAt keeps only the first reason, and since nextLine returns early once failed,
 * later reads touch nothing. readCount weighs each count against remainingLines, so a corrupt
 * count cannot ask for more items than the file's lines could hold.
 */
#include "terrain/DataFileReader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>
#include <type_traits>
#include <utility>

#include "util/TextEscape.h"

namespace ZEMT {

namespace {

// Parses the whole of `line` as a number; from_chars never looks at the locale.
template <class T>
bool parseWhole(std::string_view line, T& value) {
  if (line.empty()) return false;
  const char* first = line.data();
  const char* last = line.data() + line.size();
  std::from_chars_result result{};
  if constexpr (std::is_floating_point_v<T>) {
    result = std::from_chars(first, last, value, std::chars_format::general);
  } else {
    result = std::from_chars(first, last, value);
  }
  // Requiring ptr == last rejects trailing text such as "12x" or "3 ", and ec reports an overflow
  // such as "3000000000" for an int.
  return result.ec == std::errc() && result.ptr == last;
}

// A piece of a line fit for a message on a terminal or in the terrain log, in double quotes
// (quoteEscaped); its first kQuoteLimit bytes.
constexpr std::size_t kQuoteLimit = 40;

std::string quoted(std::string_view line) { return quoteEscaped(line, kQuoteLimit, '"'); }

}  // namespace

DataFileReader::DataFileReader(std::string text) : text_(std::move(text)) {
  // Counts line ends, so "1\n2\n" holds two lines.
  lineCount_ = std::size_t(std::count(text_.begin(), text_.end(), '\n'));
  // A last line without its line end counts as a line, so that reading it fails on the
  // missing end rather than on a missing line.
  if (!text_.empty() && text_.back() != '\n') ++lineCount_;
}

bool DataFileReader::nextLine(std::string_view& line, const char* what) {
  if (!ok_) return false;
  if (position_ >= text_.size()) {
    failAt(0, std::string("file ends before ") + what);
    return false;
  }
  // Counted before the search for a line end, so an unterminated last line is reported under its
  // own number.
  ++linesRead_;
  const std::size_t end = text_.find('\n', position_);
  if (end == std::string::npos) {
    failAt(int(linesRead_), std::string("no line end after ") + what);
    return false;
  }
  line = std::string_view(text_).substr(position_, end - position_);
  // Dropping a "\r" lets files with "\r\n" line ends parse the same.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  position_ = end + 1;
  return true;
}

int DataFileReader::readInt() {
  std::string_view line;
  if (!nextLine(line, "a number")) return 0;
  int value = 0;
  if (!parseWhole(line, value)) {
    fail(quoted(line) + " is not an int");
    return 0;
  }
  return value;
}

void DataFileReader::expectInt(int expected, const char* what) {
  std::string_view line;
  if (!nextLine(line, what)) return;
  int value = 0;
  if (!parseWhole(line, value) || value != expected) {
    fail(std::string(what) + " should be " + std::to_string(expected));
  }
}

int DataFileReader::readCount(int linesPerItem, const char* what) {
  std::string_view line;
  if (!nextLine(line, what)) return 0;
  int count = 0;
  if (!parseWhole(line, count) || count < 0) {
    fail(std::string(what) + " is not a count");
    return 0;
  }
  // With 3 lines per item and 10 lines left, room is 3 and a count of 4 fails; linesPerItem below
  // 1 is taken as 1.
  const std::size_t room = remainingLines() / std::size_t(std::max(linesPerItem, 1));
  if (std::size_t(count) > room) {
    fail(std::string(what) + " " + std::to_string(count) + " is more than the rest of the file holds");
    return 0;
  }
  return count;
}

int DataFileReader::readObjectNumber(int count, bool nullAllowed, const char* what) {
  std::string_view line;
  if (!nextLine(line, what)) return -1;
  int number = 0;
  // For count 5 with nullAllowed, -1 through 4 pass; with count 0 only -1 can pass.
  if (!parseWhole(line, number) || number < (nullAllowed ? -1 : 0) || number >= count) {
    fail(std::string(what) + " is not the number of one of " + std::to_string(count) +
         (nullAllowed ? " objects or -1" : " objects"));
    return -1;
  }
  return number;
}

bool DataFileReader::readBool(const char* what) {
  std::string_view line;
  if (!nextLine(line, what)) return false;
  // Only the exact texts pass, so "true" or " 1" fail.
  if (line != "0" && line != "1") {
    fail(std::string(what) + " is not 0 or 1");
    return false;
  }
  return line == "1";
}

double DataFileReader::readDouble(const char* what) {
  std::string_view line;
  if (!nextLine(line, what)) return 0.0;
  double value = 0.0;
  // from_chars accepts "inf" and "nan", so isfinite is what refuses them.
  if (!parseWhole(line, value) || !std::isfinite(value)) {
    fail(std::string(what) + " is not a finite number");
    return 0.0;
  }
  return value;
}

void DataFileReader::expectEnd() {
  // The first unread line is the one reported.
  if (ok_ && position_ < text_.size()) failAt(int(linesRead_) + 1, "more lines after the last section");
}

void DataFileReader::fail(const std::string& reason) { failAt(int(linesRead_), reason); }

void DataFileReader::failAt(int line, const std::string& reason) {
  // A second failure leaves the first line and reason in place.
  if (!ok_) return;
  ok_ = false;
  errorLine_ = line;
  error_ = reason;
}

}  // namespace ZEMT
