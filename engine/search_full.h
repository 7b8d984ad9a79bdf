// Principal-variation search with null move, reductions and pruning, and the quiescence
// search.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/board.h"
#include "engine/list.h"

namespace engine {

constexpr int NODE_PV = 0;
constexpr int NODE_CUT = 1;
constexpr int NODE_ALL = -1;

constexpr int SEARCH_NORMAL = 0;
constexpr int SEARCH_FULL_WINDOW = 1;  // every root move with an open window (first iteration)

constexpr int MULTIPV_MAX = 64;

// Switched by "hashon"/"hashoff", which may come while helper threads search.
extern std::atomic<bool> UseTrans;
extern int MultiPv;  // root lines reported per iteration, from the option "MultiPV"

void search_full_init(list_t* list, board_t* board);
int search_full_root(list_t* list, board_t* board, int depth, int search_type);
int full_search(board_t* board, int alpha, int beta, int depth, int height, uint16_t pv[],
                int node_type);
int full_quiescence(board_t* board, int alpha, int beta, int depth, int height, uint16_t pv[]);
void pv_fill(const uint16_t pv[], board_t* board);

bool value_is_mate(int value);
int value_to_mate(int value);

}  // namespace engine
