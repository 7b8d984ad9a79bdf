// Legality tests by copy-and-make.
#pragma once

#include "adapter/board.h"
#include "adapter/list.h"

namespace adapter {

// Tests a move by generating or playing it, and cuts a generated list down in place.
bool move_is_pseudo(int move, const board_t* board);
bool pseudo_is_legal(int move, const board_t* board);
bool move_is_legal(int move, const board_t* board);
void filter_legal(list_t* list, const board_t* board);

}  // namespace adapter
