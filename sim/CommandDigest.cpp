/*
 * Folds each command record into one 64-bit FNV-1a hash, field by field in a fixed order, and
 * prints the hash as hexadecimal.
 */
#include "sim/CommandDigest.h"

#include <cstdio>

#include "host/Unit.h"

namespace Sim {

namespace {

constexpr std::uint64_t kPrime = 0x100000001b3ull;

// Null units hash as -1, so a command without a target still mixes a value.
int idOf(const BWAPI::Unit* unit) { return unit ? unit->getID() : -1; }

}  // namespace

void CommandDigest::mix(std::int64_t value) {
  for (int byte = 0; byte < 8; ++byte) {
    // Each value adds eight bytes, lowest first; the mask keeps exactly one byte even for negative
    // values.
    hash_ ^= std::uint64_t(value >> (8 * byte)) & 0xffu;
    hash_ *= kPrime;
  }
}

void CommandDigest::add(const CommandRecord& r) {
  // The order and set of fields decide the digest; changing either changes every digest.
  for (std::int64_t value :
       {std::int64_t(r.frame), std::int64_t(idOf(r.unit)), std::int64_t(r.kind), std::int64_t(idOf(r.targetUnit)),
        std::int64_t(r.position.x), std::int64_t(r.position.y), std::int64_t(r.tile.x), std::int64_t(r.tile.y),
        std::int64_t(r.unitType.getID()), std::int64_t(r.tech.getID()), std::int64_t(r.upgrade.getID()),
        std::int64_t(r.slot), std::int64_t(r.accepted)})
    mix(value);
}

std::string CommandDigest::text() const {
  char digits[17];
  // Sixteen digits plus the terminator fill the 17 chars.
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash_));
  return digits;
}

}  // namespace Sim
