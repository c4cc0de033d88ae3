#pragma once

// A digest of a terrain data file's bytes (64-bit FNV-1a): equal files give equal digests, and
// a changed file gives another one with overwhelming likelihood. For the equivalence checks of
// the data files that the analysis writes (the terrain tests and orvandel-terrain-files).

#include <cstdint>
#include <string>

namespace testing_support {

inline std::uint64_t dataDigest(const std::string& bytes) {
  std::uint64_t digest = 0xcbf29ce484222325ULL;
  for (const unsigned char byte : bytes) {
    digest ^= byte;
    digest *= 0x100000001b3ULL;
  }
  return digest;
}

}  // namespace testing_support
