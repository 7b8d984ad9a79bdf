// Piece codes (flag bits), the 12-index of the kinds, and the direction tables.
#pragma once

namespace engine {

// Flag bits of a piece code.
constexpr int WHITE_FLAG = 1;
constexpr int BLACK_FLAG = 2;
constexpr int WHITE_PAWN_FLAG = 4;
constexpr int BLACK_PAWN_FLAG = 8;
constexpr int KNIGHT_FLAG = 16;
constexpr int BISHOP_FLAG = 32;
constexpr int ROOK_FLAG = 64;
constexpr int KING_FLAG = 128;
constexpr int PAWN_FLAGS = WHITE_PAWN_FLAG | BLACK_PAWN_FLAG;
constexpr int QUEEN_FLAGS = BISHOP_FLAG | ROOK_FLAG;

constexpr int EMPTY = 0;
constexpr int EDGE = KNIGHT_FLAG;  // border squares: non-zero, no colour bit

constexpr int WHITE_PAWN = 5, BLACK_PAWN = 10;
constexpr int WHITE_KNIGHT = 17, BLACK_KNIGHT = 18;
constexpr int WHITE_BISHOP = 33, BLACK_BISHOP = 34;
constexpr int WHITE_ROOK = 65, BLACK_ROOK = 66;
constexpr int WHITE_QUEEN = 97, BLACK_QUEEN = 98;
constexpr int WHITE_KING = 129, BLACK_KING = 130;

// 12-index of the kinds, in the order of PieceString.
constexpr int WHITE_PAWN_12 = 0, BLACK_PAWN_12 = 1;
constexpr int WHITE_KNIGHT_12 = 2, BLACK_KNIGHT_12 = 3;
constexpr int WHITE_BISHOP_12 = 4, BLACK_BISHOP_12 = 5;
constexpr int WHITE_ROOK_12 = 6, BLACK_ROOK_12 = 7;
constexpr int WHITE_QUEEN_12 = 8, BLACK_QUEEN_12 = 9;
constexpr int WHITE_KING_12 = 10, BLACK_KING_12 = 11;
constexpr int PIECE_12_NB = 12;

extern int PieceTo12[256];
extern const int PieceFrom12[12];
extern const char PieceString[12 + 1];
extern int PieceOrder[256];
extern const int* PieceInc[256];

// Direction tables, each ended by 0; their order is the generation order.
// Constants seen by every unit, so that the loops over them are unrolled where they are used.
inline constexpr int KnightInc[8 + 1] = {-33, -31, -18, -14, +14, +18, +31, +33, 0};
inline constexpr int BishopInc[4 + 1] = {-17, -15, +15, +17, 0};
inline constexpr int RookInc[4 + 1] = {-16, -1, +1, +16, 0};
inline constexpr int QueenInc[8 + 1] = {-17, -16, -15, -1, +1, +15, +16, +17, 0};
inline constexpr int KingInc[8 + 1] = {-17, -16, -15, -1, +1, +15, +16, +17, 0};

inline constexpr int PawnMoveInc[2] = {+16, -16};
extern const int PawnMake[2];

void piece_init();

bool piece_is_ok(int piece);
int piece_to_char(int piece);
int piece_from_char(int c);
inline int piece_from_12(int index) {
  return PieceFrom12[index];
}
inline int piece_to_12(int piece) {
  return PieceTo12[piece];
}

constexpr bool piece_is_pawn(int piece) {
  return (piece & PAWN_FLAGS) != 0;
}
constexpr bool piece_is_knight(int piece) {
  return (piece & KNIGHT_FLAG) != 0;
}
constexpr bool piece_is_bishop(int piece) {
  return (piece & QUEEN_FLAGS) == BISHOP_FLAG;
}
constexpr bool piece_is_rook(int piece) {
  return (piece & QUEEN_FLAGS) == ROOK_FLAG;
}
constexpr bool piece_is_queen(int piece) {
  return (piece & QUEEN_FLAGS) == QUEEN_FLAGS;
}
constexpr bool piece_is_king(int piece) {
  return (piece & KING_FLAG) != 0;
}
constexpr bool piece_is_slider(int piece) {
  return (piece & QUEEN_FLAGS) != 0;
}
constexpr bool piece_is_colour(int piece, int colour) {
  return (piece & (colour + 1)) != 0;
}
constexpr int piece_colour(int piece) {
  return (piece & 3) - 1;
}

}  // namespace engine
