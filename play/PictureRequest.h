#pragma once

#include <optional>
#include <string>

namespace Sim {

// A picture the player is asked to take: the frame (0 is the first) and the file to write.
struct PictureRequest {
  int frame = 0;
  std::string path;
};

// The largest frame number a request may name.
inline constexpr int kMaxPictureFrame = 10'000'000;

// Parses "FRAME:FILE" (the file name may hold further colons). On a bad value returns nothing
// and sets `error` to a message that says why.
std::optional<PictureRequest> parsePictureRequest(const std::string& text, std::string& error);

}  // namespace Sim
