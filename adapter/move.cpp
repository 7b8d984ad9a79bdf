// The adapter's 16-bit move: accessors, tests and coordinate notation.
#include "adapter/move.h"

#include <cstring>

#include "adapter/move_do.h"
#include "adapter/option.h"
#include "adapter/util.h"

namespace adapter {

// Answers questions about a packed move and turns it into coordinate text and back. A move carries
// just two squares and a promotion code, so piece, capture and castling are read from the board,
// which must be the position before the move. Castling is stored as the king taking its own rook,
// and the text functions translate between that and the two-square form. Check and mate are found
// by playing the move on a copy.
const int PromotePiece[5] = {PieceNone, Knight, Bishop, Rook, Queen};

// The promotion code gives a piece without colour and the side to move supplies it, so ask before
// move_do flips the turn.
int move_promote(int move, const board_t* board) {
  if (!move_is_promote(move)) return PieceNone;
  return move_promote_hack(move) | board->turn;
}

int move_piece(int move, const board_t* board) {
  return board->square[move_from(move)];
}

bool move_is_castle(int move, const board_t* board) {
  return colour_equal(board->square[move_to(move)], board->turn);
}

bool move_is_en_passant(int move, const board_t* board) {
  return piece_is_pawn(move_piece(move, board)) && move_to(move) == board->ep_square &&
         board->ep_square != SquareNone;
}

bool move_is_capture(int move, const board_t* board) {
  return move_is_en_passant(move, board) || board->square[move_to(move)] != PieceNone;
}

// En passant lands on an empty square, so the captured pawn is derived from the mover's colour.
int move_capture(int move, const board_t* board) {
  if (move_is_en_passant(move, board)) return piece_pawn_opp(move_piece(move, board));
  return board->square[move_to(move)];
}

// Puts the promotion code below the squares, so moves order by origin, destination, then
// promotion. Origin 52, destination 60 and a queen make move 19772 and order 27108; a knight gives
// 27105.
int move_order(int move) {
  return ((move << 3) & 32760) | (move >> 12);
}

bool move_is_check(int move, const board_t* board) {
  board_t copy[1];
  board_copy(copy, board);
  move_do(copy, move);
  return board_is_check(copy);
}

bool move_is_mate(int move, const board_t* board) {
  board_t copy[1];
  board_copy(copy, board);
  move_do(copy, move);
  return board_is_mate(copy);
}

bool move_to_can(int move, const board_t* board, char* string, int size) {
  // The longest text is five characters, as in e7e8q, plus the terminator.
  if (size < 6) return false;
  int from = move_from(move);
  int to = move_to(move);

  // Castling is king-takes-rook inside; outside Chess960 the peers expect the two-square form.
  if (!option_get_bool("Chess960") && move_is_castle(move, board)) {
    // Just a king on e1 or e8 with a corner rook is rewritten: e1h1 becomes e1g1, e1a1 becomes
    // e1c1.
    int e1 = square_make(4, 0), e8 = square_make(4, 7);
    if (from == e1 && to == square_make(7, 0))
      to = square_make(6, 0);
    else if (from == e1 && to == square_make(0, 0))
      to = square_make(2, 0);
    else if (from == e8 && to == square_make(7, 7))
      to = square_make(6, 7);
    else if (from == e8 && to == square_make(0, 7))
      to = square_make(2, 7);
  }

  square_to_string(from, string, 3);
  // Overwrites the terminator that the first call left at index 2.
  square_to_string(to, string + 2, 3);
  if (move_is_promote(move)) {
    static const char Letter[5] = {'\0', 'n', 'b', 'r', 'q'};
    string[4] = Letter[(move >> 12) & 7];
    string[5] = '\0';
  }
  return true;
}

int move_castle_target(const board_t* board, int from, int to) {
  if (!piece_is_king(board->square[from]) || square_rank(from) != square_rank(to)) return to;
  int distance = square_file(to) - square_file(from);
  if (distance >= -1 && distance <= 1) return to;
  // From e1 to g1 the distance is 2 and the answer is the rook square stored for SideH; e1 to h1
  // gives 3 and the same square.
  return board->castle[board->turn][to > from ? SideH : SideA];  // SquareNone without the right
}

int move_from_can(const char* string, const board_t* board) {
  char name[3];
  // Keeps the reads of the first four characters, and of string[4] below, inside the text.
  if (strlen(string) < 4) return MoveNone;
  name[0] = string[0];
  name[1] = string[1];
  name[2] = '\0';
  int from = square_from_string(name);
  name[0] = string[2];
  name[1] = string[3];
  int to = square_from_string(name);
  if (from == SquareNone || to == SquareNone) return MoveNone;

  to = move_castle_target(board, from, to);
  if (to == SquareNone) return MoveNone;

  int flags = 0;
  switch (string[4]) {
    case '\0':
      if (option_get_bool("PromoteWorkAround") && piece_is_pawn(board->square[from]) &&
          square_side_rank(to, board->turn) == 7) {
        flags = MovePromoteQueen;
      }
      break;
    case 'n':
    case 'N':
      flags = MovePromoteKnight;
      break;
    case 'b':
    case 'B':
      flags = MovePromoteBishop;
      break;
    case 'r':
    case 'R':
      flags = MovePromoteRook;
      break;
    case 'q':
    case 'Q':
      flags = MovePromoteQueen;
      break;
    default:
      return MoveNone;
  }
  // Legality is not tested here; line_from_can does that with move_is_legal.
  return move_make_flags(from, to, flags);
}

}  // namespace adapter
