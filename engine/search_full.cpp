// Principal-variation search with null move, reductions and pruning, and the quiescence
// search.
#include "engine/search_full.h"

#include "engine/attack.h"
#include "engine/eval.h"
#include "engine/hot.h"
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

static int root_move_value(search_thread_t* thread, const root_search_t* kind, int new_depth,
                           uint16_t pv[], bool one_line, int alpha, int beta);
static int root_line_enter(search_thread_t* thread, int line_nb, int* kept, int move, int value,
                           const uint16_t pv[]);
static void root_best_may_change(search_thread_t* thread);
static void search_full_bookkeeping(search_thread_t* thread, int height);
static int full_new_depth(int depth, int move, board_t* board, bool single_reply, bool in_pv);
static bool move_is_real(int move);
static bool pawn_reaches_seventh(int move, const board_t* board);
static bool bare_king_in_corner_stalemate(const board_t* board);
static int mate_distance_lower(board_t* board, int height, int alpha);
static int full_verification(search_thread_t* thread, int alpha, int beta, int depth, int height,
                             int trans_move, uint16_t pv[], int* best_move);
static void full_cut_history(search_thread_t* thread, int best_move, board_t* board,
                             const uint16_t played[], int played_nb);
static int full_store(board_t* board, int best_move, int depth, int height, int best, int old_alpha,
                      int beta);

void search_full_init(search_thread_t* thread, list_t* list, board_t* board) {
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
    list->values[pos] = static_cast<int16_t>(-(((move << 2) & 16383) | ((move >> 12) & 3)));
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
  note_moves(thread->sort, list, board, 0, trans_move);
  list_sort(list);
}

// The classic root's child: a PV node or an expected cut node.
static int full_root_child(search_thread_t* thread, int alpha, int beta, int depth, uint16_t pv[],
                           bool pv_node) {
  return full_search(thread, alpha, beta, depth, 1, pv, pv_node ? NODE_PV : NODE_CUT);
}

static int full_root_new_depth(int depth, int move, board_t* board, bool single_reply) {
  return full_new_depth(depth, move, board, single_reply, true);
}

static const root_search_t FULL_ROOT = {full_root_child, full_root_new_depth, nullptr};

int search_full_root(search_thread_t* thread, list_t* list, int depth, int search_type) {
  if (SearchModern) return modern_root(thread, list, depth, search_type);

  // Step 1. Node count (the root itself does not check the clock)
  thread->current->nodes++;
  thread->info->check_countdown--;
  if (list_size(list) == 0) return VALUE_NONE;

  // Step 2. The moves, with an open window: one line, or as many as asked for
  int line_nb = MultiPv < list_size(list) ? MultiPv : list_size(list);
  int best_value =
      root_search(thread, &FULL_ROOT, list, depth, search_type, line_nb, -VALUE_INF, VALUE_INF);

  // Step 3. The best line written back into the table, so that the next iteration follows it
  // first; a mate's line may end before the mate and is left out
  const uint16_t* best_pv = thread->lines[0].pv;
  if (UseTrans && best_value > -VALUE_MATE && best_value < VALUE_MATE && move_is_real(best_pv[0])) {
    pv_fill(best_pv, thread->current->board);
  }
  return best_value;
}

// The root of both searches: the moves of `list` searched to `depth` in their order, the best
// `line_nb` of them kept exact in thread->lines, best first. A move is searched with a null
// window at the worst line kept (at alpha, when that is higher), so that it is exact whenever
// it enters the lines, and again with the open window when it beats it. With one line and
// SEARCH_FULL_WINDOW every move gets the whole window (alpha, beta), so that the first
// iteration orders all of them by their true values; several lines keep to the null windows.
// The move values are left in the list, sorted, for the next iteration; a new best line is
// reported at once with one line, and all lines together at the end with several. Returns the
// best value, which is at most alpha when every move failed low, at least beta when a move
// failed high (the loop then ends).
int root_search(search_thread_t* thread, const root_search_t* kind, list_t* list, int depth,
                int search_type, int line_nb, int alpha, int beta) {
  board_t* board = thread->current->board;
  int size = list_size(list);
  for (int pos = 0; pos < size; pos++) list->values[pos] = static_cast<int16_t>(VALUE_NONE);

  // A single evasion is searched at full depth.
  attack_t attack[1];
  attack_set(attack, board);
  bool single_reply = attack_is_check(attack) && size == 1;
  bool open_all = search_type == SEARCH_FULL_WINDOW && line_nb == 1;

  root_line_t* lines = thread->lines;
  int kept = 0;
  int best_value = VALUE_NONE;
  for (int pos = 0; pos < size; pos++) {
    int move = list_move(list, pos);
    thread->root->depth = depth;
    thread->root->move = move;
    thread->root->move_index = pos;
    thread->root->move_count = size;
    search_update_root(thread);

    // The bound a move has to beat: the worst line once all are taken.
    bool open = open_all || kept < line_nb;
    int move_alpha = alpha;
    if (!open_all && kept == line_nb && lines[line_nb - 1].value > alpha) {
      move_alpha = lines[line_nb - 1].value;
    }
    int new_depth = kind->new_depth(depth, move, board, single_reply);
    pv_t new_pv;
    if (kind->enter != nullptr) kind->enter(thread, move, board);
    undo_t undo[1];
    move_do(board, move, undo);
    if (UseTrans) trans_prefetch(Trans, board->key);
    // Principal-variation search: see root_move_value.
    int value =
        open ? -kind->child(thread, -beta, -move_alpha, new_depth, new_pv, true)
             : root_move_value(thread, kind, new_depth, new_pv, line_nb == 1, move_alpha, beta);
    move_undo(board, move, undo);
    if (value > best_value) best_value = value;

    // The move's value for the next iteration's order; a move that failed low sorts last.
    list->values[pos] = static_cast<int16_t>(
        value <= move_alpha ? -VALUE_INF : (value < VALUE_INF ? value : VALUE_INF));

    bool enters = kept < line_nb || (value > move_alpha && value > lines[line_nb - 1].value);
    if (!enters) continue;
    int at = root_line_enter(thread, line_nb, &kept, move, value, new_pv);
    if (at != 0) continue;

    // A new best line.
    if (line_nb > 1 && pos > 0) root_best_may_change(thread);
    search_best_t* best = thread->best;
    best->move = move;
    best->value = value;
    if (value <= move_alpha) {
      best->flags = BOUND_UPPER;  // the first move failed low
    } else if (value < beta) {
      best->flags = BOUND_EXACT;
    } else {
      best->flags = BOUND_LOWER;
    }
    best->depth = depth;
    pv_copy(best->pv, lines[0].pv);
    search_update_best(thread);
    if (value >= beta) break;
  }

  list_sort(list);
  if (line_nb > 1) {
    for (int i = 0; i < kept; i++)
      search_send_line(thread, i + 1, depth, lines[i].value, BOUND_EXACT, lines[i].pv);
  }
  return best_value;
}

// A later root move: a null window at alpha shows whether it beats the worst line, and only
// then is it searched with the open window for its exact value. With one line a move that
// beats the null window is about to become the best: the driver hears of it before the
// longer search starts.
static int root_move_value(search_thread_t* thread, const root_search_t* kind, int new_depth,
                           uint16_t pv[], bool one_line, int alpha, int beta) {
  int value = -kind->child(thread, -alpha - 1, -alpha, new_depth, pv, false);
  if (value > alpha) {
    if (one_line) {
      root_best_may_change(thread);
      search_update_root(thread);
    }
    value = -kind->child(thread, -beta, -alpha, new_depth, pv, true);
  }
  return value;
}

// Takes the move's line into the lines, in order of value; the worst drops out when all are
// taken. Returns the line's place (0: the best).
static int root_line_enter(search_thread_t* thread, int line_nb, int* kept, int move, int value,
                           const uint16_t pv[]) {
  root_line_t* lines = thread->lines;
  int at = *kept < line_nb ? (*kept)++ : line_nb - 1;
  while (at > 0 && lines[at - 1].value < value) {
    lines[at].value = lines[at - 1].value;
    pv_copy(lines[at].pv, lines[at - 1].pv);
    at--;
  }
  lines[at].value = value;
  pv_cat(lines[at].pv, pv, move);
  return at;
}

// The best move may change in this iteration: it is no easy move, and the time it was due to
// stop at no longer holds.
static void root_best_may_change(search_thread_t* thread) {
  thread->root->changed = true;
  thread->root->easy = false;
  thread->root->stop_due = false;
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

// One node of the classic search: its value within (alpha, beta), its line in `pv`. It is one
// function of about 200 lines on purpose: the numbered steps share the node's window, table
// bounds and check state, and the recursion is the hot path, kept free of calls that would
// only pass these values around.
ENGINE_HOT int full_search(search_thread_t* thread, int alpha, int beta, int depth, int height,
                           uint16_t pv[], int node_type) {
  // Step 1. At the horizon the quiescence search takes over: a position is only scored once
  // its captures have settled, or the horizon would hide every exchange.
  if (depth <= 0) return full_quiescence(thread, alpha, beta, 0, height, pv);
  board_t* board = thread->current->board;

  // Step 2. Node count, time and input check, selective depth: the count drives the checks
  // of the clock and of the input (search_check), the depth is reported.
  search_full_bookkeeping(thread, height);
  pv_clear(pv);

  // Step 3. Draws by repetition or by recognised material: their value is known, and the
  // subtree below would only cost nodes (and could score a dead draw as a win).
  if (board_is_repetition(board) || recog_draw(board)) return VALUE_DRAW;

  // Step 4. Mate distance pruning: no line from here can beat a mate already found nearer
  // the root, so the window shrinks to what is still possible, and when nothing is left the
  // whole subtree is saved.
  int bound;
  if (mate_distance_prune(board, height, &alpha, &beta, &bound)) return bound;
  int old_alpha = alpha;

  // Step 5. Transposition table lookup: the move always orders (it was best before, and
  // tried first it makes the cut at once most often); a bound deep enough saves the whole
  // subtree. Bounds cut only outside the PV, so that the PV is never cut short by an entry,
  // unless PvKeepsTableBounds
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

  // Step 6. Too deep to go on: the static evaluation, since the stacks of a line end here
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

  // Step 7. Null move pruning: passing and still failing high shows the node is good enough,
  // which saves the search of every real move for a reduced search of one. Not in the PV
  // (its value must be exact), not in check (passing would be illegal), not against a mate
  // bound (a pass proves nothing about mates), not with king and pawns alone, where zugzwang
  // is likely and passing would be better than any move; with UseNullEval only when the
  // static evaluation is already above beta, where the cut is likely
  if (UseNull && depth >= 2 && node_type != NODE_PV && !in_check && !value_is_mate(beta) &&
      board->piece_count[me] >= 2) {
    bool try_null = true;
    if (UseNullEval && depth > NullReduction + 1 && eval(board) < beta) try_null = false;
    if (try_null) {
      move_do_null(board, undo);
      if (UseTrans) trans_prefetch(Trans, board->key);
      int value = -full_search(thread, -beta, 1 - beta, depth - NullReduction - 1, height + 1,
                               new_pv, -node_type);
      move_undo_null(board, undo);

      bool verify = UseVer && value >= beta && depth > VerReduction &&
                    !(UseVerEndgame && board->piece_count[me] > 2);
      // Step 8. Verification search: in the endgame (or always, by option), where zugzwang
      // makes a pass look better than it is, the cut is trusted only when a reduced search
      // of the real moves also fails high; a failed verification lets the real moves be
      // searched in full
      if (verify) {
        pv_t ver_pv;
        int ver_move;
        int ver_best =
            full_verification(thread, alpha, beta, depth, height, trans_move, ver_pv, &ver_move);
        if (ver_best >= beta) {
          pv_copy(pv, ver_pv);
          played_nb = 0;
          if (ver_move != 0) played[played_nb++] = static_cast<uint16_t>(ver_move);
          if (ver_move != 0) good_move(thread->sort, ver_move, board, depth, height);
          full_cut_history(thread, ver_move, board, played, played_nb);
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
  // shallower search, widened when it fails low. The PV is searched with an open window,
  // where a good first move saves the most; the shallow search costs a fraction of that
  if (!skip_iid && node_type == NODE_PV && depth >= 3 && trans_move == 0) {
    int value = full_search(thread, alpha, beta, depth - 2, height, new_pv, NODE_PV);
    if (value <= alpha) {
      value = full_search(thread, -VALUE_INF, beta, depth - 2, height, new_pv, NODE_PV);
    }
    trans_move = new_pv[0];
  }

  // Step 10. Loop over the moves, in the order of the move picker: table move, good
  // captures, killers, quiet moves by history, bad captures, so that a cut comes early
  {
    sort_init(sort, thread->sort, board, attack, depth, height, trans_move);
    bool single_reply = in_check && list_size(sort->list) == 1;
    bool futility_known = false;
    int futility_value = 0;
    int move;
    while ((move = sort_next(sort)) != 0) {
      // Step 11. Extensions (checks, a single reply, and in the PV recaptures and pawns to the
      // seventh), which keep forcing lines from ending at the horizon; then history pruning:
      // outside the PV a late quiet move that has seldom cut is searched a ply shallower,
      // which saves most of the nodes of the moves that fail low anyway, and searched again
      // at its full depth if it fails high after all
      int new_depth = full_new_depth(depth, move, board, single_reply, node_type == NODE_PV);
      bool reduced = false;
      if (node_type != NODE_PV && new_depth == depth - 1 && UseHistory && depth > 2 && !in_check &&
          played_nb >= 3 && sort->value < HistoryValue) {
        new_depth = depth - 2;
        reduced = true;
      }

      // Step 12. Futility pruning at the last ply: a quiet move that cannot lift the
      // evaluation plus a margin to alpha is skipped, its bound kept as the best; this saves
      // the quiescence search of every such move. Not in the PV, in check, or for a move
      // that captures, promotes or brings a pawn to the seventh, whose gain the margin misses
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

      // Step 13. Principal-variation search: once a first move has set alpha, the others are
      // only shown to be worse, with a null window that cuts much sooner, and searched with
      // the open window only when one is better after all; a reduced move that fails high is
      // searched again at its full depth
      int value;
      move_do(board, move, undo);
      if (UseTrans) trans_prefetch(Trans, board->key);
      if (node_type == NODE_PV) {
        if (played_nb == 0) {
          value = -full_search(thread, -beta, -alpha, new_depth, height + 1, new_pv, NODE_PV);
        } else {
          value = -full_search(thread, -alpha - 1, -alpha, new_depth, height + 1, new_pv, NODE_CUT);
          if (value > alpha) {
            value = -full_search(thread, -beta, -alpha, new_depth, height + 1, new_pv, NODE_PV);
          }
        }
      } else {
        value = -full_search(thread, -beta, -alpha, new_depth, height + 1, new_pv, -node_type);
        if (reduced && value >= beta) {
          value =
              -full_search(thread, -beta, -alpha, new_depth + 1, height + 1, new_pv, -node_type);
        }
      }
      move_undo(board, move, undo);
      played[played_nb++] = static_cast<uint16_t>(move);

      // Step 14. New best move; a fail high ends the loop, since the opponent will not allow
      // this node (the killers and histories learn the move that cut)
      if (value > best) {
        best = value;
        pv_cat(pv, new_pv, move);
        if (value > alpha) {
          alpha = value;
          best_move = move;
          if (value >= beta) {
            good_move(thread->sort, move, board, depth, height);
            full_cut_history(thread, best_move, board, played, played_nb);
            best = value_within(best, table_min, table_max);
            return full_store(board, best_move, depth, height, best, old_alpha, beta);
          }
        }
      }
      // An expected cut node that did not cut on its first move is an all node
      if (node_type == NODE_CUT) node_type = NODE_ALL;
    }
  }

  // Step 15. No legal move: mate (scored by height, so that the nearer mate is preferred)
  // or stalemate
  if (best == VALUE_NONE) return in_check ? -VALUE_MATE + height : VALUE_DRAW;
  if (best_move != 0) good_move(thread->sort, best_move, board, depth, height);
  best = value_within(best, table_min, table_max);
  return full_store(board, best_move, depth, height, best, old_alpha, beta);
}

// The node searched again without a null move, at a depth reduced by VerReduction, with
// the window (alpha, beta): returns its value (0 with no legal move), its best move and PV.
static int full_verification(search_thread_t* thread, int alpha, int beta, int depth, int height,
                             int trans_move, uint16_t pv[], int* best_move) {
  board_t* board = thread->current->board;
  int ver_depth = depth - VerReduction;
  search_full_bookkeeping(thread, height);
  attack_t attack[1];
  attack_set(attack, board);
  sort_t sort[1];
  sort_init(sort, thread->sort, board, attack, ver_depth, height, trans_move);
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
    int value = -full_search(thread, -beta, -alpha, child_depth, height + 1, new_pv, NODE_ALL);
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

// Step 16. History update after a fail high, for the ordering (step 10) and history pruning
// (step 11) of the next nodes: the quiet move that cut is rewarded, the quiet
// moves tried before it are penalised.
static void full_cut_history(search_thread_t* thread, int best_move, board_t* board,
                             const uint16_t played[], int played_nb) {
  if (best_move == 0 || move_is_tactical(best_move, board)) return;
  for (int i = 0; i < played_nb - 1; i++) history_bad(thread->sort, played[i], board);
  history_good(thread->sort, best_move, board);
}

// Step 17. Transposition table store, so that the next visit of the position (a
// transposition, or the next iteration) saves this work: a lower bound when the result rose
// above alpha, an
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

// The quiescence search: only captures and promotions (and checks in the first plies, and
// every evasion in check), until the position is quiet enough for the static evaluation.
// One function over 80 lines for the reason given at full_search.
ENGINE_HOT int full_quiescence(search_thread_t* thread, int alpha, int beta, int depth, int height,
                               uint16_t pv[]) {
  board_t* board = thread->current->board;
  // Step 1. Node count, time and input check, selective depth
  search_full_bookkeeping(thread, height);
  pv_clear(pv);

  // Step 2. Draws by repetition or by recognised material: known values, nothing to search
  if (board_is_repetition(board) || recog_draw(board)) return VALUE_DRAW;

  // Step 3. Mate distance pruning: the window shrinks to the mates still possible here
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

  // Step 5. Loop over captures and promotions (and checks in the first plies, which find
  // the short mates a capture-only search misses)
  sort_t sort[1];
  sort_init_qs(sort, board, attack, depth >= CheckDepth);
  int me = board->turn;
  pv_t new_pv;
  undo_t undo[1];
  int move;
  while ((move = sort_next_qs(sort)) != 0) {
    // Step 6. Delta pruning in null-window nodes: a capture whose gain (the piece taken plus
    // a margin) cannot lift the stand-pat value to alpha is skipped, which saves its whole
    // exchange sequence; capturing a queen or a pawn about to promote is always tried, and
    // neither checks nor pawns reaching the seventh are pruned, whose worth is beyond the
    // piece taken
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

    // Step 7. Search the move; a fail high returns at once, as in the main search
    move_do(board, move, undo);
    int value = -full_quiescence(thread, -beta, -alpha, depth - 1, height + 1, new_pv);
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
static void search_full_bookkeeping(search_thread_t* thread, int height) {
  thread->current->nodes++;
  if (--thread->info->check_countdown <= 0) {
    thread->info->check_countdown += thread->info->check_interval;
    search_check(thread);
  }
  if (height > thread->current->seldepth) thread->current->seldepth = height;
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
