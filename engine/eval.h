// Static evaluation: material, piece-square sums, pawns, piece activity, king safety, passed
// pawns and fixed patterns, blended by game phase and scaled down in drawish endings.
#pragma once

#include "engine/board.h"

namespace engine {

void eval_init();
int eval(const board_t* board);
int shelter_square(const board_t* board, int square, int colour);

}  // namespace engine
