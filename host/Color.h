#pragma once

#include <compare>

namespace BWAPI {

// A colour: an index into the host's palette of 256 entries. Entries 0 to 215 are a
// 6 x 6 x 6 colour cube (index = 36 r + 6 g + b, each level 0 to 5 of 51 steps), 216 to
// 255 a ramp of greys from dark to light.
class Color {
public:
  constexpr Color() = default;
  constexpr explicit Color(int paletteIndex) : id_(paletteIndex & 0xff) {}
  // The palette entry nearest to these red, green and blue values (0 to 255 each).
  Color(int red, int green, int blue);

  constexpr int getID() const { return id_; }
  int red() const;
  int green() const;
  int blue() const;

  constexpr bool operator==(const Color&) const = default;
  constexpr auto operator<=>(const Color&) const = default;

private:
  int id_ = 0;
};

namespace Colors {
inline constexpr Color Black{0};
inline constexpr Color Blue{5};
inline constexpr Color Teal{21};
inline constexpr Color Green{30};
inline constexpr Color Cyan{35};
inline constexpr Color Purple{111};
inline constexpr Color Brown{114};
inline constexpr Color Red{180};
inline constexpr Color Orange{198};
inline constexpr Color Yellow{210};
inline constexpr Color White{215};
inline constexpr Color Grey{236};
}  // namespace Colors

}  // namespace BWAPI
