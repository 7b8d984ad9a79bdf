// The modern search, chosen by the option "Search": late-move reductions and pruning, static
// null move, razoring, futility and exchange pruning, adaptive null move, aspiration windows,
// counter-move and continuation histories, and a time use that follows the root's stability.
#pragma once

#include "engine/board.h"
#include "engine/list.h"
#include "engine/search.h"

namespace engine {

// Parts of the modern search that can be switched off one by one (option "Search Parts Off",
// not listed: for measuring what each part is worth).
enum {
  MODERN_LMR = 1 << 0,          // letter l: late-move reductions
  MODERN_LMP = 1 << 1,          // p: late-move pruning
  MODERN_RFP = 1 << 2,          // r: static null move
  MODERN_RAZOR = 1 << 3,        // z: razoring
  MODERN_FUTILITY = 1 << 4,     // f: futility pruning of quiet moves
  MODERN_SEE = 1 << 5,          // s: exchange pruning at shallow depth
  MODERN_QS_FUTILITY = 1 << 6,  // q: futility pruning of captures in the quiescence search
  MODERN_ASPIRATION = 1 << 7,   // a: aspiration windows at the root
  MODERN_CHECK_EXT = 1 << 8,    // c: checks extended only when they do not lose material
  MODERN_NULL = 1 << 9,         // n: null-move reduction by depth and margin
  MODERN_ORDER = 1 << 10,       // o: counter-move and continuation histories
  MODERN_IIR = 1 << 11,         // i: internal iterative reduction
  MODERN_TIME = 1 << 12,        // t: time by the root's stability
  MODERN_ENDGAME = 1 << 13,     // e: fifty-move scaling and the wrong bishop
  MODERN_EVAL_CACHE = 1 << 14,  // v: static values kept by position
};

// True while the current search is the modern one (set at the start of every search).
extern bool SearchModern;

// Reads the modern search's settings; called by search_full_init when "Search" is Modern.
void modern_init();
// One iteration at the root, as search_full_root, with the modern search below it.
int modern_root(search_thread_t* thread, list_t* list, int depth, int search_type);
// Frees the thread's modern tables (when the thread ends).
void modern_free(search_thread_t* thread);
// The evaluation the modern search uses: the static one, scaled towards a draw as the
// fifty-move counter grows and in the wrong-bishop endings.
int modern_eval(const search_thread_t* thread, const board_t* board);
// After each iteration of a search with a clock: true when no new iteration should start.
// Sets thread->root->time_scale, by which the soft limit stretches or shrinks.
bool modern_iteration_done(search_thread_t* thread, int depth, double time, double soft);
// Whether the part is switched on (for the driver's time use).
bool modern_part_on(int part);

}  // namespace engine
