/*
 * Turns "FRAME:FILE" into a PictureRequest, rejecting a missing colon, a frame outside 0 to
 * kMaxPictureFrame or an empty file name.
 */
#include "play/PictureRequest.h"

#include <charconv>

namespace Sim {

std::optional<PictureRequest> parsePictureRequest(const std::string& text, std::string& error) {
  // Only the first colon splits, so "120:C:\pics\a.svg" gives frame 120 and the file
  // "C:\pics\a.svg".
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos) {
    error = "'" + text + "' is not FRAME:FILE";
    return std::nullopt;
  }
  const std::string frameText = text.substr(0, colon);
  PictureRequest request;
  request.path = text.substr(colon + 1);
  // Digits only: from_chars alone would take a sign.
  const bool digits = !frameText.empty() && frameText.find_first_not_of("0123456789") ==
                                                std::string::npos;
  long long frame = -1;
  if (digits) {
    auto [end, status] = std::from_chars(frameText.data(), frameText.data() + frameText.size(),
                                         frame);
    // A value too large for long long is refused here and left at -1, and so fails the range
    // check.
    if (status != std::errc() || end != frameText.data() + frameText.size()) frame = -1;
  }
  // "-5" fails the digit check, so frame stays -1 and this message is given. The frame is checked
  // before the file name, so "x:" reports its frame.
  if (frame < 0 || frame > kMaxPictureFrame) {
    error = "the frame of '" + text + "' is not a number from 0 to " +
            std::to_string(kMaxPictureFrame);
    return std::nullopt;
  }
  if (request.path.empty()) {
    error = "'" + text + "' names no file after the colon";
    return std::nullopt;
  }
  request.frame = int(frame);
  return request;
}

}  // namespace Sim
