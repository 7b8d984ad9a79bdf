// Draw knowledge: patterns that shrink the evaluation's scale factors, and the exact draw
// recognisers of the search for a few endings with at most four men.
#pragma once

#include "engine/board.h"
#include "engine/material.h"
#include "engine/pawn.h"

namespace engine {

// Room for every man of both colours and the closing 0.
constexpr int DRAW_LIST_SIZE = 32 + 1;

void eval_draw_patterns(const board_t* board, const material_info_t* mat_info,
                        const pawn_info_t* pawn_info, int mul[2]);
int draw_init_list(int list[], const board_t* board, int pawn_colour);
bool draw_kpkq(const int list[], int turn);
bool draw_kpkr(const int list[], int turn);
bool recog_draw(const board_t* board);
bool kpk_draw(int pawn, int king, int defender, int turn);

}  // namespace engine
