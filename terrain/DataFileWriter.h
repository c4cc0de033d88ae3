#pragma once

#include <cstddef>
#include <string>

namespace ZEMT {

// Collects the values of a terrain data file in memory: each value's text followed by "\n",
// numbers in the classic "C" form whatever the global locale. Doubles get the standard
// stream's default form, 6 significant digits as printf's %g writes them.
//
// A value that could not be read back (a NaN or an infinite double) is not written: the
// writer fails, keeps the reason of its first failure, and the caller writes no file.
class DataFileWriter {
public:
  void writeInt(int value);
  void writeCount(std::size_t count);
  void writeDouble(double value, const char* what);
  void writeBool(bool value);
  // Fails the writer with a reason of the caller's.
  void fail(const std::string& reason);

  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }
  // The file's whole text so far.
  const std::string& text() const { return text_; }

private:
  std::string text_;
  bool ok_ = true;
  std::string error_;
};

}  // namespace ZEMT
