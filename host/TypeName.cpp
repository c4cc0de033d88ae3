/*
 * Builds the lookup key; the unsigned char cast keeps toupper's argument valid.
 */
#include "TypeName.h"

#include <cctype>

namespace BWAPI {

std::string typeNameKey(std::string_view name) {
  std::string key(name);
  for (char& c : key)
    c = c == ' ' ? '_' : char(std::toupper(static_cast<unsigned char>(c)));
  return key;
}

}  // namespace BWAPI
