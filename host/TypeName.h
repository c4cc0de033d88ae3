#pragma once

#include <string>
#include <string_view>

namespace BWAPI {

// The host's name key: spaces become underscores and letters are upper-cased, so that
// "protoss zealot" and "Protoss_Zealot" name the same type.
std::string typeNameKey(std::string_view name);

}  // namespace BWAPI
