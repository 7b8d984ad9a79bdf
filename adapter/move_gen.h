// Pseudo-legal and legal move generation, Chess960 castling included.
#pragma once

#include "adapter/board.h"
#include "adapter/list.h"

namespace adapter {

void gen_moves(list_t* list, const board_t* board);
void gen_legal_moves(list_t* list, const board_t* board);

}  // namespace adapter
