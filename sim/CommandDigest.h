#pragma once

#include <cstdint>
#include <string>

#include "sim/Records.h"

namespace Sim {

// A fingerprint of every command given to one player's units over a game: 64-bit FNV-1a over
// each command's frame, unit, kind, target, position, tile, types, slot and whether the host
// took it. Units count by their id, never by address, so two games that gave the same
// commands in the same order have the same digest, wherever their objects lay in memory.
class CommandDigest {
public:
  void add(const CommandRecord& record);
  // Combines another digest into this one (the game's digest of both players' logs).
  void add(const CommandDigest& other) { mix(std::int64_t(other.hash_)); }

  std::uint64_t value() const { return hash_; }
  // The value as 16 hexadecimal digits.
  std::string text() const;

private:
  void mix(std::int64_t value);

  std::uint64_t hash_ = 0xcbf29ce484222325ull;
};

}  // namespace Sim
