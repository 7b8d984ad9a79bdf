// The modern search: principal-variation search with late-move reductions and pruning, static
// null move, razoring, futility and exchange pruning, an adaptive null move, internal
// iterative reduction, aspiration windows at the root, and quiet moves ordered by killers,
// counter moves, history and continuation history. It shares the table, the evaluation, the
// quiescence move picker and the driver with the classic search.
#include "engine/search_modern.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/attack.h"
#include "engine/colour.h"
#include "engine/eval.h"
#include "engine/move.h"
#include "engine/move_check.h"
#include "engine/move_do.h"
#include "engine/move_evasion.h"
#include "engine/move_gen.h"
#include "engine/move_legal.h"
#include "engine/option.h"
#include "engine/piece.h"
#include "engine/pv.h"
#include "engine/recog.h"
#include "engine/search.h"
#include "engine/search_full.h"
#include "engine/see.h"
#include "engine/sort.h"
#include "engine/square.h"
#include "engine/trans.h"
#include "engine/util.h"
#include "engine/value.h"
#include "engine/vector.h"

namespace engine {

bool SearchModern = false;

constexpr int HEIGHT_LAST = 254;  // deeper nodes return the static evaluation
constexpr int PT_NB = 12 * 64;    // piece and destination of a move
constexpr int PT_NONE = PT_NB;    // no move (the root's parent, a null move)
constexpr int STAT_MAX = 16384;   // histories stay within +-STAT_MAX
constexpr int STACK_OFFSET = 4;   // room below height 0 for the look back of the histories

// Shallow-depth margins, in centipawns.
constexpr int RFP_DEPTH = 7;
constexpr int RFP_MARGIN = 75;
constexpr int RAZOR_DEPTH = 3;
constexpr int RAZOR_MARGIN = 200;
constexpr int RAZOR_MARGIN_DEPTH = 150;
constexpr int FUTILITY_DEPTH = 6;
constexpr int FUTILITY_BASE = 90;
constexpr int FUTILITY_STEP = 90;
constexpr int SEE_QUIET_MARGIN = 25;
constexpr int SEE_TACTICAL_DEPTH = 6;
constexpr int SEE_TACTICAL_MARGIN = 90;
constexpr int LMP_DEPTH = 8;
constexpr int QS_FUTILITY_MARGIN = 120;
constexpr int NULL_MARGIN_STEP = 150;
constexpr int NULL_VERIFY_DEPTH = 12;
constexpr int IIR_DEPTH = 4;
constexpr int ASPIRATION_DEPTH = 5;
constexpr int ASPIRATION_DELTA = 18;
constexpr int ASPIRATION_LIMIT = 600;
constexpr int LMR_HISTORY_DIVISOR = 6000;
// No new iteration once this share of the (scaled) soft limit is spent.
constexpr double ITERATION_SHARE = 0.75;

// What the search keeps for each height of the current line.
struct mstack_t {
  int static_eval;  // VALUE_NONE in check
  int piece_to;     // the move played from here, as piece and destination; PT_NONE for none
};

constexpr int EVAL_CACHE_SIZE = 1 << 16;  // entries, a power of two

// A static value and the full key of its position.
struct eval_entry_t {
  uint64_t key;
  int value;
};

// One set per search thread, allocated at its first modern search.
struct modern_tables_t {
  int generation;                  // the search these tables were last cleared for
  int null_min_height;             // no null move above this height (during a verification)
  int16_t history[2][64 * 64];     // by side and from-to
  int16_t cont[PT_NB + 1][PT_NB];  // by the previous move's and this move's piece and destination
  uint16_t counter[PT_NB + 1];     // the move that refuted the previous one
  uint16_t killer[HEIGHT_MAX][2];
  mstack_t stack[HEIGHT_MAX + STACK_OFFSET + 2];
  // The evaluation depends on the position alone: its values stay valid from search to
  // search. The interior nodes, razoring and the quiescence search below them evaluate
  // many positions more than once.
  eval_entry_t eval_cache[EVAL_CACHE_SIZE];
};

static int Generation;  // bumped by modern_init, read by every thread at its root
static int PartsOn;
static int CheckDepthQs;
static int Reduction[64][64];

// Move picker of the modern search: stages in this order.
enum {
  MP_TRANS,
  MP_CAPTURE_GEN,
  MP_CAPTURE,
  MP_KILLER_1,
  MP_KILLER_2,
  MP_COUNTER,
  MP_QUIET_GEN,
  MP_QUIET,
  MP_BAD_CAPTURE,
  MP_EVASION,
  MP_END,
};

struct mpick_t {
  board_t* board;
  int stage;
  int trans_move;
  int killer_1;
  int killer_2;
  int counter;
  int pt_1;  // the previous moves' piece and destination, for the continuation histories
  int pt_2;
  int index;
  int size;
  int bad_index;
  bool skip_quiets;
  int value;  // ordering score of the quiet move last returned
  uint16_t moves[LIST_SIZE];
  int scores[LIST_SIZE];
  list_t bad[1];
};

// The search functions work on the thread's board, thread->current->board.
static int msearch(search_thread_t* thread, int alpha, int beta, int depth, int height,
                   uint16_t pv[], bool pv_node, bool cut_node);
static int mquiesce(search_thread_t* thread, int alpha, int beta, int depth, int height,
                    uint16_t pv[]);
static void root_fill_pv(search_thread_t* thread, int best_value);

static inline bool part(int p) {
  return (PartsOn & p) != 0;
}

bool modern_part_on(int p) {
  return part(p);
}

// Node count, time and input check, selective depth.
static inline void bookkeeping(search_thread_t* thread, int height) {
  thread->current->nodes++;
  if (--thread->info->check_countdown <= 0) {
    thread->info->check_countdown += thread->info->check_interval;
    search_check(thread);
  }
  if (height > thread->current->seldepth) thread->current->seldepth = height;
}

static inline int piece_to(int move, const board_t* board) {
  return PieceTo12[board->squares[move_from(move)]] * 64 + (move & 63);
}

static inline bool move_is_real(int move) {
  return move != MOVE_NONE && move != MOVE_NULL;
}

static inline void stat_update(int16_t* entry, int bonus) {
  int value = *entry;
  value += bonus - value * std::abs(bonus) / STAT_MAX;
  *entry = static_cast<int16_t>(value);
}

static inline int stat_bonus(int depth) {
  int bonus = 16 * depth * depth + 32 * depth;
  return bonus < 1600 ? bonus : 1600;
}

void modern_init() {
  static bool tables_built = false;
  if (!tables_built) {
    tables_built = true;
    for (int d = 0; d < 64; d++) {
      for (int m = 0; m < 64; m++) {
        Reduction[d][m] =
            d == 0 || m == 0 ? 0 : static_cast<int>(0.75 + std::log(d) * std::log(m) / 2.25);
      }
    }
  }
  PartsOn = ~0;
  const char* off = option_get_string("Search Parts Off");
  // The letter of each part, in the order of the part bits.
  static const char LETTERS[] = "lprzfsqacnoitev";
  for (const char* p = off; *p != '\0'; p++) {
    const char* at = strchr(LETTERS, *p);
    if (at != nullptr) PartsOn &= ~(1 << (at - LETTERS));
  }
  CheckDepthQs = 1 - option_get_int("Quiescence Check Plies");
  Generation++;
}

// The thread's tables, allocated at its first modern search and cleared once per search.
static modern_tables_t* tables_prepare(search_thread_t* thread) {
  if (thread->modern == nullptr) {
    thread->modern = static_cast<modern_tables_t*>(my_malloc(sizeof(modern_tables_t)));
    thread->modern->generation = Generation - 1;
    memset(thread->modern->eval_cache, 0, sizeof thread->modern->eval_cache);
  }
  modern_tables_t* t = thread->modern;
  if (t->generation != Generation) {
    t->generation = Generation;
    memset(t->history, 0, sizeof t->history);
    memset(t->cont, 0, sizeof t->cont);
    memset(t->counter, 0, sizeof t->counter);
    memset(t->killer, 0, sizeof t->killer);
  }
  t->null_min_height = 0;
  for (int i = 0; i < STACK_OFFSET; i++) {
    t->stack[i].static_eval = VALUE_NONE;
    t->stack[i].piece_to = PT_NONE;
  }
  return t;
}

void modern_free(search_thread_t* thread) {
  my_free(thread->modern);
  thread->modern = nullptr;
}

// ---------------------------------------------------------------------------------------
// Evaluation with endgame progress

// The side with king, one bishop and pawns, all on one rook file, whose promotion square
// the bishop does not cover, against a king in front of them (its own pawns, if any, on
// that file ahead of them): a draw however many pawns it has.
static bool wrong_bishop_draw(const board_t* board, int me) {
  int opp = colour_opp(me);
  if (board->piece_count[me] != 2 || board->pawn_count[me] == 0) return false;
  if (board->piece_count[opp] != 1) return false;
  int bishop = board->piece_list[me][1];
  if (!piece_is_bishop(board->squares[bishop])) return false;
  int file = square_file(board->pawn_list[me][0]);
  if (file != FILE_A && file != FILE_H) return false;
  int front = 0;
  for (const int* p = board->pawn_list[me]; *p != SQUARE_NONE; p++) {
    if (square_file(*p) != file) return false;
    int rank = square_rank_rel(*p, me);
    if (rank > front) front = rank;
  }
  for (const int* p = board->pawn_list[opp]; *p != SQUARE_NONE; p++) {
    if (square_file(*p) != file || square_rank_rel(*p, me) < front) return false;
  }
  int prom = file | PromoteRank[me];
  if (square_colour(bishop) == square_colour(prom)) return false;
  return distance(king_pos(board, opp), prom) <= 1;
}

static int cached_eval(const search_thread_t* thread, const board_t* board) {
  modern_tables_t* t = thread->modern;
  if (t == nullptr || !part(MODERN_EVAL_CACHE)) return eval(board);
  eval_entry_t* entry = &t->eval_cache[board->key & (EVAL_CACHE_SIZE - 1)];
  if (entry->key == board->key) return entry->value;
  int value = eval(board);
  entry->key = board->key;
  entry->value = value;
  return value;
}

int modern_eval(const search_thread_t* thread, const board_t* board) {
  int value = cached_eval(thread, board);
  if (!part(MODERN_ENDGAME)) return value;
  int strong = board->turn;  // the side the value favours
  if (value < 0) strong = colour_opp(strong);
  if (value != 0 && wrong_bishop_draw(board, strong)) return value / 32;
  // The longer nothing irreversible happens, the less a lead is worth: the search then
  // prefers the pawn move or capture that keeps the win from the fifty-move rule.
  int plies = board->reversible_plies;
  if (plies > 100) plies = 100;
  return value * (200 - plies) / 200;
}

// ---------------------------------------------------------------------------------------
// Move picker

static void mpick_init(mpick_t* pick, board_t* board, const attack_t* attack, int trans_move,
                       int height, const mstack_t* ss, const modern_tables_t* t) {
  pick->board = board;
  pick->trans_move = trans_move;
  pick->killer_1 = t->killer[height][0];
  pick->killer_2 = t->killer[height][1];
  pick->pt_1 = ss[-1].piece_to;
  pick->pt_2 = ss[-2].piece_to;
  pick->counter = part(MODERN_ORDER) ? t->counter[pick->pt_1] : 0;
  pick->index = 0;
  pick->size = 0;
  pick->bad_index = 0;
  pick->skip_quiets = false;
  pick->value = 0;
  list_clear(pick->bad);
  if (attack_is_check(attack)) {
    list_t list[1];
    gen_legal_evasions(list, board, attack);
    int me = board->turn;
    for (int i = 0; i < list_size(list); i++) {
      int move = list_move(list, i);
      int score;
      if (move == trans_move) {
        score = 1 << 30;
      } else if (move_is_tactical(move, board)) {
        score = (1 << 20) + mvv_lva(move, board);
      } else {
        score = t->history[me][move & 0xFFF];
        if (part(MODERN_ORDER)) {
          int pt = piece_to(move, board);
          score += t->cont[pick->pt_1][pt] + t->cont[pick->pt_2][pt];
        }
      }
      pick->moves[i] = static_cast<uint16_t>(move);
      pick->scores[i] = score;
    }
    pick->size = list_size(list);
    pick->stage = MP_EVASION;
  } else {
    pick->stage = MP_TRANS;
  }
}

// The best-scored move left in the list, moved to the current index.
static int mpick_select(mpick_t* pick) {
  int best = pick->index;
  for (int i = pick->index + 1; i < pick->size; i++) {
    if (pick->scores[i] > pick->scores[best]) best = i;
  }
  int move = pick->moves[best];
  int score = pick->scores[best];
  pick->moves[best] = pick->moves[pick->index];
  pick->scores[best] = pick->scores[pick->index];
  pick->moves[pick->index] = static_cast<uint16_t>(move);
  pick->scores[pick->index] = score;
  pick->index++;
  pick->value = score;
  return move;
}

static bool mpick_special(const mpick_t* pick, int move) {
  return move == pick->trans_move || move == pick->killer_1 || move == pick->killer_2 ||
         move == pick->counter;
}

// The next move by stages (see the stage enum), or 0. One switch over the stages, over 80
// lines: each stage is a few lines and they read best in their order.
static int mpick_next(mpick_t* pick, const modern_tables_t* t) {
  board_t* board = pick->board;
  for (;;) {
    switch (pick->stage) {
      case MP_TRANS: {
        pick->stage = MP_CAPTURE_GEN;
        int move = pick->trans_move;
        if (move != 0 && move_is_pseudo(move, board) && pseudo_is_legal(move, board)) {
          pick->value = 0;
          return move;
        }
        break;
      }
      case MP_CAPTURE_GEN: {
        list_t list[1];
        gen_captures(list, board);
        pick->size = list_size(list);
        for (int i = 0; i < pick->size; i++) {
          int move = list_move(list, i);
          pick->moves[i] = static_cast<uint16_t>(move);
          pick->scores[i] = mvv_lva(move, board);
        }
        pick->index = 0;
        pick->stage = MP_CAPTURE;
        break;
      }
      case MP_CAPTURE:
        while (pick->index < pick->size) {
          int move = mpick_select(pick);
          if (move == pick->trans_move) continue;
          if (!capture_is_good(move, board)) {
            list_add(pick->bad, move);
            continue;
          }
          if (pseudo_is_legal(move, board)) return move;
        }
        pick->stage = MP_KILLER_1;
        break;
      case MP_KILLER_1: {
        pick->stage = MP_KILLER_2;
        int move = pick->killer_1;
        if (move != 0 && move != pick->trans_move && quiet_is_pseudo(move, board) &&
            pseudo_is_legal(move, board)) {
          pick->value = STAT_MAX;
          return move;
        }
        break;
      }
      case MP_KILLER_2: {
        pick->stage = MP_COUNTER;
        int move = pick->killer_2;
        if (move != 0 && move != pick->trans_move && move != pick->killer_1 &&
            quiet_is_pseudo(move, board) && pseudo_is_legal(move, board)) {
          pick->value = STAT_MAX;
          return move;
        }
        break;
      }
      case MP_COUNTER: {
        pick->stage = MP_QUIET_GEN;
        int move = pick->counter;
        if (move != 0 && move != pick->trans_move && move != pick->killer_1 &&
            move != pick->killer_2 && quiet_is_pseudo(move, board) &&
            pseudo_is_legal(move, board)) {
          pick->value = STAT_MAX;
          return move;
        }
        break;
      }
      case MP_QUIET_GEN: {
        if (pick->skip_quiets) {
          pick->stage = MP_BAD_CAPTURE;
          break;
        }
        list_t list[1];
        gen_quiet_moves(list, board);
        int me = board->turn;
        pick->size = list_size(list);
        bool order = part(MODERN_ORDER);
        for (int i = 0; i < pick->size; i++) {
          int move = list_move(list, i);
          int score = t->history[me][move & 0xFFF];
          if (order) {
            int pt = piece_to(move, board);
            score += t->cont[pick->pt_1][pt] + t->cont[pick->pt_2][pt];
          }
          pick->moves[i] = static_cast<uint16_t>(move);
          pick->scores[i] = score;
        }
        pick->index = 0;
        pick->stage = MP_QUIET;
        break;
      }
      case MP_QUIET:
        while (!pick->skip_quiets && pick->index < pick->size) {
          int move = mpick_select(pick);
          if (mpick_special(pick, move)) continue;
          if (pseudo_is_legal(move, board)) return move;
        }
        pick->stage = MP_BAD_CAPTURE;
        break;
      case MP_BAD_CAPTURE:
        while (pick->bad_index < list_size(pick->bad)) {
          int move = list_move(pick->bad, pick->bad_index++);
          if (pseudo_is_legal(move, board)) {
            pick->value = 0;
            return move;
          }
        }
        pick->stage = MP_END;
        break;
      case MP_EVASION:
        if (pick->index < pick->size) return mpick_select(pick);
        pick->stage = MP_END;
        break;
      default:
        return 0;
    }
  }
}

// ---------------------------------------------------------------------------------------
// Statistics

static void update_quiet_stats(modern_tables_t* t, const board_t* board, const mstack_t* ss,
                               int height, int best_move, const uint16_t quiets[], int quiet_nb,
                               int depth) {
  int me = board->turn;
  int bonus = stat_bonus(depth);
  int pt_1 = ss[-1].piece_to;
  int pt_2 = ss[-2].piece_to;
  bool order = part(MODERN_ORDER);

  if (t->killer[height][0] != best_move) {
    t->killer[height][1] = t->killer[height][0];
    t->killer[height][0] = static_cast<uint16_t>(best_move);
  }
  if (order && pt_1 != PT_NONE) t->counter[pt_1] = static_cast<uint16_t>(best_move);

  for (int i = 0; i < quiet_nb; i++) {
    int move = quiets[i];
    int b = move == best_move ? bonus : -bonus;
    stat_update(&t->history[me][move & 0xFFF], b);
    if (order) {
      int pt = piece_to(move, board);
      if (pt_1 != PT_NONE) stat_update(&t->cont[pt_1][pt], b);
      if (pt_2 != PT_NONE) stat_update(&t->cont[pt_2][pt], b);
    }
  }
}

// ---------------------------------------------------------------------------------------
// Search

static inline bool mate_distance_prune(board_t* board, int height, int* alpha, int* beta,
                                       int* bound) {
  int lower = -VALUE_MATE + height + 2;
  if (*alpha < lower && board_is_mate(board)) lower = -VALUE_MATE + height;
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

static inline int store(board_t* board, int best_move, int depth, int height, int best,
                        int old_alpha, int beta) {
  if (UseTrans) {
    int min_value = best > old_alpha ? value_to_trans(best, height) : -VALUE_INF;
    int max_value = best < beta ? value_to_trans(best, height) : VALUE_INF;
    trans_store(Trans, board->key, best_move, depth, min_value, max_value);
  }
  return best;
}

// One node of the modern search. Over 80 lines on purpose, as the classic full_search: the
// pruning steps share the node's window, static value and table bounds, and the recursion
// is the hot path.
static int msearch(search_thread_t* thread, int alpha, int beta, int depth, int height,
                   uint16_t pv[], bool pv_node, bool cut_node) {
  // At the horizon the quiescence search scores the position once its captures settle.
  if (depth <= 0) return mquiesce(thread, alpha, beta, 0, height, pv);
  board_t* board = thread->current->board;

  bookkeeping(thread, height);
  pv_clear(pv);

  // Known draws need no search below them.
  if (board_is_repetition(board) || recog_draw(board)) return VALUE_DRAW;

  // Mate distance pruning: no line here beats a nearer mate found already; the window
  // narrows to what is possible, and an empty one saves the subtree.
  int bound;
  if (mate_distance_prune(board, height, &alpha, &beta, &bound)) return bound;
  int old_alpha = alpha;

  // The table: its move always orders (tried first it cuts at once most often); its bounds
  // cut outside the PV, saving the subtree, and sharpen the static value used by the
  // pruning below.
  int trans_move = 0;
  int tt_min = -VALUE_INF, tt_max = VALUE_INF;
  if (UseTrans) {
    int move, min_depth, max_depth, min_value, max_value;
    if (trans_retrieve(Trans, board->key, &move, &min_depth, &max_depth, &min_value, &max_value)) {
      trans_move = move;
      if (min_value > -VALUE_INF) tt_min = value_from_trans(min_value, height);
      if (max_value < VALUE_INF) tt_max = value_from_trans(max_value, height);
      if (!pv_node) {
        if (min_value > VALUE_EVAL_INF) min_depth = depth;
        if (max_value < -VALUE_EVAL_INF) max_depth = depth;
        int min = min_depth >= depth ? tt_min : -VALUE_INF;
        if (min >= beta) return min;
        int max = max_depth >= depth ? tt_max : VALUE_INF;
        if (max <= alpha) return max;
        if (min == max) return min;
      }
    }
  }

  // Too deep to go on: the stacks of a line end here.
  if (height > HEIGHT_LAST) return modern_eval(thread, board);

  modern_tables_t* t = thread->modern;
  mstack_t* ss = &t->stack[height + STACK_OFFSET];
  attack_t attack[1];
  attack_set(attack, board);
  bool in_check = attack_is_check(attack);
  int me = board->turn;

  // The static value steers the pruning below; "improving" (better than two plies ago)
  // makes it bolder, since a side whose position improves is less likely to need the moves
  // pruned.
  int static_eval = VALUE_NONE;
  int value_est = VALUE_NONE;  // the static value, bounded by the table
  bool improving = false;
  if (!in_check) {
    static_eval = modern_eval(thread, board);
    value_est = static_eval;
    if (tt_min > value_est && tt_min < VALUE_EVAL_INF) value_est = tt_min;
    if (tt_max < value_est && tt_max > -VALUE_EVAL_INF) value_est = tt_max;
    int before = ss[-2].static_eval;
    if (before == VALUE_NONE) before = ss[-4].static_eval;
    improving = before == VALUE_NONE || static_eval > before;
  }
  ss->static_eval = static_eval;
  ss->piece_to = PT_NONE;

  pv_t new_pv;
  undo_t undo[1];

  if (!pv_node && !in_check) {
    // Static null move: far enough above beta at shallow depth, the node is taken as a cut;
    // it saves the whole subtree of a node whose margin no reply is likely to overcome.
    if (part(MODERN_RFP) && depth <= RFP_DEPTH && !value_is_mate(beta) &&
        value_est - RFP_MARGIN * (depth - (improving ? 1 : 0)) >= beta &&
        value_est < VALUE_EVAL_INF) {
      return value_est;
    }

    // Razoring: far below alpha at shallow depth only captures can help, so the quiescence
    // search decides and the quiet moves' subtrees are saved.
    if (part(MODERN_RAZOR) && depth <= RAZOR_DEPTH &&
        value_est + RAZOR_MARGIN + RAZOR_MARGIN_DEPTH * depth * depth <= alpha) {
      int value = mquiesce(thread, alpha, alpha + 1, 0, height, new_pv);
      if (value <= alpha) return value;
    }

    // Null move: passing and still failing high shows the node is good enough, which saves
    // the search of every real move for a reduced search of one. The reduction grows with
    // depth and with the margin over beta; deep cuts and cuts with a single piece (zugzwang,
    // where passing would be better than any move) are verified by a reduced search of the
    // real moves. Not twice in a row, and not against a mate bound.
    if (depth >= 2 && value_est >= beta && static_eval >= beta - 20 * depth &&
        !value_is_mate(beta) && board->piece_count[me] >= 2 && ss[-1].piece_to != PT_NONE &&
        height >= t->null_min_height) {
      int r = 3;
      if (part(MODERN_NULL)) {
        int margin = (value_est - beta) / NULL_MARGIN_STEP;
        r = 3 + depth / 4 + (margin < 3 ? margin : 3);
      }
      int null_depth = depth - r;
      move_do_null(board, undo);
      if (UseTrans) trans_prefetch(Trans, board->key);
      int value =
          -msearch(thread, -beta, 1 - beta, null_depth, height + 1, new_pv, false, !cut_node);
      move_undo_null(board, undo);
      if (value >= beta) {
        if (value > VALUE_EVAL_INF) value = beta;  // an unproven mate is not returned
        if (depth < NULL_VERIFY_DEPTH && board->piece_count[me] > 2) {
          return store(board, 0, depth, height, value, old_alpha, beta);
        }
        int saved = t->null_min_height;
        t->null_min_height = height + 3 * (null_depth > 0 ? null_depth : 0) / 4 + 1;
        int verified = msearch(thread, beta - 1, beta, null_depth, height, new_pv, false, false);
        t->null_min_height = saved;
        ss->piece_to = PT_NONE;
        if (verified >= beta) return store(board, 0, depth, height, value, old_alpha, beta);
      }
    }
  }

  // Internal iterative reduction: with no table move, a node likely to matter is searched
  // one ply shallower, and the next iteration finds its move in the table; the badly
  // ordered full-depth search is what it saves.
  if (part(MODERN_IIR) && depth >= IIR_DEPTH && trans_move == 0 && (pv_node || cut_node)) {
    depth--;
  }

  mpick_t pick[1];
  mpick_init(pick, board, attack, trans_move, height, ss, t);
  bool single_reply = in_check && pick->size == 1;
  bool has_pieces = board->piece_count[me] >= 2;

  uint16_t quiets[64];
  int quiet_nb = 0;
  int move_count = 0;
  int best = VALUE_NONE;
  int best_move = 0;
  int move;
  while ((move = mpick_next(pick, t)) != 0) {
    move_count++;
    bool tactical = move_is_tactical(move, board);
    bool gives_check = move_is_check(move, board);
    int history = pick->value;
    int lmr_depth =
        depth - 1 - Reduction[depth < 64 ? depth : 63][move_count < 64 ? move_count : 63];
    if (lmr_depth < 0) lmr_depth = 0;

    // Shallow-depth pruning, once a move has shown the node is not lost (and not with king
    // and pawns alone, where a quiet move may be the only one): late-move pruning drops the
    // quiet moves after the first few, futility pruning the quiet moves that cannot lift the
    // static value near alpha, exchange pruning the moves that lose material by SEE. Each
    // saves the subtree of a move that, at this depth, almost never changes the value.
    if (best > -VALUE_EVAL_INF && has_pieces) {
      if (!tactical && !gives_check) {
        if (part(MODERN_LMP) && !in_check && depth <= LMP_DEPTH &&
            move_count >= (3 + depth * depth) / (improving ? 1 : 2)) {
          pick->skip_quiets = true;
          continue;
        }
        if (part(MODERN_FUTILITY) && !in_check && lmr_depth <= FUTILITY_DEPTH &&
            static_eval + FUTILITY_BASE + FUTILITY_STEP * lmr_depth <= alpha) {
          continue;
        }
        if (part(MODERN_SEE) && lmr_depth < 7 &&
            see_move(move, board) < -SEE_QUIET_MARGIN * lmr_depth * lmr_depth) {
          continue;
        }
      } else if (part(MODERN_SEE) && depth <= SEE_TACTICAL_DEPTH &&
                 see_move(move, board) < -SEE_TACTICAL_MARGIN * depth) {
        continue;
      }
    }

    // Extensions: the only reply to a check, and checks (those that do not lose material),
    // so that forcing lines do not end at the horizon.
    int new_depth = depth - 1;
    if (single_reply) {
      new_depth = depth;
    } else if (gives_check && (!part(MODERN_CHECK_EXT) || see_move(move, board) >= 0)) {
      new_depth = depth;
    }

    ss->piece_to = piece_to(move, board);
    move_do(board, move, undo);
    if (UseTrans) trans_prefetch(Trans, board->key);

    int value = VALUE_NONE;
    bool full_null_window;
    if (part(MODERN_LMR) && depth >= 2 && move_count > 1 + (pv_node ? 1 : 0) && !tactical) {
      // Late-move reductions: a late quiet move is searched shallower with a null window,
      // which saves most of the nodes of the many moves that fail low; one that beats alpha
      // is searched again at full depth. By depth and move number, less for moves with a
      // good history, the killers and the counter move, more at expected cut nodes.
      int r = Reduction[depth < 64 ? depth : 63][move_count < 64 ? move_count : 63];
      if (!pv_node) r++;
      if (cut_node) r++;
      if (!improving) r++;
      if (r > 0 && in_check) r--;
      if (mpick_special(pick, move)) r -= 2;
      r -= history / LMR_HISTORY_DIVISOR;
      int d = new_depth - r;
      if (d > new_depth) d = new_depth;
      if (d < 1) d = 1;
      value = -msearch(thread, -alpha - 1, -alpha, d, height + 1, new_pv, false, true);
      full_null_window = value > alpha && d < new_depth;
    } else {
      full_null_window = !pv_node || move_count > 1;
    }
    if (full_null_window) {
      value = -msearch(thread, -alpha - 1, -alpha, new_depth, height + 1, new_pv, false, !cut_node);
    }
    // Principal-variation search: the PV's first move, and a move that beat the null window,
    // get the open window for their exact value.
    if (pv_node && (move_count == 1 || (value > alpha && value < beta))) {
      value = -msearch(thread, -beta, -alpha, new_depth, height + 1, new_pv, true, false);
    }
    move_undo(board, move, undo);

    if (value > best) {
      best = value;
      pv_cat(pv, new_pv, move);
      if (value > alpha) {
        alpha = value;
        best_move = move;
        if (value >= beta) break;
      }
    }
    if (!tactical && quiet_nb < 64) quiets[quiet_nb++] = static_cast<uint16_t>(move);
  }

  // No legal move: mate (nearer mates score higher) or stalemate.
  if (move_count == 0) return in_check ? -VALUE_MATE + height : VALUE_DRAW;

  // A quiet move that cut teaches the killers, the counter move and the histories, which
  // order the next nodes; the quiet moves tried before it are penalised.
  if (best >= beta && best_move != 0 && !move_is_tactical(best_move, board)) {
    if (quiet_nb < 64) quiets[quiet_nb++] = static_cast<uint16_t>(best_move);
    update_quiet_stats(t, board, ss, height, best_move, quiets, quiet_nb, depth);
  }
  return store(board, best_move, depth, height, best, old_alpha, beta);
}

static bool pawn_reaches_seventh(int move, const board_t* board) {
  return piece_is_pawn(board->squares[move_from(move)]) &&
         square_rank_rel(move_to(move), board->turn) >= RANK_7;
}

// The quiescence search of the modern search: captures and promotions (checks in the first
// plies, every evasion in check) until the position is quiet enough to be scored.
static int mquiesce(search_thread_t* thread, int alpha, int beta, int depth, int height,
                    uint16_t pv[]) {
  board_t* board = thread->current->board;
  bookkeeping(thread, height);
  pv_clear(pv);

  // Known draws, and the mates still possible here, as in msearch.
  if (board_is_repetition(board) || recog_draw(board)) return VALUE_DRAW;

  int bound;
  if (mate_distance_prune(board, height, &alpha, &beta, &bound)) return bound;

  attack_t attack[1];
  attack_set(attack, board);
  bool in_check = attack_is_check(attack);
  if (height > HEIGHT_LAST) return modern_eval(thread, board);

  // Stand pat: out of check the side need not capture, so the static value is a lower bound
  // (and may cut at once); in check every evasion is searched.
  int best;
  int stand_pat = VALUE_NONE;
  if (in_check) {
    best = VALUE_NONE;
    depth++;  // evasions do not use up quiescence depth
  } else {
    stand_pat = modern_eval(thread, board);
    best = stand_pat;
    if (best > alpha) {
      if (best >= beta) return best;
      alpha = best;
    }
  }

  sort_t sort[1];
  sort_init_qs(sort, board, attack, depth >= CheckDepthQs);
  pv_t new_pv;
  undo_t undo[1];
  int move;
  while ((move = sort_next_qs(sort)) != 0) {
    // Futility: a capture that cannot lift the static value to alpha, even with a margin, is
    // skipped, which saves its exchange sequence; promotions, pawns to the seventh and
    // checks are always searched, being worth more than the piece taken.
    if (!in_check && part(MODERN_QS_FUTILITY) && !move_is_promote(move) &&
        !pawn_reaches_seventh(move, board) && !move_is_check(move, board)) {
      int gain = move_is_en_passant(move) ? VALUE_PAWN : ValuePiece[move_capture(move, board)];
      int futility = stand_pat + gain + QS_FUTILITY_MARGIN;
      if (futility <= alpha) {
        if (futility > best) best = futility;
        continue;
      }
    }
    move_do(board, move, undo);
    int value = -mquiesce(thread, -beta, -alpha, depth - 1, height + 1, new_pv);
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
  if (best == VALUE_NONE) return -VALUE_MATE + height;
  return best;
}

// ---------------------------------------------------------------------------------------
// Root

static int root_new_depth(int depth, int move, board_t* board, bool single_reply) {
  if (single_reply || move_is_check(move, board)) return depth;
  return depth - 1;
}

// The modern root's child: a PV node, or a null-window node expected to cut.
static int modern_root_child(search_thread_t* thread, int alpha, int beta, int depth, uint16_t pv[],
                             bool pv_node) {
  return msearch(thread, alpha, beta, depth, 1, pv, pv_node, !pv_node);
}

// The root move, for the continuation histories of the replies.
static void modern_root_enter(search_thread_t* thread, int move, const board_t* board) {
  thread->modern->stack[STACK_OFFSET].piece_to = piece_to(move, board);
}

static const root_search_t MODERN_ROOT = {modern_root_child, root_new_depth, modern_root_enter};

int modern_root(search_thread_t* thread, list_t* list, int depth, int search_type) {
  modern_tables_t* t = tables_prepare(thread);
  t->stack[STACK_OFFSET].static_eval = VALUE_NONE;

  thread->current->nodes++;
  thread->info->check_countdown--;
  if (list_size(list) == 0) return VALUE_NONE;

  // Several lines: one pass with the open window, each line exact.
  int line_nb = MultiPv < list_size(list) ? MultiPv : list_size(list);
  if (line_nb > 1) {
    int best_value =
        root_search(thread, &MODERN_ROOT, list, depth, search_type, line_nb, -VALUE_INF, VALUE_INF);
    root_fill_pv(thread, best_value);
    return best_value;
  }

  // Aspiration: from the fifth iteration on, a window around the last value, widened on
  // the side where the value falls out of it; a narrow window cuts most of the other moves
  // at once, and a value outside it costs one more pass.
  int prev = thread->best->value;
  bool aspire = part(MODERN_ASPIRATION) && depth >= ASPIRATION_DEPTH &&
                search_type == SEARCH_NORMAL && thread->best->move != MOVE_NONE &&
                !value_is_mate(prev);
  int delta = ASPIRATION_DELTA;
  int alpha = aspire ? prev - delta : -VALUE_INF;
  int beta = aspire ? prev + delta : VALUE_INF;
  for (;;) {
    if (alpha < -VALUE_INF) alpha = -VALUE_INF;
    if (beta > VALUE_INF) beta = VALUE_INF;
    int value = root_search(thread, &MODERN_ROOT, list, depth, search_type, 1, alpha, beta);
    root_fill_pv(thread, value);
    if (value <= alpha && alpha > -VALUE_INF) {
      beta = (alpha + beta) / 2;
      alpha = value - delta;
    } else if (value >= beta && beta < VALUE_INF) {
      beta = value + delta;
    } else {
      return value;
    }
    delta += delta / 2;
    if (delta > ASPIRATION_LIMIT) {
      alpha = -VALUE_INF;
      beta = VALUE_INF;
    }
  }
}

// The exact best line written back into the table, so that the next pass or iteration
// follows it first; lines of a mate or a bound are left out.
static void root_fill_pv(search_thread_t* thread, int best_value) {
  const search_best_t* best = thread->best;
  if (UseTrans && best_value > -VALUE_EVAL_INF && best_value < VALUE_EVAL_INF &&
      best->flags == BOUND_EXACT && move_is_real(best->pv[0])) {
    pv_fill(best->pv, thread->current->board);
  }
}

// ---------------------------------------------------------------------------------------
// Time

bool modern_iteration_done(search_thread_t* thread, int depth, double time, double soft) {
  static int last_move;
  static int last_value;
  static int stable;
  static double instability;
  if (depth <= 1) {
    last_move = thread->best->move;
    last_value = thread->best->value;
    stable = 0;
    instability = 0.0;
  } else {
    instability *= 0.5;
    if (thread->best->move != last_move) {
      stable = 0;
      instability += 1.0;
    } else {
      stable++;
    }
  }
  double scale = 1.0;
  if (part(MODERN_TIME)) {
    // More time while the best move changes or the value falls, less once it has held.
    scale *= 1.0 + instability;
    if (stable >= 6) {
      scale *= 0.7;
    } else if (stable >= 3) {
      scale *= 0.85;
    }
    int drop = last_value - thread->best->value;
    if (depth > 1 && drop > 0 && !value_is_mate(last_value)) {
      scale *= 1.0 + (drop < 150 ? drop : 150) / 150.0;
    }
    if (thread->root->easy) scale *= 0.4;
    if (scale < 0.3) scale = 0.3;
    if (scale > 3.0) scale = 3.0;
  }
  last_move = thread->best->move;
  last_value = thread->best->value;
  thread->root->time_scale = scale;
  if (!part(MODERN_TIME)) return false;
  // An iteration takes about twice the one before: one that cannot end in time is not begun.
  return time >= soft * scale * ITERATION_SHARE;
}

}  // namespace engine
