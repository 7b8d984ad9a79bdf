// Piece codes (flag bits), the 12-index of the kinds, and the direction tables.
#include "engine/piece.h"

namespace engine {

// Builds the tables that turn a piece code into its 12-index, its kind and its move directions,
// and converts codes to and from letters. piece_init must run first: until then PieceTo12 holds
// zeros and piece_is_ok accepts every code from 0 to 255.
int PieceTo12[256];
const int PieceFrom12[12] = {WHITE_PAWN,   BLACK_PAWN,   WHITE_KNIGHT, BLACK_KNIGHT,
                             WHITE_BISHOP, BLACK_BISHOP, WHITE_ROOK,   BLACK_ROOK,
                             WHITE_QUEEN,  BLACK_QUEEN,  WHITE_KING,   BLACK_KING};
const char PieceString[12 + 1] = "PpNnBbRrQqKk";
int PieceOrder[256];
const int* PieceInc[256];

const int PawnMake[2] = {WHITE_PAWN, BLACK_PAWN};

void piece_init() {
  for (int piece = 0; piece < 256; piece++) {
    PieceTo12[piece] = -1;
    PieceOrder[piece] = -1;
    PieceInc[piece] = nullptr;
  }
  for (int i = 0; i < 12; i++) {
    PieceTo12[PieceFrom12[i]] = i;
    // The two colours of a kind are adjacent, so 2 and 3 both give order 1.
    PieceOrder[PieceFrom12[i]] = i / 2;
  }
  // Pawns keep a null PieceInc.
  for (int colour = 0; colour < 2; colour++) {
    int flag = colour + 1;
    PieceInc[KNIGHT_FLAG | flag] = KnightInc;
    PieceInc[BISHOP_FLAG | flag] = BishopInc;
    PieceInc[ROOK_FLAG | flag] = RookInc;
    PieceInc[QUEEN_FLAGS | flag] = QueenInc;
    PieceInc[KING_FLAG | flag] = KingInc;
  }
}

bool piece_is_ok(int piece) {
  return piece >= 0 && piece < 256 && PieceTo12[piece] >= 0;
}

int piece_to_char(int piece) {
  // Needs a valid code, since others have index -1.
  return PieceString[PieceTo12[piece]];
}

int piece_from_char(int c) {
  for (int i = 0; i < 12; i++) {
    if (c == PieceString[i]) return PieceFrom12[i];
  }
  return EMPTY;
}

}  // namespace engine
