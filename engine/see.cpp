// Static exchange evaluation. Each side recaptures on the square with its cheapest attacker
// and may stop whenever going on would lose; men behind a capturer join in (x-rays). The
// board itself is never changed: the lists carry the state of the exchange.
#include "engine/see.h"

#include "engine/attack.h"
#include "engine/colour.h"
#include "engine/hot.h"
#include "engine/move.h"
#include "engine/piece.h"
#include "engine/square.h"
#include "engine/value.h"

namespace engine {

static void alist_clear(alist_t* alist);
static void alist_add(alist_t* alist, int square, const board_t* board);
static void alist_remove(alist_t* alist, int square);
static int alist_pop(alist_t* alist);
static void alists_hidden(alists_t* alists, int from, int to, const board_t* board);

ENGINE_HOT int see_move(int move, const board_t* board) {
  int from = move_from(move);
  int to = move_to(move);
  int piece = board->squares[from];
  int me = piece_colour(piece);
  int opp = colour_opp(me);

  // A Chess960 castling king landing on its rook or staying put: no exchange on that square.
  if (move_is_castle(move) && board->squares[to] != EMPTY) return 0;

  if (move_is_promote(move)) piece = move_promote(move);
  int piece_value = ValuePiece[piece];

  alists_t alists;
  alist_clear(&alists.alist[WHITE]);
  alist_clear(&alists.alist[BLACK]);

  // The mover leaves its square: whatever stood behind it now sees the destination.
  alists_hidden(&alists, from, to, board);

  int value = ValuePiece[board->squares[to]];

  if (move_is_promote(move)) {
    value += piece_value - VALUE_PAWN;
  } else if (move_is_en_passant(move)) {
    value += VALUE_PAWN;
    alists_hidden(&alists, to ^ 16, to, board);
  }

  alist_build(&alists.alist[opp], board, to, opp);

  if (alists.alist[opp].size != 0) {
    alist_build(&alists.alist[me], board, to, me);
    alist_remove(&alists.alist[me], from);  // the mover already stands on the destination
    value -= see_rec(&alists, board, opp, to, piece_value);
  }

  return value;
}

ENGINE_HOT void alist_build(alist_t* alist, const board_t* board, int to, int colour) {
  for (const int* ptr = board->piece_list[colour]; *ptr != SQUARE_NONE; ptr++) {
    int from = *ptr;
    int delta = to - from;
    if (!pseudo_attack(board->squares[from], delta)) continue;
    int inc = delta_inc_all(delta);
    int sq = from + inc;
    while (sq != to && board->squares[sq] == EMPTY) sq += inc;
    if (sq == to) alist_add(alist, from, board);
  }

  int inc = PawnMoveInc[colour];
  int pawn = PawnMake[colour];
  if (board->squares[to - inc + 1] == pawn) alist_add(alist, to - inc + 1, board);
  if (board->squares[to - inc - 1] == pawn) alist_add(alist, to - inc - 1, board);
}

ENGINE_HOT int see_rec(alists_t* alists, const board_t* board, int colour, int to,
                       int piece_value) {
  alist_t* mine = &alists->alist[colour];
  alist_t* theirs = &alists->alist[colour_opp(colour)];

  if (mine->size == 0) return 0;
  int from = alist_pop(mine);
  alists_hidden(alists, from, to, board);

  if (piece_value == VALUE_KING) return VALUE_KING;  // the king itself falls

  int value = ValuePiece[board->squares[from]];
  if (value == VALUE_PAWN && SquareIsPromote[to]) {
    value = VALUE_QUEEN;
    piece_value += VALUE_QUEEN - VALUE_PAWN;
  }

  int answer = 0;
  if (theirs->size != 0) {
    int from_2 = alist_pop(theirs);
    alists_hidden(alists, from_2, to, board);
    if (value == VALUE_KING) {
      answer = value;  // a king may not capture onto a defended square
    } else {
      int value_2 = ValuePiece[board->squares[from_2]];
      if (value_2 == VALUE_PAWN && SquareIsPromote[to]) {
        value_2 = VALUE_QUEEN;
        value += VALUE_QUEEN - VALUE_PAWN;
      }
      answer = value - see_rec(alists, board, colour, to, value_2);
      if (answer < 0) answer = 0;
    }
  }

  int gain = piece_value - answer;
  return gain > 0 ? gain : 0;
}

static void alist_clear(alist_t* alist) {
  alist->size = 0;
}

// Keeps the list ordered by descending piece code: the new square goes behind every entry
// whose code is not smaller than its own.
static void alist_add(alist_t* alist, int square, const board_t* board) {
  if (alist->size >= ALIST_SIZE) return;  // cannot happen: a man enters a list at most once
  int piece = board->squares[square];
  int pos = alist->size;
  while (pos > 0 && board->squares[alist->square[pos - 1]] < piece) {
    alist->square[pos] = alist->square[pos - 1];
    pos--;
  }
  alist->square[pos] = square;
  alist->size++;
}

static void alist_remove(alist_t* alist, int square) {
  for (int pos = 0; pos < alist->size; pos++) {
    if (alist->square[pos] == square) {
      for (int i = pos + 1; i < alist->size; i++) alist->square[i - 1] = alist->square[i];
      alist->size--;
      return;
    }
  }
}

static int alist_pop(alist_t* alist) {
  return alist->square[--alist->size];
}

// The man on `from` has left for `to`: a slider of the matching kind standing behind it on
// the same line becomes an attacker of `to`.
static void alists_hidden(alists_t* alists, int from, int to, const board_t* board) {
  int inc = delta_inc_line(to - from);
  if (inc == 0) return;
  int sq = from - inc;
  while (board->squares[sq] == EMPTY) sq -= inc;
  int piece = board->squares[sq];
  if ((piece & IncMask[inc + INC_OFFSET]) != 0) {
    alist_add(&alists->alist[piece_colour(piece)], sq, board);
  }
}

}  // namespace engine
