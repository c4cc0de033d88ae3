#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Text made fit for a terminal or a log line: the bytes that could upset either are written as
// \xNN (two lowercase hex digits).

// The text with its control bytes (below 0x20, and 0x7f) escaped; other bytes (UTF-8 among
// them) stay as they are.
std::string escapeControlBytes(std::string_view text);

// A piece of text for a message: its first `limit` bytes between two `mark`s, control bytes
// and bytes of 0x80 and above escaped (a cut could split a UTF-8 sequence, and the text may be
// no UTF-8 at all), and "..." before the closing mark when the text was cut.
std::string quoteEscaped(std::string_view text, std::size_t limit, char mark);
