// Checking moves: quiet moves that give check, and whether a move gives check.
#include "engine/move_check.h"

#include "engine/attack.h"
#include "engine/hot.h"
#include "engine/move.h"
#include "engine/move_do.h"
#include "engine/move_gen.h"
#include "engine/piece.h"
#include "engine/square.h"

namespace engine {

// Finds checking moves by geometry instead of trying each one. The generator first collects men
// that uncover a slider when they move, then direct checks by other pieces, then pawn pushes, and
// leaves castling to a trial on the board. move_is_check answers for a single move with the same
// two ideas, a direct attack or an uncovered line. Both expect a position in which the side to
// move has not yet moved, and the trial restores the board before returning.
static bool gives_check_after_making(int move, board_t* board);

ENGINE_HOT void gen_quiet_checks(list_t* list, board_t* board) {
  const int* squares = board->squares;
  int me = board->turn;
  // Colour is held in a piece code as bit 1 for White and 2 for Black, so this mask picks out own
  // men.
  int own_flag = me + 1;
  int king = board->piece_list[me ^ 1][0];
  int inc = PawnMoveInc[me];
  int pawn = PawnMake[me];
  list->move_count = 0;

  // Own men that alone stand between an own slider and the enemy king.
  int discoverers[16 + 1];
  int discoverer_count = 0;
  // Entry 0 is the own king, which cannot give check itself. It can still be found below as the
  // man in between.
  for (const int* ptr = &board->piece_list[me][1]; *ptr != SQUARE_NONE; ptr++) {
    int from = *ptr;
    int delta = king - from;
    if (!pseudo_attack(squares[from], delta)) continue;
    int step = DeltaIncLine[DELTA_OFFSET + delta];
    if (step == 0) continue;  // a knight
    int sq = from + step;
    while (squares[sq] == EMPTY) sq += step;
    // An enemy man or the border ends the search: moving an own man would not open this line.
    if ((squares[sq] & own_flag) == 0) continue;
    int blocker = sq;
    for (sq += step; squares[sq] == EMPTY; sq += step) {
    }
    // The second man met must be the enemy king, otherwise something else still blocks the line.
    if (sq == king) discoverers[discoverer_count++] = blocker;
  }
  discoverers[discoverer_count] = SQUARE_NONE;

  for (int i = 0; i < discoverer_count; i++) {
    int from = discoverers[i];
    int piece = squares[from];
    int line = DeltaIncLine[DELTA_OFFSET + from - king];
    if (piece_is_pawn(piece)) {
      // A push from the seventh rank is a promotion, not a quiet move.
      if (square_rank_rel(from, me) == RANK_7 || squares[from + inc] != EMPTY) continue;
      // A pawn pushed towards or away from the king on the same file goes on blocking it.
      if (line == DeltaIncLine[DELTA_OFFSET + from + inc - king]) continue;
      list_add(list, move_make(from, from + inc));
      if (square_rank_rel(from, me) == RANK_2 && squares[from + 2 * inc] == EMPTY) {
        list_add(list, move_make(from, from + 2 * inc));
      }
    } else if (piece_is_slider(piece)) {
      for (const int* step = PieceInc[piece]; *step != 0; step++) {
        for (int to = from + *step; squares[to] == EMPTY; to += *step) {
          // No line test is needed: a slider able to move along this line would already be
          // attacking the king.
          list_add(list, move_make(from, to));
        }
      }
    } else {
      for (const int* step = PieceInc[piece]; *step != 0; step++) {
        int to = from + *step;
        // In practice this holds back the own king, which can step along the line and keep it
        // closed.
        if (squares[to] == EMPTY && line != DeltaIncLine[DELTA_OFFSET + to - king]) {
          list_add(list, move_make(from, to));
        }
      }
    }
  }

  // Direct checks by the pieces that are not discoverers.
  for (const int* ptr = &board->piece_list[me][1]; *ptr != SQUARE_NONE; ptr++) {
    int from = *ptr;
    bool discoverer = false;
    for (int i = 0; i < discoverer_count; i++) discoverer |= discoverers[i] == from;
    // The moves of these men that open the line are listed already; going on would add them twice.
    if (discoverer) continue;
    int piece = squares[from];
    if (piece_is_slider(piece)) {
      for (const int* step = PieceInc[piece]; *step != 0; step++) {
        for (int to = from + *step; squares[to] == EMPTY; to += *step) {
          // The table lookup rejects most squares before the slower walk along the line.
          if (pseudo_attack(piece, king - to) && line_is_empty(board, to, king)) {
            list_add(list, move_make(from, to));
          }
        }
      }
    } else if (piece_is_knight(piece)) {
      for (const int* step = KnightInc; *step != 0; step++) {
        int to = from + *step;
        if (squares[to] == EMPTY && pseudo_attack(piece, king - to)) {
          list_add(list, move_make(from, to));
        }
      }
    }
  }

  // Pawn pushes onto a square from which the pawn attacks the king.
  for (int side = +1; side >= -1; side -= 2) {
    // These are the two squares diagonally before the king as the pawn sees it: for White and a
    // king on e8, d7 and f7. The pawn's start is never on a line with the king, so none of these
    // pushes was added above as a discovery.
    int to = king - inc + side;
    if (squares[to - inc] == pawn) {
      if (squares[to] == EMPTY) list_add(list, move_make(to - inc, to));
    } else if (squares[to - 2 * inc] == pawn && square_rank_rel(to - 2 * inc, me) == RANK_2 &&
               squares[to - inc] == EMPTY && squares[to] == EMPTY) {
      list_add(list, move_make(to - 2 * inc, to));
    }
  }

  // Castling checks only through the rook, and rarely: make the move and look.
  list_t castles;
  castles.move_count = 0;
  add_castle_moves(&castles, board);
  for (int i = 0; i < castles.move_count; i++) {
    int move = castles.moves[i];
    if (gives_check_after_making(move, board)) list_add(list, move);
  }
}

ENGINE_HOT bool move_is_check(int move, board_t* board) {
  // Castling moves a second man, promotion changes the piece and en passant empties a third
  // square, so geometry on one man is not enough.
  if (move_kind(move) != MOVE_NORMAL) return gives_check_after_making(move, board);

  int from = move_from(move);
  int to = move_to(move);
  int king = board->piece_list[board->turn ^ 1][0];
  if (piece_attack(board, board->squares[from], to, king)) return true;
  // A pinned man uncovers the check only if it leaves the line: with a rook on e1 and the king on
  // e8, a knight on e4 does, a pawn going from e4 to e5 does not.
  return is_pinned(board, from, board->turn ^ 1) &&
         DeltaIncLine[DELTA_OFFSET + king - to] != DeltaIncLine[DELTA_OFFSET + king - from];
}

static bool gives_check_after_making(int move, board_t* board) {
  // The side is kept because move_do changes the turn.
  int me = board->turn;
  undo_t undo;
  move_do(board, move, &undo);
  bool check = is_attacked(board, board->piece_list[me ^ 1][0], me);
  move_undo(board, move, &undo);
  return check;
}

}  // namespace engine
