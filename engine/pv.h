// Principal variations: move arrays ended by 0, and their coordinate text.
#pragma once

#include <cstdint>

#include "engine/board.h"

namespace engine {

constexpr int PV_SIZE = 256;
constexpr int PV_STRING_SIZE = 512;  // the smallest buffer pv_to_string accepts

typedef uint16_t pv_t[PV_SIZE];

inline void pv_clear(uint16_t pv[]) {
  pv[0] = 0;
}

void pv_copy(uint16_t dst[], const uint16_t src[]);
void pv_cat(uint16_t dst[], const uint16_t src[], int move);
// `board`: a position of the game, for the castling moves (move_to_string).
bool pv_to_string(const uint16_t pv[], char string[], int size, const board_t* board = nullptr);

}  // namespace engine
