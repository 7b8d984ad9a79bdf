// Pseudo-legal move generation in its fixed order, and the legal-move generator.
#pragma once

#include "engine/board.h"
#include "engine/list.h"

namespace engine {

void gen_legal_moves(list_t* list, board_t* board);

void gen_moves(list_t* list, const board_t* board);
void gen_captures(list_t* list, const board_t* board);
void gen_quiet_moves(list_t* list, const board_t* board);

void add_pawn_move(list_t* list, int from, int to);
void add_promote(list_t* list, int move);
void add_castle_moves(list_t* list, const board_t* board);

}  // namespace engine
