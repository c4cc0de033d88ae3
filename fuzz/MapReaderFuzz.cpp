// Fuzz target: the map reader. Whatever the text, parse either refuses it with a
// MapFormatError or gives a map that the writer writes and the reader reads back the same.

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "sim/MapData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  Sim::MapData map;
  try {
    map = Sim::MapData::parse(in, "fuzz.map");
  } catch (const Sim::MapFormatError&) {
    return 0;
  }
  // Reader and writer agree on one grammar: what was read can be written and read back.
  std::ostringstream written;
  map.write(written);  // throws std::invalid_argument, uncaught, where they disagree
  std::istringstream again(written.str());
  const Sim::MapData back = Sim::MapData::parse(again, "fuzz-written.map");
  std::ostringstream rewritten;
  back.write(rewritten);
  if (rewritten.str() != written.str()) std::abort();
  return 0;
}
