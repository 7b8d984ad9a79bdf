// Colours of the engine: White 0, Black 1, and the colour flags carried by piece codes.
#pragma once

namespace engine {

constexpr int WHITE = 0;
constexpr int BLACK = 1;
constexpr int COLOUR_NB = 2;

constexpr bool colour_is_ok(int colour) {
  return colour == WHITE || colour == BLACK;
}
constexpr int colour_opp(int colour) {
  return colour ^ 1;
}
// The piece-code bit of a colour: White 1, Black 2.
constexpr int colour_flag(int colour) {
  return colour + 1;
}

}  // namespace engine
