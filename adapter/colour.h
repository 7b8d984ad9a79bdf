// Colours of the adapter's board: small integers used as bit flags.
#pragma once

namespace adapter {

constexpr int ColourNone = 0;
constexpr int Black = 1;
constexpr int White = 2;

inline bool colour_is_ok(int colour) {
  return colour == Black || colour == White;
}
inline bool colour_is_white(int colour) {
  return colour == White;
}
inline bool colour_is_black(int colour) {
  return colour == Black;
}
inline bool colour_equal(int colour_1, int colour_2) {
  return (colour_1 & colour_2) != 0;
}
inline int colour_opp(int colour) {
  return colour ^ 3;
}

}  // namespace adapter
