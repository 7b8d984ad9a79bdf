// Exchange values of the men, by piece code.
#include "engine/value.h"

#include "engine/piece.h"

namespace engine {

int ValuePiece[256];

void value_init() {
  // The fill comes first because the assignments below overwrite it for the codes in use. Until
  // this has run, the zero-initialised table reads 0 for every code, even those that are no piece.
  for (int piece = 0; piece < 256; piece++) ValuePiece[piece] = -1;
  ValuePiece[EMPTY] = 0;
  ValuePiece[EDGE] = 0;
  ValuePiece[WHITE_PAWN] = ValuePiece[BLACK_PAWN] = VALUE_PAWN;
  ValuePiece[WHITE_KNIGHT] = ValuePiece[BLACK_KNIGHT] = VALUE_KNIGHT;
  ValuePiece[WHITE_BISHOP] = ValuePiece[BLACK_BISHOP] = VALUE_BISHOP;
  ValuePiece[WHITE_ROOK] = ValuePiece[BLACK_ROOK] = VALUE_ROOK;
  ValuePiece[WHITE_QUEEN] = ValuePiece[BLACK_QUEEN] = VALUE_QUEEN;
  ValuePiece[WHITE_KING] = ValuePiece[BLACK_KING] = VALUE_KING;
}

}  // namespace engine
