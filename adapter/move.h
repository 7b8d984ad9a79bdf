// The adapter's 16-bit move: destination, origin and promotion; the same layout as in books.
#pragma once

#include <cstdint>

#include "adapter/board.h"

namespace adapter {

constexpr int MoveNone = 0;

constexpr int MovePromoteKnight = 1 << 12;
constexpr int MovePromoteBishop = 2 << 12;
constexpr int MovePromoteRook = 3 << 12;
constexpr int MovePromoteQueen = 4 << 12;
constexpr int MoveFlags = 7 << 12;

extern const int PromotePiece[5];

inline bool move_is_ok(int move) {
  return move > 0 && move < 65536;
}
inline int move_make(int from, int to) {
  return (square_to_64(from) << 6) | square_to_64(to);
}
inline int move_make_flags(int from, int to, int flags) {
  return move_make(from, to) | flags;
}
inline int move_from(int move) {
  return square_from_64((move >> 6) & 63);
}
inline int move_to(int move) {
  return square_from_64(move & 63);
}
inline bool move_is_promote(int move) {
  return (move & MoveFlags) != 0;
}
inline int move_promote_hack(int move) {
  return PromotePiece[(move >> 12) & 7];
}
int move_promote(int move, const board_t* board);
int move_piece(int move, const board_t* board);
bool move_is_castle(int move, const board_t* board);
bool move_is_en_passant(int move, const board_t* board);
bool move_is_capture(int move, const board_t* board);
int move_capture(int move, const board_t* board);
int move_order(int move);
bool move_is_check(int move, const board_t* board);
bool move_is_mate(int move, const board_t* board);
bool move_to_can(int move, const board_t* board, char* string, int size);
int move_from_can(const char* string, const board_t* board);
// The destination of a move typed from `from` to `to`: a king step of two or more files on
// its rank is castling in two-square form, which the move encodes as the king taking its own
// rook (SquareNone without the right); any other `to` stays.
int move_castle_target(const board_t* board, int from, int to);

}  // namespace adapter
