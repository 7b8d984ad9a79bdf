// Pseudo-legal and legal move generation, Chess960 castling included.
#include "adapter/move_gen.h"

#include <initializer_list>

#include "adapter/attack.h"
#include "adapter/move.h"
#include "adapter/move_legal.h"

namespace adapter {

// Fills a list with the moves of the side to move, walking its piece list and handing the men to
// the pawn, step or slide generator; castling comes last. gen_moves may leave the own king in
// check, and gen_legal_moves filters such moves out in place. The generators make no range test on
// target squares and rely on the cells round the board holding something that is neither empty nor
// an opponent.
static void add_pawn_move(list_t* list, int from, int to) {
  if (square_is_promote(to)) {
    list_add(list, move_make_flags(from, to, MovePromoteKnight));
    list_add(list, move_make_flags(from, to, MovePromoteBishop));
    list_add(list, move_make_flags(from, to, MovePromoteRook));
    list_add(list, move_make_flags(from, to, MovePromoteQueen));
  } else {
    list_add(list, move_make(from, to));
  }
}

static void gen_pawn(list_t* list, const board_t* board, int from) {
  int me = board->turn;
  int opp = colour_opp(me);
  int up = colour_is_white(me) ? 16 : -16;
  int left = colour_is_white(me) ? 15 : -17;
  int right = colour_is_white(me) ? 17 : -15;

  for (int to : {from + left, from + right}) {
    if (to == board->ep_square || colour_equal(board->square[to], opp)) {
      add_pawn_move(list, from, to);
    }
  }
  if (board->square[from + up] == PieceNone) {
    add_pawn_move(list, from, from + up);
    // Nested in the single step, so both squares must be empty. The target is not on the last
    // rank, so no promotion test is needed.
    if (square_side_rank(from, me) == 1 && board->square[from + 2 * up] == PieceNone) {
      list_add(list, move_make(from, from + 2 * up));
    }
  }
}

static void gen_steps(list_t* list, const board_t* board, int from, const int8_t inc[]) {
  int opp = colour_opp(board->turn);
  for (int i = 0; inc[i] != 0; i++) {
    int to = from + inc[i];
    int piece = board->square[to];
    if (piece == PieceNone || colour_equal(piece, opp)) list_add(list, move_make(from, to));
  }
}

static void gen_slides(list_t* list, const board_t* board, int from, const int8_t inc[]) {
  int opp = colour_opp(board->turn);
  for (int i = 0; inc[i] != 0; i++) {
    int to = from + inc[i];
    // The first square that is not empty ends the slide, and is itself a target if an opponent
    // stands there.
    for (; board->square[to] == PieceNone; to += inc[i]) list_add(list, move_make(from, to));
    if (colour_equal(board->square[to], opp)) list_add(list, move_make(from, to));
  }
}

// Castling towards one side: the cells the king and the rook cross must be empty or hold one
// of the two castling men, and the king's cells must not be attacked.
static void gen_castle(list_t* list, const board_t* board, int side) {
  int me = board->turn;
  int opp = colour_opp(me);
  int rook = board->castle[me][side];
  if (rook == SquareNone) return;
  int king = king_pos(board, me);
  int rank = colour_is_white(me) ? 0 : 7;
  int king_to = square_make(side == SideH ? 6 : 2, rank);
  int rook_to = square_make(side == SideH ? 5 : 3, rank);

  // The king's own square is not tested here, as gen_moves calls this only out of check. White
  // castling short from e1 tests f1 and g1. An attack that opens only when the rook leaves is
  // found by the legality filter, which plays king moves on a copy.
  if (king != king_to) {
    int inc = king_to > king ? 1 : -1;
    for (int sq = king + inc;; sq += inc) {
      if (sq != rook && board->square[sq] != PieceNone) return;
      if (is_attacked(board, sq, opp)) return;
      if (sq == king_to) break;
    }
  }
  // Only emptiness counts for the rook: from a1 to d1 it needs b1, c1 and d1 free, but b1 may be
  // attacked.
  if (rook != rook_to) {
    int inc = rook_to > rook ? 1 : -1;
    for (int sq = rook + inc;; sq += inc) {
      if (sq != king && board->square[sq] != PieceNone) return;
      if (sq == rook_to) break;
    }
  }
  // Encoded as the king taking its own rook, the form move_do expects.
  list_add(list, move_make(king, rook));
}

void gen_moves(list_t* list, const board_t* board) {
  list_clear(list);
  int me = board->turn;
  for (const uint8_t* p = board->list[me]; *p != SquareNone; p++) {
    int from = *p;
    int piece = board->square[from];
    if (piece_is_pawn(piece)) {
      gen_pawn(list, board, from);
    } else if (piece_is_knight(piece)) {
      gen_steps(list, board, from, KnightInc);
    } else if (piece_is_king(piece)) {
      gen_steps(list, board, from, KingInc);
    } else if (piece_is_queen(piece)) {
      gen_slides(list, board, from, QueenInc);
    } else if (piece_is_rook(piece)) {
      gen_slides(list, board, from, RookInc);
    } else if (piece_is_bishop(piece)) {
      gen_slides(list, board, from, BishopInc);
    }
  }
  if (!is_in_check(board, me)) {
    gen_castle(list, board, SideH);
    gen_castle(list, board, SideA);
  }
}

void gen_legal_moves(list_t* list, const board_t* board) {
  gen_moves(list, board);
  filter_legal(list, board);
}

}  // namespace adapter
