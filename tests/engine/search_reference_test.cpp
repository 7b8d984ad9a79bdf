// A second, deliberately plain rendering of the root search, the interior search and the
// quiescence search, written step by step from the rules without looking at the engine's own
// code. Both are run from the same state on the same positions under every pruning switch;
// any difference in node count, score, principal variation, root order or the ordering tables
// shows that one of them leaves the rules.
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "engine/attack.h"
#include "engine/eval.h"
#include "engine/move.h"
#include "engine/move_check.h"
#include "engine/move_do.h"
#include "engine/move_gen.h"
#include "engine/option.h"
#include "engine/piece.h"
#include "engine/pv.h"
#include "engine/recog.h"
#include "engine/search.h"
#include "engine/search_full.h"
#include "engine/see.h"
#include "engine/sort.h"
#include "engine/trans.h"
#include "engine/util.h"
#include "engine/value.h"
#include "search_test_util.h"

using namespace engine;

namespace {

// Settings of the plain search, filled by ref_read_switches from the engine's options so that both
// searches prune alike. The use_null_eval and use_ver_endgame flags only narrow use_null and
// use_ver and mean nothing without them.
struct ref_switch_t {
  bool use_null, use_null_eval, use_ver, use_ver_endgame, use_history, use_futility, use_delta;
  int null_reduction, ver_reduction, history_value, futility_margin, delta_margin, check_depth;
};

ref_switch_t S;
int64_t RefNodes;

void ref_read_switches() {
  const char* null = option_get_string("NullMove Pruning");
  if (my_string_equal(null, "Always")) {
    S.use_null = true, S.use_null_eval = false;
  } else if (my_string_equal(null, "Never")) {
    S.use_null = false, S.use_null_eval = false;
  } else {
    // Any value other than Always or Never lands here: the null move is tried, but with an extra
    // test of the static evaluation at larger depths.
    S.use_null = true, S.use_null_eval = true;
  }
  S.null_reduction = option_get_int("NullMove Reduction");
  const char* ver = option_get_string("Verification Search");
  if (my_string_equal(ver, "Always")) {
    S.use_ver = true, S.use_ver_endgame = false;
  } else if (my_string_equal(ver, "Never")) {
    S.use_ver = false, S.use_ver_endgame = false;
  } else {
    S.use_ver = true, S.use_ver_endgame = true;
  }
  S.ver_reduction = option_get_int("Verification Reduction");
  S.use_history = option_get_bool("History Pruning");
  // Turns a percentage into the 16384 scale that sort->value is compared on, rounded to nearest:
  // 70 gives (1146880 + 50) / 100 = 11469.
  S.history_value = (option_get_int("History Threshold") * 16384 + 50) / 100;
  S.use_futility = option_get_bool("Futility Pruning");
  S.futility_margin = option_get_int("Futility Margin");
  S.use_delta = option_get_bool("Delta Pruning");
  S.delta_margin = option_get_int("Delta Margin");
  // Quiescence starts at depth 0 and counts down, so the plies become a lowest depth: 1 ply gives
  // 0 (the first ply only), 2 gives -1, and 0 gives 1, which a node at depth 0 does not reach
  // unless it is in check.
  S.check_depth = 1 - option_get_int("Quiescence Check Plies");
}

bool real(int move) {
  return move != 0 && move != MOVE_NULL;
}

bool pawn_to_rank(int move, const board_t* board, int rank) {
  return piece_is_pawn(board->squares[move_from(move)]) &&
         square_rank_rel(move_to(move), board->turn) == rank;
}

// Called on entry, before any early return, so that draws and table cutoffs count as nodes too and
// leave the parent an empty line instead of stale moves.
void bookkeeping(uint16_t pv[]) {
  RefNodes++;
  pv[0] = 0;
}

int ref_qs(board_t* board, int alpha, int beta, int depth, int height, uint16_t pv[]);

// Mate distance; false when the node is decided, with its value in *value.
bool mate_distance(board_t* board, int* alpha, int* beta, int height, int* value) {
  // A side that is mated now scores -VALUE_MATE + height; otherwise its earliest mate is two plies
  // further on. At height 3 an unmated side thus has at least -VALUE_MATE + 5.
  int lower = board_is_mate(board) ? -VALUE_MATE + height : -VALUE_MATE + height + 2;
  if (*alpha < lower) {
    *alpha = lower;
    if (lower >= *beta) return *value = lower, false;
  }
  // The best outcome is to mate with the very next move, hence one ply more than height. Both
  // bounds are tightened in the caller's variables, so the rest of the node works with the
  // narrower window.
  int upper = VALUE_MATE - height - 1;
  if (upper < *beta) {
    *beta = upper;
    if (upper <= *alpha) return *value = upper, false;
  }
  return true;
}

// Fail-soft negamax: the result may lie outside the window. Children of non-PV nodes get the
// negated node_type. The order of the early exits matters, since each one decides which nodes are
// counted and what reaches the table.
int ref_search(board_t* board, int alpha, int beta, int depth, int height, uint16_t pv[],
               int node_type) {
  if (depth <= 0) return ref_qs(board, alpha, beta, 0, height, pv);
  bookkeeping(pv);
  if (board_is_repetition(board) || recog_draw(board)) return 0;
  int decided;
  if (!mate_distance(board, &alpha, &beta, height, &decided)) return decided;
  // Taken after mate distance has narrowed the window and before the loop raises alpha; the store
  // at the end needs it to tell whether best is a true lower bound.
  const int alpha_4 = alpha;

  int trans_move = 0;
  if (UseTrans) {
    int move, min_depth, max_depth, min_value, max_value;
    if (trans_retrieve(Trans, board->key, &move, &min_depth, &max_depth, &min_value, &max_value)) {
      // The move is used for ordering whatever the entry's depth, and in PV nodes as well; only
      // the cutoffs below are kept from PV nodes.
      trans_move = move;
      if (node_type != NODE_PV) {
        // A bound that already proves a mate stays true at any depth, so its stored depth is
        // raised to the wanted one.
        if (min_value > VALUE_EVAL_INF) min_depth = depth;
        if (max_value < -VALUE_EVAL_INF) max_depth = depth;
        int min = min_depth >= depth ? value_from_trans(min_value, height) : -VALUE_INF;
        if (min >= beta) return min;
        int max = max_depth >= depth ? value_from_trans(max_value, height) : VALUE_INF;
        if (max <= alpha) return max;
        if (min == max) return min;
      }
    }
  }
  // Ends lines that extensions keep alive: an extended move passes on the same depth, so depth
  // alone does not limit the recursion.
  if (height > 254) return eval(board);

  attack_t attack[1];
  attack_set(attack, board);
  bool in_check = attack_is_check(attack);
  int me = board->turn;

  int played[256];
  int played_nb = 0;
  int best = VALUE_NONE;
  int best_move = 0;
  pv_t child;
  undo_t undo[1];
  bool iid = true;
  bool verified = false;

  // piece_count includes the king, so at least one more piece is required. The evaluation test
  // applies only if the reduced search would still have depth left: with a reduction of 3, from
  // depth 5 on. Below that the null move drops straight into quiescence and is tried regardless.
  if (S.use_null && depth >= 2 && node_type != NODE_PV && !in_check && !value_is_mate(beta) &&
      board->piece_count[me] >= 2 &&
      !(S.use_null_eval && depth > S.null_reduction + 1 && eval(board) < beta)) {
    move_do_null(board, undo);
    int value = -ref_search(board, -beta, 1 - beta, depth - S.null_reduction - 1, height + 1, child,
                            -node_type);
    move_undo_null(board, undo);
    // A null-move cutoff is checked by a reduced search of real moves. With use_ver_endgame this
    // happens only when the side has at most the king and one other piece; otherwise the cutoff is
    // accepted below.
    if (S.use_ver && value >= beta && depth > S.ver_reduction &&
        !(S.use_ver_endgame && board->piece_count[me] > 2)) {
      int d = depth - S.ver_reduction;
      // The verification is a node of its own at the same height, written out here instead of
      // calling ref_search: it does no table lookup and no pruning, and extends only checks. The
      // count is raised by hand because pv must not be touched yet.
      RefNodes++;
      attack_t check[1];
      attack_set(check, board);
      sort_t sort[1];
      sort_init(sort, SearchMain->sort, board, check, d, height, trans_move);
      int vbest = VALUE_NONE, a = alpha, vmove = 0;
      pv_t vpv;
      vpv[0] = 0;
      int move;
      while ((move = sort_next(sort)) != 0) {
        int child_depth = move_is_check(move, board) ? d : d - 1;
        move_do(board, move, undo);
        int v = -ref_search(board, -beta, -a, child_depth, height + 1, child, NODE_ALL);
        move_undo(board, move, undo);
        if (v > vbest) {
          vbest = v;
          pv_cat(vpv, child, move);
        }
        if (v > a) {
          a = v;
          vmove = move;
        }
        if (v >= beta) break;
      }
      // No legal move was found. The null move is not tried in check, so this is stalemate and
      // scores 0.
      if (vbest == VALUE_NONE) vbest = 0;
      if (vbest >= beta) {
        best = vbest;
        best_move = vmove;
        pv_copy(pv, vpv);
        // Only the verified move is listed as played, so the history update further down credits
        // it and marks no other move as bad.
        if (vmove != 0) played[played_nb++] = vmove;
        verified = true;
      } else {
        iid = false;
      }
    } else if (value >= beta) {
      // A mate found after passing is no proof of a mate, so the score is capped at
      // VALUE_EVAL_INF. It still reaches beta, because mate values of beta were excluded above.
      // The jump skips the killer and history updates, as there is no best move.
      best = value < VALUE_EVAL_INF ? value : VALUE_EVAL_INF;
      goto store;
    }
  }

  if (!verified) {
    // Without a table move, a PV node first searches itself two plies shallower to get a move to
    // try first. If that fails low, the line may hold no move, so it is repeated with the lower
    // bound open.
    if (iid && node_type == NODE_PV && depth >= 3 && trans_move == 0) {
      int value = ref_search(board, alpha, beta, depth - 2, height, child, NODE_PV);
      if (value <= alpha)
        value = ref_search(board, -VALUE_INF, beta, depth - 2, height, child, NODE_PV);
      trans_move = child[0];
    }

    sort_t sort[1];
    sort_init(sort, SearchMain->sort, board, attack, depth, height, trans_move);
    // A single legal reply to a check is extended, since there is no choice to search.
    bool single = in_check && list_size(sort->list) == 1;
    bool futility_done = false;
    int futility = 0;
    int move;
    while ((move = sort_next(sort)) != 0) {
      int new_depth = depth - 1;
      // Extended moves keep the full depth. Checks and single replies are extended in all nodes,
      // winning captures on tactical_square and sound pawn moves to the seventh rank only in PV
      // nodes. All tests read the board before the move and so must come before move_do.
      bool extended = single || move_is_check(move, board) ||
                      (node_type == NODE_PV &&
                       ((move_to(move) == board->tactical_square && see_move(move, board) > 0) ||
                        (pawn_to_rank(move, board, RANK_7) && see_move(move, board) >= 0)));
      if (extended) new_depth = depth;
      bool reduced = false;
      // From the fourth searched move on, a move with a poor history value loses one extra ply.
      // sort->value belongs to the move just returned by sort_next, so it must be read before the
      // next call.
      if (node_type != NODE_PV && !extended && S.use_history && depth > 2 && !in_check &&
          played_nb >= 3 && sort->value < S.history_value) {
        new_depth = depth - 2;
        reduced = true;
      }
      if (node_type != NODE_PV && depth == 1 && S.use_futility && new_depth == 0 && !in_check &&
          !move_is_tactical(move, board) && !pawn_to_rank(move, board, RANK_7) &&
          !pawn_to_rank(move, board, RANK_8)) {
        // The evaluation is computed at most once per node, and only when some move qualifies.
        if (!futility_done) futility = eval(board) + S.futility_margin, futility_done = true;
        // With an evaluation of -50 and a margin of 100, futility is 50; at alpha 80 the move is
        // skipped and best becomes at least 50. Raising best also keeps a node whose moves were
        // all skipped from looking like mate or stalemate below. Skipped moves do not count as
        // played.
        if (alpha >= futility) {
          if (best < futility) best = futility, pv[0] = 0;
          continue;
        }
      }
      move_do(board, move, undo);
      int value;
      if (node_type == NODE_PV) {
        // The first move gets the full window; later ones must only be shown to be no better than
        // alpha, and are searched again with the full window if that fails.
        if (played_nb == 0) {
          value = -ref_search(board, -beta, -alpha, new_depth, height + 1, child, NODE_PV);
        } else {
          value = -ref_search(board, -alpha - 1, -alpha, new_depth, height + 1, child, NODE_CUT);
          if (value > alpha)
            value = -ref_search(board, -beta, -alpha, new_depth, height + 1, child, NODE_PV);
        }
      } else {
        value = -ref_search(board, -beta, -alpha, new_depth, height + 1, child, -node_type);
      }
      // A reduced move that reaches beta has to prove it at the normal depth before it may cut.
      if (reduced && value >= beta) {
        value = -ref_search(board, -beta, -alpha, new_depth + 1, height + 1, child, -node_type);
      }
      move_undo(board, move, undo);
      played[played_nb++] = move;
      if (value > best) {
        best = value;
        pv_cat(pv, child, move);
        if (value > alpha) {
          alpha = value;
          best_move = move;
          if (value >= beta) {
            good_move(SearchMain->sort, move, board, depth, height);
            // Jumps past the good_move call after the loop, which would otherwise record the same
            // move twice.
            goto cut;
          }
        }
      }
      // The expected cutoff did not come with this move, so the remaining moves are searched as in
      // a node where none is expected. Moves skipped by futility do not get here.
      if (node_type == NODE_CUT) node_type = NODE_ALL;
    }
    // No legal move at all: mated at this height, or stalemate. This returns without storing
    // anything in the table.
    if (best == VALUE_NONE) return in_check ? -VALUE_MATE + height : 0;
  }
  if (best_move != 0) good_move(SearchMain->sort, best_move, board, depth, height);
  // Killers are updated for any move that raised alpha, but history only for one that reached
  // beta.
  if (best < beta) goto store;

cut:
  // Only quiet moves feed the history. The moves searched before the cutting move are marked bad,
  // then the cutting move good; the order matters if both updates touch the same entry.
  if (best_move != 0 && !move_is_tactical(best_move, board)) {
    for (int i = 0; i < played_nb && played[i] != best_move; i++)
      history_bad(SearchMain->sort, played[i], board);
    history_good(SearchMain->sort, best_move, board);
  }

store:
  if (UseTrans) {
    // With a window of 10 to 50, a best of 30 is stored as both bounds, 60 only as a lower and 5
    // only as an upper bound. The height is passed so that mate scores can be read back at another
    // height.
    trans_store(Trans, board->key, best_move, depth,
                best > alpha_4 ? value_to_trans(best, height) : -VALUE_INF,
                best < beta ? value_to_trans(best, height) : VALUE_INF);
  }
  return best;
}

// Works like ref_search, but neither reads nor writes the transposition table and updates no
// killers or history.
int ref_qs(board_t* board, int alpha, int beta, int depth, int height, uint16_t pv[]) {
  bookkeeping(pv);
  if (board_is_repetition(board) || recog_draw(board)) return 0;
  int decided;
  if (!mate_distance(board, &alpha, &beta, height, &decided)) return decided;
  const int alpha_1 = alpha;

  attack_t attack[1];
  attack_set(attack, board);
  bool in_check = attack_is_check(attack);
  int me = board->turn;
  int best, delta;
  if (in_check) {
    best = VALUE_NONE;
    // Offsets the decrement in the recursive call, so answering a check does not use up a
    // quiescence ply. In check there is no standing pat either, so best stays VALUE_NONE until a
    // move is searched.
    depth++;
    delta = VALUE_INF;
    if (height > 254) return eval(board);
  } else {
    if (height > 254) return eval(board);
    // Quiescence does not look at quiet moves and so would not notice stalemate. The common case
    // is tested by hand: a bare king in a corner, not in check, with no free or capturable
    // neighbouring square that is unattacked, is a draw.
    if (board->piece_count[me] == 1 && board->pawn_count[me] == 0) {
      int king = king_pos(board, me);
      if (king == A1 || king == H1 || king == A8 || king == H8) {
        bool safe = false;
        for (int i = 0; KingInc[i] != 0; i++) {
          int sq = king + KingInc[i];
          int p = board->squares[sq];
          bool free = p == EMPTY || (p != EDGE && piece_colour(p) == (me ^ 1));
          if (free && !is_attacked(board, sq, me ^ 1)) safe = true;
        }
        if (!safe) return 0;
      }
    }
    // Standing pat: the side may decline all captures, so the evaluation is a lower limit for
    // best.
    best = eval(board);
    if (best > alpha) {
      if (best >= beta) return best;
      alpha = best;
    }
    delta = S.use_delta ? best + S.delta_margin : VALUE_INF;
  }

  sort_t sort[1];
  sort_init_qs(sort, board, attack, depth >= S.check_depth);
  pv_t child;
  undo_t undo[1];
  int move;
  while ((move = sort_next_qs(sort)) != 0) {
    // Delta pruning works only with a null window, out of check and on moves that give no check.
    // The original alpha is compared, because standing pat may have raised it.
    if (S.use_delta && beta == alpha_1 + 1 && !in_check && !move_is_check(move, board)) {
      int victim = move_capture(move, board);
      // Never skipped: pawn moves to the last two ranks, captures of a queen, and captures of an
      // enemy pawn that stands one step from promotion.
      bool exempt = pawn_to_rank(move, board, RANK_7) || pawn_to_rank(move, board, RANK_8) ||
                    piece_is_queen(victim) ||
                    (!move_is_en_passant(move) && piece_is_pawn(victim) &&
                     square_rank_rel(move_to(move), me) <= RANK_2);
      if (!exempt) {
        // With an evaluation of 20, a margin of 50 and an en passant capture, gain is 170; at
        // alpha 200 the move is skipped and best is raised to 170.
        int gain = delta + (move_is_en_passant(move) ? 100 : ValuePiece[victim]);
        if (move_is_promote(move)) gain += 900;
        if (alpha >= gain) {
          if (best < gain) best = gain, pv[0] = 0;
          continue;
        }
      }
    }
    move_do(board, move, undo);
    int value = -ref_qs(board, -beta, -alpha, depth - 1, height + 1, child);
    move_undo(board, move, undo);
    if (value > best) {
      best = value;
      pv_cat(pv, child, move);
      if (value > alpha) {
        if (value >= beta) return value;
        alpha = value;
      }
    }
  }
  // best can still be VALUE_NONE only in check, so having no move here means mate.
  return best == VALUE_NONE ? -VALUE_MATE + height : best;
}

// Writes the line from its end back to the root. Each move is undone before its store, since the
// key must be that of the position the move is played from. Depth -127 with open bounds offers a
// move for ordering and no score.
void ref_store_pv(const uint16_t pv[], board_t* board) {
  if (!real(pv[0])) return;
  undo_t undo[1];
  move_do(board, pv[0], undo);
  ref_store_pv(pv + 1, board);
  move_undo(board, pv[0], undo);
  trans_store(Trans, board->key, pv[0], -127, -VALUE_INF, VALUE_INF);
}

struct ref_best_t {
  int move, value, flags, depth;
  pv_t pv;
};
ref_best_t RefBest;

void ref_init(list_t* list, board_t* board) {
  ref_read_switches();
  for (int i = 0; i < list_size(list); i++) {
    int m = list_move(list, i);
    // Rotates the low 14 bits of the move left by two and negates them, giving a key that depends
    // on the move alone: 4097 becomes 4 | 1, so -5.
    list->values[i] = (int16_t) - (((m << 2) & 16383) | ((m >> 12) & 3));
  }
  list_sort(list);
  int trans_move = 0, d1, d2, v1, v2;
  if (!UseTrans || !trans_retrieve(Trans, board->key, &trans_move, &d1, &d2, &v1, &v2)) {
    trans_move = 0;
  }
  note_moves(SearchMain->sort, list, board, 0, trans_move);
  list_sort(list);
}

// One iteration at the root. Type 1 keeps alpha at -VALUE_INF, so each move gets an exact value;
// type 0 raises alpha and merely bounds the moves that fail to beat it. ref_init must have run
// first.
int ref_root(list_t* list, board_t* board, int depth, int type) {
  RefNodes++;
  if (list_size(list) == 0) return VALUE_NONE;
  for (int i = 0; i < list_size(list); i++) list->values[i] = -32767;
  attack_t attack[1];
  attack_set(attack, board);
  int alpha = -VALUE_INF, best = VALUE_NONE;
  for (int i = 0; i < list_size(list); i++) {
    int move = list_move(list, i);
    int nd = depth - 1;
    if ((attack_is_check(attack) && list_size(list) == 1) || move_is_check(move, board) ||
        (move_to(move) == board->tactical_square && see_move(move, board) > 0) ||
        (pawn_to_rank(move, board, RANK_7) && see_move(move, board) >= 0)) {
      nd = depth;
    }
    pv_t child;
    undo_t undo[1];
    int value;
    move_do(board, move, undo);
    if (i == 0 || type == 1) {
      value = -ref_search(board, -VALUE_INF, -alpha, nd, 1, child, NODE_PV);
    } else {
      value = -ref_search(board, -alpha - 1, -alpha, nd, 1, child, NODE_CUT);
      if (value > alpha) value = -ref_search(board, -VALUE_INF, -alpha, nd, 1, child, NODE_PV);
    }
    move_undo(board, move, undo);
    // Must come before alpha is raised. Moves that fail low all get -VALUE_INF, because their
    // scores are only bounds and should not rank them among each other.
    list->values[i] = (int16_t)(value <= alpha ? -VALUE_INF : std::min(value, VALUE_INF));
    if (value > best) {
      best = value;
      // The first move always replaces the result of the previous iteration, even if it fails low.
      if (value > alpha || i == 0) {
        RefBest.move = move;
        RefBest.value = value;
        RefBest.flags = value <= alpha      ? BOUND_UPPER
                        : value < VALUE_INF ? BOUND_EXACT
                                            : BOUND_LOWER;
        RefBest.depth = depth;
        pv_cat(RefBest.pv, child, move);
      }
      if (value > alpha && type == 0) alpha = value;
    }
  }
  list_sort(list);
  if (UseTrans && best >= -29999 && best <= 29999 && real(RefBest.pv[0])) {
    ref_store_pv(RefBest.pv, board);
  }
  return best;
}

std::string pv_text(const uint16_t pv[]) {
  char text[2048];
  pv_to_string(pv, text, sizeof text);
  return text;
}

// Folds the history counters and killers into one number. The xor and multiply depend on the
// order, so values that swap places also change it.
uint64_t tables_digest() {
  uint64_t h = 1469598103934665603ULL;
  auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ULL; };
  for (int i = 0; i < HISTORY_SIZE; i++)
    mix(SearchMain->sort->history[i]), mix(SearchMain->sort->hist_hit[i]),
        mix(SearchMain->sort->hist_tot[i]);
  for (int i = 0; i < HEIGHT_MAX; i++)
    mix((uint64_t)SearchMain->sort->killer[i][0]), mix((uint64_t)SearchMain->sort->killer[i][1]);
  return h;
}

// Runs both renderings through iterations 1..depth and compares them after each one; returns
// the engine's node count.
int64_t compare(const char* fen, int depth, const std::string& what) {
  search_test::init_engine();
  search_clear();
  board_t* board = SearchMain->current->board;  // the board the engine's search works on
  board_from_fen(board, fen);
  list_t engine_list[1], ref_list[1];
  gen_legal_moves(engine_list, board);
  // The copy is taken before the engine sorts its list, so both searches start from the same
  // order.
  list_copy(ref_list, engine_list);

  // Indexed by iteration from 1, so depth may be at most 15.
  struct result_t {
    int64_t nodes;
    int value;
    std::string pv;
    std::string order;
    uint64_t digest;
  } engine_result[16], ref_result[16];
  auto order_of = [](const list_t* list) {
    std::string order;
    for (int i = 0; i < list_size(list); i++) {
      order += std::to_string(list_move(list, i)) + ":" + std::to_string(list_value(list, i)) + " ";
    }
    return order;
  };

  search_test::capture_t capture;
  search_test::capture_begin(&capture);
  // Both searches share this table and these ordering tables. They must therefore run one after
  // the other, each from a cleared state, with the digest taken after every iteration.
  trans_clear(Trans);
  sort_clear(SearchMain->sort);
  search_full_init(SearchMain, engine_list, board);
  SearchMain->current->nodes = 0;
  SearchMain->info->check_countdown = SearchMain->info->check_interval;
  for (int d = 1; d <= depth; d++) {
    int v = search_full_root(SearchMain, engine_list, d, d == 1 ? 1 : 0);
    engine_result[d] = {SearchMain->current->nodes, v, pv_text(SearchMain->best->pv),
                        order_of(engine_list), tables_digest()};
  }
  search_test::capture_end(&capture);
  // One countdown step per node; every expiry adds the interval back.
  int64_t left = SearchMain->info->check_countdown;
  EXPECT_GT(left, -depth) << what;
  EXPECT_LE(left, SearchMain->info->check_interval) << what;
  // With an interval of 1000 and 2500 nodes, two expiries leave 500: 1000 - 2500 - 500 = -2000, a
  // multiple of the interval.
  EXPECT_EQ((SearchMain->info->check_interval - SearchMain->current->nodes - left) %
                SearchMain->info->check_interval,
            0)
      << what;

  trans_clear(Trans);
  sort_clear(SearchMain->sort);
  ref_init(ref_list, board);
  RefNodes = 0;
  for (int d = 1; d <= depth; d++) {
    int v = ref_root(ref_list, board, d, d == 1 ? 1 : 0);
    ref_result[d] = {RefNodes, v, pv_text(RefBest.pv), order_of(ref_list), tables_digest()};
  }

  for (int d = 1; d <= depth; d++) {
    SCOPED_TRACE(what + " " + fen + " depth " + std::to_string(d));
    EXPECT_EQ(engine_result[d].value, ref_result[d].value);
    EXPECT_EQ(engine_result[d].pv, ref_result[d].pv);
    EXPECT_EQ(engine_result[d].order, ref_result[d].order);
    EXPECT_EQ(engine_result[d].digest, ref_result[d].digest);
    EXPECT_EQ(engine_result[d].nodes, ref_result[d].nodes);
    // Once the trees differ, later iterations start from different tables, and their differences
    // would say nothing new.
    if (engine_result[d].nodes != ref_result[d].nodes) break;
  }
  return engine_result[depth].nodes;
}

const char* const FENS[] = {
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "2r3k1/pp3ppp/4pn2/3p4/3P1B2/2P1P3/PP3PPP/R5K1 w - - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "8/8/1p1k4/1P6/2K5/8/8/8 w - - 0 1",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
    "r1bq1rk1/pp2nppp/2n1p3/3pP3/1b1P4/2NB1N2/PP3PPP/R1BQK2R w KQ - 0 1",
};

struct setting_t {
  const char* option;
  const char* value;
  const char* option_2;  // a second option set with the first, or null
  const char* value_2;
  int against;  // the setting (index) whose node counts it must change, or -1: the defaults
};

// An entry may refer only to an earlier index, as node counts are collected in this order. Entries
// with two options compare against the one that already sets the shared option, which isolates the
// effect of the other: entry 11 against 10 shows the futility margin alone.
const setting_t SETTINGS[] = {
    {"NullMove Pruning", "Never", nullptr, nullptr, -1},
    {"NullMove Reduction", "1", nullptr, nullptr, -1},
    {"NullMove Pruning", "Always", "NullMove Reduction", "1", 1},
    {"NullMove Reduction", "2", nullptr, nullptr, -1},
    {"Verification Reduction", "2", nullptr, nullptr, -1},
    {"Verification Search", "Always", "Verification Reduction", "2", 4},
    {"Verification Search", "Never", "Verification Reduction", "2", 4},
    {"History Pruning", "false", nullptr, nullptr, -1},
    {"History Threshold", "100", nullptr, nullptr, -1},
    {"History Threshold", "20", nullptr, nullptr, -1},
    {"Futility Pruning", "true", nullptr, nullptr, -1},
    {"Futility Pruning", "true", "Futility Margin", "400", 10},
    {"Delta Pruning", "true", nullptr, nullptr, -1},
    {"Delta Pruning", "true", "Delta Margin", "300", 12},
    {"Quiescence Check Plies", "0", nullptr, nullptr, -1},
    {"Quiescence Check Plies", "2", nullptr, nullptr, -1},
};

// Every switch is reached in these searches (the node count moves away from the defaults'),
// and wherever it leads, the engine's tree is the one the rules describe.
TEST(AuditSearchReference, SameTreeUnderEverySwitch) {
  search_test::init_engine();
  std::vector<int64_t> base;
  for (const char* fen : FENS) base.push_back(compare(fen, 5, "defaults"));
  std::vector<std::vector<int64_t>> nodes;
  for (const auto& s : SETTINGS) {
    std::string what = std::string(s.option) + "=" + s.value;
    // Held in strings of its own, so the old values survive the option_set calls and can be
    // restored at the end of the round.
    std::string saved = option_get(s.option), saved_2;
    option_set(s.option, s.value);
    if (s.option_2 != nullptr) {
      saved_2 = option_get(s.option_2);
      option_set(s.option_2, s.value_2);
      what += std::string(" ") + s.option_2 + "=" + s.value_2;
    }
    // A copy, not a reference: the emplace_back that follows may move the elements of nodes.
    std::vector<int64_t> against = s.against < 0 ? base : nodes[s.against];
    nodes.emplace_back();
    bool moved = false;
    for (size_t i = 0; i < std::size(FENS); i++) {
      nodes.back().push_back(compare(FENS[i], 5, what));
      // One position with a different count is enough; a switch need not matter in all of them.
      moved |= nodes.back()[i] != against[i];
    }
    // EXPECT does not leave the test, so the options are restored even when this fails.
    EXPECT_TRUE(moved) << what << " changes no search";
    option_set(s.option, saved.c_str());
    if (s.option_2 != nullptr) option_set(s.option_2, saved_2.c_str());
  }
}

TEST(AuditSearchReference, SameTreeWithoutTable) {
  search_test::init_engine();
  UseTrans = false;
  for (const char* fen : FENS) compare(fen, 4, "hashoff");
  // UseTrans is global and would otherwise stay off for the tests that run later in this process.
  UseTrans = true;
}

}  // namespace
