// Principal-variation search with null move, reductions and pruning, and the quiescence
// search.
#include "engine/search_full.h"

#include "engine/attack.h"
#include "engine/eval.h"
#include "engine/move.h"
#include "engine/move_check.h"
#include "engine/move_do.h"
#include "engine/option.h"
#include "engine/piece.h"
#include "engine/pv.h"
#include "engine/recog.h"
#include "engine/search.h"
#include "engine/search_modern.h"
#include "engine/see.h"
#include "engine/skill.h"
#include "engine/sort.h"
#include "engine/square.h"
#include "engine/trans.h"
#include "engine/util.h"
#include "engine/value.h"

namespace engine {

constexpr int HEIGHT_LAST = 254;  // deeper nodes return the static evaluation
constexpr int PROMOTION_BONUS = 900;

std::atomic<bool> UseTrans{true};
int MultiPv = 1;

static bool UseNull;
static bool UseNullEval;
static int NullReduction;
static bool UseVer;
static bool UseVerEndgame;
static int VerReduction;
static bool UseHistory;
static int HistoryValue;
static bool UseFutility;
static int FutilityMargin;
static bool UseDelta;
static int DeltaMargin;
static int CheckDepth;
static bool PvKeepsTableBounds;

static int full_root_multipv(list_t* list, board_t* board, int depth, int line_nb);
static void root_enter_move(int depth, int move, int pos, int size);
static void search_full_bookkeeping(int height);
static int full_new_depth(int depth, int move, board_t* board, bool single_reply, bool in_pv);
static bool move_is_real(int move);
static bool pawn_reaches_seventh(int move, const board_t* board);
static bool bare_king_in_corner_stalemate(const board_t* board);
static int mate_distance_lower(board_t* board, int height, int alpha);
static int full_verification(board_t* board, int alpha, int beta, int depth, int height,
                             int trans_move, uint16_t pv[], int* best_move);
static void full_cut_history(int best_move, board_t* board, const uint16_t played[], int played_nb);
static int full_store(board_t* board, int best_move, int depth, int height, int best, int old_alpha,
                      int beta);

void search_full_init(list_t* list, board_t* board) {
  const char* string = option_get_string("NullMove Pruning");
  if (my_string_equal(string, "Always")) {
    UseNull = true;
    UseNullEval = false;
  } else if (my_string_equal(string, "Never")) {
    UseNull = false;
    UseNullEval = false;
  } else {
    UseNull = true;
    UseNullEval = true;
  }
  NullReduction = option_get_int("NullMove Reduction");

  string = option_get_string("Verification Search");
  if (my_string_equal(string, "Always")) {
    UseVer = true;
    UseVerEndgame = false;
  } else if (my_string_equal(string, "Never")) {
    UseVer = false;
    UseVerEndgame = false;
  } else {
    UseVer = true;
    UseVerEndgame = true;
  }
  VerReduction = option_get_int("Verification Reduction");

  UseHistory = option_get_bool("History Pruning");
  HistoryValue = (option_get_int("History Threshold") * 16384 + 50) / 100;
  UseFutility = option_get_bool("Futility Pruning");
  FutilityMargin = option_get_int("Futility Margin");
  UseDelta = option_get_bool("Delta Pruning");
  DeltaMargin = option_get_int("Delta Margin");
  CheckDepth = 1 - option_get_int("Quiescence Check Plies");
  MultiPv = option_get_int("MultiPV");
  // With several threads and a depth limit the engine thread has to complete its last
  // iteration itself, while the helpers fill the table with deeper bounds (see full_search).
  PvKeepsTableBounds = search_thread_count() > 1 && SearchInput->depth_limited;
  // A weakened level always searches the classic way: its depth caps, line counts and
  // errors were measured with that search, and the modern one reaches a capped depth with a
  // small fraction of the nodes, which would make every level far weaker than its rating.
  SearchModern = my_string_equal(option_get_string("Search"), "Modern") && !skill_active();
  if (SearchModern) modern_init();

  // A fixed base order (origin, destination, promotion), then the ordering knowledge.
  for (int pos = 0; pos < list_size(list); pos++) {
    int move = list_move(list, pos);
    list->values[pos] = (int16_t) - (((move << 2) & 16383) | ((move >> 12) & 3));
  }
  list_sort(list);

  int trans_move = 0;
  if (UseTrans) {
    int min_depth, max_depth, min_value, max_value;
    if (!trans_retrieve(Trans, board->key, &trans_move, &min_depth, &max_depth, &min_value,
                        &max_value)) {
      trans_move = 0;
    }
  }
  note_moves(list, board, 0, trans_move);
  list_sort(list);
}

int search_full_root(list_t* list, board_t* board, int depth, int search_type) {
  if (SearchModern) return modern_root(list, board, depth, search_type);

  // Step 1. Several lines asked for: the root that keeps them all exact
  int line_nb = MultiPv < list_size(list) ? MultiPv : list_size(list);
  if (line_nb > 1) return full_root_multipv(list, board, depth, line_nb);

  // Step 2. Node count (the root itself does not check the clock)
  SearchCurrent->nodes++;
  SearchInfo->check_countdown--;

  int size = list_size(list);
  if (size == 0) return VALUE_NONE;
  for (int pos = 0; pos < size; pos++) list->values[pos] = (int16_t)VALUE_NONE;

  // Step 3. A single evasion is searched at full depth
  attack_t attack[1];
  attack_set(attack, board);
  bool single_reply = attack_is_check(attack) && size == 1;

  int alpha = -VALUE_INF;
  int beta = VALUE_INF;
  int best_value = VALUE_NONE;
  pv_t best_pv;
  pv_clear(best_pv);

  // Step 4. Loop over the root moves
  for (int pos = 0; pos < size; pos++) {
    int move = list_move(list, pos);
    root_enter_move(depth, move, pos, size);

    int new_depth = full_new_depth(depth, move, board, single_reply, true);
    pv_t new_pv;
    undo_t undo[1];
    int value;
    move_do(board, move, undo);
    if (UseTrans) trans_prefetch(Trans, board->key);
    // Step 5. Principal-variation search: the first move with the full window, the others
    // with a null window and, when one beats alpha, again with the full one
    if (search_type == SEARCH_FULL_WINDOW || pos == 0) {
      value = -full_search(board, -beta, -alpha, new_depth, 1, new_pv, NODE_PV);
    } else {
      value = -full_search(board, -alpha - 1, -alpha, new_depth, 1, new_pv, NODE_CUT);
      if (value > alpha) {
        SearchRoot->changed = true;
        SearchRoot->easy = false;
        SearchRoot->stop_due = false;
        search_update_root();
        value = -full_search(board, -beta, -alpha, new_depth, 1, new_pv, NODE_PV);
      }
    }
    move_undo(board, move, undo);

    // Step 6. The move's value for the next iteration's order; a new best is reported
    list->values[pos] =
        (int16_t)(value <= alpha ? -VALUE_INF : (value < VALUE_INF ? value : VALUE_INF));

    if (value > best_value) {
      best_value = value;
      if (value > alpha || pos == 0) {
        SearchBest->move = move;
        SearchBest->value = value;
        if (value <= alpha) {
          SearchBest->flags = BOUND_UPPER;  // the first move failed low
        } else if (value < VALUE_INF) {
          SearchBest->flags = BOUND_EXACT;
        } else {
          SearchBest->flags = BOUND_LOWER;
        }
        SearchBest->depth = depth;
        pv_cat(SearchBest->pv, new_pv, move);
        pv_copy(best_pv, SearchBest->pv);
        search_update_best();
      }
      if (value > alpha && search_type == SEARCH_NORMAL) alpha = value;
    }
  }

  // Step 7. Best first for the next iteration, and the PV written back into the table
  list_sort(list);

  if (UseTrans && best_value > -VALUE_MATE && best_value < VALUE_MATE && move_is_real(best_pv[0])) {
    pv_fill(best_pv, board);
  }
  return best_value;
}

// Tells the driver which root move is searched now.
static void root_enter_move(int depth, int move, int pos, int size) {
  SearchRoot->depth = depth;
  SearchRoot->move = move;
  SearchRoot->move_index = pos;
  SearchRoot->move_count = size;
  search_update_root();
}

// The root searched for the best `line_nb` moves, each with an exact value: a move is searched
// with a window that opens at the value of the worst line kept so far, so that it is exact
// whenever it enters the lines. The lines are sent, best first, at the end of the iteration.
static int full_root_multipv(list_t* list, board_t* board, int depth, int line_nb) {
  SearchCurrent->nodes++;
  SearchInfo->check_countdown--;

  int size = list_size(list);
  for (int pos = 0; pos < size; pos++) list->values[pos] = (int16_t)VALUE_NONE;

  attack_t attack[1];
  attack_set(attack, board);
  bool single_reply = attack_is_check(attack) && size == 1;

  struct line_t {
    int value;
    pv_t pv;
  };
  static thread_local line_t lines[MULTIPV_MAX];
  int kept = 0;
  int best_value = VALUE_NONE;

  for (int pos = 0; pos < size; pos++) {
    int move = list_move(list, pos);
    root_enter_move(depth, move, pos, size);

    int alpha = kept < line_nb ? -VALUE_INF : lines[line_nb - 1].value;
    int new_depth = full_new_depth(depth, move, board, single_reply, true);
    pv_t new_pv;
    undo_t undo[1];
    int value;
    move_do(board, move, undo);
    if (kept < line_nb) {
      value = -full_search(board, -VALUE_INF, VALUE_INF, new_depth, 1, new_pv, NODE_PV);
    } else {
      value = -full_search(board, -alpha - 1, -alpha, new_depth, 1, new_pv, NODE_CUT);
      if (value > alpha) {
        value = -full_search(board, -VALUE_INF, -alpha, new_depth, 1, new_pv, NODE_PV);
      }
    }
    move_undo(board, move, undo);

    if (value <= alpha) {
      list->values[pos] = (int16_t)-VALUE_INF;
      continue;
    }
    list->values[pos] = (int16_t)value;

    // Into the lines, in order of value; the worst drops out when all are taken.
    int at = kept < line_nb ? kept++ : line_nb - 1;
    while (at > 0 && lines[at - 1].value < value) {
      lines[at].value = lines[at - 1].value;
      pv_copy(lines[at].pv, lines[at - 1].pv);
      at--;
    }
    lines[at].value = value;
    pv_cat(lines[at].pv, new_pv, move);

    if (value > best_value) {
      best_value = value;
      if (pos > 0) {
        SearchRoot->changed = true;
        SearchRoot->easy = false;
        SearchRoot->stop_due = false;
      }
      SearchBest->move = move;
      SearchBest->value = value;
      SearchBest->flags = BOUND_EXACT;
      SearchBest->depth = depth;
      pv_copy(SearchBest->pv, lines[at].pv);
      search_update_best();
    }
  }

  list_sort(list);
  for (int i = 0; i < kept; i++)
    search_send_line(i + 1, depth, lines[i].value, BOUND_EXACT, lines[i].pv);

  if (UseTrans && best_value > -VALUE_MATE && best_value < VALUE_MATE &&
      move_is_real(lines[0].pv[0])) {
    pv_fill(lines[0].pv, board);
  }
  return best_value;
}

// The value held within the bounds [min, max].
static inline int value_within(int value, int min, int max) {
  return value < min ? min : (value > max ? max : value);
}

// Mate-distance pruning: narrows the window to the scores still possible at this height;
// true with the bound to return when nothing is left of it.
static inline bool mate_distance_prune(board_t* board, int height, int* alpha, int* beta,
                                       int* bound) {
  int lower = mate_distance_lower(board, height, *alpha);
  if (*alpha < lower) {
    *alpha = lower;
    if (lower >= *beta) {
      *bound = lower;
      return true;
    }
  }
  int upper = VALUE_MATE - height - 1;
  if (upper < *beta) {
    *beta = upper;
    if (upper <= *alpha) {
      *bound = upper;
      return true;
    }
  }
  return false;
}

int full_search(board_t* board, int alpha, int beta, int depth, int height, uint16_t pv[],
                int node_type) {
  // Step 1. At the horizon the quiescence search takes over
  if (depth <= 0) return full_quiescence(board, alpha, beta, 0, height, pv);

  // Step 2. Node count, time and input check, selective depth
  search_full_bookkeeping(height);
  pv_clear(pv);

  // Step 3. Draws by repetition or by recognised material
  if (board_is_repetition(board) || recog_draw(board)) return VALUE_DRAW;

  // Step 4. Mate distance pruning
  int bound;
  if (mate_distance_prune(board, height, &alpha, &beta, &bound)) return bound;
  int old_alpha = alpha;

  // Step 5. Transposition table lookup: the move always orders; the bounds cut only outside
  // the PV, so that the PV is never cut short by an entry, unless PvKeepsTableBounds
  int trans_move = 0;
  int table_min = -VALUE_INF;
  int table_max = VALUE_INF;
  if (UseTrans) {
    int move, min_depth, max_depth, min_value, max_value;
    if (trans_retrieve(Trans, board->key, &move, &min_depth, &max_depth, &min_value, &max_value)) {
      trans_move = move;
      if (node_type != NODE_PV || PvKeepsTableBounds) {
        // A proven mate holds at any depth.
        if (min_value > VALUE_EVAL_INF) min_depth = depth;
        if (max_value < -VALUE_EVAL_INF) max_depth = depth;
        int min = min_depth >= depth ? value_from_trans(min_value, height) : -VALUE_INF;
        if (min >= beta) return min;
        int max = max_depth >= depth ? value_from_trans(max_value, height) : VALUE_INF;
        if (max <= alpha) return max;
        if (node_type != NODE_PV) {
          if (min == max) return min;
        } else if (min <= max) {
          // Other threads store deeper results than this one reaches. A null-window probe
          // cuts on them; if the open-window search of the same node did not keep to them,
          // every re-search after a probe's fail high would fail low again, at every PV node
          // below it. The window narrows to the bounds and the result stays within them.
          // (In a search under the clock, which ends on time anyway, the engine plays
          // stronger without this.)
          table_min = min;
          table_max = max;
          if (min - 1 > alpha) alpha = min - 1;
          if (max + 1 < beta) beta = max + 1;
        }
      }
    }
  }

  // Step 6. Too deep to go on: the static evaluation
  if (height > HEIGHT_LAST) return eval(board);

  attack_t attack[1];
  attack_set(attack, board);
  bool in_check = attack_is_check(attack);

  uint16_t played[LIST_SIZE];
  int played_nb = 0;
  int best = VALUE_NONE;
  int best_move = 0;
  pv_t new_pv;
  undo_t undo[1];
  sort_t sort[1];
  bool skip_iid = false;
  int me = board->turn;

  // Step 7. Null move pruning: passing and still failing high shows the node is good enough;
  // not in check, not against a mate bound, and not with king and pawns alone, where
  // zugzwang is likely
  if (UseNull && depth >= 2 && node_type != NODE_PV && !in_check && !value_is_mate(beta) &&
      board->piece_count[me] >= 2) {
    bool try_null = true;
    if (UseNullEval && depth > NullReduction + 1 && eval(board) < beta) try_null = false;
    if (try_null) {
      move_do_null(board, undo);
      if (UseTrans) trans_prefetch(Trans, board->key);
      int value = -full_search(board, -beta, 1 - beta, depth - NullReduction - 1, height + 1,
                               new_pv, -node_type);
      move_undo_null(board, undo);

      bool verify = UseVer && value >= beta && depth > VerReduction &&
                    !(UseVerEndgame && board->piece_count[me] > 2);
      // Step 8. Verification search: in the endgame (or always, by option) the cut is
      // trusted only when a reduced search of the real moves also fails high
      if (verify) {
        pv_t ver_pv;
        int ver_move;
        int ver_best =
            full_verification(board, alpha, beta, depth, height, trans_move, ver_pv, &ver_move);
        if (ver_best >= beta) {
          pv_copy(pv, ver_pv);
          played_nb = 0;
          if (ver_move != 0) played[played_nb++] = (uint16_t)ver_move;
          if (ver_move != 0) good_move(ver_move, board, depth, height);
          full_cut_history(ver_move, board, played, played_nb);
          return full_store(board, ver_move, depth, height, ver_best, old_alpha, beta);
        }
        skip_iid = true;
      } else if (value >= beta) {
        // An unproven mate is not returned.
        int cut = value < VALUE_EVAL_INF ? value : VALUE_EVAL_INF;
        return full_store(board, 0, depth, height, cut, old_alpha, beta);
      }
    }
  }

  // Step 9. Internal iterative deepening: a PV node with no table move finds one by a
  // shallower search, widened when it fails low
  if (!skip_iid && node_type == NODE_PV && depth >= 3 && trans_move == 0) {
    int value = full_search(board, alpha, beta, depth - 2, height, new_pv, NODE_PV);
    if (value <= alpha) {
      value = full_search(board, -VALUE_INF, beta, depth - 2, height, new_pv, NODE_PV);
    }
    trans_move = new_pv[0];
  }

  // Step 10. Loop over the moves, in the order of the move picker
  {
    sort_init(sort, board, attack, depth, height, trans_move);
    bool single_reply = in_check && list_size(sort->list) == 1;
    bool futility_known = false;
    int futility_value = 0;
    int move;
    while ((move = sort_next(sort)) != 0) {
      // Step 11. Extensions, then the reduction of late moves with a poor history outside the PV
      int new_depth = full_new_depth(depth, move, board, single_reply, node_type == NODE_PV);
      bool reduced = false;
      if (node_type != NODE_PV && new_depth == depth - 1 && UseHistory && depth > 2 && !in_check &&
          played_nb >= 3 && sort->value < HistoryValue) {
        new_depth = depth - 2;
        reduced = true;
      }

      // Step 12. Futility pruning at the last ply: a quiet move that cannot lift the
      // evaluation plus a margin to alpha is skipped, its bound kept as the best
      if (node_type != NODE_PV && depth == 1 && UseFutility && new_depth == 0 && !in_check &&
          !move_is_tactical(move, board) && !pawn_reaches_seventh(move, board)) {
        if (!futility_known) {
          futility_value = eval(board) + FutilityMargin;
          futility_known = true;
        }
        if (alpha >= futility_value) {
          if (best < futility_value) {
            best = futility_value;
            pv_clear(pv);
          }
          continue;
        }
      }

      // Step 13. Principal-variation search; a reduced move that fails high is searched again
      // at its full depth
      int value;
      move_do(board, move, undo);
      if (UseTrans) trans_prefetch(Trans, board->key);
      if (node_type == NODE_PV) {
        if (played_nb == 0) {
          value = -full_search(board, -beta, -alpha, new_depth, height + 1, new_pv, NODE_PV);
        } else {
          value = -full_search(board, -alpha - 1, -alpha, new_depth, height + 1, new_pv, NODE_CUT);
          if (value > alpha) {
            value = -full_search(board, -beta, -alpha, new_depth, height + 1, new_pv, NODE_PV);
          }
        }
      } else {
        value = -full_search(board, -beta, -alpha, new_depth, height + 1, new_pv, -node_type);
        if (reduced && value >= beta) {
          value = -full_search(board, -beta, -alpha, new_depth + 1, height + 1, new_pv, -node_type);
        }
      }
      move_undo(board, move, undo);
      played[played_nb++] = (uint16_t)move;

      // Step 14. New best move; a fail high ends the loop
      if (value > best) {
        best = value;
        pv_cat(pv, new_pv, move);
        if (value > alpha) {
          alpha = value;
          best_move = move;
          if (value >= beta) {
            good_move(move, board, depth, height);
            full_cut_history(best_move, board, played, played_nb);
            best = value_within(best, table_min, table_max);
            return full_store(board, best_move, depth, height, best, old_alpha, beta);
          }
        }
      }
      // An expected cut node that did not cut on its first move is an all node
      if (node_type == NODE_CUT) node_type = NODE_ALL;
    }
  }

  // Step 15. No legal move: mate or stalemate
  if (best == VALUE_NONE) return in_check ? -VALUE_MATE + height : VALUE_DRAW;
  if (best_move != 0) good_move(best_move, board, depth, height);
  best = value_within(best, table_min, table_max);
  return full_store(board, best_move, depth, height, best, old_alpha, beta);
}

// The node searched again without a null move, at a depth reduced by VerReduction, with
// the window (alpha, beta): returns its value (0 with no legal move), its best move and PV.
static int full_verification(board_t* board, int alpha, int beta, int depth, int height,
                             int trans_move, uint16_t pv[], int* best_move) {
  int ver_depth = depth - VerReduction;
  search_full_bookkeeping(height);
  attack_t attack[1];
  attack_set(attack, board);
  sort_t sort[1];
  sort_init(sort, board, attack, ver_depth, height, trans_move);
  int best = VALUE_NONE;
  *best_move = 0;
  pv_clear(pv);
  pv_t new_pv;
  undo_t undo[1];
  int move;
  while ((move = sort_next(sort)) != 0) {
    int child_depth = move_is_check(move, board) ? ver_depth : ver_depth - 1;
    move_do(board, move, undo);
    if (UseTrans) trans_prefetch(Trans, board->key);
    int value = -full_search(board, -beta, -alpha, child_depth, height + 1, new_pv, NODE_ALL);
    move_undo(board, move, undo);
    if (value > best) {
      best = value;
      pv_cat(pv, new_pv, move);
    }
    if (value > alpha) {
      alpha = value;
      *best_move = move;
    }
    if (value >= beta) break;
  }
  return best == VALUE_NONE ? 0 : best;
}

// Step 16. History update after a fail high: the quiet move that cut is rewarded, the quiet
// moves tried before it are penalised.
static void full_cut_history(int best_move, board_t* board, const uint16_t played[],
                             int played_nb) {
  if (best_move == 0 || move_is_tactical(best_move, board)) return;
  for (int i = 0; i < played_nb - 1; i++) history_bad(played[i], board);
  history_good(best_move, board);
}

// Step 17. Transposition table store: a lower bound when the result rose above alpha, an
// upper bound when it stayed below beta (both: an exact value). Returns the result.
static int full_store(board_t* board, int best_move, int depth, int height, int best, int old_alpha,
                      int beta) {
  if (UseTrans) {
    int min_value = best > old_alpha ? value_to_trans(best, height) : -VALUE_INF;
    int max_value = best < beta ? value_to_trans(best, height) : VALUE_INF;
    trans_store(Trans, board->key, best_move, depth, min_value, max_value);
  }
  return best;
}

int full_quiescence(board_t* board, int alpha, int beta, int depth, int height, uint16_t pv[]) {
  // Step 1. Node count, time and input check, selective depth
  search_full_bookkeeping(height);
  pv_clear(pv);

  // Step 2. Draws by repetition or by recognised material
  if (board_is_repetition(board) || recog_draw(board)) return VALUE_DRAW;

  // Step 3. Mate distance pruning
  int bound;
  if (mate_distance_prune(board, height, &alpha, &beta, &bound)) return bound;
  int old_alpha = alpha;

  attack_t attack[1];
  attack_set(attack, board);
  bool in_check = attack_is_check(attack);

  // Step 4. Stand pat: out of check the static evaluation is a lower bound, since the side
  // need not capture; in check every evasion is searched
  int best;
  int delta_value;
  if (in_check) {
    if (height > HEIGHT_LAST) return eval(board);
    best = VALUE_NONE;
    depth++;  // evasions do not use up quiescence depth
    delta_value = VALUE_INF;
  } else {
    if (height > HEIGHT_LAST) return eval(board);
    if (bare_king_in_corner_stalemate(board)) return VALUE_DRAW;
    best = eval(board);
    if (best > alpha) {
      if (best >= beta) return best;
      alpha = best;
    }
    delta_value = UseDelta ? best + DeltaMargin : VALUE_INF;
  }

  // Step 5. Loop over captures and promotions (and checks in the first plies)
  sort_t sort[1];
  sort_init_qs(sort, board, attack, depth >= CheckDepth);
  int me = board->turn;
  pv_t new_pv;
  undo_t undo[1];
  int move;
  while ((move = sort_next_qs(sort)) != 0) {
    // Step 6. Delta pruning in null-window nodes: a capture whose gain cannot reach alpha is
    // skipped; capturing a queen or a pawn about to promote is always tried
    if (UseDelta && beta == old_alpha + 1 && !in_check && !move_is_check(move, board) &&
        !pawn_reaches_seventh(move, board)) {
      int captured = move_capture(move, board);
      bool keep =
          piece_is_queen(captured) || (piece_is_pawn(captured) && !move_is_en_passant(move) &&
                                       square_rank_rel(move_to(move), me) <= RANK_2);
      if (!keep) {
        int gain = delta_value;
        if (move_is_en_passant(move)) {
          gain += VALUE_PAWN;
        } else {
          gain += ValuePiece[captured];
        }
        if (move_is_promote(move)) gain += PROMOTION_BONUS;
        if (alpha >= gain) {
          if (best < gain) {
            best = gain;
            pv_clear(pv);
          }
          continue;
        }
      }
    }

    // Step 7. Search the move; a fail high returns at once
    move_do(board, move, undo);
    int value = -full_quiescence(board, -beta, -alpha, depth - 1, height + 1, new_pv);
    move_undo(board, move, undo);

    if (value > best) {
      best = value;
      pv_cat(pv, new_pv, move);
      if (value > alpha) {
        if (value >= beta) return value;
        alpha = value;
      }
    }
  }

  // Step 8. In check with no evasion: mated
  if (best == VALUE_NONE) return -VALUE_MATE + height;
  return best;
}

void pv_fill(const uint16_t pv[], board_t* board) {
  int move = pv[0];
  if (!move_is_real(move)) return;
  undo_t undo[1];
  move_do(board, move, undo);
  pv_fill(pv + 1, board);
  move_undo(board, move, undo);
  trans_store(Trans, board->key, move, TRANS_DEPTH_PV, -VALUE_INF, VALUE_INF);
}

bool value_is_mate(int value) {
  return value < -VALUE_EVAL_INF || value > VALUE_EVAL_INF;
}

int value_to_mate(int value) {
  if (value > VALUE_EVAL_INF) return (VALUE_MATE + 1 - value) / 2;
  if (value < -VALUE_EVAL_INF) return -(value + VALUE_MATE) / 2;
  return 0;
}

// search_check may longjmp out of every search frame: keep them free of objects with
// destructors, locks and allocations.
static void search_full_bookkeeping(int height) {
  SearchCurrent->nodes++;
  if (--SearchInfo->check_countdown <= 0) {
    SearchInfo->check_countdown += SearchInfo->check_interval;
    search_check();
  }
  if (height > SearchCurrent->seldepth) SearchCurrent->seldepth = height;
}

static int full_new_depth(int depth, int move, board_t* board, bool single_reply, bool in_pv) {
  if (single_reply || move_is_check(move, board)) return depth;
  if (in_pv) {
    if (move_to(move) == board->tactical_square && see_move(move, board) > 0) return depth;
    if (piece_is_pawn(board->squares[move_from(move)]) &&
        square_rank_rel(move_to(move), board->turn) == RANK_7 && see_move(move, board) >= 0) {
      return depth;
    }
  }
  return depth - 1;
}

static bool move_is_real(int move) {
  return move != MOVE_NONE && move != MOVE_NULL;
}

static bool pawn_reaches_seventh(int move, const board_t* board) {
  return piece_is_pawn(board->squares[move_from(move)]) &&
         square_rank_rel(move_to(move), board->turn) >= RANK_7;
}

// A lone king in a corner, not in check, with no safe square: stalemate.
static bool bare_king_in_corner_stalemate(const board_t* board) {
  int me = board->turn;
  if (board->piece_count[me] != 1 || board->pawn_count[me] != 0) return false;
  int king = king_pos(board, me);
  if (king != A1 && king != H1 && king != A8 && king != H8) return false;
  int opp = me ^ 1;
  for (int i = 0; KingInc[i] != 0; i++) {
    int to = king + KingInc[i];
    int piece = board->squares[to];
    if ((piece == EMPTY || piece_is_colour(piece, opp)) && !is_attacked(board, to, opp)) {
      return false;
    }
  }
  return true;
}

// The lowest score the side to move can get here: mated now, or at the earliest two plies on.
static int mate_distance_lower(board_t* board, int height, int alpha) {
  int lower = -VALUE_MATE + height + 2;
  // Whether the side is mated now matters only when alpha is below the later bound.
  if (alpha < lower && board_is_mate(board)) lower = -VALUE_MATE + height;
  return lower;
}

}  // namespace engine
