// Pseudo-legality of moves taken from elsewhere, and legality of pseudo-legal moves.
#pragma once

#include "engine/board.h"

namespace engine {

bool move_is_pseudo(int move, board_t* board);
bool quiet_is_pseudo(int move, board_t* board);
bool move_is_pseudo_debug(int move, board_t* board);
bool pseudo_is_legal(int move, board_t* board);

}  // namespace engine
