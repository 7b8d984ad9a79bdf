// Piece codes of the adapter's board and their letters.
#include "adapter/piece.h"

#include <cstring>

namespace adapter {

// Maps piece codes to letters and back through a shared index from 0 to 11. piece_init must run
// before piece_to_char, which reads the table it fills.
int8_t PieceTo12[256];
const uint8_t PieceFrom12[12] = {BlackPawn,   WhitePawn,   BlackKnight, WhiteKnight,
                                 BlackBishop, WhiteBishop, BlackRook,   WhiteRook,
                                 BlackQueen,  WhiteQueen,  BlackKing,   WhiteKing};
const char PieceString[13] = "pPnNbBrRqQkK";
const uint8_t MakePawn[3] = {PieceNone, BlackPawn, WhitePawn};

void piece_init() {
  memset(PieceTo12, -1, sizeof PieceTo12);
  for (int i = 0; i < 12; i++) PieceTo12[PieceFrom12[i]] = static_cast<int8_t>(i);
}

int piece_to_char(int piece) {
  return PieceString[PieceTo12[piece]];
}

int piece_from_char(int c) {
  // strchr also finds the terminator, so '\0' is excluded first; it would give index 12, past the
  // end of PieceFrom12.
  const char* p = c != '\0' ? strchr(PieceString, c) : nullptr;
  return p != nullptr ? PieceFrom12[p - PieceString] : PieceNone;
}

bool char_is_piece(int c) {
  return c != '\0' && strchr("PNBRQK", c) != nullptr;
}

}  // namespace adapter
