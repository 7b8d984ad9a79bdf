// Squares of the 16 x 16 mailbox board, their 64-square index and their text form.
#include "engine/square.h"

namespace engine {

// clang-format off
const int SquareFrom64[64] = {
  A1, B1, C1, D1, E1, F1, G1, H1,
  A2, B2, C2, D2, E2, F2, G2, H2,
  A3, B3, C3, D3, E3, F3, G3, H3,
  A4, B4, C4, D4, E4, F4, G4, H4,
  A5, B5, C5, D5, E5, F5, G5, H5,
  A6, B6, C6, D6, E6, F6, G6, H6,
  A7, B7, C7, D7, E7, F7, G7, H7,
  A8, B8, C8, D8, E8, F8, G8, H8,
};
// clang-format on

int SquareTo64[SQUARE_NB];
// Marks both end ranks whatever the colour, so the user must check that the man is a pawn, as
// see_rec does.
bool SquareIsPromote[SQUARE_NB];
const int RankMask[2] = {0, 0xF};
const int PromoteRank[2] = {0xB0, 0x40};

// Must run before either table is used; until then no square counts as a promotion square.
void square_init() {
  // Filled first, so that slots off the board keep -1.
  for (int sq = 0; sq < SQUARE_NB; sq++) SquareTo64[sq] = -1;
  for (int sq = 0; sq < 64; sq++) SquareTo64[SquareFrom64[sq]] = sq;
  for (int sq = 0; sq < SQUARE_NB; sq++) {
    SquareIsPromote[sq] =
        square_is_ok(sq) && (square_rank(sq) == RANK_1 || square_rank(sq) == RANK_8);
  }
}

// Needs room for two characters and the terminator; on false the buffer is untouched.
bool square_to_string(int square, char string[], int size) {
  if (size < 3) return false;
  string[0] = (char)file_to_char(square_file(square));
  string[1] = (char)rank_to_char(square_rank(square));
  string[2] = '\0';
  return true;
}

// Accepts exactly two characters: "e4" passes, "e4q" does not. Stopping at the first bad character
// avoids reading past a short string's end.
int square_from_string(const char string[]) {
  if (string[0] < 'a' || string[0] > 'h') return SQUARE_NONE;
  if (string[1] < '1' || string[1] > '8') return SQUARE_NONE;
  if (string[2] != '\0') return SQUARE_NONE;
  return square_make(file_from_char(string[0]), rank_from_char(string[1]));
}

}  // namespace engine
