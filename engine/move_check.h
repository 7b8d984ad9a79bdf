// Checking moves: quiet moves that give check, and whether a move gives check.
#pragma once

#include "engine/board.h"
#include "engine/list.h"

namespace engine {

void gen_quiet_checks(list_t* list, board_t* board);
bool move_is_check(int move, board_t* board);

}  // namespace engine
