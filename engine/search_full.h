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

// Switched by "hashon"/"hashoff", which may come while helper threads search.
extern std::atomic<bool> UseTrans;
extern int MultiPv;  // root lines reported per iteration, from the option "MultiPV"

struct search_thread_t;

void search_full_init(search_thread_t* thread, list_t* list, board_t* board);
// One iteration at the root: the moves of `list` searched to `depth` on the thread's board.
int search_full_root(search_thread_t* thread, list_t* list, int depth, int search_type);
// How the classic and the modern search each search below the root they share.
struct root_search_t {
  // The search of a root move's reply: a PV node (open window) or an expected cut node.
  int (*child)(search_thread_t* thread, int alpha, int beta, int depth, uint16_t pv[],
               bool pv_node);
  // The depth a root move is searched to.
  int (*new_depth)(int depth, int move, board_t* board, bool single_reply);
  // Called before each root move is played (may be null).
  void (*enter)(search_thread_t* thread, int move, const board_t* board);
};

// One pass over the root moves for `line_nb` lines with the window (alpha, beta), below
// which `kind` searches (see search_full.cpp).
int root_search(search_thread_t* thread, const root_search_t* kind, list_t* list, int depth,
                int search_type, int line_nb, int alpha, int beta);
// The search functions work on the thread's board, thread->current->board.
int full_search(search_thread_t* thread, int alpha, int beta, int depth, int height, uint16_t pv[],
                int node_type);
int full_quiescence(search_thread_t* thread, int alpha, int beta, int depth, int height,
                    uint16_t pv[]);
void pv_fill(const uint16_t pv[], board_t* board);

bool value_is_mate(int value);
int value_to_mate(int value);

}  // namespace engine
