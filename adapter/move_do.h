// Playing a move on a board, keeping lists, rights and key up to date.
#pragma once

#include "adapter/board.h"

namespace adapter {

void move_do(board_t* board, int move);

}  // namespace adapter
