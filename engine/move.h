// 16-bit moves: encoding, predicates and the coordinate text form (e2e4, e7e8q).
#pragma once

#include "engine/board.h"
#include "engine/square.h"

namespace engine {

// Defines the layout of a move: target square in bits 0 to 5, starting square in bits 6 to 11,
// promotion piece in bits 12 and 13, kind in bits 14 and 15. The piece bits mean something only
// when the kind is MOVE_PROMOTE. Squares inside a move are numbered 0 to 63, and move_make,
// move_from and move_to convert between these and the board's own numbering.
constexpr int MOVE_NONE = 0;
constexpr int MOVE_NULL = 11;  // a1d2: no man can make it

constexpr int MOVE_FLAGS = 0xC000;
constexpr int MOVE_NORMAL = 0x0000;
constexpr int MOVE_CASTLE = 0x4000;
constexpr int MOVE_PROMOTE = 0x8000;
constexpr int MOVE_EN_PASSANT = 0xC000;

constexpr int MOVE_PROMOTE_KNIGHT = 0x8000;
constexpr int MOVE_PROMOTE_BISHOP = 0x9000;
constexpr int MOVE_PROMOTE_ROOK = 0xA000;
constexpr int MOVE_PROMOTE_QUEEN = 0xB000;

// Four characters for the squares, one for the promotion piece and the terminator.
constexpr int MOVE_STRING_SIZE = 6;

extern const int PromotePiece[4];

// Castling is written as the king taking its own rook (e1h1), as Chess960 needs, when set
// (the UCI_Chess960 option); otherwise as the king's move (e1g1). Both forms are read.
extern bool UciChess960;

inline int move_make(int from, int to) {
  // For e2e4 this is 12 * 64 + 28 = 796.
  return (SquareTo64[from] << 6) | SquareTo64[to];
}
inline int move_make_flags(int from, int to, int flags) {
  return move_make(from, to) | flags;
}
inline int move_from(int move) {
  return SquareFrom64[(move >> 6) & 63];
}
inline int move_to(int move) {
  return SquareFrom64[move & 63];
}
constexpr int move_kind(int move) {
  return move & MOVE_FLAGS;
}
constexpr bool move_is_promote(int move) {
  return (move & MOVE_FLAGS) == MOVE_PROMOTE;
}
constexpr bool move_is_en_passant(int move) {
  return (move & MOVE_FLAGS) == MOVE_EN_PASSANT;
}
constexpr bool move_is_castle(int move) {
  return (move & MOVE_FLAGS) == MOVE_CASTLE;
}

bool move_is_ok(int move);
int move_promote(int move);
int move_order(int move);
bool move_is_capture(int move, const board_t* board);
bool move_is_under_promote(int move);
bool move_is_tactical(int move, const board_t* board);
int move_capture(int move, const board_t* board);
// Castling is always a king move to the g or c file here. With `board` (the position the move
// is played in, or any position of its game since the castling rooks stay fixed) a castling
// move is written king-takes-rook when UciChess960 is set or the king is not on the e file.
bool move_to_string(int move, char string[], int size, const board_t* board = nullptr);
int move_from_string(const char string[], const board_t* board);

}  // namespace engine
