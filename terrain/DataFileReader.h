#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ZEMT {

// Reads the values of a terrain data file: one value per line, each line ended by "\n" (a
// "\r" before it is allowed), numbers in the classic "C" form whatever the global locale.
//
// The first value that is missing or malformed fails the reader: it keeps the line and the
// reason of that first failure, and every later read answers a neutral value (0, false, -1
// for an object number) without looking at the text. A caller can therefore read a whole
// record and test ok() once, and no value a failed reader answers is out of its range.
class DataFileReader {
public:
  explicit DataFileReader(std::string text);

  // A decimal int that fits in 32 bits, with an optional minus sign.
  int readInt();
  // An int that must equal `expected` (a record's own number, the version).
  void expectInt(int expected, const char* what);
  // A count of items that each need at least `linesPerItem` more lines: 0 up to what the
  // rest of the file can hold. Anything else fails the reader.
  int readCount(int linesPerItem, const char* what);
  // The number of one of `count` objects, 0 .. count-1; -1 (null) only when `nullAllowed`.
  int readObjectNumber(int count, bool nullAllowed, const char* what);
  // 0 or 1.
  bool readBool(const char* what);
  // A finite double.
  double readDouble(const char* what);

  // Fails unless every line has been read.
  void expectEnd();
  // Fails the reader with a reason of the caller's, at the line read last.
  void fail(const std::string& reason);

  bool ok() const { return ok_; }
  // Lines not yet read.
  std::size_t remainingLines() const { return lineCount_ - linesRead_; }
  // The 1-based line of the first failure (0 when the file ended before it) and its reason.
  int errorLine() const { return errorLine_; }
  const std::string& error() const { return error_; }

private:
  // The next line without its line end; false (and failed) when there is none.
  bool nextLine(std::string_view& line, const char* what);
  void failAt(int line, const std::string& reason);

  std::string text_;
  std::size_t position_ = 0;
  std::size_t lineCount_ = 0;
  std::size_t linesRead_ = 0;
  bool ok_ = true;
  int errorLine_ = 0;
  std::string error_;
};

}  // namespace ZEMT
