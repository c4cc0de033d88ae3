/*
 * Formats each printf-style member's arguments into a string once, then hands it to a protected
 * virtual that the host implements. The Map and Screen drawing helpers only fix the coordinate
 * type and forward to the general virtual.
 */
#include "Game.h"

#include <cstdarg>
#include <cstdio>

namespace BWAPI {
namespace {

// The host's text buffer: longer texts are cut.
constexpr int kTextBufferSize = 1024;

// vsnprintf writes at most 1023 characters plus the terminator, so longer output is cut rather
// than written past the buffer.
std::string format(const char* format, va_list args) {
  char buffer[kTextBufferSize];
  std::vsnprintf(buffer, sizeof buffer, format, args);
  return buffer;
}

}  // namespace

void Game::printf(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string text = format(fmt, args);
  // format consumes the va_list once, and the list is closed before the virtual call, which only
  // ever sees the finished string.
  va_end(args);
  showText(text);
}

void Game::sendText(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string text = format(fmt, args);
  va_end(args);
  sendTextToAll(text);
}

void Game::drawText(CoordinateType ctype, int x, int y, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string text = format(fmt, args);
  va_end(args);
  drawFormattedText(ctype, x, y, text);
}

void Game::drawTextMap(int x, int y, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string text = format(fmt, args);
  va_end(args);
  drawFormattedText(CoordinateType::Map, x, y, text);
}

void Game::drawTextScreen(int x, int y, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string text = format(fmt, args);
  va_end(args);
  drawFormattedText(CoordinateType::Screen, x, y, text);
}

void Game::drawBoxMap(int left, int top, int right, int bottom, Color color, bool isSolid) {
  drawBox(CoordinateType::Map, left, top, right, bottom, color, isSolid);
}

void Game::drawCircleMap(int x, int y, int radius, Color color, bool isSolid) {
  drawCircle(CoordinateType::Map, x, y, radius, color, isSolid);
}

void Game::drawLineMap(int x1, int y1, int x2, int y2, Color color) {
  drawLine(CoordinateType::Map, x1, y1, x2, y2, color);
}

}  // namespace BWAPI
