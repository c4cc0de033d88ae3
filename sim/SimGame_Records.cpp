/*
 * Records text and drawing requests instead of showing them. Each text call adds an entry to
 * texts_ stamped with the current frame and its kind. Each draw call appends a DrawRecord to
 * drawings_ holding the shape, the coordinate type and only the fields that shape uses.
 */
#include "sim/SimGame.h"

namespace Sim {

using namespace BWAPI;

// --- Text and drawing ------------------------------------------------------------------------------

void SimGame::showText(const std::string& text) { texts_.add({frame_, TextKind::Printf, text}); }

void SimGame::sendTextToAll(const std::string& text) {
  // Stored as SendText rather than Printf, so a reader of texts_ can tell it from showText.
  texts_.add({frame_, TextKind::SendText, text});
}

void SimGame::drawFormattedText(CoordinateType ctype, int x, int y, const std::string& text) {
  DrawRecord& record = drawings_.emplace_back();
  record.shape = ShapeKind::Text;
  record.coordinates = ctype;
  record.x1 = x, record.y1 = y;
  record.text = text;
}

void SimGame::drawBox(CoordinateType ctype, int left, int top, int right, int bottom, Color color,
                      bool isSolid) {
  DrawRecord& record = drawings_.emplace_back();
  record.shape = ShapeKind::Box;
  record.coordinates = ctype;
  // A box keeps two corners in x1,y1 and x2,y2, while a circle keeps its centre in x1,y1 and its
  // size in radius.
  record.x1 = left, record.y1 = top, record.x2 = right, record.y2 = bottom;
  record.color = color;
  record.solid = isSolid;
}

void SimGame::drawCircle(CoordinateType ctype, int x, int y, int radius, Color color, bool isSolid) {
  DrawRecord& record = drawings_.emplace_back();
  record.shape = ShapeKind::Circle;
  record.coordinates = ctype;
  record.x1 = x, record.y1 = y;
  record.radius = radius;
  record.color = color;
  record.solid = isSolid;
}

void SimGame::drawLine(CoordinateType ctype, int x1, int y1, int x2, int y2, Color color) {
  DrawRecord& record = drawings_.emplace_back();
  record.shape = ShapeKind::Line;
  record.coordinates = ctype;
  record.x1 = x1, record.y1 = y1, record.x2 = x2, record.y2 = y2;
  record.color = color;
}

}  // namespace Sim
