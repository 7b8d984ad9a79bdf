// Piece codes of the adapter's board: one byte of colour, pawn, knight, slider and king flags.
#pragma once

#include <cstdint>

namespace adapter {

// Packs colour and kind into one byte so that the tests below are single mask operations. The two
// low bits hold the colour, and each pawn colour has its own flag, while a queen is the bishop and
// rook flags together. PieceTo12 maps such a byte to a dense index and holds usable values once
// piece_init has run, which piece_is_ok and piece_to_12 depend on.
constexpr int BlackFlag = 1;
constexpr int WhiteFlag = 2;
constexpr int BlackPawnFlag = 4;
constexpr int WhitePawnFlag = 8;
constexpr int KnightFlag = 16;
constexpr int BishopFlag = 32;
constexpr int RookFlag = 64;
constexpr int KingFlag = 128;

constexpr int PieceNone = 0;
constexpr int PieceEdge = KnightFlag;  // off-board cells: never of a colour, never empty

constexpr int BlackPawn = BlackPawnFlag | BlackFlag;  // 5
constexpr int WhitePawn = WhitePawnFlag | WhiteFlag;  // 10
constexpr int Knight = KnightFlag;                    // uncoloured kinds
constexpr int Bishop = BishopFlag;
constexpr int Rook = RookFlag;
constexpr int Queen = BishopFlag | RookFlag;
constexpr int King = KingFlag;
constexpr int BlackKnight = Knight | BlackFlag;  // 17
constexpr int WhiteKnight = Knight | WhiteFlag;  // 18
constexpr int BlackBishop = Bishop | BlackFlag;  // 33
constexpr int WhiteBishop = Bishop | WhiteFlag;  // 34
constexpr int BlackRook = Rook | BlackFlag;      // 65
constexpr int WhiteRook = Rook | WhiteFlag;      // 66
constexpr int BlackQueen = Queen | BlackFlag;    // 97
constexpr int WhiteQueen = Queen | WhiteFlag;    // 98
constexpr int BlackKing = King | BlackFlag;      // 129
constexpr int WhiteKing = King | WhiteFlag;      // 130

extern int8_t PieceTo12[256];
extern const uint8_t PieceFrom12[12];
extern const char PieceString[13];
extern const uint8_t MakePawn[3];

void piece_init();

// The range test comes first because it guards the table index; PieceNone, PieceEdge and
// uncoloured kinds give -1 and fail.
inline bool piece_is_ok(int piece) {
  return piece >= 0 && piece < 256 && PieceTo12[piece] >= 0;
}
inline int piece_make_pawn(int colour) {
  return MakePawn[colour];
}
// Holds for pawns alone: 5 ^ 15 = 10 and 10 ^ 15 = 5, flipping colour and pawn flag together.
inline int piece_pawn_opp(int piece) {
  return piece ^ 15;
}
inline int piece_colour(int piece) {
  return piece & 3;
}
// Pawns keep a different type per colour, 4 for black and 8 for white; the other kinds compare
// equal across colours.
inline int piece_type(int piece) {
  return piece & ~3;
}
inline bool piece_is_pawn(int piece) {
  return (piece & 12) != 0;
}
inline bool piece_is_knight(int piece) {
  return (piece & KnightFlag) != 0;
}
// Both slider bits are compared, since a queen (96) would pass a test of the bishop bit alone.
inline bool piece_is_bishop(int piece) {
  return (piece & 96) == BishopFlag;
}
inline bool piece_is_rook(int piece) {
  return (piece & 96) == RookFlag;
}
inline bool piece_is_queen(int piece) {
  return (piece & 96) == Queen;
}
inline bool piece_is_king(int piece) {
  return (piece & KingFlag) != 0;
}
inline bool piece_is_slider(int piece) {
  return (piece & 96) != 0;
}
inline int piece_to_12(int piece) {
  return PieceTo12[piece];
}
inline int piece_from_12(int index) {
  return PieceFrom12[index];
}

int piece_to_char(int piece);
int piece_from_char(int c);
bool char_is_piece(int c);

}  // namespace adapter
