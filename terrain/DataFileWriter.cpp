#include "terrain/DataFileWriter.h"

#include <charconv>
#include <cmath>

namespace ZEMT {

namespace {

// Significant digits of a double, as the standard stream writes one by default.
constexpr int kDoubleDigits = 6;

}  // namespace

// to_chars never looks at the locale; with a precision it writes what printf's %g would.

void DataFileWriter::writeInt(int value) {
  char buffer[16];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  text_.append(buffer, result.ptr);
  text_ += '\n';
}

void DataFileWriter::writeCount(std::size_t count) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, count);
  text_.append(buffer, result.ptr);
  text_ += '\n';
}

void DataFileWriter::writeDouble(double value, const char* what) {
  if (!std::isfinite(value)) {
    fail(std::string(what) + " is not a finite number");
    return;
  }
  char buffer[32];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, kDoubleDigits);
  text_.append(buffer, result.ptr);
  text_ += '\n';
}

void DataFileWriter::writeBool(bool value) { text_ += value ? "1\n" : "0\n"; }

void DataFileWriter::fail(const std::string& reason) {
  if (!ok_) return;
  ok_ = false;
  error_ = reason;
}

}  // namespace ZEMT
