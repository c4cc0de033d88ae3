/*
 * Writes bytes as \xNN for terminals and log lines, with one helper shared by both functions.
 */
#include "util/TextEscape.h"

#include <cstdio>

namespace {

bool isControlByte(unsigned char c) { return c < 0x20 || c == 0x7f; }

void appendEscaped(std::string& out, unsigned char c) {
  char escaped[8];
  // 0x1b becomes the four characters \x1b; eight bytes leave room for them and the terminator.
  std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
  out += escaped;
}

}  // namespace

std::string escapeControlBytes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char byte : text) {
    const auto c = static_cast<unsigned char>(byte);
    if (isControlByte(c))
      appendEscaped(out, c);
    else
      out += byte;
  }
  return out;
}

std::string quoteEscaped(std::string_view text, std::size_t limit, char mark) {
  std::string out(1, mark);
  for (std::size_t i = 0; i < text.size() && i < limit; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (isControlByte(c) || c >= 0x80)
      appendEscaped(out, c);
    else
      out += static_cast<char>(c);
  }
  // Only a text longer than limit gets the mark of a cut.
  if (text.size() > limit) out += "...";
  return out + mark;
}
