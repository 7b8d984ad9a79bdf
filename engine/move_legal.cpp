// Pseudo-legality of moves taken from elsewhere, and legality of pseudo-legal moves.
#include "engine/move_legal.h"

#include "engine/attack.h"
#include "engine/hot.h"
#include "engine/list.h"
#include "engine/move.h"
#include "engine/move_do.h"
#include "engine/move_gen.h"
#include "engine/piece.h"
#include "engine/square.h"

namespace engine {

static bool pseudo_test(int move, const board_t* board, bool quiet);

// Tests a move that may not belong to this position. Promotions, en passant and castling are
// looked up in the full generated list; plain moves take the cheaper direct test.
ENGINE_HOT bool move_is_pseudo(int move, board_t* board) {
  if (move_kind(move) != MOVE_NORMAL) return move_is_pseudo_debug(move, board);
  return pseudo_test(move, board, false);
}

ENGINE_HOT bool quiet_is_pseudo(int move, board_t* board) {
  if (move_is_castle(move)) return move_is_pseudo_debug(move, board);
  // Promotions and en passant are never produced by gen_quiet_moves.
  if (move_kind(move) != MOVE_NORMAL) return false;
  return pseudo_test(move, board, true);
}

bool move_is_pseudo_debug(int move, board_t* board) {
  list_t list;
  gen_moves(&list, board);
  return list_contain(&list, move);
}

// Expects a pseudo-legal move with the side to move not in check: an unpinned piece passes without
// a look at existing checks.
ENGINE_HOT bool pseudo_is_legal(int move, board_t* board) {
  int me = board->turn;
  int from = move_from(move);
  int to = move_to(move);

  if (move_is_en_passant(move)) {
    // Two pawns leave the capturing rank at once: make the move and look.
    undo_t undo;
    move_do(board, move, &undo);
    bool legal = !is_attacked(board, board->piece_list[me][0], me ^ 1);
    move_undo(board, move, &undo);
    return legal;
  }

  int king = board->piece_list[me][0];
  // For castling this covers just the destination; add_castle_moves has tested the squares
  // crossed.
  if (from == king) return !is_attacked(board, to, me ^ 1);

  if (!is_pinned(board, from, me)) return true;
  // A pinned piece must stay on its line through the king: king deltas -32 and -48 share a step,
  // -32 and -33 do not.
  return DeltaIncLine[DELTA_OFFSET + king - from] == DeltaIncLine[DELTA_OFFSET + king - to];
}

static bool pseudo_test(int move, const board_t* board, bool quiet) {
  int me = board->turn;
  int from = move_from(move);
  int to = move_to(move);
  int piece = board->squares[from];
  int target = board->squares[to];

  if ((piece & (me + 1)) == 0) return false;
  if ((target & (me + 1)) != 0) return false;
  if (quiet && target != EMPTY) return false;

  int delta = to - from;
  if (piece_is_pawn(piece)) {
    // A plain move to the last rank names no promotion piece, so the generator never makes it.
    if (SquareIsPromote[to]) return false;
    int inc = PawnMoveInc[me];
    if (target != EMPTY) return delta == inc - 1 || delta == inc + 1;
    if (delta == inc) return true;
    // The destination is known to be empty here, leaving the square jumped over.
    return delta == 2 * inc && square_rank_rel(from, me) == RANK_2 &&
           board->squares[from + inc] == EMPTY;
  }
  return piece_attack(board, piece, from, to);
}

}  // namespace engine
