// 16-bit moves: encoding, predicates and the coordinate text form (e2e4, e7e8q).
#include "engine/move.h"

#include <cstring>

#include "engine/piece.h"

namespace engine {

// Packs a move into 16 bits: the destination in bits 0 to 5, the origin in bits 6 to 11, the
// promotion piece in bits 12 and 13 and the kind in the top two. The predicates read those bits,
// with the board consulted where a capture must be told from a quiet move, so they need the
// position before the move is made. The text functions convert to and from coordinates. This table
// is indexed by the promotion bits.
const int PromotePiece[4] = {KNIGHT_FLAG, BISHOP_FLAG, ROOK_FLAG, QUEEN_FLAGS};

bool UciChess960 = false;

// The letters must keep the order of PromotePiece, as both are indexed by the same two bits.
static const char PromoteChar[4 + 1] = "nbrq";

bool move_is_ok(int move) {
  return move >= 1 && move <= 0xFFFF && move != MOVE_NULL;
}

int move_promote(int move) {
  int piece = PromotePiece[(move >> 12) & 3];
  // Square numbers from 56 are the eighth rank, where only White promotes. The result means
  // nothing for other kinds of move.
  return piece | ((move & 63) >= 56 ? WHITE_FLAG : BLACK_FLAG);
}

int move_order(int move) {
  // Moves the promotion bits below the squares and drops the kind, giving an order by origin,
  // destination, then promotion piece, at most 16383.
  return ((move & 0x0FFF) << 2) | ((move >> 12) & 3);
}

// A castling king may land on its own rook's square: that is no capture.
bool move_is_capture(int move, const board_t* board) {
  return move_is_en_passant(move) ||
         (board->squares[move_to(move)] != EMPTY && !move_is_castle(move));
}

bool move_is_under_promote(int move) {
  return move_is_promote(move) && (move & MOVE_PROMOTE_QUEEN) != MOVE_PROMOTE_QUEEN;
}

bool move_is_tactical(int move, const board_t* board) {
  // The top bit is set for both promotions and en passant, so one test finds the two.
  return (move & 0x8000) != 0 || (board->squares[move_to(move)] != EMPTY && !move_is_castle(move));
}

int move_capture(int move, const board_t* board) {
  // The captured pawn is not on the destination square, so its code is made from the moving pawn's
  // by exchanging the colour.
  if (move_is_en_passant(move)) return board->squares[move_from(move)] ^ PAWN_FLAGS ^ 3;
  if (move_is_castle(move)) return EMPTY;
  return board->squares[move_to(move)];
}

bool move_to_string(int move, char string[], int size, const board_t* board) {
  // Room is needed for two squares, a promotion letter and the terminator.
  if (size < MOVE_STRING_SIZE) return false;
  if (move == MOVE_NULL) {
    strcpy(string, "null");
    return true;
  }
  int from = move_from(move);
  int to = move_to(move);
  if (move_is_castle(move) && board != nullptr &&
      (UciChess960 || (to - from != 2 && to - from != -2))) {
    int colour = square_rank(from) == RANK_1 ? 0 : 1;
    // Index 0 or 2 is the g-side rook of White or Black, 1 or 3 the c-side one, so e1g1 is written
    // e1h1 when that rook started on h1.
    to = board->castle_rook[2 * colour + (square_file(to) == FILE_G ? 0 : 1)];
  }
  square_to_string(from, &string[0], 3);
  square_to_string(to, &string[2], 3);
  if (move_is_promote(move)) {
    string[4] = PromoteChar[(move >> 12) & 3];
    string[5] = '\0';
  }
  return true;
}

int move_from_string(const char string[], const board_t* board) {
  char square[3];
  square[0] = string[0];
  // The second character is read only if the first is not the terminator, so a short string is not
  // read past its end.
  square[1] = square[0] != '\0' ? string[1] : '\0';
  square[2] = '\0';
  int from = square_from_string(square);
  if (from == SQUARE_NONE) return MOVE_NONE;
  square[0] = string[2];
  square[1] = square[0] != '\0' ? string[3] : '\0';
  int to = square_from_string(square);
  if (to == SQUARE_NONE) return MOVE_NONE;

  int move = move_make(from, to);
  if (string[4] != '\0') {
    const char* letter = strchr(PromoteChar, string[4]);
    if (letter == nullptr) return MOVE_NONE;
    // The letter's position is the promotion code: 'r' is at 2, giving 0x8000 | 0x2000, which is
    // MOVE_PROMOTE_ROOK.
    move |= MOVE_PROMOTE | (int)(letter - PromoteChar) << 12;
  }

  int piece = board->squares[from];
  if (piece_is_pawn(piece) && to == board->ep_square) {
    // The promotion bits are cleared first, since the kinds share the top bits.
    move = (move & ~MOVE_PROMOTE_QUEEN) | MOVE_EN_PASSANT;
  } else if (piece_is_king(piece) && string[4] == '\0' &&
             board->squares[to] == (ROOK_FLAG | (piece & 3))) {
    // The king taking its own rook: castling with that rook, if it still may.
    int colour = piece_colour(piece);
    for (int side = 0; side < 2; side++) {
      int right = 2 * colour + side;
      if ((board->castle_flags & (1 << right)) == 0 || board->castle_rook[right] != to) continue;
      int king_to = square_make(side == 0 ? FILE_G : FILE_C, square_rank(from));
      return move_make_flags(from, king_to, MOVE_CASTLE);
    }
  } else if (piece_is_king(piece) && square_file(from) == FILE_E &&
             (to - from == 2 || to - from == -2)) {
    // The king's two-square move from the e file.
    move = (move & ~MOVE_PROMOTE_QUEEN) | MOVE_CASTLE;
  }
  // The squares and kind are encoded, but whether the move is legal is not tested here.
  return move;
}

}  // namespace engine
